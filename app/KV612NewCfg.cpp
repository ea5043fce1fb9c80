// New configurations: every settings window of a record, built on its block with
// level 0, writes its defaults there and closes unseen; the pass runs them in a fixed
// order. A window joins the pass with one line in its list.
#include "app/KV612.h"
#include "widgets/Prompter.h"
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
#include "terminal/engine/sound/TAudDevices.h"
#include "terminal/engine/windows/WAudCfgWin.h"
#include "terminal/engine/windows/WTermNetCfg.h"
#include <vector>

namespace {
// How often a step runs: once, for each radio port, for each IP channel. Consecutive
// steps of the same kind run together for each port or channel in turn.
enum Loop { Once, PerPort, PerChannel };

template <class Record>
struct NewCfgStep {
    Loop loop;
    void (*build)(KV612& mw, Record& f, int index);
};

// The controller record, in this order.
const std::vector<NewCfgStep<DevFile>> devSteps = {
    {Once, [](KV612&, DevFile& f, int) { delete new WCodec(&f.codecInit, 0); }},
    {PerPort, [](KV612& mw, DevFile& f, int p) { delete new WDevRadio(&mw, &f.radioPort[p], p, 0); }},
    {PerPort,
     [](KV612& mw, DevFile& f, int p) { delete new WDevNtEncoder(&mw, mw.link(), &f.encoderFwd[p], p, 0); }},
    {PerPort,
     [](KV612& mw, DevFile& f, int p) {
         delete new WDevNtEncoderBack(&mw, mw.link(), &f.encoderBack[p], p, 0);
     }},
    {PerPort, [](KV612& mw, DevFile& f, int p) { delete new WDevCodecInp(&mw, p, &f.codecInp[p], 0); }},
    {PerPort, [](KV612& mw, DevFile& f, int p) { delete new WDevCodecOutL(&mw, p, &f.codecOutLine[p], 0); }},
    {PerPort, [](KV612& mw, DevFile& f, int p) { delete new WDevCodecOutH(&mw, p, &f.codecOutHp[p], 0); }},
    {PerPort, [](KV612& mw, DevFile&, int p) { mw.loadRadMode(p); }}, // the mode the radio-port window wrote
    {PerChannel,
     [](KV612& mw, DevFile& f, int c) { delete new WDevDecoder(&mw, mw.link(), &f.decoder[c], c, 0); }},
    {PerChannel, [](KV612& mw, DevFile& f, int c) { delete new WDevNetNt(&mw, &f.netCh[c], quint8(c), 0); }},
    {Once, [](KV612& mw, DevFile& f, int) { delete new WDevNetNtArp(&mw, &f.arp, 0); }},
    {Once, [](KV612& mw, DevFile& f, int) { delete new WDevNetNtMux(&mw, &f.netCh[0], 0); }},
    {Once, [](KV612& mw, DevFile& f, int) { delete new WMac(mw.link(), mw.ident(), &f.mac, 0, false); }},
    {Once, [](KV612& mw, DevFile& f, int) { delete new WPhy(mw.link(), mw.ident(), &f.phy, 0, false); }},
    {Once,
     [](KV612& mw, DevFile& f, int) {
         delete new WDevNtRecoder(&mw, &f.recoderCtrl, &f.recoderAud[0], &f.recoderAud[1], 0);
     }},
    {Once, [](KV612& mw, DevFile& f, int) { delete new WDevBoard(&mw, mw.ident(), &f.board, 0); }},
};

// The terminal record, in this order.
const std::vector<NewCfgStep<TermFile>> termSteps = {
    {PerChannel,
     [](KV612& mw, TermFile& t, int c) {
         delete new WTermNetCfg(&mw, &t.net[c], c, 0);
         emit mw.setNetCfg(quint8(c), t.net[c]);
     }},
    {PerChannel,
     [](KV612& mw, TermFile& t, int c) {
         delete new WAudOut(&mw, &t.audOut[c], 0);
         emit mw.setAudOutCfg(quint8(c), t.audOut[c]);
     }},
    {Once,
     [](KV612& mw, TermFile& t, int) {
         delete new WAudInp(&mw, &t.audInp, 0);
         emit mw.setAudInpCfg(t.audInp);
     }},
};

constexpr quint16 AllNewDevices = 0x1FF; // eight loudspeakers and the microphone
constexpr quint16 MicBit = 1u << KV612::MicDevice;

// Once for a new record whose first device of a direction is none: the system has none.
void sayNoDevices(KV612& mw, bool out, bool inp)
{
    if (out && inp)
        emit mw.mes(QStringLiteral("Звуковые устройства не найдены: в новой конфигурации не заданы устройства "
                                   "вывода и ввода"));
    else if (out)
        emit mw.mes(QStringLiteral("Устройства вывода звука не найдены: в новой конфигурации не задано устройство "
                                   "вывода"));
    else if (inp)
        emit mw.mes(QStringLiteral("Устройства ввода звука не найдены: в новой конфигурации не задано устройство "
                                   "ввода"));
}

template <class Record>
void runSteps(KV612& mw, Record& record, const std::vector<NewCfgStep<Record>>& steps)
{
    const size_t N = steps.size();
    for (size_t i = 0; i < N;) {
        size_t end = i;
        while (end < N && steps[end].loop == steps[i].loop)
            ++end;
        const int count = steps[i].loop == PerPort ? 2 : steps[i].loop == PerChannel ? 8 : 1;
        for (int index = 0; index < count; ++index)
            for (size_t s = i; s < end; ++s)
                steps[s].build(mw, record, index);
        i = end;
    }
}
} // namespace

void KV612::create()
{
    const int answer = Prompter::get()->ask(
        this, Prompter::Question, windowTitle(), QStringLiteral("Создать новую конфигурацию ?"),
        {QStringLiteral("Контроллера"), QStringLiteral("Терминала"), QStringLiteral("Отмена")}, 1);
    if (answer == 0)
        createCfgDev();
    else if (answer == 1)
        newCfgTerm();
}

void KV612::createCfgDev()
{
    if (devCfg.kind == CfgKindDev)
        shutCfgDev();
    devCfg.kind = CfgKindDev;
    devIdent.set(&devCfg.ident);
    devIdent.setDefault();
    newCfgDev(&devIdent, &devCfg);
    treeDev(true);
}

void KV612::newCfgDev(DevIdent* ident, DevFile* record)
{
    Q_UNUSED(ident); // already attached to the record's identity block
    runSteps(*this, *record, devSteps);
    emit mes(QStringLiteral("Создана новая конфигурация контроллера") + QStringLiteral(" ") + QStringLiteral("V-612"));
}

void KV612::newCfgTerm()
{
    if (termCfg.kind == CfgKindTerm)
        shutCfgTerm();
    termCfg.kind = CfgKindTerm;
    termCfg.mark1 = 1;
    termCfg.mark0 = 16;
    // The windows' default devices are the first of the list the lists thread made last.
    // Before it has made any, the record takes them when the lists come.
    const bool listed = TAudDevices::known();
    runSteps(*this, termCfg, termSteps);
    emit mes(QStringLiteral("Создана новая конфигурация терминала управления радиостанциями"));
    treeTerm(true);
    if (listed) {
        sayNoDevices(*this, termCfg.audOut[0].nameLen == 0, termCfg.audInp.nameLen == 0);
    } else {
        newDevicesDue = AllNewDevices;
        TAudDevices::request();
    }
}

void KV612::keepAudDevice(int device)
{
    if (device >= 0 && device <= MicDevice)
        newDevicesDue = quint16(newDevicesDue & ~(1u << device));
}

// The lists have come: the devices of the new record still waiting for them take the
// first ones, and the engine opens them.
void KV612::giveNewDevices()
{
    if (!newDevicesDue || termCfg.kind != CfgKindTerm || !TAudDevices::known())
        return;
    const quint16 due = newDevicesDue;
    newDevicesDue = 0;
    const QString out = TAudDevices::names(QAudio::AudioOutput).value(0);
    const QString inp = TAudDevices::names(QAudio::AudioInput).value(0);
    for (quint8 c = 0; c < 8; ++c)
        if (due & (1u << c)) {
            termCfg.audOut[c].setDeviceName(out);
            emit setAudOutCfg(c, termCfg.audOut[c]);
        }
    if (due & MicBit) {
        termCfg.audInp.setDeviceName(inp);
        emit setAudInpCfg(termCfg.audInp);
    }
    sayNoDevices(*this, (due & ~MicBit) && out.isEmpty(), (due & MicBit) && inp.isEmpty());
}
