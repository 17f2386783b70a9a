#pragma once
// The due-date rules of the Asplan library. They differ from the program's calendar: the PIS,
// COFINS and non-cumulative rules have no special dates for 2020, and every IPI item (of the
// ten-day periods and fortnights too) falls due by the monthly rule. Business days and holidays
// are the program's (the client's state and city from the start record).

#include <QDate>

#include "registry/core/movement_import.h"

namespace tarvix::impordex {

QDate AdsVencimentoIPIMensal(int ano, int mes, const TInfoImportMov &cliente);
QDate AdsVencimentoPIS(int ano, int mes, const TInfoImportMov &cliente); // also COFINS
QDate AdsVencimentoNaoCumulativo(int ano, int mes, const TInfoImportMov &cliente);
QDate AdsVencimentoIRPJ(int ano, int mes, const TInfoImportMov &cliente); // also CSLL
QDate AdsVencimentoSimples(int ano, int mes, const TInfoImportMov &cliente);
QDate AdsVencimentoAntecipado(int ano, int mes, const TInfoImportMov &cliente); // IRPJ and CSLL
// The last day of the quarter's last month.
QDate AdsFimTrimestre(int ano, int mes);

} // namespace tarvix::impordex
