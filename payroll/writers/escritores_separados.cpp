/*
 * Turns event rows into the text lines of six payroll layouts. The base run calls Preparar, then
 * Cabecalho, then Escrever once per row, and the lines gathered in linhas are saved together at
 * the end. TIPO_PARAMETRO decides which field VALOR lands in and how its text is read: 2 is hours
 * written as H:MM, 3 a quantity and, in NetSpeed, 5 a list of dates. Fields a row does not use are
 * mostly filled with zeros or blanks so that the layout keeps its shape.
 */
#include "payroll/writers/escritores_separados.h"

#include <QRegularExpression>

#include "forms/core/form.h"
#include "framework/util/datecurrency.h"
#include "framework/util/orvexception.h"
#include "framework/util/orvutils.h"
#include "payroll/writers/dlg_parametros_empresa.h"
#include "payroll/writers/leituras_valor.h"

namespace tarvix {

namespace {

// A GlanData record: the fields joined by blanks, then its number and "CR".
QString registroGlanData(const QStringList &campos, int numero)
{
    // The tail takes ten characters, as in " 000001 CR", so the joined fields must come to 790 for
    // a record of 800.
    return campos.join(QLatin1Char(' ')) + QStringLiteral(" %1 CR").arg(numero, 6, 10, QLatin1Char('0'));
}

} // namespace

// ---------------------------------------------------------------- GlanData

QStringList TExportaGlanData::Cabecalho()
{
    const TClienteApontamento &c = Cliente();
    QString tipo = QStringLiteral("1");
    QString inscricao = c.CNPJ_CPF;
    // The CI test comes first because the second branch would also accept these clients. With
    // TIPOPESSOA 1 and no CI the type is 2 and CNPJ_CPF is sent; any other TIPOPESSOA keeps type
    // 1.
    if (c.TIPOPESSOA == 1 && !c.CI.trimmed().isEmpty()) {
        tipo = QStringLiteral("3");
        inscricao = c.CI;
    } else if (c.TIPOPESSOA == 1) {
        tipo = QStringLiteral("2");
    }
    // The blanks bring each record to 790 characters before its tail: 2+4+8+6+6+759 plus five
    // joining blanks here, 2+1+14+770 plus three in the second. A field that changes width needs
    // its filler changed too.
    return {registroGlanData({QStringLiteral("00"), QStringLiteral("0010"),
                              DataHora().date().toString(QStringLiteral("ddMMyyyy")),
                              DataHora().time().toString(QStringLiteral("hhmmss")),
                              Competencia().toString(QStringLiteral("MMyyyy")), Brancos(759)},
                             1),
            registroGlanData({QStringLiteral("10"), tipo, CampoZeroEsquerda(OnlyDigits(inscricao), 14), Brancos(770)}, 2)};
}

void TExportaGlanData::Escrever(const TLinhaApontamento &l, QStringList &linhas)
{
    QString valor = FormataMascara(QStringLiteral("00000000000.00"), ValorDoTipo(l.TIPO_PARAMETRO, l.VALOR, true));
    // The mask puts 11 whole digits before the separator, so index 11 is the separator; it is
    // forced to a point whatever the formatting used. Hours of "8:30" give 00000000008.50.
    valor[11] = QLatin1Char('.');
    // The number continues from the lines already gathered: after the two header records the first
    // row is 000003.
    linhas << registroGlanData({QStringLiteral("20"), QStringLiteral("4"), CampoNumero(l.MATRICULA, 11),
                                CampoDigitos(l.CodigoEvento(), 4), valor, Brancos(753)},
                               int(linhas.size()) + 1);
}

// ---------------------------------------------------------------- Senior

void TExportaSenior::Preparar()
{
    // Runs before the rows of each client, so both codes are asked again per client and replace
    // the previous answers that Escrever would use.
    TFormPtr<TfrmParametrosSenior> dialog(CreateForm<TfrmParametrosSenior>(nullptr));
    dialog->SetCodigoEmpresa(Cliente().CODIGO);
    dialog->SetRazaoSocial(Cliente().NOME);
    dialog->SetCompetencia(Competencia());
    dialog->ShowModal();
    empresa_ = dialog->GetCodigoExportacao();
    calculo_ = dialog->GetCodigoCalculo();
}

void TExportaSenior::Escrever(const TLinhaApontamento &l, QStringList &linhas)
{
    const auto mascara = QStringLiteral("##0.00");
    // Minutes stay as written: "8:30" is read as 8.30 and, once the separator is dropped, gives
    // 00000000830.
    const QString horas = l.TIPO_PARAMETRO == 2 ? DigitosAjuste(mascara, HorasSexagesimais(l.VALOR), 11) : Zeros(11);
    const bool comValor = l.TIPO_PARAMETRO == 1 || l.TIPO_PARAMETRO == 3 || l.TIPO_PARAMETRO == 4;
    // Type 2 is excluded by comValor, so the last argument has no effect here. A quantity of "5"
    // becomes 5.00 and is sent as 00000000500.
    const QString valor = comValor ? DigitosAjuste(mascara, ValorDoTipo(l.TIPO_PARAMETRO, l.VALOR, true), 11) : Zeros(11);
    linhas << QStringLiteral("01;") + empresa_ + u';' + calculo_ + u';' + CampoNumero(l.MATRICULA, 9) + u';' +
                  CampoZeroEsquerda(l.CodigoEvento(), 4) + QStringLiteral(";0000;") + horas + u';' + valor + u';';
}

// ---------------------------------------------------------------- Super Soft

void TExportaSuperSoft::Escrever(const TLinhaApontamento &l, QStringList &linhas)
{
    const auto mascara = QStringLiteral("0.00");
    // Hours and quantities go to the reference field, types 1 and 4 to the value field, and the
    // field not used gets 0,00. Hours are centesimal here, so "8:30" counts as 8.50.
    const bool comReferencia = l.TIPO_PARAMETRO == 2 || l.TIPO_PARAMETRO == 3;
    const bool comValor = l.TIPO_PARAMETRO == 1 || l.TIPO_PARAMETRO == 4;
    // The two space-padding helpers do not cut, hence the left() calls that hold the codes to 8, 4
    // and 2 characters.
    const QStringList campos{
        CampoEspacoDireita(Cliente().CODIGO.left(8), 8),
        CampoEspacoEsquerda(l.MATRICULA.left(4), 4),
        QStringLiteral("NUL"),
        QStringLiteral("e") + CampoZeroEsquerda(l.CodigoEvento(), 3),
        Competencia().toString(QStringLiteral("MM")),
        QStringLiteral("0"),
        QStringLiteral("M   "),
        comReferencia ? FormataMascara(mascara, ValorDoTipo(l.TIPO_PARAMETRO, l.VALOR, true)) : QStringLiteral("0,00"),
        comValor ? FormataMascara(mascara, ValorMonetario(l.VALOR)) : QStringLiteral("0,00"),
        CampoEspacoEsquerda(l.LOCAL.left(2), 2),
        QStringLiteral("S"),
        QStringLiteral("M   "),
    };
    linhas << campos.join(QLatin1Char('|')) + u'|';
}

// ---------------------------------------------------------------- Questor

void TExportaQuestor::Escrever(const TLinhaApontamento &l, QStringList &linhas)
{
    const QString &codigo = Cliente().CODIGO;
    if (codigo.size() <= 4)
        RaiseOrvError(QStringLiteral("O código da empresa no Questor tem mais de quatro digitos."));
    const int t = l.TIPO_PARAMETRO;
    // The digits of VALOR are sent without conversion: "8:30" gives 00000000830 and "150,00" gives
    // 00000015000. Beyond 11 digits only the first 11 are kept.
    const QString digitos = CampoZeroAjuste(OnlyDigits(l.VALOR), 11);
    // Type 2 fills the first 11-digit field and types 1, 3 and 4 the second; any other type leaves
    // both as zeros.
    linhas << QStringLiteral("0;") + CampoZeroEsquerda(codigo.left(codigo.size() - 4), 4) + QStringLiteral(";000;") +
                  CampoDigitos(l.MATRICULA, 9) + u';' + CampoZeroEsquerda(l.CodigoEvento(), 4) +
                  QStringLiteral(";0000;") + (t == 2 ? digitos : Zeros(11)) + u';' +
                  (t == 1 || t == 3 || t == 4 ? digitos : Zeros(11)) + u';';
}

// ---------------------------------------------------------------- EBS

void TExportaEBS::Escrever(const TLinhaApontamento &l, QStringList &linhas)
{
    const QString codigo = l.CodigoEvento();
    // A code of more than three characters does not fit the usual field, which then gets 000 while
    // the code follows as a sixth field: "1234" ends the line with |01234|.
    const bool longo = codigo.size() > 3;
    QString horas = Zeros(5);
    QString valor = CampoNumero(QString::number(ValorD(l.VALOR)), 11);
    if (l.TIPO_PARAMETRO == 2) {
        // Three digits of hours and two of minutes with no separator: "8:30" gives 00830.
        horas = QStringLiteral("%1%2").arg(HorasDe(l.VALOR), 3, 10, QLatin1Char('0')).arg(MinutosDe(l.VALOR), 2, 10, QLatin1Char('0'));
        valor = Zeros(11);
    } else if (l.TIPO_PARAMETRO == 5) {
        // The field is left empty, not zeroed, but its separator is still written by the join.
        valor.clear();
    }
    QStringList campos{CampoNumero(l.MATRICULA, 5), longo ? QStringLiteral("000") : CampoDigitos(codigo, 3), horas, valor,
                       InteiroDe(l.LOCAL) <= 0 ? Brancos(20) : CampoEspacoEsquerda(l.LOCAL, 20)};
    if (longo)
        campos << CampoDigitos(codigo, 5);
    linhas << campos.join(QLatin1Char('|')) + u'|';
}

// ---------------------------------------------------------------- NetSpeed

QStringList TExportaNetSpeed::Cabecalho()
{
    const auto formato = QStringLiteral("dd/MM/yyyy");
    // Competencia is held as the first day of its month, so it serves directly as the start of the
    // period.
    return {Competencia().toString(formato) + u'|' + UltimoDiaMes(Competencia()).toString(formato) + u'|' +
            OnlyDigits(Cliente().CNPJ_CPF)};
}

TNetSpeedData TExportaNetSpeed::ClassificarHoras(const QString &descricao)
{
    static const QRegularExpression extra(QStringLiteral("([hHoOrR eExXtTrRaA]{1,11})(.*?)([0-9]{1,5})([%])"));
    static const QRegularExpression atraso(QStringLiteral("([aAtTrRaAsSoO]{1,5})"));
    static const QRegularExpression noturno(
        QStringLiteral("([aAdDiIcC]{1,4})(.*?)([nNoOtTuUrRnNoO]{1,7})(.*?)([0-9]{1,5})([%])"));
    const auto percentual = [](const QString &numero) {
        // Six whole digits and two decimals without the separator: "50" gives 00005000.
        return DigitosMascara(QStringLiteral("000000.00"), Currency::FromScaled(InteiroDe(numero), 0));
    };
    TNetSpeedData d;
    // The first pattern that matches decides. "Hora Extra 50%" gives type 1 with group 3 holding
    // "50"; when nothing matches, Tipo stays empty, which Escrever tests.
    if (const auto m = extra.match(descricao); m.hasMatch()) {
        d.Tipo = QStringLiteral("1");
        d.Percentual = percentual(m.captured(3));
    } else if (atraso.match(descricao).hasMatch()) {
        d.Tipo = QStringLiteral("3");
        d.Percentual = Zeros(8);
    } else if (const auto n = noturno.match(descricao); n.hasMatch()) {
        d.Tipo = QStringLiteral("4");
        d.Percentual = percentual(n.captured(5));
    }
    return d;
}

void TExportaNetSpeed::Escrever(const TLinhaApontamento &l, QStringList &linhas)
{
    // Padded on the right with blanks and held to 11 characters, so an empty PIS_PASEP still fills
    // its column.
    const QString empregado = (OnlyDigits(l.PIS_PASEP) + Brancos(11)).left(11);
    const auto linha = [&](const TNetSpeedData &d) { return empregado + d.Tipo + d.Percentual + d.Valor + d.Data; };
    TNetSpeedData d;
    switch (l.TIPO_PARAMETRO) {
    case 2:
        d = ClassificarHoras(l.DESCRICAO);
        if (!d.Tipo.isEmpty())
            d.Valor = DigitosMascara(QStringLiteral("0000000000.00"), HorasCentesimais(l.VALOR));
        d.Data = Zeros(10);
        break;
    case 3:
        // Valor is 12 digits in each kind of line, the last two being decimals: a quantity of "5"
        // gives 000000000500.
        d = {QStringLiteral("9"), Zeros(8), CampoNumero(l.VALOR, 10) + QStringLiteral("00"), Zeros(10)};
        break;
    case 5:
        // One line per date, turned from yyyymmdd to dd/mm/yyyy: "20240315" gives 15/03/2024. The
        // return below skips the shared append, which would add an extra line.
        for (const QString &data : l.VALOR.split(QLatin1Char(';')))
            linhas << linha({QStringLiteral("2"), Zeros(8), Zeros(12),
                             data.mid(6, 2) + u'/' + data.mid(4, 2) + u'/' + data.left(4)});
        return;
    }
    linhas << linha(d);
}

} // namespace tarvix
