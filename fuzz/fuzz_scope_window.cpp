// The oscilloscope window itself, shown, on its monitor ring: records put into
// the ring reach the window inside the put, as the link thread and the audio
// engine deliver them, mixed with what the operator does to the window.
//
// Input: byte 0 picks the sample format (% 3) and whether the source is ready
// (bit 2); then records [tag][argument bytes]; tag % 12:
//   0 [length high][length low][bytes] a monitor record into the ring,
//   1 [high][low] the trace length typed into its box,
//   2 [v] the X dial, 3 [v] the Y dial, 4 [i] an X factor button, 5 [i] a Y factor button,
//   6 "Старт"/"Стоп", 7 "Сброс", 8 [b] the source ready or not,
//   9 [w][h] the window resized (and laid out), 10 [v] a scroll bar dragged,
//   11 [b] a zoom step in or out.
// The trace must keep to its length and to full scale, each segment starting
// where the one before it ends, and the view's scaling must stay usable.
#include "config/TFifo.h"
#include "monitor/WOscilloscope.h"
#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QDial>
#include <QEvent>
#include <QGraphicsLineItem>
#include <QGraphicsSimpleTextItem>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

void app()
{
    static int argc = 1;
    static char name[] = "fuzz_scope_window";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* a = new QApplication(argc, argv); // lives until the process ends
    Q_UNUSED(a);
}

bool finite(const QPointF& p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

void verify(WOscilloscope& w)
{
    const int L = w.length->value();
    check(L >= 10 && L <= 32767);
    const QList<QGraphicsLineItem*>& t = w.trace();
    check(t.size() <= L && w.sweepPosition() <= L);
    for (int i = 0; i < t.size(); ++i) {
        const QLineF s = t[i]->line();
        check(finite(s.p1()) && finite(s.p2()));
        check(s.p2().x() == i && s.p1().x() == (i == 0 ? 0 : i - 1));
        check(s.p2().y() >= 0.0 && s.p2().y() <= 1.0 + 128.0 / 127.0);
        check(s.p1().y() >= 0.0 && s.p1().y() <= 1.0 + 128.0 / 127.0);
    }
    check(w.yLabels().size() == 11 && w.xLabels().size() == 10);
    check(w.rmsItem()->text().startsWith(QStringLiteral("RMS=")));
    const QTransform m = w.plot()->transform();
    check(std::isfinite(m.m11()) && std::isfinite(m.m22()) && m.m11() > 0 && m.m22() > 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    app();
    TFifo ring(16384);
    auto w = std::make_unique<WOscilloscope>(nullptr, &ring, data[0] % 3, (data[0] & 4) != 0);
    w->show();
    QCoreApplication::sendPostedEvents();
    verify(*w);

    size_t at = 1;
    auto byte = [&](int dflt) { return at < size ? int(data[at++]) : dflt; };
    while (at < size) {
        const int tag = data[at++] % 12;
        switch (tag) {
        case 0: {
            size_t n = size_t(byte(0)) << 8;
            n |= size_t(byte(0));
            n = n < size - at ? n : size - at;
            ring.Put(data + at, quint16(n));
            at += n;
            break;
        }
        case 1: {
            const int hi = byte(0);
            w->length->setValue(hi << 8 | byte(0));
            break;
        }
        case 2:
            w->dialX->setValue(byte(1));
            break;
        case 3:
            w->dialY->setValue(byte(1));
            break;
        case 4: {
            const QList<QAbstractButton*> b = w->groupX->buttons();
            b[byte(0) % b.size()]->click();
            break;
        }
        case 5: {
            const QList<QAbstractButton*> b = w->groupY->buttons();
            b[byte(0) % b.size()]->click();
            break;
        }
        case 6:
            w->btnStart->click();
            break;
        case 7:
            w->btnReset->click();
            break;
        case 8:
            w->setRdy(byte(1) & 1);
            break;
        case 9: {
            const int cw = byte(0), ch = byte(0);
            w->resize(100 + 8 * cw, 100 + 8 * ch);
            QCoreApplication::sendPostedEvents();
            break;
        }
        case 10: {
            const int v = byte(0);
            QScrollBar* s = (v & 1) ? w->plot()->verticalScrollBar() : w->plot()->horizontalScrollBar();
            // The range grows with zooming in: the step is reckoned in 64 bits.
            s->setValue(int(s->minimum() + qint64(s->maximum() - s->minimum()) * (v >> 1) / 127));
            emit s->sliderMoved(s->value());
            break;
        }
        case 11:
            if (byte(0) & 1)
                w->plot()->zoomIn();
            else
                w->plot()->zoomOut();
            break;
        }
        verify(*w);
    }
    w.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
