#pragma once
// Reopening a client's closed month on the portal ("tvx_dponline_reabre.php") and removing the
// local copy once the portal confirms.

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>

#include "registry/core/options.h"

namespace tarvix {

class TOrvIBTransaction;

enum class TResultadoReabertura { Sucesso, SenhaInvalida, Falha };

// The request's fields in order: clienteid, validation (upper-case MD5 of the export password
// and the ten-digit client id, over their Windows-1252 bytes), competencia, reaberto_em.
QList<QPair<QString, QString>> CamposReabertura(const QString &senhaExp, int clienteId, const QDate &competencia,
                                                const QDate &reabertoEm);

// Posts the request and reads the reply: "Sucesso" reopened, else "Senha" a wrong password,
// anything else (or no reply) a failure. Nothing local is touched here.
TResultadoReabertura PedirReabertura(const TOption &option, int clienteId, const QDate &competencia,
                                     const QDate &reabertoEm);

// Deletes the month's MOV_FOL and MOV_FOL_CLIENTE rows of the client in `transaction`.
void ExcluirApontamentoLocal(TOrvIBTransaction *transaction, int clienteId, const QDate &competencia);

} // namespace tarvix
