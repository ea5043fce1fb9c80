#pragma once
// The system's sound devices. Asking the sound system for its devices costs tens of
// milliseconds each time (every backend is asked, ALSA reads its whole configuration),
// while devices come and go without a word (a PulseAudio sink loaded or unloaded, a
// network sink): so every opening of a device lists them afresh, except inside a batch,
// one action that opens many devices at once (the start-up's held devices, a record
// loaded, a new record built), which lists once per direction and keeps that list until
// it ends. A device window lists the devices afresh when it opens, and the main window
// has the kept lists forgotten when the system reports a device change.
// Process-wide, like the devices themselves; used from the GUI thread.
#include "terminal/engine/TAudServer.h"
#include <QAudio>
#include <QAudioDeviceInfo>
#include <QList>

class TAudDevices
{
public:
    // The devices of the mode in the system's order: inside a batch the list it keeps
    // (listed at its first use), outside one a fresh list.
    static QList<QAudioDeviceInfo> list(QAudio::Mode mode);
    // Lists the devices of the mode afresh; inside a batch the batch keeps the new list.
    static QList<QAudioDeviceInfo> refresh(QAudio::Mode mode);
    // Forgets both lists: the next list() asks the sound system again.
    static void forget();
    // How many times the sound system has been asked for a list since the program
    // started (for the tests and the benchmarks).
    static int enumerations();

    // A batch for as long as it lives; batches nest, and the lists go with the outermost.
    // It is also one round of questions to the sound server (a server that leaves one
    // unanswered is not waited for again in the same batch).
    class Batch
    {
    public:
        Batch();
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        TAudServer::Round round;
    };
};
