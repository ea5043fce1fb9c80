/*
 * Stores each record as a length word followed by its bytes packed into 32-bit words, so capacity,
 * indexes and the used count all run in words. Put and Get work under one mutex and round lengths
 * alike through wordsFor; otherwise the read index would land inside a payload. A new ring is off
 * until Run(true), and Clear both empties it and turns it off.
 */
#include "TFifo.h"

static inline int wordsFor(unsigned bytes) { return int((bytes + 3u) / 4u); }

TFifo::TFifo(unsigned bytes)
    : QObject(nullptr)
{
    Resize(bytes);
}

// Takes no lock and leaves the indexes and used count alone, so call it before the first Put.
void TFifo::Resize(unsigned bytes)
{
    capacity = wordsFor(bytes);
    ring = QVector<quint32>(capacity, 0u);
}

bool TFifo::Put(const void* data, quint16 length, bool notify)
{
    if (!Enabled())
        return false;
    const auto* src = static_cast<const quint8*>(data);
    const int words = wordsFor(length);
    bool stored = false;
    {
        QMutexLocker lock(&mutex);
        // The strict comparison keeps one word free: a 1024-byte ring has 256 words, so its
        // longest record is 1016 bytes (254 + 1).
        if (used + words + 1 < capacity) {
            quint32* w = ring.data();
            w[wrIdx] = length;
            if (++wrIdx == capacity)
                wrIdx = 0;
            unsigned k = 0;
            for (int i = 0; i < words; ++i) {
                quint32 v = 0;
                // First byte on top, zero padding: bytes 1 to 5 become 0x01020304, 0x05000000.
                for (int b = 0; b < 4; ++b, ++k)
                    v = (v << 8) | (k < length ? src[k] : 0u);
                w[wrIdx] = v;
                if (++wrIdx == capacity)
                    wrIdx = 0;
            }
            used += words + 1;
            stored = true;
        }
    }
    // Emitted after the lock is released, so a directly connected slot can call Get without
    // deadlock.
    if (notify)
        emit Data();
    return stored;
}

bool TFifo::Get(void* buffer, quint16* length, unsigned capacityBytes)
{
    if (!Enabled())
        return false;
    QMutexLocker lock(&mutex);
    if (used == 0)
        return false;
    const quint32* w = ring.constData();
    const quint16 len = quint16(w[rdIdx] & 0xFFFFu);
    if (++rdIdx == capacity)
        rdIdx = 0;
    const int words = wordsFor(len);
    const bool fits = len <= capacityBytes;
    auto* dst = static_cast<quint8*>(buffer);
    unsigned k = 0;
    for (int i = 0; i < words; ++i) {
        if (fits) {
            const quint32 v = w[rdIdx];
            for (int b = 0; b < 4 && k < len; ++b, ++k)
                dst[k] = quint8(v >> (24 - 8 * b));
        }
        // Advances for an oversized record too, so rdIdx ends on the next length word.
        if (++rdIdx == capacity)
            rdIdx = 0;
    }
    used -= words + 1;
    *length = len;
    if (!fits)
        dropped.fetch_add(1, std::memory_order_relaxed);
    return fits;
}

bool TFifo::Take(void* buffer, quint16* length, unsigned capacityBytes)
{
    for (;;) {
        quint16 len = 0;
        if (Get(buffer, &len, capacityBytes)) {
            *length = len;
            return true;
        }
        // Get leaves len at 0 when off or empty; a larger len means a drop, so try the next.
        if (len <= capacityBytes)
            return false; // off or empty
    }
}

void TFifo::Clear()
{
    QMutexLocker lock(&mutex);
    used = 0;
    wrIdx = 0;
    rdIdx = 0;
    enabled.store(false, std::memory_order_release);
}

void TFifo::Run(bool en)
{
    {
        QMutexLocker lock(&mutex);
        enabled.store(en, std::memory_order_release);
    }
    emit EnableChange();
}

void TFifo::State(bool* full, bool* empty)
{
    if (!Enabled()) {
        *full = false;
        *empty = false;
        return;
    }
    QMutexLocker lock(&mutex);
    *full = used == capacity;
    *empty = used == 0;
}
