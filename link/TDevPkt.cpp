// The packet exchanges: header-only requests (devCmd), requests with data
// (sendPkt), the raw exchange of the negotiation and the MCU relay (xfer),
// the transfer error report and the packet log of service level 10.
//
// Request and reply in step: the controller answers every request once, in
// order, and a reply may come after its read has timed out. From then on
// each read would take the previous request's reply. So a time-out or a
// reply that does not echo its request marks the link out of step, and the
// next request first drains what the controller still sends (resync). The
// pass-through and xfer go further: a reply whose identifier and operation
// are not the request's is dropped and the read repeated within the same
// time-out (readEcho).
#include "TDevThread.h"
#include "config/TCrc16.h"
#include "link/UsbCodes.h"
#include <QElapsedTimer>
#include <algorithm>
#include <cstring>

using namespace Usb;

namespace {
QString hex(unsigned v) { return QString::number(v, 16).toUpper(); }
} // namespace

void TDevThread::markOutOfStep()
{
    outOfStep = true;
    outOfStepSince.start();
}

void TDevThread::logStale(int replies)
{
    if (replies > 0)
        emit mes(QString::fromUtf8("Сброшены запоздавшие ответы контроллера:") + ' ' + QString::number(replies));
}

void TDevThread::resync()
{
    if (!outOfStep || !devOpen())
        return;
    // The first read waits out what is left of the time a late reply may
    // take; the drain ends at the first read that brings nothing.
    QElapsedTimer t;
    t.start();
    int replies = 0;
    bool quiet = false;
    while (t.elapsed() < DrainLimitMs) {
        const qint64 wait = std::max<qint64>(DrainReadMs, DrainLateMs - outOfStepSince.elapsed());
        const int rc = bulkRead(EpIn, spareBuf, xferSize, int(wait));
        if (rc > 0) {
            ++replies;
            continue;
        }
        if (rc < 0) {
            quiet = true;
            break;
        }
    }
    // A controller that kept sending for the whole bound leaves the link
    // out of step: the next request drains again.
    outOfStep = !quiet;
    logStale(replies);
}

int TDevThread::sendRequest(const void* buf, int len, int timeout)
{
    resync();
    return bulkWrite(EpOut, buf, len, timeout);
}

int TDevThread::readEcho(quint16 id, quint8 op, int timeout)
{
    QElapsedTimer t;
    t.start();
    readStale = 0;
    for (;;) {
        const int left = int(std::max<qint64>(1, timeout - t.elapsed()));
        const int rc = bulkRead(EpIn, &pkt, xferSize, left);
        if (rc < 0) {
            if (!usbDeviceGone(rc))
                markOutOfStep();
            logStale(readStale);
            return rc;
        }
        swapBytes16(&pkt, &pkt, PktHeaderSize);
        // A reply shorter than its header cannot be judged by it.
        if (rc < PktHeaderSize || (pkt.Id == id && pkt.op() == op)) {
            logStale(readStale);
            return rc;
        }
        ++readStale;
        if (t.elapsed() >= timeout) {
            markOutOfStep();
            logStale(readStale);
            return -ETIMEDOUT;
        }
    }
}

int TDevThread::devCmd(Pkt* p, quint16 id, quint8 op, quint8 ch)
{
    if (!devOpen()) {
        pktId = id;
        pktOp = op;
        cmdError(-1);
        return -1;
    }
    resync(); // before the request is built: the drain reads into a buffer of its own
    pktId = id;
    pktOp = op;
    p->setHeader(id, op, ch, 0, 0);
    swapBytes16(p, p, PktHeaderSize);
    int rc = bulkWrite(EpOut, p, PktHeaderSize, CmdTimeout);
    if (rc <= 0) {
        cmdError(rc);
        return rc;
    }
    rc = bulkRead(EpIn, p, xferSize, CmdTimeout);
    if (rc <= 0) {
        if (rc < 0 && !usbDeviceGone(rc))
            markOutOfStep();
        cmdError(rc);
        return rc;
    }
    swapBytes16(p, p, PktHeaderSize);
    // A reply shorter than its header would leave part of the request's own
    // header in place, which echoes itself: it is no valid reply.
    if (rc < PktHeaderSize || p->Id != id || p->op() != op) {
        markOutOfStep();
        emit mes(QString::fromUtf8("Ошибка приема идентификатора устройства"));
        return -1;
    }
    return rc - PktHeaderSize;
}

void TDevThread::sendPkt(quint16 id, const uchar* req, int len, quint16 rds)
{
    if (!devOpen())
        return;
    resync();
    const int wds = std::max(0, std::min(len - 2, PktDataMax));
    pktId = id;
    pktOp = len > 0 ? req[0] : 0;
    pkt.setHeader(id, pktOp, len > 1 ? req[1] : 0, quint16(wds), rds);
    if (wds > 0)
        std::memcpy(pkt.Data, req + 2, size_t(wds));
    if (level == 10)
        logPkt();
    swapBytes16(&pkt, &pkt, PktHeaderSize);
    int rc = bulkWrite(EpOut, &pkt, PktHeaderSize + wds, CmdTimeout);
    if (rc < 0) {
        cmdError(rc);
        return;
    }
    rc = bulkRead(EpIn, &pkt, xferSize, CmdTimeout);
    if (rc < 0 && !usbDeviceGone(rc))
        markOutOfStep();
    if (rc <= 0)
        cmdError(rc);
}

int TDevThread::xfer(int n, bool convertData)
{
    pktId = pkt.Id;
    pktOp = pkt.op();
    const int len = PktHeaderSize + std::max(0, std::min(n, PktDataMax));
    swapBytes16(&pkt, &pkt, convertData ? unsigned(len & ~1) : unsigned(PktHeaderSize));
    if (!devOpen())
        return -1;
    int rc = sendRequest(&pkt, len, XferTimeout);
    if (rc < 0)
        return rc;
    return readEcho(pktId, pktOp, XferTimeout);
}

void TDevThread::cmdError(int code)
{
    // The packet is named by its identifier and operation: Id << 8 | Op.
    emit mes(QString::fromUtf8("Ошибка передачи команды") + ": " + QString::number(pktId << 8 | pktOp) + ' '
             + QString::fromUtf8("ошибка") + '=' + QString::number(code));
    dropLink();
}

void TDevThread::logPkt()
{
    QString s = "Pkt.Id=0x" + hex(pkt.Id) + "   Pkt.Op=0x" + hex(pkt.op()) + "   Pkt.Ch=0x" + hex(pkt.ch())
        + "   Pkt.WdS=0x" + hex(pkt.WdS) + "   Pkt.RdS=0x" + hex(pkt.RdS) + "   Pkt.Data=";
    for (int i = 0; i < pkt.WdS; ++i)
        s += "0x" + hex(pkt.Data[i]) + "; ";
    emit mes(s);
}
