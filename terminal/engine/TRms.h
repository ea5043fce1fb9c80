#pragma once
// A running RMS level meter: samples (fractions of full scale) come one by
// one; after every window of N samples it emits the mean RMS of the last M
// windows. The sample that finds the window full closes it without being counted.
#include <QObject>
#include <QVector>

class TRms : public QObject
{
    Q_OBJECT
public:
    TRms(int window, int windows, QObject* parent = nullptr);

    void Reset();
    // A window or ring of fewer than one is taken as one.
    void Setup(int window, int windows);
    void Add(double x);

    int window() const { return n; }
    int windows() const { return ring.size(); }

signals:
    void Calc(qreal mean);

private:
    int n = 1;
    int count = 0;
    int idx = 0;
    double sumSq = 0.0;
    double ringSum = 0.0;
    QVector<double> ring;
};
