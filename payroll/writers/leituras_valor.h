#pragma once
// The common readings of a payroll value (MOV_FOL.VALOR, a text) and the field shapes the
// event-file writers build their records with.

#include <QString>

#include "platform/core/currency.h"

namespace tarvix {

// A text read as a whole number (blanks around it allowed); 0 when it is not one.
int InteiroDe(const QString &texto);
// The value's digits as a 32-bit whole number; 0 without digits or when they do not fit.
int ValorD(const QString &valor);
// D as a quantity.
Currency Quantidade(const QString &valor);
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
// The hours of a value in the notation the user chose: centesimal or sexagesimal.
Currency Horas(const QString &valor, bool centesimal);
// The reading most layouts take: hours (type 2) in the given notation, the quantity (type 3),
// the amount (any other type).
Currency ValorDoTipo(int tipo, const QString &valor, bool centesimal);

// The event's code in the payroll software: CODIGO_EXPORT trimmed when it is neither empty nor
// exactly "S" or "N", else CODIGO trimmed.
QString CodigoEventoDe(const QString &codigo, const QString &codigoExport);

// The picture-mask formats ("#,##0.00", "00000000000.00"): "," decimal and "." thousands.
QString FormataMascara(const QString &mascara, Currency valor);
// The digits of FormataMascara.
QString DigitosMascara(const QString &mascara, Currency valor);
// The digits of FormataMascara in a zero-fit field of width n.
QString DigitosAjuste(const QString &mascara, Currency valor, int n);

// n zeros; n blanks.
QString Zeros(int n);
QString Brancos(int n);

// Field shapes of width n.
QString CampoNumero(const QString &texto, int n);      // whole number, zeros on the left
QString CampoDigitos(const QString &texto, int n);     // its digits as a whole number
QString CampoZeroEsquerda(const QString &texto, int n); // zeros on the left, never cut
QString CampoZeroAjuste(const QString &texto, int n);  // zeros on the left, cut to n
QString CampoEspacoEsquerda(const QString &texto, int n);
QString CampoEspacoDireita(const QString &texto, int n);

} // namespace tarvix
