#pragma once
// Trace lines and capture-file headers, as plain functions over the bytes of
// one record.
#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace TrcText {

// A controller trace record: u32 seconds since local midnight, u32
// microseconds, u16 channel (little-endian), then the frame.
constexpr int DevHead = 10;
constexpr int DevChannels = 4;
quint32 devSeconds(const uchar* rec);
quint32 devMicros(const uchar* rec);
quint16 devChannel(const uchar* rec);
// "hh:mm:ss:mmm; " + the channel's direction label + "0xAB, " per frame byte.
// False, with nothing built, for a record shorter than its head.
bool devLine(const uchar* rec, int length, QString* line);

// A terminal trace record: hour, minute, second, millisecond (big-endian),
// direction (0 received, 1 sent), then the traced bytes from `first`.
constexpr int NetHead = 6;
constexpr int NetFirstByte = 6;
// "hh:mm:ss:mmm; " + "Rxp=>", "Txp=>" or "Err=>" + "0xAB, " per traced byte.
// False, with nothing built, for a record shorter than its head.
bool netLine(const QByteArray& rec, QString* line);

// Classic pcap, every field little-endian: the 24-byte file header (version
// 2.4, snap length 65536, Ethernet) and a record's 16-byte header.
constexpr int PcapFileHead = 24;
constexpr int PcapRecHead = 16;
void pcapFileHeader(uchar out[PcapFileHead]);
void pcapRecHeader(uchar out[PcapRecHead], quint32 sec, quint32 usec, quint32 length);

// Appends "0xAB, " for each byte.
void appendBytes(QString* line, const uchar* bytes, int n);

} // namespace TrcText
