/*
 * Rounds money, turns typed dates and amounts into numbers, and finds month limits and the
 * connection kind. Rounding works on decimal text or on scaled integers, so that binary fractions
 * don't decide the halves. Typed text that cannot be converted yields zero rather than an error,
 * so callers can't tell it from a typed zero amount.
 */
#include "framework/util/datecurrency.h"

#include <QNetworkInformation>

#include "framework/util/orvexception.h"
#include "framework/util/floattext.h"
#include "framework/util/orvutils.h"

namespace tarvix {

Currency ArredondaValor(int decimals, double value)
{
    return RoundDecimalsText(decimals, value);
}

Currency RoundCurrency(int decimals, Currency value)
{
    // Because this test comes first, a zero amount returns unchanged even with decimals below -3.
    if (decimals >= 4 || value.Raw() == 0)
        return value;
    if (decimals < -3)
        RaiseOrvErrorFmt<EInvalidArgument>(QStringLiteral("RoundCurrency(,%d): invalid arg"), {decimals});
    qint64 m = 1;
    for (int i = 0; i < 4 - decimals; ++i)
        m *= 10;
    const qint64 v = value.Raw();
    // Half a unit is added away from zero, then integer division truncates towards zero. With 2
    // decimals m is 100: raw 12350 (1.2350) becomes 12400, and -12350 becomes -12400.
    const qint64 r = v > 0 ? (v + m / 2) / m * m : (v - m / 2) / m * m;
    return Currency::FromRaw(r);
}

// Cuts the text at its first two slashes and joins the parts in reverse: "5/3/24" gives 05, 03 and
// 24, then 20240305. With a single slash the month lands in day and month stays empty, so "3/2024"
// still joins to 202403.
int DataTextoParaInteiro(const QString &text)
{
    QString rest = text;
    QString day, month;
    qsizetype slash = rest.indexOf(QLatin1Char('/'));
    if (slash >= 0) {
        day = rest.left(slash);
        rest.remove(0, slash + 1);
        slash = rest.indexOf(QLatin1Char('/'));
        if (slash >= 0) {
            month = rest.left(slash);
            rest.remove(0, slash + 1);
        }
    }
    // "1/3/2024" would otherwise run together as 202431.
    if (day.size() == 1)
        day.prepend(QLatin1Char('0'));
    if (month.size() == 1)
        month.prepend(QLatin1Char('0'));
    QString year = rest;
    if (year.isEmpty()) // no year at all is no date, not the year 2000
        return 0;
    bool ok = false;
    const int yearValue = year.toInt(&ok);
    // Two-digit years from 50 to 99 get 19 in front, those from 00 to 49 get 20. A year that is
    // not a number counts as 0 here and is turned down by the digit test below.
    if ((ok ? yearValue : 0) < 100)
        year.prepend((ok ? yearValue : 0) >= 50 ? QStringLiteral("19") : QStringLiteral("20"));
    const QString all = year + month + day;
    // isDigit also accepts digits of other scripts, hence the second test for plain ASCII.
    for (QChar c : all)
        if (!c.isDigit() || c.unicode() > 127)
            return 0;
    const int result = all.toInt(&ok);
    return ok ? result : 0;
}

QString MoedaParaTextoPonto(Currency value)
{
    return value.ToPlainText();
}

int TipoConexaoInternet()
{
    if (!QNetworkInformation::instance() && !QNetworkInformation::loadDefaultBackend())
        return 0;
    const auto *info = QNetworkInformation::instance();
    if (!info || !info->supports(QNetworkInformation::Feature::Reachability))
        return 0;
    return info->reachability() == QNetworkInformation::Reachability::Online ? 2 : 0;
}

QString NomeConexaoInternet(int kind)
{
    switch (kind) {
    case 0: return QStringLiteral("Sem Conexão");
    case 1: return QStringLiteral("Modem");
    case 2: return QStringLiteral("LAN");
    case 3: return QStringLiteral("Proxy");
    case 4: return QStringLiteral("Modem Ocupado");
    default: return {};
    }
}

QDate PrimeiroDiaMes(const QDate &date)
{
    return FirstDayOfMonth(date);
}

QDate UltimoDiaMes(const QDate &date)
{
    // Needs no table of month lengths: 31 January 2024 plus one month is 29 February, and the day
    // before 1 February is 31 January.
    return date.isValid() ? PrimeiroDiaMes(date.addMonths(1)).addDays(-1) : QDate();
}

QDate PrimeiroDiaMes(const QDateTime &date)
{
    return PrimeiroDiaMes(date.date());
}

QDate UltimoDiaMes(const QDateTime &date)
{
    return UltimoDiaMes(date.date());
}

int AnoDaData(const QDate &date)
{
    return date.year();
}

int MesDaData(const QDate &date)
{
    return date.month();
}

int DiaDaData(const QDate &date)
{
    return date.day();
}

QString SomenteDigitos(const QString &text)
{
    return OnlyDigits(text);
}

Currency TextoParaCentavos(const QString &text)
{
    const QString digits = OnlyDigits(text);
    if (digits.isEmpty())
        return Currency();
    // One or two digits are all hundredths: "5" becomes "0.05", while "123" becomes "1.23".
    QString withPoint = digits.size() > 2 ? digits.left(digits.size() - 2) + QLatin1Char('.') + digits.right(2)
                                          : QStringLiteral("0.") + digits.rightJustified(2, QLatin1Char('0'));
    Currency c;
    return DecimalTextToCurrency(withPoint, c) ? c : Currency();
}

} // namespace tarvix
