#include "platform/fb/fb_error.h"

#include <QStringList>

#include <ibase.h>

#include "platform/core/win1252.h"

namespace tarvix {

EFbError::EFbError(QString message, int sqlCode, qint64 gdsCode, QList<qint64> gdsCodes,
                   QString sqlState, QString detail)
    : EDatabaseError(std::move(message), std::move(detail)),
      sqlCode_(sqlCode),
      gdsCode_(gdsCode),
      gdsCodes_(std::move(gdsCodes)),
      sqlState_(std::move(sqlState))
{
    if (gdsCodes_.isEmpty() && gdsCode_ != 0)
        gdsCodes_.append(gdsCode_);
}

EFbError EFbError::FromStatus(const intptr_t *status, const QString &context)
{
    // fb_interpret advances the pointer, so it works on a copy of the vector.
    ISC_STATUS copy[ISC_STATUS_LENGTH * 2] = {};
    for (int i = 0; i < ISC_STATUS_LENGTH; ++i)
        copy[i] = status[i];

    QList<qint64> codes;
    for (int i = 0; i < ISC_STATUS_LENGTH && status[i] != isc_arg_end;) {
        const ISC_STATUS arg = status[i];
        if (arg == isc_arg_gds) {
            if (status[i + 1] != 0)
                codes.append(status[i + 1]);
            i += 2;
        } else if (arg == isc_arg_cstring) {
            i += 3;
        } else {
            i += 2;
        }
    }

    QStringList lines;
    char buffer[1024];
    const ISC_STATUS *cursor = copy;
    while (fb_interpret(buffer, sizeof buffer, &cursor) > 0)
        lines.append(FromWin1252(QByteArray(buffer)));
    QString message = lines.join(QLatin1Char('\n'));
    if (message.isEmpty())
        message = QStringLiteral("Erro desconhecido do banco de dados.");

    const int sqlCode = isc_sqlcode(status);
    char state[FB_SQLSTATE_SIZE] = {};
    fb_sqlstate(state, status);
    const qint64 gds = codes.isEmpty() ? 0 : codes.first();

    QString detail = QStringLiteral("SQLCODE %1, GDS %2").arg(sqlCode).arg(gds);
    if (!context.isEmpty())
        detail += QLatin1Char('\n') + context;
    return EFbError(message, sqlCode, gds, codes, QString::fromLatin1(state), detail);
}

void EFbError::Check(const intptr_t *status, const QString &context)
{
    if (status[0] == isc_arg_gds && status[1] != 0)
        throw FromStatus(status, context);
}

bool EFbError::IsLockConflict() const
{
    for (qint64 code : gdsCodes_)
        if (code == isc_lock_conflict || code == isc_update_conflict || code == isc_deadlock ||
            code == isc_lock_timeout)
            return true;
    return false;
}

} // namespace tarvix
