#include "framework/log/secret_mask.h"

#include <QRegularExpression>

namespace tarvix {

QString MaskSecrets(const QString &text)
{
    // A name containing one of the words, a separator, then a quoted or bare value.
    static const QRegularExpression pattern(
        QStringLiteral(R"(\b(\w*(?:password|passwd|senha|pwd|secret|cipher_key)\w*)(\s*[=:]\s*|\s+)()"
                       R"("[^"]*"|'[^']*'|[^\s;,&]+))"),
        QRegularExpression::CaseInsensitiveOption);
    QString result = text;
    result.replace(pattern, QStringLiteral("\\1\\2****"));
    return result;
}

} // namespace tarvix
