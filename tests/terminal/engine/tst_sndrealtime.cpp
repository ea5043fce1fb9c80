// Real-time scheduling of the sound thread: as this process may have it, and, with the
// direct way refused, through a stand-in for rtkit on a private bus (granting, clamping,
// refusing, not answering) and with no bus or no rtkit at all. SIGXCPU, sent or earned by
// a thread spinning past RLIMIT_RTTIME (in a child process), takes the thread back to
// normal scheduling and leaves the process running.
#include "terminal/engine/sound/TSndRealtime.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <linux/capability.h>
#include <mutex>
#include <sched.h>
#include <sys/resource.h>
#include <csignal>
#include <cstdio>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

int policyOf(pid_t tid, int* priority = nullptr)
{
    sched_param sp{};
    sched_getparam(tid, &sp);
    if (priority)
        *priority = sp.sched_priority;
    return sched_getscheduler(tid);
}

constexpr int Skipped = 77; // the child's exit code where real-time is not to be had

// The child of spinPastTheLimit: a thread made real-time spins without ever sleeping until
// it is no longer real-time, 10 s at most. 0 when SIGXCPU took it back and was counted.
int spinChild()
{
    int rc = 3;
    std::thread spinner([&rc] {
        bool granted = false;
        const QString line = TSndRealtime::request(pid_t(gettid()), &granted);
        std::fprintf(stderr, "%s\n", qPrintable(line));
        if (!granted) {
            rc = Skipped;
            return;
        }
        rlimit rt{};
        getrlimit(RLIMIT_RTTIME, &rt);
        std::fprintf(stderr, "RLIMIT_RTTIME %llu/%llu us\n", qulonglong(rt.rlim_cur), qulonglong(rt.rlim_max));
        QElapsedTimer timer;
        timer.start();
        while ((sched_getscheduler(0) & ~SCHED_RESET_ON_FORK) == SCHED_RR && timer.elapsed() < 10000) {
        }
        const int policy = sched_getscheduler(0) & ~SCHED_RESET_ON_FORK;
        std::fprintf(stderr, "policy %d after %lld ms\n", policy, timer.elapsed());
        rc = policy == SCHED_OTHER ? 0 : 4;
    });
    spinner.join();
    const int drops = TSndRealtime::takeDrops();
    std::fprintf(stderr, "drops %d\n", drops);
    return rc == 0 && drops != 1 ? 5 : rc;
}

// A thread that idles until it is ended, and runs what it is given meanwhile.
class Target {
public:
    Target()
        : thread_([this] { run(); })
    {
        std::unique_lock<std::mutex> l(m_);
        cv_.wait(l, [this] { return tid_ != 0; });
    }
    ~Target()
    {
        {
            std::lock_guard<std::mutex> l(m_);
            quit_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }
    pid_t tid() const { return tid_; }
    void inThread(std::function<void()> f)
    {
        std::unique_lock<std::mutex> l(m_);
        job_ = std::move(f);
        cv_.notify_all();
        cv_.wait(l, [this] { return !job_; });
    }

private:
    void run()
    {
        std::unique_lock<std::mutex> l(m_);
        tid_ = gettid();
        cv_.notify_all();
        for (;;) {
            cv_.wait(l, [this] { return quit_ || job_; });
            if (quit_)
                return;
            job_();
            job_ = nullptr;
            cv_.notify_all();
        }
    }
    std::mutex m_;
    std::condition_variable cv_;
    std::function<void()> job_;
    pid_t tid_ = 0;
    bool quit_ = false;
    std::thread thread_;
};

// The direct way refused to the calling thread and to the threads it starts meanwhile:
// RLIMIT_RTPRIO 0 and CAP_SYS_NICE out of the effective set (capabilities are per thread;
// the permitted set is kept, so that it can be raised again).
class DirectRefused {
public:
    DirectRefused()
    {
        getrlimit(RLIMIT_RTPRIO, &rtprio_);
        rlimit none = rtprio_;
        none.rlim_cur = 0;
        ok_ = setrlimit(RLIMIT_RTPRIO, &none) == 0;
        header_ = {_LINUX_CAPABILITY_VERSION_3, 0};
        ok_ = ok_ && syscall(SYS_capget, &header_, caps_) == 0;
        __user_cap_data_struct less[2] = {caps_[0], caps_[1]};
        less[CAP_TO_INDEX(CAP_SYS_NICE)].effective &= ~CAP_TO_MASK(CAP_SYS_NICE);
        ok_ = ok_ && syscall(SYS_capset, &header_, less) == 0;
    }
    ~DirectRefused()
    {
        syscall(SYS_capset, &header_, caps_);
        setrlimit(RLIMIT_RTPRIO, &rtprio_);
    }
    bool ok() const { return ok_; }

private:
    rlimit rtprio_{};
    __user_cap_header_struct header_{};
    __user_cap_data_struct caps_[2]{};
    bool ok_ = false;
};

} // namespace

// rtkit as the program sees it on the bus: its limits, and MakeThreadRealtime doing what
// rtkit does (the thread must be the caller's, RLIMIT_RTTIME must be within its limit), or
// refusing, or answering late.
class FakeRtkit : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.RealtimeKit1")
    Q_PROPERTY(int MaxRealtimePriority READ maxRealtimePriority)
    Q_PROPERTY(qlonglong RTTimeUSecMax READ rtTimeUSecMax)
public:
    std::atomic<int> maxPriority{20};
    std::atomic<qlonglong> rtTimeMax{200000};
    std::atomic<int> replyAfterMs{0};
    std::atomic<bool> refuse{false};
    std::atomic<int> calls{0};
    std::atomic<qulonglong> lastThread{0};
    std::atomic<uint> lastPriority{0};

    int maxRealtimePriority() const { return maxPriority; }
    qlonglong rtTimeUSecMax() const { return rtTimeMax; }

public slots:
    Q_SCRIPTABLE void MakeThreadRealtime(qulonglong thread, uint priority)
    {
        ++calls;
        lastThread = thread;
        lastPriority = priority;
        QString error;
        rlimit rt{};
        getrlimit(RLIMIT_RTTIME, &rt);
        if (refuse)
            error = QStringLiteral("refused by the stand-in");
        else if (!QFileInfo::exists(QStringLiteral("/proc/self/task/%1").arg(thread)))
            error = QStringLiteral("not a thread of the caller");
        else if (rt.rlim_max == RLIM_INFINITY || rt.rlim_max > rlim_t(rtTimeMax.load()) || rt.rlim_cur > rt.rlim_max)
            error = QStringLiteral("RLIMIT_RTTIME not set");
        else if (int(priority) > maxPriority)
            error = QStringLiteral("priority too high");
        else {
            sched_param sp{};
            sp.sched_priority = int(priority);
            if (sched_setscheduler(pid_t(thread), SCHED_RR | SCHED_RESET_ON_FORK, &sp) != 0)
                error = QString::fromLocal8Bit(strerror(errno));
        }
        if (replyAfterMs > 0) {
            setDelayedReply(true);
            const QDBusMessage reply = error.isEmpty()
                ? message().createReply()
                : message().createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"), error);
            QDBusConnection bus = connection();
            QTimer::singleShot(replyAfterMs.load(), this, [bus, reply]() mutable { bus.send(reply); });
        } else if (!error.isEmpty()) {
            sendErrorReply(QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"), error);
        }
    }
};

class TstSndRealtime : public QObject {
    Q_OBJECT
private:
    QTemporaryDir dir_;
    QProcess busDaemon_;
    QString busAddress_;
    QThread rtkitThread_;
    FakeRtkit* rtkit_ = nullptr;
    rlimit rtTime_{};

    // RLIMIT_RTTIME as it was; a lowered hard limit comes back only with CAP_SYS_RESOURCE.
    void restoreRtTime() { setrlimit(RLIMIT_RTTIME, &rtTime_); }

private slots:
    void initTestCase()
    {
        getrlimit(RLIMIT_RTTIME, &rtTime_);
        QVERIFY(dir_.isValid());
        // A bus of the test's own to stand for the system bus, with rtkit's stand-in on it
        // or not: its thread started before any thread of the test gives up CAP_SYS_NICE.
        busDaemon_.setProgram(QStringLiteral("dbus-daemon"));
        busDaemon_.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                                 QStringLiteral("--address=unix:path=%1/bus").arg(dir_.path()),
                                 QStringLiteral("--print-address=1")});
        busDaemon_.start();
        QVERIFY2(busDaemon_.waitForStarted(5000), "dbus-daemon (the package dbus) does not start");
        QVERIFY(busDaemon_.waitForReadyRead(5000));
        busAddress_ = QString::fromUtf8(busDaemon_.readLine()).trimmed();
        QVERIFY(!busAddress_.isEmpty());
        rtkitThread_.start();
        rtkit_ = new FakeRtkit;
        rtkit_->moveToThread(&rtkitThread_);
        QVERIFY(QDBusConnection::connectToBus(busAddress_, QStringLiteral("fake-rtkit")).isConnected());
    }

    void cleanupTestCase()
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-rtkit"));
        if (rtkit_)
            QMetaObject::invokeMethod(rtkit_, "deleteLater");
        rtkitThread_.quit();
        rtkitThread_.wait();
        busDaemon_.kill();
        busDaemon_.waitForFinished(5000);
        restoreRtTime();
    }

    // As this process may: root gets it directly (this machine), a desktop user through the
    // desktop's rtkit; else it goes on at normal priority and says so.
    void asTheProcessIs()
    {
        Target t;
        bool granted = false;
        QElapsedTimer timer;
        timer.start();
        const QString line = TSndRealtime::request(t.tid(), &granted);
        qInfo("%s (%lld ms)", qPrintable(line), timer.elapsed());
        QVERIFY2(timer.elapsed() < 2000, qPrintable(line));
        int priority = 0;
        const int policy = policyOf(t.tid(), &priority);
        if (granted) {
            QCOMPARE(policy, SCHED_RR | SCHED_RESET_ON_FORK);
            QVERIFY2(priority >= 1 && priority <= TSndRealtime::Priority, qPrintable(line));
            QVERIFY2(line.contains(QStringLiteral("приоритет %1").arg(priority)), qPrintable(line));
            rlimit rt{};
            getrlimit(RLIMIT_RTTIME, &rt);
            QVERIFY(rt.rlim_cur <= rlim_t(TSndRealtime::RtTimeSoftUs));
            QVERIFY(rt.rlim_max == RLIM_INFINITY || rt.rlim_cur < rt.rlim_max);
        } else {
            QCOMPARE(policy, SCHED_OTHER);
            QVERIFY2(line.contains(QStringLiteral("обычным приоритетом")), qPrintable(line));
        }
        QCOMPARE(policyOf(gettid()), SCHED_OTHER);
        restoreRtTime();
    }

    void refusedDirectly_data()
    {
        QTest::addColumn<QString>("bus");            // none, bare (no rtkit) or rtkit
        QTest::addColumn<int>("maxPriority");        // rtkit's
        QTest::addColumn<qlonglong>("rtTimeMax");    // rtkit's, in us
        QTest::addColumn<bool>("refuse");
        QTest::addColumn<int>("replyAfterMs");
        QTest::addColumn<bool>("fromTarget");        // asked by the thread itself, not by another
        QTest::addColumn<int>("priority");           // given; 0: refused
        QTest::addColumn<QString>("says");
        QTest::newRow("no system bus") << "none" << 20 << 200000LL << false << 0 << false << 0
                                       << "нет системной шины D-Bus";
        QTest::newRow("no rtkit on the bus") << "bare" << 20 << 200000LL << false << 0 << false << 0
                                             << "службы rtkit на системной шине нет";
        QTest::newRow("rtkit grants") << "rtkit" << 20 << 200000LL << false << 0 << false << 5 << "через rtkit";
        QTest::newRow("rtkit grants, asked by the thread itself")
            << "rtkit" << 20 << 200000LL << false << 0 << true << 5 << "через rtkit";
        QTest::newRow("rtkit's lower limits") << "rtkit" << 3 << 150000LL << false << 0 << false << 3
                                              << "приоритет 3, через rtkit";
        QTest::newRow("rtkit refuses") << "rtkit" << 20 << 200000LL << true << 0 << false << 0
                                       << "refused by the stand-in";
        QTest::newRow("rtkit answers late, having granted")
            << "rtkit" << 20 << 200000LL << false << 3000 << false << 5 << "через rtkit";
        QTest::newRow("rtkit does not answer") << "rtkit" << 20 << 200000LL << true << 3000 << false << 0
                                               << "rtkit не ответил";
    }
    void refusedDirectly()
    {
        QFETCH(QString, bus);
        QFETCH(int, maxPriority);
        QFETCH(qlonglong, rtTimeMax);
        QFETCH(bool, refuse);
        QFETCH(int, replyAfterMs);
        QFETCH(bool, fromTarget);
        QFETCH(int, priority);
        QFETCH(QString, says);
        if (priority > 0 && geteuid() != 0)
            QSKIP("rtkit's stand-in grants as root only");

        // rtkit's stand-in is on the bus or not; it has no limit of RLIMIT_RTTIME to find.
        QDBusConnection stand = QDBusConnection(QStringLiteral("fake-rtkit"));
        stand.unregisterObject(QStringLiteral("/org/freedesktop/RealtimeKit1"));
        stand.unregisterService(QStringLiteral("org.freedesktop.RealtimeKit1"));
        if (bus == QLatin1String("rtkit")) {
            QVERIFY(stand.registerService(QStringLiteral("org.freedesktop.RealtimeKit1")));
            QVERIFY(stand.registerObject(QStringLiteral("/org/freedesktop/RealtimeKit1"), rtkit_,
                                         QDBusConnection::ExportScriptableSlots | QDBusConnection::ExportAllProperties));
        }
        rtkit_->maxPriority = maxPriority;
        rtkit_->rtTimeMax = rtTimeMax;
        rtkit_->refuse = refuse;
        rtkit_->replyAfterMs = replyAfterMs;
        rtkit_->calls = 0;
        restoreRtTime();
        const QByteArray systemBus = qgetenv("DBUS_SYSTEM_BUS_ADDRESS");
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", bus == QLatin1String("none")
                                               ? QStringLiteral("unix:path=%1/none").arg(dir_.path()).toUtf8()
                                               : busAddress_.toUtf8());

        rlimit before{};
        getrlimit(RLIMIT_RTTIME, &before);
        QString line;
        bool granted = !(priority > 0);
        qint64 ms = 0;
        int policy = -1, given = 0;
        {
            DirectRefused refused;
            QVERIFY(refused.ok());
            Target t;
            const auto ask = [&] {
                QElapsedTimer timer;
                timer.start();
                line = TSndRealtime::request(t.tid(), &granted);
                ms = timer.elapsed();
            };
            if (fromTarget)
                t.inThread(ask);
            else
                ask();
            policy = policyOf(t.tid(), &given);
        }
        if (systemBus.isNull())
            qunsetenv("DBUS_SYSTEM_BUS_ADDRESS");
        else
            qputenv("DBUS_SYSTEM_BUS_ADDRESS", systemBus);
        rlimit rt{};
        getrlimit(RLIMIT_RTTIME, &rt);
        restoreRtTime();

        qInfo("%s (%lld ms)", qPrintable(line), ms);
        QVERIFY2(ms < 2000, qPrintable(line));
        QVERIFY2(line.contains(says), qPrintable(line));
        QCOMPARE(granted, priority > 0);
        QCOMPARE(policyOf(gettid()), SCHED_OTHER);
        if (bus == QLatin1String("rtkit"))
            QCOMPARE(rtkit_->calls.load(), 1);
        if (priority > 0) {
            QCOMPARE(policy, SCHED_RR | SCHED_RESET_ON_FORK);
            QCOMPARE(given, priority);
            QCOMPARE(int(rtkit_->lastPriority), priority);
            QVERIFY2(line.contains(QStringLiteral("приоритет %1").arg(priority)), qPrintable(line));
            // What rtkit asks for, no more than 200 ms whatever it allows, never raised, and the
            // soft limit well below the hard one (SIGXCPU before SIGKILL).
            const rlim_t hard = std::min(before.rlim_max, rlim_t(rtTimeMax));
            QCOMPARE(rt.rlim_max, hard);
            QCOMPARE(rt.rlim_cur, std::min({before.rlim_cur, rlim_t(TSndRealtime::RtTimeSoftUs),
                                            hard / 4 * TSndRealtime::RtTimeSoftQuarters}));
        } else {
            QCOMPARE(policy, SCHED_OTHER);
            QVERIFY2(line.contains(QStringLiteral("SCHED_RR не разрешён процессу")), qPrintable(line));
            QVERIFY2(line.contains(QStringLiteral("обычным приоритетом")), qPrintable(line));
        }
    }

    // SIGXCPU, however it comes, leaves the process running; a thread made real-time is back
    // at normal scheduling and counted once, one that is not is left as it is.
    void sigxcpu_data()
    {
        QTest::addColumn<QString>("how"); // raise, process (as kill -XCPU does), thread (the real-time one)
        QTest::addColumn<bool>("realtime");
        QTest::newRow("raised, a real-time thread") << "raise" << true;
        QTest::newRow("sent to the process, a real-time thread") << "process" << true;
        QTest::newRow("sent to the real-time thread itself") << "thread" << true;
        QTest::newRow("raised, the thread no longer real-time") << "raise" << false;
    }
    void sigxcpu()
    {
        QFETCH(QString, how);
        QFETCH(bool, realtime);
        TSndRealtime::takeDrops();
        Target t;
        bool granted = false;
        const QString line = TSndRealtime::request(t.tid(), &granted); // the handler in place from here
        restoreRtTime();
        if (realtime && !granted)
            QSKIP(qPrintable(QStringLiteral("no real-time scheduling here: ") + line));
        if (!realtime) {
            sched_param sp{};
            QCOMPARE(sched_setscheduler(t.tid(), SCHED_OTHER, &sp), 0);
        }
        if (how == QLatin1String("raise"))
            QCOMPARE(raise(SIGXCPU), 0);
        else if (how == QLatin1String("process"))
            QCOMPARE(kill(getpid(), SIGXCPU), 0);
        else
            QCOMPARE(syscall(SYS_tgkill, getpid(), t.tid(), SIGXCPU), 0L);
        QTRY_COMPARE_WITH_TIMEOUT(policyOf(t.tid()) & ~SCHED_RESET_ON_FORK, SCHED_OTHER, 5000);
        QCOMPARE(TSndRealtime::takeDrops(), realtime ? 1 : 0);
        QCOMPARE(TSndRealtime::takeDrops(), 0);
        QCOMPARE(policyOf(gettid()), SCHED_OTHER);
        // It may ask again.
        if (realtime) {
            QVERIFY(TSndRealtime::request(t.tid(), &granted).contains(QStringLiteral("реальном времени")));
            QVERIFY(granted);
            QCOMPARE(policyOf(t.tid()), SCHED_RR | SCHED_RESET_ON_FORK);
            restoreRtTime();
        }
    }

    // A real-time thread that spins past the soft limit is taken back, not killed: in a child
    // process, whose limits are its own.
    void spinPastTheLimit()
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KV_RT_SPIN"), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), QStringList());
        QVERIFY(child.waitForStarted(5000));
        QVERIFY(child.waitForFinished(30000));
        const QString out = QString::fromLocal8Bit(child.readAll());
        qInfo("%s", qPrintable(out.trimmed()));
        if (child.exitStatus() == QProcess::NormalExit && child.exitCode() == Skipped)
            QSKIP("no real-time scheduling here");
        QVERIFY2(child.exitStatus() == QProcess::NormalExit, qPrintable(out)); // SIGXCPU or SIGKILL
        QVERIFY2(child.exitCode() == 0, qPrintable(out));
        QVERIFY(!TSndRealtime::droppedLine().isEmpty());
    }

    // A thread that is not there is said so, without asking rtkit.
    void noSuchThread()
    {
        bool granted = true;
        const QString line = TSndRealtime::request(pid_t(0x7ffffff0), &granted);
        QVERIFY(!granted);
        QVERIFY2(line.contains(QStringLiteral("потока")), qPrintable(line));
        restoreRtTime();
    }
};

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet("KV_RT_SPIN"))
        return spinChild();
    QCoreApplication app(argc, argv);
    TstSndRealtime tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_sndrealtime.moc"
