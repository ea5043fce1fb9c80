#pragma once
// The echo test of a simulated radio: while the terminal keys the radio's transmitter,
// the RTP packets it sends on the audio stream are kept (up to about ten seconds, in a
// buffer of fixed size); once it releases the key they go back to the terminal as the
// radio's received audio, on the radio's own audio stream (its sequence, time stamps
// and SSRC), each with the payload type it came with, one after the other at the pace
// of their length (20 ms a 160-byte G.711 frame). Frames still on their way when the
// key comes up are kept for a tenth of a second before the reply starts. Keying again
// ends a reply early and starts a new recording.
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class SimRadioPort;

class SimEcho : public QObject
{
    Q_OBJECT
public:
    static constexpr int MaxMs = 10000;        // what is kept of one transmission
    static constexpr int MaxFrameBytes = 960;  // 120 ms of G.711
    static constexpr int MaxFrames = 500;      // 10 s of 20-ms frames
    static constexpr int MaxBytes = MaxMs * 8; // 10 s of G.711 at 8 kHz
    static constexpr int TailMs = 100;

    explicit SimEcho(SimRadioPort& port, QObject* parent = nullptr);

    // Where the reply goes: from the radio's audio port to the terminal's, with the
    // SSRC the terminal named for the radio's audio stream (to 0: nowhere).
    void setStream(quint16 from, quint16 to, quint32 ssrc);
    void setTransmit(bool on);
    // A datagram that came in on the radio's audio port; kept while transmitting.
    void take(const QByteArray& datagram);
    // Forgets what was kept and stops a reply (the link went down).
    void reset();

    int kept() const { return count; }
    bool replying() const { return playing; }

private:
    struct Frame {
        int at; // in bytes[]
        quint16 len;
        quint16 samples;
        quint8 pt;
    };

    void startReply();
    void next();
    void sendFrame(const Frame& f, bool first);

    SimRadioPort& port;
    quint16 from = 0;
    quint16 to = 0;
    quint32 ssrc = 0;
    bool transmitting = false;
    bool playing = false;
    bool tail = false; // released: the last frames may still come in

    Frame frames[MaxFrames];
    char bytes[MaxBytes];
    char out[12 + MaxFrameBytes];
    int count = 0;
    int used = 0; // bytes kept
    int keptMs = 0;
    int playAt = 0; // next frame of the reply
    qint64 due = 0; // when it goes, on clock

    quint16 seq;      // of the last packet sent
    quint32 tsOrigin; // the stream's time stamp when the clock started
    quint32 tsNext;   // the time stamp after the last packet's samples
    QElapsedTimer clock;
    QTimer timer;
};
