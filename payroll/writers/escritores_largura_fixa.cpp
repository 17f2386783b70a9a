/*
 * Turns event rows into text lines whose fields sit at fixed positions, with one layout per
 * payroll system. An Escrever method uses TIPO_PARAMETRO to decide how the value is written and in
 * which field (1 amount, 2 hours, 3 quantity, 4 percentage, 5 dates), fills the fields that do not
 * apply, and appends the result to the caller's list. The helpers at the top shape numbers that
 * several layouts share. Some layouts append nothing for certain rows, and one can append several
 * lines for a single row.
 */
#include "payroll/writers/escritores_largura_fixa.h"

#include "framework/util/datecurrency.h"
#include "framework/util/orvexception.h"
#include "framework/util/orvutils.h"
#include "payroll/writers/leituras_valor.h"

namespace tarvix {

namespace {

// hours (type 2, centesimal), quantity (3) or percentage (4) as the digits of "##0.00" in a
// zero-fit field; the other types write zeros.
QString referenciaCentesimal(const TLinhaApontamento &l, int n)
{
    if (l.TIPO_PARAMETRO < 2 || l.TIPO_PARAMETRO > 4)
        return Zeros(n);
    // The mask writes two decimals, so dropping the separator leaves hundredths: 12.5 becomes
    // "12,50", then 1250, then 01250 in a field of 5.
    return DigitosAjuste(QStringLiteral("##0.00"), ValorDoTipo(l.TIPO_PARAMETRO, l.VALOR, true), n);
}

// The amount of a type-1 row as the digits of "##0.00" in a zero-fit field; zeros otherwise.
QString montante(const TLinhaApontamento &l, int n)
{
    return l.TIPO_PARAMETRO == 1 ? DigitosAjuste(QStringLiteral("##0.00"), ValorMonetario(l.VALOR), n) : Zeros(n);
}

// The mask's text with its thousands dots dropped and its decimal comma kept.
QString semMilhar(const QString &mascara, Currency valor)
{
    // Only the dots go, so "1.234,50" becomes "1234,50". Callers that want a decimal point must
    // replace the comma after this call.
    return FormataMascara(mascara, valor).remove(QLatin1Char('.'));
}

} // namespace

void TExportaAsplan::Escrever(const TLinhaApontamento &l, QStringList &linhas)
{
    Currency valor = ValorDoTipo(l.TIPO_PARAMETRO, l.VALOR, true);
    // Quantities are sent multiplied by 7.33. The product is an integer with two implied decimals:
    // a quantity of 2 gives 1466, written as 14,66.
    if (l.TIPO_PARAMETRO == 3)
        valor = Currency::FromScaled(qint64(ValorD(l.VALOR)) * 733, 2);
    // Passing the code through a number drops its leading zeros, so "0012" is sent as 12 with
    // blanks in front. A longer code keeps its last six digits.
    linhas << CampoEspacoEsquerda(QString::number(InteiroDe(Cliente().CODIGO)).right(6), 6) +
                  CampoEspacoEsquerda(l.MATRICULA, 5) + CampoEspacoEsquerda(OnlyDigits(l.CodigoEvento()), 3) +
                  CampoEspacoEsquerda(FormataMascara(QStringLiteral("###########0.00"), valor), 15);
}

void TExportaProsoft::Escrever(const TLinhaApontamento &l, QStringList &linhas)
{
    // A row without a valid LOCAL is left out silently; the export goes on with the next one.
    if (!LocalValido(l.LOCAL))
        return;
    // A code longer than two characters loses its first two: "0112" is sent as 0012, while "12" is
    // kept whole and gives 0012 too.
    const QString codigo = Cliente().CODIGO.size() > 2 ? Cliente().CODIGO.mid(2) : Cliente().CODIGO;
    QString valor = FormataMascara(QStringLiteral("0000000000.00"), ValorDoTipo(l.TIPO_PARAMETRO, l.VALOR, true));
    // The mask has ten integer digits, so the separator is at index 10. Without it 1234.5 is
    // 000000123450, twelve digits; changing the mask means changing this index.
    valor.remove(10, 1);
    // The LOCAL field closes the line and is omitted when its number is not positive, so lines
    // differ in length by nine characters.
    linhas << CampoNumero(codigo, 4) + CampoNumero(l.MATRICULA, 5) + CampoDigitos(l.CodigoEvento(), 3) + valor +
                  QStringLiteral("000") + (InteiroDe(l.LOCAL) > 0 ? CampoNumero(l.LOCAL, 9) : QString());
}

void TExportaIntSys::Escrever(const TLinhaApontamento &l, QStringList &linhas)
{
    // Prefixing zeros and keeping the last four characters both pads and cuts the code: "12" gives
    // 0012 and "12345" gives 2345. The reference and the amount exclude each other: type 1 fills
    // the amount, types 2 to 4 the reference, and the unused one is zeros.
    linhas << (QStringLiteral("0000") + Cliente().CODIGO).right(4) + CampoNumero(l.MATRICULA, 6) +
                  (LocalValido(l.LOCAL) ? CampoNumero(l.LOCAL, 4) : Brancos(4)) + Brancos(10) +
                  CampoDigitos(l.CodigoEvento(), 3) + referenciaCentesimal(l, 5) + montante(l, 14);
}

void TExportaAlterData::Escrever(const TLinhaApontamento &l, QStringList &linhas)
{
    // These zeros remain for a type outside 1 to 4, such as a list of dates.
    QString referencia = Zeros(14);
    const auto mascara = QStringLiteral("##0.00");
    switch (l.TIPO_PARAMETRO) {
    case 1:
    case 4:
        referencia = DigitosAjuste(mascara, ValorMonetario(l.VALOR), 14);
        break;
    case 2:
        // Hours are sent as total minutes with two decimals: 8 hours 30 minutes is 510, written as
        // 51000 after nine zeros.
        referencia = DigitosAjuste(mascara, Currency::FromScaled(MinutosTotais(l.VALOR), 0), 14);
        break;
    case 3:
        referencia = DigitosAjuste(mascara, Quantidade(l.VALOR), 14);
        break;
    }
    // The line number comes from the list's size before this line is added, so the first is
    // 000001. It stays consecutive because every row adds exactly one line.
    linhas << QString::number(linhas.size() + 1).rightJustified(6, QLatin1Char('0')) +
                  CampoZeroEsquerda(QString::number(InteiroDe(Cliente().CODIGO)), 5) +
                  Competencia().toString(QStringLiteral("ddMMyy")) +
                  UltimoDiaMes(Competencia()).toString(QStringLiteral("ddMMyy")) + Zeros(14) +
                  CampoZeroEsquerda(l.CodigoEvento(), 3) + referencia + CampoNumero(l.MATRICULA, 6) +
                  QStringLiteral("F") + Zeros(25) + CampoDigitos(l.LOCAL, 4) + Zeros(34) + Brancos(4);
}

void TExportaAthenas3000::Escrever(const TLinhaApontamento &l, QStringList &linhas)
{
    if (!LocalValido(l.LOCAL))
        return;
    QString referencia = Zeros(6);
    if (l.TIPO_PARAMETRO == 2)
        referencia = DigitosAjuste(QStringLiteral("#,##0.00"), HorasSexagesimais(l.VALOR), 6);
    else if (l.TIPO_PARAMETRO == 3)
        referencia = DigitosAjuste(QStringLiteral("##0.00"), Quantidade(l.VALOR), 6);
    // A percentage goes to the amount field here, not to the reference as in referenciaCentesimal.
    const bool comMontante = l.TIPO_PARAMETRO == 1 || l.TIPO_PARAMETRO == 4;
    linhas << CampoNumero(l.MATRICULA, 10) + Competencia().toString(QStringLiteral("ddMMyyyy")) +
                  CampoZeroEsquerda(l.CodigoEvento(), 6) + QStringLiteral("100") + referencia +
                  (comMontante ? DigitosAjuste(QStringLiteral("##0.00"), ValorMonetario(l.VALOR), 14) : Zeros(14)) +
                  CampoNumero(l.LOCAL, 9);
}

void TExportaMastermaq::Escrever(const TLinhaApontamento &l, QStringList &linhas)
{
    // "##0.00" with a point for the decimals and no thousands separator.
    const auto comPonto = [](Currency valor, int n) {
        // The thousands dots must be gone before the comma turns into a point, or the two could
        // not be told apart. 12.5 gives "12.50", then 0012.50 in a field of 7.
        return CampoZeroAjuste(semMilhar(QStringLiteral("##0.00"), valor).replace(QLatin1Char(','), QLatin1Char('.')), n);
    };
    const bool comReferencia = l.TIPO_PARAMETRO >= 2 && l.TIPO_PARAMETRO <= 4;
    // The fixed zero texts have the widths of the fields they stand in for, 7 and 13, point
    // included, so the columns stay aligned.
    linhas << CampoNumero(l.MATRICULA, 6) + (LocalValido(l.LOCAL) ? CampoNumero(l.LOCAL, 2) : QStringLiteral("00")) +
                  CampoZeroEsquerda(l.CodigoEvento(), 3) +
                  (comReferencia ? comPonto(ValorDoTipo(l.TIPO_PARAMETRO, l.VALOR, true), 7) : QStringLiteral("0000.00")) +
                  (l.TIPO_PARAMETRO == 1 ? comPonto(ValorMonetario(l.VALOR), 13) : QStringLiteral("0000000000.00"));
}

void TExportaControllerPlus::Escrever(const TLinhaApontamento &l, QStringList &linhas)
{
    // The period closes the line as month and year, 032024 for March 2024.
    linhas << Cliente().CODIGO.left(4) + CampoNumero(l.MATRICULA, 7) + CampoZeroEsquerda(l.CodigoEvento(), 3) +
                  referenciaCentesimal(l, 5) + montante(l, 11) +
                  UltimoDiaMes(Competencia()).toString(QStringLiteral("MMyyyy"));
}

void TExportaSCI::Escrever(const TLinhaApontamento &l, QStringList &linhas)
{
    // The false passed to ValorDoTipo asks for sexagesimal hours. The comma counts in the width:
    // 12.5 fills the eight characters as 00012,50.
    const bool comValor = l.TIPO_PARAMETRO >= 1 && l.TIPO_PARAMETRO <= 4;
    linhas << CampoNumero(Cliente().CODIGO, 4).left(4) + CampoNumero(l.MATRICULA, 6) +
                  CampoZeroEsquerda(l.CodigoEvento(), 4) +
                  (comValor ? CampoZeroAjuste(semMilhar(QStringLiteral("##0.00"), ValorDoTipo(l.TIPO_PARAMETRO, l.VALOR, false)), 8)
                            : QStringLiteral("00000,00"));
}

void TExportaSCIUnico::Escrever(const TLinhaApontamento &l, QStringList &linhas)
{
    const QString inicio = CampoNumero(Cliente().CODIGO, 4).left(4) + CampoNumero(l.MATRICULA, 6);
    const QString fim = UltimoDiaMes(Competencia()).toString(QStringLiteral("ddMMyy"));
    if (l.TIPO_PARAMETRO == 5) {
        // One line per date in the list, with both value fields zero. The date is rearranged from
        // year-first to day-first with a two-digit year: "20240315" gives 15, 03 and 24, so
        // 150324.
        for (const QString &data : l.VALOR.split(QLatin1Char(';')))
            linhas << inicio + CampoNumero(l.CodigoEvento(), 4) + Zeros(8) + Zeros(8) +
                          CampoZeroEsquerda(data.mid(6, 2) + data.mid(4, 2) + data.mid(2, 2), 6) + fim;
        return;
    }
    const bool comValor = l.TIPO_PARAMETRO >= 1 && l.TIPO_PARAMETRO <= 4;
    // For other types the date field is zeros, which keeps these lines as long as the dated ones.
    linhas << inicio + CampoZeroEsquerda(l.CodigoEvento(), 4) +
                  (comValor ? DigitosAjuste(QStringLiteral("##0.00"), ValorDoTipo(l.TIPO_PARAMETRO, l.VALOR, false), 8)
                            : Zeros(8)) +
                  Zeros(8) + Zeros(6) + fim;
}

QString TExportaMesAno::NomeInicial() const
{
    // March 2024 gives "032024.txt".
    return QStringLiteral("%1%2.txt")
        .arg(Competencia().month(), 2, 10, QLatin1Char('0'))
        .arg(Competencia().year(), 4, 10, QLatin1Char('0'));
}

void TExportaDpComp::Preparar()
{
    // The code has a four-character field at the start of the line; a longer one is refused rather
    // than cut to another client's code.
    if (Cliente().CODIGO.size() > 4)
        RaiseOrvError(QStringLiteral("O Software DpComp só aceita código de empresa com 4 caracteres."));
}

void TExportaDpComp::Escrever(const TLinhaApontamento &l, QStringList &linhas)
{
    const QString cliente = CampoNumero(Cliente().CODIGO, 4);
    // The test is on the formatted field, so a code that comes out as zeros stops the export
    // whatever its original text.
    if (cliente == u"0000")
        RaiseOrvError(QStringLiteral("O Software DpComp só aceita código de cliente numérico."));
    const bool comReferencia = l.TIPO_PARAMETRO == 2 || l.TIPO_PARAMETRO == 3;
    const bool comMontante = l.TIPO_PARAMETRO == 1 || l.TIPO_PARAMETRO == 4;
    linhas << cliente + CampoNumero(l.MATRICULA, 6) + CampoZeroEsquerda(l.CodigoEvento(), 3) +
                  (comReferencia ? DigitosAjuste(QStringLiteral("##0.00"), ValorDoTipo(l.TIPO_PARAMETRO, l.VALOR, true), 5)
                                 : Zeros(5)) +
                  (comMontante ? DigitosAjuste(QStringLiteral("##0.00"), ValorMonetario(l.VALOR), 11) : Zeros(11));
}

void TExportaNasajon::Escrever(const TLinhaApontamento &l, QStringList &linhas)
{
    QString valor = Zeros(8);
    switch (l.TIPO_PARAMETRO) {
    case 1:
    case 4:
        // The comma is kept and takes one of the eight places: "1.234,56" becomes 01234,56.
        valor = CampoZeroAjuste(QString(l.VALOR).remove(QLatin1Char('.')), 8);
        break;
    case 2:
        valor = CampoZeroAjuste(semMilhar(QStringLiteral("##0.00"), HorasSexagesimais(l.VALOR)), 8);
        break;
    case 3:
        // Two decimals are added by multiplying: a quantity of 3 becomes 00000300.
        valor = CampoZeroAjuste(QString::number(qint64(ValorD(l.VALOR)) * 100), 8);
        break;
    }
    linhas << CampoEspacoEsquerda(l.MATRICULA.left(6), 6) + CampoEspacoEsquerda(l.CodigoEvento(), 4) + valor;
}

void TExportaPHSoft::Escrever(const TLinhaApontamento &l, QStringList &linhas)
{
    const int t = l.TIPO_PARAMETRO;
    // Three ten-character fields follow the event, for hours, quantity and amount, and at most one
    // is filled. The quantity takes eight digits plus "00" as its decimals, so 3 is sent as
    // 0000000300.
    linhas << CampoDigitos(l.MATRICULA, 10) + CampoZeroEsquerda(l.CodigoEvento(), 10) +
                  (t == 2 ? DigitosAjuste(QStringLiteral("#,##0.00"), HorasCentesimais(l.VALOR), 10) : Zeros(10)) +
                  (t == 3 ? CampoZeroAjuste(OnlyDigits(l.VALOR), 8) + QStringLiteral("00") : Zeros(10)) +
                  (t == 1 || t == 4 ? CampoZeroAjuste(OnlyDigits(l.VALOR), 10) : Zeros(10));
}

void TExportaTotvs::Escrever(const TLinhaApontamento &l, QStringList &linhas)
{
    // Both forms take 15 characters: hours are six digits and nine blanks, other values six blanks
    // and nine digits. The position tells the reader which of the two it is.
    const QString valor =
        l.TIPO_PARAMETRO == 2
            ? DigitosMascara(QStringLiteral("0000.00"), HorasSexagesimais(l.VALOR)) + Brancos(9)
            : Brancos(6) + DigitosMascara(QStringLiteral("0000000.00"),
                                         l.TIPO_PARAMETRO == 3 ? Quantidade(l.VALOR) : ValorMonetario(l.VALOR));
    linhas << CampoNumero(Cliente().CODIGO.left(2), 2) + CampoNumero(l.MATRICULA, 6) +
                  CampoDigitos(l.CodigoEvento(), 3) + valor;
}

} // namespace tarvix
