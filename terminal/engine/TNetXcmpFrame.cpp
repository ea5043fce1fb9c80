/*
 * Cuts a byte stream into length-prefixed messages without ever waiting for data. The length is
 * kept between calls, so next() can return None at any point and resume there; the caller repeats
 * it until None, as one arrival may hold several messages.
 */
#include "terminal/engine/TNetXcmpFrame.h"
#include "config/ByteOrder.h"
#include <QIODevice>

void TNetXcmpFrame::reset()
{
    lengthRead = false;
    length = 0;
    skipped = 0;
}

TNetXcmpFrame::Result TNetXcmpFrame::next(QIODevice& dev, quint8* buf, quint16* len)
{
    if (!lengthRead) {
        if (dev.bytesAvailable() < 2)
            return None;
        quint8 head[2];
        if (dev.read(reinterpret_cast<char*>(head), 2) != 2)
            return None;
        length = BigEndian::get16(head);
        skipped = 0;
        lengthRead = true;
    }
    if (length <= MaxMsg) {
        if (dev.bytesAvailable() < length)
            return None;
        // A zero length skips the read and is still handed out as a Message, with buf untouched.
        if (length > 0 && dev.read(reinterpret_cast<char*>(buf), length) != length) {
            reset(); // the device lost bytes it said it had; start over on the next length
            return None;
        }
        *len = length;
        lengthRead = false;
        return Message;
    }
    while (skipped < length) {
        const qint64 avail = dev.bytesAvailable();
        if (avail <= 0)
            return None;
        // Skipping stops at the message's end, so the next length is left unread and the sum fits
        // 16 bits.
        const qint64 got = dev.skip(qMin<qint64>(avail, length - skipped));
        if (got <= 0)
            return None;
        skipped = quint16(skipped + got);
    }
    *len = length;
    lengthRead = false;
    return Dropped;
}
