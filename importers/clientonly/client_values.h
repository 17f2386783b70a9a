#pragma once
// Value rules that several source systems' client mappings share, and the row being built.

#include <QString>

#include "importers/core/family/client_fields.h"
#include "importers/core/family/importer_family.h"

namespace tarvix {

// Adds a CLIENTE column (NOME and CODIGO go to their own members).
void Coluna(TClienteOrigem &cliente, const QString &nome, const QString &valor);

// A whole number written without leading zeros ("01" gives "1"); "0" when it is none.
QString InteiroSemZeros(const QString &digitos);
// Fewer than 10 digits: all of them and no DDD; otherwise the first two as the DDD (without
// leading zeros) and the rest as the number.
void SeparaTelefoneDDD(const QString &texto, QString &ddd, QString &numero);
// The last 8 digits as the number and those before as the DDD: SeparaTelefone of the Alterdata
// importer (importers/alterdata), which the mappings here share.

} // namespace tarvix
