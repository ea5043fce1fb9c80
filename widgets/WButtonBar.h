#pragma once
#include <QStringList>
#include <QWidget>

class QFrame;
class QHBoxLayout;
class QPushButton;

// The bar under a window's body: a sunken line above a row of 75 x 23 buttons with
// `side` pixels before the first and after the last, 2 pixels between them. The line is
// `lineWidth` pixels wide, as wide as the row when negative, and left out when 0; `gap`
// pixels part it from the row. Fixed at its size hint.
class WButtonBar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int ButtonWidth = 75;
    static constexpr int ButtonHeight = 23;

    WButtonBar(QWidget* parent, const QStringList& texts, int side, int lineWidth = -1, int gap = 2);

    QPushButton* button(int i) const { return buttons.value(i); }
    int count() const { return buttons.size(); }
    QFrame* line() const { return sep; }
    // Makes the bar `grow` pixels wider: the line by as much, the spaces at the sides by
    // half each, so the buttons stay in the middle.
    void widen(int grow);

private:
    QList<QPushButton*> buttons;
    QFrame* sep = nullptr;
    QHBoxLayout* row = nullptr;
};
