/*
 * Edits the addresses, ports, mode and protocol of a channel and spreads them over the block's
 * protocol groups. Load() reads one main set of words; Store() writes that set back and derives
 * the IP, UDP, TCP and LCP copies from it, so the copies follow the page and are never read here.
 * The two lists decide which fields are enabled, through chgMode() and chgProtocol(), and Store()
 * reads the same lists to choose what goes into the copies.
 */
#include "settings/network/WDevNetNtAddr.h"
#include "widgets/FitSize.h"
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <algorithm>
#include <cstring>

// The two words of an address, high half first.
#define KV_PUT_ADDR(field, a) ((field)[0] = quint16((a) >> 16), (field)[1] = quint16(a))

namespace {
QLabel* label(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    return l;
}
QString bold(const QString& s) { return QStringLiteral("<b><bold>") + s + QStringLiteral("</b>"); }

} // namespace

WDevNetNtAddr::WDevNetNtAddr(QWidget* parent, int lvl, quint8 ch)
    : WDevNetPage(parent, lvl, ch)
{
    const int W = minimumWidth();
    const int col = W / 5 - 2;
    auto* panel = new QWidget(this);
    auto* g = new QGridLayout(panel);
    g->setContentsMargins(2, 2, 2, 2);
    g->setHorizontalSpacing(2);
    g->setVerticalSpacing(2);
    for (int c = 0; c < 5; ++c)
        g->setColumnMinimumWidth(c, col);

    // The item data is the word kept in the block, not the row: "Сервер" is row 0 but carries 1.
    // Code here goes by the data, so the rows can be reordered, though row 0 is also the fallback
    // of selectData().
    modeList = new QComboBox(panel);
    modeList->addItem(QStringLiteral("Сервер"), 1);
    modeList->addItem(QStringLiteral("Клиент"), 0);
    protoList = new QComboBox(panel);
    protoList->addItem(QStringLiteral("V515:LCP"), 0);
    protoList->addItem(QStringLiteral("TCP, RTP"), 1);
    for (QComboBox* b : {modeList, protoList})
        fixListSize(b, QSize(col, 20));

    auto makeAddr = [&]() {
        auto* e = new QLineEdit(panel);
        e->setMaxLength(15);
        // Each group takes up to three digits with no upper bound, so 999 can be typed here; the
        // text is only parsed by readAddr() in Store().
        e->setInputMask(QStringLiteral("000.000.000.000;"));
        e->setFixedSize(int(0.25 * W) - 2, 20);
        return e;
    };
    auto makePort = [&]() {
        auto* s = new QSpinBox(panel);
        // The range also applies on loading: a stored port of 0 shows as 1025, and the next
        // Store() writes 1025.
        s->setRange(1025, 65535);
        s->setFixedSize(60, 20);
        return s;
    };
    ownAddr = makeAddr();
    mask = makeAddr();
    gateway = makeAddr();
    remAddr = makeAddr();
    ownPort = makePort();
    remPort = makePort();
    // Taken by reference, so that the new boxes land in the member array.
    for (QSpinBox*& s : rtpPort)
        s = makePort();

    const QString portText = QStringLiteral("Порт") + QStringLiteral(" XCMP ") + QStringLiteral("протокола") +
                             QStringLiteral(", 1025..65535");
    g->addWidget(label(QStringLiteral("Режим / протокол соединения"), panel), 0, 0, 1, 3, Qt::AlignLeft);
    g->addWidget(modeList, 0, 3, Qt::AlignCenter);
    g->addWidget(protoList, 0, 4, Qt::AlignCenter);
    g->addWidget(label(bold(QStringLiteral("Параметры контроллера")), panel), 1, 0, 1, 5, Qt::AlignCenter);
    g->addWidget(label(QStringLiteral("IP ") + QStringLiteral("адрес"), panel), 2, 0, 1, 3, Qt::AlignLeft);
    g->addWidget(ownAddr, 2, 3, 1, 2, Qt::AlignRight);
    g->addWidget(label(QStringLiteral("Маска подсети"), panel), 3, 0, 1, 3, Qt::AlignLeft);
    g->addWidget(mask, 3, 3, 1, 2, Qt::AlignRight);
    g->addWidget(label(QStringLiteral("Основной шлюз"), panel), 4, 0, 1, 3, Qt::AlignLeft);
    g->addWidget(gateway, 4, 3, 1, 2, Qt::AlignRight);
    g->addWidget(label(portText, panel), 5, 0, 1, 4, Qt::AlignLeft);
    g->addWidget(ownPort, 5, 4, Qt::AlignRight);
    g->addWidget(label(QStringLiteral("Порты") + QStringLiteral(" RTP ") + QStringLiteral("потоков") +
                           QStringLiteral(", 1025..65535"),
                       panel),
                 6, 0, 1, 5, Qt::AlignCenter);
    // The captions are in the index order of rtpPort, which is also the order of rtpPort and
    // udpOwnPort in the block.
    const char* const services[5] = {"Аудио", "ARS", "TMS", "Location", "Telemetry"};
    for (int i = 0; i < 5; ++i) {
        g->addWidget(label(QString::fromUtf8(services[i]), panel), 7, i, Qt::AlignCenter);
        g->addWidget(rtpPort[i], 8, i, Qt::AlignCenter);
    }
    g->addWidget(label(bold(QStringLiteral("Параметры удаленного контроллера")), panel), 9, 0, 1, 5,
                 Qt::AlignCenter);
    g->addWidget(label(QStringLiteral("IP ") + QStringLiteral("адрес"), panel), 10, 0, 1, 3, Qt::AlignLeft);
    g->addWidget(remAddr, 10, 3, 1, 2, Qt::AlignRight);
    g->addWidget(label(portText, panel), 11, 0, 1, 4, Qt::AlignLeft);
    g->addWidget(remPort, 11, 4, Qt::AlignRight);

    // The page's width, or what its widened lists ask for: the page and its window grow.
    fixPanelWidth(panel, W);
    panel->setFixedHeight(panel->sizeHint().height());

    // Connected after the lists are filled, so adding the items does not call the slots while the
    // page is half built.
    connect(modeList, qOverload<int>(&QComboBox::currentIndexChanged), this, &WDevNetNtAddr::chgMode);
    connect(protoList, qOverload<int>(&QComboBox::currentIndexChanged), this, &WDevNetNtAddr::chgProtocol);
    setObjectName(QStringLiteral("Общие"));
    Defaults();
    addWidget(panel);
}

// The argument is ignored and the list is read instead, so Load() and Defaults() can call this
// with 0. A disabled remote address or port keeps its value and is still checked and stored, so
// going back to "Клиент" brings it back.
void WDevNetNtAddr::chgMode(int)
{
    const bool client = modeList->currentData().toInt() == 0;
    remAddr->setEnabled(client);
    remPort->setEnabled(client);
}

void WDevNetNtAddr::chgProtocol(int)
{
    const bool rtp = protoList->currentData().toInt() != 0;
    for (QSpinBox* s : rtpPort)
        s->setEnabled(rtp);
}

// A value that no item carries selects row 0. A mode word of 7, for example, shows as "Сервер" and
// is stored back as 1.
void WDevNetNtAddr::selectData(QComboBox* list, int data)
{
    const int i = list->findData(data);
    list->setCurrentIndex(i < 0 ? 0 : i);
}

void WDevNetNtAddr::Load(const NetChCfg* cfg)
{
    // The block is copied into plain words and read by position: 1 protocol, 2 mode, 3-4 own
    // address, 5 own port, 6-7 remote address, 8 remote port, 9-13 RTP ports, 16-17 gateway, 18-19
    // mask. A change in the layout of NetChCfg must be repeated in these offsets, while Store()
    // uses field names.
    quint16 w[NetChCfgWords];
    memcpy(w, cfg, sizeof w);
    quint32 own = 0, rem = 0, msk = 0, gw = 0;
    joinWords(w + 3, &own, 4);
    joinWords(w + 6, &rem, 4);
    joinWords(w + 18, &msk, 4);
    joinWords(w + 16, &gw, 4);
    ownAddr->setText(addrText(own));
    remAddr->setText(addrText(rem));
    mask->setText(addrText(msk));
    gateway->setText(addrText(gw));
    ownPort->setValue(w[5]);
    for (int i = 0; i < 5; ++i)
        rtpPort[i]->setValue(w[9 + i]);
    remPort->setValue(w[8]);
    selectData(protoList, w[1]);
    selectData(modeList, w[2]);
    // The lists signal only when their row changes, so the enabled state is set by hand for a
    // block that selects the rows already shown.
    chgMode(0);
    chgProtocol(0);
}

bool WDevNetNtAddr::Store(NetChCfg* c)
{
    c->protocol = quint16(protoList->currentData().toInt());
    c->mode = quint16(modeList->currentData().toInt());
    // All addresses and ports are parsed and checked before the first of them is written, so a
    // refusal leaves those fields of the block as they were.
    quint32 own = 0, rem = 0, gw = 0, msk = 0;
    if (!readAddr(ownAddr->text(), &own) || !readAddr(remAddr->text(), &rem) ||
        !readAddr(gateway->text(), &gw) || !readAddr(mask->text(), &msk))
        return false;
    // A port still being typed (below the range) is not taken for the last good value.
    for (const QSpinBox* s : {ownPort, remPort, rtpPort[0], rtpPort[1], rtpPort[2], rtpPort[3], rtpPort[4]})
        if (!s->hasAcceptableInput())
            return false;

    const quint16 oPort = quint16(ownPort->value());
    const quint16 rPort = quint16(remPort->value());
    quint16 rtp[5];
    for (int i = 0; i < 5; ++i)
        rtp[i] = quint16(rtpPort[i]->value());

    // The main set, the one Load() reads back. The macro splits each address in two: 0x0AFEFE0A
    // becomes 0x0AFE and 0xFE0A.
    KV_PUT_ADDR(c->ownAddr, own);
    c->ownPort = oPort;
    KV_PUT_ADDR(c->remAddr, rem);
    c->remPort = rPort;
    for (int i = 0; i < 5; ++i)
        c->rtpPort[i] = rtp[i];

    KV_PUT_ADDR(c->ipOwnAddr, own);
    KV_PUT_ADDR(c->ipGateway, gw);
    KV_PUT_ADDR(c->ipMask, msk);

    KV_PUT_ADDR(c->udpOwnAddr, own);
    KV_PUT_ADDR(c->udpPeerAddr, 0u);
    for (int i = 0; i < 5; ++i) {
        // Under "V515:LCP" only the first UDP port is used and it equals the own port: with the
        // default 30010 the five words are 30010, 0, 0, 0, 0. Under "TCP, RTP" they are the five
        // RTP ports.
        c->udpOwnPort[i] = c->protocol == 0 ? (i == 0 ? oPort : 0) : rtp[i];
        c->udpPeerPort[i] = 0;
    }

    // Both groups get the own address and port whichever protocol is chosen.
    KV_PUT_ADDR(c->tcpOwnAddr, own);
    c->tcpOwnPort = oPort;
    KV_PUT_ADDR(c->lcpOwnAddr, own);
    c->lcpOwnPort = oPort;

    // A server has no fixed peer, so the remote ends of the TCP and LCP groups are zeroed, while
    // remAddr and remPort above keep what was typed. Only the server bit of each flag word is
    // touched; the LCP page, for one, keeps its own bits in lcpFlags.
    if (c->mode != 0) {
        KV_PUT_ADDR(c->tcpRemAddr, 0u);
        c->tcpRemPort = 0;
        KV_PUT_ADDR(c->lcpRemAddr, 0u);
        c->lcpRemPort = 0;
        c->tcpFlags |= NetTcpServer;
        c->rtpFlags |= NetRtpServer;
        c->lcpFlags |= NetLcpServer;
    } else {
        KV_PUT_ADDR(c->tcpRemAddr, rem);
        c->tcpRemPort = rPort;
        KV_PUT_ADDR(c->lcpRemAddr, rem);
        c->lcpRemPort = rPort;
        c->tcpFlags &= quint16(~NetTcpServer);
        c->rtpFlags &= quint16(~NetRtpServer);
        c->lcpFlags &= quint16(~NetLcpServer);
    }
    return true;
}

// Changes the widgets only; the block keeps its values until Store().
void WDevNetNtAddr::Defaults()
{
    mask->setText(QStringLiteral("255.255.255.0"));
    gateway->setText(QStringLiteral("10.254.254.1"));
    ownAddr->setText(QStringLiteral("10.254.254.10"));
    ownPort->setValue(30010);
    for (QSpinBox* s : rtpPort)
        s->setValue(30010);
    remAddr->setText(QStringLiteral("10.254.254.100"));
    remPort->setValue(30010);
    selectData(modeList, 1);
    selectData(protoList, 0);
    // Right after construction both lists already stand at row 0, the row chosen here, so no
    // signal comes and the slots have to be called.
    chgMode(0);
    chgProtocol(0);
}
