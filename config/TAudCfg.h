#pragma once
// The terminal's audio settings records, kept in the terminal configuration
// file and handed to the audio engine by value. Little-endian, packed.
#include <QString>
#include <QtGlobal>
#include <cstddef>

constexpr int TAudNameMax = 64; // UTF-16 code units of a device name

// One audio frame: 20 ms of 8 kHz mono 16-bit PCM.
constexpr int AudFrameSamples = 160;
constexpr int AudFrameBytes = 320;

#pragma pack(push, 1)
// Loudspeaker settings of one channel (136 bytes).
struct TAudOutCfg {
    quint16 nameLen;            // characters of the device name, 0..64
    quint16 name[TAudNameMax];  // output device name; only the first nameLen count
    quint16 flags;              // bit 0: adaptive jitter-buffer depth (else fixed)
    quint16 buffer;             // fixed depth, or the adaptive limit, in 20-ms frames
    quint16 spare;

    QString deviceName() const;
    // Writes the first 64 characters of `n`; the code units behind them keep what they held.
    void setDeviceName(const QString& n);
};

// Microphone settings (146 bytes).
struct TAudInpCfg {
    quint16 nameLen;            // characters of the device name, 0..64
    quint16 name[TAudNameMax];  // input device name; only the first nameLen count
    quint16 vox;                // bit 0: voice switch on
    quint16 voxOnLevel;         // switch-on level, 32767 = full scale
    quint16 voxOnTime;          // switch-on time in 5-ms windows
    quint16 voxOffLevel;        // switch-off level, as voxOnLevel
    quint16 voxOffTime;         // switch-off time, as voxOnTime
    quint16 mode;               // bit 0: send only while a PTT is pressed (else always)
    quint16 coding;             // 11 A-law, 12 mu-law, 10 (or anything else) framed linear
    quint16 packet;             // packet duration in 20-ms frames; 0 sends nothing

    QString deviceName() const;
    void setDeviceName(const QString& n);
};
#pragma pack(pop)

static_assert(sizeof(TAudOutCfg) == 136, "TAudOutCfg is 136 bytes");
static_assert(offsetof(TAudOutCfg, name) == 2, "name");
static_assert(offsetof(TAudOutCfg, flags) == 130, "flags");
static_assert(offsetof(TAudOutCfg, buffer) == 132, "buffer");
static_assert(offsetof(TAudOutCfg, spare) == 134, "spare");
static_assert(sizeof(TAudInpCfg) == 146, "TAudInpCfg is 146 bytes");
static_assert(offsetof(TAudInpCfg, name) == 2, "name");
static_assert(offsetof(TAudInpCfg, vox) == 130, "vox");
static_assert(offsetof(TAudInpCfg, voxOnLevel) == 132, "voxOnLevel");
static_assert(offsetof(TAudInpCfg, voxOnTime) == 134, "voxOnTime");
static_assert(offsetof(TAudInpCfg, voxOffLevel) == 136, "voxOffLevel");
static_assert(offsetof(TAudInpCfg, voxOffTime) == 138, "voxOffTime");
static_assert(offsetof(TAudInpCfg, mode) == 140, "mode");
static_assert(offsetof(TAudInpCfg, coding) == 142, "coding");
static_assert(offsetof(TAudInpCfg, packet) == 144, "packet");

// Bits of TAudOutCfg::flags, TAudInpCfg::vox and TAudInpCfg::mode.
constexpr quint16 AudOutAdaptive = 0x0001;
constexpr quint16 AudInpVoxOn = 0x0001;
constexpr quint16 AudInpPttOnly = 0x0001;

// Defaults of the settings windows' "Сброс" (the device is the system's first).
constexpr quint16 AudOutDefFlags = 0;         // fixed depth
constexpr quint16 AudOutDefBuffer = 12;       // 240 ms
constexpr quint16 AudOutEngineBuffer = 100;   // the engine's own start value, 2000 ms
constexpr quint16 AudInpDefMode = AudInpPttOnly;
constexpr quint16 AudInpDefVox = 0;
constexpr quint16 AudInpDefCoding = 12;       // mu-law
constexpr quint16 AudInpDefPacket = 1;        // 20 ms
constexpr quint16 AudInpDefVoxOnLevel = 328;  // 10 mV of 1000
constexpr quint16 AudInpDefVoxOnTime = 12;    // 60 ms
constexpr quint16 AudInpDefVoxOffLevel = 328;
constexpr quint16 AudInpDefVoxOffTime = 20;   // 100 ms

// Both records keep the device name alike; packed members are read one code
// unit at a time, so no pointer to a packed field is ever formed.
template <class Cfg>
QString audCfgName(const Cfg& c)
{
    const int n = c.nameLen > TAudNameMax ? TAudNameMax : int(c.nameLen);
    QString s(n, QChar());
    for (int i = 0; i < n; ++i)
        s[i] = QChar(c.name[i]);
    return s;
}

template <class Cfg>
void audCfgSetName(Cfg& c, const QString& n)
{
    const int len = n.size() > TAudNameMax ? TAudNameMax : n.size();
    for (int i = 0; i < len; ++i)
        c.name[i] = n.at(i).unicode();
    c.nameLen = quint16(len);
}

inline QString TAudOutCfg::deviceName() const { return audCfgName(*this); }
inline void TAudOutCfg::setDeviceName(const QString& n) { audCfgSetName(*this, n); }
inline QString TAudInpCfg::deviceName() const { return audCfgName(*this); }
inline void TAudInpCfg::setDeviceName(const QString& n) { audCfgSetName(*this, n); }
