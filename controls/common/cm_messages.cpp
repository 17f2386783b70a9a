/*
 * Translates Qt key codes into Windows virtual key codes with a fixed switch; both Enter keys give
 * 13, so a receiver cannot tell them apart.
 */
#include "controls/common/cm_messages.h"

#include <QCoreApplication>

namespace tarvix {

int VirtualKeyOf(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Tab: return 9;
    default: return 0;
    }
}

} // namespace tarvix
