// Fuzz entry of the display text rules: the input is read as big-endian UTF-16
// code units, as a display text arrives from the radio (an odd last byte is no
// unit), and parsed twice by one parser, so the row, column, size and underline
// left by the first text meet the second. The results must stay inside the text.
#include "terminal/panels/TDispParse.h"
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int units = int(size / 2 > size_t(2 * TDispParse::MaxUnits) ? 2 * TDispParse::MaxUnits : size / 2);
    QString text(units, Qt::Uninitialized);
    for (int k = 0; k < units; ++k)
        text[k] = QChar(ushort(data[2 * k] << 8 | data[2 * k + 1]));

    TDispParse p;
    for (int pass = 0; pass < 2; ++pass) {
        p.parse(text);
        int total = p.icons.size();
        for (const QString& run : qAsConst(p.texts)) {
            if (run.isEmpty())
                std::abort();
            total += run.size();
        }
        if (total > TDispParse::MaxUnits || total > units)
            std::abort();
        if (p.pointSize != 0 && p.pointSize != 14 && p.pointSize != 16 && p.pointSize != 18)
            std::abort();
        if (p.fg > TDispParse::White || p.bg > TDispParse::DefBg)
            std::abort();
        for (quint16 c : qAsConst(p.icons))
            if ((c & 0xF000) != 0xE000)
                std::abort();
    }
    // The tail alone, as a text that starts in the middle of a sequence.
    if (units > 1)
        p.parse(text.constData() + 1, units - 1);
    return 0;
}
