#pragma once
// Real-time scheduling for the thread that moves the sound, asked for the way desktop audio
// clients ask for it: SCHED_RR at a low priority, with SCHED_RESET_ON_FORK (threads and
// processes it starts run at normal priority), for that one thread only.
// - Directly first (sched_setscheduler on the thread's id), which works where the process
//   may: root, CAP_SYS_NICE, or an RLIMIT_RTPRIO of Priority or more.
// - Else through rtkit's D-Bus service on the system bus (org.freedesktop.RealtimeKit1,
//   MakeThreadRealtime(tid, priority)), the way a user's program on a desktop gets it. Its
//   limits are read first (MaxRealtimePriority, RTTimeUSecMax) and the priority is clamped
//   to them; RLIMIT_RTTIME is set before the call, since rtkit refuses a process without it.
// - RLIMIT_RTTIME, process-wide, is never raised: its soft limit is at most 200 ms and below
//   the hard one (a thread at real-time priority that runs that long without sleeping gets
//   SIGXCPU, and at the hard limit SIGKILL); on the rtkit path the hard limit is lowered to
//   what rtkit wants. A sound thread that sleeps between its periods never comes near it.
// - SIGXCPU never ends the program: a handler of ours, in place before the limit is set,
//   takes every thread a request made real-time back to normal scheduling (SCHED_OTHER)
//   and counts it (takeDrops). A SIGXCPU sent from outside does the same and no more. The
//   kernel raises the soft limit by a second with each SIGXCPU; a later request lowers it
//   again, so a thread taken back may ask again.
// - Synchronous and bounded: every D-Bus call of one request shares a deadline of about 1 s
//   (a system bus that is not there fails at once; the connection to a bus daemon that is
//   there but stopped is bounded by libdbus's own handshake timeout, not by this one). It
//   changes no thread but the one of `tid`, which must be a thread of this process (else it
//   is refused); the caller may be that thread or another.
// - Returns one line for the log saying what it got; `granted` says whether it got it.
// The system bus is the one named by DBUS_SYSTEM_BUS_ADDRESS, else the standard socket.
#include <QString>
#include <sys/types.h>

struct TSndRealtime {
    static constexpr int Priority = 5;
    // Soft RLIMIT_RTTIME set before asking, in microseconds, at most; and at most this share
    // of a finite hard limit, in quarters, so that SIGXCPU comes well before SIGKILL.
    static constexpr long long RtTimeSoftUs = 200000;
    static constexpr int RtTimeSoftQuarters = 3;
    // The deadline shared by the D-Bus calls of one request.
    static constexpr int BusTimeoutMs = 1000;
    // Real-time threads of ours the handler knows at once; a request beyond them is refused.
    static constexpr int MaxThreads = 16;
    static QString request(pid_t tid, bool* granted = nullptr);
    // The SIGXCPU handler put in place now (a request does it too): from then on the signal
    // never ends the process, also before the first request.
    static void guardSignal();
    // How many times since the last call SIGXCPU took a real-time thread of ours back to
    // normal scheduling; 0 normally. Callable from any thread.
    static int takeDrops();
    // The log's line for such a drop, to be said once.
    static QString droppedLine();
};
