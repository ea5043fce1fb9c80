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
// - RLIMIT_RTTIME, process-wide, is never raised: its soft limit is at most 200 ms (a thread
//   at real-time priority that runs that long without sleeping gets SIGXCPU, and at the hard
//   limit SIGKILL); on the rtkit path the hard limit is lowered to what rtkit wants. A sound
//   thread that sleeps between its periods never comes near it.
// - Synchronous and bounded: every D-Bus call of one request shares a deadline of about 1 s
//   (a system bus that is not there fails at once; the connection to a bus daemon that is
//   there but stopped is bounded by libdbus's own handshake timeout, not by this one). It changes no thread but the one of
//   `tid`, which must be a thread of this process; the caller may be that thread or another.
// - Returns one line for the log saying what it got; `granted` says whether it got it.
// The system bus is the one named by DBUS_SYSTEM_BUS_ADDRESS, else the standard socket.
#include <QString>
#include <sys/types.h>

struct TSndRealtime {
    static constexpr int Priority = 5;
    // Soft RLIMIT_RTTIME set before asking, in microseconds, at most.
    static constexpr long long RtTimeSoftUs = 200000;
    // The deadline shared by the D-Bus calls of one request.
    static constexpr int BusTimeoutMs = 1000;
    static QString request(pid_t tid, bool* granted = nullptr);
    // How many times since the last call a thread of ours was taken back to normal
    // scheduling at the real-time limit, and the log's line for it.
    static int takeDrops();
    static QString droppedLine();
};
