#include "portal/portal_windows.h"

#include <QApplication>

#include "forms/core/form.h"
#include "forms/menu/feature_windows.h"
#include "forms/menu/main_window_hooks.h"
#include "framework/log/orv_log.h"
#include "framework/log/orv_unit_log.h"
#include "platform/core/exception_message.h"
#include "portal/files/frm_anexos.h"
#include "portal/files/portal_file_deleter.h"
#include "portal/invoices/frm_visualizar_lote_fatura.h"
#include "portal/manyclients/frm_arquivo_empresas.h"
#include "portal/processes/frm_exportar_processo.h"
#include "portal/queue/upload_center.h"
#include "portal/sync/portal_sync_hooks.h"
#include "portal/windows/frm_exportar_cadastro_fila.h"
#include "portal/windows/frm_exportar_movimento_fila.h"
#include "registry/core/dm_tarvix.h"
#include "registry/processes/process_upload.h"
#include "taxes/eprotocol/movement_resend.h"

namespace tarvix {

namespace {

const TOrvUnitLog portalLog(QStringLiteral("portal_windows"));

// The settings of every send, read from the office options of the main data module.
TPortalSettings ReadPortalSettings(TdmTarvix &module)
{
    TPortalSettings settings;
    settings.Versao = PortalProgramVersion();
    try {
        module.ReadOptions(settings.Option);
        module.ConfigureHttpClient(settings.Option, settings.Http);
        settings.TaxLimit = module.GetTaxAttachmentLimit();
        settings.FileLimit = module.GetFileAttachmentLimit();
    } catch (const std::exception &error) {
        // Without options the queue refuses every item, as it does for a portal not configured.
        portalLog.Write(kLogError, QStringLiteral("ReadPortalSettings"), ExceptionMessage(error));
        settings.Option = TOption();
    }
    // A send has no overall time limit: the queue's stall rule takes a hung send back.
    settings.Http.TimeoutMs = 0;
    return settings;
}

// Central Upload is the office's one queue, made once for the program: the one made is the one shown
// (as "Mostrar" shows it), and it stays.
[[maybe_unused]] const bool uploadCenterKindsRecorded =
    (RecordWindowKinds(&TfrmUploadCenter::staticMetaObject,
                       [](const std::function<void(QWidget *)> &each) {
                           if (auto *center = dynamic_cast<TfrmUploadCenter *>(&UploadQueue()))
                               each(center);
                       }),
     true);

} // namespace

void RegisterPortalWindows()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    SetUploadQueueFactory([](TdmTarvix &module) -> std::unique_ptr<IUploadQueue> {
        return std::unique_ptr<IUploadQueue>(
            MakeWindow<TfrmUploadCenter>([&module] { return ReadPortalSettings(module); }));
    });
    RegisterFeatureWindow(QStringLiteral("TfrmExportarCadastroFila"), FormClassOf<TfrmExportarCadastroFila>());
    RegisterFeatureWindow(QStringLiteral("TfrmExportarMovimentoFila"), FormClassOf<TfrmExportarMovimentoFila>());
    RegisterFeatureWindow(QStringLiteral("TfrmAnexos"), FormClassOf<TfrmAnexos>());
    RegisterFeatureWindow(QStringLiteral("TfrmArquivoEmpresas"), FormClassOf<TfrmArquivoEmpresas>());
    RegisterFeatureWindow(QStringLiteral("TfrmVisualizarLoteFatura"), FormClassOf<TfrmVisualizarLoteFatura>());
    // The main data module exists once the registry's start-up steps ran.
    StartupModuleSteps().push_back([](QObject *) { InstallPortalFileDeleter(); });
    SetProcessUploader(UploadProcessWithProgress);
    MainWindowHooks().ShowUploadQueue = [] { UploadQueue().MostraJanela(); };
    MainWindowHooks().CloseUploadQueue = [] {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (widget->objectName() == QLatin1String("frmUploadCenter"))
                widget->close();
    };
    RegisterPortalSyncHooks();
    // The tax windows send changed e-Protocols again through the movement upload window.
    SetReenvioMovimento([](const QList<TReenvioProtocolo> &protocolos, QWidget *owner, bool notificar) {
        TFormPtr<TfrmExportarMovimentoFila> form(CreateForm<TfrmExportarMovimentoFila>(owner));
        for (const TReenvioProtocolo &p : protocolos)
            form->EnqueueMovementUpload(p.Ano, p.Mes, notificar, p.Nome, p.Codigo, p.ClienteID, p.ProtocoloID);
        form->ShowModal();
    });
}

} // namespace tarvix
