/*
 * Reads the text of event values into integers and Currency, and formats them as fixed-width
 * fields. Text that cannot be read gives 0 instead of an error, so a bad value does not stop an
 * export.
 */
#include "payroll/writers/leituras_valor.h"

#include "framework/util/datecurrency.h"
#include "framework/util/orvutils.h"
#include "platform/core/formats.h"

namespace tarvix {

namespace {

// Blanks around the number are accepted; empty text, "1,5" or a number beyond int gives 0.
int wholeOrZero(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

// H + the fraction rounded to four, then to two decimals.
Currency horasCom(const QString &valor, int divisor)
{
    const qint64 scaled = qint64(MinutosDe(valor)) * 10000;
    // Half the divisor is added, with the sign of the minutes, because integer division drops the
    // remainder. For "8:20", 60 gives 3333, hence 8.33, and 100 gives 2000, hence 8.20.
    const qint64 fourDecimals = (scaled >= 0 ? scaled + divisor / 2 : scaled - divisor / 2) / divisor;
    const Currency fraction = RoundCurrency(2, Currency::FromScaled(fourDecimals, 4));
    return Currency::FromScaled(HorasDe(valor), 0) + fraction;
}

} // namespace

int InteiroDe(const QString &texto)
{
    return wholeOrZero(texto);
}

// Separators are dropped, so "1.234,56" gives 123456; digits beyond int give 0.
int ValorD(const QString &valor)
{
    const QString digits = OnlyDigits(valor);
    bool ok = false;
    const int value = digits.toInt(&ok);
    return ok ? value : 0;
}

Currency Quantidade(const QString &valor)
{
    return Currency::FromScaled(ValorD(valor), 0);
}

// The last two digits are the decimals: "150" is 1.50 here but 150 in Quantidade.
Currency ValorMonetario(const QString &valor)
{
    return Currency::FromScaled(ValorD(valor), 2);
}

int HorasDe(const QString &valor)
{
    // Without a colon there are no hours: "8" gives 0.
    const qsizetype colon = valor.indexOf(QLatin1Char(':'));
    return colon < 0 ? 0 : wholeOrZero(valor.left(colon));
}

int MinutosDe(const QString &valor)
{
    const qsizetype colon = valor.indexOf(QLatin1Char(':'));
    return colon < 0 ? 0 : wholeOrZero(valor.mid(colon + 1));
}

Currency HorasCentesimais(const QString &valor) { return horasCom(valor, 60); }
Currency HorasSexagesimais(const QString &valor) { return horasCom(valor, 100); }

int MinutosTotais(const QString &valor) { return HorasDe(valor) * 60 + MinutosDe(valor); }

Currency Horas(const QString &valor, bool centesimal)
{
    return centesimal ? HorasCentesimais(valor) : HorasSexagesimais(valor);
}

// centesimal matters only for type 2; types other than 2 and 3 are read as money.
Currency ValorDoTipo(int tipo, const QString &valor, bool centesimal)
{
    switch (tipo) {
    case 2:
        return Horas(valor, centesimal);
    case 3:
        return Quantidade(valor);
    default:
        return ValorMonetario(valor);
    }
}

QString CodigoEventoDe(const QString &codigo, const QString &codigoExport)
{
    // "S" and "N" are flags, not codes: with CODIGO "101", "N" gives 101 and "205" gives 205.
    if (!codigoExport.trimmed().isEmpty() && codigoExport != u"S" && codigoExport != u"N")
        return codigoExport.trimmed();
    return codigo.trimmed();
}

QString FormataMascara(const QString &mascara, Currency valor)
{
    return FormatCurr(mascara, valor);
}

QString DigitosMascara(const QString &mascara, Currency valor)
{
    return OnlyDigits(FormataMascara(mascara, valor));
}

QString DigitosAjuste(const QString &mascara, Currency valor, int n)
{
    return CampoZeroAjuste(DigitosMascara(mascara, valor), n);
}

QString Zeros(int n) { return QString(n, QLatin1Char('0')); }
QString Brancos(int n) { return QString(n, QLatin1Char(' ')); }

// The width is a minimum: 12345 in four places stays five characters. Text that is not a whole
// number gives zeros.
QString CampoNumero(const QString &texto, int n)
{
    return QStringLiteral("%1").arg(qlonglong(wholeOrZero(texto)), n, 10, QLatin1Char('0'));
}

// Stripping first lets "12-3" count as 123, which CampoNumero would turn into zeros.
QString CampoDigitos(const QString &texto, int n)
{
    return CampoNumero(OnlyDigits(texto), n);
}

QString CampoZeroEsquerda(const QString &texto, int n)
{
    return texto.rightJustified(n, QLatin1Char('0'));
}

QString CampoZeroAjuste(const QString &texto, int n)
{
    // Unlike CampoZeroEsquerda, longer text is cut to its first n characters: "12345" in three
    // gives "123".
    return texto.rightJustified(n, QLatin1Char('0'), true);
}

QString CampoEspacoEsquerda(const QString &texto, int n)
{
    return texto.rightJustified(n, QLatin1Char(' '));
}

QString CampoEspacoDireita(const QString &texto, int n)
{
    return texto.leftJustified(n, QLatin1Char(' '));
}

} // namespace tarvix
