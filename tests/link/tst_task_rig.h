#pragma once
// Task windows against the simulated controller: a window's parts, a probe
// that records the states a window goes through and its close request, and
// the controller's flash images built from the image format (CRC, then the
// body as big-endian words).
#include "config/DevFile.h"
#include "config/TCrc16.h"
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

// The simulator's default identity (type 5 with the extended flag, DSP and
// MCU software 1.1.0), as the controller sends it.
inline QVector<quint16> identity(quint16 word0 = 0x0501)
{
    return {word0, 0x0110, 0x1111, 0x2222, 0x3333, 0x4444, 0x5555,
            0x0110, 0xA001, 0xA002, 0xA003, 0xA004, 0xA005, 0xA006};
}

// A record with a pattern in every block, carrying `ident` (host order).
inline DevFile knownRecord(const QVector<quint16>& ident = identity(), int seed = 3)
{
    DevFile f;
    std::memset(&f, 0, sizeof f);
    auto* raw = reinterpret_cast<quint8*>(&f);
    for (int i = DevImageOffset; i < DevImageOffset + DevImageSize; ++i)
        raw[i] = quint8(i * 7 + seed);
    for (int i = 0; i < int(sizeof f.board); ++i)
        f.board[i] = quint8(i * 13 + seed + 1);
    for (int w = 0; w < ident.size() && w < 14; ++w)
        std::memcpy(reinterpret_cast<quint8*>(&f.ident) + 2 * w, &ident[w], 2);
    return f;
}

// The configuration image of `f` as the controller keeps it at 0x70000.
inline QByteArray flashImage(const DevFile& f)
{
    const auto* raw = reinterpret_cast<const quint8*>(&f);
    QByteArray image(2 + DevImageSize, 0);
    for (int i = 0; i < DevImageSize; i += 2) {
        image[2 + i] = char(raw[DevImageOffset + i + 1]);
        image[2 + i + 1] = char(raw[DevImageOffset + i]);
    }
    const quint16 crc = TCrc16().Calc(image.constData() + 2, DevImageSize);
    image[0] = char(crc >> 8);
    image[1] = char(crc & 0xFF);
    return image;
}

inline QByteArray boardBlock(const DevFile& f)
{
    return QByteArray(reinterpret_cast<const char*>(&f.board), int(sizeof f.board));
}

// Puts `f` into the simulated flash as a controller that was written earlier.
inline void storeInFlash(const DevFile& f)
{
    v612::SimFlash* flash = v612::V612Sim::get().spiFlash();
    flash->load(0x60000, boardBlock(f));
    flash->load(0x70000, flashImage(f));
}

// The bytes a read fills in a record: the identity, the stored CRC, the
// body and the board block.
inline QByteArray readPart(const DevFile& f)
{
    const auto* raw = reinterpret_cast<const char*>(&f);
    return QByteArray(raw + 12, int(offsetof(DevFile, res2)) - 12);
}

inline QByteArray pattern(int n, int seed)
{
    QByteArray b(n, 0);
    for (int i = 0; i < n; ++i)
        b[i] = char((i * 31 + seed) ^ (i >> 8));
    return b;
}

// The read record a controller holding `f` gives: its bytes with the CRC as stored.
inline QByteArray expectedRead(const DevFile& f)
{
    DevFile e = f;
    const QByteArray image = flashImage(f);
    e.imageCrc[0] = quint8(image[0]);
    e.imageCrc[1] = quint8(image[1]);
    return readPart(e);
}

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
