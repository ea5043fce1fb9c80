#pragma once
// The statistics replies of the simulated controller, as the wire carries them
// (big-endian words, 32-bit values high word first), laid out as the controller's
// report pages read them:
//   DSP counters (Id 0 Op 5)       16 bytes: uptime, idle count, receive errors, overloads
//   MCU counters (Id 6 Op 2)       32 bytes: uptime, idle count, six error counters
//   PHY counters (Id 1 Op 3)       28 bytes: link state bits, six frame counters
//   network (Id 4 Op 2)           316 bytes: MAC, 16 ARP entries, IP, UDP, applications
//   IP channel (Id 4 Op 4)        the protocol word, then 70 bytes of LCP link or
//                                 540 bytes of TCP link and five RTP streams
//   jitter buffer (Id 9 Op 2)      16 bytes: jitter, mean load, decoded and lost frames
//   radio port (Id 7 Op 2)        516 bytes: mode, IP channels, buffers, then the words
//                                 of the port's mode (all of them for a DM radio)
// `ms` is how long the counters have run since the controller started or they were last
// reset, `up` the controller's uptime in seconds: traffic grows with `ms`, loads, levels
// and voltages wander a little with it.
#include <QByteArray>
#include <QtGlobal>

namespace v612::reports {

QByteArray dsp(qint64 ms, quint32 up);
QByteArray mcu(qint64 ms, quint32 up);
QByteArray phy(qint64 ms);
QByteArray net(qint64 ms);
// protocol 0: LCP; anything else: TCP control link with RTP streams.
QByteArray netCh(int ch, int protocol, qint64 ms);
QByteArray jitter(int ch, qint64 ms);
// mode 0 audio transit, 1 radio on I/O lines, 2 GM radio, 3 DM radio, 4 repeater.
QByteArray port(int port, int mode, qint64 ms);

} // namespace v612::reports
