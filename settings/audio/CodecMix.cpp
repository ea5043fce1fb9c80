/*
 * Builds the mixer's source and amplifier groups and translates between their controls and one
 * value byte per group. The builders return structs of bare pointers to widgets owned by their Qt
 * parents, so a struct must not be used after its group is deleted. The value functions read or
 * set those widgets and keep no state of their own. A byte set and read back stays the same only
 * if the controls can show it, since larger levels and gains are clamped.
 */
#include "settings/audio/CodecMix.h"
#include <QDial>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

QString dbText(int level)
{
    // Levels 104 to 117 index this table by level - 104, so the test for 118 and above must come
    // before the lookup: 104 gives 52.2 and 117 gives 78.3.
    static const double table[14] = {52.2, 52.7, 53.7, 54.2, 55.3, 56.7, 58.3,
                                     60.2, 62.7, 64.3, 66.2, 68.7, 72.2, 78.3};
    if (level >= MixLevelOff)
        return QStringLiteral("Откл.");
    if (level <= 0)
        return QStringLiteral("0");
    double db;
    if (level <= 37)
        db = 0.5 * level;
    else if (level <= 71)
        db = 0.5 * level + 0.1;
    else if (level <= 98)
        db = 0.5 * level + 0.2;
    else if (level <= 103)
        db = 0.5 * level + 0.3;
    else
        db = table[level - 104];
    // Format 'g' drops trailing zeros: level 2 shows -1, level 3 shows -1.5 and level 38 shows
    // -19.1 (19 + 0.1).
    return QString::number(-db, 'g', 6);
}

namespace {
// Three columns of 0.2, 0.6 and 0.2 of the group's width: the field across the
// top with "дБ" at its right, the dial below, the end labels under it.
QGridLayout* mixGrid(QGroupBox* g, int width)
{
    auto* grid = new QGridLayout(g);
    grid->setContentsMargins(2, 2, 2, 2);
    grid->setSpacing(0);
    grid->setColumnMinimumWidth(0, int(width * 0.2));
    grid->setColumnMinimumWidth(1, int(width * 0.6));
    grid->setColumnMinimumWidth(2, int(width * 0.2));
    return grid;
}
} // namespace

MixSource newMixSource(QWidget* parent, const QString& title, int width)
{
    MixSource s;
    s.group = new QGroupBox(title, parent);
    s.group->setCheckable(true);
    QGridLayout* grid = mixGrid(s.group, width);
    s.field = new QLineEdit(s.group);
    s.field->setReadOnly(true);
    s.field->setFixedSize(40, 20);
    s.dial = new QDial(s.group);
    s.dial->setFixedSize(60, 60);
    s.dial->setRange(0, MixLevelOff);
    s.dial->setSingleStep(1);
    s.dial->setPageStep(8);
    s.dial->setTracking(true);
    // Level 0 means no attenuation, so the dial is mirrored to put 118 at the left, by "Откл.",
    // and 0 at the right.
    s.dial->setInvertedAppearance(true);
    s.dial->setInvertedControls(true);
    s.dial->setNotchTarget(1.5);
    s.dial->setNotchesVisible(true);
    s.dial->setValue(MixLevelOff);
    grid->addWidget(s.field, 0, 0, 1, 2, Qt::AlignRight);
    grid->addWidget(new QLabel(QStringLiteral("дБ"), s.group), 0, 2, Qt::AlignLeft);
    grid->addWidget(s.dial, 1, 0, 1, 3, Qt::AlignCenter);
    grid->addWidget(new QLabel(QStringLiteral("Откл."), s.group), 2, 0, 1, 2, Qt::AlignLeft);
    grid->addWidget(new QLabel(QStringLiteral("0"), s.group), 2, 2, Qt::AlignRight);
    // The dial got its value with nothing connected to it, so the first text is written by hand.
    s.field->setText(dbText(s.dial->value()));
    return s;
}

MixAmp newMixAmp(QWidget* parent, int width)
{
    MixAmp a;
    a.group = new QGroupBox(QStringLiteral("Усилитель"), parent);
    a.group->setCheckable(true);
    QGridLayout* grid = mixGrid(a.group, width);
    a.spin = new QSpinBox(a.group);
    a.spin->setFixedSize(40, 20);
    a.spin->setRange(0, 9);
    a.dial = new QDial(a.group);
    a.dial->setFixedSize(60, 60);
    a.dial->setRange(0, 9);
    a.dial->setSingleStep(1);
    a.dial->setPageStep(2);
    a.dial->setNotchTarget(1);
    a.dial->setNotchesVisible(true);
    a.dial->setValue(0);
    grid->addWidget(a.spin, 0, 0, 1, 2, Qt::AlignRight);
    grid->addWidget(new QLabel(QStringLiteral("дБ"), a.group), 0, 2, Qt::AlignLeft);
    grid->addWidget(a.dial, 1, 0, 1, 3, Qt::AlignCenter);
    grid->addWidget(new QLabel(QStringLiteral("0"), a.group), 2, 0, 1, 2, Qt::AlignLeft);
    grid->addWidget(new QLabel(QStringLiteral("9"), a.group), 2, 2, Qt::AlignRight);
    // The two connections do not loop, because valueChanged is emitted only when the value really
    // changes.
    QObject::connect(a.spin, QOverload<int>::of(&QSpinBox::valueChanged), a.dial, &QDial::setValue);
    QObject::connect(a.dial, &QDial::valueChanged, a.spin, &QSpinBox::setValue);
    return a;
}

quint8 mixSourceValue(const MixSource& s)
{
    // A checked group at level 20 gives 0x80 | 0x14 = 0x94.
    return quint8((s.group->isChecked() ? 0x80 : 0) | (s.dial->value() & 0x7F));
}

void setMixSource(const MixSource& s, quint8 value)
{
    s.group->setChecked(value & 0x80);
    // The byte 0xFF holds level 127, which is set as 118.
    s.dial->setValue(qMin(value & 0x7F, MixLevelOff));
}

quint8 mixAmpValue(const MixAmp& a)
{
    // Gain 5 switched on gives 0x59.
    return quint8(a.dial->value() << 4 | (a.group->isChecked() ? 0x09 : 0));
}

void setMixAmp(const MixAmp& a, quint8 value)
{
    // Both bits of 0x09 must be set to count as on: 0x51 loads as off with gain 5.
    a.group->setChecked((value & 0x09) == 0x09);
    a.dial->setValue(qMin(value >> 4, 9));
}
