#pragma once
// The check of a configuration file (*.mcd, *.tcd) as its bytes come in.
//
// A file holds one record byte for byte: u16 CRC at offset 0 (TCrc16 over bytes 2 to the
// end), i32 kind word at offset 4 (0 controller, 1 terminal), and exactly 3040 or 2180
// bytes for its kind. The verdict follows the checks in their order: fewer than 8 bytes
// -> damaged; CRC mismatch -> damaged; kind neither 0 nor 1 -> unknown kind; size not the
// kind's record size -> damaged.
//
// The file never has to be in memory whole: the checker keeps the first bytes (as many as
// the longest record holds) in a fixed buffer and runs the CRC over the rest as it goes.
// Once the kind word says controller or terminal and the file has grown past that record's
// size, the verdict is "damaged" whatever the CRC says, so reading stops there. With any
// other kind word the CRC still decides between "damaged" and "unknown kind", so the rest
// is read, but not beyond ReadLimit: a file that long is reported damaged outright.
#include "config/DevFile.h"
#include "config/TCrc16.h"
#include "config/TermFile.h"
#include <QtGlobal>

class CfgFileCheck
{
public:
    enum Verdict { Good, Damaged, UnknownKind };

    static constexpr qint64 ReadLimit = 16 * 1024 * 1024;
    static constexpr int HeadSize = 8; // CRC, reserved word, kind word
    static constexpr int LongestRecord = DevFileSize > TermFileSize ? DevFileSize : TermFileSize;

    explicit CfgFileCheck(const TCrc16& table) : crc(table) {}

    // Record size of a kind word, 0 for a kind no file may hold.
    static int recordSize(qint32 kind)
    {
        return kind == CfgKindDev ? DevFileSize : kind == CfgKindTerm ? TermFileSize : 0;
    }

    // Takes the next bytes of the file, in chunks of any size. Returns false once the
    // verdict is settled and further bytes would be ignored.
    bool feed(const char* data, qint64 length)
    {
        const auto* p = reinterpret_cast<const uchar*>(data);
        while (length > 0 && n < limit()) {
            qint64 take = qMin(length, limit() - n);
            if (n < HeadSize)
                take = qMin(take, HeadSize - n); // the limit changes once the kind word is in
            for (const uchar* const end = p + take; p != end; ++p, ++n) {
                if (n < LongestRecord)
                    head[n] = char(*p);
                if (n >= 2)
                    reg = quint16((reg << 8) ^ crc.entry((reg >> 8) ^ *p));
            }
            length -= take;
        }
        return n < limit();
    }

    Verdict verdict() const
    {
        if (n < HeadSize || n > ReadLimit)
            return Damaged;
        const int size = recordSize(kind());
        if (size && n > size)
            return Damaged; // damaged by size whether or not the CRC holds
        if (quint16(~reg) != u16(0))
            return Damaged;
        if (!size)
            return UnknownKind;
        return n == size ? Good : Damaged;
    }

    // Bytes taken so far: the whole file, unless reading stopped early.
    qint64 size() const { return n; }
    // The kind word (meaningful once HeadSize bytes are in).
    qint32 kind() const { return n >= HeadSize ? qint32(quint32(u16(4)) | quint32(u16(6)) << 16) : CfgKindNone; }
    // The record: valid when the verdict is Good, recordSize(kind()) bytes.
    const char* record() const { return head; }

private:
    qint64 limit() const
    {
        const int size = n >= HeadSize ? recordSize(kind()) : 0;
        return size ? size + 1 : ReadLimit + 1;
    }
    quint16 u16(int offset) const
    {
        return quint16(uchar(head[offset]) | uchar(head[offset + 1]) << 8);
    }

    const TCrc16& crc;
    char head[LongestRecord] = {};
    qint64 n = 0;
    // CRC register over bytes 2 on, in TCrc16's byte-swapped form; the sum is its complement.
    quint16 reg = 0xFFFF;
};
