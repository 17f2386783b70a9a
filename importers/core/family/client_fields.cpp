#include "importers/core/family/client_fields.h"

#include "framework/util/orvutils.h"

namespace tarvix {

QString FormataCEP(const QString &texto)
{
    const QString cep = FormatCEP(texto);
    if (!cep.isEmpty())
        return cep;
    const QString digits = OnlyDigits(texto);
    if (digits.count(QLatin1Char('0')) == digits.size())
        return QStringLiteral("00000-000");
    // A longer run of digits keeps its first eight, as the office's column holds them.
    if (digits.size() > 8)
        return FormatCEP(digits.left(8));
    return texto.trimmed();
}

QString CompletaCNPJCPF(const QString &digitos)
{
    return digitos.rightJustified(digitos.size() > 11 ? 14 : 11, QLatin1Char('0'));
}

} // namespace tarvix
