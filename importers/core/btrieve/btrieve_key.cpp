/*
 * Orders Btrieve key values the way their segment types demand. CompareKeyValues walks two joined
 * keys segment by segment and stops at the first difference; CompareKeySegment picks the
 * comparison by type and falls back to plain bytes when a length does not suit a numeric, date or
 * time type. Both return negative, zero or positive, and the buffers must hold the full length of
 * each compared segment.
 */
#include "importers/core/btrieve/btrieve_key.h"

#include <algorithm>
#include <cstring>

namespace tarvix::btrieve {

namespace {

// Signed little-endian integer of 1, 2, 4 or 8 bytes.
std::int64_t SignedValue(const unsigned char *p, int length)
{
    std::uint64_t v = 0;
    for (int i = length - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    // Copies the sign bit upwards for short values: FE FF reads as 0xFFFE and becomes -2. Eight
    // bytes are excluded because a shift by 64 is undefined.
    if (length < 8 && (p[length - 1] & 0x80))
        v |= ~std::uint64_t(0) << (8 * length);
    return std::int64_t(v);
}

std::uint64_t UnsignedValue(const unsigned char *p, int length)
{
    std::uint64_t v = 0;
    for (int i = std::min(length, 8) - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

template <class T>
int Order(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

int CompareBytes(const unsigned char *a, const unsigned char *b, int length, bool caseInsensitive)
{
    for (int i = 0; i < length; ++i) {
        unsigned char x = a[i], y = b[i];
        if (caseInsensitive) {
            // Only the letters a to z are folded; bytes of 0x80 and above compare as they are.
            if (x >= 'a' && x <= 'z')
                x = x - 'a' + 'A';
            if (y >= 'a' && y <= 'z')
                y = y - 'a' + 'A';
        }
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

} // namespace

int CompareKeySegment(const KeySegment &s, const unsigned char *a, const unsigned char *b)
{
    const int n = s.length;
    const bool ci = (s.flags & KeyFlagCaseInsensitive) != 0;
    int result = 0;
    switch (s.type) {
    case KeyInteger:
    case KeyAutoIncrement:
        result = (n == 1 || n == 2 || n == 4 || n == 8) ? Order(SignedValue(a, n), SignedValue(b, n))
                                                        : CompareBytes(a, b, n, false);
        break;
    case KeyUnsignedBinary:
    case KeyLogical:
        result = n <= 8 ? Order(UnsignedValue(a, n), UnsignedValue(b, n)) : CompareBytes(a, b, n, false);
        break;
    case KeyFloat:
        if (n == 4) {
            float x, y;
            std::memcpy(&x, a, 4);
            std::memcpy(&y, b, 4);
            result = Order(x, y);
        } else if (n == 8) {
            double x, y;
            std::memcpy(&x, a, 8);
            std::memcpy(&y, b, 8);
            result = Order(x, y);
        } else {
            result = CompareBytes(a, b, n, false);
        }
        break;
    case KeyDate: // day, month, year (16 bits)
        if (n == 4) {
            // Reversing the bytes puts the year first: 31/12/1999 becomes 07 CF 0C 1F and sorts
            // before 01/01/2000, 07 D0 01 01.
            const unsigned char ka[4] = {a[3], a[2], a[1], a[0]}, kb[4] = {b[3], b[2], b[1], b[0]};
            result = CompareBytes(ka, kb, 4, false);
        } else {
            result = CompareBytes(a, b, n, false);
        }
        break;
    case KeyTime: // hundredths, seconds, minutes, hours
        if (n == 4) {
            const unsigned char ka[4] = {a[3], a[2], a[1], a[0]}, kb[4] = {b[3], b[2], b[1], b[0]};
            result = CompareBytes(ka, kb, 4, false);
        } else {
            result = CompareBytes(a, b, n, false);
        }
        break;
    case KeyZString: {
        // Bytes after the first NUL do not count, and without one the full length is used. On a
        // common prefix the shorter text comes first.
        const int la = int(std::find(a, a + n, 0) - a), lb = int(std::find(b, b + n, 0) - b);
        result = CompareBytes(a, b, std::min(la, lb), ci);
        if (result == 0)
            result = Order(la, lb);
        break;
    }
    case KeyLString: {
        // The first byte holds the text length; capping it at n - 1 keeps a larger value from
        // reading outside the segment.
        const int la = std::min<int>(a[0], n - 1), lb = std::min<int>(b[0], n - 1);
        result = CompareBytes(a + 1, b + 1, std::min(la, lb), ci);
        if (result == 0)
            result = Order(la, lb);
        break;
    }
    default:
        result = CompareBytes(a, b, n, ci);
        break;
    }
    // Negated per segment, so one key can mix ascending and descending parts.
    return (s.flags & KeyFlagDescending) ? -result : result;
}

int CompareKeyValues(const std::vector<KeySegment> &segments, const unsigned char *a, const unsigned char *b,
                     std::size_t segmentCount)
{
    std::size_t offset = 0;
    for (std::size_t i = 0; i < segments.size() && i < segmentCount; ++i) {
        if (const int c = CompareKeySegment(segments[i], a + offset, b + offset))
            return c;
        offset += segments[i].length;
    }
    return 0;
}

} // namespace tarvix::btrieve
