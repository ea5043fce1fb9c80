/*
 * Models the flash as a plain array of cells driven by one instruction per call, with the
 * instruction's address and data in the same byte string. Nothing runs in the background: a
 * program or erase changes the cells at once and only sets a deadline, and the next instruction
 * after that deadline notices the end and drops the write latch. A writer must therefore send
 * write enable before each program or erase and poll the status between them.
 */
#include "SimFlash.h"
#include <QMutexLocker>

namespace v612 {

namespace {
constexpr quint8 OpProgram = 0x02;
constexpr quint8 OpRead = 0x03;
constexpr quint8 OpWriteDisable = 0x04;
constexpr quint8 OpStatus = 0x05;
constexpr quint8 OpWriteEnable = 0x06;
constexpr quint8 OpBlockErase = 0xD8;
constexpr quint8 OpJedecId = 0x9F;

quint32 addressOf(const QByteArray& b)
{
    return quint32(quint8(b[1]) << 16 | quint8(b[2]) << 8 | quint8(b[3]));
}
} // namespace

SimFlash::SimFlash()
    : mem(Size, char(0xFF))
{
    clock.start();
}

bool SimFlash::busyLocked() const
{
    // Expects the caller to hold the lock. A part stuck busy never reaches the end of its
    // operation, so its latch is not dropped either.
    return stuckBusy || (opPending && clock.nsecsElapsed() / 1000 < busyUntilUs);
}

void SimFlash::startBusy(qint64 us)
{
    busyUntilUs = clock.nsecsElapsed() / 1000 + us;
    opPending = true;
}

QByteArray SimFlash::instruction(const QByteArray& bytes, int rds)
{
    QMutexLocker l(&m);
    if (bytes.isEmpty())
        return QByteArray();
    const bool busy = busyLocked();
    // This runs even when the busy time is 0, so a second program without a new write enable is
    // refused at any speed.
    if (!busy && opPending) {
        opPending = false; // the operation has ended: the latch falls
        wel = false;
    }
    const quint8 op = quint8(bytes[0]);
    // Answered ahead of the busy check, or a poll could never see the operation end. While busy it
    // reads 0x03, afterwards 0x00.
    if (op == OpStatus)
        return QByteArray(rds, char((busy ? StatusBusy | StatusWel : 0) | (wel ? StatusWel : 0)));
    if (busy) {
        ++ignoredCount;
        return QByteArray(rds, char(0xFF)); // the part does not listen
    }
    switch (op) {
    case OpWriteEnable:
        wel = true;
        return QByteArray();
    case OpWriteDisable:
        wel = false;
        return QByteArray();
    case OpJedecId: {
        const QByteArray id = QByteArray::fromHex("EF3013");
        QByteArray r;
        for (int i = 0; i < rds; ++i)
            r.append(id[i % 3]);
        return r;
    }
    case OpRead: {
        if (bytes.size() < 4)
            return QByteArray(rds, char(0xFF));
        const quint32 a = addressOf(bytes);
        QByteArray r(rds, 0);
        for (int i = 0; i < rds; ++i) {
            const quint32 c = (a + quint32(i)) % Size;
            const auto s = stuck.find(c);
            r[i] = s != stuck.end() ? char(s->second) : mem[int(c)];
        }
        return r;
    }
    case OpBlockErase: {
        if (bytes.size() < 4 || !wel) {
            ++ignoredCount;
            return QByteArray();
        }
        // An address anywhere in the block selects all of it: 0x12345 erases from 0x10000.
        const quint32 first = (addressOf(bytes) % Size) & ~quint32(Block - 1);
        mem.replace(int(first), Block, QByteArray(Block, char(0xFF)));
        ++eraseCount;
        startBusy(qint64(eraseMs) * 1000);
        return QByteArray();
    }
    case OpProgram: {
        if (bytes.size() < 4 || !wel) {
            ++ignoredCount;
            return QByteArray();
        }
        // The page latch takes the bytes in order, wrapping at the page's
        // end (the last 256 win), then the cells it holds are programmed.
        const quint32 a = addressOf(bytes) % Size;
        const quint32 page = a & ~quint32(Page - 1);
        quint8 latch[Page];
        bool used[Page] = {};
        const int n = bytes.size() - 4;
        for (int i = 0; i < n; ++i) {
            // Only the offset inside the page advances: four bytes sent to 0x1FE land in 0x1FE,
            // 0x1FF, 0x100 and 0x101.
            const quint32 at = (a + quint32(i)) & (Page - 1);
            latch[at] = quint8(bytes[4 + i]);
            used[at] = true;
        }
        for (int i = 0; i < Page; ++i)
            if (used[i])
                mem[int(page) + i] = char(quint8(mem[int(page) + i]) & latch[i]);
        ++programCount;
        const int bytesProgrammed = n < Page ? n : Page;
        // A quarter of the time is fixed and the rest grows with the bytes: at 2400 µs, 64 bytes
        // take 600 + 450 = 1050 µs.
        startBusy(programUs / 4 + qint64(programUs) * 3 / 4 * bytesProgrammed / Page);
        return QByteArray();
    }
    default:
        return QByteArray(rds, char(0xFF));
    }
}

// Takes no notice of the busy state, so a program still running already shows its result.
QByteArray SimFlash::bytes(quint32 address, int n) const
{
    QMutexLocker l(&m);
    QByteArray r(n, 0);
    for (int i = 0; i < n; ++i) {
        const quint32 c = (address + quint32(i)) % Size;
        const auto s = stuck.find(c);
        r[i] = s != stuck.end() ? char(s->second) : mem[int(c)];
    }
    return r;
}

// Overwrites the cells instead of clearing bits, and leaves the counters alone.
void SimFlash::load(quint32 address, const QByteArray& b)
{
    QMutexLocker l(&m);
    for (int i = 0; i < b.size(); ++i)
        mem[int((address + quint32(i)) % Size)] = b[i];
}

void SimFlash::setTimes(int pageProgramUs, int blockEraseMs)
{
    // An operation already running keeps its old deadline.
    QMutexLocker l(&m);
    programUs = pageProgramUs;
    eraseMs = blockEraseMs;
}

void SimFlash::setStuckBusy(bool on) { QMutexLocker l(&m); stuckBusy = on; }
void SimFlash::setStuckCell(quint32 address, quint8 v) { QMutexLocker l(&m); stuck[address % Size] = v; }
int SimFlash::erases() const { QMutexLocker l(&m); return eraseCount; }
int SimFlash::programs() const { QMutexLocker l(&m); return programCount; }
int SimFlash::ignored() const { QMutexLocker l(&m); return ignoredCount; }

} // namespace v612
