#pragma once
// The LED row of the radio-port pages: `count` round lamps in a row of fixed
// size, optionally numbered 1..count, each lit or not, each with an optional
// text over it.
#include <QStringList>
#include <QWidget>

class RepLedRow : public QWidget
{
public:
    RepLedRow(QWidget* parent, qreal width, qreal height, quint8 count, bool numbered);

    void setLed(quint8 index, bool on);
    void setText(quint8 index, const QString& text);
    quint8 ledCount() const { return count; }
    bool isOn(quint8 index) const { return index < count && (lit >> index & 1); }
    QString textAt(quint8 index) const { return texts.value(index); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    quint8 count;
    bool numbered;
    quint32 lit = 0;
    QStringList texts;
};
