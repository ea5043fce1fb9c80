#pragma once
// The system's sound devices. The lists are made in the lists thread (the sound thread
// of TAudSoundThread), which feeds no device: a list costs tens of milliseconds (every
// backend is asked, ALSA reads its whole configuration), and a device's feeding must
// never wait for one.
// - Both directions are listed together and published together: the names the windows
//   take (names()) are never half a list, and listed() comes once for both.
// - A device's thread that opens a device takes the list kept from the last one for
//   KeepMs (a record loaded opens nine devices at once); when it is older, when the name
//   looked for is not on it, or when the system reported a device change, it asks the
//   lists thread for a fresh one and waits for it, at most ListWaitMs: that holds only
//   the device being opened. Requests that come while a list is being made are answered
//   by the next one made after them, once for all of them.
#include <QAudio>
#include <QAudioDeviceInfo>
#include <QList>
#include <QObject>
#include <QStringList>

class TAudDevices : public QObject
{
    Q_OBJECT
public:
    static constexpr int KeepMs = 1000;
    static constexpr int ListWaitMs = 3000;

    // The GUI thread's side. The one notifier, made in the GUI thread at its first use.
    static TAudDevices* instance();
    // The device names of the last list made, in the system's order; empty until a list
    // has come.
    static QStringList names(QAudio::Mode mode);
    static bool known(); // a list has come (both directions)
    // The lists thread lists both directions afresh; listed() follows, in the GUI thread.
    static void request();
    // Forgets the kept lists: the next opening lists again (a device change).
    static void forget();
    // How many times the sound system has been asked for a list of one direction since
    // the program started (for the tests and the benchmarks).
    static int enumerations();
    // For the tests: while held, no list is made or published; what was asked meanwhile
    // is answered when the hold ends (a device's thread waits at most ListWaitMs for it).
    static void holdLists(bool on);

    // A device's thread's side: the kept list, or a fresh one (see above).
    static QList<QAudioDeviceInfo> list(QAudio::Mode mode, bool fresh = false);

signals:
    void listed();

private:
    TAudDevices() = default;
};
