/*
 * Streams one company's Domínio employees to a callback, through a data module made for this call
 * alone.
 */
#include "payroll/employees/import/leitor_dominio.h"

#include <memory>

#include "importers/dominio/dominio_employees.h"
#include "platform/data/fields.h"

namespace tarvix {

void LerEmpregadosDominio(const QString &codigoEmpresa, const std::function<void(const TDominioLinha &)> &linha)
{
    // The deleter closes the query and frees the module on each way out, a throw from the callback
    // included.
    std::unique_ptr<TdmImportacaoDominio, void (*)(TdmImportacaoDominio *)> dominio(
        TClsDataModule::Create<TdmImportacaoDominio>(nullptr), [](TdmImportacaoDominio *m) {
            m->FechaEmpregados();
            m->Free();
        });
    dominio->AbreEmpregados();
    TSqlSourceQuery *query = dominio->FOEMPREGADOS();
    query->Params().ParamByName(QStringLiteral("codi_emp")).SetAsString(codigoEmpresa);
    for (query->Open(); !query->Eof(); query->Next())
        linha([query](const QString &coluna) {
            // A column the query lacks reads as an invalid QVariant.
            const TField *field = query->FindField(coluna);
            return field ? field->Value() : QVariant();
        });
}

} // namespace tarvix
