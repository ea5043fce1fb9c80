// A terminal record (*.tcd) that passes the file check - its CRC is easy to
// forge - handed to both engines as the program hands it at start: every
// channel's network block through the network engine's setCfg, every audio
// output block and the audio input block through the audio engine's, then
// received audio records through the rings the audio engine decodes with
// those settings, and the reports of both engines.
//
// Input: the 2180 bytes of the record (short input is padded with zeros; the
// CRC and kind words are set so that the check passes), then records of
// [channel][length][bytes] put into the channel's received-audio ring.
// The network engine's channels are configured but not run: a run would
// bind and connect to the addresses in the record.
#include "config/CfgFileCheck.h"
#include "config/TCrc16.h"
#include "config/TTermFifoSet.h"
#include "config/TermFile.h"
#include "terminal/engine/TThreadAud.h"
#include "terminal/engine/TThreadNet.h"
#include <QCoreApplication>
#include <QStringList>
#include <cstdlib>
#include <cstring>

namespace {
void check(bool ok)
{
    if (!ok)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_term_record";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    // No plugins: the audio engine finds no device by any name, as on a
    // machine without sound, and a look-up costs nothing.
    static const bool noPlugins = [] {
        QCoreApplication::setLibraryPaths(QStringList());
        return true;
    }();
    (void)noPlugins;
    static const TCrc16 crc;

    TermFile f;
    std::memset(&f, 0, sizeof f);
    const size_t head = size < sizeof f ? size : sizeof f;
    std::memcpy(&f, data, head);
    f.kind = CfgKindTerm;
    f.crc = crc.Calc(reinterpret_cast<const char*>(&f) + 2, TermFileSize - 2);
    CfgFileCheck fileCheck(crc);
    fileCheck.feed(reinterpret_cast<const char*>(&f), sizeof f);
    check(fileCheck.verdict() == CfgFileCheck::Good);

    TTermFifoSet fifos;
    TThreadNet net(nullptr, &fifos);
    TThreadAud aud(nullptr, &fifos);
    for (quint8 c = 0; c < 8; ++c) {
        net.setCfg(c, f.net[c]);
        aud.setOutCfg(c, f.audOut[c]);
        aud.setRun(c, true);
    }
    aud.setInpCfg(f.audInp);

    // Received audio as the network engine puts it; each put runs the decoder.
    size_t at = head;
    while (at + 2 <= size) {
        const int ch = data[at] % 8;
        size_t n = data[at + 1];
        at += 2;
        n = n < size - at ? n : size - at;
        fifos[TTermFifoSet::audRx(ch)].Put(data + at, quint16(n));
        at += n;
    }
    static quint8 rec[4096];
    quint16 len = 0;
    for (quint8 c = 0; c < 8; ++c) {
        net.reqRep(c);
        aud.reqRep(c);
        while (fifos[TTermFifoSet::netRep(c)].Get(rec, &len, sizeof rec)) {
        }
        while (fifos[TTermFifoSet::audRep(c)].Get(rec, &len, sizeof rec)) {
        }
        while (fifos[TTermFifoSet::outMon(c)].Get(rec, &len, sizeof rec)) {
        }
    }
    return 0;
}
