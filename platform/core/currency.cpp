/*
 * Converts amounts between Currency's four decimals, integers of other scales and plain text, in
 * integer arithmetic. Gaining decimals multiplies by a power of ten; losing them goes through one
 * rounding helper.
 */
#include "platform/core/currency.h"

namespace tarvix {

qint64 PowerOfTen(int n)
{
    qint64 r = 1;
    while (n-- > 0)
        r *= 10;
    return r;
}

namespace {

qint64 divRoundAway(qint64 value, qint64 divisor)
{
    // Division truncates towards zero and the remainder keeps the value's sign: -25 by 10 gives -2
    // and -5, then -3.
    qint64 q = value / divisor;
    qint64 rem = value % divisor;
    if (2 * (rem < 0 ? -rem : rem) >= divisor)
        q += value < 0 ? -1 : 1;
    return q;
}
} // namespace

Currency Currency::FromScaled(qint64 value, int scale)
{
    if (scale == 4)
        return FromRaw(value);
    if (scale < 4)
        return FromRaw(value * PowerOfTen(4 - scale));
    return FromRaw(divRoundAway(value, PowerOfTen(scale - 4)));
}

qint64 Currency::ToScaled(int scale) const
{
    if (scale == 4)
        return raw_;
    if (scale > 4)
        return raw_ * PowerOfTen(scale - 4);
    return divRoundAway(raw_, PowerOfTen(4 - scale));
}

QString Currency::ToPlainText() const
{
    qint64 a = raw_ < 0 ? -raw_ : raw_;
    QString s = QString::number(a / kScale);
    qint64 frac = a % kScale;
    if (frac) {
        // The zeros on the left keep the decimal place: 500 becomes "0500", then "05", as in 1.05.
        QString f = QString::number(frac).rightJustified(4, QLatin1Char('0'));
        while (f.endsWith(QLatin1Char('0')))
            f.chop(1);
        s += QLatin1Char('.') + f;
    }
    if (raw_ < 0)
        s.prepend(QLatin1Char('-'));
    return s;
}

} // namespace tarvix
