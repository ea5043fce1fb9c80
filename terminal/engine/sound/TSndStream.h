#pragma once
// One device on the sound server: a channel's loudspeaker, pulled from its jitter buffer,
// or the microphone, read in 20-ms frames into the engine's frame ring. The handle lives in
// the GUI thread and never waits: open() and close() leave the wish for the server's loop,
// which opens the stream when the server has the device and opens it again by its name
// after any loss. Its rules, in the loop's thread:
// - An output asks for StartBytes of buffer (the server's and ours together). An underrun of ours (the loop's thread came
//   late within LateSpanMs before it) grows the buffer by a frame, up to MaxBytes; an
//   underrun while our thread kept its pace is the server's and grows nothing; none counts
//   in the first StartUpMs of sound. A grown output that plays CalmMs without an underrun of
//   ours comes down by a frame. The stream is never made again for an underrun: only when
//   the server lost it.
// - The device by the name "default", "pulse" or "pipewire" is the server's default and
//   follows it when it changes.
// - The microphone's holes (sound the server lost) go on as silence, counted as lost.
#include <QString>
#include <atomic>
#include <memory>

class QIODevice;
class TAudFrames;
struct TSndNode;

class TSndStream
{
public:
    static constexpr int FrameBytes = 320;
    static constexpr int StartBytes = 640; // two frames
    static constexpr int MaxBytes = 3840;  // twelve frames
    static constexpr int StartUpMs = 150;
    static constexpr int CalmMs = 10000;
    static constexpr int LateMs = 40;
    static constexpr int LateSpanMs = 2000;

    enum class State {
        Closed,   // no device wanted
        Waiting,  // no server, or the server has no device of the name (yet)
        Opening,  // asked of the server
        Running,  // the server moves its sound
    };
    struct Info {
        State state = State::Closed;
        int bufferBytes = 0; // the output's buffer asked for
        int underruns = 0;   // ours, since the device opened
        int serverDry = 0;   // the server's
        int restarts = 0;    // streams made again after the server lost one
        int revived = 0;     // streams made again after moving nothing while the server answered
        int shrinks = 0;
        int opened = 0;      // streams that became ready, in all
        qint64 bytes = 0;    // sound moved
        qint64 lost = 0;     // the microphone's: bytes the server marked lost (holes), given as silence
    };

    // out: the output's source (the jitter buffer); in: the frame ring it fills.
    TSndStream(int channel, QIODevice* out, TAudFrames* in);
    ~TSndStream(); // the loop lets go of the buffers before this returns
    TSndStream(const TSndStream&) = delete;
    TSndStream& operator=(const TSndStream&) = delete;

    // The device by its name on the server, or a default name; an empty name closes.
    void open(const QString& device);
    void close() { open(QString()); }
    const QString& device() const { return wanted; }
    Info info() const;
    // The server's loop has taken the last wish and it stands: the device moves sound, or
    // waits for the server or for the device (for the tests).
    bool settled() const;
    const void* key() const; // what TSndServer::opened names it by
    // The least buffer and the calm spell of the outputs opened from now on.
    void setStart(int bytes);
    void setCalm(int ms);

private:
    std::shared_ptr<TSndNode> node;
    QString wanted;
};
