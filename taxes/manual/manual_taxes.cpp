/*
 * Works out, checks, stores and deletes taxes typed by hand for a client's month. The tax's number
 * gives its period and due date, and its guide kind gives the edits it needs; a typed row is then
 * checked against the tax's catalogue entry and the user's rules. Saving inserts a new row or
 * updates one opened earlier in an editing data set, so a change needs the open, then the edits,
 * then the save. Saving and deleting start a transaction when none is running but leave the commit
 * to the caller. One column table drives the select, the update and the comparison of a change.
 */
#include "taxes/manual/manual_taxes.h"

#include "framework/data/cm_dataset.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/data/row_set_changes.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "platform/core/formats.h"
#include "platform/data/fields.h"
#include "platform/fb/fb_statement.h"
#include "registry/attachments/attachment_store.h"
#include "registry/core/dm_tarvix.h"
#include "taxes/calendar/due_dates.h"
#include "taxes/eprotocol/dm_protocolo.h"

namespace tarvix {

namespace {

// The first day is built just to ask the month's length, so leap years come out right: 2024 and 2
// give 29/02/2024, 2025 and 2 give 28/02/2025. A month outside 1 to 12 gives an invalid date.
QDate lastDay(int ano, int mes)
{
    const QDate first(ano, mes, 1);
    return QDate(ano, mes, first.daysInMonth());
}

QString manualMoney(Currency value)
{
    return FormatFloat(QStringLiteral("#,##0.00"), value.ToDouble());
}

const QString kPrefixo = QStringLiteral("< IMPOSTO > - ");

// The columns a change of a typed tax writes, each with its value of a row as it is stored.
// Amounts pass through Currency, so a value the edits show rounded compares equal to the
// stored one and is not written back.
struct TManualTaxColumn {
    const char *Column;
    // Turns a row into the value its column would hold: trimmed, cut to length or null. Typed and
    // stored rows go through the same function, so a difference that storing would remove does not
    // count as a change.
    QVariant (*Stored)(const TImpostoManual &row);
};

QVariant manualTaxMoney(Currency value)
{
    return value.ToDouble();
}

// An invalid date becomes a null value. Two empty dates thus compare equal, and clearing a date in
// the edits writes null to its column.
QVariant manualTaxDate(const QDate &value)
{
    return value.isValid() ? QVariant(value) : QVariant();
}

// A column added here reaches the select, the update and the comparison of a change. The insert in
// GravaImpostoManual, manualTaxRead and ImpostoManualDoConjunto name their columns themselves and
// have to be extended along with it.
const TManualTaxColumn kManualTaxColumns[] = {
    {"CLIENTEID", [](const TImpostoManual &r) { return QVariant(r.ClienteID); }},
    {"IMPOSTOID", [](const TImpostoManual &r) { return QVariant(r.ImpostoID); }},
    {"ANOREFERENCIA", [](const TImpostoManual &r) { return QVariant(r.Ano); }},
    {"MESREFERENCIA", [](const TImpostoManual &r) { return QVariant(r.Mes); }},
    {"RESIDUO_ANTERIOR", [](const TImpostoManual &r) { return manualTaxMoney(r.Residuo); }},
    {"BASE_CALCULO", [](const TImpostoManual &r) { return manualTaxMoney(r.Base); }},
    {"BASE_CALCULO_ACUMULADO", [](const TImpostoManual &r) { return manualTaxMoney(r.BaseAcumulada); }},
    {"VALOR", [](const TImpostoManual &r) { return manualTaxMoney(r.Valor); }},
    {"ALIQUOTA", [](const TImpostoManual &r) { return manualTaxMoney(r.Aliquota); }},
    {"VALOR_MULTA", [](const TImpostoManual &r) { return manualTaxMoney(r.Multa); }},
    {"VALOR_JUROS", [](const TImpostoManual &r) { return manualTaxMoney(r.Juros); }},
    {"VALOR_TOTAL", [](const TImpostoManual &r) { return manualTaxMoney(r.Total); }},
    {"RETIDO_FONTE", [](const TImpostoManual &r) { return manualTaxMoney(r.RetidoFonte); }},
    {"CODIGO_SERVICO", [](const TImpostoManual &r) { return QVariant(r.CodigoServico.trimmed()); }},
    {"QUOTA", [](const TImpostoManual &r) { return QVariant(r.Quota.trimmed().left(1)); }},
    {"OBS", [](const TImpostoManual &r) { return QVariant(r.Obs.left(240)); }},
    {"ATRASADO", [](const TImpostoManual &r) { return QVariant(r.Atrasado ? QStringLiteral("T") : QStringLiteral("F")); }},
    {"VENCIMENTO", [](const TImpostoManual &r) { return manualTaxDate(r.Vencimento); }},
    {"PERIODO_APURACAO", [](const TImpostoManual &r) { return manualTaxDate(r.Periodo); }},
    {"PAGAR_ATRASADO_ATE", [](const TImpostoManual &r) { return manualTaxDate(r.PagarAte); }},
    {"ANEXOID", [](const TImpostoManual &r) { return r.AnexoID > 0 ? QVariant(r.AnexoID) : QVariant(); }},
};

} // namespace

// Picks the period and due date by the tax's number; a number with no case gets back the result as
// it was constructed. The period is a fixed day for part-month taxes (10, 20 or 15), the quarter's
// end for 21 and 22, and the month's last day for the others handled here. Due dates come from the
// calendar functions, which receive the client's data.
TPrazoManual PrazosImpostoManual(int impostoId, int ano, int mes, const TInfoImportMov &cliente, bool clienteUsaQuota,
                                 int quota, bool gpsCont)
{
    TPrazoManual p;
    const QDate last = lastDay(ano, mes);
    switch (impostoId) {
    case 1: p.Periodo = QDate(ano, mes, 10); p.Vencimento = VencimentoIPIDecendio1(ano, mes, cliente); break;
    case 2: p.Periodo = QDate(ano, mes, 20); p.Vencimento = VencimentoIPIDecendio2(ano, mes, cliente); break;
    case 3: p.Periodo = last; p.Vencimento = VencimentoIPIDecendio3(ano, mes, cliente); break;
    case 4: p.Periodo = last; p.Vencimento = VencimentoPIS(ano, mes, cliente); break;
    case 5: p.Periodo = last; p.Vencimento = VencimentoCOFINS(ano, mes, cliente); break;
    case 6:
    case 7:
        p.Periodo = last;
        // A client that pays by quota gets no due date until a quota is chosen, since each quota
        // may fall on another date; a negative quota means none chosen. For other clients a
        // negative quota becomes 0: -1 gives qMax(0, -1) = 0.
        if (!clienteUsaQuota || quota >= 0) {
            const int q = qMax(0, quota);
            p.Vencimento = impostoId == 6 ? VencimentoIRPJ(ano, mes, cliente, q) : VencimentoCSLL(ano, mes, cliente, q);
        }
        break;
    case 8: p.Periodo = last; p.Vencimento = VencimentoIRPJLucroReal(ano, mes, cliente); break;
    case 9: p.Periodo = last; p.Vencimento = VencimentoCSLLLucroReal(ano, mes, cliente); break;
    case 10: p.Periodo = last; p.Vencimento = VencimentoSimples(ano, mes, cliente); break;
    case 12: p.Periodo = last; p.Vencimento = VencimentoIPIMensal(ano, mes, cliente); break;
    // The flag goes in negated: the calendar function receives true when gpsCont is false.
    case 14: p.Periodo = last; p.Vencimento = VencimentoINSS(ano, mes, cliente, !gpsCont); break;
    case 15: p.Periodo = QDate(ano, mes, 15); p.Vencimento = VencimentoIPIQuinzena1(ano, mes, cliente); break;
    case 16: p.Periodo = last; p.Vencimento = VencimentoIPIQuinzena2(ano, mes, cliente); break;
    case 17: p.Periodo = last; p.Vencimento = VencimentoPISNaoCumulativo(ano, mes, cliente); break;
    case 18: p.Periodo = last; p.Vencimento = VencimentoCOFINSNaoCumulativo(ano, mes, cliente); break;
    case 21:
    case 22: {
        // Integer division finds the quarter's last month: for May, (5 - 1) / 3 = 1, plus 1 is 2,
        // times 3 is 6, so the period ends on 30 June. December gives 11 / 3 = 3, then 4 * 3 = 12.
        const int quarterEnd = ((mes - 1) / 3 + 1) * 3;
        p.Periodo = lastDay(ano, quarterEnd);
        p.Vencimento = impostoId == 21 ? VencimentoIRPJAntecipado(ano, mes, cliente)
                                       : VencimentoCSLLAntecipado(ano, mes, cliente);
        // The pay-until date is the due date that taxes 6 and 7 have for quota 0 in the same
        // month, so 21 borrows from the IRPJ calendar and 22 from the CSLL one.
        p.PagarAte = impostoId == 21 ? VencimentoIRPJ(ano, mes, cliente, 0) : VencimentoCSLL(ano, mes, cliente, 0);
        break;
    }
    default:
        break;
    }
    return p;
}

// Starts from the two dates each guide kind requires and adds what the kind needs. The strings are
// control names, the same ones ValidaImpostoManual puts in its messages, so renaming a control
// means changing both places.
TCamposImposto CamposDoImposto(int impostoId, int guia, bool clienteUsaQuota)
{
    TCamposImposto c;
    c.Obrigatorios = {QStringLiteral("edtPeriodoApuracao"), QStringLiteral("edtVencimento")};
    switch (guia) {
    case 1:
        c.Obrigatorios << QStringLiteral("edtValor");
        c.RotuloServico = QStringLiteral("Referência (Campo 5 DARF)");
        // The quota edit appears, and becomes required, under the same tax numbers and client
        // setting that ValidaImpostoManual uses to demand a quota. Keep the two conditions alike,
        // or a quota could be demanded with no edit shown for it.
        if ((impostoId == 6 || impostoId == 7) && clienteUsaQuota) {
            c.MostraQuota = true;
            c.Obrigatorios << QStringLiteral("edtQuota");
        }
        break;
    case 3:
        c.Obrigatorios << QStringLiteral("edtBaseCalculo") << QStringLiteral("edtValor") << QStringLiteral("edtBaseCalcAcum")
                       << QStringLiteral("edtAliq");
        break;
    case 4:
        c.Obrigatorios << QStringLiteral("edtBaseCalculo") << QStringLiteral("edtValor") << QStringLiteral("edtCodServ")
                       << QStringLiteral("edtAliq");
        break;
    case 5:
        c.Obrigatorios << QStringLiteral("edtValor") << QStringLiteral("edtCodServ");
        // The rate edit is hidden because guide 5 uses the rate as a mark: ValidaImpostoManual
        // reads a rate of exactly 1 as the 13th salary guide and reports its errors on chb13.
        c.MostraAliquota = false;
        c.Mostra13 = true;
        // For this guide the base holds an amount of its own, which the validation adds to the
        // value when it looks for something to pay.
        c.RotuloBase = QStringLiteral("Outras Entidades");
        c.RotuloServico = QStringLiteral("Cód. Pagamento");
        break;
    default:  // GARE and every other kind
        c.Obrigatorios << QStringLiteral("edtValor");
        break;
    }
    return c;
}

namespace {

// The row's own columns, as the load and the check before a deletion read them.
QString manualTaxColumns()
{
    // The order is a contract with manualTaxRead, which reads by position 0 to 23. A new column
    // goes at the end, and then the attachment columns that CarregaImpostosManuais appends, now 24
    // to 27, move too. The text stops before "from" so that each caller adds its own tables and
    // condition.
    return QStringLiteral(
        "select IDP.ID, IDP.CLIENTEID, IDP.IMPOSTOID, IDP.ANOREFERENCIA, IDP.MESREFERENCIA, IDP.ORIGEM, "
        "IDP.RESIDUO_ANTERIOR, IDP.BASE_CALCULO, IDP.BASE_CALCULO_ACUMULADO, IDP.VALOR, IDP.ALIQUOTA, IDP.VALOR_MULTA, "
        "IDP.VALOR_JUROS, IDP.VALOR_TOTAL, IDP.RETIDO_FONTE, IDP.CODIGO_SERVICO, IDP.QUOTA, IDP.OBS, IDP.ATRASADO, "
        "IDP.VENCIMENTO, IDP.PERIODO_APURACAO, IDP.PAGAR_ATRASADO_ATE, IDP.ANEXOID, IDP.PROTOCOLOID");
}

// Text is trimmed except the notes, so padding in a fixed-width column does not show up as a
// difference. Null dates become invalid dates and null IDs become 0, which is why the rest of the
// code tests IDs with "> 0" and dates with isValid().
TImpostoManual manualTaxRead(FbStatement &st)
{
    TImpostoManual r;
    r.ID = int(st.AsInt64(0));
    r.ClienteID = int(st.AsInt64(1));
    r.ImpostoID = int(st.AsInt64(2));
    r.Ano = int(st.AsInt64(3));
    r.Mes = int(st.AsInt64(4));
    r.Origem = st.AsString(5).trimmed();
    r.Residuo = st.AsCurrency(6);
    r.Base = st.AsCurrency(7);
    r.BaseAcumulada = st.AsCurrency(8);
    r.Valor = st.AsCurrency(9);
    r.Aliquota = st.AsCurrency(10);
    r.Multa = st.AsCurrency(11);
    r.Juros = st.AsCurrency(12);
    r.Total = st.AsCurrency(13);
    r.RetidoFonte = st.AsCurrency(14);
    r.CodigoServico = st.AsString(15).trimmed();
    r.Quota = st.AsString(16).trimmed();
    r.Obs = st.AsString(17);
    r.Atrasado = st.AsString(18).trimmed() == QLatin1String("T");
    r.Vencimento = st.IsNull(19) ? QDate() : st.AsDate(19);
    r.Periodo = st.IsNull(20) ? QDate() : st.AsDate(20);
    r.PagarAte = st.IsNull(21) ? QDate() : st.AsDate(21);
    r.AnexoID = st.IsNull(22) ? 0 : int(st.AsInt64(22));
    r.ProtocoloID = st.IsNull(23) ? 0 : int(st.AsInt64(23));
    return r;
}

// The stored columns of two reads of a row agree (the attachment's name and size follow its ID).
bool manualTaxSameAsRead(const TImpostoManual &a, const TImpostoManual &b)
{
    // The comparison is exact, so both rows should come straight from manualTaxRead; a row already
    // altered by the edits would look like someone else's change. The origin and the protocol
    // count too: a tax put into a protocol after it was read no longer matches.
    return a.ID == b.ID && a.ClienteID == b.ClienteID && a.ImpostoID == b.ImpostoID && a.Ano == b.Ano &&
           a.Mes == b.Mes && a.Origem == b.Origem && a.Residuo == b.Residuo && a.Base == b.Base &&
           a.BaseAcumulada == b.BaseAcumulada && a.Valor == b.Valor && a.Aliquota == b.Aliquota &&
           a.Multa == b.Multa && a.Juros == b.Juros && a.Total == b.Total && a.RetidoFonte == b.RetidoFonte &&
           a.CodigoServico == b.CodigoServico && a.Quota == b.Quota && a.Obs == b.Obs && a.Atrasado == b.Atrasado &&
           a.Vencimento == b.Vencimento && a.Periodo == b.Periodo && a.PagarAte == b.PagarAte &&
           a.AnexoID == b.AnexoID && a.ProtocoloID == b.ProtocoloID;
}

} // namespace

// Reads the month's taxes in due date order, the ID settling ties so that the order stays the same
// from one load to the next. Rows of origin 'D' always come; those of 'I' and 'C' only with
// todasOrigens. The left join keeps taxes that have no attachment.
QList<TImpostoManual> CarregaImpostosManuais(FbTransaction &transaction, int clienteId, int ano, int mes,
                                             bool todasOrigens)
{
    FbStatement st(&transaction);
    st.Prepare(manualTaxColumns() + QStringLiteral(
        ", A.FILENAME, A.EXTENSION, A.FILESIZE, A.EXPIRA "
        "from IMPOSTO_DISPONIVEL IDP left join ANEXO A on A.ID = IDP.ANEXOID "
        "where IDP.CLIENTEID = :CLIENTEID and IDP.ANOREFERENCIA = :ANO and IDP.MESREFERENCIA = :MES "
        "and (IDP.ORIGEM = 'D' or (:TODAS = 1 and IDP.ORIGEM in ('I', 'C'))) "
        "order by IDP.ANOREFERENCIA, IDP.MESREFERENCIA, IDP.VENCIMENTO, IDP.ID"));
    st.SetInt64(QStringLiteral("CLIENTEID"), clienteId);
    st.SetInt64(QStringLiteral("ANO"), ano);
    st.SetInt64(QStringLiteral("MES"), mes);
    st.SetInt64(QStringLiteral("TODAS"), todasOrigens ? 1 : 0);
    st.Execute();
    QList<TImpostoManual> rows;
    while (st.Fetch()) {
        TImpostoManual r = manualTaxRead(st);
        // The file name is tested as well as the ID, because the left join gives nulls when no
        // attachment row matches. The tax then keeps its AnexoID but shows no name, size or
        // expiry.
        if (r.AnexoID > 0 && !st.IsNull(24)) {
            r.AnexoNome = st.AsString(24).trimmed() + QLatin1Char('.') + st.AsString(25).trimmed();
            r.AnexoTamanho = int(st.AsInt64(26));
            r.AnexoExpira = st.AsString(27).trimmed();
        }
        rows << r;
    }
    st.Close();
    return rows;
}

// Gathers what ValidaImpostoManual needs to know of a tax. An ID of 0 or less runs no query and
// returns the empty entry, and an unknown ID leaves Existe unset. The month's incidence is read
// only for a tax that was found and a valid period; otherwise IncideNoMes keeps its initial value.
TCatalogoImposto LeCatalogoImposto(FbTransaction &transaction, int clienteId, int impostoId, const QDate &periodo)
{
    TCatalogoImposto c;
    if (impostoId <= 0)
        return c;
    FbStatement st(&transaction);
    st.Prepare(QStringLiteral("select I.GUIA, I.TITULO, I.DESATIVACAO_DATA, I.DESATIVACAO_PORID, "
                              "(select count(*) from CLIENTE_IMPOSTO CI where CI.CLIENTEID = :CLIENTEID and "
                              "CI.IMPOSTOID = I.ID) from IMPOSTO I where I.ID = :ID"));
    st.SetInt64(QStringLiteral("CLIENTEID"), clienteId);
    st.SetInt64(QStringLiteral("ID"), impostoId);
    st.Execute();
    if (st.Fetch()) {
        c.Existe = true;
        c.Guia = int(st.AsInt64(0));
        c.Titulo = st.AsString(1).trimmed();
        // The deactivation date and the user who deactivated are kept apart because the validation
        // has a message for each; a tax with both filled in gets both.
        c.Desativado = !st.IsNull(2);
        c.DesativadoPor = !st.IsNull(3);
        c.ConfiguradoCliente = st.AsInt64(4) > 0;
    }
    st.Close();
    if (c.Existe && periodo.isValid()) {
        // The month's column, one of MES1..MES12.
        static const QStringList months = {"MES1", "MES2", "MES3", "MES4", "MES5", "MES6",
                                           "MES7", "MES8", "MES9", "MES10", "MES11", "MES12"};
        // A column name cannot be a query parameter, so it goes into the text, taken from the
        // fixed list. The period is known to be valid here, which keeps the index within 0 to 11:
        // March is month 3, index 2, MES3.
        st.Prepare(QStringLiteral("select %1 from IMPOSTO where ID = :ID").arg(months.at(periodo.month() - 1)));
        st.SetInt64(QStringLiteral("ID"), impostoId);
        st.Execute();
        c.IncideNoMes = st.Fetch() && st.AsString(0).trimmed() == QLatin1String("1");
        st.Close();
    }
    return c;
}

// Collects every message instead of stopping at the first, so the user sees the whole list at
// once. Each one carries whether it is an error or just a warning, and the control it belongs to.
// Nothing is read from the database: the catalogue entry must have been read for this same tax,
// client and period.
QList<TConsistencia> ValidaImpostoManual(const TImpostoManual &r, const TCatalogoImposto &imp, const TRegrasManual &regras)
{
    QList<TConsistencia> out;
    auto add = [&out](const QString &text, bool erro, const QString &control) {
        out << TConsistencia{kPrefixo + text, erro, control};
    };
    const Currency zero;
    if (r.ImpostoID <= 0) {
        add(QStringLiteral("Falta informar o imposto.!"), true, QStringLiteral("edtImposto"));
    } else if (!imp.Existe) {
        add(QStringLiteral("Este imposto não existe!"), true, QStringLiteral("edtImposto"));
    } else {
        if (!imp.ConfiguradoCliente)
            add(QStringLiteral("Este imposto não está na configuração do cliente, deseja gravar assim mesmo?"), false,
                QStringLiteral("edtImposto"));
        if (imp.DesativadoPor)
            add(QStringLiteral("Este imposto está desativado!"), true, QStringLiteral("edtImposto"));
        if (regras.ForaDosGrupos)
            add(QStringLiteral("Você não tem autorização para trabalhar com esse imposto.!"), true,
                QStringLiteral("edtImposto"));
        if (imp.Desativado)
            add(QStringLiteral("Imposto desativado.!"), true, QStringLiteral("edtImposto"));
    }
    // Keeps several guide checks quiet while no existing tax is chosen, so the user first reads
    // about the tax itself.
    const bool chosen = imp.Existe;
    const QDate &per = r.Periodo;
    // A year before 1900 counts as a period not typed. The comparisons with the reference month
    // sit in the other branch because they need a real date.
    if (!per.isValid() || per.year() < 1900) {
        add(QStringLiteral("Falta informar o periodo de apuracão deste imposto.!"), true, QStringLiteral("edtPeriodoApuracao"));
    } else {
        const QString fora = QStringLiteral("O período de apuração deste imposto está fora da data competência.!");
        const bool outro = per.year() != r.Ano || per.month() != r.Mes;
        // Under the block, 21 and 22 are compared by quarter, since their period is the quarter's
        // end. With reference February 2025, a period of 31/03/2025 passes, as (3 - 1) / 3 and (2
        // - 1) / 3 are both 0; 30/04/2025 gives 1 and is refused. Without the block they take the
        // plain month comparison below.
        if (regras.BloqueioApuracao && (r.ImpostoID == 21 || r.ImpostoID == 22)) {
            if (per.year() != r.Ano || (per.month() - 1) / 3 != (r.Mes - 1) / 3)
                add(fora, true, QStringLiteral("edtPeriodoApuracao"));
        } else if (outro) {
            // The rule's flag is passed as the severity: another month is an error under the block
            // and a warning without it.
            add(fora, regras.BloqueioApuracao, QStringLiteral("edtPeriodoApuracao"));
        }
        if (chosen && !imp.IncideNoMes)
            add(QStringLiteral("Este imposto não tem incidência nessa data de apuração.!"), false,
                QStringLiteral("edtPeriodoApuracao"));
        if (imp.Guia == 5 && r.Aliquota == Currency::FromDouble(1) && r.Vencimento.isValid() && r.Vencimento < per)
            add(QStringLiteral("A guia de INSS 13o pode utilizar a data de período de apuração menor ou igual ao "
                               "vencimento..!"),
                true, QStringLiteral("chb13"));
    }
    if (!r.Vencimento.isValid())
        add(QStringLiteral("Falta informar o vencimento deste imposto.!"), true, QStringLiteral("edtVencimento"));
    else if (per.isValid() && r.Vencimento < per)
        add(QStringLiteral("O Vencimento precisar ser maior ou igual ao periodo de apuração.!"), true,
            QStringLiteral("edtVencimento"));
    if (chosen && imp.Guia == 3 && !(r.Base > zero))
        add(QStringLiteral("Para a guia  Simples é necessário informar a Base de Cálculo.!"), false,
            QStringLiteral("edtBaseCalculo"));
    if (chosen && imp.Guia == 3 && !(r.Aliquota > zero))
        add(QStringLiteral("Para a guia  SIMPLES é necessário informar a Aliquota.!"), true, QStringLiteral("edtAliq"));
    // A 13th salary guide needs a period in November or December and a due date in that same month
    // and year. For a period of 30/11/2024, a due date of 30/11/2024 passes and 20/12/2024 is
    // refused. The second test runs only when the month is right, so one wrong month does not give
    // two messages.
    if (imp.Guia == 5 && r.Aliquota == Currency::FromDouble(1) && per.isValid()) {
        if (per.month() != 11 && per.month() != 12)
            add(QStringLiteral("A GPS de 13o Salário, somente pode ser lançada em Novembro ou Dezembro.!"), true,
                QStringLiteral("chb13"));
        else if (!r.Vencimento.isValid() || r.Vencimento.year() != per.year() || r.Vencimento.month() != per.month())
            add(QStringLiteral("A GPS de 13o Salário, tem vencimento dentro do próprio mês de competência.!"), true,
                QStringLiteral("chb13"));
    }
    // With guide 5 a value of 0,00 and a base of 150,00 make 150,00, so there is something to pay
    // and the total is not demanded as an error. The other guides look at the value alone.
    const Currency valor = imp.Guia == 5 ? r.Valor + r.Base : r.Valor;
    if (!(valor > zero) && r.Atrasado && !(r.Total > zero))
        add(QStringLiteral("Falta informar o valor total.!"), true, QStringLiteral("edtValorTotal"));
    if (r.Atrasado) {
        if (!(r.Multa > zero))
            add(QStringLiteral("Para a guia em atraso é necessário digitar o valor da multa.!"), false,
                QStringLiteral("edtValorMulta"));
        if (!(r.Juros > zero))
            add(QStringLiteral("Para a guia em atraso é necessário digitar o valor juros.!"), false,
                QStringLiteral("edtValorJuros"));
        if (!r.PagarAte.isValid())
            add(QStringLiteral("Para a guia em atraso é necessário digitar a data de validade do pagamento.!"), false,
                QStringLiteral("edtPagarAte"));
        if (!(r.Total > zero))
            add(QStringLiteral("Para a guia em atraso é necessário digitar o valor total.!"), false,
                QStringLiteral("edtValorTotal"));
    }
    if (chosen && imp.Guia == 3 && !(r.BaseAcumulada > zero))
        add(QStringLiteral("Para a guia SIMPLES é necessário digitar a base de cálculo acumulada.!"), false,
            QStringLiteral("edtBaseCalcAcum"));
    if (chosen && (imp.Guia == 4 || imp.Guia == 5) && r.CodigoServico.trimmed().isEmpty())
        add(QStringLiteral("Para a guia DARM e GPS é necessário digitar o código recolhimento.!"), true,
            QStringLiteral("edtCodServ"));
    if (regras.ClienteUsaQuota && (r.ImpostoID == 6 || r.ImpostoID == 7)) {
        // An empty quota becomes the null character, which sorts before '0' and so falls into the
        // "not filled in" message without a separate test.
        const QChar q = r.Quota.isEmpty() ? QChar() : r.Quota.at(0);
        if (q < QLatin1Char('0') || q > QLatin1Char('3'))
            add(QStringLiteral("Você esqueceu de preencher qual a quota deste imposto.!"), true, QStringLiteral("edtQuota"));
        else if (q != QLatin1Char('0') && r.Valor < Currency::FromDouble(1000))
            add(QStringLiteral("O Valor para a quota deste imposto é menor que R$ 1.000,00"), true,
                QStringLiteral("edtValor"));
        if ((q == QLatin1Char('2') || q == QLatin1Char('3')) && !(r.Juros > zero))
            add(QStringLiteral("O Valor juros não foi preenchido"), true, QStringLiteral("edtValorJuros"));
    }
    // Guides 2 to 5 need a file once the period reaches 01/01/2025, so one of 31/12/2024 is
    // accepted without it. Guide 6 needs it whatever the period, even when none was typed.
    if (r.AnexoID <= 0 && ((imp.Guia >= 2 && imp.Guia <= 5 && per.isValid() && per >= QDate(2025, 1, 1)) || imp.Guia == 6))
        add(QStringLiteral("Falta informar o valor ANEXO.!"), true, QStringLiteral("btnAnexo"));
    return out;
}

// Builds the data set with its SQL only; AbreImpostoManualEmAlteracao gives it the database,
// transaction and row. Both statements take their columns from kManualTaxColumns, so a column that
// is compared is also read and written.
TCmDataSet *CriaImpostoManualEmAlteracao(QObject *owner)
{
    auto *ds = new TCmDataSet(owner);
    ds->SetName(QStringLiteral("IMPOSTO_EM_ALTERACAO"));
    ds->SetTableName(QStringLiteral("IMPOSTO_DISPONIVEL"));
    QStringList columns, sets;
    for (const TManualTaxColumn &c : kManualTaxColumns) {
        const QString column = QString::fromLatin1(c.Column);
        columns << column;
        sets << column + QStringLiteral(" = :") + column;
    }
    // Who saved it last and the origin are written at every save, with no check: they say who
    // saved, not what the user changed.
    ds->SetSelectSQL(QStringLiteral("select ID, %1, PROTOCOLOID, USUARIOID as SALVO_POR from IMPOSTO_DISPONIVEL "
                                    "where ID = :ID")
                         .arg(columns.join(QStringLiteral(", "))));
    // PROTOCOLOID is read but left out of the update, so saving a change leaves the tax in its
    // protocol. The row is found by the ID it had when it was read.
    ds->SetModifySQL(QStringLiteral("update IMPOSTO_DISPONIVEL set %1, ORIGEM = 'D', AUTORIZADO = '1', "
                                    "USUARIOID = :SALVO_POR where ID = :OLD_ID")
                         .arg(sets.join(QStringLiteral(", "))));
    return ds;
}

// Closes the data set first, so one data set can serve one row after another. False means the row
// no longer exists, and the data set is left closed. On true it stays in the edit state, which
// GravaImpostoManual requires for an existing tax.
bool AbreImpostoManualEmAlteracao(TCmDataSet *ds, TOrvIBTransaction *transaction, int id)
{
    if (ds->Active())
        ds->Close();
    ds->SetDatabase(transaction->DefaultDatabase());
    ds->SetTransaction(transaction);
    ds->ParamByName(QStringLiteral("ID")).SetAsInteger(id);
    ds->Open();
    if (ds->IsEmpty()) {
        ds->Close();
        return false;
    }
    ds->Edit();
    return true;
}

TImpostoManual ImpostoManualDoConjunto(TDataSet *ds, const TImpostoManual &shown)
{
    const auto field = [ds](const char *name) { return ds->FieldByName(QLatin1String(name)); };
    const auto money = [&](const char *name) { return Currency::FromDouble(field(name)->AsFloat()); };
    const auto date = [&](const char *name) { return field(name)->IsNull() ? QDate() : field(name)->AsDate(); };
    // Starts from the row given because the data set has no columns for the attachment's name,
    // size and expiry; these carry over from it while the stored columns are replaced.
    TImpostoManual r = shown;
    r.ID = field("ID")->AsInteger();
    r.ClienteID = field("CLIENTEID")->AsInteger();
    r.ImpostoID = field("IMPOSTOID")->AsInteger();
    r.Ano = field("ANOREFERENCIA")->AsInteger();
    r.Mes = field("MESREFERENCIA")->AsInteger();
    // Set without reading the column, which the data set does not select: the update writes 'D' at
    // each save, whatever the origin was.
    r.Origem = QStringLiteral("D");
    r.Residuo = money("RESIDUO_ANTERIOR");
    r.Base = money("BASE_CALCULO");
    r.BaseAcumulada = money("BASE_CALCULO_ACUMULADO");
    r.Valor = money("VALOR");
    r.Aliquota = money("ALIQUOTA");
    r.Multa = money("VALOR_MULTA");
    r.Juros = money("VALOR_JUROS");
    r.Total = money("VALOR_TOTAL");
    r.RetidoFonte = money("RETIDO_FONTE");
    r.CodigoServico = field("CODIGO_SERVICO")->AsString().trimmed();
    r.Quota = field("QUOTA")->AsString().trimmed();
    r.Obs = field("OBS")->AsString();
    r.Atrasado = field("ATRASADO")->AsString().trimmed() == QLatin1String("T");
    r.Vencimento = date("VENCIMENTO");
    r.Periodo = date("PERIODO_APURACAO");
    r.PagarAte = date("PAGAR_ATRASADO_ATE");
    r.AnexoID = field("ANEXOID")->AsInteger();
    r.ProtocoloID = field("PROTOCOLOID")->AsInteger();
    // The name, size and expiry carried over belong to the other attachment, so they are cleared
    // rather than shown beside the wrong ID.
    if (r.AnexoID != shown.AnexoID) {
        r.AnexoNome.clear();
        r.AnexoExpira.clear();
        r.AnexoTamanho = 0;
    }
    return r;
}

namespace {

// The update of a typed tax: the data set's columns the user changed take the edits' values.
void changeManualTax(TCmDataSet *ds, const TImpostoManual &r, int usuarioId)
{
    // Stops a save with no data set, one not editing, or one holding another row. Without the ID
    // test the edits of one tax could be written over a different one.
    if (!ds || !ds->Active() || ds->State() != dsEdit || ds->FieldByName(QStringLiteral("ID"))->AsInteger() != r.ID)
        throw EDatabaseError(QStringLiteral("O imposto não está em alteração."),
                             QStringLiteral("GravaImpostoManual: no data set editing row %1").arg(r.ID));
    // The data set's values before any change, in the same form as the typed row, so that the two
    // can be compared column by column.
    const TImpostoManual shown = ImpostoManualDoConjunto(ds, r);
    for (const TManualTaxColumn &c : kManualTaxColumns) {
        const QVariant typed = c.Stored(r);
        // Only columns that differ are set. If the user changes just the value from 100,00 to
        // 120,00, VALOR is the one column of the table touched, and the rest keep what the data
        // set read.
        if (typed != c.Stored(shown))
            ds->FieldByName(QLatin1String(c.Column))->SetValue(typed);
    }
    ds->FieldByName(QStringLiteral("SALVO_POR"))->SetValue(usuarioId > 0 ? QVariant(usuarioId) : QVariant());
    ds->Post();
}

} // namespace

// An ID above 0 means a change through emAlteracao, which must be editing that row; otherwise a
// new row is inserted and emAlteracao is not used. The row passed in is updated: a new one
// receives its ID, a changed one the values now stored.
void GravaImpostoManual(TOrvIBTransaction *transaction, TImpostoManual &r, int usuarioId, TCmDataSet *emAlteracao)
{
    if (!transaction->InTransaction())
        transaction->StartTransaction();
    if (r.ID > 0) {
        changeManualTax(emAlteracao, r, usuarioId);
        // The row as stored now: another workstation's change of another column stays, and the
        // log and a re-send name what is stored, not this window's copy.
        emAlteracao->Refresh();
        r = ImpostoManualDoConjunto(emAlteracao, r);
        r.Origem = QStringLiteral("D");
        return;
    }
    FbStatement st(&transaction->Handle());
    {
        // The ID is taken before the insert so that the caller has it afterwards for its log and
        // grid. Firebird generators do not roll back, so a failed save leaves a gap in the
        // numbers.
        st.Prepare(QStringLiteral("select gen_id(GEN_IMPOSTO_DISPONIVEL_ID, 1) from RDB$DATABASE"));
        st.Execute();
        st.Fetch();
        r.ID = int(st.AsInt64(0));
        st.Close();
        st.Prepare(QStringLiteral(
            "insert into IMPOSTO_DISPONIVEL (ID, CLIENTEID, IMPOSTOID, ANOREFERENCIA, MESREFERENCIA, ORIGEM, AUTORIZADO, "
            "USUARIOID, RESIDUO_ANTERIOR, BASE_CALCULO, BASE_CALCULO_ACUMULADO, VALOR, ALIQUOTA, VALOR_MULTA, VALOR_JUROS, "
            "VALOR_TOTAL, RETIDO_FONTE, CODIGO_SERVICO, QUOTA, OBS, ATRASADO, VENCIMENTO, PERIODO_APURACAO, "
            "PAGAR_ATRASADO_ATE, ANEXOID) values (:ID, :CLIENTEID, :IMPOSTOID, :ANO, :MES, 'D', '1', :USUARIOID, "
            ":RESIDUO, :BASE, :BASEACUM, :VALOR, :ALIQUOTA, :MULTA, :JUROS, :TOTAL, :RETIDO, :CODSERV, :QUOTA, :OBS, "
            ":ATRASADO, :VENCIMENTO, :PERIODO, :PAGARATE, :ANEXOID)"));
    }
    // An invalid date is written as null, which manualTaxRead turns back into an invalid date.
    auto date = [&st](const QString &name, const QDate &d) {
        if (d.isValid())
            st.SetDate(name, d);
        else
            st.SetNull(name);
    };
    st.SetInt64(QStringLiteral("ID"), r.ID);
    st.SetInt64(QStringLiteral("CLIENTEID"), r.ClienteID);
    st.SetInt64(QStringLiteral("IMPOSTOID"), r.ImpostoID);
    st.SetInt64(QStringLiteral("ANO"), r.Ano);
    st.SetInt64(QStringLiteral("MES"), r.Mes);
    st.SetInt64(QStringLiteral("USUARIOID"), usuarioId);
    st.SetCurrency(QStringLiteral("RESIDUO"), r.Residuo);
    st.SetCurrency(QStringLiteral("BASE"), r.Base);
    st.SetCurrency(QStringLiteral("BASEACUM"), r.BaseAcumulada);
    st.SetCurrency(QStringLiteral("VALOR"), r.Valor);
    st.SetCurrency(QStringLiteral("ALIQUOTA"), r.Aliquota);
    st.SetCurrency(QStringLiteral("MULTA"), r.Multa);
    st.SetCurrency(QStringLiteral("JUROS"), r.Juros);
    st.SetCurrency(QStringLiteral("TOTAL"), r.Total);
    st.SetCurrency(QStringLiteral("RETIDO"), r.RetidoFonte);
    st.SetString(QStringLiteral("CODSERV"), r.CodigoServico);
    // The quota and notes are cut to the same lengths as in kManualTaxColumns, so a row is stored
    // alike whether inserted or changed.
    st.SetString(QStringLiteral("QUOTA"), r.Quota.left(1));
    st.SetString(QStringLiteral("OBS"), r.Obs.left(240));
    st.SetString(QStringLiteral("ATRASADO"), r.Atrasado ? QStringLiteral("T") : QStringLiteral("F"));
    date(QStringLiteral("VENCIMENTO"), r.Vencimento);
    date(QStringLiteral("PERIODO"), r.Periodo);
    date(QStringLiteral("PAGARATE"), r.PagarAte);
    if (r.AnexoID > 0)
        st.SetInt64(QStringLiteral("ANEXOID"), r.AnexoID);
    else
        st.SetNull(QStringLiteral("ANEXOID"));
    st.Execute();
    r.Origem = QStringLiteral("D");
}

// False means the row was already gone and nothing was deleted. The row passed must be as it was
// loaded, since it is compared with the stored one. The attachment, the tax, the protocol's record
// and the log line go through the one transaction, so the caller's commit or rollback covers them
// together.
bool ExcluiImpostoManual(TOrvIBTransaction *transaction, const TImpostoManual &r, const QString &titulo,
                         const QString &codigoCliente)
{
    if (!transaction->InTransaction())
        transaction->StartTransaction();
    {
        // Only while the row is stored as it was read; the lock keeps it so until the commit.
        FbStatement check(&transaction->Handle());
        // Firebird accepts "with lock" only on a plain select from a single table, so the
        // attachment is not joined here and its name and size take no part in the check.
        check.Prepare(manualTaxColumns() + QStringLiteral(" from IMPOSTO_DISPONIVEL IDP where IDP.ID = :ID with lock"));
        check.SetInt64(QStringLiteral("ID"), r.ID);
        check.Execute();
        if (!check.Fetch())
            return false; // deleted already
        const bool same = manualTaxSameAsRead(manualTaxRead(check), r);
        // The statement is closed before the refusal is raised; the lock belongs to the
        // transaction and outlasts it.
        check.Close();
        if (!same)
            RaiseRowDeleteRefused(QStringLiteral("IMPOSTO_DISPONIVEL: typed tax %1 changed by another transaction "
                                                 "since it was read; not deleted")
                                      .arg(r.ID));
    }
    if (r.AnexoID > 0 && dmTarvix)
        dmTarvix->Attachments().DeleteAttachment(r.AnexoID, transaction);
    FbStatement st(&transaction->Handle());
    st.Prepare(QStringLiteral("delete from IMPOSTO_DISPONIVEL where ID = :ID"));
    st.SetInt64(QStringLiteral("ID"), r.ID);
    st.Execute();
    // A tax in no protocol ends here. For the others the protocol has to be told which tax was
    // cancelled, and the values come from the row in memory because the stored one has just been
    // deleted.
    if (r.ProtocoloID <= 0)
        return true;
    TdmProtocolo recorder(transaction->DefaultDatabase());
    // The reference month is passed as its first day: month 3 of 2025 goes in as 01/03/2025.
    recorder.RecordCancelledTax(r.ProtocoloID, r.ImpostoID, r.Valor, r.Vencimento, QDate(r.Ano, r.Mes, 1), transaction);
    // The log line is filed under the protocol's ID, not the tax's, so it belongs to the
    // protocol's history. Without the data module the deletion still succeeds, just with no log
    // line.
    if (ClsDBDataModule)
        ClsDBDataModule->LogUserAction(
            transaction, QStringLiteral("Manutenção Protocolo Eletrônico"), QStringLiteral("frmManutencaoProtocolo"),
            QStringLiteral("O Imposto: ") + titulo + QStringLiteral(" foi excluído e cancelado com vencimento: ") +
                r.Vencimento.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(", ref.: ") + QString::number(r.Mes) +
                QLatin1Char('/') + QString::number(r.Ano) + QStringLiteral(", período apuração: ") +
                r.Periodo.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(", valor: ") + manualMoney(r.Valor) +
                QStringLiteral(", Protocolo: ") + QString::number(r.ProtocoloID) + QStringLiteral(", Cód.Emp: ") +
                codigoCliente,
            r.ProtocoloID);
    return true;
}

} // namespace tarvix
