/*
 * Expands a format string in one left-to-right scan: plain characters are copied, and each %
 * specifier is parsed, rendered from its argument and padded. The scan index i and the argument
 * cursor argIndex are shared with the lambdas inside OrvFormat, so the order in which index,
 * width, precision and value are read decides which argument each one gets. A mismatch or a
 * truncated specifier ends in badFormat, which raises, so no partial text is returned.
 */
#include "framework/util/orvformat.h"

#include <cmath>

#include "framework/util/floattext.h"
#include "platform/core/currency.h"
#include "platform/core/exceptions.h"
#include "platform/core/formats.h"

namespace tarvix {
namespace {

[[noreturn]] void badFormat(const QString &format)
{
    throw EConvertError(QStringLiteral("Formato '%1' inválido ou incompatível com o argumento").arg(format));
}

// Bool and text are not in the list, so a QVariant holding true or "12" is refused by %d instead
// of being converted.
bool isInteger(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Long: case QMetaType::ULong: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Char: case QMetaType::SChar: case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

bool isFloat(const QVariant &v)
{
    const int id = v.metaType().id();
    return id == QMetaType::Double || id == QMetaType::Float || v.metaType() == QMetaType::fromType<Currency>();
}

// Currency with up to 4 decimals is split by integer division: for -1234.5 and 2 decimals scaled
// is -123450, the quotient 1234 and the remainder 50.
QString fixedText(const QVariant &v, int decimals, bool thousands)
{
    const TFormatSettings &fs = FormatSettings();
    const QChar sep = fs.DecimalSeparator;
    const QChar th = thousands ? fs.ThousandSeparator : QChar();
    if (v.metaType() == QMetaType::fromType<Currency>() && decimals <= 4) {
        // Money keeps its exact digits instead of going through a double.
        const qint64 scaled = v.value<Currency>().ToScaled(decimals);
        qint64 div = 1;
        for (int i = 0; i < decimals; ++i)
            div *= 10;
        const qint64 a = scaled < 0 ? -scaled : scaled;
        QString text = QString::number(a / div);
        // Inserting from the right keeps the remaining positions valid, and i > 0 stops 123456
        // from getting a separator in front.
        if (!th.isNull())
            for (qsizetype i = text.size() - 3; i > 0; i -= 3)
                text.insert(i, th);
        if (decimals > 0)
            text += sep + QString::number(a % div).rightJustified(decimals, QLatin1Char('0'));
        // The sign comes from scaled because -0.50 has the quotient 0, which carries none.
        if (scaled < 0)
            text.prepend(QLatin1Char('-'));
        return text;
    }
    return FixedFloatText(v.toDouble(), decimals, sep, th);
}

} // namespace

QString OrvFormat(const QString &format, const QVariantList &args)
{
    QString out;
    int argIndex = 0;
    const qsizetype n = format.size();
    auto nextArg = [&]() -> const QVariant & {
        if (argIndex >= args.size())
            badFormat(format);
        return args.at(argIndex++);
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = format.at(i);
        if (c != QLatin1Char('%')) {
            out += c;
            continue;
        }
        if (++i >= n)
            badFormat(format);
        if (format.at(i) == QLatin1Char('%')) {
            out += QLatin1Char('%');
            continue;
        }
        // False means that no number was there, which lets the caller tell a missing width from a
        // written 0. A '*' takes an integer argument and moves the cursor before the value itself
        // is fetched.
        auto readNumber = [&](int &value) -> bool {
            if (i < n && format.at(i) == QLatin1Char('*')) {
                const QVariant &a = nextArg();
                if (!isInteger(a))
                    badFormat(format);
                value = a.toInt();
                ++i;
                return true;
            }
            bool any = false;
            value = 0;
            while (i < n && format.at(i).isDigit()) {
                value = value * 10 + format.at(i).digitValue();
                ++i;
                any = true;
            }
            return any;
        };
        int number = 0;
        bool hasNumber = readNumber(number);
        // The first number may be an index or a width until a colon settles it. "%1:5d" jumps to
        // argument 1, then reads width 5; the specifiers after it go on from argument 2.
        if (i < n && format.at(i) == QLatin1Char(':')) {
            if (!hasNumber)
                number = 0;
            argIndex = number;
            ++i;
            hasNumber = false;
        }
        bool left = false;
        if (!hasNumber && i < n && format.at(i) == QLatin1Char('-')) {
            left = true;
            ++i;
        }
        int width = -1;
        if (hasNumber)
            width = number;
        else if (readNumber(number))
            width = number;
        int precision = -1;
        if (i < n && format.at(i) == QLatin1Char('.')) {
            ++i;
            int p = 0;
            // A bare point counts as precision 0, so "%.f" prints no decimals while "%f" falls
            // back to 2.
            readNumber(p);
            precision = p;
        }
        if (i >= n)
            badFormat(format);
        const QChar type = format.at(i).toLower();
        const QVariant &arg = nextArg();
        QString piece;
        switch (type.unicode()) {
        case 'd':
        case 'u': {
            if (!isInteger(arg))
                badFormat(format);
            qint64 v = arg.toLongLong();
            if (type == QLatin1Char('u') && v < 0)
                v = qint64(quint32(v));
            // The zeros are added to the magnitude and the sign afterwards: "%.5d" turns -42 into
            // -00042.
            piece = QString::number(std::llabs(v));
            if (precision > piece.size())
                piece = piece.rightJustified(precision, QLatin1Char('0'));
            if (v < 0)
                piece.prepend(QLatin1Char('-'));
            break;
        }
        case 'x': {
            if (!isInteger(arg))
                badFormat(format);
            const qint64 v = arg.toLongLong();
            // Negatives that fit 32 bits print as 32-bit two's complement, -1 as FFFFFFFF; lower
            // ones take 16 digits.
            piece = QString::number(v < 0 && v >= INT32_MIN ? quint64(quint32(v)) : quint64(v), 16).toUpper();
            if (precision > piece.size())
                piece = piece.rightJustified(precision, QLatin1Char('0'));
            break;
        }
        case 'f':
        case 'n':
        case 'm':
            if (!isFloat(arg) && !isInteger(arg))
                badFormat(format);
            piece = fixedText(arg, precision < 0 ? 2 : precision, type != QLatin1Char('f'));
            break;
        case 'g':
            if (!isFloat(arg) && !isInteger(arg))
                badFormat(format);
            // Precision counts significant digits here; anything outside 1 to 15 means 15.
            piece = GeneralFloatText(arg.toDouble(), FormatSettings().DecimalSeparator,
                                     precision <= 0 || precision > 15 ? 15 : precision);
            break;
        case 'e': {
            if (!isFloat(arg) && !isInteger(arg))
                badFormat(format);
            const int digits = precision <= 0 || precision > 18 ? 15 : precision;
            // Precision includes the digit before the point, hence digits - 1. The exponent is
            // widened to three places: 1234.5 at precision 5 ends in E+003.
            QString e = QString::number(arg.toDouble(), 'E', digits - 1);
            const qsizetype ePos = e.indexOf(QLatin1Char('E'));
            const QString sign = e.mid(ePos + 1, 1);
            const QString exp = e.mid(ePos + 2).rightJustified(3, QLatin1Char('0'));
            piece = e.left(ePos).replace(QLatin1Char('.'), FormatSettings().DecimalSeparator)
                    + QLatin1Char('E') + sign + exp;
            break;
        }
        case 's':
            piece = arg.toString();
            if (precision >= 0 && precision < piece.size())
                piece.truncate(precision);
            break;
        default:
            badFormat(format);
        }
        // Width is a minimum: longer pieces are not cut, and the -1 of a missing width pads
        // nothing.
        if (width > piece.size())
            piece = left ? piece.leftJustified(width) : piece.rightJustified(width);
        out += piece;
    }
    return out;
}

} // namespace tarvix
