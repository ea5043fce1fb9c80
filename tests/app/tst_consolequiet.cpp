// The console kept readable: libasound's messages (from a device of the test's own ALSA
// configuration that never opens, a card that is not there) and the toolkit's sound
// warnings are folded, a flood into a line or two, and a device tried again and again into
// lines that come ever more rarely; every message is in a count, none lost.
#include "app/TConsoleQuiet.h"
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <dlfcn.h>
#include <unistd.h>

namespace {

using PcmOpen = int (*)(void**, const char*, int, int);
using PcmClose = int (*)(void*);

// The pcm devices of the test's own configuration: a card of each name that is not there.
const char* const Cards[] = {"kvnocarda", "kvnocardb"};

} // namespace

class TstConsoleQuiet : public QObject
{
    Q_OBJECT
    QTemporaryDir home;
    QString errPath;
    int savedErr = -1;
    PcmOpen pcmOpen = nullptr;
    PcmClose pcmClose = nullptr;

    // stderr into a file of the test's own while `f` runs; what came there.
    template <typename F>
    QStringList captured(F f)
    {
        QFile out(errPath);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return {QStringLiteral("cannot capture")};
        fflush(stderr);
        savedErr = dup(STDERR_FILENO);
        dup2(out.handle(), STDERR_FILENO);
        f();
        TConsoleQuiet::flush();
        fflush(stderr);
        dup2(savedErr, STDERR_FILENO);
        close(savedErr);
        out.close();
        QFile in(errPath);
        in.open(QIODevice::ReadOnly);
        return QString::fromLocal8Bit(in.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    // One message of libasound: the device opened, which fails.
    void alsaOnce(const char* card)
    {
        void* pcm = nullptr;
        if (pcmOpen(&pcm, card, 0, 0) == 0)
            pcmClose(pcm);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(home.isValid());
        errPath = home.filePath(QStringLiteral("stderr.txt"));
        QFile rc(home.filePath(QStringLiteral(".asoundrc")));
        QVERIFY(rc.open(QIODevice::WriteOnly));
        for (const char* card : Cards)
            rc.write(QStringLiteral("pcm.%1 {\n type hw\n card \"%1\"\n}\n").arg(QLatin1String(card)).toUtf8());
        rc.close();
        // ALSA reads its configuration at its first use, from here on.
        qputenv("HOME", home.path().toUtf8());
        TConsoleQuiet::install(QCoreApplication::instance());
        void* lib = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
        QVERIFY2(lib, "libasound is not there");
        pcmOpen = reinterpret_cast<PcmOpen>(dlsym(lib, "snd_pcm_open"));
        pcmClose = reinterpret_cast<PcmClose>(dlsym(lib, "snd_pcm_close"));
        QVERIFY(pcmOpen && pcmClose);
    }

    void folded_data()
    {
        QTest::addColumn<QString>("source"); // alsa or toolkit
        QTest::addColumn<int>("card");       // of Cards, for ALSA's
        QTest::addColumn<int>("bursts");
        QTest::addColumn<int>("perBurst");
        QTest::addColumn<int>("apartMs");
        QTest::addColumn<int>("maxLines");
        // 400 at once, as an underrun loop gives them in a second.
        QTest::newRow("ALSA's flood") << "alsa" << 0 << 1 << 400 << 0 << 3;
        // Five a try (the toolkit's backend opens five times), a try every half second for 8 s:
        // shown, then told after 1, 2 and 4 s, and the rest at the end.
        QTest::newRow("ALSA's device tried again and again") << "alsa" << 1 << 16 << 5 << 500 << 6;
        QTest::newRow("the toolkit's flood") << "toolkit" << 0 << 1 << 400 << 0 << 3;
    }
    void folded()
    {
        QFETCH(QString, source);
        QFETCH(int, card);
        QFETCH(int, bursts);
        QFETCH(int, perBurst);
        QFETCH(int, apartMs);
        QFETCH(int, maxLines);
        const bool alsa = source == QLatin1String("alsa");
        const QStringList lines = captured([&] {
            for (int b = 0; b < bursts; ++b) {
                if (b > 0)
                    QThread::msleep(ulong(apartMs));
                for (int i = 0; i < perBurst; ++i) {
                    if (alsa)
                        alsaOnce(Cards[card]);
                    else
                        qWarning("Stream error: Connection terminated");
                }
                QCoreApplication::processEvents(); // the application's timer tells a second's counts
            }
        });
        const QString all = lines.join('\n');
        const QString text = alsa ? QStringLiteral("Cannot get card index for %1").arg(QLatin1String(Cards[card]))
                                  : QStringLiteral("Stream error: Connection terminated");
        const QStringList ours = lines.filter(text);
        QVERIFY2(ours.size() == lines.size(), qPrintable(all)); // nothing else came
        QVERIFY2(ours.size() >= 2 && ours.size() <= maxLines, qPrintable(all));
        if (alsa)
            QVERIFY2(QRegularExpression(QStringLiteral("^ALSA lib confmisc\\.c:\\d+:\\(snd_config_get_card\\) ") +
                                        text + '$')
                         .match(ours.first())
                         .hasMatch(),
                     qPrintable(all));
        else
            QCOMPARE(ours.first(), text);
        // Every message in a count.
        const QRegularExpression told(QStringLiteral(" \\((\\d+) (more )?times in \\d+ s\\)$"));
        int counted = 0;
        for (const QString& l : ours) {
            const QRegularExpressionMatch m = told.match(l);
            counted += m.hasMatch() ? m.captured(1).toInt() : 1;
        }
        QVERIFY2(counted == bursts * perBurst, qPrintable(all));
    }
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TstConsoleQuiet tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_consolequiet.moc"
