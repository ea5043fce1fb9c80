#pragma once
// The accessory connector of a radio port: labels of its eight configurable contacts
// and of the supply-check contact, the function and active-level codes of a contact,
// and the contact row (function box and level box) that the repeater and I/O-line
// pages share.
#include <QObject>
#include <QString>

class QComboBox;
class QGridLayout;
class QSignalMapper;
class QWidget;

// Labels of contact rows 0..7.
extern const char* const ConPin[8];
// The contact on which the supply voltage is watched.
extern const char* const ConPinAux;
// The label of a contact row; "-" for a row of 8 or more.
QString conPinText(int row);

// Function of a configurable contact.
enum ConFunc : quint8 {
    ConOff = 0,   // "Отключен"
    ConPtt = 1,   // PTT control output
    ConCsq = 2,   // carrier-detect input
    ConCh1 = 3,   // channel-select bit 1; ConCh1 + n - 1 for bit n (n = 1..6)
    ConCh6 = 8,
};

// Active level of a contact.
enum ConLevel : quint8 { ConLow = 0, ConHigh = 1 };

// Fills a function box of `row` with the codes 0 .. lastCode (code 2 left out on row 0).
void fillConFunc(QComboBox* box, int row, int lastCode);
// Fills a level box with "Низкий" and "Высокий".
void fillConLevel(QComboBox* box);
// The level box of a row whose function box shows "Отключен" is disabled and reset
// to "Низкий"; any other function enables it.
void conLevelRule(QComboBox* func, QComboBox* level);
// Supply-check volts as stored (volts * 4096, truncated, at most 65535) and back.
quint16 conSupplyWord(double volts);
double conSupplyVolts(quint16 word);
