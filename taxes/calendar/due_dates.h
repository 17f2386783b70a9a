#pragma once
// The due-date calendar: Easter and the movable holidays, the national holidays, the office's
// state, city and general holidays (FERIADO, cached once per run), business days back and
// forward, and one due-date rule per tax as the law set it for each period.
//
// The client context is a TInfoImportMov, of which only UF, Cidade and InstituicaoFinanceira
// are read. Dates are QDate; a rule that cannot build its date raises Exception.

#include <QDate>
#include <QList>
#include <QString>

#include "registry/core/movement_import.h"

namespace tarvix {

class TOrvIBDatabase;

QDate CalculaPascoa(int ano);
// 1 Easter − 50, 2 Ash Wednesday (Easter − 46), 3 Good Friday (Easter − 2), 4 Corpus Christi
// (Easter + 60); any other kind gives Easter itself.
QDate DataFeriadoMovel(int ano, int tipo);
bool MesmaData(const QDate &a, const QDate &b);
// Accented Latin-1 letters to their plain letter (Ý, ý and ÿ stay).
QString RemoveAcentos(const QString &texto);
// Trimmed, upper case, without accents: how state and city names are compared.
QString NormalizaNomeLocal(const QString &texto);

// One holiday of the office (FERIADO): TIPO 1 state, 2 city, 3 everywhere.
struct TFeriado {
    QDate DATA;
    int TIPO = 0;
    QString UF;     // at most 2 characters
    QString CIDADE; // at most 40 characters
};

// Loads the office's holidays once per run (later calls do nothing). The list is read whole
// before it takes effect: a failed read raises and leaves no partial list behind.
void CarregaFeriados(TOrvIBDatabase *database);
// Frees the list; the next CarregaFeriados reads the table again.
void LiberaFeriados();
// Sets the list directly (tests, and callers that already hold the rows).
void DefineFeriados(const QList<TFeriado> &feriados);
bool FeriadosCarregados();

// National holidays (fixed and movable; 20 November from 2024), then the office's holidays
// that apply to the client's state or city, or everywhere.
bool EhFeriado(const TInfoImportMov &cliente, const QDate &data);
bool EhDiaUtil(const TInfoImportMov &cliente, const QDate &data);
QDate DiaUtilAnterior(const TInfoImportMov &cliente, const QDate &data);
QDate DiaUtilPosterior(const TInfoImportMov &cliente, const QDate &data);

// ---- due-date rules (ano/mes: the reference period)
QDate VencimentoIPIDecendio1(int ano, int mes, const TInfoImportMov &cliente);
QDate VencimentoIPIDecendio2(int ano, int mes, const TInfoImportMov &cliente);
QDate VencimentoIPIDecendio3(int ano, int mes, const TInfoImportMov &cliente);
QDate VencimentoPIS(int ano, int mes, const TInfoImportMov &cliente);
QDate VencimentoCOFINS(int ano, int mes, const TInfoImportMov &cliente);
// quota: 2 or 3 for the quota kinds, anything else the single payment.
QDate VencimentoIRPJ(int ano, int mes, const TInfoImportMov &cliente, int quota);
QDate VencimentoCSLL(int ano, int mes, const TInfoImportMov &cliente, int quota);
QDate VencimentoIRPJLucroReal(int ano, int mes, const TInfoImportMov &cliente);
QDate VencimentoCSLLLucroReal(int ano, int mes, const TInfoImportMov &cliente);
QDate VencimentoSimples(int ano, int mes, const TInfoImportMov &cliente);
QDate VencimentoIPIMensal(int ano, int mes, const TInfoImportMov &cliente);
// opcao: true unless the office option GPS_CONT is "T".
QDate VencimentoINSS(int ano, int mes, const TInfoImportMov &cliente, bool opcao);
QDate VencimentoIPIQuinzena1(int ano, int mes, const TInfoImportMov &cliente);
QDate VencimentoIPIQuinzena2(int ano, int mes, const TInfoImportMov &cliente);
QDate VencimentoPISNaoCumulativo(int ano, int mes, const TInfoImportMov &cliente);
QDate VencimentoCOFINSNaoCumulativo(int ano, int mes, const TInfoImportMov &cliente);
QDate VencimentoIRPJAntecipado(int ano, int mes, const TInfoImportMov &cliente);
QDate VencimentoCSLLAntecipado(int ano, int mes, const TInfoImportMov &cliente);
// opcao: true, except for a payment regime other than "C" where the importer knows it.
QDate VencimentoIRRFSalario(int ano, int mes, const TInfoImportMov &cliente, bool opcao);
QDate VencimentoIRRFProLabore(int ano, int mes, const TInfoImportMov &cliente, bool opcao);
QDate VencimentoContribuicaoReceitaBruta(int ano, int mes, const TInfoImportMov &cliente);

// The rule of a tax id: `opcao` is the quota kind for 6 and 7 and the boolean option (non-zero
// = true) for 14, 23 and 24. Taxes without a rule (11, 13, 27, 28 and the office's own) give
// an invalid date: their dates come from the due-date groups or from the source system.
QDate VencimentoImposto(int impostoId, int ano, int mes, const TInfoImportMov &cliente, int opcao);
bool TemRegraVencimento(int impostoId);

} // namespace tarvix
