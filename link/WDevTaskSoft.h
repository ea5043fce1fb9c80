#pragma once
// The software tasks: the DSP software written into the controller's flash,
// the MCU software loaded through the microcontroller's boot loader, and the
// DSP software loaded into a controller waiting in its boot mode. Each takes
// the file's bytes; 100 % is the file's length.
#include "link/WDevTaskJob.h"

class WDevTaskDsp : public WDevTaskJob
{
    Q_OBJECT
public:
    explicit WDevTaskDsp(QWidget* parent);
    // Queues the flash write of `count` bytes; the request takes a copy.
    void Begin(QWidget* parent, TDevThread* link, const quint8* bytes, int count);
};

class WDevTaskMcu : public WDevTaskJob
{
    Q_OBJECT
public:
    explicit WDevTaskMcu(QWidget* parent);
    void Begin(QWidget* parent, TDevThread* link, const quint8* bytes, int count);
};

class WDevTaskBoot : public WDevTaskJob
{
    Q_OBJECT
public:
    explicit WDevTaskBoot(QWidget* parent);
    void Begin(QWidget* parent, TDevThread* link, const quint8* bytes, int count);
};
