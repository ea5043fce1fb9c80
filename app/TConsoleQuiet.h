#pragma once
// The console kept readable while the sound libraries have trouble. libasound ("ALSA
// lib ... underrun occurred") and the toolkit's sound plugins ("Stream error: Connection
// terminated", "PulseAudioService: ...") print a line for every failed call, hundreds a
// second while a device runs dry or the sound server goes away. Their messages are
// sorted into kinds (the text without its digits): a kind is shown the first time, its
// repeats are counted and told in one line a second later ("... (399 more times in 1 s)"),
// then after 2, 4, 8… up to 64 s while it goes on (a device tried again and again says its
// lines at every try); a kind quiet for longer than that is shown again. All of them
// together take at most a few lines a second, the rest summed up in one line. Every other message goes on to the
// handler installed before. Only the console is quieted: what happens to the devices is in the program's own log.
class QCoreApplication;

class TConsoleQuiet
{
public:
    // Once, with the application made and before any sound device is listed or opened:
    // libasound is loaded here (the toolkit's ALSA plugin loads it privately later, the
    // same library), its error handler set, the message handler installed, and a timer of
    // the application tells the counts of a second that no later message closed.
    static void install(QCoreApplication* app);
    // Tells the counts not yet told (at the end of the program).
    static void flush();
};
