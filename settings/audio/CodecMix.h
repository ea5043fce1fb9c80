#pragma once
// The mixer controls of the codec outputs and the recorder output: a source group
// (a checkable group box with the attenuation text, a level dial from "Откл." to
// 0 dB and the end labels) and the amplifier group (gain spin box and dial, 0 to
// 9 dB, each setting the other). The value byte of a source word is
// route << 7 | level, that of the amplifier word gain << 4 | (on ? 0x09 : 0).
#include <QString>

class QDial;
class QGroupBox;
class QLineEdit;
class QSpinBox;
class QWidget;

// The attenuation text of a level: 0 is 0 dB, each step about 0.5 dB down to
// 117, 118 and above "Откл.".
QString dbText(int level);

struct MixSource {
    QGroupBox* group = nullptr;
    QLineEdit* field = nullptr;
    QDial* dial = nullptr;
};

struct MixAmp {
    QGroupBox* group = nullptr;
    QSpinBox* spin = nullptr;
    QDial* dial = nullptr;
};

constexpr int MixLevelOff = 118;

MixSource newMixSource(QWidget* parent, const QString& title, int width);
MixAmp newMixAmp(QWidget* parent, int width);

// Source value byte from the controls, and the controls from a value byte (level
// limited to 118).
quint8 mixSourceValue(const MixSource& s);
void setMixSource(const MixSource& s, quint8 value);
quint8 mixAmpValue(const MixAmp& a);
void setMixAmp(const MixAmp& a, quint8 value);
