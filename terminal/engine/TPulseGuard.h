#pragma once
// The toolkit's PulseAudio backend has one connection to the sound server for the whole
// process, run by a threaded main loop of libpulse, and frees that main loop as soon as the
// server goes away (it connects again later with a new one). Its devices lock that main
// loop for each of their calls, and each of them runs in the thread of its own device:
// they hear of the loss only after the free, queued. A free while one of them holds the
// lock aborts the whole program inside libpulse (a mutex destroyed while locked); a call
// just after it uses freed memory. The program defines pa_threaded_mainloop_free itself,
// ahead of libpulse in the lookup of every library it loads: a main loop the toolkit's
// backend lets go of (it has stopped it already) is kept, not freed, so that a device still
// holding or taking its lock finds it there. The last KeptMax of them are kept (a few
// kilobytes each, one per loss of the server); an older one is freed when a newer one
// comes, long after every device let go of it. Every other caller's main loop (ALSA's
// PulseAudio plugin, the audio engine's own watch) is freed at once, as libpulse does.
//
// The backend takes and lets go of that lock through the main loop it has at each moment:
// a device that took the lock of the old main loop just before the free lets go of none
// (there is none any more), and would hold the old lock for good. The thread ending so
// leaves it to the next device waiting for it as "owner died", which libc's mutex takes
// for a program fault and aborts on; a device waiting for it meanwhile waits for ever.
// So the program defines the lock and unlock of a threaded main loop too: they count,
// per thread, the main loops held, and a device's thread lets go of the old main loops it
// still holds (dropStray) before it waits for events, and at its end. A main loop still
// in use is never touched.
// The audio engine calls pulseGuarded() so that the definitions are linked in.
bool pulseGuarded();

namespace pulseguard {
constexpr int KeptMax = 16;
// How many main loops of the toolkit's backend were kept so far, in all (for the tests).
int kept();
// Whether a caller at this address belongs to the toolkit's PulseAudio backend.
bool fromToolkit(const void* caller);
// What the free of a main loop of the toolkit's backend does: keeps it (the oldest kept
// is freed).
void keepFreed(void* loop);
// In a device's thread, where no call of the toolkit is under way: lets go of the locks of
// kept (freed by the backend) main loops this thread still holds. How many it let go of.
int dropStray();
// How many main loops this thread holds the lock of (for the tests).
int heldHere();
// Makes the current thread drop stray locks each time before it waits for events.
void dropStrayBeforeWaits();
} // namespace pulseguard
