#pragma once
// Money rounding, typed dates and amounts, month arithmetic and the Internet connection kind.
// The two schema tests on VERSAO live with the database layer.

#include <QDate>
#include <QDateTime>
#include <QString>

#include "platform/core/currency.h"

namespace tarvix {

// Half away from zero to the decimals, through the value's decimal text (2.675 gives 2.68).
Currency ArredondaValor(int decimals, double value);
// Half away from zero on the exact amount; decimals of 4 or more (or a zero value) change
// nothing; below -3 raises EInvalidArgument "RoundCurrency(,%d): invalid arg".
Currency RoundCurrency(int decimals, Currency value);
// "dd/mm/yyyy" or "dd/mm/yy" as yyyymmdd ("mm/yyyy" gives yyyymm); one-digit days and months
// count as if written with a zero in front. 0 when it does not convert.
int DataTextoParaInteiro(const QString &text);
// The amount with "." as decimal point, no thousands separators, no trailing zeros.
QString MoedaParaTextoPonto(Currency value);
// 0 none (or unknown), 2 LAN; the modem and proxy kinds cannot be told here.
int TipoConexaoInternet();
// "Sem Conexão", "Modem", "LAN", "Proxy", "Modem Ocupado"; empty for any other kind.
QString NomeConexaoInternet(int kind);

QDate PrimeiroDiaMes(const QDate &date);
QDate UltimoDiaMes(const QDate &date);
QDate PrimeiroDiaMes(const QDateTime &date);
QDate UltimoDiaMes(const QDateTime &date);
int AnoDaData(const QDate &date);
int MesDaData(const QDate &date);
int DiaDaData(const QDate &date);
QString SomenteDigitos(const QString &text);
// The text's digits read as hundredths (1.234,56 gives 1234.56); 0 without digits.
Currency TextoParaCentavos(const QString &text);

} // namespace tarvix
