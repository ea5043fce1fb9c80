#pragma once
// The controller link: the one worker thread beside the GUI thread and the
// only code that touches the USB device. Callers queue requests (each becomes
// a TDevCmd); the worker runs while commands are waiting and ends when the
// queue is empty. Answers go out through the signals below, the four image
// jobs' signals, and the rings of TDevFifos.
#include "config/DevFile.h"
#include "config/DevIdent.h"
#include "config/SrvLevel.h"
#include "config/TCrc16.h"
#include "link/Pkt.h"
#include "link/TDevFifos.h"
#include "config/TDevRecords.h"
#include "link/TMem.h"
#include <QByteArray>
#include <QElapsedTimer>
#include <QMutex>
#include <QString>
#include <QThread>
#include <atomic>
#include <deque>

struct usb_dev_handle;
struct usb_device;

// Command numbers of the link's queue.
enum TDevCmdType {
    CmdConn = 0,       // report the connection state
    CmdCheck = 1,      // look for the controller / notice it has gone
    CmdLevel = 2,      // new service level (1 byte)
    CmdReadCfg = 3,    // read the configuration
    CmdWriteCfg = 4,   // write the configuration image (copy of the 3040-byte record)
    CmdWriteBrd = 5,   // write the board block (212 bytes)
    CmdWriteMcu = 6,   // load the MCU software
    CmdWriteDsp = 7,   // write the DSP software into the flash
    CmdWriteBoot = 8,  // load the DSP software into a controller in boot mode
    CmdMonSet = 9,     // monitor channel on/off (channel, on)
    CmdMonRead = 10,   // one monitor read (queued by the link itself)
    CmdRepGeneral = 11,
    CmdRstGeneral = 12,
    CmdRepPort = 13,   // port (1 byte)
    CmdRstPort = 14,
    CmdRepNet = 15,
    CmdRstNet = 16,
    CmdRepNetCh = 17,  // IP channel (1 byte)
    CmdRstNetCh = 18,
    CmdCodec = 19,     // codec register word: 0, 0, register, value
    CmdPhy = 20,       // PHY block: operation, channel, big-endian words
    CmdTrcSet = 23,    // trace mask (1 byte)
    CmdTrcRead = 24    // one trace read (queued by the link itself)
};

// A queued command: its number and the data it owns (empty when it has none).
struct TDevCmd {
    int type = 0;
    QByteArray data;
};

class TDevThread : public QThread
{
    Q_OBJECT
public:
    TDevThread(QObject* parent, TDevFifos* fifos, int level);
    ~TDevThread() override;

    // The four image jobs; task windows connect to their signals.
    TMem* const memBrd; // board block at 0x60000
    TMem* const memDsp; // DSP software at 0 (also the boot-mode load)
    TMem* const memMcu; // MCU software at 0x08000000
    TMem* const memCfg; // configuration image at 0x70000

    // Requests that carry data take a copy when queued; the caller may change
    // or free its buffer at once.
    void readCfg();
    void writeCfg(const uchar* data, int size);
    void writeBrd(const uchar* data, int size);
    void writeMcu(const uchar* data, int size);
    void writeDsp(const uchar* data, int size);
    void writeBoot(const uchar* data, int size);
    // PHY test block: operation, channel, then `bytes` bytes of `words`, each
    // word high byte first.
    void sendPhy(quint8 op, quint8 ch, const quint16* words, quint16 bytes);

    // Shut-down: later requests are dropped, the running command finishes,
    // the device is closed and the worker ends. The caller then wait()s.
    void stop();

public slots:
    void reqConn();                         // command 0
    void update();                          // command 1
    void setLevel(int level);               // command 2
    void setMonitor(quint8 channel, bool on); // command 9
    void reqReportGeneral();                // command 11
    void rstReportGeneral();                // command 12
    void reqReportPort(quint8 port);        // command 13
    void rstReportPort(quint8 port);        // command 14
    void reqReportNet();                    // command 15
    void rstReportNet();                    // command 16
    void reqReportNetCh(quint8 channel);    // command 17
    void rstReportNetCh(quint8 channel);    // command 18
    void codecReg(quint16 word);            // command 19: register << 8 | value
    void traceChs(quint8 mask);             // command 23

signals:
    void readStt(quint16 ident);  // configuration read started; identity word 0
    // Configuration read finished. The record is a snapshot made for this
    // signal: later link commands never touch it, and the receiver owns it
    // (delete it when done).
    void readStp(DevFile* rec);
    void readCnt(quint32 bytes);  // bytes of the configuration read so far
    void readErr();               // configuration read failed
    void mes(const QString text); // one line for the program log
    void conn(bool on);           // controller announced (true) or dropped (false)

protected:
    void run() override;

private:
    void putCmd(int type, const QByteArray& data = QByteArray());
    void runCmd(const TDevCmd& cmd);

    // USB access.
    void openDev(quint8 configuration);
    void closeDev();
    void releaseDev(); // release and close without a log line
    void dropLink();
    void initLink();
    void checkDev();
    // Whether `d` is the device the open handle was opened on (same bus, same
    // device number): a controller re-plugged in the meantime is not.
    bool isHeld(const struct usb_device* d) const;
    bool devOpen() const { return dev != nullptr; }
    int bulkWrite(quint8 ep, const void* buf, int len, int timeout);
    int bulkRead(quint8 ep, void* buf, int len, int timeout);

    // Packet protocol.
    void markOutOfStep();        // a reply may still be on its way
    void resync();               // drains what the controller still sends, when out of step
    int sendRequest(const void* buf, int len, int timeout); // resync, then the write on 0x01
    // Reads on 0x81 until a reply echoes id and op (header turned to host
    // order), dropping others, all within `timeout`: bytes read, or the code.
    int readEcho(quint16 id, quint8 op, int timeout);
    void logStale(int replies);
    int devCmd(Pkt* p, quint16 id, quint8 op, quint8 ch);
    void sendPkt(quint16 id, const uchar* req, int len, quint16 rds);
    int xfer(int n, bool convertData);
    void cmdError(int code);
    void logPkt();

    // Identity, configuration and image jobs.
    bool readId();
    quint16 identWord0() const; // controller type << 8 | flags, as last read
    void cfgRead();
    void cfgWrite(TMem* job);
    void dspWrite(TMem* job); // refuses an image longer than the DSP area
    void bootLoad(TMem* job);
    void handOutRecord(); // emits readStp with a snapshot of the record

    // SPI flash pass-through and the flash jobs.
    bool flashXferFits();                 // logs when the transfer size is too small
    // One instruction (in pkt.Data): the write's result goes to *written; the
    // read follows unless the write failed and readAnyway is false.
    int spiXfer(quint16 wds, quint16 rds, int* written, bool readAnyway);
    bool spiStep(quint16 wds, const char* tag);           // write enable, erase, program
    bool flashPoll(int* code);            // waits until the flash is ready; else the code
    enum class ChunkFail { None, Request, Reply };
    // Reads count bytes from address in read chunks, handing each to take(data, n).
    template <class Take> ChunkFail readChunks(quint32 address, quint32 count, int* code, Take take);
    bool flashRead(quint32 address, quint32* counter, quint8* dst, quint32 count);
    bool flashProgram(TMem* job, quint32* sent); // erase and program, with the status polls
    bool flashVerify(TMem* job);                 // read back and count the wrong bytes
    void flashWrite(TMem* job);

    // MCU loading through the relayed system boot loader.
    void mcuLoad(TMem* job);
    int mcuLines(quint16 first, quint16 second);
    bool bootCmd(quint8 c);
    bool bootPkt(quint16 n, int rds = -1); // rds: bytes asked back, the relay size unless given
    bool bootJudge(int got, bool isPkt, quint8 sent);
    template <class Step> bool bootTries(Step step); // up to five tries, with the retry lines
    bool mcuWrite(TMem* job, quint32* written);
    bool mcuVerify(TMem* job);

    // Statistics, monitor and trace streams.
    void monSet(quint8 channel, bool on);
    void monRead();
    void repGeneral();
    void rstGeneral();
    void repPort(quint8 port);
    void rstPort(quint8 port);
    void repNet();
    void rstNet();
    void repNetCh(quint8 channel);
    void rstNetCh(quint8 channel);
    void trcSet(quint8 mask);
    void trcRead();
    // A stream read that found the controller gone: the level-10 line
    // (`what` and the code), then the link dropped. False for any other result.
    bool streamGone(int rc, const char* what);

    std::atomic<bool> stopFlag{false};
    QMutex queueLock;                 // guards the queue, the stop decision and idle
    bool idle = true;                 // no worker running
    std::deque<TDevCmd*> queue;       // first in, first out

    DevFile record;                   // identity, image and board block as last read
    DevIdent ident;                   // attached to record.ident
    TDevFifos* fifos;                 // not owned
    quint16 monMask = 0;              // bit n: monitor channel n is on
    quint16 trcMask = 0;              // trace mask last sent to the controller
    QString product;                  // product string read at the last open
    Pkt pkt;                          // the packet buffer
    quint8 spareBuf[PktBufferSize];   // where the drain reads, leaving a built request in place
    bool outOfStep = false;           // a time-out or a reply not echoing its request was seen
    QElapsedTimer outOfStepSince;     //   when (the drain waits for replies late by a while)
    int readStale = 0;                // replies dropped by the last readEcho
    int xferSize = PktBufferSize;     // read length on endpoint 0x81
    usb_dev_handle* dev = nullptr;    // the open controller
    QByteArray devBus, devFile;       //   its bus and device names at the open
    int devNum = 0;                   //   and its device number
    bool announced = false;           // conn(true) was emitted for the open device
    int level;                        // service level
    quint16 pktId = 0;                // identifier and operation of the packet
    quint8 pktOp = 0;                 //   being exchanged, for cmdError
    quint8 monBuf[MonBufferSize];     // monitor stream buffer
    quint8 repBuf[2048];              // report record being built
    TCrc16 crc;                       // configuration image check sum
    int relaySize = 128;              // bytes asked back of a relayed boot-loader frame
    int relayGot = 0;                 // result of the last relayed exchange
};
