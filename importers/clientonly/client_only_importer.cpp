#include "importers/clientonly/client_only_importer.h"

#include "framework/data/schema_version_tests.h"
#include "framework/util/orvexception.h"
#include "platform/data/dataset.h"
#include "registry/core/dm_tarvix.h"

namespace tarvix {

QString Texto(TDataSet &linha, const char *coluna)
{
    return linha.FieldByName(QLatin1String(coluna))->AsString().toUpper();
}

std::vector<TClienteOrigem> TImportacaoSomenteCliente::LeClientes()
{
    if (!dmTarvix)
        RaiseOrvError(QStringLiteral("As opções do escritório não estão disponíveis."));
    dmTarvix->ReadOptions(Opcoes);
    const bool cae = ExisteVersaoBanco8(Database(), Transacao());
    struct Close {
        TImportacaoSomenteCliente *self;
        ~Close() { self->FecharConexao(); }
    } close{this};
    TDataSet *origem = AbrirConexao();
    std::vector<TClienteOrigem> clientes;
    for (origem->First(); !origem->Eof(); origem->Next())
        clientes.push_back(Mapeia(*origem, cae));
    return clientes;
}

} // namespace tarvix
