/*
 * Collects the numbers of changed words in a bit mask behind a restarting timer and hands them out
 * once, as long as the control button is checked.
 */
#include "settings/audio/CodecLive.h"
#include <QPushButton>

CodecLive::CodecLive(QObject* parent, QPushButton* control_)
    : QObject(parent)
    , control(control_)
{
    timer.setSingleShot(true);
    timer.setInterval(DelayMs);
}

void CodecLive::note(int word)
{
    // Words beyond 31 would shift past the 32-bit mask.
    if (!control || !control->isChecked() || word < 0 || word > 31)
        return;
    mask |= 1u << word;
    timer.start();
}

void CodecLive::conn(bool on)
{
    if (control) {
        control->setChecked(false);
        control->setEnabled(on);
    }
    timer.stop();
    mask = 0;
}

bool CodecLive::takeDue(quint32* due)
{
    if (!control || !control->isChecked())
        return false;
    *due = mask;
    mask = 0;
    return true;
}
