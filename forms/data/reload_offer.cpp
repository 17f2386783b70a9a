/*
 * Writes a refused save to the error log, then asks whether to reload and reports the answer as a
 * bool.
 */
#include "forms/data/reload_offer.h"

#include "framework/data/cm_dataset.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/ui/orvmessage.h"

namespace tarvix {

bool AskToReloadAfterRefusal(const QString &windowCaption, const ERecordChanged &changed)
{
    // Without the data module nothing is logged, but the question is still asked.
    if (ClsDBDataModule)
        ClsDBDataModule->LogError(QStringLiteral("Tela: ") + windowCaption + QStringLiteral(" Gravação recusada: ") +
                                  changed.Message());
    return ShowMessageBox(QStringLiteral("Aviso"), changed.Message() + QStringLiteral("\n\nDeseja recarregar o registro agora?"),
                          BoxIcon::Warning, BoxButtons::YesNo, 1) == BoxResult::Yes;
}

} // namespace tarvix
