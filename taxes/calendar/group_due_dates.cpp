/*
 * Computes a due date per group from two tables. The constructor reads the month's recorded dates
 * and the rules into memory; DoCliente then merges them per client in memory, passing the client
 * to the business-day functions. VencimentosGrupos does both for a single client, so a run over
 * many should keep one TVencimentosGruposMes object instead.
 */
#include "taxes/calendar/group_due_dates.h"

#include "framework/data/orv_ib_transaction.h"
#include "platform/fb/fb_statement.h"
#include "taxes/calendar/due_dates.h"

namespace tarvix {

QDate VencimentoRegraGrupo(int ano, int mes, int diaVencimento, int mesVencimento, int diaUtil,
                           const TInfoImportMov &cliente)
{
    // An impossible ano or mes makes this date invalid, daysInMonth then gives 0, and the d <= 0
    // test returns an invalid date just as for a zero day. Day 31 for April with mesVencimento 1
    // is first cut to 30, so the result is 30 May, not 31 May.
    const QDate first(ano, mes, 1);
    const int d = qMin(diaVencimento, first.daysInMonth());
    if (d <= 0 || (mesVencimento != 1 && mesVencimento != 2))
        return {};
    const QDate target = first.addMonths(mesVencimento);
    QDate date(target.year(), target.month(), qMin(d, target.daysInMonth()));
    // Any other diaUtil leaves the date where it fell, even on a holiday.
    if (diaUtil == 1)
        date = DiaUtilPosterior(cliente, date);
    else if (diaUtil == 2)
        date = DiaUtilAnterior(cliente, date);
    return date;
}

QMap<int, QDate> VencimentosGrupos(TOrvIBTransaction *transaction, TGrupoVencimento kind, int ano, int mes,
                                   const TInfoImportMov &cliente)
{
    return TVencimentosGruposMes(transaction, kind, ano, mes).DoCliente(cliente);
}

TVencimentosGruposMes::TVencimentosGruposMes(TOrvIBTransaction *transaction, TGrupoVencimento kind, int ano, int mes)
    : ano_(ano), mes_(mes)
{
    if (!transaction->InTransaction())
        transaction->StartTransaction();
    const bool cae = kind == TGrupoVencimento::CAE;
    FbStatement st(&transaction->Handle());
    st.Prepare(&transaction->Handle(),
               cae ? QStringLiteral("select CODIGO_GRUPO_CAE, VENCIMENTO from VENCIMENTO_CAE "
                                    "where ANOREFERENCIA = :ANO and MESREFERENCIA = :MES")
                   : QStringLiteral("select CODIGO_GRUPO_ISS, VENCIMENTO from VENCIMENTO_ISS "
                                    "where ANOREFERENCIA = :ANO and MESREFERENCIA = :MES"));
    st.SetInt64(0, ano);
    st.SetInt64(1, mes);
    st.Execute();
    // A row whose VENCIMENTO is null is skipped, so that the group still falls back to its rule in
    // DoCliente.
    while (st.Fetch())
        if (!st.IsNull(1))
            doMes_.insert(int(st.AsInt64(0)), st.AsDate(1));
    st.Close();
    st.Prepare(&transaction->Handle(),
               cae ? QStringLiteral("select CODIGO_GRUPO_CAE, DIA_VENCIMENTO, MES_VENCIMENTO, DIA_UTIL from GRUPO_CAE")
                   : QStringLiteral("select CODIGO_GRUPO_ISS, DIA_VENCIMENTO, MES_VENCIMENTO, DIA_UTIL from GRUPO_ISS"));
    st.Execute();
    while (st.Fetch())
        regras_.push_back({int(st.AsInt64(0)), int(st.AsInt64(1)), int(st.AsInt64(2)), int(st.AsInt64(3))});
    st.Close();
}

QMap<int, QDate> TVencimentosGruposMes::DoCliente(const TInfoImportMov &cliente) const
{
    // Starting from the recorded dates makes them win: a rule only fills a code still absent.
    // Working on a copy keeps doMes_ unchanged for the next client.
    QMap<int, QDate> dates = doMes_;
    for (const Regra &regra : regras_) {
        if (dates.contains(regra.Codigo))
            continue;
        const QDate date = VencimentoRegraGrupo(ano_, mes_, regra.Dia, regra.Meses, regra.DiaUtil, cliente);
        if (date.isValid())
            dates.insert(regra.Codigo, date);
    }
    return dates;
}

} // namespace tarvix
