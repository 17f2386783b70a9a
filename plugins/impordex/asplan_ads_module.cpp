/*
 * Sets up an importer run and reads its stored options, which both imports do before they open an
 * Asplan table.
 */
#include "plugins/impordex/asplan_ads_module.h"

#include "importers/core/sources/dbf_table.h"

namespace tarvix::impordex {

// The call is kept by reference and must outlive this object.
TdmImportacaoAsplanAds::TdmImportacaoAsplanAds(const plugin::TPluginCall &call) : call_(call), office_(call) {}

TdmImportacaoAsplanAds::~TdmImportacaoAsplanAds() = default;

void TdmImportacaoAsplanAds::LerOpcoesAsplan()
{
    const QString modulo = QStringLiteral("8");
    DirCadastro = office_.LerParametro(QStringLiteral("DIR_ASPLAN"), QString(), modulo);
    DirMovimento = office_.LerParametro(QStringLiteral("DIR_ASPLAN_MOV"), QString(), modulo);
    bool ok = false;
    // Blank or non-numeric text leaves ok false, so it falls back to 850, as do zero and negative
    // numbers.
    const int page = office_.LerParametro(QStringLiteral("ASPLAN_PAGINA_CODIGO"), QString(), modulo).trimmed().toInt(&ok);
    PaginaCodigo = ok && page > 0 ? page : 850;
}

} // namespace tarvix::impordex
