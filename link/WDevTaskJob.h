#pragma once
// A task window that follows one image job of the link (TMem): the write of the
// configuration, of the board block, of the DSP software, the MCU load and the
// DSP boot load. The variants differ only in their texts, in how they name the
// controller from its identifier word, and in the request they queue.
#include "link/WDevTask.h"

class TMem;

class WDevTaskJob : public WDevTask
{
    Q_OBJECT
public:
    // How Start names the controller from its identifier word.
    enum class Naming {
        Upgrade, // 0: "в режиме Upgrade", type 5: "V-612", else "xxxxxx"
        Board,   // type 5: "V-612", anything else (0 included): "xxxxxx"
        None     // the phase texts are whole labels; the identifier is ignored
    };
    struct Texts {
        const char* running;
        const char* checking; // nullptr: the job has no checking phase
        const char* done;
        const char* error;
    };

    static QString deviceName(Naming naming, quint16 id);

public slots:
    void Start(quint16 id);
    void Check();
    void Stop();
    void Error();

protected:
    WDevTaskJob(QWidget* parent, Naming naming, const Texts& texts);
    // Takes this window's turn on the job and connects the job's Stt, Chk (when the job has a checking phase), Stp, Err
    // and Cnt to this window.
    void follow(TMem* job);
    void phase(const char* text);

    static constexpr int DoneCloseMs = 1000;

private:
    Naming naming;
    Texts texts;
};
