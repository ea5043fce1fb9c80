#pragma once
// Items the text-message codec queues for its radio panel.
#include <QString>
#include <QtGlobal>

// A text: received (source address) or to send (destination address).
struct TmsTxtRec {
    quint8 seq = 0;      // sequence number, 7 bits on the air
    quint32 addr = 0;    // IPv4, first octet in the top byte
    QString text;
};

// An acknowledgement received from a radio.
struct TmsAckRec {
    quint8 seq = 0;
    quint32 addr = 0;
    bool positive = false;
};
