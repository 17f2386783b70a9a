/*
 * Turns dates, times and numbers into text and back by one shared set of format settings, and
 * converts dates to and from day-count serials. Date formatting walks a format string code by
 * code; date parsing takes the order of the parts from the same short date format. Numbers pass
 * through Decimal, a sign with two digit strings, so rounding, grouping and padding work on the
 * digits themselves. The Try functions return false and leave the output alone on bad text; the
 * Str functions built on them raise EConvertError or return a fallback. A change to the settings
 * affects later formatting and parsing alike.
 */
#include "platform/core/formats.h"

#include <cmath>

#include <QRegularExpression>

#include "platform/core/exceptions.h"

namespace tarvix {

// Fills in the names alone; the separators and format strings stay as the struct sets them. The
// order matters, because the formatter looks names up by index: January and Sunday must come
// first.
TFormatSettings TFormatSettings::Brazilian()
{
    TFormatSettings s;
    s.LongMonthNames = {QStringLiteral("Janeiro"),  QStringLiteral("Fevereiro"), QStringLiteral("Março"),
                        QStringLiteral("Abril"),    QStringLiteral("Maio"),      QStringLiteral("Junho"),
                        QStringLiteral("Julho"),    QStringLiteral("Agosto"),    QStringLiteral("Setembro"),
                        QStringLiteral("Outubro"),  QStringLiteral("Novembro"),  QStringLiteral("Dezembro")};
    s.LongDayNames = {QStringLiteral("domingo"),      QStringLiteral("segunda-feira"), QStringLiteral("terça-feira"),
                      QStringLiteral("quarta-feira"), QStringLiteral("quinta-feira"),  QStringLiteral("sexta-feira"),
                      QStringLiteral("sábado")};
    // Short names are the first three letters of the long ones: "Março" gives "Mar" and
    // "terça-feira" gives "ter".
    for (const QString &m : s.LongMonthNames)
        s.ShortMonthNames << m.left(3);
    for (const QString &d : s.LongDayNames)
        s.ShortDayNames << d.left(3);
    return s;
}

TFormatSettings &FormatSettings()
{
    // One instance for the whole program, built on the first call. It is handed out by reference,
    // so what a caller changes here is what later conversions use.
    static TFormatSettings settings = TFormatSettings::Brazilian();
    return settings;
}

// ---------------------------------------------------------------- serial dates

namespace {
// Serial 0 is this day, so 01/01/1900 is 2. Times parsed without a date are placed on it too.
const QDate kSerialEpoch(1899, 12, 30);
constexpr double kMsPerDay = 86400000.0;
} // namespace

double DateToSerial(const QDate &value)
{
    return double(kSerialEpoch.daysTo(value));
}

double DateTimeToSerial(const QDateTime &value)
{
    double days = DateToSerial(value.date());
    double frac = value.time().msecsSinceStartOfDay() / kMsPerDay;
    // Before the epoch the fraction still counts forward from midnight: -1.25 is 29/12/1899 06:00.
    return days < 0 ? days - frac : days + frac;
}

QDateTime SerialToDateTime(double serial)
{
    double whole = std::trunc(serial);
    // The fraction is used without its sign because it counts forward from midnight on both sides
    // of the epoch. Rounding to the millisecond absorbs the inexact binary fraction: 2.5 gives
    // 43,200,000 ms, which is 01/01/1900 12:00.
    qint64 ms = std::llround(std::fabs(serial - whole) * kMsPerDay);
    qint64 days = qint64(whole);
    if (ms >= qint64(kMsPerDay)) {
        ms -= qint64(kMsPerDay);
        days += serial < 0 ? -1 : 1;
    }
    return QDateTime(kSerialEpoch.addDays(days), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

// ---------------------------------------------------------------- date formatting

namespace {

QString pad(int value, int width)
{
    return QString::number(value).rightJustified(width, QLatin1Char('0'));
}

// Length of the run of one letter starting at i, in either case, so "dD" counts as two. The caller
// passes the lowercase letter.
int countRun(const QString &f, int i, QChar lower)
{
    int n = 0;
    while (i + n < f.size() && f.at(i + n).toLower() == lower)
        ++n;
    return n;
}

// Appends to `out` the value written by format `f`. Codes that stand for a whole stored format
// ("ddddd", "t", "c") call this again with depth + 1 and are expanded at depth 0 alone, so a
// stored format that contains such a code cannot recurse without end.
void formatInto(QString &out, const QString &f, const QDateTime &v, int depth)
{
    const TFormatSettings &fs = FormatSettings();
    const QDate d = v.date();
    const QTime t = v.time();
    // Tells minutes from months for the letter "m". Separators, quoted text and am/pm marks leave
    // it set, so the "mm" of "hh:mm" is minutes, while in "dd/mm" it is the month.
    bool lastWasHour = false;
    int i = 0;
    while (i < f.size()) {
        const QChar c = f.at(i);
        const QChar lc = c.toLower();
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // Text between quotes is copied unread, and a quote left open takes the rest of the
            // format.
            int end = f.indexOf(c, i + 1);
            if (end < 0)
                end = f.size();
            out += f.mid(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        if (c == QLatin1Char('/')) {
            out += fs.DateSeparator;
            ++i;
            continue;
        }
        if (c == QLatin1Char(':')) {
            out += fs.TimeSeparator;
            ++i;
            continue;
        }
        // The am/pm marks are tested before runs are counted, since they mix letters. The hour
        // codes below print the 24-hour value whether or not a mark is present. An "a" that starts
        // none of the three marks is copied as text.
        if (lc == QLatin1Char('a')) {
            const bool pm = t.hour() >= 12;
            if (f.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
                out += pm ? QStringLiteral("pm") : QStringLiteral("am");
                i += 5;
                continue;
            }
            if (f.mid(i, 3).compare(QLatin1String("a/p"), Qt::CaseInsensitive) == 0) {
                out += pm ? QStringLiteral("p") : QStringLiteral("a");
                i += 3;
                continue;
            }
            if (f.mid(i, 4).compare(QLatin1String("ampm"), Qt::CaseInsensitive) == 0) {
                out += pm ? QStringLiteral("PM") : QStringLiteral("AM");
                i += 4;
                continue;
            }
            out += c;
            ++i;
            continue;
        }
        const int n = countRun(f, i, lc);
        // Qt numbers the days from Monday 1 to Sunday 7; the remainder by 7 moves Sunday to index
        // 0, where the name lists begin. Five letters insert the short date format and six or more
        // the long one.
        if (lc == QLatin1Char('d')) {
            if (n == 1)
                out += QString::number(d.day());
            else if (n == 2)
                out += pad(d.day(), 2);
            else if (n == 3)
                out += fs.ShortDayNames.value(d.dayOfWeek() % 7);
            else if (n == 4)
                out += fs.LongDayNames.value(d.dayOfWeek() % 7);
            else if (depth == 0)
                formatInto(out, n == 5 ? fs.ShortDateFormat : fs.LongDateFormat, v, depth + 1);
            lastWasHour = false;
        } else if (lc == QLatin1Char('m')) {
            // Three or more letters mean a month name even right after an hour; one or two mean
            // minutes there.
            if (lastWasHour && n <= 2) {
                out += n == 1 ? QString::number(t.minute()) : pad(t.minute(), 2);
            } else if (n == 1) {
                out += QString::number(d.month());
            } else if (n == 2) {
                out += pad(d.month(), 2);
            } else if (n == 3) {
                out += fs.ShortMonthNames.value(d.month() - 1);
            } else {
                out += fs.LongMonthNames.value(d.month() - 1);
            }
            lastWasHour = false;
        } else if (lc == QLatin1Char('y')) {
            // One or two letters give the year within its century, so 2005 is "05"; three or more
            // give at least four digits.
            out += n <= 2 ? pad(d.year() % 100, 2) : pad(d.year(), 4);
            lastWasHour = false;
        } else if (lc == QLatin1Char('h')) {
            out += n == 1 ? QString::number(t.hour()) : pad(t.hour(), 2);
            lastWasHour = true;
        } else if (lc == QLatin1Char('n')) {
            out += n == 1 ? QString::number(t.minute()) : pad(t.minute(), 2);
            lastWasHour = false;
        } else if (lc == QLatin1Char('s')) {
            out += n == 1 ? QString::number(t.second()) : pad(t.second(), 2);
            lastWasHour = false;
        } else if (lc == QLatin1Char('z')) {
            out += n < 3 ? QString::number(t.msec()) : pad(t.msec(), 3);
            lastWasHour = false;
        } else if (lc == QLatin1Char('t')) {
            if (depth == 0)
                formatInto(out, n == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat, v, depth + 1);
            lastWasHour = false;
        } else if (lc == QLatin1Char('c') && n == 1) {
            // "c" is the short date, followed by the long time unless the time is exactly
            // midnight. A longer run of "c" is copied as text by the branch below.
            if (depth == 0) {
                formatInto(out, fs.ShortDateFormat, v, depth + 1);
                if (t.msecsSinceStartOfDay() != 0) {
                    out += QLatin1Char(' ');
                    formatInto(out, fs.LongTimeFormat, v, depth + 1);
                }
            }
        } else {
            // A letter with no meaning, or another character, is copied with its whole run and its
            // original case.
            out += f.mid(i, n);
        }
        i += n;
    }
}

} // namespace

QString FormatDateTime(const QString &format, const QDateTime &value)
{
    // An empty format means "c", the same as DateTimeToStr.
    QString out;
    formatInto(out, format.isEmpty() ? QStringLiteral("c") : format, value, 0);
    return out;
}

// The time is set to midnight, so time codes print zeros and "c" gives the date alone.
QString FormatDate(const QString &format, const QDate &value)
{
    // (a date-time without a time zone: only its parts are formatted)
    return FormatDateTime(format, QDateTime(value, QTime(0, 0), Qt::UTC));
}

QString DateToStr(const QDate &value)
{
    return FormatDate(FormatSettings().ShortDateFormat, value);
}

QString TimeToStr(const QTime &value)
{
    // The epoch day is just a carrier for the time; it would show only if the long time format
    // held date codes.
    return FormatDateTime(FormatSettings().LongTimeFormat, QDateTime(kSerialEpoch, value, Qt::UTC));
}

QString DateTimeToStr(const QDateTime &value)
{
    return FormatDateTime(QStringLiteral("c"), value);
}

// ---------------------------------------------------------------- date parsing

namespace {

// Reads one part of a date or time: one to four digits, no sign and no blanks, so callers trim
// first. The limit of four also keeps the number far inside an int.
bool readNumber(const QString &s, int &out)
{
    if (s.isEmpty() || s.size() > 4)
        return false;
    for (QChar c : s)
        if (!c.isDigit())
            return false;
    out = s.toInt();
    return true;
}

// The order of day, month and year as the short date format writes them.
void dateOrder(int &dayPos, int &monthPos, int &yearPos)
{
    // Each position is the number of other codes that come before it. "dd/MM/yyyy" gives day 0,
    // month 1, year 2; "yyyy-MM-dd" gives year 0, month 1, day 2. A format lacking one of the
    // three falls back to day, month, year.
    const QString f = FormatSettings().ShortDateFormat.toLower();
    const int d = f.indexOf(QLatin1Char('d'));
    const int m = f.indexOf(QLatin1Char('m'));
    const int y = f.indexOf(QLatin1Char('y'));
    if (d < 0 || m < 0 || y < 0) {
        dayPos = 0, monthPos = 1, yearPos = 2;
        return;
    }
    dayPos = (d > m) + (d > y);
    monthPos = (m > d) + (m > y);
    yearPos = (y > d) + (y > m);
}

int expandTwoDigitYear(int year)
{
    const int window = FormatSettings().TwoDigitYearCenturyWindow;
    const int current = QDate::currentDate().year();
    if (window <= 0)
        return current / 100 * 100 + year;
    // The result lies in the hundred years starting at `base`. With a window of 50 in 2024 the
    // base is 1974: 80 gives 1980, while 30 first gives 1930, below the base, and so becomes 2030.
    // A window of 0 or less keeps the current century.
    const int base = current - window;
    int full = base / 100 * 100 + year;
    if (full < base)
        full += 100;
    return full;
}

} // namespace

bool TryStrToDate(const QString &text, QDate &out)
{
    const QStringList parts = text.trimmed().split(FormatSettings().DateSeparator);
    if (parts.size() != 2 && parts.size() != 3)
        return false;
    int dayPos, monthPos, yearPos;
    // The order comes from the short date format, so the same text can be read differently once
    // that setting changes.
    dateOrder(dayPos, monthPos, yearPos);
    int values[3] = {0, 0, 0};
    for (int i = 0; i < parts.size(); ++i)
        if (!readNumber(parts.at(i).trimmed(), values[i]))
            return false;
    int day, month, year;
    if (parts.size() == 2) {
        // Two parts are day and month (in the format's order) of the current year.
        const bool dayFirst = dayPos < monthPos;
        day = values[dayFirst ? 0 : 1];
        month = values[dayFirst ? 1 : 0];
        year = QDate::currentDate().year();
    } else {
        day = values[dayPos];
        month = values[monthPos];
        year = values[yearPos];
        // The length of the typed text decides, not the number: "05" is completed with a century,
        // while "0005" stays the year 5.
        if (parts.at(yearPos).trimmed().size() <= 2)
            year = expandTwoDigitYear(year);
    }
    // QDate checks the day against the month and leap year, so 31/02 is refused here and `out`
    // keeps its old value.
    QDate d(year, month, day);
    if (!d.isValid())
        return false;
    out = d;
    return true;
}

bool TryStrToTime(const QString &text, QTime &out)
{
    QString s = text.trimmed();
    // Otherwise the hours to add after noon: 0 for "am", 12 for "pm". The mark is cut off before
    // the split, so it may follow the digits with or without a blank.
    int pmShift = -1; // -1: 24-hour clock
    const QString lower = s.toLower();
    if (lower.endsWith(QLatin1String("am")) || lower.endsWith(QLatin1String("pm"))) {
        pmShift = lower.endsWith(QLatin1String("pm")) ? 12 : 0;
        s = s.left(s.size() - 2).trimmed();
    }
    const QStringList parts = s.split(FormatSettings().TimeSeparator);
    if (parts.size() < 2 || parts.size() > 3)
        return false;
    int h, m, sec = 0, ms = 0;
    if (!readNumber(parts.at(0).trimmed(), h) || !readNumber(parts.at(1).trimmed(), m))
        return false;
    if (parts.size() == 3) {
        QString secText = parts.at(2).trimmed();
        static const QRegularExpression pattern(QStringLiteral("[.,]"));
        // Either a point or a comma may start the milliseconds, whatever the decimal separator is.
        const int dot = secText.indexOf(pattern);
        if (dot >= 0) {
            const QString msText = secText.mid(dot + 1);
            if (!readNumber(msText, ms) || msText.size() > 3)
                return false;
            // The digits are a fraction of a second, so the zeros go on the right: "5" is 500 ms
            // and "05" is 50 ms.
            ms = msText.leftJustified(3, QLatin1Char('0')).toInt();
            secText = secText.left(dot);
        }
        if (!readNumber(secText, sec))
            return false;
    }
    if (pmShift >= 0) {
        if (h < 1 || h > 12)
            return false;
        // The remainder turns 12 into 0 before the shift, so 12 am is 0 h, 12 pm is 12 h and 3 pm
        // is 15 h.
        h = h % 12 + pmShift;
    }
    QTime t(h, m, sec, ms);
    if (!t.isValid())
        return false;
    out = t;
    return true;
}

bool TryStrToDateTime(const QString &text, QDateTime &out)
{
    const QString s = text.trimmed();
    if (s.isEmpty())
        return false;
    const int space = s.indexOf(QLatin1Char(' '));
    QDate d;
    QTime t(0, 0);
    // Without a blank the text is one thing: a date, which gets midnight, or else a time, which is
    // placed on the epoch day.
    if (space < 0) {
        if (TryStrToDate(s, d)) {
            out = QDateTime(d, t);
            return true;
        }
        if (TryStrToTime(s, t)) {
            out = QDateTime(kSerialEpoch, t);
            return true;
        }
        return false;
    }
    // The split is at the first blank, so the time part can hold more of them, as in "2:15 pm".
    // Both parts must be valid.
    if (!TryStrToDate(s.left(space), d) || !TryStrToTime(s.mid(space + 1), t))
        return false;
    out = QDateTime(d, t);
    return true;
}

QDate StrToDate(const QString &text)
{
    QDate d;
    if (!TryStrToDate(text, d))
        throw EConvertError(QStringLiteral("'%1' não é uma data válida").arg(text));
    return d;
}

QDateTime StrToDateTime(const QString &text)
{
    QDateTime d;
    if (!TryStrToDateTime(text, d))
        throw EConvertError(QStringLiteral("'%1' não é uma data e hora válida").arg(text));
    return d;
}

// ---------------------------------------------------------------- numbers

namespace {

// A decimal number as plain digit strings, so that rounding and grouping are exact.
struct Decimal {
    bool negative = false;
    QString whole; // no leading zeros ("" for zero)
    QString frac;  // no trailing zeros
};

// Brings digit strings to the one form the rest relies on: zero is two empty strings and has no
// sign. Because of this, a negative value that rounds away to nothing is not shown as "-0".
Decimal normalise(bool negative, QString whole, QString frac)
{
    while (!whole.isEmpty() && whole.at(0) == QLatin1Char('0'))
        whole.remove(0, 1);
    while (!frac.isEmpty() && frac.endsWith(QLatin1Char('0')))
        frac.chop(1);
    Decimal d;
    d.negative = negative && !(whole.isEmpty() && frac.isEmpty());
    d.whole = whole;
    d.frac = frac;
    return d;
}

// Fifteen significant digits, as the classic conversions show: binary noise such as
// 2.675 → 2.67499999… disappears before any rounding.
Decimal fromDouble(double value)
{
    // A non-finite value would become zero here, so FormatFloat and FloatToStr deal with those
    // before calling.
    if (!std::isfinite(value) || value == 0)
        return {};
    const QString e = QString::number(std::fabs(value), 'e', 14); // d.dddddddddddddde±xx
    const int ePos = e.indexOf(QLatin1Char('e'));
    const QString mantissa = QString(e.left(ePos)).remove(QLatin1Char('.'));
    const int exponent = e.mid(ePos + 1).toInt();
    QString whole, frac;
    // Places the point by the exponent. 1234.5 has exponent 3, so the first 4 digits are the whole
    // part; 0.05 has exponent -2, so point is -1 and one zero goes before the digits, giving the
    // fraction "05".
    const int point = exponent + 1; // digits before the decimal point
    if (point <= 0) {
        frac = QString(-point, QLatin1Char('0')) + mantissa;
    } else if (point >= mantissa.size()) {
        whole = mantissa + QString(point - mantissa.size(), QLatin1Char('0'));
    } else {
        whole = mantissa.left(point);
        frac = mantissa.mid(point);
    }
    return normalise(value < 0, whole, frac);
}

Decimal fromCurrency(Currency value)
{
    // The plain text has "." as its point whatever the settings say, and holds the four decimals
    // exactly, with no trip through a double.
    const QString plain = value.ToPlainText();
    const bool neg = plain.startsWith(QLatin1Char('-'));
    const QString body = neg ? plain.mid(1) : plain;
    const int dot = body.indexOf(QLatin1Char('.'));
    return normalise(neg, dot < 0 ? body : body.left(dot), dot < 0 ? QString() : body.mid(dot + 1));
}

// Rounds to `decimals` places, halves away from zero.
Decimal roundTo(Decimal d, int decimals)
{
    if (d.frac.size() <= decimals)
        return d;
    // The first dropped digit alone decides. The carry then runs left over the nines: 9.995 to two
    // places has the digits "999", which become "1000" and split into 10 and 00.
    const bool up = d.frac.at(decimals) >= QLatin1Char('5');
    QString digits = d.whole + d.frac.left(decimals);
    if (up) {
        int i = digits.size() - 1;
        while (i >= 0 && digits.at(i) == QLatin1Char('9')) {
            digits[i] = QLatin1Char('0');
            --i;
        }
        if (i < 0)
            digits.prepend(QLatin1Char('1'));
        else
            digits[i] = QChar(digits.at(i).unicode() + 1);
    }
    // Counted from the right, since a carry may have added a digit. An empty whole part works too:
    // 0.5 to no places becomes "1".
    const int wholeLen = digits.size() - decimals;
    return normalise(d.negative, digits.left(wholeLen), digits.mid(wholeLen));
}

QString groupThousands(const QString &whole, QChar sep)
{
    QString out;
    const int n = whole.size();
    for (int i = 0; i < n; ++i) {
        // A separator goes in wherever the digits still to come are a multiple of three: "1234567"
        // gives 1, 234 and 567.
        if (i > 0 && (n - i) % 3 == 0)
            out += sep;
        out += whole.at(i);
    }
    return out;
}

// One section of a number format: literal text around a digit pattern.
struct NumberPattern {
    QString prefix, suffix;
    int minWhole = 0;     // '0's before the decimal point
    int minFrac = 0;      // '0's after it
    int maxFrac = 0;      // '0's and '#'s after it
    bool thousands = false;
    bool hasDigits = false;
};

// In a pattern "." is the decimal point and "," asks for grouping, whatever separators the
// settings use for output. "#,##0.00" gives minWhole 1, minFrac 2, maxFrac 2 and grouping.
NumberPattern parsePattern(const QString &section)
{
    NumberPattern p;
    bool inNumber = false, afterNumber = false, afterPoint = false;
    int i = 0;
    while (i < section.size()) {
        const QChar c = section.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            int end = section.indexOf(c, i + 1);
            if (end < 0)
                end = section.size();
            (inNumber || afterNumber ? p.suffix : p.prefix) += section.mid(i + 1, end - i - 1);
            // Text ends the digit pattern for good: a "0" or "#" found after it is copied to the
            // suffix, not counted.
            if (inNumber) {
                inNumber = false;
                afterNumber = true;
            }
            i = end + 1;
            continue;
        }
        const bool numeric = c == QLatin1Char('0') || c == QLatin1Char('#') || c == QLatin1Char(',')
                             || c == QLatin1Char('.');
        if (numeric && !afterNumber) {
            inNumber = true;
            p.hasDigits = true;
            if (c == QLatin1Char('.')) {
                afterPoint = true;
            } else if (c == QLatin1Char(',')) {
                if (!afterPoint)
                    p.thousands = true;
            } else if (afterPoint) {
                // minFrac follows the position of the last "0", so a "#" before it counts as well:
                // "0.0#0" shows at least three decimals.
                ++p.maxFrac;
                if (c == QLatin1Char('0'))
                    p.minFrac = p.maxFrac;
            } else if (c == QLatin1Char('0')) {
                ++p.minWhole;
            }
        } else {
            if (inNumber) {
                inNumber = false;
                afterNumber = true;
            }
            (afterNumber ? p.suffix : p.prefix) += c;
        }
        ++i;
    }
    return p;
}

QStringList splitSections(const QString &format)
{
    QStringList sections;
    QString current;
    // A null character means outside quotes. A ";" inside them is text, and the quotes stay in the
    // section because parsePattern still has to read them.
    QChar quote;
    for (QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char(';')) {
            sections << current;
            current.clear();
            continue;
        }
        current += c;
    }
    // Added even when empty, so the list has at least one section and the caller may take the
    // first without a check.
    sections << current;
    return sections;
}

QString plainText(const Decimal &d)
{
    QString s = d.whole.isEmpty() ? QStringLiteral("0") : d.whole;
    if (!d.frac.isEmpty())
        s += FormatSettings().DecimalSeparator + d.frac;
    return d.negative ? QLatin1Char('-') + s : s;
}

// Sections are positive, negative and zero, in that order; a missing or empty one falls back to
// the first. With "," as decimal and "." as thousands separator, 1234.5 in "#,##0.00" gives
// "1.234,50".
QString formatDecimal(const QString &format, const Decimal &value)
{
    if (format.isEmpty())
        return plainText(value);
    const TFormatSettings &fs = FormatSettings();
    const QStringList sections = splitSections(format);
    QString section = sections.at(0);
    bool signInSection = false;
    const NumberPattern first = parsePattern(section);
    Decimal rounded = roundTo(value, first.maxFrac);
    // Zero is judged after rounding to the first section's decimals, so 0.001 under "0.00" can
    // take the zero section.
    const bool isZero = rounded.whole.isEmpty() && rounded.frac.isEmpty();
    if (isZero && sections.size() >= 3 && !sections.at(2).isEmpty()) {
        section = sections.at(2);
        signInSection = true;
    } else if (value.negative && sections.size() >= 2 && !sections.at(1).isEmpty()) {
        section = sections.at(1);
        signInSection = true;
    }
    const NumberPattern p = section == sections.at(0) ? first : parsePattern(section);
    // Rounds the original value again, not the rounded one, because the chosen section may have
    // fewer decimals. For -1.45 in "0.0;(0)" this gives "(1)"; rounding 1.5 once more would give
    // "(2)".
    rounded = roundTo(value, p.maxFrac);
    if (!p.hasDigits)
        return p.prefix + p.suffix;
    QString whole = rounded.whole;
    // The padding comes before the grouping, so added zeros are grouped too. A zero whole part is
    // empty, and without a "0" before the point it stays so: 0.5 in "#.##" starts with the
    // separator.
    if (whole.size() < p.minWhole)
        whole = QString(p.minWhole - whole.size(), QLatin1Char('0')) + whole;
    if (p.thousands)
        whole = groupThousands(whole, fs.ThousandSeparator);
    QString frac = rounded.frac;
    if (frac.size() < p.minFrac)
        frac += QString(p.minFrac - frac.size(), QLatin1Char('0'));
    QString number = whole;
    if (!frac.isEmpty())
        number += fs.DecimalSeparator + frac;
    // The negative and zero sections bring their own marks, so no minus is added to them.
    // Otherwise it goes before the prefix, as in "-R$ 5,00".
    const bool minus = rounded.negative && !signInSection;
    return (minus ? QStringLiteral("-") : QString()) + p.prefix + number + p.suffix;
}

// Reads "-1.234,56" in the settings' separators. Thousands separators are accepted only in
// whole groups of three, so that "1.5" typed for 1,5 is refused rather than read as 15.
bool parseDecimal(const QString &text, Decimal &out)
{
    const TFormatSettings &fs = FormatSettings();
    QString s = text.trimmed();
    if (s.isEmpty())
        return false;
    bool negative = false;
    if (s.at(0) == QLatin1Char('-') || s.at(0) == QLatin1Char('+')) {
        negative = s.at(0) == QLatin1Char('-');
        s.remove(0, 1);
    }
    int exponent = 0;
    static const QRegularExpression pattern(QStringLiteral("[eE]"));
    const int ePos = s.indexOf(pattern);
    if (ePos >= 0) {
        QString e = s.mid(ePos + 1);
        if (e.startsWith(QLatin1Char('+')))
            e.remove(0, 1);
        bool ok = false;
        exponent = e.toInt(&ok);
        // The limit on the exponent also bounds the zeros added when the point is moved below.
        if (!ok || e.isEmpty() || std::abs(exponent) > 400)
            return false;
        s = s.left(ePos);
    }
    const int point = s.indexOf(fs.DecimalSeparator);
    QString whole = point < 0 ? s : s.left(point);
    QString frac = point < 0 ? QString() : s.mid(point + 1);
    // One side may be empty, so ",5" and "5," are both read with "," as the decimal separator; the
    // separator alone is refused.
    if (whole.isEmpty() && frac.isEmpty())
        return false;
    if (whole.contains(fs.ThousandSeparator)) {
        // The first group has one to three digits and the others exactly three: "1.234.567"
        // passes, "1234.567" does not.
        const QStringList groups = whole.split(fs.ThousandSeparator);
        if (groups.at(0).isEmpty() || groups.at(0).size() > 3)
            return false;
        for (int i = 1; i < groups.size(); ++i)
            if (groups.at(i).size() != 3)
                return false;
        whole = groups.join(QString());
    }
    // Besides letters, this refuses a second sign, inner blanks and digits of other scripts.
    for (QChar c : whole)
        if (!c.isDigit() || c.unicode() > 127)
            return false;
    for (QChar c : frac)
        if (!c.isDigit() || c.unicode() > 127)
            return false;
    // Applies the exponent by moving digits across the point. "1,5e3" moves "500" into the whole
    // part and gives 1500; "1,5e-2" pads the whole part to "01" and moves it out, giving the
    // fraction "015".
    if (exponent > 0) {
        const QString moved = frac.left(exponent).leftJustified(exponent, QLatin1Char('0'));
        whole += moved;
        frac = frac.mid(exponent);
    } else if (exponent < 0) {
        const int n = -exponent;
        const QString w = whole.rightJustified(n, QLatin1Char('0'));
        frac = w.right(n) + frac;
        whole = w.left(w.size() - n);
    }
    out = normalise(negative, whole, frac);
    return true;
}

} // namespace

QString FormatFloat(const QString &format, double value)
{
    if (!std::isfinite(value))
        return std::isnan(value) ? QStringLiteral("NAN") : (value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF"));
    return formatDecimal(format, fromDouble(value));
}

QString FormatCurr(const QString &format, Currency value)
{
    return formatDecimal(format, fromCurrency(value));
}

QString FloatToStr(double value)
{
    if (!std::isfinite(value))
        return FormatFloat(QString(), value);
    const double a = std::fabs(value);
    // Very large and very small values use exponent notation, with the settings' decimal separator
    // and no plus sign: 1e20 gives "1E20". Zero is kept out of this and prints as "0".
    if (a != 0 && (a >= 1e15 || a < 1e-5)) {
        QString s = QString::number(value, 'g', 15).toUpper();
        s.replace(QLatin1Char('.'), FormatSettings().DecimalSeparator);
        s.replace(QStringLiteral("E+"), QStringLiteral("E"));
        return s;
    }
    return plainText(fromDouble(value));
}

QString CurrToStr(Currency value)
{
    return plainText(fromCurrency(value));
}

bool TryStrToFloat(const QString &text, double &out)
{
    Decimal d;
    if (!parseDecimal(text, d))
        return false;
    QString plain = (d.negative ? QStringLiteral("-") : QString()) + (d.whole.isEmpty() ? QStringLiteral("0") : d.whole);
    if (!d.frac.isEmpty())
        plain += QLatin1Char('.') + d.frac;
    bool ok = false;
    const double v = plain.toDouble(&ok);
    // A number too large for a double, such as "1e400", is refused here rather than returned as
    // infinity.
    if (!ok || !std::isfinite(v))
        return false;
    out = v;
    return true;
}

bool TryStrToCurr(const QString &text, Currency &out)
{
    Decimal d;
    if (!parseDecimal(text, d))
        return false;
    // Rounded before the size check, since a carry can add a digit: 99999999999999,99995 becomes
    // fifteen digits and is refused.
    d = roundTo(d, 4);
    // Currency holds about 9.2e14 units.
    if (d.whole.size() > 14)
        return false;
    // Fourteen whole digits times 10,000 stay within a qint64. The fraction is padded on the right
    // to four digits, so "1,05" is 10000 + 500 = 10500.
    const qint64 raw = (d.whole.isEmpty() ? 0 : d.whole.toLongLong()) * Currency::kScale
                       + (d.frac.isEmpty() ? 0 : d.frac.leftJustified(4, QLatin1Char('0')).toLongLong());
    out = Currency::FromRaw(d.negative ? -raw : raw);
    return true;
}

bool TryStrToInt(const QString &text, qint64 &out)
{
    const QString s = text.trimmed();
    if (s.isEmpty())
        return false;
    int i = 0;
    if (s.at(0) == QLatin1Char('-') || s.at(0) == QLatin1Char('+'))
        i = 1;
    if (i >= s.size())
        return false;
    // Plain digits after one optional sign: thousands separators, decimals and exponents are
    // refused, so "1.000" is not an integer here.
    for (int k = i; k < s.size(); ++k)
        if (s.at(k) < QLatin1Char('0') || s.at(k) > QLatin1Char('9'))
            return false;
    bool ok = false;
    const qint64 v = s.toLongLong(&ok);
    // Digits alone do not ensure a fit; a number beyond 64 bits fails at this point.
    if (!ok)
        return false;
    out = v;
    return true;
}

double StrToFloat(const QString &text)
{
    double v = 0;
    if (!TryStrToFloat(text, v))
        throw EConvertError(QStringLiteral("'%1' não é um valor numérico válido").arg(text));
    return v;
}

qint64 StrToInt(const QString &text)
{
    qint64 v = 0;
    if (!TryStrToInt(text, v))
        throw EConvertError(QStringLiteral("'%1' não é um valor inteiro válido").arg(text));
    return v;
}

qint64 StrToIntDef(const QString &text, qint64 fallback)
{
    qint64 v = 0;
    // The fallback covers empty, malformed and out-of-range text alike, so a caller cannot tell
    // them from a typed value equal to it.
    return TryStrToInt(text, v) ? v : fallback;
}

} // namespace tarvix
