#pragma once
// Texts that do not fit the room their widget gives them: labels, push buttons, check
// boxes and radio buttons, combo boxes (the current text and every item), spin boxes
// (the current text and those of both limits), tab titles (and each tab inside its bar,
// no scroll arrows), group-box titles, tree items (every column, items under closed
// branches too), menu entries and tool tips, in a window or in the widgets a graphics
// scene holds. Each finding reads "<where> "<text>": needs N px, has M px", so a
// failing test says what to widen.
// Besides the texts, widgets cut by an edge (clipped): each shown widget inside each of
// its parents, a tab area's page clear of its tab bar, nothing else shown in a tab area.
// A sub-window's title as its title bar draws it (title).
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractItemDelegate>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QLineEdit>
#include <QPaintEngine>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocument>
#include <QToolButton>
#include <QToolTip>
#include <QTreeView>
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <climits>
#include <functional>
#include <utility>

namespace fit {

// A button's or menu's text as drawn: "&&" shows "&", a single "&" marks the mnemonic.
inline QString shown(const QString& text)
{
    QString out;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        out += text[i];
    }
    return out;
}

inline int widest(const QFontMetrics& fm, const QString& text)
{
    int w = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        w = std::max(w, fm.horizontalAdvance(line));
    return w;
}

inline QString where(const QWidget* w)
{
    QString path;
    for (const QWidget* p = w; p; p = p->parentWidget()) {
        QString part = QString::fromLatin1(p->metaObject()->className());
        if (!p->objectName().isEmpty())
            part += QLatin1Char('#') + p->objectName();
        path = path.isEmpty() ? part : part + QLatin1Char('/') + path;
        if (p->isWindow())
            break;
    }
    return path;
}

inline QString rectText(const QRect& r)
{
    return QStringLiteral("%1x%2 at %3,%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
}

inline QString finding(const QWidget* w, const QString& text, int needs, int has)
{
    return QStringLiteral("%1 \"%2\": needs %3 px, has %4 px").arg(where(w), text).arg(needs).arg(has);
}

inline void label(const QLabel* l, QStringList* out)
{
    const QString text = l->text();
    if (text.isEmpty())
        return;
    const QRect room = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
    int indent = l->indent();
    if (indent < 0)
        indent = l->frameWidth() > 0 ? l->fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 : 0;
    const int width = room.width() - indent;
    if (l->wordWrap()) {
        const int needs = l->heightForWidth(l->contentsRect().width());
        if (needs > l->contentsRect().height())
            *out << finding(l, text, needs, l->contentsRect().height()) + QStringLiteral(" (height)");
        return;
    }
    int needs = 0, high = 0;
    const bool rich = l->textFormat() == Qt::RichText ||
                      (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
    if (rich) {
        QTextDocument doc;
        doc.setDefaultFont(l->font());
        doc.setDocumentMargin(0);
        doc.setHtml(text);
        needs = int(std::ceil(doc.idealWidth()));
        high = int(std::ceil(doc.size().height()));
    } else {
        needs = widest(l->fontMetrics(), text);
        high = (text.count(QLatin1Char('\n')) + 1) * l->fontMetrics().height();
    }
    if (needs > width)
        *out << finding(l, text, needs, width);
    else if (high > room.height())
        *out << finding(l, text, high, room.height()) + QStringLiteral(" (height)");
}

inline void button(const QAbstractButton* b, QStringList* out)
{
    const QString text = shown(b->text());
    if (text.isEmpty())
        return;
    QStyle::SubElement element;
    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.text = b->text();
    opt.icon = b->icon();
    opt.iconSize = b->iconSize();
    if (qobject_cast<const QPushButton*>(b))
        element = QStyle::SE_PushButtonContents;
    else if (qobject_cast<const QCheckBox*>(b))
        element = QStyle::SE_CheckBoxContents;
    else if (qobject_cast<const QRadioButton*>(b))
        element = QStyle::SE_RadioButtonContents;
    else
        return; // tool buttons show icons here
    const QRect room = b->style()->subElementRect(element, &opt, b);
    int width = room.width();
    if (!b->icon().isNull())
        width -= b->iconSize().width() + 4;
    const int needs = widest(b->fontMetrics(), text);
    const int high = (text.count(QLatin1Char('\n')) + 1) * b->fontMetrics().height();
    if (needs > width)
        *out << finding(b, text, needs, width);
    else if (high > room.height())
        *out << finding(b, text, high, room.height()) + QStringLiteral(" (height)");
}

// The room of a line edit's text: it scrolls (and so cuts) a text that, with the
// cursor after it, is wider than its contents less its margins.
inline int lineRoom(const QLineEdit* e)
{
    QStyleOptionFrame opt;
    opt.initFrom(e);
    opt.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
    opt.midLineWidth = 0;
    QRect r = e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e);
    r = r.marginsRemoved(e->textMargins());
    return r.width() - 2 * 2 - 1; // the line edit's margin of 2 on either side, the cursor
}

// The current text and every item against the room the box draws its text in (beside
// the arrow, inside the frame), or its line edit's when it is editable.
inline void combo(const QComboBox* c, QStringList* out)
{
    int width = 0;
    if (c->isEditable() && c->lineEdit()) {
        width = lineRoom(c->lineEdit());
    } else {
        QStyleOptionComboBox opt;
        opt.initFrom(c);
        opt.editable = false;
        opt.frame = c->hasFrame();
        opt.currentText = c->currentText();
        opt.currentIcon = c->itemIcon(c->currentIndex());
        opt.iconSize = c->iconSize();
        const QRect edit = c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c);
        width = edit.width() - 2; // the label is drawn 1 px inside the field on either side
    }
    QStringList texts;
    if (!c->currentText().isEmpty())
        texts << c->currentText();
    for (int i = 0; i < c->count(); ++i) {
        const QString text = c->itemText(i);
        if (!text.isEmpty() && !texts.contains(text))
            texts << text;
    }
    for (const QString& text : texts) {
        int has = width;
        const int i = c->findText(text);
        if (!c->isEditable() && i >= 0 && !c->itemIcon(i).isNull())
            has -= c->iconSize().width() + 4;
        const int needs = c->fontMetrics().horizontalAdvance(text);
        if (needs > has)
            *out << finding(c, text, needs, has);
    }
}

// The text a spin box shows now and the texts of its minimum and maximum (the widest
// it can show), against its line edit.
inline void spin(const QAbstractSpinBox* s, QStringList* out)
{
    const QLineEdit* e = s->findChild<QLineEdit*>();
    if (!e)
        return;
    QStringList texts{e->displayText()};
    auto value = [s](QString number) {
        if (!s->isGroupSeparatorShown())
            number.remove(s->locale().groupSeparator());
        return number;
    };
    if (auto* i = qobject_cast<const QSpinBox*>(s)) {
        const int base = i->displayIntegerBase();
        for (int v : {i->minimum(), i->maximum()}) {
            const QString number = base == 10
                                       ? value(s->locale().toString(v))
                                       : (v < 0 ? QStringLiteral("-") : QString()) + QString::number(qAbs(v), base);
            texts << i->prefix() + number + i->suffix();
        }
        if (!s->specialValueText().isEmpty())
            texts << s->specialValueText();
    } else if (auto* d = qobject_cast<const QDoubleSpinBox*>(s)) {
        for (double v : {d->minimum(), d->maximum()})
            texts << d->prefix() + value(s->locale().toString(v, 'f', d->decimals())) + d->suffix();
        if (!s->specialValueText().isEmpty())
            texts << s->specialValueText();
    }
    texts.removeDuplicates();
    const int has = lineRoom(e);
    for (const QString& text : qAsConst(texts)) {
        const int needs = e->fontMetrics().horizontalAdvance(text);
        if (!text.isEmpty() && needs > has)
            *out << finding(s, text, needs, has);
    }
}

// Each tab's title against its tab, and each tab wholly inside its bar: not past the
// bar's end, not behind the scroll arrows a bar too narrow for its tabs shows (each
// shown arrow is a finding of its own, as it may hide a tab scrolled away).
inline void tabs(const QTabBar* bar, QStringList* out)
{
    const int pad = bar->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, bar);
    QRect room = bar->rect();
    for (const QToolButton* b : bar->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly))
        if (b->isVisibleTo(bar)) {
            *out << QStringLiteral("%1: scroll arrow %2 shown, %3 px of tabs in %4 px")
                        .arg(where(bar), b->objectName())
                        .arg(bar->sizeHint().width())
                        .arg(bar->width());
            room.setRight(std::min(room.right(), b->geometry().left() - 1));
        }
    for (int i = 0; i < bar->count(); ++i) {
        const QRect tab = bar->tabRect(i);
        if (!tab.isEmpty() && !room.contains(tab))
            *out << QStringLiteral("%1 tab \"%2\": %3 reaches past %4 (%5)")
                        .arg(where(bar), shown(bar->tabText(i)), rectText(tab),
                             room == bar->rect() ? QStringLiteral("the bar") : QStringLiteral("the scroll arrows"),
                             rectText(room));
    }
    for (int i = 0; i < bar->count(); ++i) {
        const QString text = shown(bar->tabText(i));
        int width = bar->tabRect(i).width() - pad;
        if (!bar->tabIcon(i).isNull())
            width -= bar->iconSize().width() + 4;
        const int needs = bar->fontMetrics().horizontalAdvance(text);
        if (!text.isEmpty() && needs > width)
            *out << finding(bar, text, needs, width);
    }
}

inline void groupTitle(const QGroupBox* g, QStringList* out)
{
    const QString text = shown(g->title());
    if (text.isEmpty())
        return;
    QStyleOptionGroupBox opt;
    opt.initFrom(g);
    opt.text = g->title();
    opt.lineWidth = 1;
    opt.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    if (g->isCheckable())
        opt.subControls |= QStyle::SC_GroupBoxCheckBox;
    const QRect label = g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
    const int width = std::min(label.right(), g->width() - 1) - std::max(label.left(), 0) + 1;
    const int needs = g->fontMetrics().horizontalAdvance(text);
    if (needs > width)
        *out << finding(g, text, needs, width);
}

// Every cell of a tree against the part of its column the viewport shows.
inline void tree(QTreeView* t, QStringList* out)
{
    QAbstractItemModel* m = t->model();
    if (!m)
        return;
    t->expandAll();
    QStyleOptionViewItem opt;
    opt.initFrom(t->viewport());
    opt.font = t->font();
    opt.fontMetrics = t->fontMetrics();
    const int icon = t->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, t);
    opt.decorationSize = t->iconSize().isValid() ? t->iconSize() : QSize(icon, icon);
    opt.decorationPosition = QStyleOptionViewItem::Left;
    opt.decorationAlignment = Qt::AlignCenter;
    opt.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    opt.textElideMode = t->textElideMode();
    const int viewport = t->viewport()->width();
    std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
        for (int r = 0; r < m->rowCount(parent); ++r) {
            for (int c = 0; c < m->columnCount(parent); ++c) {
                if (t->isColumnHidden(c))
                    continue;
                const QModelIndex i = m->index(r, c, parent);
                const QString text = i.data(Qt::DisplayRole).toString();
                if (text.isEmpty())
                    continue;
                const QRect cell = t->visualRect(i);
                opt.rect = cell;
                const int needs = t->itemDelegate(i)->sizeHint(opt, i).width();
                const int has = std::min(cell.right(), viewport - 1) - cell.left() + 1;
                if (needs > has)
                    *out << finding(t, text, needs, has);
            }
            walk(m->index(r, 0, parent));
        }
    };
    walk(QModelIndex());
}

// The texts of one window (or any widget) and every widget in it that is shown.
inline QStringList window(QWidget* root)
{
    QStringList out;
    QList<QWidget*> all = root->findChildren<QWidget*>();
    all.prepend(root);
    for (QWidget* w : all) {
        if (w != root && !w->isVisibleTo(root))
            continue;
        if (auto* l = qobject_cast<QLabel*>(w))
            label(l, &out);
        else if (auto* b = qobject_cast<QAbstractButton*>(w))
            button(b, &out);
        else if (auto* bar = qobject_cast<QTabBar*>(w))
            tabs(bar, &out);
        else if (auto* t = qobject_cast<QTreeView*>(w))
            tree(t, &out);
        else if (auto* c = qobject_cast<QComboBox*>(w))
            combo(c, &out);
        else if (auto* sb = qobject_cast<QAbstractSpinBox*>(w))
            spin(sb, &out);
        if (auto* g = qobject_cast<QGroupBox*>(w))
            groupTitle(g, &out);
    }
    return out;
}

// What a window shows cut or covered: a shown widget that reaches out of one of its
// parents (up to `root`; each widget is held to its own parent), a widget of a tab area's current page under its tab
// bar, and a widget shown in a tab area that is neither its bar, its page stack, a corner widget nor the current page.
// What a scroll area moves under its viewport is its own.
inline QStringList clipped(QWidget* root)
{
    QStringList out;
    const QList<QWidget*> all = root->findChildren<QWidget*>();
    auto scrolled = [root](const QWidget* w) {
        for (const QWidget* p = w->parentWidget(); p && p != root; p = p->parentWidget())
            if (auto* area = qobject_cast<const QAbstractScrollArea*>(p->parentWidget()))
                if (area->viewport() == p)
                    return true;
        return false;
    };
    auto inRoot = [root](const QWidget* w) { return QRect(w->mapTo(root, QPoint()), w->size()); };
    for (QWidget* w : all) {
        if (!w->isVisibleTo(root) || w->isWindow() || w->size().isEmpty() || scrolled(w))
            continue;
        // Inside its parent, which is inside its own: so inside the visible part of each.
        QWidget* p = w->parentWidget();
        const QRect own = inRoot(w);
        const QRect room = p == root ? root->rect() : inRoot(p);
        if (!room.contains(own))
            out << QStringLiteral("%1: %2 reaches out of its parent (%3)").arg(where(w), rectText(own), rectText(room));
    }
    for (QWidget* w : all) {
        auto* tabs = qobject_cast<QTabWidget*>(w);
        if (!tabs || !tabs->isVisibleTo(root))
            continue;
        const QTabBar* bar = tabs->tabBar();
        const auto* stack = tabs->findChild<QStackedWidget*>(QString(), Qt::FindDirectChildrenOnly);
        for (QWidget* c : tabs->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (c->isVisibleTo(root) && c != bar && c != stack && c != tabs->cornerWidget(Qt::TopLeftCorner) &&
                c != tabs->cornerWidget(Qt::TopRightCorner))
                out << QStringLiteral("%1: shown over the pages of %2").arg(where(c), where(tabs));
        if (stack)
            for (QWidget* c : stack->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
                if (c->isVisibleTo(root) && c != tabs->currentWidget())
                    out << QStringLiteral("%1: shown beside the current page of %2").arg(where(c), where(tabs));
        QWidget* page = tabs->currentWidget();
        if (!bar->isVisibleTo(root) || !page || !page->isVisibleTo(root))
            continue;
        const QRect barRect = inRoot(bar);
        for (QWidget* c : page->findChildren<QWidget*>())
            if (c->isVisibleTo(root) && !c->size().isEmpty() && inRoot(c).intersects(barRect))
                out << QStringLiteral("%1: %2 under the tab bar (%3)")
                           .arg(where(c), rectText(inRoot(c)), rectText(barRect));
    }
    return out;
}

// The width of a label's text as drawn: a rich text by its document, a plain one by
// its widest line.
inline int textWidth(const QLabel* l)
{
    const QString text = l->text();
    if (l->textFormat() == Qt::RichText || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(text))) {
        QTextDocument doc;
        doc.setDefaultFont(l->font());
        doc.setDocumentMargin(0);
        doc.setHtml(text);
        return int(std::ceil(doc.idealWidth()));
    }
    return widest(l->fontMetrics(), text);
}

// Where a label's text starts and ends across it (from its left edge), as its alignment
// puts it.
inline std::pair<int, int> textSpan(const QLabel* l)
{
    const int needs = textWidth(l);
    const QRect room = l->contentsRect().adjusted(l->margin(), 0, -l->margin(), 0);
    int indent = l->indent();
    if (indent < 0)
        indent = l->frameWidth() > 0 ? l->fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 : 0;
    int start = room.left() + indent;
    if (l->alignment() & Qt::AlignRight)
        start = room.right() + 1 - indent - needs;
    else if (l->alignment() & Qt::AlignHCenter)
        start = room.left() + (room.width() - needs) / 2;
    return {start, start + needs};
}

// Captions that run up to their field: a caption (a label ending in a colon) whose text
// ends less than `gap` pixels before a list, spin box or line edit beside it on the same
// line, or before the text of the label next to it there (a value shown as a label, as
// the statistics pages show theirs).
inline QStringList crowded(QWidget* root, int gap = 4)
{
    QStringList out;
    auto sameLine = [](const QRect& a, const QRect& b) { return a.bottom() >= b.top() && a.top() <= b.bottom(); };
    for (QLabel* l : root->findChildren<QLabel*>()) {
        if (!l->isVisibleTo(root) || !l->text().trimmed().endsWith(QLatin1Char(':')) || l->wordWrap() ||
            !l->parentWidget())
            continue;
        const QRect own(l->mapTo(root, QPoint()), l->size());
        const int textEnd = own.left() + textSpan(l).second;
        auto report = [&](const QWidget* w, int space) {
            if (space < gap)
                out << QStringLiteral("%1 \"%2\": %3 px before %4").arg(where(l), l->text()).arg(space).arg(where(w));
        };
        const QLabel* next = nullptr; // the nearest label with a text to the right on the line
        int nextLeft = 0;
        for (QWidget* w : l->parentWidget()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (w == l || !w->isVisibleTo(root))
                continue;
            const QRect field(w->mapTo(root, QPoint()), w->size());
            if (!sameLine(field, own) || field.left() <= own.left())
                continue;
            if (qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QLineEdit*>(w)) {
                report(w, field.left() - textEnd);
            } else if (auto* v = qobject_cast<QLabel*>(w)) {
                if (!v->text().trimmed().isEmpty() && (!next || field.left() < nextLeft)) {
                    next = v;
                    nextLeft = field.left();
                }
            }
        }
        if (next)
            report(next, nextLeft + textSpan(next).first - textEnd);
    }
    return out;
}

// The widgets a graphics scene shows through its proxies (the radio fronts), each as a
// window of its own.
inline QStringList scene(const QGraphicsScene* sc)
{
    QStringList out;
    for (QGraphicsItem* item : sc->items()) {
        auto* p = qgraphicsitem_cast<QGraphicsProxyWidget*>(item);
        if (p && p->widget() && p->isVisible())
            out << window(p->widget());
    }
    return out;
}

// A menu's entries against the width it gives them, its sub-menus too.
inline void menu(QMenu* m, QStringList* out)
{
    m->ensurePolished();
    m->adjustSize();
    const int icon = m->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, m);
    for (QAction* a : m->actions()) {
        if (a->isSeparator() || !a->isVisible())
            continue;
        const QString text = shown(a->text());
        const QString keys = a->shortcut().toString(QKeySequence::NativeText);
        const QFontMetrics fm(a->font().resolve(m->font()));
        const int needs = fm.horizontalAdvance(text) + (keys.isEmpty() ? 0 : fm.horizontalAdvance(keys) + 8) + icon;
        const int has = m->actionGeometry(a).width();
        if (needs > has)
            *out << finding(m, text, needs, has);
        if (a->menu())
            menu(a->menu(), out);
    }
}

inline QStringList menus(QMenuBar* bar)
{
    QStringList out;
    for (QAction* a : bar->actions()) {
        if (!a->isVisible())
            continue;
        const QString text = shown(a->text());
        const int needs = bar->fontMetrics().horizontalAdvance(text);
        const int has = bar->actionGeometry(a).width();
        if (needs > has)
            out << finding(bar, text, needs, has);
        if (a->menu())
            menu(a->menu(), &out);
    }
    return out;
}

// A tool tip as the toolkit shows it: its label must hold the text on the screen.
inline QStringList toolTip(QWidget* owner, const QString& tip)
{
    QStringList out;
    if (tip.isEmpty())
        return out;
    QToolTip::showText(owner->mapToGlobal(QPoint(1, 1)), tip, owner);
    QLabel* shownTip = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("qtooltip_label") && w->isVisible())
            shownTip = qobject_cast<QLabel*>(w);
    if (!shownTip)
        out << QStringLiteral("%1: tool tip \"%2\" not shown").arg(where(owner), tip);
    else if (shownTip->text() != tip)
        out << QStringLiteral("%1: tool tip shows \"%2\" for \"%3\"").arg(where(owner), shownTip->text(), tip);
    else
        label(shownTip, &out);
    QToolTip::hideText();
    return out;
}

// A paint device that keeps the texts painted on it, in the order they come (a line of
// mixed scripts comes in several pieces), and draws nothing.
class TextRecorder : public QPaintDevice
{
public:
    explicit TextRecorder(const QWidget* like)
        : size(like->size()), dpiX(like->logicalDpiX()), dpiY(like->logicalDpiY())
    {}
    QString text() const { return engine.texts.join(QString()); }
    QPaintEngine* paintEngine() const override { return &engine; }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth:
            return size.width();
        case PdmHeight:
            return size.height();
        case PdmWidthMM:
            return size.width() * 254 / (dpiX * 10);
        case PdmHeightMM:
            return size.height() * 254 / (dpiY * 10);
        case PdmNumColors:
            return INT_MAX;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmPhysicalDpiX:
            return dpiX;
        case PdmDpiY:
        case PdmPhysicalDpiY:
            return dpiY;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    struct Engine : QPaintEngine {
        QStringList texts;
        Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPath(const QPainterPath&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawTextItem(const QPointF&, const QTextItem& item) override { texts << item.text(); }
        Type type() const override { return QPaintEngine::User; }
    };
    mutable Engine engine;
    QSize size;
    int dpiX;
    int dpiY;
};

// A sub-window's title against its title bar: what the sub-window itself paints above
// its widget (the style's title bar, none of the children) must hold the whole title,
// neither elided (the sub-window elides it to the bar's label, the style once more to
// what it leaves clear at the label's ends) nor left out.
inline QStringList title(QMdiSubWindow* sub)
{
    QStringList out;
    const QString text = sub->windowTitle();
    const int top = sub->widget() ? sub->widget()->geometry().top() : sub->height();
    if (text.isEmpty() || top <= 0)
        return out;
    TextRecorder drawn(sub);
    sub->render(&drawn, QPoint(), QRegion(0, 0, sub->width(), top), QWidget::DrawWindowBackground);
    if (!drawn.text().contains(text) || drawn.text().contains(QChar(0x2026)))
        out << QStringLiteral("%1: title \"%2\" drawn as \"%3\" (%4 px wide)")
                   .arg(where(sub), text, drawn.text())
                   .arg(sub->width());
    return out;
}

} // namespace fit
