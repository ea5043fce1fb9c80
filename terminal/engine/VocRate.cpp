/*
 * Turns a rate code into its list text through a UTF-8 table indexed by the code itself, so 10
 * gives the 128 kbit/s entry.
 */
#include "terminal/engine/VocRate.h"

namespace {
const char* const kRateText[VocRateCount] = {
    "Отключено",
    " 6.0 кбит/с",
    " 6.1 кбит/с",
    " 7.2 кбит/с",
    " 8.0 кбит/с",
    "11.0 кбит/с",
    "11.8 кбит/с",
    "15.0 кбит/с",
    "17.6 кбит/с",
    "18.2 кбит/с",
    "128 кбит/с",
    "A-Law 64 кбит/с",
    "Mu-Law 64 кбит/с",
};
} // namespace

QString vocRateText(unsigned code)
{
    return code < unsigned(VocRateCount) ? QString::fromUtf8(kRateText[code]) : QString();
}
