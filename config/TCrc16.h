#pragma once
#include <QtGlobal>

// CRC-16/MODBUS with its two bytes swapped and then complemented; protects the
// configuration files, the controller's configuration image and framed audio.
class TCrc16
{
public:
    TCrc16();
    quint16 Calc(const char* data, int length) const;
    quint16 entry(int i) const { return table[i & 0xFF]; }

private:
    quint16 table[256];     // MODBUS entries with their bytes swapped
    quint16 reflected[256]; // the same entries in the usual byte order
    quint16 reflected2[256];
};

// Plain CRC-16/XMODEM (polynomial 0x1021, start 0), for text-message frames.
quint16 crc16Xmodem(const uchar* data, int length);

// Swaps each byte pair of `length` bytes; source and destination may be one buffer.
void swapBytes16(const void* source, void* destination, unsigned length);
