#pragma once
#include <QWidget>

class QVBoxLayout;

// A page of a window's tab area: at least as wide as the area's contents rectangle, its
// widgets stacked from the top; it asks for the room its rows need, which a frame's tab
// area (WTabArea) grows to. The page bases of the settings and
// statistics windows derive from it and add their own operations.
class WPageBase : public QWidget
{
    Q_OBJECT
public:
    explicit WPageBase(QWidget* area);

    // Appends a widget to the page's column (stretch factor 4, no alignment of its own).
    void addWidget(QWidget* w);
    // Appends a sunken horizontal line 10 pixels narrower than the page.
    void addLine();
    // Appends a row to the two-column grid of `panel`: the caption (when not empty) as a
    // label in column 0, the field (when given) in column 1, both left-aligned; the row is
    // at least 20 pixels high.
    static void addRow(QWidget* panel, const QString& caption, QWidget* field);
    // Joins bytes / 4 pairs of 16-bit words, the high word first, into 32-bit values;
    // returns how many it wrote.
    static quint16 joinWords(const quint16* words, quint32* out, quint16 bytes);

protected:
    QVBoxLayout* column = nullptr;
};
