#pragma once
// The microphone's device, in the device's thread: the toolkit's input from its opening to
// its closing, read in 20-ms frames into the engine's frame ring, and the rules that keep
// it recording: a stream that fails or stays silent is started again.
#include "config/TAudCfg.h"
#include <QAudio>
#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>

class QAudioInput;
class QIODevice;
class QTimer;
class TAudFrames;
class TAudSound;

struct TAudInpView {
    std::atomic<bool> open{false};
    std::atomic<bool> streaming{false}; // started, its stream there
};

class TAudInpDev : public QObject
{
public:
    // An open input that has given nothing for this long is started again; one that does
    // not start closes. A monitor source can take two seconds to give its first bytes. One
    // whose source the server holds suspended, or whose server does not answer, is not
    // dead: it is left as it is and asked for again after the same time.
    static constexpr int SilentMs = 5000;

    TAudInpDev(TAudSound* owner, TAudFrames* frames, TAudInpView* view);
    ~TAudInpDev() override;

    void setDevice(const QString& name)
    {
        device = name;
        byName.clear();
    }
    bool reachByName(); // as an output's
    bool reachedByName() const { return !byName.isEmpty(); }
    const QString& deviceName() const { return device; }
    enum class Opened { Yes, No, Wait };
    Opened open(bool retry);
    void close();
    bool isOpen() const { return inp != nullptr; }
    bool onServer() const { return inp && (!pulse.isEmpty() || viaServer); }
    bool there();
    void gone(bool wait = false);

private:
    bool start(bool opening); // opening: a failure is the opening's, not the device's going
    bool restart();
    void read();
    void onState(QAudio::State state);
    void publish();
    QByteArray serverName() const;

    TAudSound* owner;
    TAudFrames* frames;
    TAudInpView* view;
    QString device;
    QAudioInput* inp = nullptr;
    QByteArray pulse;       // the PulseAudio source it reads; empty for another backend
    QByteArray byName;      // the server's source it reads through ALSA's "pulse"; empty: not so
    bool viaServer = false; // ALSA's own device that records through the sound server
    // The backend's stream of the started input. The backend frees it itself when it stops,
    // also on its own when its server goes away: it is never used once freed.
    QPointer<QIODevice> stream;
    bool starting = false;
    int startTries = 0; // tries again of an opening whose start the server refused
    static constexpr int StartTries = 4; // 30, 60, 120 and 240 ms apart
    static constexpr int StartRetryMs = 30;
    qint16 frame[AudFrameSamples] = {};
    int fill = 0;        // bytes of the frame already read
    int missing = AudFrameBytes;
    int idleReads = 0;   // readyRead calls in a row that read nothing
    QElapsedTimer heard; // since the input's start or the last bytes it gave
    QTimer* watchdog;    // runs while it is open: one that gives nothing is started again
};
