#pragma once
// Decimal text of doubles as the rounding helpers and OrvFormat need it: at most 15
// significant digits, so that 2.675 reads as 2.675 and not as its binary neighbour.

#include <QChar>
#include <QString>

#include "platform/core/currency.h"

namespace tarvix {

// value = 0.Digits × 10^Point, Digits without leading or trailing zeros ("" for zero).
struct DecimalDigits {
    bool Negative = false;
    QString Digits;
    int Point = 0;
};

DecimalDigits ToDecimalDigits(double value, int significant = 15);

// The general form: shortest text, no thousands separators, exponent form ("1E15",
// "1,5E-5") only for values of 16 or more integer digits or below 0.0001.
QString GeneralFloatText(double value, QChar decimalSeparator = QLatin1Char('.'), int significant = 15);

// Fixed decimals, halves away from zero on the 15-digit text; thousands separator when given.
QString FixedFloatText(double value, int decimals, QChar decimalSeparator = QLatin1Char('.'),
                       QChar thousandSeparator = QChar());

} // namespace tarvix

namespace tarvix {

// The layout of ToDecimalDigits without exponent form ("0.00005", "-12.5", "0").
QString PlainDecimalText(const DecimalDigits &digits);
// A plain decimal text ("-12.345", "2.", "7") as currency, halves away from zero past the
// fourth decimal. False for anything else or a value out of the currency's range.
bool DecimalTextToCurrency(const QString &text, Currency &out);

} // namespace tarvix
