/*
 * Parses decimal text digit by digit into a whole part and four decimals, using integers only, and
 * writes the result once the whole text has proved valid.
 */
#include "importers/core/sources/exact_decimal.h"

namespace tarvix {

bool ParseExactDecimal(const QByteArray &raw, qint64 &tenThousandths)
{
    const QByteArray text = raw.trimmed();
    if (text.isEmpty())
        return false;
    int i = 0;
    bool negative = false;
    if (text[0] == '-' || text[0] == '+') {
        negative = text[0] == '-';
        ++i;
    }
    // Whole units beyond this would not fit in ten-thousandths of a 64-bit number.
    constexpr qint64 kMaxWhole = Q_INT64_C(922337203685476);
    qint64 whole = 0;
    int digits = 0, fraction = 0, fractionDigits = 0;
    bool roundUp = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
        whole = whole * 10 + (text[i] - '0');
        if (whole > kMaxWhole)
            return false;
    }
    if (i < text.size() && (text[i] == '.' || text[i] == ',')) {
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
            // The fifth decimal alone decides the rounding: "-12.34565" gives 3456, rounds up, and
            // ends as -123457.
            if (fractionDigits < 4) {
                fraction = fraction * 10 + (text[i] - '0');
                ++fractionDigits;
            } else if (fractionDigits == 4) {
                roundUp = text[i] >= '5';
                ++fractionDigits;
            }
        }
    }
    // Refuses a lone sign or separator, and leftovers as in "1.234,5".
    if (digits == 0 || i != text.size())
        return false;
    // Pads short fractions: the 5 of "1234,5" becomes 5000.
    for (int k = fractionDigits < 4 ? fractionDigits : 4; k < 4; ++k)
        fraction *= 10;
    const qint64 value = whole * 10000 + fraction + (roundUp ? 1 : 0);
    tenThousandths = negative ? -value : value;
    return true;
}

} // namespace tarvix
