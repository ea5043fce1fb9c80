#pragma once
// Driving the settings windows as a user does: keys into combo boxes, line edits
// and spin boxes, clicks on check boxes and buttons; and reading blocks as bytes.
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

namespace arig {

inline QString ru(const char* s) { return QString::fromUtf8(s); }

template <class T>
QByteArray bytes(const T& block, int from = 0, int to = int(sizeof(T)))
{
    return QByteArray(reinterpret_cast<const char*>(&block) + from, to - from);
}

// Selects the item with `text` by keys; false when the combo has no such item.
// Selects the item with `text` by arrow keys from the current item on, as a user
// stepping through the list; false when the combo has no such item.
inline bool pick(QComboBox* c, const QString& text)
{
    const int target = c->findText(text);
    if (target < 0)
        return false;
    for (int i = 0; i < c->count() && c->currentIndex() != target; ++i)
        QTest::keyClick(c, c->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
    return c->currentText() == text;
}

// Turns a dial or slider to `target` by arrow keys.
inline bool turn(QAbstractSlider* d, int target)
{
    for (int i = 0; i < 400 && d->value() != target; ++i) {
        const bool up = (d->value() < target) != d->invertedControls();
        QTest::keyClick(d, up ? Qt::Key_Up : Qt::Key_Down);
    }
    return d->value() == target;
}

// Replaces the text of a line edit by typing.
inline void type(QLineEdit* e, const QString& text)
{
    e->setFocus();
    QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(e, Qt::Key_Delete);
    QTest::keyClicks(e, text);
}

// Replaces the text of a spin box by typing and confirms it with Enter.
inline void type(QAbstractSpinBox* s, const QString& text)
{
    auto* e = s->findChild<QLineEdit*>();
    QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(e, Qt::Key_Delete);
    QTest::keyClicks(e, text);
    QTest::keyClick(e, Qt::Key_Return);
}

inline void click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton); }

// Toggles a checkable group box by clicking its check box.
inline void click(QGroupBox* g)
{
    QStyleOptionGroupBox opt;
    opt.initFrom(g);
    opt.subControls = QStyle::SC_GroupBoxCheckBox | QStyle::SC_GroupBoxLabel;
    opt.text = g->title();
    opt.features = QStyleOptionFrame::None;
    opt.state |= QStyle::State_On;
    const QRect r = g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxCheckBox, g);
    QTest::mouseClick(g, Qt::LeftButton, Qt::NoModifier, r.center());
}

inline QStringList tabTexts(const QTabWidget* t)
{
    QStringList s;
    for (int i = 0; i < t->count(); ++i)
        s << t->tabText(i);
    return s;
}

inline QStringList items(const QComboBox* c)
{
    QStringList s;
    for (int i = 0; i < c->count(); ++i)
        s << c->itemText(i);
    return s;
}

// A 16-bit word of a block, little-endian.
inline int word(const void* block, int offset)
{
    const auto* b = static_cast<const quint8*>(block);
    return b[offset] | b[offset + 1] << 8;
}

// UTF-16LE bytes of a text, zero-filled to `units` code units.
inline QByteArray units(const QString& s, int n)
{
    QByteArray b(n * 2, 0);
    for (int i = 0; i < s.size() && i < n; ++i) {
        b[2 * i] = char(s.at(i).unicode() & 0xFF);
        b[2 * i + 1] = char(s.at(i).unicode() >> 8);
    }
    return b;
}

} // namespace arig
