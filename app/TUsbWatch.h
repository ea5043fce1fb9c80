#pragma once
// Follows USB devices arriving and leaving through udev and says so with chgDev().
// The main window hands each notice to the controller link, which looks for the
// controller again (it opens one that arrived and drops one that left). Sound devices
// coming and going, and every USB notice (a USB headset is both), are told with
// chgSound(): the kept lists of sound devices are then out of date.
#include <QObject>

class QSocketNotifier;
struct udev;
struct udev_monitor;

class TUsbWatch : public QObject
{
    Q_OBJECT
public:
    explicit TUsbWatch(QObject* parent = nullptr);
    ~TUsbWatch() override;

    // True while the udev monitor is listening (false where udev gives none).
    bool listening() const { return monitor != nullptr; }

    // One USB device event ("add", "remove", "bind", ...). Every action counts:
    // the link itself finds out what changed.
    void notice();
    // One event of a sound device.
    void soundNotice();

signals:
    void chgDev();
    void chgSound();

private slots:
    void readMonitor();

private:
    struct udev* ctx = nullptr;
    struct udev_monitor* monitor = nullptr;
    QSocketNotifier* notifier = nullptr;
};
