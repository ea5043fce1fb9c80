// The link thread: construction, the command queue, the worker loop, stopping
// and the request methods that queue commands.
#include "TDevThread.h"
#include <QMetaType>
#include <cstring>

// Starts no thread: idle begins as true, so the first putCmd() starts the worker. The raw buffers
// have no initialisers in the class, hence the clearing here.
TDevThread::TDevThread(QObject* parent, TDevFifos* f, int lvl)
    : QThread(parent)
    , memBrd(new TMem(this))
    , memDsp(new TMem(this))
    , memMcu(new TMem(this))
    , memCfg(new TMem(this))
    , fifos(f)
    , level(lvl)
{
    // readStp crosses to the GUI thread queued and carries a record pointer.
    qRegisterMetaType<DevFile*>("DevFile*");
    std::memset(&record, 0, sizeof record);
    std::memset(&pkt, 0, sizeof pkt);
    std::memset(monBuf, 0, sizeof monBuf);
    std::memset(spareBuf, 0, sizeof spareBuf);
    std::memset(repBuf, 0, sizeof repBuf);
    ident.set(&record.ident);
}

TDevThread::~TDevThread()
{
    // The owner stops and waits first; make sure no worker outlives the object.
    if (isRunning()) {
        stop();
        wait();
    }
    // Commands still queued when the worker saw the stop flag were never run, and the queue owns
    // them. No lock is needed, as the worker has ended by now.
    for (TDevCmd* c : queue)
        delete c;
    queue.clear();
}

// Called from the requesting threads and from the worker itself, when a stream read queues its
// successor. During a command idle is false, so the worker never gets to wait() on itself.
void TDevThread::putCmd(int type, const QByteArray& data)
{
    QMutexLocker lock(&queueLock);
    if (stopFlag.load())
        return; // shutting down: the request and its data are dropped
    auto* c = new TDevCmd;
    c->type = type;
    c->data = data;
    queue.push_back(c);
    // Holding the lock during wait() cannot deadlock: run() sets idle as its last act under this
    // lock and does not take it again. Clearing idle here keeps a second caller from starting the
    // worker twice.
    if (idle) {
        idle = false;
        // A worker that has just decided to end may still be leaving run():
        // let it finish so that start() is not ignored.
        wait();
        start(QThread::InheritPriority);
    }
}

// Returns without waiting for a running worker, which sees the flag after its current command.
// Commands still queued are not run.
void TDevThread::stop()
{
    QMutexLocker lock(&queueLock);
    stopFlag.store(true);
    // With no worker alive, nobody would see the flag, and the device, left open between bursts of
    // commands, would stay open. A fresh run() finds the flag set and closes it.
    if (idle) {
        idle = false;
        wait();
        start(QThread::InheritPriority); // only to close the device
    }
}

void TDevThread::run()
{
    for (;;) {
        // Tested ahead of the queue, so a stop takes precedence over waiting commands.
        if (stopFlag.load()) {
            closeDev();
            return;
        }
        TDevCmd* c = nullptr;
        {
            QMutexLocker lock(&queueLock);
            // Repeated under the lock because stop() may have come since the first test. It saw
            // idle as false and started nothing, so going idle now would leave the device open.
            if (stopFlag.load()) {
                // closeDev() emits a signal; a directly connected slot that queues a request would
                // block on this mutex if it were still held.
                lock.unlock();
                closeDev();
                return;
            }
            if (queue.empty()) {
                // Set under the same lock as the empty test, so a request arrives either before it
                // and is found, or after it and restarts the worker.
                idle = true; // the device stays open
                return;
            }
            c = queue.front();
            queue.pop_front();
        }
        // Run without the lock, so callers can queue meanwhile and the command itself can call
        // putCmd().
        runCmd(*c);
        delete c;
    }
}

// Runs on the worker thread. The length tests keep a command that came without data from reading
// its missing argument bytes; such a command is ignored.
void TDevThread::runCmd(const TDevCmd& c)
{
    const quint8* d = reinterpret_cast<const quint8*>(c.data.constData());
    const int n = c.data.size();
    switch (c.type) {
    case CmdConn:
        // An open device counts as connected only once initLink() has announced it, after the size
        // negotiation and the product check.
        emit conn(devOpen() && announced);
        break;
    case CmdCheck:
        checkDev();
        break;
    case CmdLevel:
        if (n >= 1)
            level = d[0];
        break;
    case CmdReadCfg:
        cfgRead();
        break;
    case CmdWriteCfg:
        // The job gets its target address and the data here, on the worker, just before it runs; a
        // request queued during another job therefore does not disturb that job's image.
        memCfg->set(0x70000, d, quint32(n));
        cfgWrite(memCfg);
        break;
    case CmdWriteBrd:
        memBrd->set(0x60000, d, quint32(n));
        flashWrite(memBrd);
        break;
    case CmdWriteMcu:
        memMcu->set(0x08000000, d, quint32(n));
        mcuLoad(memMcu);
        break;
    case CmdWriteDsp:
        memDsp->set(0, d, quint32(n));
        dspWrite(memDsp);
        break;
    case CmdWriteBoot:
        memDsp->set(0, d, quint32(n));
        bootLoad(memDsp);
        break;
    case CmdMonSet:
        if (n >= 2)
            monSet(d[0], d[1] != 0);
        break;
    case CmdMonRead:
        monRead();
        break;
    case CmdRepGeneral:
        repGeneral();
        break;
    case CmdRstGeneral:
        rstGeneral();
        break;
    case CmdRepPort:
        if (n >= 1)
            repPort(d[0]);
        break;
    case CmdRstPort:
        if (n >= 1 && devOpen())
            rstPort(d[0]);
        break;
    case CmdRepNet:
        repNet();
        break;
    case CmdRstNet:
        if (devOpen())
            rstNet();
        break;
    case CmdRepNetCh:
        if (n >= 1)
            repNetCh(d[0]);
        break;
    case CmdRstNetCh:
        if (n >= 1)
            rstNetCh(d[0]);
        break;
    case CmdCodec:
        sendPkt(PktCodec, d, n, 0);
        break;
    case CmdPhy:
        sendPkt(PktPhyTest, d, n, 0);
        break;
    case CmdTrcSet:
        if (n >= 1)
            trcSet(d[0]);
        break;
    case CmdTrcRead:
        trcRead();
        break;
    default:
        break; // unassigned numbers do nothing
    }
}

// --- requests (caller's thread) ---

static QByteArray copyOf(const uchar* data, int size)
{
    // The size test matters for negative values too: QByteArray would take the data as a
    // zero-terminated string. The command is still queued, with no data.
    if (!data || size <= 0)
        return QByteArray();
    return QByteArray(reinterpret_cast<const char*>(data), size);
}

void TDevThread::reqConn() { putCmd(CmdConn); }
void TDevThread::update() { putCmd(CmdCheck); }

void TDevThread::setLevel(int lvl)
{
    // One byte carries the level, so only its low 8 bits arrive: 10 stays 10, 256 becomes 0.
    putCmd(CmdLevel, QByteArray(1, char(quint8(lvl))));
}

void TDevThread::readCfg() { putCmd(CmdReadCfg); }
void TDevThread::writeCfg(const uchar* data, int size) { putCmd(CmdWriteCfg, copyOf(data, size)); }
void TDevThread::writeBrd(const uchar* data, int size) { putCmd(CmdWriteBrd, copyOf(data, size)); }
void TDevThread::writeMcu(const uchar* data, int size) { putCmd(CmdWriteMcu, copyOf(data, size)); }
void TDevThread::writeDsp(const uchar* data, int size) { putCmd(CmdWriteDsp, copyOf(data, size)); }
void TDevThread::writeBoot(const uchar* data, int size) { putCmd(CmdWriteBoot, copyOf(data, size)); }

void TDevThread::setMonitor(quint8 channel, bool on)
{
    QByteArray b(2, 0);
    b[0] = char(channel);
    b[1] = char(on ? 1 : 0);
    putCmd(CmdMonSet, b);
}

void TDevThread::reqReportGeneral() { putCmd(CmdRepGeneral); }
void TDevThread::rstReportGeneral() { putCmd(CmdRstGeneral); }
void TDevThread::reqReportPort(quint8 port) { putCmd(CmdRepPort, QByteArray(1, char(port))); }
void TDevThread::rstReportPort(quint8 port) { putCmd(CmdRstPort, QByteArray(1, char(port))); }
void TDevThread::reqReportNet() { putCmd(CmdRepNet); }
void TDevThread::rstReportNet() { putCmd(CmdRstNet); }
void TDevThread::reqReportNetCh(quint8 channel) { putCmd(CmdRepNetCh, QByteArray(1, char(channel))); }
void TDevThread::rstReportNetCh(quint8 channel) { putCmd(CmdRstNetCh, QByteArray(1, char(channel))); }

void TDevThread::codecReg(quint16 word)
{
    // The first two bytes stay zero; the word 0x1234 is queued as 00 00 12 34.
    QByteArray b(4, 0);
    b[2] = char(word >> 8);
    b[3] = char(word & 0xFF);
    putCmd(CmdCodec, b);
}

void TDevThread::sendPhy(quint8 op, quint8 ch, const quint16* words, quint16 bytes)
{
    // Exactly `bytes` bytes follow the operation and channel: an odd count
    // takes only the high byte of the last word.
    QByteArray b(2 + bytes, 0);
    b[0] = char(op);
    b[1] = char(ch);
    for (int i = 0; i < bytes; ++i) {
        // Null words send zeros. Shifting makes the order independent of the host: the words
        // 0x1234, 0xABCD with a count of 3 give 12 34 AB after the two leading bytes.
        const quint16 w = words ? words[i / 2] : 0;
        b[2 + i] = char((i & 1) ? (w & 0xFF) : (w >> 8));
    }
    putCmd(CmdPhy, b);
}

void TDevThread::traceChs(quint8 mask) { putCmd(CmdTrcSet, QByteArray(1, char(mask))); }
