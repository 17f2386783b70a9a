#pragma once
// The parameter words most transactions of the program start with.

#include <QStringList>

namespace tarvix {

// A window's or a module's own transaction: it reads what others committed and fails at once
// on a locked row instead of waiting.
inline const QStringList &ReadCommittedParams()
{
    static const QStringList params{QStringLiteral("read_committed"), QStringLiteral("rec_version"),
                                    QStringLiteral("nowait")};
    return params;
}

} // namespace tarvix
