/*
 * Works out a client's deadline and status for a month from plain values, with no database access.
 * CalcularStatus tests its cases in order and the first match wins; its open or closed decision
 * rests on PrazoAviso, not on PrazoApontamento. PodeMarcar then takes the resulting code.
 */
#include "payroll/apontamento/apontamento_status.h"

#include "platform/core/formats.h"

namespace tarvix {

QDate PrazoApontamento(const QDate &competencia, int diaLimite)
{
    if (diaLimite < 1)
        return {};
    const QDate first(competencia.year(), competencia.month(), 1);
    const int last = first.daysInMonth();
    if (diaLimite <= last)
        return first.addDays(diaLimite - 1);
    // A limit of 30 in February 2005 gives 28/02/2005.
    if (diaLimite <= 31)
        return first.addDays(last - 1);
    const QDate next = first.addMonths(1);
    // A limit of 35 for January 2005 gives 04/02/2005, and 62 stops at 28/02/2005.
    return next.addDays(qMin(diaLimite - 31, next.daysInMonth()) - 1);
}

QDate PrazoAviso(const QDate &competencia, int diaLimite)
{
    if (diaLimite < 1 || !competencia.isValid())
        return {};
    const QDate first(competencia.year(), competencia.month(), 1);
    // This date never leaves the month: a limit of 35 in April gives 30/04, where PrazoApontamento
    // gives 04/05.
    return first.addDays(qMin(diaLimite, first.daysInMonth()) - 1);
}

TStatus CalcularStatus(const TDadosStatus &dados, const QDate &agora)
{
    if (dados.Utiliza != u"S")
        return {-1, QStringLiteral("Cliente não configurado.")};
    if (dados.DownConfirmado != u"S")
        return {0, QStringLiteral("Sincronização não realizada.")};
    if (dados.Inicio.isValid() && agora < dados.Inicio)
        return {1, QStringLiteral("Liberação de apontamento prevista para ") +
                       dados.Inicio.toString(QStringLiteral("dd/MM/yyyy")) + QLatin1Char('.')};
    // Tested before the deadline, so a month closed by a user keeps code 3 after the day has
    // passed.
    if (dados.EnvioPorId > 0)
        return {3, QStringLiteral("Apontamento fechado por [") + dados.Usuario + QLatin1Char('-') + dados.Email +
                       QStringLiteral("].")};
    const QDate aviso = PrazoAviso(dados.Competencia, dados.DiaLimite);
    // The deadline day itself still counts as open.
    if (aviso.isValid() && agora <= aviso)
        return {2, QStringLiteral("Atenção! O cliente tem até o dia ") + aviso.toString(QStringLiteral("dd/MM/yyyy")) +
                       QStringLiteral(" para realizar o apontamento.")};
    return {4, QStringLiteral("Apontamento fechado automaticamente pelo sistema.")};
}

bool PodeMarcar(int status, int funcionariosApontados)
{
    return (status == 3 || status == 4) && funcionariosApontados > 0;
}

QString MesPorExtenso(const QDate &date)
{
    return FormatSettings().LongMonthNames.value(date.month() - 1) + QStringLiteral(" de ") +
           QString::number(date.year());
}

} // namespace tarvix
