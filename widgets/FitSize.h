#pragma once
// Fixed sizes that give way to content: a list or a spin box keeps the size it is laid
// out with while its texts fit the room the style leaves them, and widens to its
// widest text otherwise; a panel keeps its width unless what it holds needs more; a
// column of captions widens so that its longest caption keeps a gap before its value.
#include <QSize>

class QAbstractSpinBox;
class QComboBox;
class QGridLayout;
class QWidget;

// The room a caption keeps between its text and the value or field beside it.
constexpr int CaptionValueGap = 6;

// Fixes `box` at `size`, or wider where an item needs more room beside the arrow.
void fixListSize(QComboBox* box, QSize size);
// Fixes `box` at `size`, or wider where the text of either limit (or its special-value
// text) needs more room beside the arrows.
void fixSpinSize(QAbstractSpinBox* box, QSize size);
// Fixes a filled panel's width at `width`, or at what its layout asks for when more.
void fixPanelWidth(QWidget* panel, int width);
// Raises the minimum width of `column` of a filled grid so that its widest item (of those
// in that column alone) ends at least `gap` pixels before the next column starts.
void keepCaptionGap(QGridLayout* grid, int column, int gap = CaptionValueGap);
