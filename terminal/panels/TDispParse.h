#pragma once
// The rules of one display text from the radio, as plain code over UTF-16 code
// units: the escape sequences (ESC '[' body) that move, colour and size the
// text, and the display text itself split into runs and icon characters.
// The text is outside data: every index is checked against its length, a text
// longer than MaxUnits is read only up to MaxUnits, and nothing is read past it.
//
// Splitting: from position p, the next ESC '[' at q gives the piece of L
// characters after it (L by bodyLength); characters between p and q are
// skipped; no further ESC '[' gives the rest from p as the last piece. Each
// piece's last character says what the rest of it is:
//   U+0000 display text, 'F' alignment, 'H' row;column, 'S' size, 'm' SGR codes.
#include <QString>
#include <QStringList>
#include <QVector>
#include <QtGlobal>

class TDispParse
{
public:
    static constexpr int MaxUnits = 1024;

    // Named colours of the SGR codes; DefBg is the display's own background.
    enum Colour : quint8 { Black, Red, Green, Yellow, Blue, Magenta, Cyan, White, DefBg };

    enum Attr : quint32 { AttrBlink = 0x04, AttrInverse = 0x08, AttrHidden = 0x10, AttrFaint = 0x20 };

    // Kept from one text to the next.
    quint16 row = 0;
    quint16 column = 0;
    int pointSize = 0;        // 0: never set by an 'S' sequence
    bool underline = false;

    // Started again for every text.
    quint32 attr = 0;
    quint16 align = 0;        // 1 right, 2 centred, else left
    bool bold = false;
    Colour fg = Black;
    Colour bg = DefBg;
    QStringList texts;        // runs between icon characters
    QVector<quint16> icons;   // private-use characters U+E000..U+EFFF, in order

    // Clears the per-text state, then applies every piece of the text.
    void parse(const QChar* text, int length);
    void parse(const QString& text) { parse(text.constData(), text.size()); }

    // Length of the body after ESC '[' in s[0..n); 0 ends the splitting.
    static int bodyLength(const QChar* s, int n);
    // The characters before the first ';' (or all of r) as an unsigned 16-bit
    // decimal number, 0 when they do not read as one; r loses them and the ';'.
    static quint16 takeNum(const QChar*& r, int& n);
    static bool isIcon(QChar c) { return (c.unicode() & 0xF000) == 0xE000; }

private:
    void apply(const QChar* piece, int length);
    void sgr(quint16 code);
    void splitRuns(const QChar* r, int n);
};
