#pragma once
// The microcontroller's system boot loader (the STM32 USART protocol of
// ST's AN3155) as the controller relays it: pure rules over bytes, kept
// apart from the USB code so that they can be exercised and fuzzed.
//
// A relay frame is a packet Id 0, Op 7 whose data go to the UART as they
// are; the answer's RdS word says how many bytes came back from the UART
// (0 and 0xFFFF: none), data byte 0 being the first of them (ACK or NACK).
#include "link/Pkt.h"
#include <QString>
#include <QtGlobal>

namespace McuBoot {

constexpr quint8 Ack = 0x79;
constexpr quint8 Nack = 0x1F;
constexpr quint8 CmdSync = 0x7F;
constexpr quint8 CmdGet = 0x00;
constexpr quint8 CmdGetVersion = 0x01;
constexpr quint8 CmdGetId = 0x02;
constexpr quint8 CmdRead = 0x11;
constexpr quint8 CmdWrite = 0x31;
constexpr quint8 CmdErase = 0x44; // extended erase

constexpr quint32 FlashStart = 0x08000000;
constexpr quint32 FlashLast = 0x080FFFFF;
constexpr int Sectors = 12;

// Bytes asked back of every relayed frame (the largest block too):
// transfer size - 10 for transfer sizes 6..137, else 128.
int relaySize(int xferSize);
// Whether a relayed answer of relaySize() bytes fits a read of the transfer
// size: false for transfer sizes below 11 (no room for a block).
bool relayFits(int xferSize);

// Sector whose first address is `a`, or -1.
int sectorStarting(quint32 a);
quint32 sectorLast(int sector);

// Write block at `a` with `left` image bytes to go, `r` the relay size and
// `e` the last address of the current sector: the smallest of the three
// (e - a as an unsigned difference) rounded down to a multiple of 4, at
// least 4.
quint32 blockSize(quint32 left, quint32 r, quint32 e, quint32 a);

// Checksum placed after n frame bytes: their XOR, from 0xFF for a single
// byte (which is thus followed by its complement) and from 0 otherwise.
quint8 checksum(const quint8* d, int n);

// Bytes of the answer both announced by its RdS and received (`got` is the
// exchange's result: bytes read including the header).
int received(const Pkt& answer, int got);

// Judges the answer to one frame; `sent` is the frame's first byte, `isPkt`
// names the data frames (" Boot Pkt") apart from the commands (" Boot Cmd").
// Empty for an acknowledgement, else the log line.
QString judge(const Pkt& answer, int got, bool isPkt, quint8 sent);

// "0x.." "; " for each byte, upper-case hexadecimal without leading zeros.
QString dump(const quint8* d, int n);
// Answer to Get: after the ACK a count N and N + 1 bytes (version and
// commands); the dump of those bytes as far as they were received.
QString getDump(const Pkt& answer, int got);
// Answers to Get Version and Get ID: the first RdS - 2 bytes, ACK included,
// as far as they were received; empty when RdS <= 2.
QString headDump(const Pkt& answer, int got);

// Verification read: the answer carries the ACK and then the c bytes read;
// true when all of them arrived and equal `image`.
bool sameBlock(const Pkt& answer, int got, const quint8* image, int c);

} // namespace McuBoot
