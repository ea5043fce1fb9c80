#pragma once
// One of ALSA's own devices (hw:…, ALSA's plugins, every device on a machine without a sound
// server) through the toolkit's ALSA backend, in a thread of its own: its calls may wait on
// whatever the plugin waits on, and they hold only that thread. The handle in the GUI thread
// never waits on it: a setting handed over while the thread is held comes to one opening
// of the newest when it returns. A device's thread that has not turned for HeldMs is held.
// - An output pulls the channel's jitter buffer; one that falls idle (an underrun: the
//   jitter buffer always gives frames) is counted and started again.
// - A device that does not open, or stops with an error, is closed and tried again after a
//   pause that doubles from RetryMs up to RetryMaxMs (many of ALSA's plugins on the list
//   never open on a given machine). It is said once, with what to do, and its opening
//   after that is said too. A new wish starts again from the shortest pause, and so does a
//   device that ran RetryMaxMs before it stopped.
// - The microphone is read in 20-ms frames into the engine's frame ring.
// - A name not on ALSA's kept list waits for the next list.
// Only ALSA's own devices come here, ALSA's "default" among them on a machine with no sound
// server (TAudDevices::serverExpected). Where a server is expected, the names that reach it
// through ALSA's plugins ("default", "pulse", "pipewire") go to the server's own layer, not
// here, also while it does not answer yet (ALSA's other plugins, lavrate, speex, upmix…, play
// on "plug:hw" unless configured otherwise): the toolkit's ALSA backend, when
// a device fails with an I/O error and cannot be opened again at once, as a plugin device
// whose server went away does, prepares the handle it no longer has, and libasound aborts
// on it. A hardware device that goes away answers "no device" instead, which the backend
// reports as a stop.
#include <QAudioFormat>
#include <QObject>
#include <QString>
#include <atomic>
#include <memory>
#include <mutex>

class QIODevice;
class QThread;
class TAudFrames;
class TSndAlsaWorker;

class TSndAlsa : public QObject
{
    Q_OBJECT
public:
    static constexpr int HeldMs = 2000;
    static constexpr int BeatMs = 200;
    static constexpr int RetryMs = 1000;
    static constexpr int RetryMaxMs = 30000;
    // How long the handle's destruction waits for a thread whose worker is done to end.
    static constexpr int EndMs = 200;

    struct Shared {
        std::mutex m;
        QString device;    // the newest wish
        bool due = false;  // a wish waits for the thread
        QIODevice* src = nullptr;
        TAudFrames* dst = nullptr;
        std::atomic<qint64> beat{0};
        std::atomic<bool> open{false}, running{false};
        std::atomic<int> underruns{0}, restarts{0}, bufferBytes{0};
        std::atomic<int> attempts{0}; // openings of the wished device tried since the wish
        std::atomic<qint64> bytes{0};
        std::atomic<bool> ended{false};
    };

    TSndAlsa(int channel, QIODevice* out, TAudFrames* in, const QAudioFormat& fmt);
    ~TSndAlsa() override; // hands the end to the thread; see end()

    void open(const QString& device); // nothing once the end is asked
    bool held() const;
    const Shared& shared() const { return *sh; }
    // The thread closes its device and ends; true when it did within ms. One held in a call
    // is left: it ends when the call returns, without the engine's buffers.
    bool end(int ms);

    // For the tests: called in the handle's destruction with the device's thread, before its
    // end is asked (false) and once the answer has been read (true).
    static inline void (*closeHook)(QThread* thread, bool endAsked) = nullptr;
    // For the tests: called in the device's thread before the toolkit's device of the channel
    // (-1: the microphone) is deleted.
    static inline void (*dropHook)(int channel) = nullptr;

signals:
    void mes(const QString text);
    void opened(int channel); // a device of the wished name opened

private:
    int channel;
    std::shared_ptr<Shared> sh;
    QThread* thread = nullptr;
    TSndAlsaWorker* worker = nullptr;
    bool ended = false;
};
