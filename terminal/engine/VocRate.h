#pragma once
// Audio coding rate codes shared by the controller's encoder settings and the
// terminal's audio coders, and the bits of one 20-ms frame of each (header included).
#include <QString>
#include <QtGlobal>

enum VocRate : quint16 {
    VocRateOff = 0,     // no coding
    // 1..9: the vocoder rates 6.0, 6.1, 7.2, 8.0, 11.0, 11.8, 15.0, 17.6, 18.2 kbit/s
    VocRateLinear = 10, // linear 16-bit samples, 128 kbit/s
    VocRateAlaw = 11,   // G.711 A-law, 64 kbit/s
    VocRateUlaw = 12,   // G.711 mu-law, 64 kbit/s
};
constexpr int VocRateCount = 13;

// A code-10 frame is 160 samples of 16 bits behind a 5-bit frame head: 2565, not 2560.
constexpr quint16 VocRateBits[VocRateCount] = {0, 120, 120, 144, 160, 220, 236, 300, 352, 364, 2565, 1280, 1280};

// The order in which the rate lists show the codes.
constexpr quint16 VocRateListOrder[VocRateCount] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 10};

// Bits per frame of a code; 0 for a code outside the table.
constexpr quint16 vocRateBits(unsigned code) { return code < unsigned(VocRateCount) ? VocRateBits[code] : 0; }

// Frames of the code that fit one controller packet (4000 bits); 0 when the code has no frame size.
constexpr int vocRateFrames(unsigned code) { return vocRateBits(code) ? 4000 / vocRateBits(code) : 0; }

// The list text of a code ("Отключено", " 6.0 кбит/с", ...); empty outside the table.
QString vocRateText(unsigned code);
