#pragma once
// Masks secrets in texts bound for logs and monitors: the value after a name that reads
// as a password or key ("password=x", "SENHA_EXP: x", "isc_dpb_password 'x'") becomes "****".

#include <QString>

namespace tarvix {

QString MaskSecrets(const QString &text);

} // namespace tarvix
