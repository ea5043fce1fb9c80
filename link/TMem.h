#pragma once
// One image job of the link (board block, DSP software, MCU software,
// configuration image): where the image goes, the image, and the signals by
// which a task window follows the job. The job object lives in the GUI
// thread; the link emits its signals from the worker, so they arrive queued.
#include <QObject>

// The DSP software area of the controller's flash, 0 to 0x5FFFF: the board
// block (0x60000) and the configuration image (0x70000) follow it, so a DSP
// image must not be longer. The link refuses a longer image before it sends
// anything (its job then ends with Err alone); a window checks the same
// limit before it queues the job, to warn the user.
constexpr quint32 DspAreaSize = 0x60000;
inline bool dspImageFits(qint64 size) { return size >= 0 && size <= qint64(DspAreaSize); }

class TMem : public QObject
{
    Q_OBJECT
public:
    explicit TMem(QObject* parent = nullptr) : QObject(parent) {}

    quint32 address = 0;          // flash (or MCU) address of the image
    const quint8* data = nullptr; // the image, not owned; valid while the job runs
    quint32 size = 0;             // image length in bytes

    void set(quint32 a, const quint8* d, quint32 n)
    {
        address = a;
        data = d;
        size = n;
    }

signals:
    void Stt(quint16 ident); // started; identity word 0 (0 in boot mode)
    void Cnt(quint32 bytes); // bytes programmed, then (after Chk) bytes verified
    void Chk();              // programming done, verification begins
    void Stp();              // finished
    void Err();              // failed
};
