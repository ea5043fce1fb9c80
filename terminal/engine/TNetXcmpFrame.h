#pragma once
// Reassembly of XCMP messages from the TCP byte stream of a radio-port link:
// every message is preceded by its length, a big-endian u16. Messages of up to
// 520 bytes are handed out whole; longer ones are read and dropped as their bytes
// arrive, so the stream stays in step whatever the peer sends.
#include <QtGlobal>

class QIODevice;

class TNetXcmpFrame
{
public:
    static constexpr quint16 MaxMsg = 520;
    enum Result { None, Message, Dropped };

    // Forgets a length read whose message has not arrived yet.
    void reset();

    // Takes the next message from dev. Message: *len bytes are in buf (MaxMsg bytes).
    // Dropped: a message longer than MaxMsg (*len) has been read past. None: the
    // bytes available do not complete the next message; call again on more data.
    Result next(QIODevice& dev, quint8* buf, quint16* len);

    bool pending() const { return lengthRead; }

private:
    bool lengthRead = false;
    quint16 length = 0;
    quint16 skipped = 0; // bytes of an oversize message read past so far
};
