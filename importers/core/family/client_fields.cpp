#include "importers/core/family/client_fields.h"

#include "framework/util/orvutils.h"

namespace tarvix {

QString FormataCEP(const QString &texto)
{
    const QString digits = OnlyDigits(texto).rightJustified(8, QLatin1Char('0')).left(8);
    return digits.left(5) + QLatin1Char('-') + digits.mid(5, 3);
}

QString CompletaCNPJCPF(const QString &digitos)
{
    return digitos.rightJustified(digitos.size() > 11 ? 14 : 11, QLatin1Char('0'));
}

} // namespace tarvix
