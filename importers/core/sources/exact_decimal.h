#pragma once
// Decimal text of other systems' data ("  -12.345", "1234,5") read exactly as money: never
// through a double, rounded half away from zero at the fourth decimal.

#include <QByteArray>

namespace tarvix {

// The value in ten-thousandths. False when the text is blank, not a number, or too large for
// the program's currency (`tenThousandths` is then left alone).
bool ParseExactDecimal(const QByteArray &text, qint64 &tenThousandths);

} // namespace tarvix
