/*
 * Turns one display text into attributes, a position, text runs and icon codes held in public
 * members. parse() resets the per-text members and cuts the text into pieces with bodyLength();
 * apply() looks at each piece's last character and passes the rest to takeNum(), sgr() or
 * splitRuns(). Later pieces overwrite settings made by earlier ones, while runs and icons
 * accumulate, so the members are to be read after parse() returns.
 */
#include "terminal/panels/TDispParse.h"

namespace {

constexpr ushort Esc = 0x1B;

bool at(const QChar* s, int n, int i, char c) { return i >= 0 && i < n && s[i] == QLatin1Char(c); }

} // namespace

int TDispParse::bodyLength(const QChar* s, int n)
{
    if (n <= 0)
        return 0;
    if (s[0] == QLatin1Char('U') || s[0] == QLatin1Char('V'))
        return 1;
    if (n >= 2) {
        const ushort c = s[1].unicode();
        switch (c) {
        case 'A': case 'B': case 'C': case 'D': case 'F':
        case 'J': case 'K': case 'S': case 'T': case 'W':
            return 2;
        default:
            break;
        }
    }
    for (int i = 0; i < n; ++i) {
        if (s[i] != QLatin1Char(';'))
            continue;
        // In "31;44m" the ';' is at 2 and the 'm' at 5, so the body is 6 long. The second test
        // allows one more character before an 'M'.
        if (at(s, n, i + 3, 'm'))
            return i + 4;
        if (at(s, n, i + 4, 'M'))
            return i + 5;
    }
    // No ending was recognised: the whole rest, later escape sequences included, becomes one
    // piece.
    return n;
}

quint16 TDispParse::takeNum(const QChar*& r, int& n)
{
    int take = n;
    int drop = n;
    for (int i = 0; i < n; ++i) {
        if (r[i] == QLatin1Char(';')) {
            // "5;7" gives take 1 and drop 2: 5 is returned and "7" is left. With a ';' in first
            // place the whole rest is consumed and reads as 0.
            if (i > 0) {
                take = i;
                drop = i + 1;
            }
            break;
        }
    }
    quint32 v = 0;
    bool ok = take > 0;
    // The limit is checked after each digit, so v cannot wrap; 65536 already gives 0.
    for (int i = 0; ok && i < take; ++i) {
        const ushort c = r[i].unicode();
        if (c < '0' || c > '9')
            ok = false;
        else if ((v = v * 10 + (c - '0')) > 0xFFFF)
            ok = false;
    }
    r += drop;
    n -= drop;
    return ok ? quint16(v) : 0;
}

void TDispParse::parse(const QChar* text, int length)
{
    attr = 0;
    align = 0;
    bold = false;
    fg = Black;
    bg = DefBg;
    texts.clear();
    icons.clear();
    if (!text || length <= 0)
        return;
    const int len = qMin(length, MaxUnits);

    int p = 0;
    int n = len;
    while (n > 0) {
        int q = -1;
        for (int i = p; i + 1 < len; ++i) {
            if (text[i].unicode() == Esc && text[i + 1] == QLatin1Char('[')) {
                q = i;
                break;
            }
        }
        if (q < 0) {
            apply(text + p, len - p);
            n = 0;
            break;
        }
        const int body = q + 2;
        const int l = bodyLength(text + body, len - body);
        if (l == 0)
            break;
        apply(text + body, l);
        p = body + l;
        // Skipped characters are not subtracted, so n can stay positive with p at the end; the
        // next search then finds nothing and apply() ignores the empty piece.
        n -= 2 + l;
    }
}

void TDispParse::apply(const QChar* piece, int length)
{
    if (length <= 0)
        return;
    const QChar* r = piece;
    int n = length - 1;
    switch (piece[n].unicode()) {
    case 0:
        splitRuns(r, n);
        break;
    case 'F':
        align = takeNum(r, n);
        break;
    case 'H':
        row = takeNum(r, n);
        column = takeNum(r, n);
        break;
    case 'S': {
        const quint16 s = takeNum(r, n);
        pointSize = s == 1 ? 16 : s == 2 ? 18 : 14;
        break;
    }
    case 'm':
        // takeNum() consumes at least one character per call, so this ends. "1;31m" sets bold,
        // then red.
        while (n > 0)
            sgr(takeNum(r, n));
        break;
    default:
        break;
    }
}

void TDispParse::sgr(quint16 code)
{
    switch (code) {
    // Clears bold only; colours, underline and attr stay.
    case 0: bold = false; break;
    case 1: bold = true; break;
    case 4: underline = true; break;
    case 24: underline = false; break;
    case 5: attr |= AttrBlink; break;
    case 25: attr &= ~quint32(AttrBlink); break;
    case 7: attr |= AttrInverse; break;
    case 27: attr &= ~quint32(AttrInverse); break;
    case 8: attr |= AttrHidden; break;
    case 22: attr |= AttrFaint; break;
    case 30: case 38: case 39: fg = Black; break;
    case 40: case 48: case 49: bg = Black; break;
    default:
        if (code >= 31 && code <= 37)
            fg = Colour(code - 30);
        else if (code >= 41 && code <= 47)
            bg = Colour(code - 40);
        break;
    }
}

void TDispParse::splitRuns(const QChar* r, int n)
{
    auto addRun = [this](const QChar* s, int len) {
        if (len <= 0)
            return;
        // Trailing spaces go, but a run of spaces alone keeps one.
        while (len > 1 && s[len - 1] == QLatin1Char(' '))
            --len;
        texts.append(QString(s, len));
    };
    int start = 0;
    for (int i = 0; i < n; ++i) {
        if (isIcon(r[i])) {
            icons.append(r[i].unicode());
            addRun(r + start, i - start);
            start = i + 1;
        }
    }
    addRun(r + start, n - start);
}
