// USB access through the libusb 0.1 API: look-up, open, start, presence check,
// close, and the two bulk primitives every exchange rests on.
//
// Debian's libusb 0.1.12 has no usb_bulk_setup_async, so the asynchronous
// contexts of the start are not prepared (no transfer would use them).
#include "TDevThread.h"
#include "link/TDevReply.h"
#include "link/UsbCodes.h"
#include "config/SrvLevel.h"
#include <cstring>
#include <usb.h>

namespace {
constexpr int VendorId = 0x0451;
constexpr int ProductId = 0x9001;
constexpr int Interface = 0;
constexpr int ProductBufSize = 20;
const char* const ControllerProduct = "PELK V-612";

bool isController(const struct usb_device* d)
{
    return d->descriptor.idVendor == VendorId && d->descriptor.idProduct == ProductId;
}
} // namespace

void TDevThread::openDev(quint8 configuration)
{
    usb_init();
    usb_find_busses();
    usb_find_devices();
    struct usb_device* found = nullptr;
    for (struct usb_bus* bus = usb_get_busses(); bus && !found; bus = bus->next)
        for (struct usb_device* d = bus->devices; d; d = d->next)
            if (isController(d)) {
                found = d;
                break;
            }
    if (!found)
        return;
    dev = usb_open(found);
    if (!dev)
        return;
    announced = false;
    // Kept by value: the library frees its device list entries at the next look-up.
    devBus = found->bus ? QByteArray(found->bus->dirname) : QByteArray();
    devFile = QByteArray(found->filename);
    devNum = found->devnum;

    char buf[ProductBufSize + 1] = {};
    if (usb_get_string_simple(dev, found->descriptor.iProduct, buf, ProductBufSize) > 0) {
        buf[ProductBufSize - 1] = 0; // a string that filled the buffer is cut, never overrun
        product = QString::fromUtf8(buf);
    }

    const int rc = usb_set_configuration(dev, configuration);
    if (rc < 0) {
        emit mes(QString::fromUtf8("Конфигурация контроллера не доступна") + ", Error=" + QString::number(rc));
        usb_close(dev);
        dev = nullptr;
        return;
    }
    if (usb_claim_interface(dev, Interface) < 0) {
        emit mes(QString::fromUtf8("Интерфейс контроллера не доступен"));
        usb_close(dev);
        dev = nullptr;
        return;
    }
}

void TDevThread::releaseDev()
{
    if (dev) {
        usb_release_interface(dev, Interface);
        usb_close(dev);
        dev = nullptr;
    }
    announced = false;
    monMask = 0;
}

void TDevThread::closeDev()
{
    const bool wasOpen = devOpen();
    releaseDev();
    if (wasOpen)
        emit mes(QString::fromUtf8("Контроллер") + ' ' + product + ' ' + QString::fromUtf8("отключен от шины USB"));
}

void TDevThread::dropLink()
{
    closeDev();
    emit conn(false);
}

void TDevThread::initLink()
{
    if (!devOpen())
        return;

    // Transfer-size negotiation: one data word, the offered size.
    xferSize = PktBufferSize;
    pktId = PktDsp;
    pktOp = DspOpXferSize;
    pkt.setHeader(PktDsp, DspOpXferSize, 0, 2, 0);
    std::memcpy(pkt.Data, &PktOfferedSize, 2); // host order; xfer turns data words too
    const int got = xfer(2, true);
    if (got < 0) {
        cmdError(got);
        return;
    }
    const int size = DevReply::xferSize(pkt, got);
    if (size == 0) {
        emit mes(QString::fromUtf8("Ошибка инициализации соединения"));
        closeDev();
        return;
    }
    xferSize = size;

    // A device with the controller's numbers but another product is not ours:
    // it is closed again without a word.
    if (product != QLatin1String(ControllerProduct)) {
        releaseDev();
        return;
    }

    emit mes(QString::fromUtf8("Контроллер") + ' ' + product + ' ' + QString::fromUtf8("подключен к шине USB"));
    announced = true;
    emit conn(true);

    if (!srvSkipsChecks(level))
        readId(); // logs its own failures; the link stays connected either way
}

bool TDevThread::isHeld(const struct usb_device* d) const
{
    const QByteArray bus = d->bus ? QByteArray(d->bus->dirname) : QByteArray();
    return bus == devBus && QByteArray(d->filename) == devFile && int(d->devnum) == devNum;
}

void TDevThread::checkDev()
{
    if (!devOpen()) {
        openDev(2);
        initLink();
        return;
    }
    usb_find_busses();
    usb_find_devices();
    bool another = false;
    for (struct usb_bus* bus = usb_get_busses(); bus; bus = bus->next)
        for (struct usb_device* d = bus->devices; d; d = d->next)
            if (isController(d)) {
                if (isHeld(d))
                    return;
                another = true;
            }
    // The held controller has left the bus. One listed under another number
    // was unplugged and plugged again since the last look (or is another
    // controller): the old handle is dead, so the present one is opened now
    // rather than at a check after the next job has failed on it.
    dropLink();
    if (another) {
        openDev(2);
        initLink();
    }
}

int TDevThread::bulkWrite(quint8 ep, const void* buf, int len, int timeout)
{
    if (!dev)
        return -1;
    return usb_bulk_write(dev, ep, static_cast<const char*>(buf), len, timeout);
}

int TDevThread::bulkRead(quint8 ep, void* buf, int len, int timeout)
{
    if (!dev)
        return -1;
    return usb_bulk_read(dev, ep, static_cast<char*>(buf), len, timeout);
}
