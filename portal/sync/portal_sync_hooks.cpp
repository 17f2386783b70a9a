/*
 * Fills the callbacks of the main window and of the seam with lambdas that forward to the state
 * and thread functions of the synchronisations. A lambda that starts work looks at dmTarvix when
 * it is called, not when it is registered, and does nothing without it. Each start calls
 * ReadSyncSettings again, so a run or check works on its own copy of the options.
 */
#include "portal/sync/portal_sync_hooks.h"

#include <QApplication>
#include <QWidget>

#include "framework/log/orv_log.h"
#include "framework/log/orv_unit_log.h"
#include "platform/core/exception_message.h"
#include "portal/sync/sync_threads.h"
#include "registry/core/dm_tarvix.h"
#include "registry/core/portal_sync_seam.h"
#include "forms/menu/main_window_hooks.h"

namespace tarvix {

namespace {

const TOrvUnitLog syncHooksLog(QStringLiteral("portal_sync_hooks"));

QWidget *MainMenuWindow()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QLatin1String("frmMainMenu"))
            return widget;
    return nullptr;
}

} // namespace

TSyncSettings ReadSyncSettings(TdmTarvix &module)
{
    TSyncSettings settings;
    try {
        module.ReadOptions(settings.Option);
        module.ConfigureHttpClient(settings.Option, settings.Http);
    } catch (const std::exception &error) {
        syncHooksLog.Write(kLogError, QStringLiteral("ReadSyncSettings"), ExceptionMessage(error));
        // An error may come after part of the settings was filled, so both the options and the
        // HTTP part go back to their defaults. The timeout is set after this and so holds on
        // either path.
        settings = TSyncSettings();
    }
    // A download or query that hangs ends after two minutes; the next run tries again.
    settings.Http.TimeoutMs = 120000;
    return settings;
}

void RegisterPortalSyncHooks()
{
    TMainWindowHooks &hooks = MainWindowHooks();
    hooks.SincronizandoArquivos = [] { return SincronizandoArquivos(); };
    hooks.SincronizandoProtocolos = [] { return SincronizandoProtocolos(); };
    hooks.PararSincronizacoes = [](int ms) { PararSincronizacoes(ms); };
    hooks.StartProtocolSignatureCheck = [](const TBackgroundOptions &) {
        if (!dmTarvix)
            return;
        // Period 0, not forced; the result is dropped, since a run already going is as good as a
        // new one here.
        IniciarSincronizacaoProtocolos(ReadSyncSettings(*dmTarvix), 0, false);
    };
    TPortalSyncSeam &seam = PortalSyncSeam();
    seam.IniciarSincronizacaoProtocolos = [](int periodo, bool forcar) {
        // Spares reading the options while a run is going. The flag taken inside
        // IniciarSincronizacaoProtocolos still decides.
        if (SincronizandoProtocolos() || !dmTarvix)
            return false;
        return IniciarSincronizacaoProtocolos(ReadSyncSettings(*dmTarvix), periodo, forcar);
    };
    seam.SincronizandoProtocolos = [] { return SincronizandoProtocolos(); };
    seam.InicioSincronizacaoProtocolos = [] { return InicioSincronizacaoProtocolos(); };
    seam.TickCount = [] { return SyncTickCount(); };
    hooks.StartBounceCheck = [](const TBackgroundOptions &) {
        if (!dmTarvix)
            return;
        const TSyncSettings settings = ReadSyncSettings(*dmTarvix);
        // Owned by the main window: it lives as long as the window does.
        auto *check = new TdmChecarFalhaEmailsSMTPLW(MainMenuWindow());
        check->SetOptions(TBounceSettings{settings.Option, settings.Http});
    };
}

} // namespace tarvix
