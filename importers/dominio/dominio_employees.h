#pragma once
// A company's employees in the Domínio database, with the dismissal date of their termination
// record when there is one, in employee-number order:
//
//     std::unique_ptr<TdmImportacaoDominio> dominio(TClsDataModule::Create<TdmImportacaoDominio>(nullptr));
//     dominio->AbreEmpregados();
//     dominio->FOEMPREGADOS()->Params().ParamByName(QStringLiteral("codi_emp")).SetAsString(companyCode);
//     for (dominio->FOEMPREGADOS()->Open(); !dominio->FOEMPREGADOS()->Eof(); dominio->FOEMPREGADOS()->Next())
//         ... FieldByName("demissao"), FieldByName("i_empregados"), every column of bethadba.foempregados
//     dominio->FechaEmpregados();
//
// Every error (options, data source, connection, query) reaches the caller as an Exception with
// a Portuguese message.

#include <QString>

#include "importers/dominio/dominio_importer.h"

namespace tarvix {

// The statement of FOEMPREGADOS; its one parameter is codi_emp, the company number.
QString DominioEmpregadosSQL();

} // namespace tarvix
