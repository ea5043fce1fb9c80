// Configuration-file check over arbitrary bytes. Besides not crashing, the checker must
// give, for every way of cutting the bytes into chunks, the verdict of the plain rule
// applied to the whole file at once: fewer than 8 bytes damaged, then the CRC over bytes
// 2 to the end, then the kind word, then the record size. Reading may stop early only
// where that cannot change the verdict.
#include "config/CfgFileCheck.h"
#include <cstdlib>
#include <cstring>

namespace {
const TCrc16 crc;

CfgFileCheck::Verdict plainRule(const char* data, qint64 n)
{
    if (n < 8)
        return CfgFileCheck::Damaged;
    const quint16 stored = quint16(uchar(data[0]) | uchar(data[1]) << 8);
    if (crc.Calc(data + 2, int(n - 2)) != stored)
        return CfgFileCheck::Damaged;
    qint32 kind;
    std::memcpy(&kind, data + 4, 4);
    const int size = CfgFileCheck::recordSize(kind);
    if (!size)
        return CfgFileCheck::UnknownKind;
    return n == size ? CfgFileCheck::Good : CfgFileCheck::Damaged;
}

void require(bool ok)
{
    if (!ok)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first byte picks a chunk length for the second run, the rest is the file.
    if (size < 1 || size > size_t(CfgFileCheck::ReadLimit))
        return 0;
    const size_t step = size_t(data[0]) + 1;
    const char* file = reinterpret_cast<const char*>(data + 1);
    const qint64 n = qint64(size - 1);

    CfgFileCheck whole(crc);
    whole.feed(file, n);
    CfgFileCheck chunked(crc);
    for (qint64 at = 0; at < n;) {
        const qint64 take = qMin(qint64(step), n - at);
        if (!chunked.feed(file + at, take))
            break;
        at += take;
    }

    const CfgFileCheck::Verdict v = whole.verdict();
    require(v == plainRule(file, n));
    require(chunked.verdict() == v && chunked.size() == whole.size() && chunked.kind() == whole.kind());
    if (v == CfgFileCheck::Good) {
        require(whole.size() == n && CfgFileCheck::recordSize(whole.kind()) == n);
        require(std::memcmp(whole.record(), file, size_t(n)) == 0);
        require(std::memcmp(chunked.record(), file, size_t(n)) == 0);
    }
    return 0;
}
