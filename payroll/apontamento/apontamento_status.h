#pragma once
// The rules of the "Apontamento Folha" list: a client's deadline for the month, its status
// and whether its row may be ticked.

#include <QDate>
#include <QString>

namespace tarvix {

struct TStatus {
    int Codigo = 0;
    QString Texto;
};

// Day n of the month (n ≤ its last day); the last day (n up to 31); day n - 31 of the next month
// (limited to that month's length) above 31. An invalid date for n below 1.
QDate PrazoApontamento(const QDate &competencia, int diaLimite);

struct TDadosStatus {
    QString Utiliza;        // APONTAMENTO_UTILIZA
    QString DownConfirmado; // DOWN_CONFIRMADO
    QDate Inicio;           // APONTAMENTO_INICIO
    int EnvioPorId = 0;     // ENVIO_POR_ID (0 when empty)
    QString Usuario, Email; // the portal user who closed the month
    QDate Competencia;      // first day of the reference month
    int DiaLimite = 0;      // APONTAMENTO_DIA_LIMITE (0 when empty)
};

// The day the portal's warning names: day min(n, last day) of the reference month; invalid for
// n below 1.
QDate PrazoAviso(const QDate &competencia, int diaLimite);

// -1 not configured, 0 not synced, 1 not released yet, 2 still open on the portal (downloaded,
// closed by no user, and `agora` not after the warning's day: not closed, not exportable),
// 3 closed by a portal user, 4 closed by the portal once that day passed (or with no valid
// deadline); `agora` is the server date read when the window opened.
TStatus CalcularStatus(const TDadosStatus &dados, const QDate &agora);

// A row keeps its tick only when closed (3 or 4) and with employees' values.
bool PodeMarcar(int status, int funcionariosApontados);

// "Janeiro de 2005".
QString MesPorExtenso(const QDate &date);

} // namespace tarvix
