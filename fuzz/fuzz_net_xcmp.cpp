// The XCMP byte stream of a radio-port link, fed in segments as TCP might deliver
// it, through the message reassembly, on a device that may hand out fewer bytes
// than it said it had. Input: records of [segment length][bytes]; a segment
// length of 0 is followed by a byte: while the next segment is the newest, the
// device keeps back that many of the bytes it says it has.
#include "terminal/engine/TNetXcmpFrame.h"
#include <QByteArray>
#include <QIODevice>
#include <cstdlib>
#include <cstring>

namespace {

// A sequential device that holds what has arrived so far.
class Segments : public QIODevice
{
public:
    Segments() { open(QIODevice::ReadOnly | QIODevice::Unbuffered); }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return qint64(held.size() - pos) + QIODevice::bytesAvailable(); }
    // keepBack: until the next segment, reads hand out this many bytes fewer than held.
    void arrive(const char* d, int n, int keepBack)
    {
        held.remove(0, pos);
        pos = 0;
        shortBy = keepBack;
        held.append(d, n);
    }
    qint64 taken = 0;

protected:
    qint64 readData(char* d, qint64 max) override
    {
        qint64 n = qMin<qint64>(max, held.size() - pos);
        n = qMax<qint64>(0, qMin<qint64>(n, held.size() - pos - shortBy));
        std::memcpy(d, held.constData() + pos, size_t(n));
        pos += int(n);
        taken += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray held;
    int pos = 0;
    int shortBy = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Segments dev;
    TNetXcmpFrame frame;
    quint8 msg[TNetXcmpFrame::MaxMsg];
    qint64 fed = 0;
    qint64 framed = 0; // bytes accounted for by whole messages, length words included
    size_t at = 0;
    int keepBack = 0;
    while (at < size) {
        size_t n = data[at++];
        if (n == 0 && at < size) {
            keepBack = data[at++];
            continue;
        }
        n = n < size - at ? n : size - at;
        dev.arrive(reinterpret_cast<const char*>(data + at), int(n), keepBack);
        keepBack = 0;
        at += n;
        fed += qint64(n);
        for (;;) {
            quint16 len = 0;
            const TNetXcmpFrame::Result r = frame.next(dev, msg, &len);
            if (r == TNetXcmpFrame::None)
                break;
            if (r == TNetXcmpFrame::Message && len > TNetXcmpFrame::MaxMsg)
                std::abort();
            if (r == TNetXcmpFrame::Dropped && len <= TNetXcmpFrame::MaxMsg)
                std::abort();
            framed += 2 + len;
        }
        if (framed > fed || dev.taken > fed || dev.taken < framed)
            std::abort();
    }
    return 0;
}
