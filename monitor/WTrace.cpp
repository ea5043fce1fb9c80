/*
 * Builds the trace window and carries records from the ring to the view and the file. The channel
 * boxes gather a bit mask that goes out through setChs while the trace runs, and the start button
 * sends runTrc, which the ring listens to. Each Data signal makes trcData drain the ring, drop
 * what the mask does not want, turn the rest into lines and pass them to the view, the file or
 * both. Stopping unticks the file box, which closes the file, so a file lasts at most until the
 * end of a run.
 */
#include "monitor/WTrace.h"
#include "widgets/Prompter.h"
#include "config/TFifo.h"
#include "monitor/TrcText.h"
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextBlock>
#include <QTextEdit>
#include <QVBoxLayout>

TrcView::TrcView(QTextEdit* view, int maxLines) : TextLineBatch(view, maxLines) {}

WTrace::WTrace(QWidget* mainWindow, TFifo* ring) : QMdiSubWindow(mainWindow), ring(ring)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setCursor(Qt::ArrowCursor);
    setMinimumSize(415, 385);
    resize(415, 385);
    setWindowIcon(QIcon(QStringLiteral(":/images/trace.png")));

    auto* body = new QWidget(this);
    auto* row = new QHBoxLayout(body);
    row->setSpacing(5);
    row->setContentsMargins(0, 0, 0, 0);
    view = new QTextEdit(body);
    // Every line put in and every line cut would stay in the undo history,
    // which no bound on the lines limits.
    view->setUndoRedoEnabled(false);
    row->addWidget(view);
    auto* side = new QVBoxLayout;
    side->setSpacing(2);
    row->addLayout(side);

    side->addWidget(new QLabel(QStringLiteral("Каналы" ":"), body));
    const QString names[4] = {QStringLiteral("Радио" " (RX)"), QStringLiteral("Радио" " (TX)"),
                              QStringLiteral("LAN (RX)"), QStringLiteral("LAN (TX)")};
    for (int i = 0; i < 4; ++i) {
        boxes[i] = new QCheckBox(names[i], body);
        side->addWidget(boxes[i]);
    }
    side->addWidget(new QLabel(QStringLiteral("Вывод" ":"), body));
    boxFile = new QCheckBox(QStringLiteral("Файл"), body);
    boxDisplay = new QCheckBox(QStringLiteral("Дисплей"), body);
    side->addWidget(boxFile);
    side->addWidget(boxDisplay);
    btnStart = new QPushButton(QStringLiteral("Старт"), body);
    btnStart->setCheckable(true);
    btnReset = new QPushButton(QStringLiteral("Сброс"), body);
    btnClose = new QPushButton(QStringLiteral("Закрыть"), body);
    for (QPushButton* b : {btnStart, btnReset, btnClose}) {
        b->setFixedSize(75, 23);
        side->addWidget(b);
    }
    side->addSpacerItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    setWidget(body);

    connect(boxes[0], &QCheckBox::toggled, this, &WTrace::chBusRxd);
    connect(boxes[1], &QCheckBox::toggled, this, &WTrace::chBusTxd);
    connect(boxes[2], &QCheckBox::toggled, this, &WTrace::chLinkRxd);
    connect(boxes[3], &QCheckBox::toggled, this, &WTrace::chLinkTxd);
    connect(boxFile, &QCheckBox::toggled, this, &WTrace::saveTrc);
    connect(btnStart, &QPushButton::toggled, this, &WTrace::chgRun);
    screen = new TrcView(view, ViewLines);
    connect(btnReset, &QPushButton::clicked, screen, &TrcView::clear);
    connect(btnClose, &QPushButton::clicked, this, &WTrace::setExit);

    flushTick.setInterval(FlushMs);
    connect(&flushTick, &QTimer::timeout, this, &WTrace::flushText);

    // Called before runTrc is connected to the ring, so the ring hears nothing of this first stop;
    // the start button stays disabled until setRdy(true).
    setRdy(false);
    connect(ring, &TFifo::Data, this, &WTrace::trcData);
    connect(this, &WTrace::runTrc, ring, &TFifo::Run);
}

WTrace::~WTrace()
{
    // The stop goes out first, while setChs, runTrc and mes still have their receivers; cutting
    // the connections earlier would keep the stop from the ring and lose a write error found by
    // closeFile.
    chgRun(false);
    closeFile();
    disconnect(ring, nullptr, this, nullptr);
    disconnect(this, nullptr, nullptr, nullptr);
}

void WTrace::setBit(quint8 bit, bool on)
{
    // With 0x05 set, switching bit 0x04 off gives 0x05 & ~0x04 = 0x01. While stopped the mask is
    // only remembered; chgRun sends it at the start.
    chMask = on ? quint8(chMask | bit) : quint8(chMask & ~bit);
    if (btnStart->isChecked())
        emit setChs(chMask);
}

void WTrace::chBusRxd(bool on) { setBit(0x01, on); }
void WTrace::chBusTxd(bool on) { setBit(0x02, on); }
void WTrace::chLinkRxd(bool on) { setBit(0x04, on); }
void WTrace::chLinkTxd(bool on) { setBit(0x08, on); }

void WTrace::chgRun(bool on)
{
    if (on) {
        btnStart->setText(QStringLiteral("Стоп"));
        emit setChs(chMask);
        emit runTrc(true);
    } else {
        btnStart->setText(QStringLiteral("Старт"));
        emit setChs(0);
        // Unticking fires saveTrc(false), which closes the file and forgets its name; recording
        // the next run needs the box ticked again.
        boxFile->setChecked(false);
        emit runTrc(false);
    }
}

// A report that the controller is still there leaves a running trace alone;
// only losing the controller stops it.
void WTrace::setRdy(bool ready)
{
    if (!ready) {
        // The blocker keeps setChecked from firing chgRun through toggled; the direct call below
        // then runs exactly once, whether or not the button was down.
        const QSignalBlocker quiet(btnStart);
        btnStart->setChecked(false);
        btnStart->setText(QStringLiteral("Старт"));
        chgRun(false);
    }
    btnStart->setEnabled(ready);
}

void WTrace::saveTrc(bool on)
{
    closeFile();
    if (!on) {
        file.setFileName(QString());
        return;
    }
    const QString name = Prompter::get()->saveFile(
        this, QStringLiteral("Сохранить файл трассировки как"), QString(),
        QStringLiteral("PCAP " "файл" " (*.pcap);;" "текстовый файл" " (*.txt)"));
    if (name.isEmpty())
        return;
    file.setFileName(name);
    bool ok = false;
    if (name.contains(QLatin1String(".txt"))) {
        pcap = false;
        // Unbuffered leaves the text stream as the program's only buffer, so text.flush() hands
        // the lines straight to the system.
        ok = file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text | QIODevice::Unbuffered);
        if (ok) {
            text.setDevice(&file);
            flushTick.start();
        }
    } else if (name.contains(QLatin1String(".pcap"))) {
        pcap = true;
        ok = file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered);
        if (ok) {
            uchar head[TrcText::PcapFileHead];
            TrcText::pcapFileHeader(head);
            if (file.write(reinterpret_cast<const char*>(head), sizeof head) != qint64(sizeof head)) {
                writeFailed();
                return;
            }
        }
    }
    if (!ok) {
        Prompter::get()->warning(this, windowTitle(),
                                 QStringLiteral("Файл") + QLatin1Char(' ') + name + QLatin1Char(' ') +
                                     QStringLiteral("не удалось открыть."));
        file.setFileName(QString());
    }
}

void WTrace::closeFile()
{
    flushTick.stop();
    if (!file.isOpen())
        return;
    if (!pcap) {
        text.flush();
        // The status must be read before the stream lets go of the file, because setDevice resets
        // it.
        const bool failed = text.status() != QTextStream::Ok;
        text.setDevice(nullptr);
        if (failed) {
            writeFailed();
            return;
        }
    }
    file.close();
}

// The lines gathered by the text stream go to the file: a file followed while
// the trace runs, or left by a crash, lacks at most the last FlushMs of it.
void WTrace::flushText()
{
    if (!file.isOpen() || pcap)
        return;
    text.flush();
    if (text.status() != QTextStream::Ok)
        writeFailed();
}

// The file output stops; the trace goes on.
void WTrace::writeFailed()
{
    flushTick.stop();
    // Name and reason are copied before close(), which clears the error text. Afterwards
    // file.isOpen() is false, so trcData skips the file.
    const QString name = file.fileName();
    const QString why = file.errorString();
    text.setDevice(nullptr);
    text.resetStatus();
    file.close();
    emit mes(QStringLiteral("Файл трассировки ") + name + QStringLiteral(" не удалось записать (") + why +
             QStringLiteral("), запись в файл остановлена."));
}

void WTrace::writeRecord(const uchar* rec, int length, const QString& line)
{
    if (!pcap) {
        text << line << '\n';
        if (text.status() != QTextStream::Ok)
            writeFailed();
        return;
    }
    // Not negative, since trcData drops records shorter than DevHead. A record of just the head
    // gets a pcap record header with length 0 and no payload write.
    const int payload = length - TrcText::DevHead;
    TrcText::pcapRecHeader(recHead, TrcText::devSeconds(rec), TrcText::devMicros(rec), quint32(payload));
    if (file.write(reinterpret_cast<const char*>(recHead), sizeof recHead) != qint64(sizeof recHead) ||
        (payload > 0 &&
         file.write(reinterpret_cast<const char*>(rec + TrcText::DevHead), payload) != qint64(payload)))
        writeFailed();
}

void WTrace::trcData()
{
    quint16 length = 0;
    // Records are taken even while stopped, so the ring empties instead of handing old frames to
    // the next run.
    while (ring->Take(buffer, &length, sizeof buffer)) {
        if (!btnStart->isChecked() || length < TrcText::DevHead)
            continue;
        const quint16 ch = TrcText::devChannel(buffer);
        // The range test comes first because the mask has 8 bits and ch may be as large as 65535.
        // With mask 0x05, channel 2 gives 5 >> 2 & 1 = 1 and passes, channel 1 gives 0 and is
        // dropped.
        if (ch >= 8 || !(chMask >> ch & 1))
            continue;
        TrcText::devLine(buffer, length, &line);
        if (boxDisplay->isChecked())
            screen->add(line);
        if (file.isOpen())
            writeRecord(buffer, length, line);
    }
}

void WTrace::setExit()
{
    // Unticking runs chgRun(false), so the trace is stopped and the file closed before the request
    // to close the window goes out.
    if (btnStart->isChecked())
        btnStart->setChecked(false);
    emit reqClose(windowTitle(), false);
}
