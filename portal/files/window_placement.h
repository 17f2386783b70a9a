#pragma once
// The file windows remember, per user, where they stood, their size and the sizes of the panes
// named here ("pnlPastas.Width"), as every window of the program keeps its placement.

#include <QStringList>

namespace tarvix {

class TClsForm;

// Called from the window's creation step (the storage exists from then on).
void KeepWindowPlacement(TClsForm *form, const QStringList &panes = {});

} // namespace tarvix
