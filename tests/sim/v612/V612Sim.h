#pragma once
// A simulated V-612 controller behind the libusb 0.1 API, written from the
// controller's wire format: one USB bus with the controller (vendor 0x0451,
// product 0x9001, product string "PELK V-612"), configuration 2 with bulk
// endpoints 0x01 (packets in), 0x81 (replies out) and 0x82 (monitor stream),
// configuration 1 (boot mode) with endpoint 0x06.
//
// Packets are four big-endian words (identifier, operation << 8 | channel,
// write size, read size) and data; a reply repeats identifier, operation and
// channel, has write size 0 and carries its data length in the read-size word.
//
// Tests turn the knobs below from any thread; every call takes the
// simulator's lock. The libusb functions (SimUsb.cpp) call the `usb*` members.
//
// Devices slot in behind three interfaces: the SPI flash behind identifier 0
// operation 1, the MCU boot-loader relay behind operations 6 and 7, and the
// boot-mode sink behind endpoint 0x06. They are called with the simulator's
// lock held and must not call back into it.
#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QVector>
#include <QWaitCondition>
#include <QtGlobal>
#include <cerrno>
#include <functional>
#include <map>
#include <memory>

struct usb_device;
struct usb_bus;
struct usb_dev_handle;

namespace v612 {

// A request as it arrived on endpoint 0x01.
struct SimPacket {
    quint16 id = 0;
    quint8 op = 0;
    quint8 ch = 0;
    quint16 wds = 0;
    quint16 rds = 0;
    QByteArray data; // the bytes after the header, as sent
    QByteArray wire; // the whole write
};

// One bulk transfer as the library was asked for it.
struct SimTransfer {
    quint8 ep = 0;
    int length = 0;  // bytes written, or the read length asked for
    int timeout = 0; // ms, as passed
    int result = 0;
};

// Changes the controller's answer to matching requests.
struct ReplyEdit {
    int id = -1, op = -1; // request to match; -1 matches any
    std::function<bool(const SimPacket&)> when; // and, when set, this must hold for the request
    int times = 1;        // matching requests affected; -1 every one
    bool drop = false;    // no answer at all: the read times out
    int setId = -1, setOp = -1, setCh = -1, setRdS = -1; // header words of the reply
    int cutTo = -1;       // the reply's total length (header included) is cut to this
    int delayMs = 0;      // the answer is ready only this long after the request
    // 0 or more: the answer misses the read that waits for it, which times
    // out (after the cap, see setTimeoutCapMs), and arrives this long after
    // that time-out, for whatever read comes next.
    int lateMs = -1;
};

// Statistics the controller answers.
enum class Stat { Dsp, Mcu, Phy, Net, NetCh, Jitter, Port };

class SimSpiFlash
{
public:
    virtual ~SimSpiFlash() = default;
    // One SPI instruction (opcode, address, data as sent); returns the bytes
    // the flash shifts back, `rds` of them.
    virtual QByteArray instruction(const QByteArray& bytes, int rds) = 0;
};

class SimMcuRelay
{
public:
    virtual ~SimMcuRelay() = default;
    // The reset and boot line words (operation 6).
    virtual void lines(quint16 first, quint16 second) = 0;
    // Bytes relayed to the MCU's UART (operation 7); returns what came back
    // (at most `rds` bytes; empty means no answer).
    virtual QByteArray relay(const QByteArray& toUart, int rds) = 0;
};

class SimBootSink
{
public:
    virtual ~SimBootSink() = default;
    // One bulk write to endpoint 0x06 in boot mode; returns the USB result.
    virtual int write(const QByteArray& bytes) = 0;
};

class SimFlash;
class SimMcuBoot;
class SimBootRecorder;

class V612Sim
{
public:
    static V612Sim& get();

    // Quiet defaults for a test: plugged, "PELK V-612", identity 5/ext, DSP
    // and MCU 1.1.0, negotiation answered with 1536, no faults, no automatic
    // streams, waits without an answer cut to 20 ms. Clears every log.
    void reset();

    // --- the bus ---
    // Plugged in again after an unplug, the controller comes under the bus's
    // next device number, as on a real bus.
    void plug();
    void unplug(int goneCode = -ENODEV); // open handles then fail with goneCode
    bool plugged() const;
    int deviceNumber() const;            // the controller's on the bus (2 after reset())
    void setForeignDeviceFirst(bool on); // an unrelated device is listed before it
    void setProduct(const QByteArray& s);
    void setStringFails(bool on);
    void setOpenFails(bool on);
    void refuseConfiguration(int code); // 0: accept
    void refuseInterface(int code);     // 0: accept
    void setBootMode(bool on);          // configuration 2 is refused in boot mode
    // The first request that matches unplugs the controller as it arrives
    // (the request is lost; open handles then fail with goneCode).
    void unplugWhen(std::function<bool(const struct SimPacket&)> match, int goneCode = -ENODEV);
    // Answers not yet read stay queued when the handle is closed, for the
    // next open to read (off: a close empties the reply endpoint).
    void keepRepliesOnClose(bool on);
    // While on, a request written to the controller waits in the write, however long
    // (a controller that does not take it yet); off lets the writes on. Handles closed
    // or gone end the wait with the write's usual failure.
    void holdRequests(bool on);

    // --- timing ---
    // A read that no answer will ever satisfy waits min(time-out, cap) ms.
    void setTimeoutCapMs(int ms);

    // --- the controller ---
    void setIdentity(const QVector<quint16>& words); // the 14 identity words
    void setNegotiationAnswer(int value);
    // Fixed reply data (wire bytes) for one kind of statistics; `ch` is the
    // port or IP channel. Without it the controller answers counters of its own
    // in the layout its report pages read (SimReports.h), which run on until the
    // request that resets them; a port's report then carries the port's mode and
    // an IP channel's report the channel's protocol from the configuration image
    // in the built-in flash (audio transit, and the TCP control link with RTP
    // streams, when the flash holds none).
    void setStat(Stat kind, const QByteArray& wire, int ch = 0);
    void editReply(const ReplyEdit& e);
    // The next `times` transfers on `ep` return `code` (0: nothing moved); on
    // 0x01 and 0x81 only those of the request id/op (-1 any).
    void failTransfer(quint8 ep, int code, int times = 1, int id = -1, int op = -1);
    // The same for transfers whose request matches: on 0x01 the request
    // written, on 0x81 the request the waiting reply answers.
    using Match = std::function<bool(const SimPacket&)>;
    void failTransferWhen(quint8 ep, int code, Match match, int times = 1);
    // Answers to one identifier and operation, replacing the built-in one:
    // returns the reply data.
    using Handler = std::function<QByteArray(const SimPacket&)>;
    void setHandler(quint16 id, quint8 op, Handler h);
    void setSpiFlash(std::unique_ptr<SimSpiFlash> f);
    void setMcuRelay(std::unique_ptr<SimMcuRelay> r);
    void setBootSink(std::unique_ptr<SimBootSink> s);
    // The devices reset() installs: a 512 KB SPI flash, erased; the MCU with
    // its boot loader; a sink that records the boot-mode writes. Each is
    // null once a test has installed a device of its own in its slot. They
    // guard themselves: a test may call them while the link runs.
    SimFlash* spiFlash() const;
    SimMcuBoot* mcuBoot() const;
    SimBootRecorder* bootRecorder() const;

    // --- streams ---
    void pushMonitor(const QByteArray& rawPacket); // one transfer on 0x82, as given
    void pushMonitorSamples(quint16 ch, const QVector<qint32>& samples);
    void pushTrace(quint16 ch, const QByteArray& payload); // answers one trace read
    void setAutoStreams(bool on); // sine waves on monitor channels, frames on traces

    // --- what happened ---
    QList<SimPacket> packets() const;
    int packetCount() const;
    QList<SimTransfer> transfers() const;
    void clearLog();
    bool waitPackets(int count, int ms) const; // until packetCount() >= count
    quint16 monitorMask() const;
    quint16 traceMask() const;
    bool isOpen() const;    // a live handle exists
    bool isClaimed() const; // interface 0 claimed on a live handle
    int configuration() const;
    int openCount() const;
    int closeCount() const;
    int monitorReads() const;

    // --- the library face (SimUsb.cpp) ---
    int usbFindBusses();
    int usbFindDevices();
    struct usb_bus* usbBusses();
    usb_dev_handle* usbOpen(struct usb_device* d);
    int usbClose(usb_dev_handle* h);
    int usbGetString(usb_dev_handle* h, int index, char* buf, size_t len);
    int usbSetConfiguration(usb_dev_handle* h, int value);
    int usbClaim(usb_dev_handle* h, int iface);
    int usbRelease(usb_dev_handle* h, int iface);
    int usbBulkWrite(usb_dev_handle* h, int ep, const char* bytes, int size, int timeout);
    int usbBulkRead(usb_dev_handle* h, int ep, char* bytes, int size, int timeout);
    struct usb_device* usbDevice(usb_dev_handle* h);
    const char* lastError() const;

    ~V612Sim();

private:
    V612Sim();
    struct Reply {
        quint16 id;
        quint8 op;
        QByteArray bytes;
        qint64 readyAt; // ms of the simulator's clock
        SimPacket request;
        int lateMs;     // see ReplyEdit::lateMs; -1 once the read it missed has timed out
    };
    struct Fault {
        quint8 ep;
        int code;
        int times;
        int id, op;
        Match match; // empty: id and op decide
    };
    struct Handle;

    void resetLocked();
    void unplugLocked(int code);
    int gone(usb_dev_handle* h) const; // 0, or the code for a stale handle
    QByteArray answer(const SimPacket& p);
    void queueReply(const SimPacket& request, const QByteArray& data); // edits applied
    QByteArray defaultStat(Stat kind, int ch);
    void resetStat(Stat kind, int ch);
    quint8 portMode(int port) const;                          // from the configuration image in the flash
    int channelProtocol(int ch) const;                        // the same
    bool takeFault(quint8 ep, const SimPacket* p, int* code); // p null: no packet
    void logTransfer(quint8 ep, int length, int timeout, int result);
    QByteArray nextMonitorPacket();
    QByteArray traceReply(quint16 ch, const QByteArray& payload) const;
    qint64 now() const;

    mutable QMutex lock;
    mutable QWaitCondition changed;

    // bus state
    bool isPlugged = true;
    int controllerNumber = 2; // device number on the bus, listed at the next usbFindDevices
    int goneCode = -ENODEV;
    int generation = 1; // bumped at every unplug: older handles are stale
    bool foreignFirst = false;
    QByteArray productString;
    bool stringFails = false, openFails = false, bootMode = false;
    int configRefusal = 0, claimRefusal = 0;
    int timeoutCap = 20;
    std::function<bool(const SimPacket&)> unplugMatch;
    int unplugCode = -ENODEV;
    bool keepOnClose = false;
    bool holding = false;
    std::map<usb_dev_handle*, std::unique_ptr<Handle>> handles;
    int opens = 0, closes = 0;
    QByteArray errorText;

    // controller state
    QVector<quint16> identity;
    int negotiationAnswer = 0x0600;
    std::map<std::pair<int, int>, QByteArray> stats; // (kind, ch) -> wire bytes
    std::map<std::pair<int, int>, qint64> resetAt;   // (kind, ch) -> when its counters were reset
    qint64 bootAt = 0;                               // the built-in counters run from here
    QList<ReplyEdit> edits;
    QList<Fault> faults;
    std::map<int, Handler> handlers; // id << 8 | op
    std::unique_ptr<SimSpiFlash> flash;
    std::unique_ptr<SimMcuRelay> mcu;
    std::unique_ptr<SimBootSink> bootSink;
    SimFlash* builtInFlash = nullptr;
    SimMcuBoot* builtInMcu = nullptr;
    SimBootRecorder* builtInSink = nullptr;
    QList<Reply> replies; // answers waiting on endpoint 0x81
    quint16 monMask = 0, trcMask = 0;
    QList<QByteArray> monitorQueue;
    QList<QByteArray> traceQueue; // wire data (channel word and payload)
    int tracePending = 0;         // trace reads not yet answered
    bool autoStreams = false;
    qint64 nextMonitorAt = 0, nextTraceAt = 0;
    int monPhase = 0, autoMonCh = 0, autoTrcCh = 0;
    int monReads = 0;

    // logs
    QList<SimPacket> packetLog;
    QList<SimTransfer> transferLog;
};

} // namespace v612
