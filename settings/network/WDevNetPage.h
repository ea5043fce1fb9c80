#pragma once
// The base of the pages of the controller IP-channel window: a fixed-size widget the
// size of its parent's contents, whose items stack from the top. The window loads,
// stores and resets every page through the three operations below, in tab order.
#include "config/DevNetCfg.h"
#include <QString>
#include <QWidget>

class QVBoxLayout;

class WDevNetPage : public QWidget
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

    void addWidget(QWidget* w);
    void addLine();
    // One row of the grid on `panel`: the caption (when not empty) in column 0, the
    // field (when given) in column 1, at least 20 pixels high.
    static void addRow(QWidget* panel, const QString& caption, QWidget* field);
    // out[i] = pairs[2i] << 16 | pairs[2i + 1], for i below bytes / 4.
    static void joinWords(const quint16* pairs, quint32* out, quint16 bytes);

    // Dotted text of an IPv4 address, and its reading: four decimal parts of one to
    // three digits each, none above 255, blanks of the input mask ignored.
    static QString addrText(quint32 addr);
    static bool readAddr(const QString& text, quint32* addr);

protected:
    int level;
    quint8 channel;

private:
    QVBoxLayout* box;
};
