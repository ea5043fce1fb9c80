/*
 * Builds the repeater page and moves its settings between the widgets and the rep part of a
 * RadioPortCfg block. The grid holds four general settings, then eight contact rows, then the
 * supply check. A new function in a contact row goes through the signal mapper to enLvl, which
 * applies conLevelRule to that row's level list. Defaults sets the general fields itself and
 * leaves contacts and supply to chgRad, so chgRad alone resets the wiring but keeps name, modes
 * and timer.
 */
#include "settings/audio/WDevRadioRep.h"
#include "widgets/FitSize.h"
#include "config/DevAudioCfg.h"
#include "settings/audio/ConPin.h"
#include "settings/audio/WDevRadioNtAud.h"
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalMapper>
#include <QSpinBox>

WDevRadioRep::WDevRadioRep(QWidget* parent, int level_, int port_)
    : WDevRadioPage(parent, level_, port_)
{
    mapper = new QSignalMapper(this);
    const int W = width();
    const int c = int(0.1 * W - 2);
    const int d = int(0.65 * W - 2);
    // The last column takes what the other two leave: a page 500 wide gives 48, 323 and 127, and
    // fields 114 wide.
    const int b = W - c - d - 2;
    const QSize wide(int(0.9 * b), 20);

    auto* box = new QWidget(this);
    box->setFixedWidth(W);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(2, 2, 2, 0);
    grid->setHorizontalSpacing(2);
    grid->setVerticalSpacing(1);
    grid->setColumnMinimumWidth(0, c - 2);
    grid->setColumnMinimumWidth(1, d - 2);
    grid->setColumnMinimumWidth(2, b - 2);

    name = new QLineEdit(box);
    name->setMaxLength(15);
    name->setFixedSize(wide);
    opMode = new QComboBox(box);
    opMode->addItem(QStringLiteral("Конечный"), 0);
    opMode->addItem(QStringLiteral("Транзитный"), 1);
    fixListSize(opMode, wide);
    repType = new QComboBox(box);
    repType->addItem(QStringLiteral("Дуплекс"), 0);
    repType->addItem(QStringLiteral("Симплекс"), 1);
    fixListSize(repType, wide);
    pttOff = new QSpinBox(box);
    pttOff->setRange(0, 3600);
    fixSpinSize(pttOff, wide);

    const QString heads[] = {QStringLiteral("Название ретранслятора"), QStringLiteral("Режим работы"),
                             QStringLiteral("Тип ретранслятора"),
                             QStringLiteral("Таймер отключения РТТ, 0..3600 сек.")};
    QWidget* fields[] = {name, opMode, repType, pttOff};
    for (int r = 0; r < 4; ++r) {
        // These captions span the two left columns, which the contact rows below split into
        // contact and function.
        grid->addWidget(new QLabel(heads[r], box), r, 0, 1, 2, Qt::AlignLeft | Qt::AlignVCenter);
        grid->addWidget(fields[r], r, 2, Qt::AlignCenter);
    }
    grid->addWidget(new QLabel(QStringLiteral("N"), box), 4, 0, Qt::AlignCenter);
    grid->addWidget(new QLabel(QStringLiteral("Назначение контактов разъема"), box), 4, 1, Qt::AlignCenter);
    grid->addWidget(new QLabel(QStringLiteral("Акт. уровень"), box), 4, 2, Qt::AlignCenter);
    for (int r = 0; r < 8; ++r) {
        func[r] = new QComboBox(box);
        fillConFunc(func[r], r, ConCsq);
        func[r]->setFixedSize(d, 18);
        lvl[r] = new QComboBox(box);
        fillConLevel(lvl[r]);
        lvl[r]->setFixedSize(int(0.9 * b), 18);
        // Contact r sits in grid row 5 + r, so the contacts end at row 12 and the supply check
        // takes row 13.
        grid->addWidget(new QLabel(conPinText(r), box), 5 + r, 0, Qt::AlignCenter);
        grid->addWidget(func[r], 5 + r, 1, Qt::AlignCenter);
        grid->addWidget(lvl[r], 5 + r, 2, Qt::AlignCenter);
        connect(func[r], qOverload<int>(&QComboBox::currentIndexChanged), mapper, qOverload<>(&QSignalMapper::map));
        mapper->setMapping(func[r], r);
        // The mapper has no receiver until the loop is done, so the row's first level state is set
        // directly.
        enLvl(r);
    }
    connect(mapper, &QSignalMapper::mappedInt, this, &WDevRadioRep::enLvl);
    supply = new QDoubleSpinBox(box);
    supply->setRange(0, 15.5);
    supply->setDecimals(1);
    supply->setSingleStep(0.1);
    fixSpinSize(supply, wide);
    grid->addWidget(new QLabel(QString::fromLatin1(ConPinAux), box), 13, 0, Qt::AlignCenter);
    grid->addWidget(new QLabel(QStringLiteral("Контроль питания ретранслятора") + QStringLiteral(", 0..15,5V"), box),
                    13, 1, Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(supply, 13, 2, Qt::AlignCenter);
    fixPanelWidth(box, W); // wider where a field widened to its texts
    box->setFixedHeight(box->sizeHint().height());
    addWidget(box);

    Defaults();
    setObjectName(QStringLiteral("Параметры"));
}

void WDevRadioRep::enLvl(int row)
{
    if (row >= 0 && row < 8)
        conLevelRule(func[row], lvl[row]);
}

void WDevRadioRep::chgRad(int)
{
    supply->setValue(9.5);
    // Every row is reset before rows 0 and 2 get PTT and CSQ, so no earlier assignment survives on
    // the others. The argument plays no part.
    for (int r = 0; r < 8; ++r) {
        setComboData(func[r], ConOff);
        setComboData(lvl[r], ConLow);
    }
    setComboData(func[0], ConPtt);
    setComboData(func[2], ConCsq);
}

void WDevRadioRep::Defaults()
{
    name->setText(QStringLiteral("Ретраслятор 1"));
    setComboData(opMode, 0);
    setComboData(repType, 1);
    pttOff->setValue(300);
    chgRad(0);
}

void WDevRadioRep::Load(const quint8* block)
{
    const RadRepBlock& p = reinterpret_cast<const RadioPortCfg*>(block)->rep;
    // Bit 0 holds the operating mode and bit 1 the repeater type: the defaults, Конечный and
    // Симплекс, correspond to flags = 2.
    setComboData(opMode, p.flags & 1);
    setComboData(repType, (p.flags >> 1) & 1);
    supply->setValue(conSupplyVolts(p.supply));
    // The spin box limits a stored value above 3600 to 3600, and a later Store writes the limited
    // value.
    pttOff->setValue(p.pttOff);
    for (int r = 0; r < 8; ++r) {
        // The function goes before the level, because its change runs the level rule on the same
        // row.
        setComboData(func[r], p.contact[r][0]);
        setComboData(lvl[r], p.contact[r][1]);
    }
    // Sixteen units hold the fifteen characters the field accepts and a closing zero.
    name->setText(unitsText(p.name, 16));
}

bool WDevRadioRep::Store(quint8* block)
{
    RadRepBlock& p = reinterpret_cast<RadioPortCfg*>(block)->rep;
    putModel(p.model, RadPortModel);
    textUnits(name->text(), p.name, 16);
    int v = 0;
    // The word is built from zero, so bits above bit 1 are stored as 0, and a list without a
    // usable item leaves its bit at 0.
    quint16 flags = 0;
    if (comboData(opMode, &v))
        flags |= quint16(v & 1);
    if (comboData(repType, &v))
        flags |= quint16((v & 1) << 1);
    p.flags = flags;
    p.pttOff = quint16(pttOff->value());
    p.supply = conSupplyWord(supply->value());
    for (int r = 0; r < 8; ++r) {
        p.contact[r][0] = comboData(func[r], &v) ? quint8(v) : 0;
        p.contact[r][1] = comboData(lvl[r], &v) ? quint8(v) : 0;
    }
    // The widgets bound their own values, so this page has no invalid input to report.
    return true;
}
