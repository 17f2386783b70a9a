#pragma once
// Pieces of the e-Protocol detail without a window: the portal page that shows a tax's guide,
// the due-date warnings and the check of a portal user's two cellphones for transactional messages.

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include "taxes/common/consistency_list.h"

namespace tarvix {

// "tvx_guia_anexo.php" with an attachment, else the page of the guide kind (empty for others).
QString PaginaGuia(int guia, bool temAnexo);

// The due-date warning of a protocol's tax, only while the protocol waits for its signature:
// due on or before the server's date, expired; at most 3 days after it, expiring.
enum class TAvisoVencimento { Nenhum, Vencendo, Vencido };
TAvisoVencimento AvisoVencimento(bool naoAssinado, const QDate &vencimento, const QDate &dataServidor);

struct TCelulares {
    QString Pais1, DDD1, Tel1;
    QString Pais2, DDD2, Tel2;
};
// Country codes are checked against the portal's list (CodigoPaisValido of the portal users).
// The errors, each "< CELULARES > - ..." with the edit it is about (edDDI1, edDDD1, edTel1,
// edDDI2, ...); empty when the numbers may be saved.
QList<TItemConsistencia> ErrosCelulares(const TCelulares &c);
// The texts of ErrosCelulares alone.
QStringList ValidarCelulares(const TCelulares &c);

} // namespace tarvix
