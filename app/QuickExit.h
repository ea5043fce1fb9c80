#pragma once
// Ends the process once everything of ours has been torn down, without running the
// static destructors of the libraries we load. Qt 5's PulseAudio plugin disconnects
// its sound-server context from a static destructor without holding the lock of the
// thread that still dispatches the server's packets, and now and then that thread
// crashes inside libpulse on the way out. Nothing of ours is left to flush by then:
// settings objects sync when they are destroyed, files are closed by their owners (the
// main window closes and deletes the windows that own them before it ends the process,
// also when it leaves a sound device's thread held in a device call behind), and what
// the program still has to say goes out through lastWordsAtExit.
#include <cstdio>
#include <unistd.h>

extern "C" void __lsan_do_leak_check() __attribute__((weak));

// Set by the program: run first by every end below (the console's counts not yet told).
inline void (*lastWordsAtExit)() = nullptr;

[[noreturn]] inline void exitSkippingLibraryTeardown(int rc)
{
    if (lastWordsAtExit)
        lastWordsAtExit();
    std::fflush(nullptr);
    if (__lsan_do_leak_check)
        __lsan_do_leak_check(); // under the leak checker: check now, as at a normal exit
    _exit(rc);
}
