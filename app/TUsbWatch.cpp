/*
 * Turns udev events about USB and sound devices into Qt signals. The constructor sets up a
 * filtered monitor and a socket notifier on its descriptor; the event loop then calls
 * readMonitor(), which empties the queue and sorts each event by subsystem. If the setup fails,
 * the object stays usable but receives no events, and monitor is null.
 */
#include "app/TUsbWatch.h"
#include <QSocketNotifier>
#include <libudev.h>

TUsbWatch::TUsbWatch(QObject* parent) : QObject(parent)
{
    ctx = udev_new();
    if (!ctx)
        return;
    monitor = udev_monitor_new_from_netlink(ctx, "udev");
    if (monitor && udev_monitor_filter_add_match_subsystem_devtype(monitor, "usb", "usb_device") >= 0 &&
        udev_monitor_filter_add_match_subsystem_devtype(monitor, "sound", nullptr) >= 0 &&
        udev_monitor_enable_receiving(monitor) >= 0) {
        const int fd = udev_monitor_get_fd(monitor);
        if (fd >= 0) {
            notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
            connect(notifier, &QSocketNotifier::activated, this, &TUsbWatch::readMonitor);
            return;
        }
    }
    if (monitor)
        udev_monitor_unref(monitor);
    monitor = nullptr;
}

TUsbWatch::~TUsbWatch()
{
    // The notifier goes first, because it watches a descriptor that the monitor closes when
    // released.
    delete notifier;
    if (monitor)
        udev_monitor_unref(monitor);
    if (ctx)
        udev_unref(ctx);
}

void TUsbWatch::readMonitor()
{
    // Drain every waiting event; the socket is non-blocking.
    while (udev_device* d = udev_monitor_receive_device(monitor)) {
        const char* sys = udev_device_get_subsystem(d);
        const bool sound = sys && qstrcmp(sys, "sound") == 0;
        // sys belongs to the device, so the comparison has to come before this release.
        udev_device_unref(d);
        if (sound)
            soundNotice();
        else
            notice();
    }
}

void TUsbWatch::notice()
{
    emit chgDev();
    emit chgSound();
}

void TUsbWatch::soundNotice()
{
    emit chgSound();
}
