#pragma once
// Controller records and what the controller keeps of them in its flash, for
// the tests of the link and of its task windows: a record with every block
// filled, its configuration image (the CRC, big-endian, then the body as
// big-endian words; swapping each pair turns the host-order words either
// way), its board block, and the bytes a read fills in.
#include "config/DevFile.h"
#include "config/TCrc16.h"
#include "sim/v612/SimFlash.h"
#include "sim/v612/V612Sim.h"
#include <QByteArray>
#include <QVector>
#include <cstddef>
#include <cstring>

namespace rig {

// The simulated controller's default identity (type 5 with the extended
// flag, DSP and MCU software 1.1.0), as the controller sends it.
inline QVector<quint16> identity(quint16 word0 = 0x0501)
{
    return {word0, 0x0110, 0x1111, 0x2222, 0x3333, 0x4444, 0x5555,
            0x0110, 0xA001, 0xA002, 0xA003, 0xA004, 0xA005, 0xA006};
}

// n bytes that differ from seed to seed and repeat nowhere near.
inline QByteArray pattern(int n, int seed = 1)
{
    QByteArray b(n, 0);
    quint32 x = quint32(seed) * 2654435761u + 12345;
    for (int i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345;
        b[i] = char(x >> 23);
    }
    return b;
}

// A controller record with a pattern in the image body and the board block,
// carrying `ident` (host order).
inline DevFile knownRecord(const QVector<quint16>& ident, int seed = 3)
{
    DevFile f;
    std::memset(&f, 0, sizeof f);
    f.kind = CfgKindDev;
    for (int w = 0; w < ident.size() && w < 14; ++w)
        std::memcpy(reinterpret_cast<quint8*>(&f.ident) + 2 * w, &ident[w], 2);
    const QByteArray body = pattern(DevImageSize + int(sizeof f.board), seed);
    std::memcpy(reinterpret_cast<char*>(&f) + DevImageOffset, body.constData(), size_t(body.size()));
    return f;
}
inline DevFile knownRecord(int seed = 3) { return knownRecord(identity(), seed); }

// The configuration image at 0x70000 of a record.
inline QByteArray imageOf(const DevFile& f)
{
    const auto* raw = reinterpret_cast<const char*>(&f) + DevImageOffset;
    QByteArray body(DevImageSize, 0);
    for (int i = 0; i < DevImageSize; i += 2) {
        body[i] = raw[i + 1];
        body[i + 1] = raw[i];
    }
    const quint16 sum = TCrc16().Calc(body.constData(), body.size());
    QByteArray img;
    img.append(char(sum >> 8));
    img.append(char(sum & 0xFF));
    return img + body;
}

// The board block at 0x60000.
inline QByteArray boardOf(const DevFile& f)
{
    return QByteArray(reinterpret_cast<const char*>(&f.board), int(sizeof f.board));
}

// Puts `f` into the simulated flash as a controller that was written earlier.
inline void storeInFlash(const DevFile& f)
{
    v612::SimFlash* flash = v612::V612Sim::get().spiFlash();
    flash->load(0x60000, boardOf(f));
    flash->load(0x70000, imageOf(f));
}

// The bytes a read fills in a record: the identity, the stored CRC, the
// body and the board block.
inline QByteArray readPart(const DevFile& f)
{
    const auto* raw = reinterpret_cast<const char*>(&f);
    return QByteArray(raw + 12, int(offsetof(DevFile, res2)) - 12);
}

// The read record a controller holding `f` gives: its bytes with the CRC as stored.
inline QByteArray expectedRead(const DevFile& f)
{
    DevFile e = f;
    const QByteArray image = imageOf(f);
    e.imageCrc[0] = quint8(image[0]);
    e.imageCrc[1] = quint8(image[1]);
    return readPart(e);
}

} // namespace rig
