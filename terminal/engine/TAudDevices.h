#pragma once
// The system's sound devices, listed once and kept while nothing changed. Asking the
// sound system for its devices costs tens of milliseconds each time (every backend is
// asked, ALSA reads its whole configuration), so the audio engine opens every device
// from the kept list. A device window lists the devices afresh when it opens, and the
// main window has the lists forgotten when the system reports a device change.
// Process-wide, like the devices themselves; used from the GUI thread.
#include <QAudio>
#include <QAudioDeviceInfo>
#include <QList>

class TAudDevices
{
public:
    // The devices of the mode in the system's order: the kept list, or a fresh one
    // when none is kept.
    static QList<QAudioDeviceInfo> list(QAudio::Mode mode);
    // Lists the devices of the mode afresh and keeps the new list.
    static QList<QAudioDeviceInfo> refresh(QAudio::Mode mode);
    // Forgets both lists: the next list() asks the sound system again.
    static void forget();
    // How many times the sound system has been asked for a list since the program
    // started (for the tests and the benchmarks).
    static int enumerations();
};
