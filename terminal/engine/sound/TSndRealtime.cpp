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
#include <sched.h>
#include <sys/resource.h>

namespace {

const QString RtkitService = QStringLiteral("org.freedesktop.RealtimeKit1");
const QString RtkitPath = QStringLiteral("/org/freedesktop/RealtimeKit1");
// What rtkit allows unless configured otherwise.
constexpr long long RtkitRtTimeDefaultUs = 200000;

QString errnoText(int e)
{
    return QString::fromLocal8Bit(std::strerror(e));
}

QString limitText(rlim_t v)
{
    return v == RLIM_INFINITY ? QStringLiteral("без предела") : QString::number(qulonglong(v));
}

// Lowers RLIMIT_RTTIME to a soft limit of at most RtTimeSoftUs and a hard one of at most
// hardMaxUs (none when negative); a limit already lower stays as it is.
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
        softMax = std::min(softMax, next.rlim_max);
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

} // namespace

QString TSndRealtime::request(pid_t tid, bool* granted)
{
    if (granted)
        *granted = false;
    const int priority = std::clamp(Priority, sched_get_priority_min(SCHED_RR), sched_get_priority_max(SCHED_RR));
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

int TSndRealtime::takeDrops()
{
    return 0;
}

QString TSndRealtime::droppedLine()
{
    return QStringLiteral("Звук: поток звука достиг предела реального времени и работает с обычным приоритетом");
}
