#pragma once
// The controller's USB face as the link uses it: endpoints, the time-out of
// every kind of exchange, and the error codes of bulk transfers.
#include <cerrno>
#include <QtGlobal>

namespace Usb {

// Endpoints.
constexpr quint8 EpOut = 0x01;     // packets to the controller
constexpr quint8 EpIn = 0x81;      // replies
constexpr quint8 EpMonitor = 0x82; // monitor stream
constexpr quint8 EpBoot = 0x06;    // boot mode: the DSP image

// Time-outs of one transfer, in ms.
constexpr int CmdTimeout = 1000;   // header-only requests and requests with data
constexpr int XferTimeout = 5000;  // negotiation and the MCU relay
constexpr int SpiTimeout = 1000;   // SPI flash pass-through
constexpr int StreamTimeout = 100; // monitor reads and trace replies
constexpr int BootTimeout = 1000;  // boot-mode writes

// Bringing the link back in step after a reply that came late or did not
// echo its request: the controller's replies are read and dropped until a
// read brings nothing. The first read waits until DrainLateMs have passed
// since the fault (a reply late by up to that much is still caught), later
// ones DrainReadMs; the whole drain stops after DrainLimitMs.
constexpr int DrainReadMs = 100;
constexpr int DrainLateMs = 1000;
constexpr int DrainLimitMs = 3000;

} // namespace Usb

// Error codes of bulk transfers that mean the controller has left the bus.
// The Windows driver reports -5; libusb 0.1 on Linux returns the negative
// errno of the failed usbfs call: -ENODEV once the device is gone, -EIO or
// -EPIPE for a transfer cut by the removal, -ESHUTDOWN for one killed by it.
inline bool usbDeviceGone(int code)
{
    return code == -5 || code == -ENODEV || code == -EIO || code == -EPIPE || code == -ESHUTDOWN;
}
