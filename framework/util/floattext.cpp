/*
 * Converts doubles to decimal text and decimal text to currency. ToDecimalDigits splits a double
 * into sign, digits and point position, and the formatting functions lay out that result without
 * going back to the binary value. Rounding is therefore done on characters, with the carry worked
 * by hand. DecimalTextToCurrency goes the other way, reading text with a "." into a scaled
 * integer.
 */
#include "framework/util/floattext.h"

#include <cmath>

namespace tarvix {

// Zero, NaN and the infinities all give empty Digits, so a caller that must tell them apart has to
// test the value first, as GeneralFloatText and FixedFloatText do.
DecimalDigits ToDecimalDigits(double value, int significant)
{
    DecimalDigits d;
    if (value == 0.0 || !std::isfinite(value))
        return d;
    d.Negative = value < 0;
    // "d.ddddde±x": the mantissa's digits and the power of ten of the first one.
    const QString e = QString::number(std::fabs(value), 'e', significant - 1);
    const qsizetype ePos = e.indexOf(QLatin1Char('e'));
    QString digits = e.left(ePos);
    digits.remove(QLatin1Char('.'));
    const int exponent = e.mid(ePos + 1).toInt();
    while (digits.endsWith(QLatin1Char('0')))
        digits.chop(1);
    d.Digits = digits;
    // The exponent counts from the first digit, but Point places the decimal point before it,
    // hence the 1. For 2.675 the text is 2.67500000000000e+00, giving Digits "2675" and Point 1.
    d.Point = exponent + 1;
    return d;
}

QString GeneralFloatText(double value, QChar decimalSeparator, int significant)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    const DecimalDigits d = ToDecimalDigits(value, significant);
    if (d.Digits.isEmpty())
        return QStringLiteral("0");
    QString out;
    // With 15 significant digits, 1e15 has Point 16 and takes the exponent form. At the small end
    // 0.0001 has Point -3 and stays plain, while 0.00001 has Point -4 and becomes "1E-5".
    if (d.Point > significant || d.Point < -3) {
        out = d.Digits.left(1);
        if (d.Digits.size() > 1)
            out += decimalSeparator + d.Digits.mid(1);
        out += QLatin1Char('E') + QString::number(d.Point - 1);
    } else if (d.Point <= 0) {
        out = QStringLiteral("0") + decimalSeparator + QString(-d.Point, QLatin1Char('0')) + d.Digits;
    } else if (d.Point >= d.Digits.size()) {
        out = d.Digits + QString(d.Point - d.Digits.size(), QLatin1Char('0'));
    } else {
        out = d.Digits.left(d.Point) + decimalSeparator + d.Digits.mid(d.Point);
    }
    if (d.Negative)
        out.prepend(QLatin1Char('-'));
    return out;
}

QString FixedFloatText(double value, int decimals, QChar decimalSeparator, QChar thousandSeparator)
{
    if (!std::isfinite(value))
        return GeneralFloatText(value, decimalSeparator);
    decimals = qBound(0, decimals, 18);
    const DecimalDigits d = ToDecimalDigits(value);
    // Build the padded digit string: leading zeros for values below 1, then Digits, then zeros.
    QString digits = d.Digits;
    int point = d.Point;
    // Gives the integer part at least one digit, so the code below can index from the left: 0.05
    // has Digits "5" and Point -1, and becomes "005" with point 1.
    if (point < 1) {
        digits.prepend(QString(1 - point, QLatin1Char('0')));
        point = 1;
    }
    const int wanted = point + decimals;
    // The first dropped digit alone decides, since halves go away from zero. For 2.675 with 2
    // decimals, wanted is 3 and the digit at index 3 is 5, so "267" is raised to "268". This must
    // be read before the truncation removes it.
    const bool roundUp = digits.size() > wanted && digits.at(wanted) >= QLatin1Char('5');
    if (digits.size() < wanted)
        digits += QString(wanted - digits.size(), QLatin1Char('0'));
    digits.truncate(wanted);
    if (roundUp) {
        int i = wanted - 1;
        for (; i >= 0; --i) {
            if (digits[i] == QLatin1Char('9')) {
                digits[i] = QLatin1Char('0');
            } else {
                digits[i] = QChar(digits[i].unicode() + 1);
                break;
            }
        }
        // The carry ran past the first digit, so the number grows by one integer place: 9.999 with
        // 2 decimals goes from "999" to "000", then "1000" with point 2, which reads 10.00.
        if (i < 0) {
            digits.prepend(QLatin1Char('1'));
            ++point;
        }
    }
    QString intPart = digits.left(point);
    while (intPart.size() > 1 && intPart.startsWith(QLatin1Char('0')))
        intPart.remove(0, 1);
    if (!thousandSeparator.isNull()) {
        // Inserting from the right keeps the remaining positions valid, and stopping above 0
        // avoids a separator in front of "123456".
        for (qsizetype i = intPart.size() - 3; i > 0; i -= 3)
            intPart.insert(i, thousandSeparator);
    }
    QString out = intPart;
    if (decimals > 0)
        out += decimalSeparator + digits.mid(point, decimals);
    // A negative value that rounds to nothing loses its sign: -0.001 with 2 decimals gives "0.00".
    bool allZero = true;
    for (QChar c : digits)
        if (c != QLatin1Char('0'))
            allZero = false;
    if (d.Negative && !allZero)
        out.prepend(QLatin1Char('-'));
    return out;
}

} // namespace tarvix

namespace tarvix {

// Uses "." whatever the locale, which is the form DecimalTextToCurrency reads. Missing places are
// filled with zeros: Digits "12" with Point 4 gives "1200".
QString PlainDecimalText(const DecimalDigits &d)
{
    if (d.Digits.isEmpty())
        return QStringLiteral("0");
    QString out;
    if (d.Point <= 0)
        out = QStringLiteral("0.") + QString(-d.Point, QLatin1Char('0')) + d.Digits;
    else if (d.Point >= d.Digits.size())
        out = d.Digits + QString(d.Point - d.Digits.size(), QLatin1Char('0'));
    else
        out = d.Digits.left(d.Point) + QLatin1Char('.') + d.Digits.mid(d.Point);
    if (d.Negative)
        out.prepend(QLatin1Char('-'));
    return out;
}

// Leaves out untouched when it returns false. A second dot ends up in the fraction, where the
// digit test rejects it.
bool DecimalTextToCurrency(const QString &text, Currency &out)
{
    QString t = text;
    bool negative = false;
    if (t.startsWith(QLatin1Char('-'))) {
        negative = true;
        t.remove(0, 1);
    }
    const qsizetype dot = t.indexOf(QLatin1Char('.'));
    QString intPart = dot < 0 ? t : t.left(dot);
    QString frac = dot < 0 ? QString() : t.mid(dot + 1);
    if (intPart.isEmpty() && frac.isEmpty())
        return false;
    for (QChar c : intPart + frac)
        if (!c.isDigit() || c.unicode() > 127)
            return false;
    while (intPart.size() > 1 && intPart.startsWith(QLatin1Char('0')))
        intPart.remove(0, 1);
    // Leading zeros are gone by now, so this counts real digits, and toLongLong below cannot
    // overflow.
    if (intPart.size() > 15)
        return false;
    bool roundUp = frac.size() > 4 && frac.at(4) >= QLatin1Char('5');
    frac = frac.left(4).leftJustified(4, QLatin1Char('0'));
    const qint64 units = intPart.isEmpty() ? 0 : intPart.toLongLong();
    // Keeps the scaled amount, with its four decimals and the possible rounding step, within 64
    // bits.
    if (units > 922337203685476LL)
        return false;
    qint64 raw = units * Currency::kScale + frac.toLongLong();
    if (roundUp)
        ++raw;
    // The sign is applied after rounding, which sends halves away from zero on both sides:
    // "-12.34565" gives raw 123456, then 123457, then -123457.
    out = Currency::FromRaw(negative ? -raw : raw);
    return true;
}

} // namespace tarvix
