#pragma once
// Value rules that several source systems' client mappings share, and the row being built.

#include <QString>

#include "importers/core/family/importer_family.h"

namespace tarvix {

// Adds a CLIENTE column (NOME and CODIGO go to their own members).
void Coluna(TClienteOrigem &cliente, const QString &nome, const QString &valor);

// Digits longer than 11 filled on the left with "0" to 14, others to 11; 14 or more unchanged.
QString LarguraCnpjCpf(const QString &digitos);
// The digits filled on the left with "0" to 8 and written "99999-999" (further digits dropped).
QString FormataCEP(const QString &texto);
// A whole number written without leading zeros ("01" gives "1"); "0" when it is none.
QString InteiroSemZeros(const QString &digitos);
// Fewer than 10 digits: all of them and no DDD; otherwise the first two as the DDD (without
// leading zeros) and the rest as the number.
void SeparaTelefone(const QString &texto, QString &ddd, QString &numero);
// Fewer than 9 digits: all of them and no DDD; otherwise the last 8 as the number and the
// digits before them as the DDD (without leading zeros).
void SeparaTelefoneOitoDigitos(const QString &texto, QString &ddd, QString &numero);

} // namespace tarvix
