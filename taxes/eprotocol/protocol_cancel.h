#pragma once
// Cancelling an e-Protocol in the database: each authorised tax becomes an IMPOSTO_CANCELADO
// row (REFERENCIA the first day of its reference month), the protocol is marked with who, when
// and why, its taxes leave IMPOSTO_DISPONIVEL and a user-log row is written, all in the
// caller's transaction (the caller commits, or rolls back on an error).

#include <QString>

#include "framework/util/orvexception.h"

namespace tarvix {

class TOrvIBTransaction;

// The most characters of a reason kept; a reason needs more than kMotivoMinimo characters.
constexpr int kMotivoMaximo = 255;
constexpr int kMotivoMinimo = 10;
bool MotivoCancelamentoValido(const QString &motivo);

// The protocol as the upload queue needs it after the cancellation.
struct TProtocoloCancelado {
    int ProtocoloID = 0;
    int ClienteID = 0;
    QString Codigo;
    QString Nome;
    int Ano = 0;
    int Mes = 0;
};

// The protocol was cancelled already (by another workstation, since the window read it).
class EProtocoloJaCancelado : public EOrvException {
public:
    using EOrvException::EOrvException;
    QString ClassName() const override { return QStringLiteral("EProtocoloJaCancelado"); }
};

// Takes the protocol first (only while it is not cancelled), then records its taxes. Raises
// EProtocoloJaCancelado (naming who cancelled it and when) for a protocol cancelled already,
// before anything is written, EOrvException for an unknown protocol, and passes database errors
// on; nothing is committed here.
TProtocoloCancelado CancelaProtocolo(TOrvIBTransaction *transaction, int protocoloId, const QString &motivo,
                                     int usuarioId);

} // namespace tarvix
