/*
 * Registers the client-only importers with the family, each under its class name and with a
 * factory that creates it for a given owner.
 */
#include "importers/clientonly/client_only_importer.h"
#include "importers/clientonly/file_and_odbc_members.h"
#include "importers/clientonly/firebird_members.h"

namespace tarvix {

namespace {

// The class is a template argument because the factory lambda captures nothing. The name is passed
// separately, so each call below must pair it with the right class.
template <class T>
void ClientOnlyMember(const char *className)
{
    RegisterImportador(
        QLatin1String(className), [](QObject *owner) -> TImportador * { return TClsDataModule::Create<T>(owner); },
        false);
}

} // namespace

void RegisterClientOnlyImporters()
{
    ClientOnlyMember<TdmImportacaoSuperSoft>("TdmImportacaoSuperSoft");
    ClientOnlyMember<TdmImportacaoControllerPlus>("TdmImportacaoControllerPlus");
    ClientOnlyMember<TdmImportacaoMastermaq>("TdmImportacaoMastermaq");
    ClientOnlyMember<TdmImportacaoFolhaMatic>("TdmImportacaoFolhaMatic");
    ClientOnlyMember<TdmImportacaoQuestor>("TdmImportacaoQuestor");
    ClientOnlyMember<TdmImportacaoFortes>("TdmImportacaoFortes");
    ClientOnlyMember<TdmImportacaoCordilheira>("TdmImportacaoCordilheira");
    ClientOnlyMember<TdmImportacaoAthenas>("TdmImportacaoAthenas");
}

} // namespace tarvix
