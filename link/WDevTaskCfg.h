#pragma once
// The configuration tasks: reading the whole record from the controller into
// the main window's read buffer, writing the edited record, writing the board
// block alone.
#include "link/WDevTaskJob.h"

struct DevFile;

class WDevTaskRead : public WDevTask
{
    Q_OBJECT
public:
    explicit WDevTaskRead(QWidget* parent) : WDevTask(parent) {}
    // Follows the link's configuration read and queues it; a successful read
    // is copied into `destination`.
    void Begin(QWidget* parent, TDevThread* link, DevFile* destination);

public slots:
    void Start(quint16 id);
    void Stop(DevFile* rec);
    void Error();

private:
    static constexpr int DoneCloseMs = 500;
    DevFile* record = nullptr; // not owned
};

class WDevTaskLoad : public WDevTaskJob
{
    Q_OBJECT
public:
    explicit WDevTaskLoad(QWidget* parent);
    // Queues the write of the whole record; the request takes a copy.
    void Begin(QWidget* parent, TDevThread* link, DevFile* source);

private:
    DevFile* record = nullptr; // not owned
};

class WDevTaskBrd : public WDevTaskJob
{
    Q_OBJECT
public:
    explicit WDevTaskBrd(QWidget* parent);
    // Queues the write of the board block (`size` bytes); the request takes a copy.
    void Begin(QWidget* parent, TDevThread* link, const quint8* block, int size);
};
