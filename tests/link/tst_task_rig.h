#pragma once
// Task windows against the simulated controller: a window's parts, a probe
// that records the states a window goes through and its close request; the
// records and their flash images come from the common rig.
#include "common/DevImageRig.h"
#include "config/DevFile.h"
#include "link/WDevTask.h"
#include "sim/v612/SimBootSink.h"
#include "sim/v612/SimFlash.h"
#include "sim/v612/SimMcuBoot.h"
#include "sim/v612/V612Sim.h"
#include <QElapsedTimer>
#include <QEvent>
#include <QPointer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStringList>
#include <cstring>

namespace task {

inline QLabel* label(QWidget* w) { return w->findChild<QLabel*>(); }
inline QPushButton* button(QWidget* w) { return w->findChild<QPushButton*>(); }
inline QProgressBar* bar(QWidget* w) { return w->findChild<QProgressBar*>(); }

using rig::boardOf;
using rig::expectedRead;
using rig::identity;
using rig::imageOf;
using rig::knownRecord;
using rig::pattern;
using rig::readPart;
using rig::storeInFlash;

// Follows one task window: each state it shows ("label [button]") as its
// job's queued signals reach it, the bar's values, and its close request with
// the time it came. It watches the window's own queued slot calls, so a signal
// emitted before the probe was made is seen all the same.
class Probe : public QObject
{
public:
    explicit Probe(WDevTask* w)
        : win(w)
    {
        clock.start();
        QObject::connect(w, &WDevTask::reqClose, this, [this](const QString& title, bool saved) {
            closes << saved;
            titles << title;
            closeAt = clock.elapsed();
        });
        QObject::connect(bar(w), &QProgressBar::valueChanged, this, [this](int v) { values << v; });
        states << state();
        w->installEventFilter(this);
    }
    ~Probe() override
    {
        if (win)
            win->removeEventFilter(this);
    }

    QString state() const { return label(win)->text() + QStringLiteral(" [") + button(win)->text() + QStringLiteral("]"); }
    bool closed() const { return !closes.isEmpty(); }
    bool ended() const { return endAt >= 0; }
    qint64 closeDelay() const { return closeAt - endAt; }

    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (o != win || e->type() != QEvent::MetaCall)
            return false;
        static_cast<QObject*>(win)->event(e); // the slot runs now; then look
        const QString s = state();
        if (s != states.last()) {
            states << s;
            if (endAt < 0 && button(win)->text() != QStringLiteral("Отменить"))
                endAt = clock.elapsed();
        }
        return true;
    }

    QPointer<WDevTask> win;
    QStringList states;
    QList<bool> closes;
    QStringList titles;
    QList<int> values;
    QElapsedTimer clock;
    qint64 endAt = -1, closeAt = -1;
};

} // namespace task
