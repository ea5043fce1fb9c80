#pragma once
// A 512 KB serial (SPI) NOR flash as the controller's pass-through reaches
// it: status register with the busy bit (0) and the write-enable latch (1),
// write enable/disable, 64 KB block erase to 0xFF, 256-byte page program
// that clears bits only and wraps inside its page, read with the address
// wrapping at the end of the part. While busy the part answers only the
// status read; program and erase need the latch and clear it when done.
//
// Busy times default to the quick end of a real part's (a full page in
// 2.4 ms, a block in 520 ms: just past the link's fixed pauses, so its
// status poll is exercised) and may be shortened; their shape (an erase far
// longer than a program, a program growing with its bytes) is kept.
// Thread-safe: the simulator calls it with its own lock held, a test may
// look in at any time.
#include "V612Sim.h"
#include <QElapsedTimer>
#include <QMutex>
#include <map>

namespace v612 {

class SimFlash : public SimSpiFlash
{
public:
    static constexpr int Size = 0x80000;
    static constexpr int Block = 0x10000;
    static constexpr int Page = 256;
    static constexpr quint8 StatusBusy = 0x01;
    static constexpr quint8 StatusWel = 0x02;

    SimFlash();
    QByteArray instruction(const QByteArray& bytes, int rds) override;

    // --- a test's face ---
    QByteArray bytes(quint32 address, int n) const;
    // Cells as if programmed earlier (no busy time, no latch needed).
    void load(quint32 address, const QByteArray& b);
    // Busy time of one full-page program (µs; a shorter program takes its
    // share plus a fixed part) and of one block erase (ms). Both 0: the part
    // is never busy (every status read answers ready).
    void setTimes(int pageProgramUs, int blockEraseMs);
    void setStuckBusy(bool on);                   // never becomes ready
    void setStuckCell(quint32 address, quint8 v); // a cell that always reads v
    int erases() const;                           // block erases done
    int programs() const;                         // page programs done
    int ignored() const;                          // instructions refused (busy, no latch)

private:
    bool busyLocked() const;
    void startBusy(qint64 us);

    mutable QMutex m;
    QByteArray mem;
    QElapsedTimer clock;
    qint64 busyUntilUs = 0;
    bool opPending = false;
    bool wel = false;
    bool stuckBusy = false;
    int programUs = 2400;
    int eraseMs = 520;
    int eraseCount = 0, programCount = 0, ignoredCount = 0;
    std::map<quint32, quint8> stuck;
};

} // namespace v612
