// The link's real request code against a controller whose replies come from
// the input: the negotiation, the identity, the configuration read (image,
// CRC, record), the flash jobs with their status polls and verification,
// the MCU loader and the statistics reports, on the link's own thread.
//
// The libusb 0.1 functions below stand in for the library: one controller,
// every write taken, every read on 0x81 or 0x82 answered by the next record
// of the script. The link's fixed pauses are skipped (QThread::msleep is
// defined here), so that a run takes no wall time.
//
// Input: byte 0 the service level (1, 9 or 10), byte 1 the jobs to run (a
// bit each), then records [kind][length high][length low][bytes]. Kind & 3:
// 0 a reply that echoes the last request's header followed by the bytes
// (its RdS the byte count), 1 the bytes as they are, 2 a time-out, 3 the
// controller gone. Once the script has run out every transfer finds the
// controller gone, so the link ends.
#include "link/TDevThread.h"
#include <QCoreApplication>
#include <QThread>
#include <cerrno>
#include <cstring>
#include <usb.h>

void QThread::msleep(unsigned long) {}

namespace {

struct Script {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t at = 0;
    quint8 lastHeader[8] = {};
    bool gone = false;
} script;

struct usb_bus bus;
struct usb_device controller;
int handle; // the open handle's address

} // namespace

struct usb_bus* usb_busses = nullptr;

extern "C" {

void usb_init(void) {}
int usb_find_busses(void)
{
    usb_busses = &bus;
    return 0;
}
int usb_find_devices(void)
{
    bus.devices = script.gone ? nullptr : &controller;
    return 0;
}
struct usb_bus* usb_get_busses(void) { return usb_busses; }
usb_dev_handle* usb_open(struct usb_device*) { return script.gone ? nullptr : reinterpret_cast<usb_dev_handle*>(&handle); }
int usb_close(usb_dev_handle*) { return 0; }
int usb_get_string_simple(usb_dev_handle*, int, char* buf, size_t len)
{
    const char name[] = "PELK V-612";
    if (len < sizeof name)
        return -EPIPE;
    std::memcpy(buf, name, sizeof name);
    return int(sizeof name - 1);
}
int usb_set_configuration(usb_dev_handle*, int) { return script.gone ? -ENODEV : 0; }
int usb_claim_interface(usb_dev_handle*, int) { return script.gone ? -ENODEV : 0; }
int usb_release_interface(usb_dev_handle*, int) { return 0; }

int usb_bulk_write(usb_dev_handle*, int, const char* bytes, int size, int)
{
    if (script.gone)
        return -ENODEV;
    if (size >= 8)
        std::memcpy(script.lastHeader, bytes, 8);
    return size;
}

int usb_bulk_read(usb_dev_handle*, int, char* bytes, int size, int)
{
    if (script.gone || script.at + 3 > script.size) {
        script.gone = true;
        return -ENODEV;
    }
    const uint8_t* r = script.data + script.at;
    const int kind = r[0] & 3;
    size_t n = size_t(r[1]) << 8 | r[2];
    script.at += 3;
    n = std::min(n, script.size - script.at);
    const uint8_t* d = script.data + script.at;
    script.at += n;
    if (kind == 2)
        return -ETIMEDOUT;
    if (kind == 3) {
        script.gone = true;
        return -ENODEV;
    }
    int len = 0;
    if (kind == 0) {
        n = std::min(n, size_t(PktDataMax));
        std::memcpy(bytes, script.lastHeader, std::min(8, size));
        if (size >= 8) {
            bytes[4] = bytes[5] = 0;
            bytes[6] = char(n >> 8);
            bytes[7] = char(n);
        }
        len = std::min(8, size);
    }
    // A reply longer than the read fails as the library fails it.
    if (len + int(n) > size)
        return -EOVERFLOW;
    std::memcpy(bytes + len, d, n);
    return len + int(n);
}

} // extern "C"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_link_session";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    if (size < 2)
        return 0;
    static const int levels[3] = {1, 9, 10};
    const int level = levels[data[0] % 3];
    const quint8 jobs = data[1];
    script = Script();
    script.data = data + 2;
    script.size = size - 2;
    bus = {};
    controller = {};
    controller.descriptor.idVendor = 0x0451;
    controller.descriptor.idProduct = 0x9001;
    controller.descriptor.iProduct = 2;
    controller.bus = &bus;

    TDevFifos fifos;
    TDevThread link(nullptr, &fifos, level);
    QObject::connect(&link, &TDevThread::readStp, [](DevFile* f) { delete f; });
    static DevFile record;
    std::memset(&record, 0, sizeof record);
    static quint8 image[700];
    for (size_t i = 0; i < sizeof image; ++i)
        image[i] = quint8(i * 7);

    link.update();
    if (jobs & 1)
        link.readCfg();
    if (jobs & 2)
        link.writeCfg(reinterpret_cast<const uchar*>(&record), sizeof record);
    if (jobs & 4)
        link.writeBrd(image, 212);
    if (jobs & 8)
        link.writeDsp(image, sizeof image);
    if (jobs & 16)
        link.writeMcu(image, sizeof image);
    if (jobs & 32) {
        link.reqReportGeneral();
        link.reqReportPort(quint8(jobs >> 7));
        link.reqReportNet();
        link.reqReportNetCh(quint8(jobs >> 6 & 1));
    }
    if (jobs & 64) {
        link.setMonitor(1, true);
        link.traceChs(quint8(jobs | 1));
    }
    link.update(); // the presence check
    link.wait();   // until the queue has run dry (the streams end when the script does)
    link.stop();
    link.wait();
    return 0;
}
