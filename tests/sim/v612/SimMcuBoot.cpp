/*
 * Plays the chip's side of a firmware load as a state machine fed with line changes and UART
 * frames. The line words decide whether the chip is held in reset, runs its application or sits in
 * the boot loader, and only in the last are frames interpreted. There each frame advances a
 * command by one step: the address step stores its address for the count or data step that
 * follows, and a rejected frame drops the command. One lock covers the lines, the flash, the
 * records and the faults a test sets.
 */
#include "SimMcuBoot.h"
#include <QMutexLocker>

namespace v612 {

namespace {
constexpr quint16 LineReset = 0x1000;
constexpr quint16 LineBoot0 = 0x2000;
constexpr quint8 BootVersion = 0x31;
constexpr quint16 ProductId = 0x0413; // STM32F405/407
const quint8 Commands[] = {0x00, 0x01, 0x02, 0x11, 0x31, 0x44};

quint8 xorOf(const QByteArray& b, int from, int to, quint8 start)
{
    quint8 x = start;
    for (int i = from; i < to; ++i)
        x ^= quint8(b[i]);
    return x;
}

quint32 be32(const QByteArray& b)
{
    return quint32(quint8(b[0])) << 24 | quint32(quint8(b[1])) << 16 | quint32(quint8(b[2])) << 8
        | quint32(quint8(b[3]));
}

QByteArray one(quint8 b) { return QByteArray(1, char(b)); }
} // namespace

// The mask keeps the top bit of each old byte at 0, so programming over it without an erase can
// never give a byte of 0x80 or more.
SimMcuBoot::SimMcuBoot()
    : flash(int(Size), char(0xFF))
{
    // An older program in the first 40 KB: nothing there is erased.
    for (int i = 0; i < 40 * 1024; ++i)
        flash[i] = char(quint8(i * 13 + 5) & 0x7F);
}

// Four sectors of 16 KB, one of 64 KB, then seven of 128 KB: 0x08060000 has offset 0x60000 and
// gives 5 + 2 = 7. The -1 for an outside address also serves the command steps as their range
// check.
int SimMcuBoot::sectorOf(quint32 a)
{
    if (a < Base || a >= Base + Size)
        return -1;
    const quint32 o = a - Base;
    if (o < 0x10000)
        return int(o / 0x4000);
    if (o < 0x20000)
        return 4;
    return 5 + int((o - 0x20000) / 0x20000);
}

quint32 SimMcuBoot::sectorStart(int s)
{
    if (s < 4)
        return Base + quint32(s) * 0x4000;
    if (s == 4)
        return Base + 0x10000;
    return Base + 0x20000 + quint32(s - 5) * 0x20000;
}

void SimMcuBoot::lines(quint16 driven, quint16 levels)
{
    QMutexLocker l(&m);
    words.append({driven, levels});
    // A line that is not driven counts as released, whatever its level bit says.
    const bool low = (driven & LineReset) ? !(levels & LineReset) : false;
    const bool boot0 = (driven & LineBoot0) ? (levels & LineBoot0) != 0 : false;
    if (low) {
        md = Mode::Reset;
    } else if (resetLow) { // reset released: the chip starts
        // BOOT0 is looked at only on the release of reset. The words 0x3000/0x2000 and then
        // 0x3000/0x3000 hold the chip in reset and start the boot loader; changing BOOT0
        // afterwards does nothing until the next reset.
        md = boot0 ? Mode::BootLoader : Mode::Application;
        st = Step::Unsynced;
    } else if (driven == 0 && drivenBefore != 0) {
        // Lines given back: the controller restarts the chip normally.
        md = Mode::Application;
        st = Step::Unsynced;
    }
    resetLow = low;
    drivenBefore = driven;
}

QByteArray SimMcuBoot::relay(const QByteArray& f, int rds)
{
    QMutexLocker l(&m);
    // A lost frame never reaches the state machine, so the same step can be sent again. Frames are
    // counted here in every mode.
    if (silent > 0) {
        --silent;
        return QByteArray();
    }
    if (md != Mode::BootLoader || f.isEmpty())
        return QByteArray();
    // The step is carried out in full even when the caller asks for fewer bytes than the answer
    // holds.
    return step(f).left(rds);
}

QByteArray SimMcuBoot::command(quint8 c)
{
    QByteArray r = one(Ack);
    switch (c) {
    case 0x00:
        // The count is one less than the bytes that follow it before the ACK: 6 for the version
        // and six commands.
        r.append(char(sizeof Commands));
        r.append(char(BootVersion));
        r.append(reinterpret_cast<const char*>(Commands), int(sizeof Commands));
        r.append(char(Ack));
        break;
    case 0x01:
        r.append(char(BootVersion));
        r.append(char(0));
        r.append(char(0));
        r.append(char(Ack));
        break;
    case 0x02:
        r.append(char(1));
        r.append(char(ProductId >> 8));
        r.append(char(ProductId & 0xFF));
        r.append(char(Ack));
        break;
    case 0x11:
        st = Step::ReadAddr;
        break;
    case 0x31:
        st = Step::WriteAddr;
        break;
    case 0x44:
        st = Step::EraseArgs;
        break;
    default:
        return one(Nack);
    }
    return r;
}

QByteArray SimMcuBoot::step(const QByteArray& f)
{
    const quint8 first = quint8(f[0]);
    const bool isCommandStep = st == Step::Unsynced || st == Step::Idle;
    // Checked only where a command byte is due, so an address or data frame that happens to start
    // with the same value is not refused. The state stays as it was, and the command can be
    // repeated.
    if (isCommandStep && nackTimes > 0 && first == nackCmd) {
        --nackTimes;
        return one(Nack);
    }
    switch (st) {
    case Step::Unsynced:
        // The boot loader measures the baud rate on 0x7F; anything else is noise.
        if (f.size() == 1 && first == 0x7F) {
            st = Step::Idle;
            return one(Ack);
        }
        return QByteArray();
    case Step::Idle:
        if (f.size() != 2 || quint8(f[1]) != quint8(first ^ 0xFF))
            return one(Nack);
        return command(first);
    case Step::ReadAddr:
    case Step::WriteAddr: {
        const bool read = st == Step::ReadAddr;
        // Back to Idle before the checks, so each refusal below ends the command and the next
        // frame must be a new one.
        st = Step::Idle;
        if (f.size() != 5 || xorOf(f, 0, 4, 0) != quint8(f[4]))
            return one(Nack);
        const quint32 a = be32(f);
        // Writes must start on a 32-bit word; reads may start anywhere.
        if (sectorOf(a) < 0 || (!read && (a & 3)))
            return one(Nack);
        addr = a;
        st = read ? Step::ReadCount : Step::WriteData;
        return one(Ack);
    }
    case Step::ReadCount: {
        st = Step::Idle;
        if (f.size() != 2 || quint8(f[1]) != quint8(first ^ 0xFF))
            return one(Nack);
        const int n = first + 1;
        // The start was checked in the address step, so the last byte is enough to keep the whole
        // range inside the flash.
        if (sectorOf(addr + quint32(n) - 1) < 0)
            return one(Nack);
        QByteArray r = one(Ack);
        r.append(flash.mid(int(addr - Base), n));
        if (corrupt != 0) {
            if (corrupt > 0)
                --corrupt;
            // The 1 skips the ACK: for 256 bytes, data byte 128 is changed. Only the answer
            // differs, not the flash.
            r[n / 2 + 1] = char(quint8(r[n / 2 + 1]) ^ 0x10);
        }
        return r;
    }
    case Step::WriteData: {
        st = Step::Idle;
        // The frame is the count byte, n data bytes and the checksum, so 256 bytes of data make
        // 258. The length is tested first because the checksum is read at n + 1.
        const int n = first + 1;
        // N + 1 bytes, a whole number of 32-bit words, inside the flash.
        if (f.size() != n + 2 || xorOf(f, 0, n + 1, 0) != quint8(f[n + 1]) || n % 4 != 0
            || sectorOf(addr + quint32(n) - 1) < 0)
            return one(Nack);
        for (int i = 0; i < n; ++i) {
            const int at = int(addr - Base) + i;
            flash[at] = char(quint8(flash[at]) & quint8(f[1 + i]));
        }
        writes.append(n);
        return one(Ack);
    }
    case Step::EraseArgs: {
        st = Step::Idle;
        if (f.size() < 3 || xorOf(f, 0, f.size() - 1, 0) != quint8(f[f.size() - 1]))
            return one(Nack);
        // One less than the number of sectors, two bytes each: two sectors give a count of 1 and a
        // frame of 7 bytes. 0xFFFF erases the whole chip and carries no list.
        const int count = quint8(f[0]) << 8 | quint8(f[1]);
        QList<int> pages;
        if (count == 0xFFFF) {
            for (int s = 0; s < 12; ++s)
                pages << s;
        } else {
            if (count >= 0xFFF0 || f.size() != 2 + 2 * (count + 1) + 1)
                return one(Nack);
            for (int i = 0; i <= count; ++i) {
                const int s = quint8(f[2 + 2 * i]) << 8 | quint8(f[3 + 2 * i]);
                // The whole list is checked before anything is erased, so one bad number leaves
                // the flash untouched.
                if (s >= 12)
                    return one(Nack);
                pages << s;
            }
        }
        for (int s : pages) {
            const quint32 from = sectorStart(s) - Base;
            const quint32 to = (s == 11 ? Size : sectorStart(s + 1) - Base);
            flash.replace(int(from), int(to - from), QByteArray(int(to - from), char(0xFF)));
            erased << s;
        }
        return one(Ack);
    }
    }
    return QByteArray();
}

QList<QPair<quint16, quint16>> SimMcuBoot::lineWords() const { QMutexLocker l(&m); return words; }
SimMcuBoot::Mode SimMcuBoot::mode() const { QMutexLocker l(&m); return md; }
QList<int> SimMcuBoot::erasedSectors() const { QMutexLocker l(&m); return erased; }
QList<int> SimMcuBoot::writeSizes() const { QMutexLocker l(&m); return writes; }

QByteArray SimMcuBoot::memory(quint32 address, int n) const
{
    QMutexLocker l(&m);
    // A range that runs past either end gives an empty result, not a shortened one.
    if (address < Base || address - Base + quint32(n) > Size)
        return QByteArray();
    return flash.mid(int(address - Base), n);
}

void SimMcuBoot::nackCommand(quint8 cmd, int times)
{
    QMutexLocker l(&m);
    nackCmd = cmd;
    nackTimes = times;
}

void SimMcuBoot::silence(int frames) { QMutexLocker l(&m); silent = frames; }
// A negative count is never used up; 0 turns the fault off.
void SimMcuBoot::corruptReads(int times) { QMutexLocker l(&m); corrupt = times; }

} // namespace v612
