/*
 * Keeps a group PTT button consistent with eight selectable member buttons. Each member change is
 * signalled with its number, and PTT is enabled only while some member is checked; when the last
 * one is cleared, PTT is released too. The window does no keying itself: its signals tell the
 * owner what to do.
 */
#include "terminal/panels/TTermGrp.h"
#include "widgets/Images.h"
#include <QCloseEvent>
#include <QGridLayout>

TTermGrp::TTermGrp() : QMdiSubWindow(nullptr)
{
    kvInitImages();
    setAttribute(Qt::WA_DeleteOnClose);
    setContentsMargins(0, 0, 0, 0);
    // setLayout does not replace a layout already installed, so the sub-window's own has to go
    // first.
    delete layout();
    auto* g = new QGridLayout;
    for (int n = 0; n < Members; ++n) {
        QPushButton* b = &member[n];
        b->setText(QStringLiteral("Радио ") + QString::number(n + 1));
        b->setFixedSize(70, 23);
        b->setCheckable(true);
        b->setEnabled(false);
        connect(b, &QPushButton::toggled, &mapper, qOverload<>(&QSignalMapper::map));
        mapper.setMapping(b, n);
        // Two per row: member 5 lands in row 2, column 1. Row 4 stays empty as a gap above PTT.
        g->addWidget(b, n / 2, n % 2, Qt::AlignCenter);
    }
    connect(&mapper, &QSignalMapper::mappedInt, this, &TTermGrp::toggledButtonRad);
    ptt.setIcon(QIcon(QStringLiteral(":/images/gm_ptt_off.png")));
    ptt.setFixedSize(140, 23);
    ptt.setCheckable(true);
    ptt.setEnabled(false);
    g->addWidget(&ptt, 5, 0, 1, 2, Qt::AlignCenter);
    connect(&ptt, &QPushButton::toggled, this, &TTermGrp::toggledButtonPtt);
    for (int r = 0; r <= 5; ++r)
        g->setRowMinimumHeight(r, r == 4 ? 5 : 20);
    g->setSpacing(5);
    g->setSizeConstraint(QLayout::SetMinimumSize);
    g->setAlignment(Qt::AlignCenter);
    setLayout(g);
}

TTermGrp::~TTermGrp() = default;

void TTermGrp::setRad(quint8 n, bool enabled)
{
    if (n >= Members)
        return;
    member[n].setEnabled(enabled);
    // Unchecking signals only if the member was checked, so the call below covers the other case.
    // A checked member is therefore reported twice.
    member[n].setChecked(false);
    toggledButtonRad(n);
}

bool TTermGrp::isRad(quint8 n) const { return n < Members && member[n].isChecked(); }

// Does nothing while no member is selected, because PTT is then disabled.
void TTermGrp::setPtt(bool on)
{
    if (ptt.isEnabled())
        ptt.setChecked(on);
}

void TTermGrp::setRadText(quint8 n, const QString& text)
{
    if (n < Members)
        member[n].setText(text);
}

void TTermGrp::toggledButtonRad(int num)
{
    emit RadChange(quint8(num));
    for (const QPushButton& b : member) {
        if (b.isChecked()) {
            ptt.setEnabled(true);
            return;
        }
    }
    ptt.setEnabled(false);
    ptt.setChecked(false);
    // Sent even if PTT was already up, when setChecked emits nothing.
    emit PttChange(false);
}

void TTermGrp::toggledButtonPtt(bool en)
{
    ptt.setIcon(QIcon(en ? QStringLiteral(":/images/gm_ptt_on.png") : QStringLiteral(":/images/gm_ptt_off.png")));
    emit PttChange(en);
}

void TTermGrp::closeEvent(QCloseEvent* e)
{
    // An ignored close leaves the window alive despite WA_DeleteOnClose; the receiver of Delete
    // decides its end.
    e->ignore();
    ptt.setChecked(false); // the group's PTT never outlives its window
    emit Delete();
}
