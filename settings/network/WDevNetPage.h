#pragma once
// The base of the pages of the controller IP-channel window: a fixed-size page of the
// window's tab area. The window loads, stores and resets every page through the three
// operations below, in tab order.
#include "config/DevNetCfg.h"
#include "widgets/WPageBase.h"
#include <QString>

class WDevNetPage : public WPageBase
{
    Q_OBJECT
public:
    WDevNetPage(QWidget* parent, int level, quint8 channel);

    // Fills the widgets from the block; writes nothing.
    virtual void Load(const NetChCfg* cfg) = 0;
    // Writes the page's own words and bits into the block, every other word and bit
    // kept; false when a value on the page cannot be used (the caller then keeps its
    // record as it was).
    virtual bool Store(NetChCfg* cfg) = 0;
    // Every widget of the page to its default.
    virtual void Defaults() = 0;

    // Dotted text of an IPv4 address, and its reading: four decimal parts of one to
    // three digits each, none above 255, blanks of the input mask ignored.
    static QString addrText(quint32 addr);
    static bool readAddr(const QString& text, quint32* addr);

protected:
    int level;
    quint8 channel;
};
