/*
 * Table-driven checks of the rounding, date and money-text helpers, compared as exact values.
 * Expected amounts are written as decimal text and built by C from whole ten-thousandths, so no
 * expected figure passes through a double. Inputs to the double-based routines do, which is why
 * many rows sit on or beside a half. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include "framework/util/datecurrency.h"
#include "framework/util/orvdateutils.h"
#include "framework/util/orvutils.h"

using namespace tarvix;

namespace {
// The amount is put together in integers: "-1.5" gives 1 * 10000 + 5000, then the sign, so raw
// -15000. The text may have at most four decimals, because a longer fraction is not cut and would
// be added as a larger number.
Currency C(const char *text)
{
    Currency c;
    // The sign is taken off before parsing. In "-0.0001" the whole part "-0" would parse to plain
    // 0 and the minus would be lost.
    bool neg = text[0] == '-';
    QString t = QLatin1String(neg ? text + 1 : text);
    const qsizetype dot = t.indexOf(QLatin1Char('.'));
    QString frac = dot < 0 ? QString() : t.mid(dot + 1);
    // Padding on the right gives the fraction its weight: "5" becomes 5000. Without a point the
    // empty fraction becomes "0000" and adds nothing.
    qint64 raw = (dot < 0 ? t : t.left(dot)).toLongLong() * 10000 + frac.leftJustified(4, QLatin1Char('0')).toLongLong();
    return Currency::FromRaw(neg ? -raw : raw);
}
} // namespace

TEST(Rounding, TextRoundingHalvesAwayFromZero)
{
    // As doubles, 2.675 and 1.005 lie slightly below the half, yet 2.68 and 1.01 are expected.
    // Rounding the stored binary value directly would fail these rows.
    const struct {
        int decimals;
        double value;
        const char *result;
    } cases[] = {
        {2, 2.675, "2.68"}, {2, -2.675, "-2.68"}, {2, 2.674, "2.67"}, {2, 1.005, "1.01"},
        {2, -1.005, "-1.01"}, {0, 2.5, "3"}, {0, 2.4, "2"}, {2, 0.0, "0"}, {4, 0.0, "0"},
        {2, 1234567.895, "1234567.9"}, {2, 0.125, "0.13"}, {2, 10.0, "10"}, {4, 1.23455, "1.2346"},
    };
    // Two routines are held to the same table, so a change to one that makes them disagree shows
    // up here.
    for (const auto &c : cases) {
        EXPECT_EQ(RoundDecimalsText(c.decimals, c.value), C(c.result)) << c.decimals << " " << c.value;
        EXPECT_EQ(ArredondaValor(c.decimals, c.value), C(c.result)) << c.decimals << " " << c.value;
    }
}

TEST(Rounding, RoundCurrencyOnTheExactAmount)
{
    // Negative decimals round to the left of the point: -1 turns 15 into 20 and 14.9999 into 10.
    // Four or more decimals leave the amount as it is.
    const struct {
        int decimals;
        const char *value, *result;
    } cases[] = {
        {2, "1.005", "1.01"}, {2, "-1.005", "-1.01"}, {2, "1.0049", "1"}, {0, "2.5", "3"}, {0, "-2.5", "-3"},
        {-1, "15", "20"}, {-1, "14.9999", "10"}, {-3, "1500", "2000"}, {3, "0.0005", "0.001"},
        {4, "1.2345", "1.2345"}, {7, "1.2345", "1.2345"}, {-4, "0", "0"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RoundCurrency(c.decimals, C(c.value)), C(c.result)) << c.decimals << " " << c.value;
    // With -4 decimals zero passes in the table above, while a nonzero amount must throw.
    // ADD_FAILURE is reached only if the call returns.
    try {
        RoundCurrency(-4, C("15"));
        ADD_FAILURE();
    } catch (const EInvalidArgument &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("RoundCurrency(,-4): invalid arg"));
    }
}

TEST(Rounding, TruncDecimalsCutsTowardZero)
{
    // In binary 0.29 * 100 comes to slightly less than 29, so a plain multiply and cut would give
    // 0.28 and fail that row.
    const struct {
        int decimals;
        double value;
        const char *result;
    } cases[] = {
        {2, 2.679, "2.67"}, {2, -2.679, "-2.67"}, {2, 2.67, "2.67"}, {2, 0.29, "0.29"}, {0, 9.99, "9"}, {4, 1.23456, "1.2345"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TruncDecimals(c.decimals, c.value), C(c.result)) << c.decimals << " " << c.value;
}

TEST(DateCurrency, DataTextoParaInteiro)
{
    // A full date gives yyyymmdd, and month with year gives yyyymm. Two-digit years turn at 50: 49
    // is 2049 and 50 is 1950. Text that cannot be read gives 0 and no exception.
    const struct {
        const char *text;
        int result;
    } cases[] = {
        {"15/03/2024", 20240315}, {"15/03/49", 20490315}, {"15/03/50", 19500315}, {"01/01/00", 20000101},
        {"1/3/2024", 20240301}, {"5/11/2024", 20241105}, {"03/2024", 202403}, {"3/2024", 202403},
        {"ab/03/2024", 0}, {"", 0}, {"15-03-2024", 0}, {"99/99/9999999", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DataTextoParaInteiro(QLatin1String(c.text)), c.result) << c.text;
}

TEST(DateCurrency, AmountsAndMonths)
{
    EXPECT_EQ(MoedaParaTextoPonto(C("1234.5")), QStringLiteral("1234.5"));
    EXPECT_EQ(MoedaParaTextoPonto(C("10")), QStringLiteral("10"));
    EXPECT_EQ(MoedaParaTextoPonto(C("-0.0001")), QStringLiteral("-0.0001"));
    EXPECT_EQ(MoedaParaTextoPonto(C("123456789012345.6789")), QStringLiteral("123456789012345.6789"));
    EXPECT_EQ(TextoParaCentavos(QStringLiteral("1.234,56")), C("1234.56"));
    // The digits are read as cents whatever the punctuation, so a bare "12" is 0.12.
    EXPECT_EQ(TextoParaCentavos(QStringLiteral("12")), C("0.12"));
    EXPECT_EQ(TextoParaCentavos(QStringLiteral("R$")), C("0"));
    // Thirty nines do not fit a 64-bit integer; the expected answer is zero, the same as for text
    // without digits.
    EXPECT_EQ(TextoParaCentavos(QString(30, QLatin1Char('9'))), C("0"));
    EXPECT_EQ(SomenteDigitos(QStringLiteral("12.345/0001-9")), QStringLiteral("1234500019"));

    for (int day = 1; day <= 29; ++day)
        EXPECT_EQ(UltimoDiaMes(QDate(2024, 2, day)), QDate(2024, 2, 29));
    EXPECT_EQ(UltimoDiaMes(QDate(2023, 1, 31)), QDate(2023, 1, 31));
    EXPECT_EQ(UltimoDiaMes(QDateTime(QDate(2023, 12, 15), QTime(13, 5))), QDate(2023, 12, 31));
    EXPECT_EQ(PrimeiroDiaMes(QDate(2023, 12, 15)), QDate(2023, 12, 1));
    EXPECT_EQ(LastDayOfMonth(QDate(2023, 2, 10)), QDate(2023, 2, 28));
    EXPECT_EQ(FirstDayOfMonth(QDate(2023, 2, 10)), QDate(2023, 2, 1));
    // Packs the three parts into one number, 2023 * 10000 + 2 * 100 + 10, so one comparison checks
    // them together.
    EXPECT_EQ(AnoDaData(QDate(2023, 2, 10)) * 10000 + MesDaData(QDate(2023, 2, 10)) * 100 + DiaDaData(QDate(2023, 2, 10)),
              20230210);
    EXPECT_EQ(NomeConexaoInternet(0), QStringLiteral("Sem Conexão"));
    EXPECT_EQ(NomeConexaoInternet(4), QStringLiteral("Modem Ocupado"));
    EXPECT_EQ(NomeConexaoInternet(5), QString());
    // The result depends on the machine running the test, so either of two kinds is accepted.
    const int kind = TipoConexaoInternet();
    EXPECT_TRUE(kind == 0 || kind == 2);
}

TEST(DateCurrency, DateTextsAndTraceDates)
{
    // The second argument picks the parts that count: 0 the whole date, 1 month and year, 2 day
    // and month.
    EXPECT_TRUE(IsValidDateText(QStringLiteral("29/02/2024"), 0));
    EXPECT_FALSE(IsValidDateText(QStringLiteral("30/02/2024"), 0));
    EXPECT_FALSE(IsValidDateText(QStringLiteral("abc"), 0));
    EXPECT_TRUE(IsValidDateText(QStringLiteral("99/02/2024"), 1)); // only month and year count
    EXPECT_FALSE(IsValidDateText(QStringLiteral("01/13/2024"), 1));
    EXPECT_TRUE(IsValidDateText(QStringLiteral("28/02"), 2));
    EXPECT_FALSE(IsValidDateText(QStringLiteral("32/01"), 2));
    EXPECT_FALSE(IsValidDateText(QString(), 7));

    const QDateTime fallback(QDate(2000, 1, 1), QTime(0, 0));
    EXPECT_EQ(StrToDateTimeDefault(QStringLiteral("15/03/2024 10:20:30"), fallback),
              QDateTime(QDate(2024, 3, 15), QTime(10, 20, 30)));
    EXPECT_EQ(StrToDateTimeDefault(QStringLiteral("nada"), fallback), fallback);
    // 2024 is a leap year, so the two days pass through 29 February.
    EXPECT_EQ(IncDays(QDate(2024, 2, 28), 2), QDate(2024, 3, 1));
    // Only the fraction of the second is wanted, not the milliseconds since midnight.
    EXPECT_EQ(MilliSecondOfTime(QDateTime(QDate(2024, 1, 1), QTime(1, 2, 3, 456))), 456);
}
