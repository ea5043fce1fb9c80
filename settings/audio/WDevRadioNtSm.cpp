/*
 * Builds two pages that edit the same sm block: one the supply voltage and contact assignments,
 * the other the sixteen channel names. Each Store writes only its own fields, so the two can run
 * in either order. On the contact page a change of function travels through the signal mapper to
 * enLvl, which applies conLevelRule to the level list of that row. Defaults of both pages depends
 * on the radio mode, which setRadMode only records, so Defaults has to run again after a mode
 * change.
 */
#include "settings/audio/WDevRadioNtSm.h"
#include "config/DevAudioCfg.h"
#include "settings/audio/ConPin.h"
#include "settings/audio/WDevRadioNtAud.h"
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalMapper>
#include <algorithm>

WDevRadioNtSm::WDevRadioNtSm(QWidget* parent, int level_, int port_)
    : WDevRadioPage(parent, level_, port_)
{
    mapper = new QSignalMapper(this);
    const int W = width();
    const int d = int(0.1 * W - 2);
    const int e = int(0.6 * W - 2);
    const int f = W - d - e - 2;

    auto* box = new QWidget(this);
    box->setFixedWidth(W);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(2, 2, 2, 2);
    grid->setSpacing(2);
    grid->setColumnMinimumWidth(0, d - 2);
    grid->setColumnMinimumWidth(1, e - 2);
    grid->setColumnMinimumWidth(2, f - 2);
    grid->addWidget(new QLabel(QStringLiteral("N") + QStringLiteral("\n") + QStringLiteral("конт."), box), 0, 0,
                    Qt::AlignCenter);
    grid->addWidget(new QLabel(QStringLiteral("Назначение контактов разъема"), box), 0, 1, Qt::AlignCenter);
    grid->addWidget(new QLabel(QStringLiteral("Активный") + QStringLiteral("\n") + QStringLiteral("уровень"), box), 0,
                    2, Qt::AlignCenter);
    for (int r = 0; r < 8; ++r) {
        func[r] = new QComboBox(box);
        fillConFunc(func[r], r, ConCh6);
        func[r]->setFixedSize(e, 20);
        lvl[r] = new QComboBox(box);
        fillConLevel(lvl[r]);
        lvl[r]->setFixedSize(int(0.8 * f), 20);
        grid->addWidget(new QLabel(conPinText(r), box), 1 + r, 0, Qt::AlignCenter);
        grid->addWidget(func[r], 1 + r, 1, Qt::AlignCenter);
        grid->addWidget(lvl[r], 1 + r, 2, Qt::AlignCenter);
        connect(func[r], qOverload<int>(&QComboBox::currentIndexChanged), mapper, qOverload<>(&QSignalMapper::map));
        mapper->setMapping(func[r], r);
        // The mapper is connected to enLvl only after this loop, so the starting state of the row
        // needs a direct call.
        enLvl(r);
    }
    connect(mapper, &QSignalMapper::mappedInt, this, &WDevRadioNtSm::enLvl);
    supply = new QDoubleSpinBox(box);
    supply->setRange(0, 15.5);
    supply->setDecimals(1);
    supply->setSingleStep(0.1);
    supply->setFixedSize(int(0.8 * f), 20);
    grid->addWidget(new QLabel(QString::fromLatin1(ConPinAux), box), 9, 0, Qt::AlignCenter);
    grid->addWidget(new QLabel(QStringLiteral("Контроль питания радиостанции") + QStringLiteral(", 0..15,5V"), box), 9,
                    1, Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(supply, 9, 2, Qt::AlignCenter);
    box->setFixedHeight(box->sizeHint().height());
    addWidget(box);

    // RadMode is still 0 during construction, so these are the defaults for mode 0 until
    // setRadMode and another Defaults follow. The virtual call reaches this class's own version.
    Defaults();
    setObjectName(QStringLiteral("Параметры"));
}

void WDevRadioNtSm::enLvl(int row)
{
    if (row >= 0 && row < 8)
        conLevelRule(func[row], lvl[row]);
}

void WDevRadioNtSm::Defaults()
{
    supply->setValue(9.5);
    // Every row is reset first because the plan covers only five of them; rows 1, 6 and 7 keep
    // this reset.
    for (int r = 0; r < 8; ++r) {
        setComboData(func[r], ConOff);
        setComboData(lvl[r], ConLow);
    }
    // Contact rows 0, 2, 3, 4, 5 by the device's default contact plan.
    int plan[5] = {ConOff, ConOff, ConOff, ConOff, ConOff};
    switch (radDevType(RadMode)) {
    case RadDevGm:
    case RadDevDm2600:
    case RadDevDm4000: {
        // Rows 2 to 5 get four channel-select functions, enough to encode 16 channel numbers. The
        // additions rely on their codes being consecutive.
        const int p[5] = {ConPtt, ConCh1, ConCh1 + 1, ConCh1 + 2, ConCh1 + 3};
        std::copy(p, p + 5, plan);
        break;
    }
    case RadDevCm:
    case RadDevDm1000: {
        // Row 2 stays without a function and rows 3 to 5 carry three select bits, which agrees
        // with the channels 0..7 that WDevRadioNtSmCh::Defaults leaves enabled.
        const int p[5] = {ConPtt, ConOff, ConCh1, ConCh1 + 1, ConCh1 + 2};
        std::copy(p, p + 5, plan);
        break;
    }
    default:
        break;
    }
    const int rows[5] = {0, 2, 3, 4, 5};
    for (int i = 0; i < 5; ++i)
        setComboData(func[rows[i]], quint16(plan[i]));
}

void WDevRadioNtSm::Load(const quint8* block)
{
    const RadSmBlock& s = reinterpret_cast<const RadioPortCfg*>(block)->sm;
    supply->setValue(conSupplyVolts(s.supply));
    for (int r = 0; r < 8; ++r) {
        // Changing the function runs the level rule on this row at once, so the stored level is
        // set after it. A code the list does not offer falls back to the first item, and a later
        // Store writes that item's data.
        setComboData(func[r], s.contact[r][0]);
        setComboData(lvl[r], s.contact[r][1]);
    }
}

bool WDevRadioNtSm::Store(quint8* block)
{
    RadSmBlock& s = reinterpret_cast<RadioPortCfg*>(block)->sm;
    putModel(s.model, RadPortModel);
    s.supply = conSupplyWord(supply->value());
    int v = 0;
    for (int r = 0; r < 8; ++r) {
        // A list without a usable current item is stored as 0.
        s.contact[r][0] = comboData(func[r], &v) ? quint8(v) : 0;
        s.contact[r][1] = comboData(lvl[r], &v) ? quint8(v) : 0;
    }
    return true;
}

WDevRadioNtSmCh::WDevRadioNtSmCh(QWidget* parent, int level_, int port_)
    : WDevRadioPage(parent, level_, port_)
{
    const int W = width();
    const int e = int(0.1 * W - 2);
    const int a = int((W - 2 * e) * 0.5 - 2);
    auto* box = new QWidget(this);
    box->setFixedWidth(W);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(2, 2, 2, 2);
    grid->setSpacing(2);
    const int mins[4] = {e - 2, a - 2, e - 2, a - 2};
    for (int col = 0; col < 4; ++col)
        grid->setColumnMinimumWidth(col, mins[col]);
    const QString head = QStringLiteral("Название") + QStringLiteral(", ") + QString::number(14) + QStringLiteral(" ") +
                         QStringLiteral("символов");
    for (int col = 0; col < 4; col += 2) {
        grid->addWidget(new QLabel(QStringLiteral("№"), box), 0, col, Qt::AlignCenter);
        grid->addWidget(new QLabel(head, box), 0, col + 1, Qt::AlignCenter);
    }
    for (int n = 0; n < 16; ++n) {
        names[n] = new QLineEdit(box);
        // Fourteen characters and a closing zero fill the fifteen units used by Load and Store.
        // The longest default, "Ch15: Канал 15", has exactly fourteen.
        names[n]->setMaxLength(14);
        names[n]->setFixedSize(a, 20);
        // Channels 0..7 go to the left pair of columns and 8..15 to the right: channel 9 lands in
        // grid row 2 with its field in column 3.
        const int col = n < 8 ? 0 : 2;
        grid->addWidget(new QLabel(QString::number(n), box), 1 + n % 8, col, Qt::AlignCenter);
        grid->addWidget(names[n], 1 + n % 8, col + 1, Qt::AlignCenter);
    }
    box->setFixedHeight(box->sizeHint().height());
    addWidget(box);

    Defaults();
    setObjectName(QStringLiteral("Каналы"));
}

void WDevRadioNtSmCh::Defaults()
{
    const quint8 dev = radDevType(RadMode);
    for (int n = 0; n < 16; ++n) {
        names[n]->setText(QStringLiteral("Ch") + QString::number(n) + QStringLiteral(": ") + QStringLiteral("Канал") +
                          QStringLiteral(" ") + QString::number(n == 0 ? 1 : n));
        // Three channel-select bits reach channels 0..7 only.
        names[n]->setEnabled(!(n >= 8 && (dev == RadDevCm || dev == RadDevDm1000)));
    }
}

void WDevRadioNtSmCh::Load(const quint8* block)
{
    const RadSmBlock& s = reinterpret_cast<const RadioPortCfg*>(block)->sm;
    for (int n = 0; n < 16; ++n)
        names[n]->setText(unitsText(s.chName[n], 15));
}

bool WDevRadioNtSmCh::Store(quint8* block)
{
    RadSmBlock& s = reinterpret_cast<RadioPortCfg*>(block)->sm;
    // Disabled fields are written too, so names 8..15 stay in the block even for radios with three
    // select bits.
    for (int n = 0; n < 16; ++n)
        textUnits(names[n]->text(), s.chName[n], 15);
    return true;
}
