// Statistics reports and resets, the monitor stream on endpoint 0x82 and the
// trace records: everything the link puts into TDevFifos.
#include "TDevThread.h"
#include "config/TCrc16.h"
#include "link/TDevReply.h"
#include "link/UsbCodes.h"
#include <QTime>
#include <cstring>

using namespace Usb;

// On true, monRead() and trcRead() return at once without queueing their next read, so the chain
// of stream reads ends together with the link.
bool TDevThread::streamGone(int rc, const char* what)
{
    if (!usbDeviceGone(rc))
        return false;
    // Logged before dropLink(), which emits the disconnect line and conn(false), so the log shows
    // the cause first.
    if (level == 10)
        emit mes(QString::fromUtf8(what) + " =" + QString::number(rc));
    dropLink();
    return true;
}

// Builds one record out of three exchanges and puts it only when all three succeed; a failure part
// way leaves the ring as it was.
void TDevThread::repGeneral()
{
    if (!devOpen())
        return;
    auto* r = reinterpret_cast<TDevRepGeneral*>(repBuf);
    // A reply shorter than its block fills only the front of it. Clearing first makes the rest
    // read as zero instead of bytes of an earlier report built in repBuf.
    std::memset(r, 0, sizeof *r);
    std::memcpy(&r->ident, &record.ident, sizeof r->ident);
    struct CounterRead {
        quint16 id;
        quint8 op;
        quint8* dst;
        int size;
    } const parts[] = {{PktDsp, DspOpStat, r->dsp, int(sizeof r->dsp)},
                       {PktMcu, 2, r->mcu, int(sizeof r->mcu)},
                       {PktPhy, 3, r->phy, int(sizeof r->phy)}};
    for (const CounterRead& p : parts) {
        const int got = devCmd(&pkt, p.id, p.op, 0);
        if (got < 0)
            return;
        // Must run before the next devCmd() reuses pkt. With an RdS of 100 and 60 bytes received,
        // 60 are taken, cut further if the block is smaller.
        DevReply::copyWords(p.dst, p.size, pkt.Data, DevReply::dataLen(pkt.RdS, got));
    }
    (*fifos)[TDevFifos::General].Put(r, sizeof *r);
}

// Stops at the first failed exchange; blocks reset before it stay reset.
void TDevThread::rstGeneral()
{
    if (!devOpen())
        return;
    if (devCmd(&pkt, PktDsp, DspOpStatRst, 0) < 0)
        return;
    if (devCmd(&pkt, PktMcu, 1, 0) < 0)
        return;
    devCmd(&pkt, PktPhy, 2, 0);
}

void TDevThread::repPort(quint8 port)
{
    if (!devOpen() || port > 1)
        return;
    const int got = devCmd(&pkt, PktPort, 2, port);
    if (got < 0)
        return;
    const int len = DevReply::portRecord(pkt, got, port, record.ident, repBuf);
    if (len > 0)
        (*fifos)[TDevFifos::port(port)].Put(repBuf, quint16(len));
}

void TDevThread::rstPort(quint8 port)
{
    if (!devOpen() || port > 1)
        return;
    devCmd(&pkt, PktPort, 1, port);
}

void TDevThread::repNet()
{
    if (!devOpen())
        return;
    const int got = devCmd(&pkt, PktNet, 2, 0);
    if (got < 0)
        return;
    // At most 4 + 2000 = 2004 bytes, which fits both the 2048 bytes of repBuf and the quint16
    // length.
    const int len = DevReply::netRecord(pkt, got, record.ident, repBuf);
    if (len > 0)
        (*fifos)[TDevFifos::Net].Put(repBuf, quint16(len));
}

void TDevThread::rstNet()
{
    if (!devOpen())
        return;
    devCmd(&pkt, PktNet, 1, 0);
}

// Both records go into the same ring. A failed first exchange skips the second, but a first reply
// that is merely refused does not; if the second fails, the first record stays put.
void TDevThread::repNetCh(quint8 channel)
{
    if (!devOpen() || channel > 7)
        return;
    TFifo& ring = (*fifos)[TDevFifos::netCh(channel)];
    int got = devCmd(&pkt, PktNet, 4, channel);
    if (got < 0)
        return;
    int len = DevReply::netChRecord(pkt, got, channel, PktNet, repBuf);
    if (len > 0)
        ring.Put(repBuf, quint16(len));
    got = devCmd(&pkt, PktJitter, 2, channel);
    if (got < 0)
        return;
    len = DevReply::netChRecord(pkt, got, channel, PktJitter, repBuf);
    if (len > 0)
        ring.Put(repBuf, quint16(len));
}

void TDevThread::rstNetCh(quint8 channel)
{
    if (!devOpen() || channel > 7)
        return;
    if (devCmd(&pkt, PktNet, 3, channel) < 0)
        return;
    devCmd(&pkt, PktJitter, 1, channel);
}

void TDevThread::monSet(quint8 channel, bool on)
{
    if (!devOpen() || channel > 3)
        return;
    if (devCmd(&pkt, PktMonitor, on ? 1 : 0, channel) < 0)
        return;
    // Reached only after the controller took the command, so monMask never shows a change that
    // failed.
    const quint16 bit = quint16(1u << channel);
    if (on) {
        // Tested before the bit is set: only leaving an empty mask queues a read, since monRead()
        // then requeues itself. Channel 2 gives mask 4 and a read; adding channel 0 makes it 5 and
        // queues nothing.
        const bool start = monMask == 0;
        monMask |= bit;
        if (start)
            putCmd(CmdMonRead);
    } else {
        monMask &= quint16(~bit);
    }
}

void TDevThread::monRead()
{
    if (!devOpen())
        return;
    const int rc = bulkRead(EpMonitor, monBuf, MonBufferSize, StreamTimeout);
    if (streamGone(rc, "Ошибка монитора"))
        return;
    if (rc > 0) {
        int ch = 0;
        const int n = DevReply::monitorRecord(monBuf, rc, monMask, &ch);
        if (n > 0)
            (*fifos)[TDevFifos::mon(ch)].Put(monBuf + 4, quint16(n));
    }
    // Queued at the back, so waiting requests run between two reads. Once the last channel is off,
    // the chain ends here.
    if (monMask != 0)
        putCmd(CmdMonRead);
}

void TDevThread::trcSet(quint8 mask)
{
    if (!devOpen())
        return;
    if (devCmd(&pkt, PktTrace, 0, mask) < 0)
        return;
    // A zero mask is sent too; a trace read still queued then returns at its first test.
    trcMask = mask;
    if (trcMask != 0)
        putCmd(CmdTrcRead);
}

void TDevThread::trcRead()
{
    if (!devOpen() || trcMask == 0)
        return;
    // This exchange bypasses devCmd(), so the identifiers cmdError() relies on are set by hand.
    pktId = PktTrace;
    pktOp = 1;
    pkt.setHeader(PktTrace, 1, 0, 0, 0);
    swapBytes16(&pkt, &pkt, PktHeaderSize);
    // A trace read the controller has nothing for is left unanswered: its
    // time-out is no fault, and a record that answers it later is taken by
    // the next trace read.
    int rc = sendRequest(&pkt, PktHeaderSize, CmdTimeout);
    if (rc < 0) {
        cmdError(rc);
        return;
    }
    rc = bulkRead(EpIn, &pkt, xferSize, StreamTimeout);
    if (streamGone(rc, "Ошибка трассировки"))
        return;
    if (rc > 0) {
        // The request header was turned for sending and the reply landed in the same buffer, so it
        // is turned back before traceRecord() checks it. Here rc counts the header as well.
        swapBytes16(&pkt, &pkt, PktHeaderSize);
        const int len = DevReply::traceRecord(&pkt, rc, trcMask, QTime::currentTime());
        if (len > 0)
            (*fifos)[TDevFifos::Trace].Put(&pkt, quint16(len));
    }
    putCmd(CmdTrcRead);
}
