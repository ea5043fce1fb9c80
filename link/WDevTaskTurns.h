#pragma once
// The requests of one kind of job (one TMem, or the link's configuration read)
// run one after the other in the link's queue, and each ends with exactly one
// end signal (Stp or Err; readStp or readErr). A window that is closed while
// its job is still queued or running leaves that job's signals behind, and a
// window opened later for the same job must not take them for its own. The
// turns count the requests that task windows queued and the end signals that
// came back, so each window acts only on the signals of its own request.
//
// One object per source, a child of it; it is connected before any window, so
// for every signal its slot runs before the windows' slots.
#include <QList>
#include <QObject>

struct DevFile;

class WDevTaskTurns : public QObject
{
    Q_OBJECT
public:
    // The turns of `source`, made on first use; `stop` and `err` are its end
    // signals. A `stop` that carries the record goes to the slot that keeps and
    // frees it.
    template <class Source, class... Rec>
    static WDevTaskTurns* of(Source* source, void (Source::*stop)(Rec...), void (Source::*err)())
    {
        if (WDevTaskTurns* t = find(source))
            return t;
        auto* t = new WDevTaskTurns(source);
        connect(source, stop, t, qOverload<Rec...>(&WDevTaskTurns::ended));
        connect(source, err, t, qOverload<>(&WDevTaskTurns::ended));
        return t;
    }
    ~WDevTaskTurns() override;

    quint32 take() { return queued++; } // the ticket of a request about to be queued
    // Whether the signal now arriving belongs to the request with `ticket`;
    // `ending` for the end signals (already counted when the window sees them).
    bool isTurn(quint32 ticket, bool ending) const { return ends == ticket + (ending ? 1u : 0u); }

private slots:
    void ended();
    // The configuration read's end: the link hands every readStp a record of
    // its own, owned by its receivers. The windows copy it in their own slots,
    // which run after this one, so it is freed one event later.
    void ended(DevFile* rec);
    void release();

private:
    explicit WDevTaskTurns(QObject* source);
    static WDevTaskTurns* find(QObject* source);

    quint32 queued = 0; // requests queued by task windows
    quint32 ends = 0;   // end signals seen
    QList<DevFile*> held;
};
