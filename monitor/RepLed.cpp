/*
 * Draws a row of at most 32 round LEDs whose on/off states are the bits of one 32-bit mask.
 * Changing a state or a caption just stores it and schedules a repaint; paintEvent then draws the
 * row anew from the mask and the captions.
 */
#include "monitor/RepLed.h"
#include <QPainter>

RepLedRow::RepLedRow(QWidget* parent, qreal width, qreal height, quint8 count, bool numbered)
    : QWidget(parent), count(qMin<quint8>(count, 32)), numbered(numbered)
{
    setFixedSize(int(width), int(height));
    // Runs to the clamped member, not the parameter: a requested 40 gives 32 captions, one per
    // drawn LED.
    for (int i = 0; i < this->count; ++i)
        texts << (numbered ? QString::number(i + 1) : QString());
}

void RepLedRow::setLed(quint8 index, bool on)
{
    // This check also keeps the shift below 32, beyond which it would be undefined.
    if (index >= count)
        return;
    const quint32 bit = 1u << index;
    const quint32 now = on ? (lit | bit) : (lit & ~bit);
    if (now != lit) {
        lit = now;
        update();
    }
}

void RepLedRow::setText(quint8 index, const QString& text)
{
    if (index >= count)
        return;
    texts[index] = text;
    update();
}

void RepLedRow::paintEvent(QPaintEvent*)
{
    if (!count)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal slot = qreal(width()) / count;
    // Eight LEDs in a 160 by 20 widget give slot 20 and d 16, so the first circle starts at (2,
    // 2).
    const qreal d = qMin(slot, qreal(height())) - 4;
    p.setFont(QFont(QStringLiteral("Helvetica"), 8));
    for (int i = 0; i < count; ++i) {
        const QRectF r(i * slot + (slot - d) / 2, (height() - d) / 2, d, d);
        p.setPen(palette().color(QPalette::Dark));
        p.setBrush(isOn(quint8(i)) ? QBrush(Qt::green) : palette().brush(QPalette::Window));
        p.drawEllipse(r);
        if (!texts[i].isEmpty()) {
            p.setPen(palette().color(QPalette::WindowText));
            p.drawText(QRectF(i * slot, r.top(), slot, height() - r.top()), Qt::AlignHCenter | Qt::AlignTop, texts[i]);
        }
    }
}
