#include "terminal/engine/sound/TSndAlsa.h"
#include "terminal/engine/sound/TAudDevices.h"
#include "terminal/engine/sound/TAudFrames.h"
#include "terminal/engine/sound/TSndClock.h"
#include <QAudioDeviceInfo>
#include <QAudioInput>
#include <QAudioOutput>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstring>

// The device's side, in its thread.
class TSndAlsaWorker : public QObject
{
    Q_OBJECT
public:
    TSndAlsaWorker(int ch, std::shared_ptr<TSndAlsa::Shared> s, const QAudioFormat& f)
        : channel(ch), sh(std::move(s)), fmt(f)
    {
    }

    void begin()
    {
        beatTick = new QTimer(this);
        beatTick->setInterval(TSndAlsa::BeatMs);
        connect(beatTick, &QTimer::timeout, this, [this] {
            sh->beat = sndClockMs();
            countPlayed();
        });
        beatTick->start();
        retry = new QTimer(this);
        retry->setSingleShot(true);
        connect(retry, &QTimer::timeout, this, [this] { openWanted(); });
        // A name not yet listed is looked for in each new list; one that failed waits for its
        // pause.
        connect(TAudDevices::instance(), &TAudDevices::listed, this, [this] {
            if (!isOpen() && !name.isEmpty() && !retry->isActive())
                openWanted();
        });
        sh->beat = sndClockMs();
    }

    void take()
    {
        {
            std::lock_guard<std::mutex> g(sh->m);
            name = sh->device;
            sh->due = false;
        }
        closeDevice();
        retry->stop();
        saidMissing = false;
        saidFailed = false;
        pauseMs = TSndAlsa::RetryMs;
        sh->underruns = 0;
        sh->restarts = 0;
        sh->attempts = 0;
        openWanted();
    }

    void finish()
    {
        name.clear(); // nothing opens again, also from what the close serves meanwhile
        retry->stop();
        closeDevice();
        {
            std::lock_guard<std::mutex> g(sh->m);
            sh->src = nullptr;
            sh->dst = nullptr;
        }
        sh->ended = true;
    }

private:
    bool input() const { return channel < 0; }
    bool isOpen() const { return out || inp; }
    // Who a line is about, in the shape of every sound line's.
    QString tag() const
    {
        return input() ? QStringLiteral("Микрофон: устройство ввода %1 ").arg(name)
                       : QStringLiteral("Канал %1: устройство вывода %2 ").arg(channel + 1).arg(name);
    }

    void openWanted()
    {
        sh->beat = sndClockMs();
        if (name.isEmpty() || isOpen())
            return;
        QAudioDeviceInfo dev;
        if (!TAudDevices::alsaFind(input() ? QAudio::AudioInput : QAudio::AudioOutput, name, &dev)) {
            if (TAudDevices::alsaKnown() && !saidMissing) {
                saidMissing = true;
                emit said(tag() + QStringLiteral("отсутствует"));
            }
            return; // the next list, or the next setting
        }
        QIODevice* src;
        TAudFrames* dst;
        {
            std::lock_guard<std::mutex> g(sh->m);
            src = sh->src;
            dst = sh->dst;
        }
        if (input() ? !dst : !src)
            return;
        ++sh->attempts;
        if (input()) {
            inp = new QAudioInput(dev, fmt, this);
            inp->setBufferSize(320);
            stream = inp->start();
            if (!stream || inp->error() != QAudio::NoError) {
                failed();
                return;
            }
            connect(stream.data(), &QIODevice::readyRead, this, [this] { read(); });
            connect(inp, &QAudioInput::stateChanged, this, [this](QAudio::State st) {
                if (st == QAudio::StoppedState && inp && inp->error() != QAudio::NoError)
                    failed();
            });
        } else {
            out = new QAudioOutput(dev, fmt, this);
            lastUs = 0;
            out->setBufferSize(960);
            out->start(src);
            if (out->error() != QAudio::NoError && out->error() != QAudio::UnderrunError) {
                failed();
                return;
            }
            sh->bufferBytes = out->bufferSize();
            connect(out, &QAudioOutput::stateChanged, this, [this](QAudio::State st) { outState(st); });
        }
        sh->open = true;
        sh->running = true;
        openedAt = sndClockMs();
        if (saidFailed) {
            saidFailed = false;
            emit said(tag() + QStringLiteral("открыто"));
        }
        emit found(channel);
    }

    // What an output has played so far, from the backend's count, which starts again with
    // each start of the output.
    void countPlayed()
    {
        if (!out)
            return;
        const qint64 us = out->processedUSecs();
        playedUs += us >= lastUs ? us - lastUs : us;
        lastUs = us;
        sh->bytes = playedUs * 16 / 1000; // 8000 samples of 2 bytes a second
    }

    void outState(QAudio::State st)
    {
        if (!out)
            return;
        if (st == QAudio::StoppedState && out->error() != QAudio::NoError) {
            failed();
            return;
        }
        if (st == QAudio::IdleState) {
            // The jitter buffer always gives frames: idle is an underrun of the device's.
            ++sh->underruns;
            QIODevice* src;
            {
                std::lock_guard<std::mutex> g(sh->m);
                src = sh->src;
            }
            if (!src)
                return;
            countPlayed();
            out->stop();
            out->start(src);
            lastUs = 0;
            ++sh->restarts;
        }
    }

    void read()
    {
        if (!inp || !stream)
            return;
        // At most half a second at a time: a device that always has more (ALSA's null
        // device reads as fast as it is asked) leaves the thread to its other work, and
        // the rest waits for the next readyRead.
        char buf[1280];
        for (int n = 0; n < 6; ++n) {
            const qint64 got = stream->read(buf, sizeof buf);
            if (got <= 0)
                return;
            sh->bytes += got;
            qint64 at = 0;
            while (at < got) {
                const qint64 k = std::min<qint64>(got - at, 320 - fill);
                std::memcpy(reinterpret_cast<char*>(frame) + fill, buf + at, size_t(k));
                fill += int(k);
                at += k;
                if (fill == 320) {
                    fill = 0;
                    std::lock_guard<std::mutex> g(sh->m);
                    if (sh->dst)
                        sh->dst->put(frame);
                }
            }
        }
    }

    // Closed and tried again after the pause, which grows while it fails.
    void failed()
    {
        const bool wasOpen = sh->open;
        if (wasOpen && sndClockMs() - openedAt >= TSndAlsa::RetryMaxMs) {
            pauseMs = TSndAlsa::RetryMs; // it worked a good while: a new trouble
            saidFailed = false;
        }
        if (!saidFailed) {
            saidFailed = true;
            const QString what = wasOpen ? QStringLiteral("остановлено с ошибкой") : QStringLiteral("не открывается");
            emit said(tag() + what +
                      QStringLiteral("; если это не пройдёт, выберите другое устройство (попытки открыть его "
                                     "продолжаются всё реже, до раза в %1 с)")
                          .arg(TSndAlsa::RetryMaxMs / 1000));
        }
        closeDevice();
        retry->start(pauseMs);
        pauseMs = std::min(2 * pauseMs, TSndAlsa::RetryMaxMs);
    }

    // The toolkit's ALSA device serves the thread's events in its destruction: a wish, a retry
    // or the end that comes meanwhile finds it already let go of.
    void closeDevice()
    {
        sh->open = false;
        sh->running = false;
        sh->bufferBytes = 0;
        fill = 0;
        if (out) {
            countPlayed();
            QAudioOutput* o = out;
            out = nullptr;
            o->disconnect(this);
            o->stop();
            if (TSndAlsa::dropHook)
                TSndAlsa::dropHook(channel);
            delete o;
        }
        if (inp) {
            QAudioInput* i = inp;
            inp = nullptr;
            stream = nullptr;
            i->disconnect(this);
            i->stop();
            if (TSndAlsa::dropHook)
                TSndAlsa::dropHook(channel);
            delete i;
        }
    }

signals:
    // Queued to the handle, which may be gone by then (it left a held thread behind).
    void said(const QString text);
    void found(int channel);

private:
    int channel;
    std::shared_ptr<TSndAlsa::Shared> sh;
    QAudioFormat fmt;
    QString name;
    QAudioOutput* out = nullptr;
    QAudioInput* inp = nullptr;
    QPointer<QIODevice> stream;
    QTimer* beatTick = nullptr;
    QTimer* retry = nullptr;
    bool saidMissing = false;
    bool saidFailed = false;         // since the wish, or since its opening was said
    int pauseMs = TSndAlsa::RetryMs; // before the next try after a failure
    qint64 openedAt = 0;
    qint64 playedUs = 0, lastUs = 0; // an output's sound moved, and the backend's count at the last look
    qint16 frame[160] = {};
    int fill = 0;
};

TSndAlsa::TSndAlsa(int ch, QIODevice* out, TAudFrames* in, const QAudioFormat& fmt)
    : channel(ch), sh(std::make_shared<Shared>())
{
    sh->src = out;
    sh->dst = in;
    sh->beat = sndClockMs();
    thread = new QThread;
    thread->setObjectName(ch < 0 ? QStringLiteral("alsa-in") : QStringLiteral("alsa-out-%1").arg(ch + 1));
    worker = new TSndAlsaWorker(ch, sh, fmt);
    worker->moveToThread(thread);
    TSndAlsaWorker* w = worker;
    connect(w, &TSndAlsaWorker::said, this, &TSndAlsa::mes, Qt::QueuedConnection);
    connect(w, &TSndAlsaWorker::found, this, &TSndAlsa::opened, Qt::QueuedConnection);
    connect(thread, &QThread::started, w, [w] { w->begin(); });
    connect(thread, &QThread::finished, w, &QObject::deleteLater);
    thread->start();
}

// Once its end is asked, the device's thread may end at any moment, and its worker goes with
// it, deleted in that thread as it ends: nothing here touches the worker after the asking,
// whenever the thread ends. The thread object is the handle's: deleted here where the worker
// is done with its device (its thread then ends within moments), else once the thread has
// ended, also one that ended between the asking and the connection.
TSndAlsa::~TSndAlsa()
{
    if (closeHook)
        closeHook(thread, false);
    end(0);
    if (closeHook)
        closeHook(thread, true);
    QThread* th = thread;
    if (sh->ended && th->wait(EndMs)) {
        delete th;
        return;
    }
    connect(th, &QThread::finished, th, &QObject::deleteLater);
    if (th->isFinished())
        th->deleteLater();
}

void TSndAlsa::open(const QString& device)
{
    if (ended)
        return; // its worker may be gone
    bool post;
    {
        std::lock_guard<std::mutex> g(sh->m);
        sh->device = device;
        post = !sh->due;
        sh->due = true;
    }
    if (!post)
        return; // the thread takes the newest when it gets to it
    TSndAlsaWorker* w = worker;
    QMetaObject::invokeMethod(w, [w] { w->take(); }, Qt::QueuedConnection);
}

bool TSndAlsa::held() const
{
    return sndClockMs() - sh->beat >= HeldMs;
}

bool TSndAlsa::end(int ms)
{
    if (!ended) {
        ended = true;
        TSndAlsaWorker* w = worker;
        QThread* th = thread;
        QMetaObject::invokeMethod(w, [w, th] {
            w->finish();
            th->quit();
        }, Qt::QueuedConnection);
    }
    const qint64 until = sndClockMs() + ms;
    while (!sh->ended && sndClockMs() < until)
        QThread::msleep(2);
    return sh->ended;
}

#include "TSndAlsa.moc"
