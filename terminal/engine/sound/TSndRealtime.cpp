#include "terminal/engine/sound/TSndRealtime.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QVariant>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <csignal>
#include <mutex>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

const QString RtkitService = QStringLiteral("org.freedesktop.RealtimeKit1");
const QString RtkitPath = QStringLiteral("/org/freedesktop/RealtimeKit1");
// What rtkit allows unless configured otherwise.
constexpr long long RtkitRtTimeDefaultUs = 200000;

// ---- SIGXCPU ----------------------------------------------------------------------------
// The threads a request made real-time (0: a free slot), and the drops not yet taken. Read
// and written by the handler, so atomics that need no lock.
std::atomic<pid_t> rtThreads[TSndRealtime::MaxThreads];
std::atomic<int> drops{0};
static_assert(std::atomic<pid_t>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "the signal handler needs lock-free atomics");

// Whether `tid` is a thread of this process now (a thread that ended may have left its id
// to another process's).
bool ours(pid_t tid)
{
    return syscall(SYS_tgkill, getpid(), tid, 0) == 0;
}

// Async-signal-safe: raw system calls and lock-free atomics only.
void onXcpu(int, siginfo_t*, void*)
{
    const int savedErrno = errno;
    for (std::atomic<pid_t>& slot : rtThreads) {
        const pid_t tid = slot.load();
        if (tid == 0 || !ours(tid))
            continue;
        const long policy = syscall(SYS_sched_getscheduler, tid);
        if (policy < 0 || (policy & ~SCHED_RESET_ON_FORK) == SCHED_OTHER)
            continue;
        sched_param sp{};
        sp.sched_priority = 0;
        // Counted first, so that whoever sees the thread taken back sees it counted. The
        // flag kept: a thread without CAP_SYS_NICE may not clear it.
        drops.fetch_add(1);
        if (syscall(SYS_sched_setscheduler, tid, SCHED_OTHER | SCHED_RESET_ON_FORK, &sp) != 0 &&
            syscall(SYS_sched_setscheduler, tid, SCHED_OTHER, &sp) != 0)
            drops.fetch_sub(1);
    }
    errno = savedErrno;
}

// Once, before any limit is set; the handler stays for the life of the process.
bool guardXcpu(QString* why)
{
    static const int error = [] {
        struct sigaction sa {};
        sa.sa_sigaction = onXcpu;
        sa.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&sa.sa_mask);
        return sigaction(SIGXCPU, &sa, nullptr) == 0 ? 0 : errno;
    }();
    if (error != 0)
        *why = QStringLiteral("обработчик SIGXCPU не установлен: %1").arg(QString::fromLocal8Bit(std::strerror(error)));
    return error == 0;
}

// The thread given a slot before it is made real-time (so that the handler knows it from its
// first moment), the slot of one that ended reused; false when every slot is taken.
bool remember(pid_t tid)
{
    static std::mutex m; // between requests; the handler only reads
    const std::lock_guard<std::mutex> hold(m);
    std::atomic<pid_t>* spare = nullptr;
    for (std::atomic<pid_t>& slot : rtThreads) {
        const pid_t t = slot.load();
        if (t == tid)
            return true;
        if (!spare && (t == 0 || !ours(t)))
            spare = &slot;
    }
    if (!spare)
        return false;
    spare->store(tid);
    return true;
}

void forget(pid_t tid)
{
    for (std::atomic<pid_t>& slot : rtThreads) {
        pid_t t = tid;
        slot.compare_exchange_strong(t, 0);
    }
}

QString errnoText(int e)
{
    return QString::fromLocal8Bit(std::strerror(e));
}

QString limitText(rlim_t v)
{
    return v == RLIM_INFINITY ? QStringLiteral("без предела") : QString::number(qulonglong(v));
}

// Lowers RLIMIT_RTTIME to a hard limit of at most hardMaxUs (none when negative) and a soft
// one of at most RtTimeSoftUs and three quarters of the hard one; a limit already lower
// stays as it is.
bool limitRtTime(long long hardMaxUs, QString* why)
{
    rlimit cur{};
    if (getrlimit(RLIMIT_RTTIME, &cur) != 0) {
        *why = QStringLiteral("RLIMIT_RTTIME не прочитан: %1").arg(errnoText(errno));
        return false;
    }
    rlimit next = cur;
    if (hardMaxUs >= 0 && (next.rlim_max == RLIM_INFINITY || next.rlim_max > rlim_t(hardMaxUs)))
        next.rlim_max = rlim_t(hardMaxUs);
    rlim_t softMax = rlim_t(TSndRealtime::RtTimeSoftUs);
    if (next.rlim_max != RLIM_INFINITY)
        softMax = std::min(softMax, next.rlim_max / 4 * rlim_t(TSndRealtime::RtTimeSoftQuarters));
    if (next.rlim_cur == RLIM_INFINITY || next.rlim_cur > softMax)
        next.rlim_cur = softMax;
    if (next.rlim_cur == cur.rlim_cur && next.rlim_max == cur.rlim_max)
        return true;
    if (setrlimit(RLIMIT_RTTIME, &next) != 0) {
        *why = QStringLiteral("RLIMIT_RTTIME %1/%2 мкс не установлен: %3")
                   .arg(limitText(next.rlim_cur), limitText(next.rlim_max), errnoText(errno));
        return false;
    }
    return true;
}

// The thread's policy as it is now: true when SCHED_RR, with its priority.
bool isRoundRobin(pid_t tid, int* priority)
{
    const int policy = sched_getscheduler(tid);
    sched_param sp{};
    if (policy < 0 || sched_getparam(tid, &sp) != 0)
        return false;
    *priority = sp.sched_priority;
    return (policy & ~SCHED_RESET_ON_FORK) == SCHED_RR;
}

// One private connection to the system bus for the length of a request.
class SystemBus {
public:
    SystemBus()
        : name_(QStringLiteral("kv612-realtime-%1").arg(counter_.fetch_add(1)))
        , bus_(QDBusConnection::connectToBus(address(), name_))
    {
        timer_.start();
    }
    ~SystemBus() { QDBusConnection::disconnectFromBus(name_); }
    SystemBus(const SystemBus&) = delete;
    SystemBus& operator=(const SystemBus&) = delete;

    bool connected() const { return bus_.isConnected(); }
    QString lastError() const { return bus_.lastError().message(); }

    // A call with what is left of the request's deadline.
    QDBusMessage call(const QDBusMessage& m)
    {
        const int left = std::max<int>(1, TSndRealtime::BusTimeoutMs - int(timer_.elapsed()));
        return bus_.call(m, QDBus::Block, left);
    }

    static QString address()
    {
        // The same rule as libdbus's own, read here on each request rather than once per process.
        return qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS",
                                    QStringLiteral("unix:path=/var/run/dbus/system_bus_socket"));
    }

private:
    static std::atomic<int> counter_;
    QString name_;
    QDBusConnection bus_;
    QElapsedTimer timer_;
};
std::atomic<int> SystemBus::counter_{0};

// Why a reply is an error, said for the log; fatal unless it only says the property is unknown.
QString replyError(const QDBusMessage& r, bool* fatal)
{
    const QString n = r.errorName();
    *fatal = !(n == QLatin1String("org.freedesktop.DBus.Error.UnknownProperty")
               || n == QLatin1String("org.freedesktop.DBus.Error.InvalidArgs")
               || n == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod")
               || n == QLatin1String("org.freedesktop.DBus.Error.UnknownInterface"));
    if (n == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown")
        || n == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"))
        return QStringLiteral("службы rtkit на системной шине нет");
    if (n == QLatin1String("org.freedesktop.DBus.Error.NoReply")
        || n == QLatin1String("org.freedesktop.DBus.Error.Timeout"))
        return QStringLiteral("rtkit не ответил за %1 мс").arg(TSndRealtime::BusTimeoutMs);
    return r.errorMessage().isEmpty() ? n : n + QStringLiteral(": ") + r.errorMessage();
}

// One of rtkit's properties as a number; `fallback` where this rtkit does not have it.
bool rtkitProperty(SystemBus& bus, const char* property, long long fallback, long long* value,
                   QString* why)
{
    QDBusMessage m = QDBusMessage::createMethodCall(RtkitService, RtkitPath,
                                                    QStringLiteral("org.freedesktop.DBus.Properties"),
                                                    QStringLiteral("Get"));
    m << RtkitService << QString::fromLatin1(property);
    const QDBusMessage r = bus.call(m);
    *value = fallback;
    if (r.type() == QDBusMessage::ReplyMessage) {
        bool ok = false;
        const long long v = r.arguments().value(0).value<QDBusVariant>().variant().toLongLong(&ok);
        if (ok)
            *value = v;
        return true;
    }
    bool fatal = true;
    *why = replyError(r, &fatal);
    return !fatal;
}

// Through rtkit; on success the priority it gave.
bool viaRtkit(pid_t tid, int priority, int* given, QString* why)
{
    SystemBus bus;
    if (!bus.connected()) {
        *why = QStringLiteral("нет системной шины D-Bus (%1)").arg(bus.lastError());
        return false;
    }
    long long maxPriority = 0, rtTimeMax = 0;
    if (!rtkitProperty(bus, "MaxRealtimePriority", priority, &maxPriority, why)
        || !rtkitProperty(bus, "RTTimeUSecMax", RtkitRtTimeDefaultUs, &rtTimeMax, why))
        return false;
    if (maxPriority < 1) {
        *why = QStringLiteral("rtkit не даёт приоритетов реального времени (MaxRealtimePriority %1)")
                   .arg(maxPriority);
        return false;
    }
    priority = int(std::min<long long>(priority, maxPriority));
    if (rtTimeMax <= 0)
        rtTimeMax = RtkitRtTimeDefaultUs;
    if (!limitRtTime(rtTimeMax, why))
        return false;
    QDBusMessage m = QDBusMessage::createMethodCall(RtkitService, RtkitPath, RtkitService,
                                                    QStringLiteral("MakeThreadRealtime"));
    m << QVariant::fromValue(quint64(tid)) << QVariant::fromValue(quint32(priority));
    const QDBusMessage r = bus.call(m);
    if (r.type() != QDBusMessage::ReplyMessage) {
        // An rtkit that answers late may have made the thread real-time all the same.
        bool fatal = true;
        *why = replyError(r, &fatal);
        return isRoundRobin(tid, given);
    }
    if (!isRoundRobin(tid, given)) {
        *why = QStringLiteral("rtkit ответил, но поток не в SCHED_RR");
        return false;
    }
    return true;
}

// Asks as the header says, the handler in place and the thread remembered.
QString ask(pid_t tid, bool* granted)
{
    if (granted)
        *granted = false;
    const int priority =
        std::clamp(TSndRealtime::Priority, sched_get_priority_min(SCHED_RR), sched_get_priority_max(SCHED_RR));
    const QString normal = QStringLiteral("Звук: реальное время недоступно (%1), поток звука работает с обычным приоритетом");
    const QString got = QStringLiteral("Звук: поток звука работает в реальном времени (SCHED_RR, приоритет %1%2)");

    // A runaway thread at real-time priority is stopped whichever way it got there.
    QString whyLimit;
    if (!limitRtTime(-1, &whyLimit))
        return normal.arg(whyLimit);

    sched_param sp{};
    sp.sched_priority = priority;
    if (sched_setscheduler(tid, SCHED_RR | SCHED_RESET_ON_FORK, &sp) == 0) {
        int given = priority;
        isRoundRobin(tid, &given);
        if (granted)
            *granted = true;
        return got.arg(given).arg(QString());
    }
    const int err = errno;
    if (err == ESRCH)
        return normal.arg(QStringLiteral("потока %1 нет").arg(tid));
    QString direct;
    if (err == EPERM) {
        rlimit rtprio{};
        getrlimit(RLIMIT_RTPRIO, &rtprio);
        direct = QStringLiteral("SCHED_RR не разрешён процессу: %1, RLIMIT_RTPRIO %2")
                     .arg(errnoText(err), limitText(rtprio.rlim_cur));
    } else {
        direct = QStringLiteral("SCHED_RR: %1").arg(errnoText(err));
    }

    QString whyRtkit;
    int given = 0;
    if (viaRtkit(tid, priority, &given, &whyRtkit)) {
        if (granted)
            *granted = true;
        return got.arg(given).arg(QStringLiteral(", через rtkit"));
    }
    return normal.arg(direct + QStringLiteral("; rtkit: ") + whyRtkit);
}

} // namespace

QString TSndRealtime::request(pid_t tid, bool* granted)
{
    if (granted)
        *granted = false;
    const QString normal =
        QStringLiteral("Звук: реальное время недоступно (%1), поток звука работает с обычным приоритетом");
    if (!ours(tid))
        return normal.arg(QStringLiteral("потока %1 нет").arg(tid));
    QString why;
    if (!guardXcpu(&why))
        return normal.arg(why);
    if (!remember(tid))
        return normal.arg(QStringLiteral("потоков реального времени уже %1").arg(MaxThreads));
    bool got = false;
    const QString line = ask(tid, &got);
    if (!got)
        forget(tid);
    if (granted)
        *granted = got;
    return line;
}

void TSndRealtime::guardSignal()
{
    QString why;
    guardXcpu(&why);
}

int TSndRealtime::takeDrops()
{
    return drops.exchange(0);
}

QString TSndRealtime::droppedLine()
{
    return QStringLiteral("Звук: поток звука превысил предел реального времени (RLIMIT_RTTIME) и работает с обычным "
                          "приоритетом; звук может прерываться, пока машина занята");
}
