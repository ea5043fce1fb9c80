#pragma once
// A ring of length-prefixed records under a mutex, the one queue between a
// producer and a consumer (link thread -> windows, engine -> codecs, ...).
#include <QMutex>
#include <QObject>
#include <QVector>
#include <atomic>

class TFifo : public QObject
{
    Q_OBJECT
public:
    explicit TFifo(unsigned bytes);
    ~TFifo() override = default;

    // Appends one record of exactly `length` bytes. False when the ring is
    // off (no signal) or when the record finds no room (Data() still emitted).
    // notify false: no Data() (a producer in a thread that must not queue a
    // call per record; its readers look at the ring on a timer of their own).
    bool Put(const void* data, quint16 length, bool notify = true);

    // Takes the oldest record into `buffer`, which holds `capacity` bytes.
    // False when the ring is off or empty (buffer and length untouched).
    // A record longer than `capacity` is removed from the ring, counted as a
    // drop, and false is returned with `*length` set to its length; nothing
    // is ever written past `capacity` bytes, nor past the record's length.
    bool Get(void* buffer, quint16* length, unsigned capacity);
    // As Get, but passes over records too long for `capacity` (still counted as
    // drops): false only when the ring is off or holds no record that fits.
    bool Take(void* buffer, quint16* length, unsigned capacity);

    void Clear();
    void State(bool* full, bool* empty);
    bool Enabled() const { return enabled.load(std::memory_order_acquire); }
    void Resize(unsigned bytes);

    // Records removed by Get because they did not fit the consumer's buffer.
    quint32 Dropped() const { return dropped.load(std::memory_order_relaxed); }
    int Capacity() const { return capacity; }

public slots:
    void Run(bool en);

signals:
    void Data();
    void EnableChange();

private:
    QMutex mutex;
    std::atomic<bool> enabled{false};
    int capacity = 0; // words
    int used = 0;     // words in use, length words included
    int wrIdx = 0;
    int rdIdx = 0;
    QVector<quint32> ring;
    std::atomic<quint32> dropped{0};
};
