#pragma once
// Sending the month's movement of e-Protocols again after their taxes changed. The portal
// library installs its movement upload window here (SetReenvioMovimento); without it the
// protocols go straight into the upload queue.

#include <functional>

#include <QList>
#include <QString>

class QWidget;

namespace tarvix {

struct TReenvioProtocolo {
    int Ano = 0;
    int Mes = 0;
    int ClienteID = 0;
    int ProtocoloID = 0;
    QString Codigo;
    QString Nome;
};

// `notificar`: the protocols' taxes changed, so the user must confirm having read that the
// client is to be told; a plain send again from the search window does not ask it.
using TReenvioMovimento =
    std::function<void(const QList<TReenvioProtocolo> &protocolos, QWidget *owner, bool notificar)>;
void SetReenvioMovimento(TReenvioMovimento handler);
// Queues every protocol through the installed window or the queue.
void ReenviaMovimento(const QList<TReenvioProtocolo> &protocolos, QWidget *owner, bool notificar = true);

} // namespace tarvix
