#pragma once
// How the statistics windows write the values of their reports. Plain functions over
// numbers, testable without widgets.
#include <QString>
#include <QtGlobal>

// Unsigned decimal, no padding.
QString decText(quint32 v);
// "0x" and lower-case hexadecimal digits without leading zeros.
QString hexText(quint32 v);
// Dotted quad of an IPv4 address kept with its first octet in the top byte.
QString ipText(quint32 v);
// A time in 20-ms steps as whole seconds with two decimals (v / 50, remainder dropped).
QString secText(quint16 v);
// An unsigned Q4.12 value with four decimals.
QString fixText(quint16 v);
// The level of a connector contact: "Низкий", "Высокий" or "Отключен".
QString lvlText(quint8 level);
// A value in 1/65536 s as seconds with four decimals.
QString fix16Text(quint32 v);
// A value in 1/65536 s as milliseconds with two decimals.
QString msText(quint32 v);
// An NTP time as year:month:day:hour:minute:second,fraction, the year of 31556926 s and
// the month of 2629743 s counted from 1900.
QString ntpText(quint32 sec, quint32 frac);
// An 8-bit RTCP loss fraction as a percentage with two decimals.
QString fracPercentText(quint8 b);
// Lost of decoded frames as a percentage with four decimals; 0 when nothing was decoded.
QString lossPercentText(quint32 lost, quint32 decoded);
// Joins bytes / 4 pairs of host-order 16-bit words of `src`, the high word first, into
// 32-bit values; returns how many it wrote.
quint16 swapWords(const quint8* src, quint32* dst, quint16 bytes);
