#include "app/TConsoleQuiet.h"
#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QTimer>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <time.h>
#include <unistd.h>

namespace {

constexpr int KindCount = 32;     // kinds remembered at once
constexpr int LinesPerSecond = 5; // shown and told together
constexpr int TextMax = 400;      // of a message, as shown
constexpr int EveryMax = 64;      // seconds between the tellings of a kind that goes on, at most

struct Kind {
    quint64 key = 0;
    qint64 seen = -1;   // the last second in which it came
    qint64 told = -1;   // the second in which it was last shown or told
    int every = 1;      // seconds from one telling to the next while it goes on
    int repeats = 0;    // not told yet
    bool shown = false; // its text is on the console in this run of it
    int length = 0;
    char text[TextMax];
};

// Everything behind one lock: libasound calls its handler from whichever thread failed,
// the toolkit its message handler likewise. Nothing here allocates.
struct Quiet {
    std::mutex lock;
    Kind kinds[KindCount];
    qint64 second = -1; // the second being counted
    int lines = 0;      // written in it
    long untold = 0;    // messages past the budget or the table, in it

    static qint64 now()
    {
        timespec t;
        clock_gettime(CLOCK_MONOTONIC, &t);
        return qint64(t.tv_sec);
    }

    static void write(const char* text, int length, const char* tail = "")
    {
        char line[TextMax + 64];
        const int n = std::snprintf(line, sizeof line, "%.*s%s\n", length, text, tail);
        if (n > 0)
            (void)!::write(STDERR_FILENO, line, size_t(qMin(n, int(sizeof line) - 1)));
    }

    // The repeats that are due told, kind by kind, as far as the budget goes (all of them
    // when `all`). A kind that goes on is told after twice as long each time, up to
    // EveryMax: a device tried again and again, or failing many times a second, leaves a
    // line now and then, not one a second.
    void tell(qint64 t, bool all)
    {
        for (Kind& k : kinds) {
            if (k.repeats == 0 || (!all && t - k.told < k.every))
                continue;
            if (lines < LinesPerSecond) {
                char tail[64];
                std::snprintf(tail, sizeof tail, k.shown ? " (%d more times in %lld s)" : " (%d times in %lld s)",
                              k.repeats, static_cast<long long>(qMax<qint64>(1, t - k.told)));
                write(k.text, k.length, tail);
                ++lines;
                k.shown = true;
            } else {
                untold += k.repeats;
            }
            k.repeats = 0;
            k.told = t;
            k.every = qMin(2 * k.every, EveryMax);
        }
        if (untold > 0) {
            char line[96];
            const int n = std::snprintf(line, sizeof line, "(%ld more messages of the sound libraries)", untold);
            write(line, n);
        }
        untold = 0;
    }

    void roll(qint64 t)
    {
        if (t == second)
            return;
        tell(t, false);
        second = t;
        lines = 0;
    }

    void message(quint64 key, const char* text, int length)
    {
        const std::lock_guard<std::mutex> hold(lock);
        const qint64 t = now();
        roll(t);
        Kind* k = nullptr;
        Kind* spare = nullptr; // free, else the one longest quiet with nothing to tell
        for (Kind& c : kinds) {
            if (c.key == key && c.seen >= 0) {
                k = &c;
                break;
            }
            if (c.repeats == 0 && (!spare || c.seen < spare->seen))
                spare = &c;
        }
        if (k && t - k->seen <= k->every) { // it goes on: counted, told when due
            ++k->repeats;
            k->seen = t;
            return;
        }
        if (!k) {
            if (!spare) {
                ++untold;
                return;
            }
            k = spare;
            k->key = key;
            k->length = qMin(length, TextMax);
            std::memcpy(k->text, text, size_t(k->length));
        }
        // New, or back after a quiet longer than its interval: shown, and counted afresh.
        k->seen = t;
        k->told = t;
        k->every = 1;
        k->repeats = 0;
        k->shown = false;
        if (lines < LinesPerSecond) {
            write(k->text, k->length);
            ++lines;
            k->shown = true;
        } else {
            k->repeats = 1;
        }
    }

    void flush()
    {
        const std::lock_guard<std::mutex> hold(lock);
        tell(now(), true);
    }

    void tick()
    {
        const std::lock_guard<std::mutex> hold(lock);
        roll(now());
    }
};

Quiet quiet;

// FNV-1a over the text without its digits: counters, addresses and line numbers do not
// make another kind.
quint64 kindOf(const char* text, int length)
{
    quint64 h = 1469598103934665603ull;
    for (int i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= '0' && c <= '9')
            continue;
        h = (h ^ c) * 1099511628211ull;
    }
    return h;
}

void said(const char* text, int length)
{
    quiet.message(kindOf(text, length), text, length);
}

// ---- libasound ---------------------------------------------------------------------

using AlsaStrerror = const char* (*)(int);
using AlsaLocal = void (*)(const char*, int, const char*, int, const char*, va_list);
using AlsaSetLocal = AlsaLocal (*)(AlsaLocal);
AlsaStrerror alsaStrerror = nullptr;
AlsaSetLocal alsaSetLocal = nullptr;

// The line libasound's own handler prints, given to the quiet console instead. Where the
// library silences its messages for a while in the calling thread (a local handler: it
// tries configurations that may not apply while it lists the devices), they go to that
// handler, as libasound's own handler sends them.
void alsaMessage(const char* file, int line, const char* function, int err, const char* fmt, ...)
{
    if (alsaSetLocal) {
        const AlsaLocal local = alsaSetLocal(nullptr);
        alsaSetLocal(local);
        if (local) {
            va_list ap;
            va_start(ap, fmt);
            local(file, line, function, err, fmt, ap);
            va_end(ap);
            return;
        }
    }
    char text[TextMax];
    int n =
        std::snprintf(text, sizeof text, "ALSA lib %s:%i:(%s) ", file ? file : "?", line, function ? function : "?");
    if (n < 0)
        return;
    if (n < int(sizeof text)) {
        va_list ap;
        va_start(ap, fmt);
        const int m = std::vsnprintf(text + n, sizeof text - size_t(n), fmt ? fmt : "", ap);
        va_end(ap);
        if (m > 0)
            n += m;
    }
    n = qMin(n, int(sizeof text) - 1);
    // Some messages end in a newline of their own (ALSA's PulseAudio plugin's "Unable to
    // connect"), which would leave an empty line after each.
    while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == ' '))
        --n;
    if (err != 0 && alsaStrerror && n < int(sizeof text)) {
        const int m = std::snprintf(text + n, sizeof text - size_t(n), ": %s", alsaStrerror(err));
        if (m > 0)
            n += m;
    }
    said(text, qMin(n, int(sizeof text) - 1));
}

using AlsaHandler = void (*)(const char*, int, const char*, int, const char*, ...);
using AlsaSetHandler = int (*)(AlsaHandler);

void quietAlsa()
{
    // Kept loaded for good: the plugin's later dlopen finds this same library.
    void* lib = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!lib)
        return; // no ALSA here: nothing of it will speak
    alsaStrerror = reinterpret_cast<AlsaStrerror>(dlsym(lib, "snd_strerror"));
    alsaSetLocal = reinterpret_cast<AlsaSetLocal>(dlsym(lib, "snd_lib_error_set_local"));
    if (auto set = reinterpret_cast<AlsaSetHandler>(dlsym(lib, "snd_lib_error_set_handler")))
        set(alsaMessage);
}

// ---- the toolkit's messages --------------------------------------------------------------

QtMessageHandler previous = nullptr;

// Warnings of the toolkit's sound plugins (PulseAudio and ALSA) and of its multimedia
// module; they come without a category of their own.
bool fromSound(const QMessageLogContext& ctx, const QString& msg)
{
    if (ctx.category && std::strncmp(ctx.category, "qt.multimedia", 13) == 0)
        return true;
    static const char* const starts[] = {
        "Stream error",
        "QAudio",
        "QPulseAudio",
        "PulseAudioService",
        "Got a buffer underflow",
        "Failed to get sink",
        "Failed to get server",
        "Unknown pulse audio",
        "no alsa devices",
        "ALSA lib",
    };
    for (const char* s : starts)
        if (msg.startsWith(QLatin1String(s)))
            return true;
    return false;
}

void toolkitMessage(QtMsgType type, const QMessageLogContext& ctx, const QString& msg)
{
    if (type == QtFatalMsg || !fromSound(ctx, msg)) {
        if (previous)
            previous(type, ctx, msg);
        return;
    }
    QByteArray text = msg.toLocal8Bit();
    if (ctx.category && std::strcmp(ctx.category, "default") != 0)
        text.prepend(QByteArray(ctx.category) + ": "); // as the toolkit's own handler writes it
    said(text.constData(), qMin(text.size(), TextMax));
}

} // namespace

void TConsoleQuiet::install(QCoreApplication* app)
{
    quietAlsa();
    previous = qInstallMessageHandler(toolkitMessage);
    auto* timer = new QTimer(app);
    QObject::connect(timer, &QTimer::timeout, [] { quiet.tick(); });
    timer->start(1000);
}

void TConsoleQuiet::flush()
{
    quiet.flush();
}
