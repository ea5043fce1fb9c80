#pragma once
// Helpers of the network settings tests: blocks as words, the default IP-channel block,
// and a tab widget that hosts the five pages the way the IP-channel window does.
#include "config/DevNetCfg.h"
#include "settings/network/WDevNetNtAddr.h"
#include "settings/network/WDevNetNtIp.h"
#include "settings/network/WDevNetNtLcp.h"
#include "settings/network/WDevNetNtRtp.h"
#include "settings/network/WDevNetNtTcp.h"
#include <QTabWidget>
#include <QVector>
#include <cstring>
#include <memory>

inline QString ru(const char* s) { return QString::fromUtf8(s); }

inline quint16 word(const NetChCfg& c, int n)
{
    quint16 w;
    memcpy(&w, reinterpret_cast<const char*>(&c) + 2 * n, 2);
    return w;
}
inline void setWord(NetChCfg& c, int n, quint16 v) { memcpy(reinterpret_cast<char*>(&c) + 2 * n, &v, 2); }
inline NetChCfg filled(quint8 byte)
{
    NetChCfg c;
    memset(&c, byte, sizeof c);
    return c;
}
inline QVector<quint16> words(const NetChCfg& c)
{
    QVector<quint16> v(NetChCfgWords);
    memcpy(v.data(), &c, sizeof c);
    return v;
}

// The block every page's defaults store, word by word; words the pages never write are
// given as -1.
inline QVector<int> defaultWords()
{
    const int own[2] = {0x0AFE, 0xFE0A};
    QVector<int> w(NetChCfgWords, 0);
    w[0] = -1;
    w[1] = 0;     // "V515:LCP"
    w[2] = 1;     // server
    w[3] = own[0], w[4] = own[1];
    w[5] = 30010;
    w[6] = 0x0AFE, w[7] = 0xFE64; // 10.254.254.100
    w[8] = 30010;
    for (int i = 9; i <= 13; ++i)
        w[i] = 30010;
    w[14] = own[0], w[15] = own[1];
    w[16] = 0x0AFE, w[17] = 0xFE01; // gateway 10.254.254.1
    w[18] = 0xFFFF, w[19] = 0xFF00; // mask 255.255.255.0
    w[20] = 576, w[21] = 127;
    w[22] = own[0], w[23] = own[1];
    w[26] = 30010; // protocol 0: the own XCMP port, the other four 0
    w[36] = own[0], w[37] = own[1];
    w[40] = 30010;
    w[43] = 5, w[44] = 1, w[45] = 25, w[46] = 16, w[47] = 10, w[48] = 5, w[49] = 2, w[50] = 16;
    w[51] = 0x0003; // server, adaptive retransmission
    w[52] = 0x0001; // server
    for (int i = 0; i < 5; ++i) {
        w[53 + i] = 96 + i;
        w[58 + i] = 1;
    }
    w[63] = own[0], w[64] = own[1];
    w[67] = 30010;
    w[70] = -1;
    w[71] = 10, w[72] = 31, w[73] = 10, w[74] = 5, w[75] = 8;
    w[76] = 32, w[77] = 16, w[78] = 2, w[79] = 32, w[80] = 192;
    w[81] = 0x0013; // acknowledge, adaptive, server
    w[82] = -1;
    return w;
}

// The five pages on one tab widget, in the window's tab order.
struct PageRig {
    QTabWidget tabs;
    WDevNetNtAddr* addr;
    WDevNetNtTcp* tcp;
    WDevNetNtRtp* rtp;
    WDevNetNtLcp* lcp;
    WDevNetNtIp* ip;

    explicit PageRig(int level = 10)
    {
        tabs.resize(380, 300);
        addr = new WDevNetNtAddr(&tabs, level, 0);
        tcp = new WDevNetNtTcp(&tabs, level, 0);
        rtp = new WDevNetNtRtp(&tabs, level, 0);
        lcp = new WDevNetNtLcp(&tabs, level, 0);
        ip = new WDevNetNtIp(&tabs, level, 0);
        for (WDevNetPage* p : pages())
            tabs.addTab(p, p->objectName());
    }
    QVector<WDevNetPage*> pages() const { return {addr, tcp, rtp, lcp, ip}; }
    void load(const NetChCfg& c)
    {
        for (WDevNetPage* p : pages())
            p->Load(&c);
    }
    bool store(NetChCfg& c)
    {
        for (WDevNetPage* p : pages())
            if (!p->Store(&c))
                return false;
        return true;
    }
};
