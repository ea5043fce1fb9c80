#pragma once
// What the hand-built register forms of the MAC, PHY and codec-chip windows share: the
// fixed 400 × 350 frame, the separator line, the button row below it and the grid of
// captions, "0x" labels and hexadecimal fields. Every part gets its object name here.
#include <QtWidgets/QFrame>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QWidget>
#include <algorithm>
#include <initializer_list>
#include <utility>

namespace UiForm {

// The width of every form and of the PHY form's tab pages: nothing on it reaches past.
constexpr int FormWidth = 400;
constexpr int FormHeight = 350;

// Names the top widget `name` unless it has a name already, and fixes it at 400 × 350.
inline void fixTop(QWidget* top, const char* name)
{
    if (top->objectName().isEmpty())
        top->setObjectName(QString::fromUtf8(name));
    top->resize(FormWidth, FormHeight);
    top->setMinimumSize(QSize(FormWidth, FormHeight));
    top->setMaximumSize(QSize(FormWidth, FormHeight));
}

// The sunken line "line" across the form above the button row.
inline QFrame* separator(QWidget* top)
{
    auto* line = new QFrame(top);
    line->setObjectName(QString::fromUtf8("line"));
    line->setGeometry(QRect(0, 300, 400, 20));
    line->setSizePolicy(QSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// The button row "layoutWidget" at y 320 across the form, `height` high (no lower than
// the form's foot), with its box layout
// "horizontalLayout_2": an expanding spacer, the buttons in the order given (each at
// least 75 × 23), and a second spacer.
inline void buttonRow(QWidget* top, int height, QWidget*& widget, QHBoxLayout*& row, QSpacerItem*& left,
                      std::initializer_list<std::pair<QPushButton**, const char*>> buttons, QSpacerItem*& right)
{
    widget = new QWidget(top);
    widget->setObjectName(QString::fromUtf8("layoutWidget"));
    widget->setGeometry(QRect(0, 320, FormWidth, std::min(height, FormHeight - 320)));
    row = new QHBoxLayout(widget);
    row->setSpacing(6);
    row->setObjectName(QString::fromUtf8("horizontalLayout_2"));
    row->setContentsMargins(0, 0, 0, 0);
    left = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    row->addItem(left);
    for (const auto& b : buttons) {
        auto* button = new QPushButton(widget);
        button->setObjectName(QString::fromUtf8(b.second));
        button->setMinimumSize(QSize(75, 23));
        button->setSizePolicy(QSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed));
        row->addWidget(button);
        *b.first = button;
    }
    right = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    row->addItem(right);
}

// The explicit font of weight 75 (bold) or 50 (plain).
inline QFont weightFont(bool bold)
{
    QFont f;
    f.setBold(bold);
    f.setWeight(bold ? 75 : 50);
    return f;
}

// A grid layout on a widget of its own, no wider than the form; each widget it makes is
// a child of that widget and takes the one cell given.
class Grid
{
public:
    Grid(QWidget* parent, const char* widgetName, QRect geometry, const char* layoutName, int spacing, QMargins margins)
        : widget(new QWidget(parent)), layout(new QGridLayout(widget))
    {
        widget->setObjectName(QString::fromUtf8(widgetName));
        widget->setGeometry(geometry.x(), geometry.y(), std::min(geometry.width(), FormWidth - geometry.x()),
                            geometry.height());
        layout->setObjectName(QString::fromUtf8(layoutName));
        layout->setSpacing(spacing);
        layout->setContentsMargins(margins);
    }

    QWidget* const widget;
    QGridLayout* const layout;

    template <class T>
    T* add(const char* name, int row, int col)
    {
        auto* w = new T(widget);
        w->setObjectName(QString::fromUtf8(name));
        layout->addWidget(w, row, col);
        return w;
    }
    QLabel* label(const char* name, int row, int col, Qt::Alignment align = {})
    {
        auto* l = add<QLabel>(name, row, col);
        if (align)
            l->setAlignment(align);
        return l;
    }
    // A row caption: as wide as it needs, of fixed height, its text wrapped.
    QLabel* caption(const char* name, int row, int col)
    {
        auto* l = add<QLabel>(name, row, col);
        l->setSizePolicy(QSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed));
        l->setMinimumSize(QSize(0, 0));
        l->setWordWrap(true);
        return l;
    }
    // A bold centred heading over `colSpan` columns.
    QLabel* heading(const char* name, int row, int col, int colSpan)
    {
        auto* l = new QLabel(widget);
        l->setObjectName(QString::fromUtf8(name));
        l->setFont(weightFont(true));
        l->setAlignment(Qt::AlignCenter);
        l->setWordWrap(true);
        l->setSizePolicy(QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed));
        l->setMinimumSize(QSize(0, 0));
        layout->addWidget(l, row, col, 1, colSpan);
        return l;
    }
    // A register field exactly 40 pixels wide, its text left-aligned.
    QLineEdit* field(const char* name, int row, int col)
    {
        auto* e = add<QLineEdit>(name, row, col);
        e->setMinimumSize(QSize(40, 0));
        e->setMaximumSize(QSize(40, 16777215));
        e->setAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignVCenter);
        return e;
    }
    // Column minimum widths from column 0 on; rows 0 to rows - 1 at least 20 high.
    void sizes(std::initializer_list<int> widths, int rows)
    {
        int c = 0;
        for (int w : widths)
            layout->setColumnMinimumWidth(c++, w);
        for (int r = 0; r < rows; ++r)
            layout->setRowMinimumHeight(r, 20);
    }
};

} // namespace UiForm
