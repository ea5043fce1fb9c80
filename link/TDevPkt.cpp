// The packet exchanges: header-only requests (devCmd), requests with data
// (sendPkt), the raw exchange of the negotiation and the MCU relay (xfer),
// the transfer error report and the packet log of service level 10.
#include "TDevThread.h"
#include "config/TCrc16.h"
#include <algorithm>
#include <cstring>

namespace {
constexpr quint8 EpOut = 0x01;
constexpr quint8 EpIn = 0x81;
constexpr int CmdTimeout = 1000;
constexpr int XferTimeout = 5000;

QString hex(unsigned v) { return QString::number(v, 16).toUpper(); }
} // namespace

int TDevThread::devCmd(Pkt* p, quint16 id, quint8 op, quint8 ch)
{
    pktId = id;
    pktOp = op;
    p->setHeader(id, op, ch, 0, 0);
    swapBytes16(p, p, PktHeaderSize);
    if (!devOpen()) {
        cmdError(-1);
        return -1;
    }
    int rc = bulkWrite(EpOut, p, PktHeaderSize, CmdTimeout);
    if (rc <= 0) {
        cmdError(rc);
        return rc;
    }
    rc = bulkRead(EpIn, p, xferSize, CmdTimeout);
    if (rc <= 0) {
        cmdError(rc);
        return rc;
    }
    swapBytes16(p, p, PktHeaderSize);
    // A reply shorter than its header would leave part of the request's own
    // header in place, which echoes itself: it is no valid reply.
    if (rc < PktHeaderSize || p->Id != id || p->op() != op) {
        emit mes(QString::fromUtf8("Ошибка приема идентификатора устройства"));
        return -1;
    }
    return rc - PktHeaderSize;
}

void TDevThread::sendPkt(quint16 id, const uchar* req, int len, quint16 rds)
{
    if (!devOpen())
        return;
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
    int rc = bulkWrite(EpOut, &pkt, len, XferTimeout);
    if (rc < 0)
        return rc;
    rc = bulkRead(EpIn, &pkt, xferSize, XferTimeout);
    if (rc < 0)
        return rc;
    swapBytes16(&pkt, &pkt, PktHeaderSize);
    return rc;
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
