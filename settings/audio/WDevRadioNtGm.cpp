/*
 * Builds the page for a radio's fourteen-character model number and RX level, and moves both
 * between the widgets and the gm part of a RadioPortCfg block. A change of the number runs
 * chgModel, which drops the first two characters and has gmModel look up the text for the label.
 * Store repeats that lookup for the descriptor words, so label and record come from the same
 * tables.
 */
#include "settings/audio/WDevRadioNtGm.h"
#include "config/DevAudioCfg.h"
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

namespace {
// A row matches on the family letters and the model letter together, since the model letter alone
// is ambiguous: F gives 360, 160 or 660 depending on the family.
struct GmModel {
    char family[3];
    char model;
    const char* name;
    quint16 desc[4];
};
const GmModel models[] = {
    {"AN", 'C', "340", {0xF790, 0x0700, 0x5201, 0x0301}},
    {"AN", 'F', "360", {0xF790, 0x2008, 0x5201, 0x0301}},
    {"AN", 'N', "380", {0xF790, 0x3108, 0x5201, 0x0600}},
    {"AA", 'C', "140", {0xF790, 0x0700, 0x5201, 0x0301}},
    {"AA", 'F', "160", {0xF790, 0x2208, 0x5201, 0x0301}},
    {"CK", 'C', "640", {0xF790, 0x0700, 0x5201, 0x0301}},
    {"CK", 'F', "660", {0xF790, 0x2008, 0x5201, 0x0301}},
    {"CK", 'N', "1280", {0xF790, 0x3100, 0x5201, 0x0600}},
};
struct Band {
    char letter;
    const char* text;
};
const Band bands[] = {
    {'B', " 29-36 "}, {'C', " 36-42 "}, {'D', " 42-50 "}, {'K', " 136-174 "}, {'R', " 403-470 "}, {'S', " 450-527 "},
};
const char* const unknown = "Модель не определена";
const char* const defaultNumber = "MDM25RHF9AN5AE";
constexpr int numberLength = 14;
} // namespace

// Traced for the default number without its MD: M25RHF9AN5AE has R at index 3, F at 5 and AN at 7
// and 8, which gives "GM360 403-470 МГц" and the words F790, 2008, 5201, 0301.
bool gmModel(const QByteArray& c, QString* text, quint16 desc[4])
{
    // Both outputs are set before any return, because the callers pass an uninitialised array.
    for (int i = 0; i < 4; ++i)
        desc[i] = 0;
    *text = QString::fromUtf8(unknown);
    if (c.size() != 12 || !c.startsWith("M25"))
        return false;
    for (const GmModel& m : models) {
        if (c[7] != m.family[0] || c[8] != m.family[1] || c[5] != m.model)
            continue;
        for (int i = 0; i < 4; ++i)
            desc[i] = m.desc[i];
        *text = QStringLiteral("GM") + QString::fromUtf8(m.name);
        // The band does not decide the result: with an unknown letter the text ends after the
        // model name and the function still returns true.
        for (const Band& b : bands)
            if (c[3] == b.letter)
                *text += QString::fromUtf8(b.text) + QStringLiteral("МГц");
        return true;
    }
    return false;
}

WDevRadioNtGm::WDevRadioNtGm(QWidget* parent, int level_, int port_)
    : WDevRadioPage(parent, level_, port_)
{
    QWidget* box = newRowBox(0.65);
    const QSize fieldSize(int(width() * 0.35 - 2), 20);
    number = new QLineEdit;
    number->setFixedSize(fieldSize);
    number->setAlignment(Qt::AlignLeft);
    number->setMaxLength(numberLength);
    model = new QLabel(QStringLiteral("-"));
    model->setFixedSize(fieldSize);
    model->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    rxLevel = new QSpinBox;
    rxLevel->setFixedSize(70, 20);
    rxLevel->setAlignment(Qt::AlignRight);
    rxLevel->setRange(0, 255);
    addRow(box, QStringLiteral("Номер модели радиостанции") + QStringLiteral(", MDMxxxxxxxxxxx:"), number);
    addRow(box, QStringLiteral("Модель радиостанции") + QStringLiteral(":"), model);
    addRow(box, QStringLiteral("Уровень сигнала RX радиостанции") + QStringLiteral(", 0..255 :"), rxLevel);
    connect(number, &QLineEdit::textChanged, this, &WDevRadioNtGm::chgModel);
    chgModel(QStringLiteral("-"));
    setObjectName(QStringLiteral("Параметры"));
    Defaults();
    endRowBox(box);
}

void WDevRadioNtGm::chgModel(const QString& text)
{
    QString shown;
    quint16 desc[4];
    gmModel(text.size() == numberLength ? text.mid(2).toLatin1() : QByteArray(), &shown, desc);
    model->setText(shown);
}

void WDevRadioNtGm::Load(const quint8* block)
{
    const RadGmBlock& g = reinterpret_cast<const RadioPortCfg*>(block)->gm;
    // The first two characters are not part of the stored words, so they are put back as MD.
    QString text = QStringLiteral("MD");
    for (int i = 0; i < 6; ++i) {
        text += QChar::fromLatin1(char(g.model[i] >> 8));
        text += QChar::fromLatin1(char(g.model[i] & 0xFF));
    }
    number->setText(text);
    rxLevel->setValue(qMin<int>(g.rxLevel, 255));
}

bool WDevRadioNtGm::Store(quint8* block)
{
    RadGmBlock& g = reinterpret_cast<RadioPortCfg*>(block)->gm;
    const QString text = number->text();
    // A number the page cannot use (not fourteen characters, not a GM series number)
    // leaves the stored model and descriptor as they were.
    const QByteArray c = text.size() == numberLength ? text.mid(2).toLatin1() : QByteArray();
    // An M25 number that matches no table row is still stored, with four zero descriptor words.
    // The test also rules out the empty array, so indexes 0 to 11 exist below.
    if (c.startsWith("M25")) {
        QString shown;
        quint16 desc[4];
        gmModel(c, &shown, desc);
        for (int i = 0; i < 6; ++i)
            g.model[i] = quint16(quint8(c[2 * i]) << 8 | quint8(c[2 * i + 1]));
        for (int i = 0; i < 4; ++i)
            g.desc[i] = desc[i];
    }
    g.rxLevel = quint16(qMin(rxLevel->value(), 255));
    return true;
}

void WDevRadioNtGm::Defaults()
{
    rxLevel->setValue(127);
    number->setText(QString::fromLatin1(defaultNumber));
    // textChanged stays silent when the field already holds the default, so the label is refreshed
    // directly.
    chgModel(number->text());
}
