#pragma once
// What a panel shows of its caption: a caption wider than the panel shows its start with "…",
// and the whole caption is then the panel's tooltip (a description beside a key, a long name).

#include <QString>

namespace tarvix {

class TCmPanel;

// The caption as the panel draws it at its present width.
QString ShownCaption(const TCmPanel *panel);

} // namespace tarvix
