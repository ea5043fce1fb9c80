// The device lists at the end of the process: a list under way when the application object
// is torn down has stopped, its thread ended, before the toolkit takes down what a list uses
// (the library paths, the event dispatcher its answer is posted to); no list is made after
// that, also one asked during the teardown; the process ends cleanly with its last words.
// The moment is forced: the process of its own that the test starts reads ALSA's
// configuration from a named pipe, so that its list waits there until the pipe's write end,
// which the process holds, is closed 200 ms after the teardown began.
#include "app/QuickExit.h"
#include "common/ListsHeld.h"
#include "terminal/engine/sound/TAudDevices.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {
constexpr const char* PipeVar = "KV_TEST_LISTS_EXIT_PIPE";

bool threadNamed(const QByteArray& name)
{
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name)
            return true;
    }
    return false;
}

bool listsBeside = true; // the lists thread still there when the teardown came to this test's routine
int atTeardown = -1;      // lists made by then

// Registered before the lists thread exists, so that it runs after the post routines the
// sound layer registers (the toolkit calls the last registered first). A list is asked here
// too, and the pipe is let go meanwhile.
void teardown()
{
    // A thread that has said it ended still runs its own last steps out (the system's end of a
    // thread): it is given a moment to be gone, where one that goes on listing stays.
    QElapsedTimer gone;
    gone.start();
    while (threadNamed("sound-lists") && gone.elapsed() < 500)
        QThread::msleep(1);
    listsBeside = threadNamed("sound-lists");
    atTeardown = TAudDevices::enumerations();
    TAudDevices::request();
    QThread::msleep(400);
}

// The process of its own: one list asked, held inside ALSA's configuration at the end.
int listsAtExit(int argc, char** argv, const QByteArray& pipe)
{
    {
        QCoreApplication app(argc, argv);
        qAddPostRoutine(teardown);
        TAudDevices::request();
        // The pipe's write end opens once the list has opened the read end.
        int fd = -1;
        QElapsedTimer t;
        t.start();
        while (fd < 0 && t.elapsed() < 20000) {
            fd = ::open(pipe.constData(), O_WRONLY | O_NONBLOCK);
            if (fd < 0)
                QThread::msleep(1);
        }
        if (fd < 0) {
            std::printf("no list read ALSA's configuration\n");
            exitSkippingLibraryTeardown(2);
        }
        std::thread([fd] {
            QThread::msleep(200);
            ::close(fd);
        }).detach();
    }
    const int after = TAudDevices::enumerations() - atTeardown;
    std::printf("the lists thread beside the teardown: %s; lists made after it began: %d\n", listsBeside ? "yes" : "no",
                after);
    exitSkippingLibraryTeardown(!listsBeside && after == 0 ? 0 : 3);
}
} // namespace

class TstAudListsExit : public QObject
{
    Q_OBJECT
private slots:
    void listUnderWayAtExit()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QByteArray pipe = QFile::encodeName(dir.filePath(QStringLiteral("alsa.conf")));
        QCOMPARE(::mkfifo(pipe.constData(), 0600), 0);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(PipeVar), QFile::decodeName(pipe));
        env.insert(QStringLiteral("ALSA_CONFIG_PATH"), QFile::decodeName(pipe));
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        QElapsedTimer t;
        t.start();
        p.start(QCoreApplication::applicationFilePath(), QStringList());
        const bool started = p.waitForStarted(10000);
        const bool ended = started && p.waitForFinished(60000);
        if (started && !ended) {
            p.kill();
            p.waitForFinished(5000);
        }
        const QString out = QString::fromLocal8Bit(p.readAll());
        const bool said = out.contains(QStringLiteral("the lists thread beside the teardown: no; lists made after it began: 0"));
        const QString how = beforeLists::howEnded(p, started, ended, 60000, said, t.elapsed()) + out.right(6000);
        QVERIFY2(ended && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 && said, qPrintable(how));
    }
};

int main(int argc, char** argv)
{
    const QByteArray pipe = qgetenv(PipeVar);
    if (!pipe.isEmpty())
        return listsAtExit(argc, argv, pipe);
    int rc;
    {
        QCoreApplication app(argc, argv);
        TstAudListsExit tc;
        QTEST_SET_MAIN_SOURCE_PATH
        rc = QTest::qExec(&tc, argc, argv);
    }
    exitSkippingLibraryTeardown(rc);
}
#include "tst_audlists_exit.moc"
