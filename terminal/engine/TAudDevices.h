#pragma once
// The system's sound devices. Only the sound thread asks the sound system for them: a
// list costs tens of milliseconds (every backend is asked, ALSA reads its whole
// configuration), and a backend's calls may wait on the sound server.
// - In the sound thread, openings take the list kept from the last one for KeepMs (a
//   record loaded opens nine devices at once) and list afresh when it is older, when the
//   name they look for is not on it, or when the system reported a device change.
// - The windows take the names of the last list the sound thread published (names()):
//   a window asks for a fresh one (request()) and fills its list when listed() comes.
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

    // The GUI thread's side. The one notifier, made in the GUI thread at its first use.
    static TAudDevices* instance();
    // The device names of the last list the sound thread made, in the system's order;
    // empty until a list has come.
    static QStringList names(QAudio::Mode mode);
    static bool known();
    // The sound thread lists both directions afresh; listed() follows, in the GUI thread.
    static void request();
    // Forgets the kept lists: the next opening lists again (a device change).
    static void forget();
    // How many times the sound system has been asked for a list since the program
    // started (for the tests and the benchmarks).
    static int enumerations();

    // The sound thread's side: the kept list (listed afresh when older than KeepMs, or
    // when fresh is true), and the published names updated from it.
    static QList<QAudioDeviceInfo> list(QAudio::Mode mode, bool fresh = false);

signals:
    void listed();

private:
    TAudDevices() = default;
};
