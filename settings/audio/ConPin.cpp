/*
 * Supplies the texts, box contents and value conversions for the contacts of the accessory
 * connector, as free functions without state of their own.
 */
#include "settings/audio/ConPin.h"
#include <QComboBox>
#include <cmath>

const char* const ConPin[8] = {"3", "16", "4", "17", "5", "18", "6", "19"};
const char* const ConPinAux = "25";

QString conPinText(int row)
{
    return row >= 0 && row < 8 ? QString::fromLatin1(ConPin[row]) : QStringLiteral("-");
}

void fillConFunc(QComboBox* box, int row, int lastCode)
{
    box->addItem(QStringLiteral("Отключен"), int(ConOff));
    box->addItem(QStringLiteral("Выход, управление") + QStringLiteral(" РТТ"), int(ConPtt));
    // Without code 2 on row 0, code 3 sits at index 2, so a code must be read from the item data,
    // not from the index.
    if (row != 0 && lastCode >= ConCsq)
        box->addItem(QStringLiteral("Вход обнаружения несущей"), int(ConCsq));
    const char* const bits[] = {", 1 ", ", 2 ", ", 3 ", ", 4 ", ", 5 ", ", 6 "};
    for (int code = ConCh1; code <= lastCode && code <= ConCh6; ++code)
        box->addItem(QStringLiteral("Выход, выбор канала") + QString::fromLatin1(bits[code - ConCh1]) +
                         QStringLiteral("разряд"),
                     code);
}

void fillConLevel(QComboBox* box)
{
    box->addItem(QStringLiteral("Низкий"), int(ConLow));
    box->addItem(QStringLiteral("Высокий"), int(ConHigh));
}

void conLevelRule(QComboBox* func, QComboBox* level)
{
    // Index 0 is ConOff, which fillConFunc adds first.
    if (func->currentIndex() == 0) {
        level->setEnabled(false);
        level->setCurrentIndex(0);
    } else {
        level->setEnabled(true);
    }
}

quint16 conSupplyWord(double volts)
{
    const double w = std::trunc(volts * 4096);
    // Clamping comes before the cast, which is undefined out of range: 13.5 V gives 55296, while
    // 16 V gives 65536 and so 65535.
    return w > 65535 ? 65535 : w < 0 ? 0 : quint16(w);
}

double conSupplyVolts(quint16 word) { return word / 4096.0; }
