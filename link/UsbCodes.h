#pragma once
// Error codes of bulk transfers that mean the controller has left the bus.
// The Windows driver reports -5; libusb 0.1 on Linux returns the negative
// errno of the failed usbfs call: -ENODEV once the device is gone, -EIO or
// -EPIPE for a transfer cut by the removal, -ESHUTDOWN for one killed by it.
#include <cerrno>

inline bool usbDeviceGone(int code)
{
    return code == -5 || code == -ENODEV || code == -EIO || code == -EPIPE || code == -ESHUTDOWN;
}
