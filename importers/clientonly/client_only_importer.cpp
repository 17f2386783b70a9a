/*
 * Reads a client-only source from first row to last and returns its clients in that order. The
 * derived importer opens the source and maps the rows, while a parallel list records where each
 * row came from for later messages.
 */
#include "importers/clientonly/client_only_importer.h"

#include <QDir>

#include "framework/data/schema_version_tests.h"
#include "framework/util/orvexception.h"
#include "importers/core/sources/dbf_table.h"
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
    // Declared before the source is opened, so FecharConexao also runs when opening or mapping
    // throws, and must accept a half-opened source.
    struct Close {
        TImportacaoSomenteCliente *self;
        ~Close() { self->FecharConexao(); }
    } close{this};
    origens_.clear();
    TDataSet *origem = AbrirConexao();
    const auto *tabela = qobject_cast<const TDbfTable *>(origem);
    std::vector<TClienteOrigem> clientes;
    for (origem->First(); !origem->Eof(); origem->Next()) {
        clientes.push_back(Mapeia(*origem, cae));
        // Appended after the client, so both lists share indexes and size() counts from 1.
        origens_ << (tabela ? QStringLiteral("Arquivo \"%1\", registro %2")
                                  .arg(QDir::toNativeSeparators(tabela->FileName()))
                                  .arg(tabela->LastRecordRead())
                            : QStringLiteral("Registro %1 da origem").arg(clientes.size()));
    }
    return clientes;
}

// An index out of range gives an empty text.
QString TImportacaoSomenteCliente::OrigemDoCliente(int indice) const { return origens_.value(indice); }

} // namespace tarvix
