/*
 * Cuts a key out of a reply text with one regular expression.
 */
#include "framework/http/portal_key.h"

#include <QRegularExpression>

namespace tarvix {

QString ExtractPortalKey(const QString &reply)
{
    // Lazy, so the first closing tag ends the key.
    static const QRegularExpression re(QStringLiteral("(<key>)(.*?)(</key>)"),
                                       QRegularExpression::DotMatchesEverythingOption);
    const auto match = re.match(reply);
    return match.hasMatch() ? match.captured(2) : QString();
}

} // namespace tarvix
