#include <cmath>

#include "platform/core/formats.h"
#include "platform/core/win1252.h"
#include "platform/data/values_p.h"

namespace tarvix::values {

bool IsCurrency(const QVariant &v)
{
    // Currency is not a built-in Qt type, so it has no constant for the type switches below and is
    // tested for ahead of them.
    return v.metaType() == QMetaType::fromType<Currency>();
}

QString ToText(const QVariant &v)
{
    if (IsNull(v))
        return {};
    if (IsCurrency(v))
        return CurrToStr(v.value<Currency>());
    switch (v.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return FloatToStr(v.toDouble());
    case QMetaType::QDate:
        return DateToStr(v.toDate());
    case QMetaType::QTime:
        return TimeToStr(v.toTime());
    case QMetaType::QDateTime:
        return DateTimeToStr(v.toDateTime());
    case QMetaType::QByteArray:
        return FromWin1252(v.toByteArray());
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return v.toString();
    }
}

bool ToInt64(const QVariant &v, qint64 &out)
{
    if (IsNull(v))
        return false;
    if (IsCurrency(v)) {
        out = v.value<Currency>().ToScaled(0);
        return true;
    }
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UInt:
    case QMetaType::Long:
        out = v.toLongLong();
        return true;
    case QMetaType::ULongLong:
        // Larger values would turn negative as qint64.
        if (v.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
            return false;
        out = v.toLongLong();
        return true;
    case QMetaType::Bool:
        out = v.toBool() ? 1 : 0;
        return true;
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        // The bound lies just below the qint64 maximum, about 9.223e18, since llround has no
        // defined result beyond it. Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
        if (!std::isfinite(d) || std::fabs(d) > 9.2e18)
            return false;
        out = std::llround(d);
        return true;
    }
    case QMetaType::QString:
        return TryStrToInt(v.toString(), out);
    default:
        return false;
    }
}

bool ToDouble(const QVariant &v, double &out)
{
    if (IsNull(v))
        return false;
    if (IsCurrency(v)) {
        out = v.value<Currency>().ToDouble();
        return true;
    }
    switch (v.metaType().id()) {
    case QMetaType::QString:
        return TryStrToFloat(v.toString(), out);
    case QMetaType::QDate:
        out = DateToSerial(v.toDate());
        return true;
    case QMetaType::QDateTime:
        out = DateTimeToSerial(v.toDateTime());
        return true;
    case QMetaType::QTime:
        // A fraction of a day: 06:00 is 21,600,000 ms, giving 0.25.
        out = v.toTime().msecsSinceStartOfDay() / 86400000.0;
        return true;
    default: {
        bool ok = false;
        // `out` is written even when the conversion fails, so it means something only after a true
        // result.
        out = v.toDouble(&ok);
        return ok;
    }
    }
}

bool ToCurrency(const QVariant &v, Currency &out)
{
    if (IsNull(v))
        return false;
    if (IsCurrency(v)) {
        out = v.value<Currency>();
        return true;
    }
    switch (v.metaType().id()) {
    case QMetaType::QString:
        return TryStrToCurr(v.toString(), out);
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UInt:
        // Whole numbers bypass double, which cannot hold every integer above 2^53 exactly.
        out = Currency::FromScaled(v.toLongLong(), 0);
        return true;
    default: {
        double d = 0;
        if (!ToDouble(v, d) || std::fabs(d) > 9.2e14)
            return false;
        out = Currency::FromDouble(d);
        return true;
    }
    }
}

bool ToDateTime(const QVariant &v, QDateTime &out)
{
    if (IsNull(v))
        return false;
    switch (v.metaType().id()) {
    case QMetaType::QDateTime:
        out = v.toDateTime();
        return out.isValid();
    case QMetaType::QDate:
        out = QDateTime(v.toDate(), QTime(0, 0));
        return out.isValid();
    case QMetaType::QTime:
        // Times all get the same day, so two of them compare by time of day alone.
        out = QDateTime(QDate(1899, 12, 30), v.toTime());
        return out.isValid();
    case QMetaType::QString:
        return TryStrToDateTime(v.toString(), out);
    default: {
        double d = 0;
        if (!ToDouble(v, d))
            return false;
        out = SerialToDateTime(d);
        return out.isValid();
    }
    }
}

bool ToBool(const QVariant &v, bool &out)
{
    if (IsNull(v))
        return false;
    if (v.metaType().id() == QMetaType::QString) {
        // Text is matched whole after trimming: " sim " becomes SIM and is true. The text "2" is
        // in neither list and fails, though the integer 2 is true.
        const QString s = v.toString().trimmed().toUpper();
        static const QStringList yes = {QStringLiteral("S"), QStringLiteral("SIM"), QStringLiteral("T"),
                                        QStringLiteral("TRUE"), QStringLiteral("V"), QStringLiteral("VERDADEIRO"),
                                        QStringLiteral("1")};
        static const QStringList no = {QStringLiteral("N"), QStringLiteral("NÃO"), QStringLiteral("NAO"),
                                       QStringLiteral("F"), QStringLiteral("FALSE"), QStringLiteral("FALSO"),
                                       QStringLiteral("0")};
        if (yes.contains(s)) {
            out = true;
            return true;
        }
        if (no.contains(s)) {
            out = false;
            return true;
        }
        return false;
    }
    qint64 i = 0;
    if (v.metaType().id() == QMetaType::Bool) {
        out = v.toBool();
        return true;
    }
    if (!ToInt64(v, i))
        return false;
    // Fractions were rounded by ToInt64 first: 0.4 becomes 0 and gives false, 0.5 becomes 1 and
    // gives true.
    out = i != 0;
    return true;
}

QString FoldAccents(const QString &text)
{
    bool plain = true;
    // Pure ASCII has no accents, so it skips the normalization and is returned as it is.
    for (QChar c : text)
        if (c.unicode() > 127) {
            plain = false;
            break;
        }
    if (plain)
        return text;
    // Form D splits an accented letter into its base and combining marks; dropping the marks turns
    // "São" into "Sao".
    const QString d = text.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(d.size());
    for (QChar c : d)
        if (c.category() != QChar::Mark_NonSpacing)
            out += c;
    return out;
}

namespace {
template <typename T>
int cmp(const T &a, const T &b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}
} // namespace

int Compare(TFieldType type, const QVariant &a, const QVariant &b, bool caseInsensitive)
{
    const bool na = IsNull(a), nb = IsNull(b);
    // Nulls sort before other values and equal each other, whatever the field type.
    if (na || nb)
        return na && nb ? 0 : (na ? -1 : 1);
    switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftLargeint: {
        qint64 x = 0, y = 0;
        // A typed result needs both sides to convert; if either fails, the break leads to the text
        // comparison at the end.
        if (ToInt64(a, x) && ToInt64(b, y))
            return cmp(x, y);
        break;
    }
    case ftFloat: {
        double x = 0, y = 0;
        if (ToDouble(a, x) && ToDouble(b, y))
            return cmp(x, y);
        break;
    }
    case ftCurrency:
    case ftBCD: {
        Currency x, y;
        if (ToCurrency(a, x) && ToCurrency(b, y))
            return cmp(x, y);
        break;
    }
    case ftDate:
    case ftTime:
    case ftDateTime: {
        QDateTime x, y;
        if (ToDateTime(a, x) && ToDateTime(b, y))
            return cmp(x, y);
        break;
    }
    case ftBoolean: {
        bool x = false, y = false;
        if (ToBool(a, x) && ToBool(b, y))
            return cmp(int(x), int(y));
        break;
    }
    case ftBlob:
        // Compared as raw bytes, so caseInsensitive has no effect here.
        return cmp(a.toByteArray(), b.toByteArray());
    default:
        break;
    }
    const QString x = ToText(a), y = ToText(b);
    const Qt::CaseSensitivity cs = caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const int folded = QString::compare(FoldAccents(x), FoldAccents(y), cs);
    if (folded != 0)
        return folded < 0 ? -1 : 1;
    // Texts that match without accents are now ordered by them, so "acao" and "ação" sort together
    // but stay distinct: c precedes ç, giving -1.
    const int exact = QString::compare(x, y, cs);
    return exact < 0 ? -1 : (exact > 0 ? 1 : 0);
}

bool SameValue(const QVariant &a, const QVariant &b)
{
    const bool na = IsNull(a), nb = IsNull(b);
    if (na || nb)
        return na == nb;
    // One Currency side is enough to compare as money, so a Currency of 5 equals the integer 5. If
    // the other side does not convert, the values differ.
    if (IsCurrency(a) || IsCurrency(b)) {
        Currency x, y;
        return ToCurrency(a, x) && ToCurrency(b, y) && x == y;
    }
    // Two texts must match exactly here, case and accents included, unlike in Compare.
    return a == b;
}

} // namespace tarvix::values
