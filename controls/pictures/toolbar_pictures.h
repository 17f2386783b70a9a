#pragma once
// The pictures of the main window's large toolbar buttons, painted here as the program paints
// its other pictures. Each comes in two lists: off (the button at rest, in greys) and lit (the
// button under the mouse, in colour); a button's icon holds the off picture as its normal mode
// and the lit one as its active mode, which a raised tool button shows while hovered.

#include <QIcon>
#include <QString>

namespace tarvix {

enum class TToolbarPicture {
    Importar,
    AutorizarImpostos,
    LancarImpostos,
    GerarProtocolo,
    Pesquisar,
    ExportarWeb,
    Arquivos,
    Processos,
};

// The side of the pictures on the toolbar.
inline constexpr int kToolbarPictureSize = 32;

// The picture's name in the two lists ("imgImportar", ...).
QString ToolbarPictureName(TToolbarPicture picture);
// Off (QIcon::Normal) and lit (QIcon::Active), at the toolbar's size and twice it.
QIcon ToolbarPicture(TToolbarPicture picture);

} // namespace tarvix
