/*
 * Builds the refusal text; the two-argument arg() fills %1 and %2 in one pass, so a "%2" inside
 * envio would stay as typed instead of being replaced by item.
 */
#include "registry/upload/upload_close_refusal.h"

namespace tarvix {

QString UploadCloseRefusalText(const QString &envio, const QString &item)
{
    return QStringLiteral("ATENÇÃO!\nEssa tela não pode ser fechada pois o processo de envio de %1\n"
                          "para web ainda não terminou.\n\nAguarde mais alguns minutos até o envio se completar, ou "
                          "caso\ndesejar realmente sair da tela, cancele os envios pelo item \"%2\" do menu "
                          "da lista:\nclique nela com o botão direito do mouse, ou tecle Shift+F10 com a lista em foco.")
        .arg(envio, item);
}

} // namespace tarvix
