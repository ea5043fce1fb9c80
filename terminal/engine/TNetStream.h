#pragma once
// One RTP service stream of a terminal channel and the pure RTP/RTCP logic over it:
// receive statistics (RFC 3550 sequence, loss and jitter), the received RTCP
// sender information and report blocks, the RTP header and the sender report sent.
// No sockets here: the engine reads and writes the datagrams.
#include "config/ByteOrder.h"
#include <QtGlobal>

class QDateTime;
class TFifo;
struct TAudPkt;

struct TNetStream {
    quint32 svc = 0;            // service index 0..4, kept by clear()
    quint16 localPort = 0;      // local UDP port of the socket carrying the service
    quint16 remotePort = 0;     // controller's UDP port; 0: the service is idle
    quint8 rxPt = 0;            // payload type accepted: 96 + svc
    quint8 txPt = 0;            // payload type sent (destination target)
    quint32 rxSsrc = 0;         // SSRC the packets sent to us carry (chosen at random)
    quint32 rxPkts = 0;         // RTP packets received, duplicates included
    quint32 rxExtSeq = 0;       // extended highest sequence received
    quint32 rxLost = 0;         // sum of the sequence gaps
    quint32 rxBytes = 0;        // RTP bytes received, headers included
    quint32 lastTransit = 0;    // arrival stamp minus RTP timestamp of the newest packet
    quint32 jitter = 0;         // 16 x interarrival jitter, 1/65536 s
    quint32 rxPrior = 0;        // rxPkts at the previous sender report sent
    quint32 expPrior = 0;       // rxExtSeq at the previous sender report sent
    quint32 srArrival = 0;      // time-of-day stamp of the last sender report received; 0: none
    quint32 lastSr[5] = {};     // its NTP seconds, NTP fraction, RTP time, packets, octets
    quint32 txSeq = 0;          // sequence number of the next packet sent
    quint32 txSsrc = 0;         // SSRC written into what we send
    quint32 txPkts = 0;         // RTP packets sent
    quint32 txBytes = 0;        // their bytes, headers included
    quint32 lastRb[5] = {};     // last report block received, without its SSRC
    quint16 rtcpPeriod = 0;     // seconds between sender reports; 0: none
    quint16 rtcpCount = 0;      // seconds left to the next sender report

    void clear();               // everything but the service index
};

namespace TNetRtp {

constexpr int HeadBytes = 12;
constexpr int MaxDatagram = 1580;                  // longer datagrams are cut
constexpr int MaxPayload = MaxDatagram - HeadBytes; // 1568
constexpr int MaxAudioPayload = 512;
constexpr int SrBytes = 52;

// Index of the first stream (of five) that is not idle, whose remote port equals
// the socket's peer port and whose receive SSRC equals ssrc; -1 when none.
int findStream(const TNetStream* st, quint16 peerPort, quint32 ssrc);

// What a received datagram hands on: the stream it belongs to and its payload.
struct Delivery {
    int stream = -1;            // -1: nothing to deliver
    quint8 pt = 0;              // payload type (0, 8 or 96 for audio, 96 + i otherwise)
    quint32 ts = 0;             // RTP timestamp
    const quint8* payload = nullptr;
    int length = 0;
};

// Handles one datagram of n bytes (n <= MaxDatagram) read from a socket whose peer
// port is peerPort, arriving at the time-of-day stamp now: updates the statistics
// of the stream it belongs to and says what to deliver. RTCP only updates.
Delivery receive(TNetStream* st, quint16 peerPort, const quint8* d, int n, quint32 now);

// Puts what `receive` handed on into the stream's receive ring rx[stream]: the
// audio stream's as a TAudPkt record built in rec (payload type, timestamp,
// payload), the others' payload as it came.
void deliver(const Delivery& d, TAudPkt* rec, TFifo* const rx[5]);

// Statistics of an RTP packet of n bytes accepted on a stream; false for a repeat
// of the newest sequence number (counted, not delivered).
bool countRtp(TNetStream& s, const quint8* d, int n, quint32 now);

// Reads the first RTCP packet of a datagram that belongs to stream s.
void readRtcp(TNetStream& s, const quint8* d, int n, quint32 now);

// Writes the 12-byte RTP header of the next packet sent on s; advances the sequence.
void writeHeader(TNetStream& s, quint8* out, quint8 pt, quint32 ts);

// NTP time of our reports from the local date and time.
void ntpTime(const QDateTime& t, quint32* sec, quint32* frac);

// Fills the 52-byte sender report of s (one report block about the received stream)
// and moves the loss priors on. tod is the time-of-day stamp of t.
void senderReport(TNetStream& s, quint8* out, const QDateTime& t, quint32 tod);

using BigEndian::get16;
using BigEndian::get32;
using BigEndian::put16;
using BigEndian::put32;

} // namespace TNetRtp
