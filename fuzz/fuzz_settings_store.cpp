// A configuration record that passes the file check (its CRC is easy to forge)
// loaded into one settings window and stored back, as the operator's "Сохранить"
// does; then the stored record loaded into a second window of the same kind and
// stored again. The rules:
//   - a window writes its own block and nothing else of the record;
//   - a refused store of a window on a working copy leaves the record as it was;
//   - what a window stored is acceptable to it: the second store is not refused
//     and changes nothing (a value out of its range would come back changed);
//   - every list of the second window shows one of its entries (a stored value
//     no entry stands for is out of range); the PHY window's list only shows a
//     register whose hexadecimal field is what it stores, and is left out.
// Level 0 is the pass that builds a new record: its defaults are then opened at
// level 10, must be accepted there, and follow the same rules (a first store
// may still change them: some windows show a default rounded, or rebuild words
// that have no field).
//
// Input: byte 0 picks the window (% 18), byte 1 the level (% 7: 0, 1, 2, 3, 8, 9,
// 10; after level 0 both windows use level 10), byte 2 the port or channel; then
// the window's block, then the rest of the record from byte 8 on, in order (short
// input leaves zeros; the CRC and kind are set so that the check passes).
#include "config/CfgFileCheck.h"
#include "config/DevFile.h"
#include "config/DevIdent.h"
#include "config/TCrc16.h"
#include "config/TermFile.h"
#include "settings/audio/WDevCodecInp.h"
#include "settings/audio/WDevCodecOut.h"
#include "settings/audio/WDevDecoder.h"
#include "settings/audio/WDevNtEncoder.h"
#include "settings/audio/WDevNtRecoder.h"
#include "settings/audio/WDevRadio.h"
#include "settings/network/WCodec.h"
#include "settings/network/WDevBoard.h"
#include "settings/network/WDevNetNt.h"
#include "settings/network/WDevNetNtArp.h"
#include "settings/network/WDevNetNtMux.h"
#include "settings/network/WMac.h"
#include "settings/network/WPhy.h"
#include "terminal/engine/windows/WAudCfgWin.h"
#include "terminal/engine/windows/WTermNetCfg.h"
#include "widgets/Prompter.h"
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

void check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "fuzz_settings_store: %s\n", what);
        std::abort();
    }
}

// Boxes are answered as by Escape and counted; no dialog is ever shown.
class QuietPrompter : public Prompter
{
public:
    int ask(QWidget*, Icon, const QString&, const QString&, const QStringList&, int escapeIndex) override
    {
        return escapeIndex;
    }
    void tell(QWidget*, Icon, const QString&, const QString&) override {}
    QString openFile(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString saveFile(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
};

void app()
{
    static int argc = 1;
    static char name[] = "fuzz_settings_store";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* a = [] {
        auto* q = new QApplication(argc, argv); // lives until the process ends
        // No plugins from here on: no sound device by any name, as on a machine
        // without sound, and a look-up costs nothing.
        QCoreApplication::setLibraryPaths(QStringList());
        static QuietPrompter quiet;
        Prompter::install(&quiet);
        return q;
    }();
    Q_UNUSED(a);
}

union Record {
    DevFile dev;
    TermFile term;
    char bytes[DevFileSize];
};

// What a window is built on, where its block lies in the record, and how it stores.
struct Win {
    bool dev;
    int count; // ports or channels
    size_t (*offset)(int index);
    size_t size;
    bool copy;  // a refused store leaves the block as it was
    bool lists; // its lists stand for the stored values (not views of a raw register field)
    QWidget* (*build)(Record& r, DevIdent* ident, int index, int level);
};

constexpr size_t radio(int i)
{
    return offsetof(DevFile, radioPort) + size_t(i) * sizeof(RadioPortCfg);
}

#define DEVAT(field, type) [](int i) { return offsetof(DevFile, field) + size_t(i) * sizeof(type); }
#define TERMAT(field, type) [](int i) { return offsetof(TermFile, field) + size_t(i) * sizeof(type); }

const Win wins[] = {
    {true, 2, [](int i) { return radio(i); }, sizeof(RadioPortCfg), true, true,
     [](Record& r, DevIdent*, int i, int l) -> QWidget* { return new WDevRadio(nullptr, &r.dev.radioPort[i], i, l); }},
    {true, 2, DEVAT(codecInp, CodecInpCfg), sizeof(CodecInpCfg), true, true,
     [](Record& r, DevIdent*, int i, int l) -> QWidget* {
         return new WDevCodecInp(nullptr, i, &r.dev.codecInp[i], l);
     }},
    {true, 2, DEVAT(codecOutLine, CodecOutCfg), sizeof(CodecOutCfg), false, true,
     [](Record& r, DevIdent*, int i, int l) -> QWidget* {
         return new WDevCodecOutL(nullptr, i, &r.dev.codecOutLine[i], l);
     }},
    {true, 2, DEVAT(codecOutHp, CodecOutCfg), sizeof(CodecOutCfg), false, true,
     [](Record& r, DevIdent*, int i, int l) -> QWidget* {
         return new WDevCodecOutH(nullptr, i, &r.dev.codecOutHp[i], l);
     }},
    {true, 2, DEVAT(encoderFwd, EncoderCfg), sizeof(EncoderCfg), true, true,
     [](Record& r, DevIdent*, int i, int l) -> QWidget* {
         return new WDevNtEncoder(nullptr, nullptr, &r.dev.encoderFwd[i], i, l);
     }},
    {true, 2, DEVAT(encoderBack, EncoderCfg), sizeof(EncoderCfg), true, true,
     [](Record& r, DevIdent*, int i, int l) -> QWidget* {
         return new WDevNtEncoderBack(nullptr, nullptr, &r.dev.encoderBack[i], i, l);
     }},
    {true, 8, DEVAT(decoder, DecoderCfg), sizeof(DecoderCfg), true, true,
     [](Record& r, DevIdent*, int i, int l) -> QWidget* {
         return new WDevDecoder(nullptr, nullptr, &r.dev.decoder[i], i, l);
     }},
    // The recorder's three blocks lie together: both audio blocks, then the control block.
    {true, 1, DEVAT(recoderAud, RecoderAudCfg), 2 * sizeof(RecoderAudCfg) + sizeof(RecoderCtrlCfg), true, true,
     [](Record& r, DevIdent*, int, int l) -> QWidget* {
         return new WDevNtRecoder(nullptr, &r.dev.recoderCtrl, &r.dev.recoderAud[0], &r.dev.recoderAud[1], l);
     }},
    {true, 1, DEVAT(arp, ArpCfg), sizeof(ArpCfg), false, true,
     [](Record& r, DevIdent*, int, int l) -> QWidget* { return new WDevNetNtArp(nullptr, &r.dev.arp, l); }},
    {true, 8, DEVAT(netCh, NetChCfg), sizeof(NetChCfg), true, true,
     [](Record& r, DevIdent*, int i, int l) -> QWidget* {
         return new WDevNetNt(nullptr, &r.dev.netCh[i], quint8(i), l);
     }},
    {true, 1, DEVAT(netCh, NetChCfg), NetChCount * sizeof(NetChCfg), false, true,
     [](Record& r, DevIdent*, int, int l) -> QWidget* { return new WDevNetNtMux(nullptr, &r.dev.netCh[0], l); }},
    {true, 1, DEVAT(mac, MacCfg), sizeof(MacCfg), true, true,
     [](Record& r, DevIdent* id, int, int l) -> QWidget* { return new WMac(nullptr, id, &r.dev.mac, l, false); }},
    {true, 1, DEVAT(phy, PhyCfg), sizeof(PhyCfg), true, false,
     [](Record& r, DevIdent* id, int, int l) -> QWidget* { return new WPhy(nullptr, id, &r.dev.phy, l, false); }},
    {true, 1, DEVAT(codecInit, CodecInitCfg), sizeof(CodecInitCfg), true, true,
     [](Record& r, DevIdent*, int, int l) -> QWidget* { return new WCodec(&r.dev.codecInit, l); }},
    {true, 1, DEVAT(board, BoardCfg), sizeof(BoardCfg), false, true,
     [](Record& r, DevIdent* id, int, int l) -> QWidget* { return new WDevBoard(nullptr, id, &r.dev.board, l); }},
    {false, 8, TERMAT(net, TTermNetCfg), sizeof(TTermNetCfg), true, true,
     [](Record& r, DevIdent*, int i, int l) -> QWidget* { return new WTermNetCfg(nullptr, &r.term.net[i], i, l); }},
    {false, 1, TERMAT(audInp, TAudInpCfg), sizeof(TAudInpCfg), true, true,
     [](Record& r, DevIdent*, int, int l) -> QWidget* { return new WAudInp(nullptr, &r.term.audInp, l); }},
    {false, 8, TERMAT(audOut, TAudOutCfg), sizeof(TAudOutCfg), true, true,
     [](Record& r, DevIdent*, int i, int l) -> QWidget* { return new WAudOut(nullptr, &r.term.audOut[i], l); }},
};
constexpr int WinCount = int(sizeof wins / sizeof wins[0]);

// The operator's "Сохранить" (the board window stores on its one button); true when
// the window reports the block saved.
bool store(QWidget* w)
{
    bool saved = false;
    auto done = [&saved](const QString&, bool s) { saved = s; };
    if (auto* s = qobject_cast<WSettingsWin*>(w)) {
        QObject::connect(s, &WSettingsWin::reqClose, done);
        s->Save();
    } else if (auto* m = qobject_cast<WMac*>(w)) {
        QObject::connect(m, &WMac::reqClose, done);
        m->Save();
    } else if (auto* p = qobject_cast<WPhy*>(w)) {
        QObject::connect(p, &WPhy::reqClose, done);
        p->Save();
    } else if (auto* c = qobject_cast<WCodec*>(w)) {
        QObject::connect(c, &WCodec::reqClose, done);
        c->Save();
    } else if (auto* b = qobject_cast<WDevBoard*>(w)) {
        QObject::connect(b, &WDevBoard::reqClose, done);
        b->Quit();
    }
    return saved;
}

// Forges the CRC and kind, and puts the record through the check the program runs on a file.
void seal(Record& r, bool dev)
{
    static const TCrc16 crc;
    const int n = dev ? DevFileSize : TermFileSize;
    r.dev.kind = dev ? CfgKindDev : CfgKindTerm;
    r.dev.crc = crc.Calc(r.bytes + 2, n - 2);
    CfgFileCheck c(crc);
    c.feed(r.bytes, n);
    check(c.verdict() == CfgFileCheck::Good, "file check");
}

void outsideKept(const Record& r, const Record& before, int n, size_t at, size_t size)
{
    for (int k = 0; k < n; ++k)
        if (size_t(k) < at || size_t(k) >= at + size)
            check(r.bytes[k] == before.bytes[k], "a byte outside the window's block changed");
}

void destroy(QWidget* w)
{
    delete w;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    app();
    static const int levels[] = {0, 1, 2, 3, 8, 9, 10};
    const Win& win = wins[data[0] % WinCount];
    const int level = levels[data[1] % 7];
    const int index = data[2] % win.count;
    const int n = win.dev ? DevFileSize : TermFileSize;
    const size_t at = win.offset(index);

    // The block first, then the rest of the record around it.
    static Record r;
    std::memset(&r, 0, sizeof r);
    const uint8_t* in = data + 3;
    size_t left = size - 3;
    const size_t head = left < win.size ? left : win.size;
    std::memcpy(r.bytes + at, in, head);
    in += head;
    left -= head;
    for (int k = 8; k < n && left > 0; ++k) {
        if (size_t(k) >= at && size_t(k) < at + win.size)
            continue;
        r.bytes[k] = char(*in++);
        --left;
    }
    seal(r, win.dev);
    DevIdent ident(&r.dev.ident);

    // Level 0 writes the defaults, which are then what the operator opens at level 10.
    static Record before;
    std::memcpy(&before, &r, sizeof r);
    int openLevel = level;
    if (level == 0) {
        destroy(win.build(r, &ident, index, 0));
        outsideKept(r, before, n, at, win.size);
        std::memcpy(&before, &r, sizeof r);
        openLevel = 10;
    }
    QWidget* first = win.build(r, &ident, index, openLevel);
    const bool saved = store(first);
    destroy(first);
    outsideKept(r, before, n, at, win.size);
    check(saved || level != 0, "the defaults refused");
    if (!saved) {
        if (win.copy)
            check(std::memcmp(&r, &before, sizeof r) == 0, "a refused store changed the block");
        return 0;
    }

    static Record stored;
    std::memcpy(&stored, &r, sizeof r);
    QWidget* second = win.build(r, &ident, index, openLevel);
    if (win.lists)
        for (const QComboBox* box : second->findChildren<QComboBox*>())
            check(box->count() == 0 || box->currentIndex() >= 0, "a stored value no list entry stands for");
    check(store(second), "the stored block refused");
    destroy(second);
    for (int k = 0; k < n; ++k)
        if (r.bytes[k] != stored.bytes[k]) {
            std::fprintf(stderr, "fuzz_settings_store: block byte %d: %02x stored, %02x stored again\n",
                         int(k - int(at)), quint8(stored.bytes[k]), quint8(r.bytes[k]));
            check(false, "a second store changed the block");
        }
    return 0;
}
