#include "settings/network/WDevNetPage.h"
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QStringList>
#include <QVBoxLayout>

WDevNetPage::WDevNetPage(QWidget* parent, int lvl, quint8 ch)
    : QWidget(nullptr)
    , level(lvl)
    , channel(ch)
    , box(new QVBoxLayout)
{
    const QRect r = parent ? parent->contentsRect() : QRect();
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    box->setAlignment(Qt::AlignTop);
    setMinimumSize(r.width(), r.height());
    setMaximumSize(r.width(), r.height());
    setContentsMargins(0, 0, 0, 0);
    setCursor(Qt::ArrowCursor);
    setParent(parent);
    setLayout(box);
}

void WDevNetPage::addWidget(QWidget* w) { box->addWidget(w, 4); }

void WDevNetPage::addLine()
{
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(0, 0, int(double(contentsRect().width()) - 10), 2);
    addWidget(line);
}

void WDevNetPage::addRow(QWidget* panel, const QString& caption, QWidget* field)
{
    auto* grid = qobject_cast<QGridLayout*>(panel->layout());
    if (!grid)
        return;
    const int row = grid->rowCount();
    if (!caption.isEmpty())
        grid->addWidget(new QLabel(caption, panel), row, 0, Qt::AlignLeft);
    if (field)
        grid->addWidget(field, row, 1, Qt::AlignLeft);
    grid->setRowMinimumHeight(row, 20);
}

void WDevNetPage::joinWords(const quint16* pairs, quint32* out, quint16 bytes)
{
    for (int i = 0; i < bytes / 4; ++i)
        out[i] = quint32(pairs[2 * i]) << 16 | pairs[2 * i + 1];
}

QString WDevNetPage::addrText(quint32 a)
{
    return QStringLiteral("%1.%2.%3.%4").arg(a >> 24).arg((a >> 16) & 0xFF).arg((a >> 8) & 0xFF).arg(a & 0xFF);
}

bool WDevNetPage::readAddr(const QString& text, quint32* addr)
{
    QString t = text;
    t.remove(QLatin1Char(' '));
    const QStringList parts = t.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    quint32 a = 0;
    for (const QString& p : parts) {
        if (p.isEmpty() || p.size() > 3)
            return false;
        int v = 0;
        for (QChar c : p) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
            v = v * 10 + (c.unicode() - '0');
        }
        if (v > 255)
            return false;
        a = a << 8 | quint32(v);
    }
    *addr = a;
    return true;
}
