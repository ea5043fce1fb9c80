#pragma once
// The system's sound devices, as the windows list them and the engine finds them.
// - The sound server's sinks and sources come from the server's own context (TSndServer),
//   which follows the server: names, in the server's order, "default" first.
// - The toolkit's ALSA backend supplies the rest (ALSA's own devices and plugins), listed
//   in the lists thread, which feeds no device: a list costs tens of milliseconds (ALSA
//   reads its whole configuration). The toolkit's audio plugins are loaded without its
//   PulseAudio plugin, which would keep a connection of its own to the server. The toolkit
//   loads its plugins once: a process that uses the toolkit's PulseAudio backend itself
//   (a test's recorder) lists the toolkit's devices before the first request().
// - Both directions are published together: the names the windows take are never half a
//   list, and listed() comes once for both, each time either source changes.
// - Every request() takes a ticket, and is answered by an ALSA list begun after it.
// A list never waits in a device's path: the ALSA devices take the kept list, and one
// whose name is not on it waits for the next.
#include <QAudio>
#include <QAudioDeviceInfo>
#include <QList>
#include <QObject>
#include <QStringList>

class TAudDevices : public QObject
{
    Q_OBJECT
public:
    // The GUI thread's side. The one notifier, made in the GUI thread at its first use.
    static TAudDevices* instance();
    // The device names of the last lists, "default" first; empty until a list has come.
    static QStringList names(QAudio::Mode mode);
    static bool known(); // a list has come (both directions)
    // The lists thread lists ALSA's devices afresh; listed() follows, in the GUI thread.
    static void request();
    // A device change of the system: ALSA's devices are listed again.
    static void forget() { request(); }
    // How many times the sound system has been asked for a list of one direction since
    // the program started (for the tests and the benchmarks).
    static int enumerations();
    // For the tests: while held, no list is made or published; what was asked meanwhile
    // is answered when the hold ends.
    static void holdLists(bool on);

    // Any thread's: ALSA's own device of the name (cut to 64 characters) in the kept list.
    static bool alsaKnown();
    static bool alsaFind(QAudio::Mode mode, const QString& wanted, QAudioDeviceInfo* found);
    // Any thread's: a sound server is to be expected, though none may answer yet. One is
    // configured (TSndServer::configured(): one answered since the start, its socket is there,
    // or a host is named), or ALSA's kept list has a server's own plugin device ("pulse",
    // "pipewire"): the machine is set up for that server, which ALSA's "default" leads to
    // while it runs, and the program's devices wait for it rather than take ALSA's devices in
    // its place. Neither (no plugin of a server, no socket): the machine has no server, and
    // ALSA's devices are the only ones. A socket named that is not there counts as no server.
    static bool serverExpected();

signals:
    void listed();

private:
    TAudDevices() = default;
};
