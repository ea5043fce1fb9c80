// The controller's identity: 14 big-endian words from three replies, kept in
// host order in the link's record.
#include "TDevThread.h"
#include "link/TDevReply.h"
#include <QMetaMethod>
#include <cstring>

bool TDevThread::readId()
{
    auto* words = reinterpret_cast<quint8*>(&record.ident);
    int got = devCmd(&pkt, PktDsp, DspOpIdent, 0);
    if (got <= 1)
        return false;
    DevReply::copyWords(words, 2, pkt.Data, 2);

    got = devCmd(&pkt, PktDsp, DspOpIdentExt, 0);
    if (got <= 11)
        return false;
    DevReply::copyWords(words + 2, 12, pkt.Data, 12);

    if (record.ident.flags & 1) {
        got = devCmd(&pkt, PktMcu, 0, 0);
        if (got <= 13)
            return false;
        DevReply::copyWords(words + 14, 14, pkt.Data, 14);
    } else {
        std::memset(words + 14, 0, 14);
    }

    if (ident.dspMajor() != 1 || ident.dspMinor() != 1) {
        emit mes(QString::fromUtf8("Ошибка, версия ПО DSP не поддерживается"));
        return false;
    }
    if (ident.mcuMajor() != 1 || ident.mcuMinor() != 1) {
        emit mes(QString::fromUtf8("Ошибка, версия ПО MCU не поддерживается"));
        return false;
    }
    return true;
}

void TDevThread::handOutRecord()
{
    // The receiver copies the record later, in the GUI thread: hand it a copy
    // of its own that no later command can change. Nobody listening, no copy.
    if (!isSignalConnected(QMetaMethod::fromSignal(&TDevThread::readStp)))
        return;
    emit readStp(new DevFile(record));
}
