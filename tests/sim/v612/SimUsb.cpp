// The libusb 0.1 API over the simulated controller. Linked into a program in
// place of libusb, or built as a drop-in libusb-0.1.so.4.
#include "V612Sim.h"
#include <cerrno>
#include <usb.h>

using v612::V612Sim;

// Declared by usb.h outside its C block; a global variable's symbol is the
// plain name either way.
struct usb_bus* usb_busses = nullptr;

extern "C" {

// The first call builds the simulator; later ones find it built and change nothing. The other
// calls reach it through the same get(), so they work even if this one was left out.
void usb_init(void) { V612Sim::get(); }
void usb_set_debug(int) {}
int usb_find_busses(void) { return V612Sim::get().usbFindBusses(); }
int usb_find_devices(void) { return V612Sim::get().usbFindDevices(); }
// Null until usb_find_busses has run, and the bus lists no devices until usb_find_devices has: a
// program must call both before it walks the list.
struct usb_bus* usb_get_busses(void) { return V612Sim::get().usbBusses(); }

usb_dev_handle* usb_open(struct usb_device* dev) { return V612Sim::get().usbOpen(dev); }
int usb_close(usb_dev_handle* dev) { return V612Sim::get().usbClose(dev); }
struct usb_device* usb_device(usb_dev_handle* dev) { return V612Sim::get().usbDevice(dev); }

int usb_get_string_simple(usb_dev_handle* dev, int index, char* buf, size_t buflen)
{
    return V612Sim::get().usbGetString(dev, index, buf, buflen);
}

// The language id is dropped: the caller gets the same zero-terminated byte string as from
// usb_get_string_simple.
int usb_get_string(usb_dev_handle* dev, int index, int, char* buf, size_t buflen)
{
    return V612Sim::get().usbGetString(dev, index, buf, buflen);
}

int usb_set_configuration(usb_dev_handle* dev, int configuration)
{
    return V612Sim::get().usbSetConfiguration(dev, configuration);
}

int usb_claim_interface(usb_dev_handle* dev, int interface)
{
    return V612Sim::get().usbClaim(dev, interface);
}

int usb_release_interface(usb_dev_handle* dev, int interface)
{
    return V612Sim::get().usbRelease(dev, interface);
}

int usb_bulk_write(usb_dev_handle* dev, int ep, const char* bytes, int size, int timeout)
{
    return V612Sim::get().usbBulkWrite(dev, ep, bytes, size, timeout);
}

int usb_bulk_read(usb_dev_handle* dev, int ep, char* bytes, int size, int timeout)
{
    return V612Sim::get().usbBulkRead(dev, ep, bytes, size, timeout);
}

// The controller has no interrupt or control function of its own here.
int usb_interrupt_write(usb_dev_handle*, int, const char*, int, int) { return -EINVAL; }
int usb_interrupt_read(usb_dev_handle*, int, char*, int, int) { return -EINVAL; }
int usb_control_msg(usb_dev_handle*, int, int, int, int, char*, int, int) { return -EPIPE; }
int usb_get_descriptor(usb_dev_handle*, unsigned char, unsigned char, void*, int) { return -EPIPE; }
int usb_get_descriptor_by_endpoint(usb_dev_handle*, int, unsigned char, unsigned char, void*, int)
{
    return -EPIPE;
}
// These succeed without touching the simulator, so the configuration, the claim and any queued
// replies outlast even a usb_reset.
int usb_set_altinterface(usb_dev_handle*, int) { return 0; }
int usb_resetep(usb_dev_handle*, unsigned int) { return 0; }
int usb_clear_halt(usb_dev_handle*, unsigned int) { return 0; }
int usb_reset(usb_dev_handle*) { return 0; }
// ENODATA is what Linux answers when no kernel driver is bound to the interface, so a program that
// detaches one first finds nothing to detach.
int usb_get_driver_np(usb_dev_handle*, int, char*, unsigned int) { return -ENODATA; }
int usb_detach_kernel_driver_np(usb_dev_handle*, int) { return -ENODATA; }

// The cast only meets libusb 0.1's signature; the text belongs to the simulator and must not be
// written to. A failed usb_open sets it, while other failures show only in their return codes.
char* usb_strerror(void) { return const_cast<char*>(V612Sim::get().lastError()); }

} // extern "C"
