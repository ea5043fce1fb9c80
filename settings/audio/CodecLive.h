#pragma once
// Live codec register control of the codec-input, codec-output and recorder windows:
// while "Контроль" is checked, every change note sets the bit of its word and
// (re)starts a 250 ms single-shot timer, so changes collect until the controls have
// been still for 250 ms; the window then sends the noted words. Every connection
// report unchecks "Контроль" (usable only while connected) and drops what waits.
#include <QObject>
#include <QTimer>

class QPushButton;

class CodecLive : public QObject
{
    Q_OBJECT
public:
    static constexpr int DelayMs = 250;

    CodecLive(QObject* parent, QPushButton* control);

    // A control changed word `word`.
    void note(int word);
    // The controller is connected (true) or not.
    void conn(bool on);
    // On the timer: false while "Контроль" is unchecked (the noted words stay);
    // otherwise the noted words, and the note is cleared.
    bool takeDue(quint32* mask);

    QTimer timer;
    quint32 mask = 0;

private:
    QPushButton* control;
};
