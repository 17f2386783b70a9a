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

using TReenvioMovimento = std::function<void(const QList<TReenvioProtocolo> &protocolos, QWidget *owner)>;
void SetReenvioMovimento(TReenvioMovimento handler);
// Queues every protocol, with notification, through the installed window or the queue.
void ReenviaMovimento(const QList<TReenvioProtocolo> &protocolos, QWidget *owner);

} // namespace tarvix
