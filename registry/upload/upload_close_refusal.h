#pragma once
// The box of every upload window that refuses to close while its sends run: how to cancel them,
// through the list's menu opened by the mouse or by the keys (Shift+F10, controls/common/menu_keys.h).

#include <QString>

namespace tarvix {

// `envio` names what is sent ("movimento", "cadastro"); `item` is the list's menu item that
// cancels the sends.
QString UploadCloseRefusalText(const QString &envio, const QString &item = QStringLiteral("Cancelar envios"));

} // namespace tarvix
