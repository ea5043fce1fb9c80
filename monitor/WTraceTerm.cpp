/*
 * Builds one trace window that serves two kinds of trace, the difference being the texts and the
 * pair of engine members in Kind. Run and chgCh switch single channels of the engine through
 * runTrc; the engine answers with records to setTrc, which filters them by the channel box, makes
 * a line and sends it to the view and the log. The log is chosen when a run starts and closed when
 * it stops, with flushTick pushing out buffered lines in between. Messages of the window go to the
 * view through note.
 */
#include "monitor/WTraceTerm.h"
#include "widgets/Prompter.h"
#include "monitor/TrcText.h"
#include "monitor/WTrace.h"
#include "terminal/engine/TThreadNet.h"
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

WTraceTerm::WTraceTerm(QWidget* parent, TThreadNet* engine, const Kind& kind) : QWidget(parent), engine(engine)
{
    setAttribute(Qt::WA_DeleteOnClose);
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("TraceNetClass"));
    resize(400, 424);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumSize(400, 350);
    setMaximumSize(16777215, 16777215);
    setWindowTitle(QStringLiteral("Trace"));

    auto* outer = new QHBoxLayout(this);
    outer->setObjectName(QStringLiteral("horizontalLayout_10"));
    outer->setSpacing(6);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("horizontalLayout"));
    row->setSpacing(3);
    row->setSizeConstraint(QLayout::SetMaximumSize);
    const QMargins m = row->contentsMargins();
    row->setContentsMargins(m.left(), m.top(), m.right(), 0);
    outer->addLayout(row);

    textLog = new QTextEdit(this);
    textLog->setObjectName(QStringLiteral("textLog"));
    textLog->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    textLog->setMinimumSize(0, 0);
    textLog->setMaximumSize(16777215, 16777215);
    textLog->setUndoRedoEnabled(false);
    textLog->setReadOnly(true);
    textLog->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(textLog);

    auto* side = new QVBoxLayout;
    side->setObjectName(QStringLiteral("verticalLayout"));
    side->setSpacing(3);
    side->setSizeConstraint(QLayout::SetMaximumSize);
    const QMargins s = side->contentsMargins();
    side->setContentsMargins(0, s.top(), 0, s.bottom());
    row->addLayout(side);

    // 70 x 20, wider when the font needs it ("Радиостанции" does not fit 70
    // pixels in every font).
    auto* head = new QLabel(QString::fromUtf8(kind.label), this);
    head->setMinimumSize(70, 20);
    head->setMaximumHeight(20);
    side->addWidget(head);
    for (int i = 0; i < Channels; ++i) {
        boxes[i] = new QCheckBox(QString::fromUtf8(kind.box) + QLatin1Char(' ') + QString::number(i + 1), this);
        side->addWidget(boxes[i]);
        // The toggled signal carries only the new state, so the lambda keeps the channel number;
        // chgCh reads the state from the box itself.
        connect(boxes[i], &QCheckBox::toggled, this, [this, i]() { chgCh(i); });
    }
    auto* options = new QLabel(QStringLiteral("Опции"), this);
    options->setMinimumSize(70, 20);
    options->setMaximumHeight(20);
    side->addWidget(options);
    boxDisplay = new QCheckBox(QStringLiteral("Дисплей"), this);
    boxSave = new QCheckBox(QStringLiteral("Сохранить"), this);
    side->addWidget(boxDisplay);
    side->addWidget(boxSave);
    btnStart = new QPushButton(QStringLiteral("Старт"), this);
    btnStart->setCheckable(true);
    btnReset = new QPushButton(QStringLiteral("Сброс"), this);
    btnClose = new QPushButton(QStringLiteral("Закрыть"), this);
    for (QPushButton* b : {btnStart, btnReset, btnClose}) {
        b->setFixedSize(70, 23);
        side->addWidget(b);
    }
    auto* tail = new QLabel(this);
    tail->setMaximumWidth(70);
    side->addWidget(tail);

    connect(btnStart, &QPushButton::toggled, this, &WTraceTerm::Run);
    screen = new TrcView(textLog, ViewLines);
    connect(btnReset, &QPushButton::clicked, screen, &TrcView::clear);
    connect(btnClose, &QPushButton::clicked, this, &WTraceTerm::Quit);
    flushTick.setInterval(FlushMs);
    connect(&flushTick, &QTimer::timeout, this, &WTraceTerm::flushLog);
    // The member pointers from Kind tie this window to its own kind of trace: runTrc drives one
    // slot of the engine, and the records come back to setTrc through one signal.
    connect(this, &WTraceTerm::runTrc, engine, kind.engineSlot);
    connect(engine, kind.engineSignal, this, &WTraceTerm::setTrc);
}

WTraceTerm::~WTraceTerm()
{
    // Every channel is switched off while runTrc still reaches the engine, also those never
    // switched on. After the disconnects no new record can enter the log, and closeLog may still
    // report a failure through mes, whose receivers are untouched.
    for (int i = 0; i < Channels; ++i)
        emit runTrc(quint8(i), false);
    disconnect(this, nullptr, engine, nullptr);
    disconnect(engine, nullptr, this, nullptr);
    closeLog();
}

void WTraceTerm::Quit() { emit reqClose(windowTitle(), false); }

void WTraceTerm::flushView() { screen->flush(); }

void WTraceTerm::chgCh(int channel)
{
    // While stopped, a tick only waits in its box; Run reads the boxes at the start.
    if (btnStart->isChecked())
        emit runTrc(quint8(channel), boxes[channel]->isChecked());
}

// A message of the window itself, at the view's cursor; never into the log.
void WTraceTerm::note(const QString& text)
{
    // Lines still waiting in the batch were traced before this message, so they go into the view
    // first.
    screen->flush();
    textLog->insertPlainText(text + QLatin1Char('\r'));
}

void WTraceTerm::Run(bool on)
{
    if (on) {
        boxSave->setEnabled(false);
        // The log is opened before any channel is switched on, so the first records find it. A
        // cancelled or failed open leaves log closed and the run starts without it.
        if (boxSave->isChecked())
            openLog();
        if (log.isOpen())
            note(QStringLiteral("Файл трассировки") + QLatin1Char(' ') + log.fileName() + QLatin1Char(' ') +
                 QStringLiteral("открыт."));
        for (int i = 0; i < Channels; ++i)
            if (boxes[i]->isChecked())
                emit runTrc(quint8(i), true);
        btnStart->setText(QStringLiteral("Cтоп"));
    } else {
        // The order mirrors the start: channels off, then the closing message, which still needs
        // the file name, then the log itself.
        for (int i = 0; i < Channels; ++i)
            emit runTrc(quint8(i), false);
        boxSave->setEnabled(true);
        btnStart->setText(QStringLiteral("Cтарт"));
        if (log.isOpen()) {
            note(QStringLiteral("Файл трассировки") + QLatin1Char(' ') + log.fileName() + QLatin1Char(' ') +
                 QStringLiteral("закрыт."));
            closeLog();
            log.setFileName(QString());
        }
    }
}

void WTraceTerm::openLog()
{
    const QString name = Prompter::get()->saveFile(
        this, QStringLiteral("Сохранить файл"), QString(),
        QStringLiteral("файл трассировки" " (*.log);;" "Все файлы" " (*.*)"));
    if (name.isEmpty())
        return;
    // An open log is detached and closed here before the QFile gets another name; a cancelled
    // dialog leaves it as it was.
    closeLog();
    log.setFileName(name);
    if (!log.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text | QIODevice::Unbuffered)) {
        Prompter::get()->warning(this, windowTitle(),
                                 QStringLiteral("Файл") + QLatin1Char(' ') + name + QLatin1Char(' ') +
                                     QStringLiteral("не удалось открыть."));
        log.setFileName(QString());
        return;
    }
    stream.setDevice(&log);
    flushTick.start();
}

void WTraceTerm::closeLog()
{
    flushTick.stop();
    if (!log.isOpen())
        return;
    // The flush comes before the status is read so that an error in the last lines shows, and the
    // status before setDevice, which resets it.
    stream.flush();
    const bool failed = stream.status() != QTextStream::Ok;
    stream.setDevice(nullptr);
    if (failed) {
        logFailed();
        return;
    }
    log.close();
}

// The lines gathered by the stream go to the file: a log followed while the
// trace runs, or left by a crash, lacks at most the last FlushMs of it.
void WTraceTerm::flushLog()
{
    if (!log.isOpen())
        return;
    stream.flush();
    if (stream.status() != QTextStream::Ok)
        logFailed();
}

// The log stops; the trace goes on.
void WTraceTerm::logFailed()
{
    flushTick.stop();
    // The close() below clears the error text, so name and reason are copied first. The status
    // reset lets the stream serve the next log.
    const QString name = log.fileName();
    const QString why = log.errorString();
    stream.setDevice(nullptr);
    stream.resetStatus();
    log.close();
    emit mes(QStringLiteral("Файл трассировки ") + name + QStringLiteral(" не удалось записать (") + why +
             QStringLiteral("), запись в файл остановлена."));
}

void WTraceTerm::setTrc(quint8 channel, QByteArray rec)
{
    // The range test guards the array index, so it has to stand first. A record for channel 8 or
    // above is dropped, as is one whose box is clear.
    if (channel >= Channels || !boxes[channel]->isChecked())
        return;
    if (!TrcText::netLine(rec, &line))
        return;
    if (boxDisplay->isChecked())
        screen->add(line);
    if (log.isOpen()) {
        stream << line << '\n';
        if (stream.status() != QTextStream::Ok)
            logFailed();
    }
}

// The Kind is a temporary that lives until the base constructor returns, which is enough because
// the base puts what it needs into widgets and connections.
WTraceNet::WTraceNet(QWidget* parent, TThreadNet* engine)
    : WTraceTerm(parent, engine, Kind{"IP каналы", "Канал", &TThreadNet::runTrcNet, &TThreadNet::appTrc})
{
}

WTraceRad::WTraceRad(QWidget* parent, TThreadNet* engine)
    : WTraceTerm(parent, engine, Kind{"Радиостанции", "Радио", &TThreadNet::runTrcRad, &TThreadNet::xcmpTrc})
{
}
