/*
 * Turns a reference year and month into a tax's due date. The due-date rules pick a nominal day,
 * some by comparing the month with cut-off periods, and then move it back or forward to a business
 * day for the given client. The quarter end is the exception: it is returned without that
 * adjustment. Nothing is kept between calls.
 */
#include "plugins/impordex/asplan_ads_calendar.h"

#include "framework/util/datecurrency.h"
#include "taxes/calendar/due_dates.h"

namespace tarvix::impordex {

namespace {

// Four digits of year and two of month, zero-padded, so that comparing strings follows the
// calendar: 2008 and 3 give "200803", which sorts before "200810".
QString Periodo(int ano, int mes) { return QStringLiteral("%1%2").arg(ano, 4, 10, QLatin1Char('0')).arg(mes, 2, 10, QLatin1Char('0')); }

// Day `dia` of the month after (ano, mes).
QDate DiaMesSeguinte(int ano, int mes, int dia) { return QDate(ano, mes, dia).addMonths(1); }

QDate UltimoDiaMesMais(int ano, int mes, int meses) { return UltimoDiaMes(QDate(ano, mes, 1).addMonths(meses)); }

// January gives 2, February 1 and March 0; for May it is 2 - 4 % 3 = 1.
int MesesAteFimTrimestre(int mes) { return 2 - (mes - 1) % 3; }

} // namespace

QDate AdsVencimentoIPIMensal(int ano, int mes, const TInfoImportMov &cliente)
{
    return DiaUtilAnterior(cliente, DiaMesSeguinte(ano, mes, Periodo(ano, mes) > QLatin1String("200810") ? 25 : 15));
}

QDate AdsVencimentoPIS(int ano, int mes, const TInfoImportMov &cliente)
{
    const QString p = Periodo(ano, mes);
    // From 200811 on, financial institutions stay on the 20th and the others move to the 25th.
    const int dia = p <= QLatin1String("200612")   ? 15
                    : p <= QLatin1String("200810") ? 20
                    : cliente.InstituicaoFinanceira ? 20
                                                    : 25;
    return DiaUtilAnterior(cliente, DiaMesSeguinte(ano, mes, dia));
}

QDate AdsVencimentoNaoCumulativo(int ano, int mes, const TInfoImportMov &cliente)
{
    const QString p = Periodo(ano, mes);
    const int dia = p <= QLatin1String("200612") ? 15 : p <= QLatin1String("200810") ? 20 : 25;
    return DiaUtilAnterior(cliente, DiaMesSeguinte(ano, mes, dia));
}

QDate AdsVencimentoIRPJ(int ano, int mes, const TInfoImportMov &cliente)
{
    return DiaUtilAnterior(cliente, UltimoDiaMesMais(ano, mes, 1));
}

QDate AdsVencimentoSimples(int ano, int mes, const TInfoImportMov &cliente)
{
    const QString p = Periodo(ano, mes);
    // Tested oldest first, so each test needs only its upper bound. Periods 200707 to 200912 are
    // the only ones moved back to a business day; the others move forward.
    if (p <= QLatin1String("200512"))
        return DiaUtilPosterior(cliente, DiaMesSeguinte(ano, mes, 10));
    if (p <= QLatin1String("200706"))
        return DiaUtilPosterior(cliente, DiaMesSeguinte(ano, mes, 20));
    if (p <= QLatin1String("200912"))
        return DiaUtilAnterior(cliente, DiaMesSeguinte(ano, mes, 15));
    return DiaUtilPosterior(cliente, DiaMesSeguinte(ano, mes, 20));
}

QDate AdsVencimentoAntecipado(int ano, int mes, const TInfoImportMov &cliente)
{
    // For February this is 1 + 1 months, so the last day of April before the adjustment.
    return DiaUtilAnterior(cliente, UltimoDiaMesMais(ano, mes, MesesAteFimTrimestre(mes) + 1));
}

QDate AdsFimTrimestre(int ano, int mes) { return UltimoDiaMesMais(ano, mes, MesesAteFimTrimestre(mes)); }

} // namespace tarvix::impordex
