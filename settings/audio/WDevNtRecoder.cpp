/*
 * Joins a control page and an audio page in one window over three separate blocks. The base window
 * handles the control block, while the two audio blocks are read and written here through pointers
 * that must outlive the window. Changes on the audio page go to CodecLive as word numbers, and its
 * timer brings them back to timeOut, which emits the current words.
 */
#include "settings/audio/WDevNtRecoder.h"
#include "settings/audio/CodecLive.h"
#include "settings/audio/WDevNtRecoderPages.h"
#include <QTabWidget>
#include <cstring>

WDevNtRecoder::WDevNtRecoder(QWidget* mainWindow, RecoderCtrlCfg* ctrl, RecoderAudCfg* aud1, RecoderAudCfg* aud2,
                             int level_)
    : WSettingsWin(mainWindow, ctrl, int(sizeof(RecoderCtrlCfg)), level_, Frame{":/images/recoder.png", true, true, true})
    , aud{aud1, aud2}
{
    live = new CodecLive(this, controlButton());
    connect(&live->timer, &QTimer::timeout, this, &WDevNtRecoder::timeOut);
    ctrlP = new WDevNtRecoderCtrl(tabs(), level_, 0);
    audP = new WDevNtRecoderAud(tabs(), level_, 0);
    tabs()->addTab(ctrlP, ctrlP->objectName());
    tabs()->addTab(audP, audP->objectName());
    connect(audP, &WDevRadioPage::chgData, this, &WDevNtRecoder::chgAud);
    if (level_ == 0)
        defaultsAll();
    finish();
}

void WDevNtRecoder::loadAll(const void* work)
{
    ctrlP->Load(static_cast<const quint8*>(work));
    // The page expects both audio blocks side by side, so they are gathered into one array first.
    RecoderAudCfg pair[2];
    pair[0] = *aud[0];
    pair[1] = *aud[1];
    audP->Load(reinterpret_cast<const quint8*>(pair));
}

// The control page writes into the copy of the control block that the frame copies
// back; the audio blocks are written here, since neither page can refuse.
bool WDevNtRecoder::storeAll(void* work)
{
    RecoderAudCfg pair[2];
    // Both pages store, even when the first refuses.
    const bool ctrlOk = ctrlP->Store(static_cast<quint8*>(work));
    const bool audOk = audP->Store(reinterpret_cast<quint8*>(pair));
    const bool ok = ctrlOk && audOk;
    if (ok) {
        *aud[0] = pair[0];
        *aud[1] = pair[1];
    }
    return ok;
}

void WDevNtRecoder::defaultsAll()
{
    ctrlP->Defaults();
    audP->Defaults();
}

void WDevNtRecoder::connDev(bool on) { live->conn(on); }

void WDevNtRecoder::chgAud(int word) { live->note(word); }

void WDevNtRecoder::timeOut()
{
    quint32 due = 0;
    if (!live->takeDue(&due))
        return;
    RecoderAudCfg pair[2];
    // The whole page is encoded, but only the words marked in due go out: bits 0 and 4 send w[0]
    // and w[4] of the first block.
    audP->Store(reinterpret_cast<quint8*>(pair));
    for (int i = 0; i < 5; ++i)
        if (due & (1u << i))
            emit setCodec(pair[0].w[i]);
}
