#pragma once
// The split of an Asplan client's telephone into area code and number, the same in the
// program's Asplan importer and in the Asplan importer library.

#include <QString>

namespace tarvix {

// From the digits of `text`: fewer than 10 are all the number (an area code has two digits);
// 10 are the area code and an 8-digit number, 11 the area code and a 9-digit mobile, a long
// distance prefix "0" before them dropped. Longer ones keep the last 8 digits as the number and
// what comes before as the area code. The area code is written without leading zeros ("0" when
// it does not fit 32 bits).
inline void SeparaTelefoneAsplan(const QString &text, QString &ddd, QString &numero)
{
    QString digits;
    for (const QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    while (digits.size() > 10 && digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
    if (digits.size() < 10) {
        ddd.clear();
        numero = digits;
        return;
    }
    const int numberSize = digits.size() == 11 ? 9 : 8;
    numero = digits.right(numberSize);
    bool ok = false;
    const qlonglong area = digits.left(digits.size() - numberSize).toLongLong(&ok);
    ddd = ok && area <= 0x7FFFFFFF ? QString::number(area) : QStringLiteral("0");
}

} // namespace tarvix
