/*
 * Sends protocols again through one replaceable handler, with the upload queue as the fallback.
 */
#include "taxes/eprotocol/movement_resend.h"

#include <QDate>

#include "registry/core/upload_queue.h"

namespace tarvix {

namespace {

TReenvioMovimento &reenvioHandler()
{
    static TReenvioMovimento handler;
    return handler;
}

} // namespace

void SetReenvioMovimento(TReenvioMovimento handler)
{
    reenvioHandler() = std::move(handler);
}

void ReenviaMovimento(const QList<TReenvioProtocolo> &protocolos, QWidget *owner, bool notificar)
{
    if (protocolos.isEmpty())
        return;
    if (reenvioHandler()) {
        reenvioHandler()(protocolos, owner, notificar);
        return;
    }
    // The queue gets the month as the text of its first day: year 2024 and month 3 give
    // "01/03/2024". On this path owner and notificar have no effect.
    for (const TReenvioProtocolo &p : protocolos)
        UploadQueue().AdicionaProtocolo(QDate(p.Ano, p.Mes, 1).toString(QStringLiteral("dd/MM/yyyy")), p.Codigo,
                                        p.ProtocoloID, p.ClienteID, p.Nome);
}

} // namespace tarvix
