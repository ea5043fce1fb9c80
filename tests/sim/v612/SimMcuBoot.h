#pragma once
// The controller's STM32 microcontroller behind the relay: its reset and
// boot lines (operation 6) and the system-memory boot loader on its UART
// (operation 7), speaking the USART protocol of ST's AN3155 for the
// commands a loader needs: synchronisation 0x7F, Get, Get Version, Get ID,
// Read Memory, Write Memory, Extended Erase; ACK 0x79, NACK 0x1F.
//
// Each relay frame is one step of a command (the command and its
// complement, an address with its checksum, a count or data with its
// checksum); the answer is what the boot loader sends back for that step,
// cut to the bytes the relay asked for.
//
// Line words: the first word names the lines the controller drives (bit 12
// reset, bit 13 BOOT0), the second their levels; undriven lines rest with
// reset released and BOOT0 low. Releasing reset with BOOT0 high starts the
// boot loader, with BOOT0 low the application; giving all lines back
// (first word 0) restarts the chip into its application.
//
// Flash: 1 MB at 0x08000000 in the twelve sectors of the STM32F4 map,
// holding an older program at the start; programming clears bits only, so
// a block written over unerased cells reads back wrong. Thread-safe.
#include "V612Sim.h"
#include <QList>
#include <QMutex>
#include <QPair>

namespace v612 {

class SimMcuBoot : public SimMcuRelay
{
public:
    static constexpr quint32 Base = 0x08000000;
    static constexpr quint32 Size = 0x100000;
    static constexpr quint8 Ack = 0x79;
    static constexpr quint8 Nack = 0x1F;
    enum class Mode { Application, Reset, BootLoader };

    SimMcuBoot();
    void lines(quint16 first, quint16 second) override;
    QByteArray relay(const QByteArray& toUart, int rds) override;

    // --- a test's face ---
    QList<QPair<quint16, quint16>> lineWords() const;
    Mode mode() const;
    QByteArray memory(quint32 address, int n) const;
    QList<int> erasedSectors() const;          // in the order erased
    QList<int> writeSizes() const;             // bytes of each Write Memory
    // The boot loader answers NACK to the command byte `cmd` (0x7F: the
    // synchronisation) this many times.
    void nackCommand(quint8 cmd, int times);
    void silence(int frames);                  // these frames are lost
    // Read Memory answers with one byte changed: `times` answers (-1 all).
    void corruptReads(int times);

private:
    enum class Step { Unsynced, Idle, ReadAddr, ReadCount, WriteAddr, WriteData, EraseArgs };
    static int sectorOf(quint32 address);
    static quint32 sectorStart(int s);
    QByteArray step(const QByteArray& f);
    QByteArray command(quint8 c);

    mutable QMutex m;
    QByteArray flash;
    Mode md = Mode::Application;
    bool resetLow = false;
    quint16 drivenBefore = 0;
    Step st = Step::Unsynced;
    quint32 addr = 0;
    QList<QPair<quint16, quint16>> words;
    QList<int> erased;
    QList<int> writes;
    quint8 nackCmd = 0;
    int nackTimes = 0;
    int silent = 0;
    int corrupt = 0;
};

} // namespace v612
