#pragma once
// The page base of the audio and radio-port settings windows: a page loads its part
// of the block the window hands it, stores it back (false: a value is invalid, and
// then nothing is written) and puts its defaults into its widgets. It also offers
// the row layout every page uses: a container with a two-column grid, one row per
// setting.
#include "widgets/WPageBase.h"

class QComboBox;

class WDevRadioPage : public WPageBase
{
    Q_OBJECT
public:
    WDevRadioPage(QWidget* parent, int level, int port);

    virtual void Load(const quint8* block) = 0;
    virtual bool Store(quint8* block) = 0;
    virtual void Defaults() = 0;

    int pageLevel() const { return level; }
    int pagePort() const { return port; }
    quint16 radMode() const { return RadMode; }

    // Selects the item whose data equals `value`, the first item when none does.
    static void setComboData(QComboBox* combo, quint16 value);
    // The current item's data; false without a combo or when the data is no int.
    static bool comboData(QComboBox* combo, int* value);

    // The container of the row layout: the page's width, grid margins and spacings,
    // column 0 at least `share` of the width.
    QWidget* newRowBox(double share = 0.65);
    // Fixes the container's width (the page's, or what its rows need when more) and
    // height and appends it to the page.
    void endRowBox(QWidget* box);

signals:
    void chgData(int id);

public slots:
    void setRadMode(quint16 mode);

protected:
    int level;
    int port;
    quint16 RadMode = 0;
};

// Name fields of the record (which may lie at any address): the UTF-16 code units
// up to the first zero or the end of the n-unit array.
QString unitsText(const void* units, int n);
// Zero-fills the n units, then copies at most n - 1 units of `text`.
void textUnits(const QString& text, void* units, int n);
// Twelve characters as six words, the first of each pair in the high byte.
void putModel(void* words, const char* twelve);
// The 16-bit word at `p`, wherever it lies.
quint16 wordAt(const void* p);
void setWordAt(void* p, quint16 w);
