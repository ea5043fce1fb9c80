// The audio and radio-port settings windows.
#include "app/KV612.h"
#include "app/WinId.h"
#include "app/WinTable.h"
#include "link/TDevThread.h"
#include "settings/audio/WDevCodecInp.h"
#include "settings/audio/WDevCodecOut.h"
#include "settings/audio/WDevDecoder.h"
#include "settings/audio/WDevNtEncoder.h"
#include "settings/audio/WDevNtRecoder.h"
#include "settings/audio/WDevRadio.h"

namespace {
// Codec windows: the link's connection state, their live words to the link, the port
// mode; then the port's kept mode goes to every open codec window, the new one included.
template <class W>
void wireCodec(KV612& mw, QWidget* window, int index)
{
    // The cast is unchecked, so W must be the class of the built window or a base of it that has
    // connDev, setReg and radMode.
    auto* w = static_cast<W*>(window);
    QObject::connect(mw.link(), &TDevThread::conn, w, &W::connDev);
    QObject::connect(w, &W::setReg, mw.link(), &TDevThread::codecReg);
    QObject::connect(&mw, &KV612::setRadMode, w, &W::radMode);
    // Index 1 means DevPort1 and any other value DevPort0; the entries using this wiring open
    // windows for 0 and 1 only.
    const DevPort port = index == 1 ? DevPort1 : DevPort0;
    // Has to follow the connection above, or the new window would miss this signal and not learn
    // the mode until the next one.
    emit mw.setRadMode(port, mw.radPortMode(port));
}
} // namespace

// The openers are lambdas without captures, because WinEntry holds plain function pointers; what
// they need comes through mw and index. The return type is spelled out, since a lambda returning a
// pointer to the derived class would not convert to a function returning a QWidget pointer.
void winsAudio(WinTable& t)
{
    t.add({WinId::SideDev, WinId::DevRadio, "WDevRadio",
           [](KV612& mw, int index) -> QWidget* {
               // Checked before the index picks a record: for 2 or -1 nothing is built.
               if (index < 0 || index > 1)
                   return nullptr;
               // The window gets the address of the port's block in the device record, not a copy,
               // so the record has to stay in place while the window uses it.
               return new WDevRadio(&mw, &mw.devRecord()->radioPort[index], index, mw.serviceLevel());
           },
           [](KV612& mw, QWidget* w, int) {
               QObject::connect(static_cast<WDevRadio*>(w), &WDevRadio::chgMode, &mw, &KV612::radMode);
           },
           winCloseRadio});
    t.add({WinId::SideDev, WinId::DevCodecInp, "WDevCodecInp",
           [](KV612& mw, int index) -> QWidget* {
               if (index < 0 || index > 1)
                   return nullptr;
               return new WDevCodecInp(&mw, index, &mw.devRecord()->codecInp[index], mw.serviceLevel());
           },
           wireCodec<WDevCodecInp>, winCloseLink});
    // Built as WDevCodecOutL but wired as WDevCodecOut, the type through which the L and H windows
    // share one wiring. Their records differ: codecOutLine here, codecOutHp below.
    t.add({WinId::SideDev, WinId::DevCodecOutL, "WDevCodecOutL",
           [](KV612& mw, int index) -> QWidget* {
               if (index < 0 || index > 1)
                   return nullptr;
               return new WDevCodecOutL(&mw, index, &mw.devRecord()->codecOutLine[index], mw.serviceLevel());
           },
           wireCodec<WDevCodecOut>, winCloseLink});
    t.add({WinId::SideDev, WinId::DevCodecOutH, "WDevCodecOutH",
           [](KV612& mw, int index) -> QWidget* {
               if (index < 0 || index > 1)
                   return nullptr;
               return new WDevCodecOutH(&mw, index, &mw.devRecord()->codecOutHp[index], mw.serviceLevel());
           },
           wireCodec<WDevCodecOut>, winCloseLink});
    t.add({WinId::SideDev, WinId::DevEncoder, "WDevNtEncoder",
           [](KV612& mw, int index) -> QWidget* {
               if (index < 0 || index > 1)
                   return nullptr;
               // The link is handed over here, in the constructor, and the entry has no wire
               // function.
               return new WDevNtEncoder(&mw, mw.link(), &mw.devRecord()->encoderFwd[index], index,
                                        mw.serviceLevel());
           },
           nullptr, nullptr});
    t.add({WinId::SideDev, WinId::DevEncoderBack, "WDevNtEncoderBack",
           [](KV612& mw, int index) -> QWidget* {
               if (index < 0 || index > 1)
                   return nullptr;
               return new WDevNtEncoderBack(&mw, mw.link(), &mw.devRecord()->encoderBack[index], index,
                                            mw.serviceLevel());
           },
           nullptr, nullptr});
    t.add({WinId::SideDev, WinId::DevDecoder, "WDevDecoder",
           [](KV612& mw, int index) -> QWidget* {
               // Decoders go by IP channel, not by radio port, hence eight indexes, 0 to 7.
               if (index < 0 || index > 7)
                   return nullptr;
               return new WDevDecoder(&mw, mw.link(), &mw.devRecord()->decoder[index], index, mw.serviceLevel());
           },
           nullptr, nullptr});
    t.add({WinId::SideDev, WinId::DevRecorder, "WDevNtRecoder",
           [](KV612& mw, int) -> QWidget* {
               DevFile* f = mw.devRecord();
               // One recorder window takes both audio blocks, so the index is ignored.
               return new WDevNtRecoder(&mw, &f->recoderCtrl, &f->recoderAud[0], &f->recoderAud[1],
                                        mw.serviceLevel());
           },
           [](KV612& mw, QWidget* window, int) {
               auto* w = static_cast<WDevNtRecoder*>(window);
               QObject::connect(mw.link(), &TDevThread::conn, w, &WDevNtRecoder::connDev);
               // setCodec ends in the same codecReg slot that the codec windows reach with setReg.
               // With no close function here, the table leaves these connections for Qt to drop
               // when the window is destroyed.
               QObject::connect(w, &WDevNtRecoder::setCodec, mw.link(), &TDevThread::codecReg);
           },
           nullptr});
}
