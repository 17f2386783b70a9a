/*
 * Pins down the Brazilian text forms of dates, times, floats, currency and integers in both
 * directions: values formatted to text, and text parsed back to values. The Try parsers return
 * false and fill an output argument, while the throwing ones raise EConvertError, some with a
 * checked Portuguese message. The longer lists of cases are tables run in a loop, with the failing
 * row's input added to the message. Only the constant kStamp is shared between tests, so they do
 * not depend on their order.
 */
#include <gtest/gtest.h>

#include "platform/core/exceptions.h"
#include "platform/core/formats.h"

using namespace tarvix;

namespace {
// Single-digit day, month and second make padded and unpadded patterns differ (dd gives 05, d
// gives 5), and 45 ms shows that zzz pads to 045.
const QDateTime kStamp(QDate(2024, 3, 5), QTime(14, 7, 9, 45)); // a Tuesday
}

TEST(Formats, BrazilianNames)
{
    const TFormatSettings s = TFormatSettings::Brazilian();
    // Asserted rather than expected: first(), last() and at(2) below must not run on a list that
    // is too short.
    ASSERT_EQ(s.LongMonthNames.size(), 12);
    EXPECT_EQ(s.LongMonthNames.first(), QStringLiteral("Janeiro"));
    EXPECT_EQ(s.LongMonthNames.last(), QStringLiteral("Dezembro"));
    EXPECT_EQ(s.ShortMonthNames.at(2), QStringLiteral("Mar"));
    ASSERT_EQ(s.LongDayNames.size(), 7);
    // Day names start at Sunday, while QDate::dayOfWeek() counts Monday as 1 and Sunday as 7. So
    // kStamp's Tuesday, 2, is "ter" at index 2, and Sunday has to wrap from 7 to 0.
    EXPECT_EQ(s.LongDayNames.first(), QStringLiteral("domingo"));
    EXPECT_EQ(s.LongDayNames.last(), QStringLiteral("sábado"));
    EXPECT_EQ(s.ShortDayNames.last(), QStringLiteral("sáb"));
}

TEST(Formats, FormatDateTimePatterns)
{
    // A pattern's letters depend on what precedes them: in yyyymmddhhnnss the mm comes before any
    // hour and stays the month, 03. Quoted text is copied as it stands; without the quotes the d
    // of 'de' would be taken as a day.
    struct Case { const char *format; QString expected; } cases[] = {
        {"dd/mm/yyyy", QStringLiteral("05/03/2024")},
        {"d/m/yy", QStringLiteral("5/3/24")},
        {"dd/mm/YYYY", QStringLiteral("05/03/2024")},
        {"yyyymmddhhnnss", QStringLiteral("20240305140709")},
        {"yyyy-mm-dd-hh-mm", QStringLiteral("2024-03-05-14-07")},  // m after h is minutes
        {"hh:mm:ss", QStringLiteral("14:07:09")},
        {"dd/mm/yyyy hh:nn:ss.zzz", QStringLiteral("05/03/2024 14:07:09.045")},
        {"ddd, mmm", QStringLiteral("ter, Mar")},
        {"dddd, d 'de' mmmm 'de' yyyy", QStringLiteral("terça-feira, 5 de Março de 2024")},
        {"\"Dia\" dd", QStringLiteral("Dia 05")},
        {"mm/yyyy", QStringLiteral("03/2024")},
        {"c", QStringLiteral("05/03/2024 14:07:09")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormatDateTime(QString::fromUtf8(c.format), kStamp), c.expected) << c.format;
    EXPECT_EQ(DateToStr(QDate(2024, 12, 31)), QStringLiteral("31/12/2024"));
    EXPECT_EQ(TimeToStr(QTime(8, 5, 0)), QStringLiteral("08:05:00"));
    // A time of exactly midnight is left out of the text, so only the date remains.
    EXPECT_EQ(DateTimeToStr(QDateTime(QDate(2024, 1, 2), QTime(0, 0))), QStringLiteral("02/01/2024"));
}

TEST(Formats, ParsesDatesAndRefusesImpossibleOnes)
{
    // Day comes first, outer blanks are ignored, and a date without a year takes the current one,
    // which is why that row computes its expected value. Two-digit years fall in either century:
    // 99 is 1999, 20 is 2020.
    struct Case { const char *text; QDate expected; } good[] = {
        {"05/03/2024", QDate(2024, 3, 5)},
        {"5/3/2024", QDate(2024, 3, 5)},
        {" 29/02/2024 ", QDate(2024, 2, 29)},
        {"01/01/99", QDate(1999, 1, 1)},
        {"01/01/20", QDate(2020, 1, 1)},
        {"07/09", QDate(QDate::currentDate().year(), 9, 7)},
    };
    for (const Case &c : good) {
        QDate d;
        EXPECT_TRUE(TryStrToDate(QString::fromUtf8(c.text), d)) << c.text;
        EXPECT_EQ(d, c.expected) << c.text;
    }
    // 05/13/2024 must not be retried as month first, and a date followed by a time is no date
    // here.
    for (const char *bad : {"", "31/02/2024", "29/02/2023", "abc", "2024-03-05", "05/13/2024", "1/2/3/4", "05/03/2024 10:00"}) {
        // Starts from a valid date that differs from the inputs, so a parser that writes before it
        // has checked everything is caught.
        QDate d(2000, 1, 1);
        EXPECT_FALSE(TryStrToDate(QString::fromUtf8(bad), d)) << bad;
        EXPECT_EQ(d, QDate(2000, 1, 1)) << "output untouched on failure";
    }
    try {
        StrToDate(QStringLiteral("32/01/2024"));
        // Reached only when StrToDate returns normally. The try block stands in for EXPECT_THROW
        // because the message is compared too.
        FAIL() << "no exception";
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("'32/01/2024' não é uma data válida"));
    }
}

TEST(Formats, ParsesTimesAndDateTimes)
{
    QTime t;
    EXPECT_TRUE(TryStrToTime(QStringLiteral("14:07"), t));
    EXPECT_EQ(t, QTime(14, 7));
    // The digits after the point are a fraction of a second: .5 is 500 ms, not 5 ms.
    EXPECT_TRUE(TryStrToTime(QStringLiteral("14:07:09.5"), t));
    EXPECT_EQ(t, QTime(14, 7, 9, 500));
    EXPECT_TRUE(TryStrToTime(QStringLiteral("2:00 pm"), t));
    EXPECT_EQ(t, QTime(14, 0));
    EXPECT_FALSE(TryStrToTime(QStringLiteral("25:00"), t));
    EXPECT_FALSE(TryStrToTime(QStringLiteral("10"), t));

    QDateTime dt;
    EXPECT_TRUE(TryStrToDateTime(QStringLiteral("05/03/2024 14:07:09"), dt));
    EXPECT_EQ(dt, QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
    // dt still holds 14:07:09 from the call above, so this also shows that a date alone resets the
    // time to midnight.
    EXPECT_TRUE(TryStrToDateTime(QStringLiteral("05/03/2024"), dt));
    EXPECT_EQ(dt, QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
    EXPECT_FALSE(TryStrToDateTime(QStringLiteral("05/03/2024 99:00"), dt));
    EXPECT_THROW(StrToDateTime(QStringLiteral("x")), EConvertError);
}

TEST(Formats, SerialDates)
{
    EXPECT_DOUBLE_EQ(DateToSerial(QDate(1899, 12, 30)), 0.0);
    EXPECT_DOUBLE_EQ(DateToSerial(QDate(2000, 1, 1)), 36526.0);
    EXPECT_DOUBLE_EQ(DateTimeToSerial(QDateTime(QDate(2000, 1, 1), QTime(18, 0))), 36526.75);
    EXPECT_EQ(SerialToDateTime(36526.75), QDateTime(QDate(2000, 1, 1), QTime(18, 0)));
    // Below zero the whole part counts days backwards but the fraction still runs forward from
    // midnight: -1.25 is one day before 30/12/1899, then a quarter of a day, 06:00. Plain
    // arithmetic would give 18:00 on the 28th.
    EXPECT_EQ(SerialToDateTime(-1.25), QDateTime(QDate(1899, 12, 29), QTime(6, 0)));
    EXPECT_DOUBLE_EQ(DateTimeToSerial(QDateTime(QDate(1899, 12, 29), QTime(6, 0))), -1.25);
    const QDateTime t(QDate(2024, 3, 5), QTime(14, 7, 9, 45));
    // A millisecond is 1/86,400,000 of a day and rarely exact in a double, so the way back has to
    // round to the nearest one for the values to be equal.
    EXPECT_EQ(SerialToDateTime(DateTimeToSerial(t)), t);
}

TEST(Formats, FormatFloatPatterns)
{
    // In a pattern the comma asks for thousands groups and the point marks the decimals, whatever
    // the output uses. Semicolons separate the formats for positive, negative and zero values; a
    // negative section brings its own marks, so -5 gives (5,00) without a minus. The double 2.675
    // lies slightly below its decimal text, so rounding the binary value would give 2,67.
    struct Case { const char *format; double value; const char *expected; } cases[] = {
        {"#,##0.00", 1234.5, "1.234,50"},
        {"#,##0.00", 1234567.891, "1.234.567,89"},
        {"#,##0.00", -1234.5, "-1.234,50"},
        {"#,##0.00", 0.0, "0,00"},
        {"#,##0.00", -0.001, "0,00"},      // no negative zero
        {"#,##0.00", 2.675, "2,68"},       // halves away from zero on the decimal value
        {"#,##0.00", 999.995, "1.000,00"},
        {"0.###", 1.5, "1,5"},
        {"0.###", 2.0, "2"},
        {"0", 2.5, "3"},
        {"0", -2.5, "-3"},
        {"#.0", 0.5, ",5"},
        {"000", 7, "007"},
        {"R$ #,##0.00", 10, "R$ 10,00"},
        {"#,##0.00;(#,##0.00)", -5, "(5,00)"},
        {"#,##0.00;(#,##0.00);'zero'", 0, "zero"},
        {"0.00", 1e-7, "0,00"},
        {"#,##0", 1e15, "1.000.000.000.000.000"},
        {"", 1.25, "1,25"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormatFloat(QString::fromUtf8(c.format), c.value), QString::fromUtf8(c.expected))
            << c.format << " " << c.value;
    // Raw currency counts ten-thousandths: -12345678 is -1234.5678, which rounds to -1.234,57.
    EXPECT_EQ(FormatCurr(QStringLiteral("#,##0.00"), Currency::FromRaw(-12345678)), QStringLiteral("-1.234,57"));
    EXPECT_EQ(FormatCurr(QStringLiteral("0.0000"), Currency::FromRaw(5)), QStringLiteral("0,0005"));
}

TEST(Formats, ShortestTexts)
{
    EXPECT_EQ(FloatToStr(1234.5), QStringLiteral("1234,5"));
    // The sum is really 0.30000000000000004; the text must not show that tail.
    EXPECT_EQ(FloatToStr(0.1 + 0.2), QStringLiteral("0,3"));
    EXPECT_EQ(FloatToStr(-3), QStringLiteral("-3"));
    EXPECT_EQ(FloatToStr(0), QStringLiteral("0"));
    EXPECT_EQ(CurrToStr(Currency::FromRaw(12345000)), QStringLiteral("1234,5"));
    EXPECT_EQ(CurrToStr(Currency::FromRaw(-5)), QStringLiteral("-0,0005"));
}

TEST(Formats, ParsesNumbers)
{
    struct Case { const char *text; bool ok; double value; } floats[] = {
        {"1234,56", true, 1234.56},
        {"1.234,56", true, 1234.56},
        {"1.234.567", true, 1234567},
        {"-0,5", true, -0.5},
        {" 12 ", true, 12},
        {",5", true, 0.5},
        {"1,5E3", true, 1500},
        {"1.5", false, 0},       // a point typed for the decimal comma is refused, not read as 15
        {"12.34,5", false, 0},
        {"1,2,3", false, 0},
        {"abc", false, 0},
        {"", false, 0},
        {"-", false, 0},
        {"1 000", false, 0},
    };
    for (const Case &c : floats) {
        // A value that no row expects, so a parser that reports success without writing its result
        // fails the comparison below.
        double v = -99;
        EXPECT_EQ(TryStrToFloat(QString::fromUtf8(c.text), v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        }
    }
    Currency cur;
    EXPECT_TRUE(TryStrToCurr(QStringLiteral("1.234,5678"), cur));
    EXPECT_EQ(cur.Raw(), 12345678);
    // Half of the smallest unit, 0.0001, rounds away from zero to raw -1 instead of vanishing.
    EXPECT_TRUE(TryStrToCurr(QStringLiteral("-0,00005"), cur));
    EXPECT_EQ(cur.Raw(), -1);
    EXPECT_TRUE(TryStrToCurr(QStringLiteral("0,1"), cur));
    EXPECT_EQ(cur.Raw(), 1000);
    EXPECT_FALSE(TryStrToCurr(QStringLiteral("x"), cur));

    qint64 i = 0;
    EXPECT_TRUE(TryStrToInt(QStringLiteral(" -42 "), i));
    EXPECT_EQ(i, -42);
    EXPECT_FALSE(TryStrToInt(QStringLiteral("4,2"), i));
    // Twenty digits exceed the range of qint64; the text is refused, not clipped to the largest
    // value.
    EXPECT_FALSE(TryStrToInt(QStringLiteral("99999999999999999999"), i));
    EXPECT_EQ(StrToIntDef(QStringLiteral("x"), 7), 7);
    try {
        StrToInt(QStringLiteral("abc"));
        FAIL() << "no exception";
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("'abc' não é um valor inteiro válido"));
    }
    EXPECT_THROW(StrToFloat(QStringLiteral("1.5")), EConvertError);
}
