#pragma once
// A Domínio company's employees, row by row, from the Domínio importer's employee query.

#include "payroll/employees/import/sefip.h"

namespace tarvix {

// Connects to the Domínio database anew, reads the company `codigoEmpresa` (codi_emp) and
// disconnects; every failure reaches the caller with the importer's Portuguese message.
void LerEmpregadosDominio(const QString &codigoEmpresa, const std::function<void(const TDominioLinha &)> &linha);

} // namespace tarvix
