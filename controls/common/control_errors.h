#pragma once
// The error box of the controls ("Property LookUpFunction not Assigned", a value the field
// refused while the user left the control), shown through the message facade.

#include <QString>

namespace tarvix {

void ShowControlError(const QString &message);

} // namespace tarvix
