#pragma once
// A radio behind a simulated radio port, as a front meets it: it announces itself
// with the vendor broadcast of its kind when a terminal links, and answers what the
// front asks for: the model number, the text of each display region it asks for
// (closed by U+0000, the way a radio sends it), its indicators and its transmit
// state. A region given the clock shows the time, sent each second once the front
// has asked for that region; PTT keys the transmitter (transmit state and the red
// LED) and other keys show their code in the key region. With a text-message port
// the radio acknowledges every text message that asks for it and answers one with a
// text of its own ("Принято: " and the text); the terminal's service message, which
// names no text encoding, it leaves unanswered. What the terminal sends on the audio
// stream while it keys the transmitter comes back as received audio after the release,
// the way a radio's echo test answers (see SimEcho.h).
#include "sim/radioport/SimEcho.h"
#include "sim/radioport/SimRadioPort.h"
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

class SimRadio : public QObject
{
    Q_OBJECT
public:
    // Kind bytes of the vendor broadcast.
    enum Kind : quint8 { AudioTransit = 0, Accessory = 1, GmSeries = 2, DmSeries = 3 };

    struct Indicator {
        quint16 id;
        quint8 state;
    };

    SimRadio(quint8 kind, const QByteArray& model, bool textMessages, QObject* parent = nullptr);

    quint16 xcmpPort() const { return port.xcmpPort(); }
    SimRadioPort& radioPort() { return port; }
    bool transmitting() const { return tx; }

    // Display regions are 0-based, as the front numbers its lines.
    void setText(int region, const QString& text) { texts.insert(region, text); }
    void setClock(int region) { clockRegion = region; }
    void setKeyRegion(int region) { keyRegion = region; }
    void setIndicators(const QList<Indicator>& list) { indicators = list; }

    // The display text of a region as sent: the time "hh:mm:ss" for the clock region.
    QString textOf(int region) const;

    // Messages as they travel (without the length in front of them on the link).
    static QByteArray displayReply(int region, const QString& text);
    static QByteArray displayBroadcast(int region, const QString& text);
    static QByteArray indicatorReply(const QList<Indicator>& list);
    static QByteArray txBroadcast(bool on);
    // A text-message frame: text (type 0) or acknowledgement (type 15) PDU.
    static QByteArray tmsText(quint32 addr, quint8 seq, const QString& text);
    static QByteArray tmsAck(quint32 addr, quint8 seq, bool positive);

private:
    void linkUp();
    void linkDown();
    void readXcmp();
    void readDatagrams();
    void tick();
    void onMessage(const QByteArray& m);
    void onTms(const QByteArray& frame);
    void sendTms(const QByteArray& frame);
    void show(int region, const QString& text);

    SimRadioPort port;
    SimEcho echo{port};
    bool tx = false; // the transmit state, keyed by PTT
    QSet<int> asked; // display regions the front asked for
    quint8 kind;
    QByteArray model;
    SimTarget targets[5];
    SimTarget terminal[5]; // the terminal's ports, payload types and SSRCs
    QMap<int, QString> texts;
    int clockRegion = -1;
    int keyRegion = -1;
    QList<Indicator> indicators;
    QTimer clock;
    quint16 tmsSeq = 0; // RTP sequence of the radio's text-message stream
    quint8 textSeq = 0; // sequence number of the radio's own texts
};
