/*
 * Shows the identity of a controller board and writes the editable part back into the caller's
 * block. The constructor builds the widgets, connects the slots and then calls load(), so filling
 * the form already triggers the change slots. editsIdentity() decides between input widgets and
 * plain labels for serial number and date. The address label doubles as storage: chgSn writes the
 * derived address there and Quit parses it back. The block itself is written by Quit and, at level
 * 0, by writeDefaults.
 */
#include "settings/network/WDevBoard.h"
#include "config/DevIdent.h"
#include "widgets/FitSize.h"
#include "widgets/Images.h"
#include <QCheckBox>
#include <QDate>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QTextEdit>
#include <QTextCursor>
#include <QVBoxLayout>
#include <cstring>

#ifndef KV_BOARD_MAC_PREFIX
// Can be defined by the build to give the boards another prefix.
#define KV_BOARD_MAC_PREFIX 0x024B5600u
#endif

// The prefix is split with its highest byte first, the order in which an address is written:
// 0x024B5600 gives 02, 4B, 56, 00.
const quint8 WDevBoard::MacPrefix[4] = {quint8(quint32(KV_BOARD_MAC_PREFIX) >> 24),
                                        quint8(quint32(KV_BOARD_MAC_PREFIX) >> 16),
                                        quint8(quint32(KV_BOARD_MAC_PREFIX) >> 8), quint8(KV_BOARD_MAC_PREFIX)};

namespace {
QString hex4(quint16 w) { return QStringLiteral("%1").arg(w, 4, 16, QLatin1Char('0')).toUpper(); }
QString version(quint8 major, quint8 minor, quint8 build)
{
    return QString::number(major) + QLatin1Char('.') + QString::number(minor) + QLatin1Char('.') +
           QString::number(build);
}
} // namespace

WDevBoard::WDevBoard(QWidget* mainWindow, DevIdent* id, BoardCfg* blk, int lvl)
    : QMdiSubWindow(nullptr)
    , ident(id)
    , block(blk)
    , level(lvl)
{
    kvInitImages();
    setParent(mainWindow);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(QIcon(QStringLiteral(":/images/info.png")));
    setMinimumSize(410, 385);
    resize(410, 385);

    const double W = width() - 30;
    auto* body = new QWidget;
    QFont f = body->font();
    f.setPointSize(10);
    auto* grid = new QGridLayout;
    grid->setSpacing(2);
    auto lab = [&](const QString& t) {
        auto* l = new QLabel(t, body);
        l->setFont(f);
        return l;
    };
    // With the width 410, W is 380: columns 0 and 2 get 53, columns 1 and 3 get 129. Together with
    // the 16 pixels set aside they use up W again.
    const int col0 = int(0.15 * W - 4);
    const int col1 = int((W - 0.3 * W) / 2 - 4);
    const int col3 = int(W - 2 * col0 - col1 - 4 * 4);
    grid->setColumnMinimumWidth(0, col0);
    grid->setColumnMinimumWidth(1, col1);
    grid->setColumnMinimumWidth(2, col0);
    grid->setColumnMinimumWidth(3, col3);

    auto* logo = new QLabel(body);
    logo->setPixmap(QPixmap(QStringLiteral(":/images/pelk.jpg")));
    logo->setFixedSize(128, 58);
    logo->setFrameShape(QFrame::Box);
    logo->setFrameShadow(QFrame::Plain);
    logo->setScaledContents(true);
    grid->addWidget(logo, 0, 0, 1, 2, Qt::AlignLeft);
    QLabel* title = lab(QStringLiteral("Контроллер ") + QStringLiteral(" ") + QStringLiteral("V-612"));
    QFont bold = f;
    bold.setBold(true);
    title->setFont(bold);
    grid->addWidget(title, 0, 1, 1, 3, Qt::AlignCenter);

    model = lab(QStringLiteral("-"));
    mac = lab(QStringLiteral("00:00:00:00:00:00"));
    dspVer = lab(QStringLiteral("-"));
    mcuVer = lab(QStringLiteral("-"));
    dspDie = lab(QStringLiteral("-"));
    mcuUid = lab(QStringLiteral("-"));
    dspChip = lab(QStringLiteral("-"));
    grid->addWidget(lab(QStringLiteral("Модель") + QStringLiteral(":")), 1, 0);
    grid->addWidget(model, 1, 1);
    grid->addWidget(lab(QStringLiteral("MAC:")), 1, 2);
    grid->addWidget(mac, 1, 3);
    grid->addWidget(lab(QStringLiteral("Сер. ном") + QStringLiteral(".:")), 2, 0);
    // One pair is created, either inputs or labels, and the code further down tests the pointers
    // to see which. The range starts at 1, so a stored serial number of 0 appears as 1.
    if (editsIdentity()) {
        serial = new QSpinBox(body);
        serial->setRange(1, 10000);
        serial->setSingleStep(1);
        serial->setFixedSize(int(0.8 * col1), 20);
        grid->addWidget(serial, 2, 1);
        date = new QDateEdit(QDate::currentDate(), body);
        date->setCalendarPopup(true);
        date->setFixedSize(int(0.8 * col3), 20);
        grid->addWidget(date, 2, 3);
    } else {
        serialLabel = lab(QStringLiteral("-"));
        grid->addWidget(serialLabel, 2, 1);
        dateLabel = lab(QStringLiteral("-"));
        grid->addWidget(dateLabel, 2, 3);
    }
    grid->addWidget(lab(QStringLiteral("Дата") + QStringLiteral(":")), 2, 2);
    grid->addWidget(lab(QStringLiteral("DSP ") + QStringLiteral("ПО") + QStringLiteral(":")), 3, 0);
    grid->addWidget(dspVer, 3, 1);
    grid->addWidget(lab(QStringLiteral("MCU ") + QStringLiteral("ПО") + QStringLiteral(":")), 3, 2);
    grid->addWidget(mcuVer, 3, 3);
    grid->addWidget(lab(QStringLiteral("DSP DIE:")), 4, 0);
    grid->addWidget(dspDie, 4, 1);
    grid->addWidget(lab(QStringLiteral("MCU UID:")), 4, 2);
    grid->addWidget(mcuUid, 4, 3);
    grid->addWidget(lab(QStringLiteral("DSP CHIP:")), 5, 0);
    grid->addWidget(dspChip, 5, 1);
    grid->addWidget(lab(QStringLiteral("Редактировать текст описания") + QStringLiteral(":")), 6, 0, 1, 2);
    editText = new QCheckBox(body);
    editText->setFixedSize(20, 20);
    grid->addWidget(editText, 6, 2);
    for (int r = 1; r <= 6; ++r)
        grid->setRowMinimumHeight(r, 20);
    // The longest captions would run up to their values.
    keepCaptionGap(grid, 0);
    keepCaptionGap(grid, 2);

    text = new QTextEdit(body);
    text->setFont(f);
    text->setFixedWidth(int(W - 2));
    // Locked until the check box is ticked, so the description isn't changed by accident.
    text->setEnabled(false);

    auto* line = new QFrame(body);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    auto* row = new QWidget(body);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    button = new QPushButton(editsIdentity() ? QStringLiteral("Сохранить") : QStringLiteral("Закрыть"), row);
    button->setFixedSize(75, 23);
    rowLayout->addStretch();
    rowLayout->addWidget(button);
    rowLayout->addStretch();

    auto* column = new QVBoxLayout(body);
    column->addLayout(grid);
    column->addWidget(text);
    column->addWidget(line);
    column->addWidget(row);
    // The text field takes what the other parts leave over, so this has to wait until the grid,
    // line and button row are filled and their size hints are final. Four items in the column mean
    // three spacings. qMax keeps large fonts from producing a negative height.
    const QMargins m = column->contentsMargins();
    const int rest = height() - 39 - m.top() - m.bottom() - 3 * column->spacing() - grid->sizeHint().height() -
                     line->sizeHint().height() - row->sizeHint().height();
    text->setFixedHeight(int(0.95 * qMax(0, rest)));
    setWidget(body);

    connect(editText, &QCheckBox::toggled, this, &WDevBoard::chgEn);
    connect(text, &QTextEdit::textChanged, this, &WDevBoard::chgTxt);
    if (serial)
        connect(serial, qOverload<int>(&QSpinBox::valueChanged), this, &WDevBoard::chgSn);
    connect(button, &QPushButton::clicked, this, &WDevBoard::Quit);

    // Level 0 resets the block and closes without showing the stored values. WA_DeleteOnClose
    // deletes the object later, from the event loop, so the constructor can still return normally.
    if (level == 0) {
        writeDefaults();
        close();
        return;
    }
    load();
}

// Expects six bytes and keeps leading zeros, so that every byte takes two digits; Quit relies on
// this when it picks digits by position.
QString WDevBoard::macText(const quint8* b)
{
    QStringList parts;
    for (int i = 0; i < 6; ++i)
        parts << QStringLiteral("%1").arg(b[i], 2, 16, QLatin1Char('0')).toUpper();
    return parts.join(QLatin1Char(':'));
}

void WDevBoard::load()
{
    // Without an identity of type 5 the labels keep the placeholders from the constructor.
    if (!ident || ident->type() != 5)
        return;
    model->setText(QStringLiteral("V-612"));
    // Comes before the serial number is set, because setValue below may replace this text with a
    // derived address through chgSn.
    mac->setText(macText(block->mac));
    dspVer->setText(version(ident->dspMajor(), ident->dspMinor(), ident->dspBuild()));
    QString die = QStringLiteral("0x");
    const quint16* chip = ident->dspChipId();
    // A null pointer is shown as zeros, so the text has sixteen digits after "0x" either way.
    for (int i = 0; i < 4; ++i)
        die += hex4(chip ? chip[i] : 0);
    dspDie->setText(die);
    mcuVer->setText(version(ident->mcuMajor(), ident->mcuMinor(), ident->mcuBuild()));
    QString uid = QStringLiteral("0x");
    const quint16* u = ident->mcuUid();
    for (int i = 0; i < 4; ++i)
        uid += hex4(u ? u[i] : 0);
    mcuUid->setText(uid);
    // Not padded, unlike the two four-word numbers above.
    dspChip->setText(QStringLiteral("0x") + QString::number(ident->dspDieId(), 16).toUpper());

    const quint16 sn = block->serial;
    if (serialLabel)
        serialLabel->setText(QStringLiteral("%1").arg(sn, 4, 10, QLatin1Char('0')));
    if (serial)
        serial->setValue(sn); // at levels 3 and 10 a change derives the address
    // An invalid stored date, such as month 0, leaves the input on today's date, while the label
    // below shows the stored numbers unchecked.
    const QDate d(block->year, block->month, block->day);
    if (date && d.isValid())
        date->setDate(d);
    if (dateLabel)
        dateLabel->setText(QStringLiteral("%1.%2.%3")
                               .arg(block->day, 2, 10, QLatin1Char('0'))
                               .arg(block->month, 2, 10, QLatin1Char('0'))
                               .arg(block->year));
    // A length byte beyond the field would read past the record's end: the field holds
    // at most its 199 bytes.
    const int len = qMin<int>(block->descLen, BoardDescMax);
    // Plain text: a description that looks like markup would otherwise be shown
    // without its tags and stored back without them.
    text->setPlainText(QString::fromLatin1(reinterpret_cast<const char*>(block->desc), len));
}

// The description bytes stay in place; the length 0 alone makes them count as empty. The address
// ends in two zero bytes here and is not derived from the serial number.
void WDevBoard::writeDefaults()
{
    for (int i = 0; i < 4; ++i)
        block->mac[i] = MacPrefix[i];
    block->mac[4] = block->mac[5] = 0;
    block->serial = 0;
    const QDate today = QDate::currentDate();
    block->year = quint16(today.year());
    block->month = quint8(today.month());
    block->day = quint8(today.day());
    block->descLen = 0;
}

void WDevBoard::chgEn(bool on) { text->setEnabled(on); }

// setPlainText emits textChanged again and re-enters this slot; the shortened text is within the
// limit, so the inner call returns at once. With a limit of 199, a text of 199 characters stays
// and one of 200 is cut to 198.
void WDevBoard::chgTxt()
{
    if (text->toPlainText().size() <= BoardDescMax)
        return;
    const QTextCursor c = text->textCursor();
    text->setPlainText(text->toPlainText().left(BoardDescMax - 1));
    text->setTextCursor(c);
}

// Derives the last two address bytes from the serial number plus 715, high byte first. Serial
// number 1 gives 716 = 0x02CC, so the address ends in 02:CC; the largest, 10000, gives 10715 and
// still fits 16 bits. The block stays unchanged until Quit.
void WDevBoard::chgSn(int n)
{
    quint8 b[6];
    for (int i = 0; i < 4; ++i)
        b[i] = MacPrefix[i];
    const quint16 v = quint16(n + 715);
    b[4] = quint8(v >> 8);
    b[5] = quint8(v);
    mac->setText(macText(b));
}

void WDevBoard::Quit()
{
    // Latin-1 takes one byte per character, matching fromLatin1 in load(). The cut must precede
    // the two lines below: it keeps the copy within the field and the length within one byte.
    QByteArray t = text->toPlainText().toLatin1();
    if (t.size() > BoardDescMax)
        t.truncate(BoardDescMax);
    block->descLen = quint8(t.size());
    memcpy(block->desc, t.constData(), size_t(t.size()));
    if (editsIdentity()) {
        // Without the colons, byte i occupies digits 2i and 2i + 1. For i = 1 in "024B56..." these
        // are 4 and B, giving 4 << 4 | 11 = 0x4B. A missing or unreadable digit counts as 0.
        QString hex = mac->text();
        hex.remove(QLatin1Char(':'));
        for (int i = 0; i < 6; ++i) {
            int v = 0;
            for (int k = 0; k < 2; ++k) {
                bool ok = false;
                const int digit = hex.mid(2 * i + k, 1).toInt(&ok, 16);
                v = v << 4 | (ok ? digit : 0);
            }
            block->mac[i] = quint8(v);
        }
        // serial and date exist only where editsIdentity() held in the constructor, so these
        // accesses must stay inside the same condition.
        block->serial = quint16(serial->value());
        const QDate d = date->date();
        block->year = quint16(d.year());
        block->month = quint8(d.month());
        block->day = quint8(d.day());
    }
    // Reports a save even where the button reads "Закрыть", because the description has been
    // written in that case too.
    emit reqClose(windowTitle(), true);
}
