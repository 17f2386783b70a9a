/*
 * Shows a message in an error box titled "Erro" with an OK button.
 */
#include "controls/common/control_errors.h"

#include "framework/ui/orvmessage.h"

namespace tarvix {

void ShowControlError(const QString &message)
{
    ShowMessageBox(QStringLiteral("Erro"), message, BoxIcon::Error, BoxButtons::Ok);
}

} // namespace tarvix
