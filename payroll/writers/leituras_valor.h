#pragma once
// The common readings of a payroll value (MOV_FOL.VALOR, a text) and the field shapes the
// event-file writers build their records with.

#include <QString>

#include "platform/core/currency.h"

namespace tarvix {

// The value's digits as a 32-bit whole number; 0 without digits or when they do not fit.
int ValorD(const QString &valor);
// D ÷ 100: an amount (1.234,56 gives 1234.56) or a percentage.
Currency ValorMonetario(const QString &valor);
// HorasDe / MinutosDe: the parts before and after the first ":" read as whole numbers (0 when
// not one); without a ":" both are 0.
int HorasDe(const QString &valor);
int MinutosDe(const QString &valor);
// H + M/60 and H + M/100, the fraction rounded to four then two decimals (halves away from 0).
Currency HorasCentesimais(const QString &valor);
Currency HorasSexagesimais(const QString &valor);
// H × 60 + M.
int MinutosTotais(const QString &valor);

// The event's code in the payroll software: CODIGO_EXPORT trimmed when it is neither empty nor
// exactly "S" or "N", else CODIGO trimmed.
QString CodigoEventoDe(const QString &codigo, const QString &codigoExport);

// The picture-mask formats ("#,##0.00", "00000000000.00"): "," decimal and "." thousands.
QString FormataMascara(const QString &mascara, Currency valor);
// The digits of FormataMascara.
QString DigitosMascara(const QString &mascara, Currency valor);

// Field shapes of width n.
QString CampoNumero(const QString &texto, int n);      // whole number, zeros on the left
QString CampoDigitos(const QString &texto, int n);     // its digits as a whole number
QString CampoZeroEsquerda(const QString &texto, int n); // zeros on the left, never cut
QString CampoZeroAjuste(const QString &texto, int n);  // zeros on the left, cut to n
QString CampoEspacoEsquerda(const QString &texto, int n);
QString CampoEspacoDireita(const QString &texto, int n);

} // namespace tarvix
