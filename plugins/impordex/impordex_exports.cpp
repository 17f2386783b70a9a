// The exports of libImpordex.so (plugins/include/tarvix_import_plugin.h). Each call connects,
// runs one import and lets nothing of it survive: the module, the connection and the holiday
// cache end with the call.

#include "framework/util/orvexception.h"
#include "plugins/common/plugin_call.h"
#include "plugins/impordex/asplan_ads_module.h"
#include "taxes/calendar/due_dates.h"

#define IMPORDEX_EXPORT extern "C" __attribute__((visibility("default")))

using tarvix::plugin::RunExport;
using tarvix::plugin::TPluginCall;

namespace {

// Frees the holiday cache however the run ends.
struct THolidayCache {
    ~THolidayCache() { tarvix::LiberaFeriados(); }
};

} // namespace

IMPORDEX_EXPORT int32_t ImportarCliente(const TarvixImportCall *call)
{
    return RunExport(call, [](const TPluginCall &c) {
        tarvix::impordex::TdmImportacaoAsplanAds module(c);
        module.ImportarCadastroClientes();
        if (!module.Importou)
            tarvix::RaiseOrvError(QStringLiteral("Nenhum cliente foi importado do cadastro do Asplan (CadCli.DBF)."));
    });
}

IMPORDEX_EXPORT int32_t ImportaAsplan_Movimento(const TarvixImportCall *call)
{
    return RunExport(call, [](const TPluginCall &c) {
        tarvix::impordex::TdmImportacaoAsplanAds module(c);
        THolidayCache cache;
        tarvix::LiberaFeriados();
        tarvix::CarregaFeriados(module.Office().Database());
        module.ImportarMovimentoAsplan(c.Info());
    });
}
