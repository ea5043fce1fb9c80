/*
 * Plays a USB controller in memory for programs that talk to it through libusb 0.1 calls. A bulk
 * write to endpoint 0x01 becomes a packet that is logged and answered by an installed handler, the
 * trace queue or answer(); the reply is queued with a ready time and fetched by a bulk read of
 * 0x81, while 0x82 delivers monitor packets. Before packets pass, a program must open the
 * controller, set configuration 2 and claim interface 0, in that order. Calls share one mutex and
 * one wait condition, and a generation number cuts off the handles opened before an unplug.
 */
#include "V612Sim.h"
#include "SimBootSink.h"
#include "SimFlash.h"
#include "SimMcuBoot.h"
#include "SimReports.h"
#include <QElapsedTimer>
#include <QMutexLocker>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <usb.h>

namespace v612 {

namespace {
constexpr int VendorId = 0x0451;
constexpr int ProductId = 0x9001;
constexpr int ProductIndex = 2;
constexpr int ManufacturerIndex = 1;
// Both logs drop their oldest entry at this size, so packetCount() stops rising there and
// waitPackets() for a larger count can only time out.
constexpr int LogLimit = 20000;
constexpr int MonitorSamples = 64;       // per monitor packet
constexpr int MonitorPeriodMs = 8;       // 64 samples at 8 kHz
constexpr int TracePeriodMs = 100;

// Globals, because libusb's lists hand out raw pointers to them: the addresses must stay put for
// the whole run, and usbOpen recognises the controller by its address.
struct usb_bus simBus;
struct usb_device controllerDev;
struct usb_device foreignDev;

void put16(QByteArray& b, quint16 v)
{
    b.append(char(v >> 8));
    b.append(char(v & 0xFF));
}

// The casts to quint8 matter where char is signed: a low byte of 0xFF would otherwise widen to -1
// and overwrite the high byte. Two bytes must be readable at p.
quint16 be16(const char* p)
{
    return quint16(quint8(p[0]) << 8 | quint8(p[1]));
}

// Device numbers as a Linux bus hands them out: the root hub is 1, the
// controller 2 at first and the next free number each time it is plugged in
// again (they wrap at 127, the root hub's kept).
constexpr int RootHubNumber = 1;
constexpr int FirstControllerNumber = 2;
constexpr int LastDeviceNumber = 127;

// The list shows a device by file name and by number, so both are set together: 2 gives "002" and
// devnum 2.
void setNumber(struct usb_device& d, int number)
{
    std::memset(d.filename, 0, sizeof d.filename);
    std::snprintf(d.filename, sizeof d.filename, "%03d", number);
    d.devnum = quint8(number);
}

void initDevice(struct usb_device& d, int number, int vendor, int product)
{
    // Clearing comes first, as it also wipes the number and the list links; setNumber has to
    // follow it.
    std::memset(&d, 0, sizeof d);
    setNumber(d, number);
    d.bus = &simBus;
    d.descriptor.bLength = USB_DT_DEVICE_SIZE;
    d.descriptor.bDescriptorType = USB_DT_DEVICE;
    d.descriptor.bcdUSB = 0x0200;
    d.descriptor.bMaxPacketSize0 = 64;
    d.descriptor.idVendor = quint16(vendor);
    d.descriptor.idProduct = quint16(product);
    d.descriptor.bcdDevice = 0x0100;
    d.descriptor.iManufacturer = ManufacturerIndex;
    d.descriptor.iProduct = ProductIndex;
    d.descriptor.bNumConfigurations = 2;
}

// Monotonic milliseconds since first use, the time base for every ready time, deadline and counter
// here. Changes to the wall clock don't disturb it.
QElapsedTimer& clock()
{
    static QElapsedTimer t;
    if (!t.isValid())
        t.start();
    return t;
}
} // namespace

// What one open handle knows. The generation is copied at open and compared by gone();
// configuration 0 means none chosen yet, so bulk transfers are refused until usbSetConfiguration.
struct V612Sim::Handle {
    int generation = 0;
    int config = 0;
    bool claimed = false;
};

V612Sim& V612Sim::get()
{
    static V612Sim sim;
    return sim;
}

V612Sim::V612Sim()
{
    clock();
    std::memset(&simBus, 0, sizeof simBus);
    // The bus was zeroed just before, so copying one byte less than the field holds keeps the name
    // terminated.
    std::strncpy(simBus.dirname, "001", sizeof simBus.dirname - 1);
    simBus.location = 1;
    initDevice(controllerDev, FirstControllerNumber, VendorId, ProductId);
    initDevice(foreignDev, RootHubNumber, 0x1D6B, 0x0002); // a root hub
    resetLocked();
}

V612Sim::~V612Sim() = default;

qint64 V612Sim::now() const { return clock().elapsed(); }

void V612Sim::reset()
{
    QMutexLocker l(&lock);
    resetLocked();
    changed.wakeAll();
}

// The caller holds the lock, except in the constructor, where no other thread can know the object
// yet. The generation and the open handles are left alone: a handle cut off by an unplug stays
// dead after a reset.
void V612Sim::resetLocked()
{
    isPlugged = true;
    controllerNumber = FirstControllerNumber;
    goneCode = -ENODEV;
    foreignFirst = false;
    productString = "PELK V-612";
    stringFails = openFails = bootMode = false;
    configRefusal = claimRefusal = 0;
    timeoutCap = 20;
    unplugMatch = nullptr;
    unplugCode = -ENODEV;
    keepOnClose = false;
    holding = false;
    opens = closes = 0;
    errorText.clear();
    // Fourteen words served in three pieces by answer(): word 0 for Id 0 Op 0, words 1 to 6 for Id
    // 0 Op 3, words 7 to 13 for Id 6 Op 0.
    identity = {0x0501, 0x0110, 0x1111, 0x2222, 0x3333, 0x4444, 0x5555,
                0x0110, 0xA001, 0xA002, 0xA003, 0xA004, 0xA005, 0xA006};
    negotiationAnswer = 0x0600;
    stats.clear();
    resetAt.clear();
    bootAt = now();
    edits.clear();
    faults.clear();
    handlers.clear();
    // The raw pointer keeps the concrete type for spiFlash() and the configuration lookups, the
    // smart pointer owns the object. Resetting deletes the previous flash, so a pointer fetched
    // from spiFlash() earlier must not be used afterwards; the MCU and the boot sink follow the
    // same pattern.
    builtInFlash = new SimFlash;
    flash.reset(builtInFlash);
    builtInMcu = new SimMcuBoot;
    mcu.reset(builtInMcu);
    builtInSink = new SimBootRecorder;
    bootSink.reset(builtInSink);
    replies.clear();
    monMask = trcMask = 0;
    monitorQueue.clear();
    traceQueue.clear();
    tracePending = 0;
    autoStreams = false;
    nextMonitorAt = nextTraceAt = 0;
    monPhase = autoMonCh = autoTrcCh = 0;
    monReads = 0;
    packetLog.clear();
    transferLog.clear();
}

// --- knobs ---

void V612Sim::plug()
{
    QMutexLocker l(&lock);
    // Only a real replug takes a new number: 2 becomes 3, 127 becomes 2, and plugging in twice
    // changes nothing. Programs see the number after their next usb_find_devices.
    if (!isPlugged)
        controllerNumber = controllerNumber >= LastDeviceNumber ? RootHubNumber + 1 : controllerNumber + 1;
    isPlugged = true;
    changed.wakeAll();
}

void V612Sim::unplug(int code)
{
    QMutexLocker l(&lock);
    unplugLocked(code);
}

// The caller holds the lock. Unread replies and both masks go with the power, while monitor
// packets and trace records that were pushed but not read stay queued. Waking everyone lets
// blocked reads and held writes notice and return the code.
void V612Sim::unplugLocked(int code)
{
    isPlugged = false;
    goneCode = code;
    // Plugging in again doesn't lower this, so old handles keep failing with goneCode and the
    // program has to open a new one.
    ++generation;
    replies.clear();
    tracePending = 0;
    monMask = trcMask = 0;
    changed.wakeAll();
}

bool V612Sim::plugged() const
{
    QMutexLocker l(&lock);
    return isPlugged;
}

int V612Sim::deviceNumber() const
{
    QMutexLocker l(&lock);
    return controllerNumber;
}

void V612Sim::setForeignDeviceFirst(bool on) { QMutexLocker l(&lock); foreignFirst = on; }
void V612Sim::setProduct(const QByteArray& s) { QMutexLocker l(&lock); productString = s; }
void V612Sim::setStringFails(bool on) { QMutexLocker l(&lock); stringFails = on; }
void V612Sim::setOpenFails(bool on) { QMutexLocker l(&lock); openFails = on; }
void V612Sim::refuseConfiguration(int code) { QMutexLocker l(&lock); configRefusal = code; }
void V612Sim::refuseInterface(int code) { QMutexLocker l(&lock); claimRefusal = code; }
void V612Sim::setBootMode(bool on) { QMutexLocker l(&lock); bootMode = on; }
// Read once at the start of a bulk read: one that is already waiting keeps its old deadline.
void V612Sim::setTimeoutCapMs(int ms) { QMutexLocker l(&lock); timeoutCap = ms; }
void V612Sim::keepRepliesOnClose(bool on) { QMutexLocker l(&lock); keepOnClose = on; }

// While on, writes to endpoint 0x01 block in usbBulkWrite. The wake lets them go when it is
// switched off.
void V612Sim::holdRequests(bool on)
{
    QMutexLocker l(&lock);
    holding = on;
    changed.wakeAll();
}

void V612Sim::unplugWhen(std::function<bool(const SimPacket&)> match, int code)
{
    QMutexLocker l(&lock);
    // Fires once: usbBulkWrite clears it before unplugging. The predicate runs with the lock held,
    // so it must not call the simulator's locking methods; the same goes for fault matches, reply
    // edits and handlers.
    unplugMatch = std::move(match);
    unplugCode = code;
}

void V612Sim::setIdentity(const QVector<quint16>& words)
{
    QMutexLocker l(&lock);
    identity = words;
    // A short list is filled up with zero words and a long one cut, so identity keeps the length
    // its readers count on.
    identity.resize(14);
}

void V612Sim::setNegotiationAnswer(int value) { QMutexLocker l(&lock); negotiationAnswer = value; }

void V612Sim::setStat(Stat kind, const QByteArray& wire, int ch)
{
    QMutexLocker l(&lock);
    // These bytes win over the running counters, even after the program resets the counter, until
    // reset(). The channel must be the one the request is looked up by: 0 for Dsp, Mcu, Phy and
    // Net.
    stats[{int(kind), ch}] = wire;
}

void V612Sim::editReply(const ReplyEdit& e)
{
    QMutexLocker l(&lock);
    edits.append(e);
}

void V612Sim::failTransfer(quint8 ep, int code, int times, int id, int op)
{
    QMutexLocker l(&lock);
    // An id or op of -1 matches any packet. A positive count of times is used up hit by hit; zero
    // or less makes the fault permanent.
    faults.append(Fault{ep, code, times, id, op, Match()});
}

void V612Sim::failTransferWhen(quint8 ep, int code, Match match, int times)
{
    QMutexLocker l(&lock);
    // A match needs a packet to look at, so such a fault can't hit a monitor read, or a reply read
    // while no reply is queued.
    faults.append(Fault{ep, code, times, -1, -1, std::move(match)});
}

void V612Sim::setHandler(quint16 id, quint8 op, Handler h)
{
    QMutexLocker l(&lock);
    // Id and op share one key: Id 10 Op 1 is 0x0A01. A handler replaces the built-in treatment
    // entirely, including side effects such as changing a mask or restarting a counter.
    handlers[id << 8 | op] = std::move(h);
}

void V612Sim::setSpiFlash(std::unique_ptr<SimSpiFlash> f)
{
    QMutexLocker l(&lock);
    flash = std::move(f);
    // With a foreign flash spiFlash() returns null, and portMode() and channelProtocol() fall back
    // to their defaults, since they read only the built-in one.
    builtInFlash = nullptr;
}

void V612Sim::setMcuRelay(std::unique_ptr<SimMcuRelay> r)
{
    QMutexLocker l(&lock);
    mcu = std::move(r);
    builtInMcu = nullptr;
}

void V612Sim::setBootSink(std::unique_ptr<SimBootSink> s)
{
    QMutexLocker l(&lock);
    bootSink = std::move(s);
    builtInSink = nullptr;
}

SimFlash* V612Sim::spiFlash() const { QMutexLocker l(&lock); return builtInFlash; }
SimMcuBoot* V612Sim::mcuBoot() const { QMutexLocker l(&lock); return builtInMcu; }
SimBootRecorder* V612Sim::bootRecorder() const { QMutexLocker l(&lock); return builtInSink; }

void V612Sim::pushMonitor(const QByteArray& rawPacket)
{
    QMutexLocker l(&lock);
    monitorQueue.append(rawPacket);
    changed.wakeAll();
}

// Builds the packet without the lock, which pushMonitor takes itself. After the channel word and a
// zero word each sample goes high word first: 0x12345678 becomes 1234 5678.
void V612Sim::pushMonitorSamples(quint16 ch, const QVector<qint32>& samples)
{
    QByteArray b;
    put16(b, ch);
    put16(b, 0);
    for (qint32 s : samples) {
        put16(b, quint16(quint32(s) >> 16));
        put16(b, quint16(quint32(s) & 0xFFFF));
    }
    pushMonitor(b);
}

QByteArray V612Sim::traceReply(quint16 ch, const QByteArray& payload) const
{
    QByteArray d;
    put16(d, ch);
    d.append(payload);
    return d;
}

void V612Sim::pushTrace(quint16 ch, const QByteArray& payload)
{
    QMutexLocker l(&lock);
    const QByteArray d = traceReply(ch, payload);
    // A trace read already waiting gets this record at once; otherwise the record is kept for the
    // next read. The stand-alone request has channel 0, so the record's channel is told by its
    // first data word, not by the reply header.
    if (tracePending > 0) {
        tracePending = 0;
        SimPacket req;
        req.id = 10;
        req.op = 1;
        queueReply(req, d);
        changed.wakeAll();
    } else {
        traceQueue.append(d);
    }
}

void V612Sim::setAutoStreams(bool on) { QMutexLocker l(&lock); autoStreams = on; }

// --- observation ---

QList<SimPacket> V612Sim::packets() const { QMutexLocker l(&lock); return packetLog; }
int V612Sim::packetCount() const { QMutexLocker l(&lock); return packetLog.size(); }
QList<SimTransfer> V612Sim::transfers() const { QMutexLocker l(&lock); return transferLog; }

void V612Sim::clearLog()
{
    QMutexLocker l(&lock);
    packetLog.clear();
    transferLog.clear();
}

bool V612Sim::waitPackets(int count, int ms) const
{
    QMutexLocker l(&lock);
    // The end is fixed before the loop, because the condition is also signalled for other events
    // and each wake must not prolong the wait. Waiting releases the lock, which lets the awaited
    // writes in. The count covers the log since it was last cleared.
    const qint64 end = now() + ms;
    while (packetLog.size() < count) {
        const qint64 left = end - now();
        if (left <= 0)
            return false;
        changed.wait(&lock, quint64(left));
    }
    return true;
}

quint16 V612Sim::monitorMask() const { QMutexLocker l(&lock); return monMask; }
quint16 V612Sim::traceMask() const { QMutexLocker l(&lock); return trcMask; }
int V612Sim::openCount() const { QMutexLocker l(&lock); return opens; }
int V612Sim::closeCount() const { QMutexLocker l(&lock); return closes; }
int V612Sim::monitorReads() const { QMutexLocker l(&lock); return monReads; }

bool V612Sim::isOpen() const
{
    QMutexLocker l(&lock);
    // Handles stay in the map after an unplug until they are closed, so being listed isn't enough:
    // the generation has to match as well.
    for (const auto& h : handles)
        if (h.second->generation == generation && isPlugged)
            return true;
    return false;
}

bool V612Sim::isClaimed() const
{
    QMutexLocker l(&lock);
    for (const auto& h : handles)
        if (h.second->generation == generation && isPlugged && h.second->claimed)
            return true;
    return false;
}

int V612Sim::configuration() const
{
    QMutexLocker l(&lock);
    for (const auto& h : handles)
        if (h.second->generation == generation && isPlugged)
            return h.second->config;
    return 0;
}

const char* V612Sim::lastError() const
{
    return errorText.constData();
}

// --- the controller ---

QByteArray V612Sim::defaultStat(Stat kind, int ch)
{
    const auto it = stats.find({int(kind), ch});
    if (it != stats.end())
        return it->second;
    // Counters of a controller that has run for a while, counted again from a reset.
    constexpr qint64 HeadStartMs = 20 * 60 * 1000;
    // A reset restarts the counter's own time but not the uptime. Five seconds after the start an
    // untouched counter has ms = 1205000 and up = 1205; had it been reset two seconds ago, ms
    // would be 2000 and up still 1205.
    const auto reset = resetAt.find({int(kind), ch});
    const qint64 ms = reset != resetAt.end() ? now() - reset->second : now() - bootAt + HeadStartMs;
    const quint32 up = quint32((now() - bootAt + HeadStartMs) / 1000);
    switch (kind) {
    case Stat::Dsp:
        return reports::dsp(ms, up);
    case Stat::Mcu:
        return reports::mcu(ms, up);
    case Stat::Phy:
        return reports::phy(ms);
    case Stat::Net:
        return reports::net(ms);
    case Stat::NetCh:
        return reports::netCh(ch, channelProtocol(ch), ms);
    case Stat::Jitter:
        return reports::jitter(ch, ms);
    case Stat::Port:
        return reports::port(ch, portMode(ch), ms);
    }
    return QByteArray();
}

void V612Sim::resetStat(Stat kind, int ch)
{
    resetAt[{int(kind), ch}] = now();
}

// The interface mode a radio port runs in: the low byte of the first word (stored
// big-endian) of the port's 568-byte block in the configuration image at 0x70000, behind
// the image's 2-byte CRC. An erased or foreign flash leaves the port in audio transit.
quint8 V612Sim::portMode(int port) const
{
    constexpr quint32 Image = 0x70000, PortBlock = 568;
    constexpr quint8 Off = 5;
    if (!builtInFlash || port < 0 || port > 1)
        return 0;
    // Port 1's word lies at 0x70000 + 2 + 568 = 0x7023A, and its second byte is the mode. Values
    // up to 5 are passed on; anything higher becomes 0.
    const QByteArray word = builtInFlash->bytes(Image + 2 + PortBlock * quint32(port), 2);
    const quint8 mode = quint8(word.at(1));
    return word == QByteArray(2, char(0xFF)) || mode > Off ? 0 : mode;
}

// The protocol an IP channel runs: word 1 (stored big-endian) of the channel's 166-byte
// block, which stands 1366 bytes into the configuration image behind its CRC. 0 is LCP;
// anything else, an erased or foreign flash among it, the TCP control link with RTP
// streams.
int V612Sim::channelProtocol(int ch) const
{
    constexpr quint32 Image = 0x70000, Channels = 1366, ChannelBlock = 166;
    if (!builtInFlash || ch < 0 || ch > 7)
        return 1;
    // The last 2 steps over the block's word 0: channel 0 is read at 0x7055A, channel 1 at
    // 0x70600.
    const QByteArray word = builtInFlash->bytes(Image + 2 + Channels + ChannelBlock * quint32(ch) + 2, 2);
    return word == QByteArray(2, 0) ? 0 : 1;
}

static void wordsFrom(const QVector<quint16>& w, int first, int count, QByteArray* out)
{
    // value() yields 0 past the end, so a short list gives zero words rather than a failed access.
    for (int i = first; i < first + count; ++i)
        put16(*out, w.value(i));
}

// Reply data for one request.
QByteArray V612Sim::answer(const SimPacket& p)
{
    // Called with the lock held. What leaves this empty, such as a counter reset, a mask change or
    // an unknown request, is still acknowledged: the caller queues a reply of just the 8-byte
    // header.
    QByteArray d;
    switch (p.id) {
    case 0:
        switch (p.op) {
        case 0: wordsFrom(identity, 0, 1, &d); break;
        case 1: d = flash->instruction(p.data, p.rds); break;
        case 2: put16(d, quint16(negotiationAnswer)); break;
        case 3: wordsFrom(identity, 1, 6, &d); break;
        case 5: d = defaultStat(Stat::Dsp, 0); break;
        case 6:
            // Two words are needed; a shorter request changes no lines but is acknowledged all the
            // same.
            if (p.data.size() >= 4)
                mcu->lines(be16(p.data.constData()), be16(p.data.constData() + 2));
            break;
        case 7: d = mcu->relay(p.data, p.rds); break;
        case 4:
            resetStat(Stat::Dsp, 0);
            break;
        default:
            break;
        }
        break;
    case 1:
        if (p.op == 3)
            d = defaultStat(Stat::Phy, 0);
        else if (p.op == 2)
            resetStat(Stat::Phy, 0);
        break;
    case 4:
        if (p.op == 2)
            d = defaultStat(Stat::Net, 0);
        else if (p.op == 4)
            d = defaultStat(Stat::NetCh, p.ch);
        else if (p.op == 1)
            resetStat(Stat::Net, 0);
        else if (p.op == 3)
            resetStat(Stat::NetCh, p.ch);
        break;
    case 6:
        if (p.op == 0)
            wordsFrom(identity, 7, 7, &d);
        else if (p.op == 2)
            d = defaultStat(Stat::Mcu, 0);
        else if (p.op == 1)
            resetStat(Stat::Mcu, 0);
        break;
    case 7:
        if (p.op == 2)
            d = defaultStat(Stat::Port, p.ch);
        else if (p.op == 1)
            resetStat(Stat::Port, p.ch);
        break;
    case 9:
        if (p.op == 2)
            d = defaultStat(Stat::Jitter, p.ch);
        else if (p.op == 1)
            resetStat(Stat::Jitter, p.ch);
        break;
    case 10:
        // The channel byte replaces the whole trace mask at once, unlike the monitor below, where
        // each request sets or clears one channel's bit.
        if (p.op == 0)
            trcMask = p.ch;
        break;
    case 11:
        // Op 1 on channel 2 sets bit 0x0004 and op 0 clears it. Channels from 4 up leave the mask
        // alone.
        if (p.ch < 4) {
            if (p.op == 1)
                monMask |= quint16(1u << p.ch);
            else if (p.op == 0)
                monMask &= quint16(~(1u << p.ch));
        }
        break;
    default:
        break; // 2: PHY block, 12: codec word; both only logged
    }
    return d;
}

bool V612Sim::takeFault(quint8 ep, const SimPacket* p, int* code)
{
    // Without a packet both are -1, so faults bound to an id or op are passed over and only
    // unbound ones can hit.
    const int id = p ? p->id : -1;
    const int op = p ? p->op : -1;
    for (int i = 0; i < faults.size(); ++i) {
        Fault& f = faults[i];
        if (f.ep != ep || (f.id >= 0 && f.id != id) || (f.op >= 0 && f.op != op))
            continue;
        if (f.match && (!p || !f.match(*p)))
            continue;
        *code = f.code;
        // The code has been handed out already, because f refers into the list and is gone after
        // the removal.
        if (f.times > 0 && --f.times == 0)
            faults.removeAt(i);
        return true;
    }
    return false;
}

void V612Sim::logTransfer(quint8 ep, int length, int timeout, int result)
{
    if (transferLog.size() >= LogLimit)
        transferLog.removeFirst();
    transferLog.append(SimTransfer{ep, length, timeout, result});
}

// Zero while the handle is usable. A closed or unknown handle gives -EBADF; one opened before an
// unplug gives the unplug's code, even when the controller is back.
int V612Sim::gone(usb_dev_handle* h) const
{
    const auto it = handles.find(h);
    if (it == handles.end())
        return -EBADF;
    if (it->second->generation != generation || !isPlugged)
        return goneCode;
    return 0;
}

// --- the library face ---

int V612Sim::usbFindBusses()
{
    QMutexLocker l(&lock);
    usb_busses = &simBus;
    // libusb returns the number of changes here; the simulator reports 0 every time, so callers
    // must look at the list instead.
    return 0;
}

int V612Sim::usbFindDevices()
{
    QMutexLocker l(&lock);
    struct usb_device* list[2];
    int n = 0;
    if (foreignFirst)
        list[n++] = &foreignDev;
    // The list the library hands out changes only here, as libusb's does.
    setNumber(controllerDev, controllerNumber);
    if (isPlugged)
        list[n++] = &controllerDev;
    // The links are rebuilt from scratch, since the controller may have left or the foreign device
    // joined since the last call. With nothing plugged in and no foreign device the list is null.
    for (int i = 0; i < n; ++i) {
        list[i]->prev = i > 0 ? list[i - 1] : nullptr;
        list[i]->next = i + 1 < n ? list[i + 1] : nullptr;
    }
    simBus.devices = n > 0 ? list[0] : nullptr;
    return 0;
}

struct usb_bus* V612Sim::usbBusses()
{
    QMutexLocker l(&lock);
    return usb_busses;
}

usb_dev_handle* V612Sim::usbOpen(struct usb_device* d)
{
    QMutexLocker l(&lock);
    // Only the controller can be opened: the foreign device is refused like an absent one.
    if (d != &controllerDev || !isPlugged || openFails) {
        errorText = "could not open the device";
        return nullptr;
    }
    auto h = std::make_unique<Handle>();
    h->generation = generation;
    // The handle is an address of our own; libusb's type stays opaque.
    auto* key = reinterpret_cast<usb_dev_handle*>(h.get());
    // Moving the owner leaves the Handle itself in place, so the key taken from its address stays
    // valid until usbClose erases the entry.
    handles[key] = std::move(h);
    ++opens;
    return key;
}

int V612Sim::usbClose(usb_dev_handle* h)
{
    QMutexLocker l(&lock);
    // Closing works after an unplug too. A second close finds nothing, returns -EBADF and isn't
    // counted.
    if (handles.erase(h) == 0)
        return -EBADF;
    ++closes;
    // Dropped so that the next open doesn't read answers meant for the previous one;
    // keepRepliesOnClose() lets them survive.
    if (!keepOnClose)
        replies.clear();
    changed.wakeAll();
    return 0;
}

int V612Sim::usbGetString(usb_dev_handle* h, int index, char* buf, size_t len)
{
    QMutexLocker l(&lock);
    if (const int g = gone(h))
        return g;
    if (stringFails || len == 0)
        return -EPIPE;
    QByteArray s;
    if (index == ProductIndex)
        s = productString;
    else if (index == ManufacturerIndex)
        s = "PELK";
    else
        return -EPIPE;
    // One byte is kept for the terminator, which the result doesn't count: "PELK V-612" into 8
    // bytes gives "PELK V-" and returns 7.
    const size_t n = std::min(size_t(s.size()), len - 1);
    std::memcpy(buf, s.constData(), n);
    buf[n] = 0;
    return int(n);
}

int V612Sim::usbSetConfiguration(usb_dev_handle* h, int value)
{
    QMutexLocker l(&lock);
    if (const int g = gone(h))
        return g;
    if (configRefusal)
        return configRefusal;
    if (value != 1 && value != 2)
        return -EINVAL;
    // In boot mode only configuration 1 is left, the one in which endpoint 0x06 feeds the boot
    // sink.
    if (bootMode && value == 2)
        return -EINVAL;
    handles[h]->config = value;
    // Choosing a configuration drops the claim, even if the value is unchanged, so claiming has to
    // come after it.
    handles[h]->claimed = false;
    return 0;
}

int V612Sim::usbClaim(usb_dev_handle* h, int iface)
{
    QMutexLocker l(&lock);
    if (const int g = gone(h))
        return g;
    if (claimRefusal)
        return claimRefusal;
    if (iface != 0)
        return -ENOENT;
    handles[h]->claimed = true;
    return 0;
}

int V612Sim::usbRelease(usb_dev_handle* h, int iface)
{
    QMutexLocker l(&lock);
    if (const int g = gone(h))
        return g;
    if (iface != 0 || !handles[h]->claimed)
        return -EINVAL;
    handles[h]->claimed = false;
    return 0;
}

struct usb_device* V612Sim::usbDevice(usb_dev_handle* h)
{
    QMutexLocker l(&lock);
    // Asks only whether the handle is open: after an unplug it still names the device until it is
    // closed.
    return handles.count(h) ? &controllerDev : nullptr;
}

int V612Sim::usbBulkWrite(usb_dev_handle* h, int ep, const char* bytes, int size, int timeout)
{
    QMutexLocker l(&lock);
    // Waiting releases the lock, so reads and holdRequests(false) can go on. The write's timeout
    // doesn't count here; an unplug or a close ends the hold, which is why gone() is asked again
    // below.
    while (holding && ep == 0x01 && !gone(h))
        changed.wait(&lock);
    int rc = gone(h);
    if (rc) {
        logTransfer(quint8(ep), size, timeout, rc);
        return rc;
    }
    Handle& hd = *handles[h];
    // Boot data needs configuration 1 but no claim. It goes to the sink as raw bytes, the sink's
    // result is returned, and it shows in the transfer log but not among the packets.
    if (ep == 0x06 && hd.config == 1) {
        if (!takeFault(quint8(ep), nullptr, &rc))
            rc = bootSink->write(QByteArray(bytes, size));
        logTransfer(quint8(ep), size, timeout, rc);
        return rc;
    }
    if (ep != 0x01 || hd.config != 2 || !hd.claimed || size < 0) {
        logTransfer(quint8(ep), size, timeout, -EINVAL);
        return -EINVAL;
    }
    if (size < 8) { // not a packet: the controller drops it
        // The write reports full success, yet no packet is logged and no reply follows. Only
        // faults without an id, op or match apply.
        if (!takeFault(quint8(ep), nullptr, &rc))
            rc = size;
        logTransfer(quint8(ep), size, timeout, rc);
        return rc;
    }
    SimPacket p;
    // Header of 8 bytes: id, op, channel, then two words. The bytes 00 04 04 02 ask for Id 4 Op 4
    // on channel 2. The wds word is stored but not compared with the data that came.
    p.id = be16(bytes);
    p.op = quint8(bytes[2]);
    p.ch = quint8(bytes[3]);
    p.wds = be16(bytes + 4);
    p.rds = be16(bytes + 6);
    p.wire = QByteArray(bytes, size);
    p.data = p.wire.mid(8);
    // Checked before faults and before the packet is logged, so the packet that triggers the
    // unplug is missing from packets(). Clearing the predicate first keeps it from firing again
    // after a replug.
    if (unplugMatch && unplugMatch(p)) {
        unplugMatch = nullptr;
        unplugLocked(unplugCode);
        logTransfer(quint8(ep), size, timeout, unplugCode);
        return unplugCode;
    }
    if (takeFault(quint8(ep), &p, &rc)) {
        logTransfer(quint8(ep), size, timeout, rc);
        return rc; // the controller never saw it
    }
    if (packetLog.size() >= LogLimit)
        packetLog.removeFirst();
    packetLog.append(p);
    logTransfer(quint8(ep), size, timeout, size);

    bool answers = true;
    QByteArray data;
    // Handlers come first, so one for Id 10 Op 1 also takes over trace reads.
    const auto hit = handlers.find(p.id << 8 | p.op);
    if (hit != handlers.end()) {
        data = hit->second(p);
    } else if (p.id == 10 && p.op == 1) {
        // A trace read is answered when the controller has a record.
        if (traceQueue.isEmpty() && autoStreams && trcMask && now() >= nextTraceAt) {
            nextTraceAt = now() + TracePeriodMs;
            // Takes the next enabled channel after the last one served: with mask 0x05 and channel
            // 0 served last, it skips 1 and stops at 2. The mask isn't zero here, so sixteen steps
            // are sure to find one.
            for (int i = 0; i < 16; ++i) {
                autoTrcCh = (autoTrcCh + 1) % 16;
                if (trcMask & (1u << autoTrcCh))
                    break;
            }
            QByteArray frame;
            // A ramp that starts at the channel number, so frames of different channels can be
            // told apart: channel 2 begins 2, 9, 16.
            for (int i = 0; i < 42; ++i)
                frame.append(char(i * 7 + autoTrcCh));
            traceQueue.append(traceReply(quint16(autoTrcCh), frame));
        }
        if (traceQueue.isEmpty()) {
            // The write still succeeds, but no reply is queued until pushTrace() delivers a
            // record. It is a flag, not a count: several waiting reads get one answer.
            tracePending = 1;
            answers = false;
        } else {
            data = traceQueue.takeFirst();
        }
    } else {
        data = answer(p);
    }
    if (answers)
        queueReply(p, data);
    changed.wakeAll();
    return size;
}

void V612Sim::queueReply(const SimPacket& request, const QByteArray& data)
{
    const quint16 id = request.id;
    const quint8 op = request.op;
    const quint8 ch = request.ch;
    QByteArray r;
    // The reply repeats id, op and channel, then a zero word and the data length in bytes: DSP
    // counters come back as 00 00 05 00 00 00 00 10 and 16 bytes.
    put16(r, id);
    put16(r, quint16(op << 8 | ch));
    put16(r, 0);
    put16(r, quint16(data.size()));
    r.append(data);
    qint64 ready = now();
    int late = -1;
    // Edits are tried in the order they were added and the first match alone applies, even if
    // later ones would match too.
    for (int i = 0; i < edits.size(); ++i) {
        ReplyEdit& e = edits[i];
        if ((e.id >= 0 && e.id != id) || (e.op >= 0 && e.op != op) || (e.when && !e.when(request)))
            continue;
        if (e.setId >= 0)
            r[0] = char(e.setId >> 8), r[1] = char(e.setId);
        if (e.setOp >= 0)
            r[2] = char(e.setOp);
        if (e.setCh >= 0)
            r[3] = char(e.setCh);
        // Changes only the announced length, not the data, which yields a reply whose header and
        // size disagree.
        if (e.setRdS >= 0)
            r[6] = char(e.setRdS >> 8), r[7] = char(e.setRdS);
        // Counts from the start of the header, so 8 leaves the bare header. It comes after the
        // patches above, which need their bytes to exist.
        if (e.cutTo >= 0)
            r.truncate(e.cutTo);
        ready += e.delayMs;
        late = e.lateMs;
        // Copied out because the edit may be removed on the next lines, which ends the reference.
        // A dropped reply uses up one of the edit's times as well.
        const bool drop = e.drop;
        if (e.times > 0 && --e.times == 0)
            edits.removeAt(i);
        if (drop)
            return;
        break;
    }
    // The request travels along so that a fault on the reading side can match it. Replies leave
    // strictly in this order: a delayed one holds back those behind it.
    replies.append(Reply{id, op, r, ready, request, late});
}

QByteArray V612Sim::nextMonitorPacket()
{
    // Round robin over the enabled channels, starting after the last one served. The caller makes
    // sure that the mask isn't zero.
    int ch = autoMonCh;
    for (int i = 0; i < 4; ++i) {
        ch = (ch + 1) % 4;
        if (monMask & (1u << ch))
            break;
    }
    autoMonCh = ch;
    QByteArray b;
    put16(b, quint16(ch));
    put16(b, 0);
    for (int i = 0; i < MonitorSamples; ++i) {
        // Channel 0 carries 500 Hz, channel 3 2000 Hz, with a peak of 2^28, an eighth of full
        // scale. Sample 4 on channel 0 is a quarter period in and gives 0x10000000.
        const double t = double(monPhase + i) / 8000.0;
        const qint32 s = qint32(std::lround(std::sin(2 * M_PI * (500.0 * (ch + 1)) * t) * (1 << 28)));
        put16(b, quint16(quint32(s) >> 16));
        put16(b, quint16(quint32(s) & 0xFFFF));
    }
    // The phase is shared by the channels. A packet spans 4, 8, 12 or 16 whole periods depending
    // on the channel, so each wave stays continuous although packets of other channels come
    // between.
    monPhase += MonitorSamples;
    return b;
}

int V612Sim::usbBulkRead(usb_dev_handle* h, int ep, char* bytes, int size, int timeout)
{
    QMutexLocker l(&lock);
    int rc = gone(h);
    if (rc) {
        logTransfer(quint8(ep), size, timeout, rc);
        return rc;
    }
    if ((ep != 0x81 && ep != 0x82) || handles[h]->config != 2 || !handles[h]->claimed || size < 0) {
        logTransfer(quint8(ep), size, timeout, -EINVAL);
        return -EINVAL;
    }
    const qint64 start = now();
    // A timeout of 0 means no limit in libusb; an hour stands for that here.
    const qint64 deadline = start + (timeout > 0 ? timeout : 3600 * 1000);
    // A read with nothing on its way ends at this earlier time. With a timeout of 1000 and the cap
    // at 20 it gives up after 20 ms, while a reply delayed by 300 ms is still waited for.
    const qint64 quietDeadline = std::min(deadline, start + timeoutCap);
    if (ep == 0x82)
        ++monReads;

    const SimPacket* answered = ep == 0x81 && !replies.isEmpty() ? &replies.first().request : nullptr;
    // A fault strikes at once, without waiting. On 0x81 it is compared with the request whose
    // answer is next in line.
    if (takeFault(quint8(ep), answered, &rc)) {
        if (ep == 0x81 && !replies.isEmpty())
            replies.removeFirst(); // the answer was lost on the way
        logTransfer(quint8(ep), size, timeout, rc);
        return rc;
    }

    QByteArray got;
    for (;;) {
        // Asked on every round, because each wait releases the lock and the controller may have
        // been unplugged or the handle closed meanwhile.
        if ((rc = gone(h))) {
            logTransfer(quint8(ep), size, timeout, rc);
            return rc;
        }
        const qint64 t = now();
        qint64 until = quietDeadline;
        if (ep == 0x81) {
            if (!replies.isEmpty() && replies.first().lateMs >= 0) {
                // The answer misses this read: it times out as if nothing
                // came, and the answer follows.
                Reply& late = replies.first();
                if (t >= quietDeadline) {
                    // Turns the late answer into an ordinary delayed one: with lateMs 50 and this
                    // read timing out at 20, it becomes ready at 70 and a following read can fetch
                    // it.
                    late.readyAt = t + late.lateMs;
                    late.lateMs = -1;
                    logTransfer(quint8(ep), size, timeout, -ETIMEDOUT);
                    changed.wakeAll();
                    return -ETIMEDOUT;
                }
                changed.wait(&lock, quint64(std::max<qint64>(1, quietDeadline - t)));
                continue;
            }
            if (!replies.isEmpty() && replies.first().readyAt <= t) {
                got = replies.takeFirst().bytes;
                break;
            }
            if (!replies.isEmpty()) // an answer is on its way
                until = std::min(deadline, replies.first().readyAt);
        } else {
            // Pushed packets go before generated ones and are delivered whatever the monitor mask
            // says.
            if (!monitorQueue.isEmpty()) {
                got = monitorQueue.takeFirst();
                break;
            }
            if (autoStreams && monMask) {
                if (nextMonitorAt <= t) {
                    // Normally 8 ms after the last due time, but at most four periods behind. If
                    // the packet due at 100 is read only at 1000, the next is due at 968 instead
                    // of 108, so a pause brings a short burst and not the whole backlog.
                    nextMonitorAt = std::max(nextMonitorAt + MonitorPeriodMs, t - 4 * MonitorPeriodMs);
                    got = nextMonitorPacket();
                    break;
                }
                until = std::min(deadline, nextMonitorAt);
            }
        }
        // Past the quiet deadline the read goes on only if something is scheduled later than it. A
        // reply due at 300 puts until beyond the cap of 20, so the wait continues up to the full
        // timeout.
        if (t >= deadline || (t >= quietDeadline && until <= quietDeadline)) {
            logTransfer(quint8(ep), size, timeout, -ETIMEDOUT);
            return -ETIMEDOUT;
        }
        // The floor of 1 keeps a difference of zero or below from turning into a busy loop or, as
        // an unsigned number, an enormous wait.
        changed.wait(&lock, quint64(std::max<qint64>(1, until - t)));
    }
    // The packet has already left its queue, so one too big for the buffer is lost: nothing is
    // copied, and the next read gets the one after it.
    if (got.size() > size) {
        logTransfer(quint8(ep), size, timeout, -EOVERFLOW);
        return -EOVERFLOW;
    }
    std::memcpy(bytes, got.constData(), size_t(got.size()));
    logTransfer(quint8(ep), size, timeout, got.size());
    return got.size();
}

} // namespace v612
