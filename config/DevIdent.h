#pragma once
#include <QtGlobal>
#include <cstddef>

#pragma pack(push, 1)
// The 28-byte identity a controller reports; host order in memory and files.
struct DevIdentRec {
    quint8 flags;       // bit 0: extended identifier
    quint8 type;        // 5 = V-612; word 0 of 0 = upgrade mode
    quint8 dspVer;      // minor << 4 | build
    quint8 dspMajor;
    quint16 dspChipId[4];
    quint16 dspDieId;
    quint8 mcuVer;      // minor << 4 | build
    quint8 mcuMajor;
    quint16 mcuUid[6];
};
#pragma pack(pop)
static_assert(sizeof(DevIdentRec) == 28, "DevIdentRec is 28 bytes");
static_assert(offsetof(DevIdentRec, dspChipId) == 4, "chip id at 4");
static_assert(offsetof(DevIdentRec, dspDieId) == 12, "die id at 12");
static_assert(offsetof(DevIdentRec, mcuVer) == 14, "MCU version at 14");
static_assert(offsetof(DevIdentRec, mcuUid) == 16, "MCU uid at 16");

// A view of one identity record; reports the default identity while detached.
class DevIdent
{
public:
    DevIdent() = default;
    explicit DevIdent(DevIdentRec* r) : rec(r) {}

    void clear() { rec = nullptr; }
    void set(DevIdentRec* r) { rec = r; }
    void setDefault();
    DevIdentRec* record() const { return rec; }

    quint8 type() const { return rec ? rec->type : 5; }
    quint8 dspMajor() const { return rec ? rec->dspMajor : 1; }
    quint8 dspMinor() const { return rec ? quint8(rec->dspVer >> 4) : 1; }
    quint8 dspBuild() const { return rec ? quint8(rec->dspVer & 0x0F) : 0; }
    const quint16* dspChipId() const { return rec ? rec->dspChipId : nullptr; }
    quint16 dspDieId() const { return rec ? rec->dspDieId : 0; }
    quint8 mcuMajor() const { return rec ? rec->mcuMajor : 1; }
    quint8 mcuMinor() const { return rec ? quint8(rec->mcuVer >> 4) : 1; }
    quint8 mcuBuild() const { return rec ? quint8(rec->mcuVer & 0x0F) : 0; }
    const quint16* mcuUid() const { return rec ? rec->mcuUid : nullptr; }

private:
    DevIdentRec* rec = nullptr;
};
