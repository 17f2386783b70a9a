#pragma once
// The box of a save refused because another workstation changed what the window shows: the
// refusal's message, then "Deseja recarregar o registro agora?". Every window that saves over
// another workstation's change asks the same way; the refusal goes to the error log.

#include <QString>

namespace tarvix {

class ERecordChanged;

// Logs the refusal under the window's caption and asks; true when the user answered "Sim".
bool AskToReloadAfterRefusal(const QString &windowCaption, const ERecordChanged &changed);

} // namespace tarvix
