/*
 * Date arithmetic and millisecond extraction handed straight to Qt, plus a text conversion that
 * swaps a failed TryStrToDateTime for the caller's fallback value.
 */
#include "framework/util/orvdateutils.h"

#include "platform/core/formats.h"

namespace tarvix {

QDate IncDays(const QDate &date, int days)
{
    return date.addDays(days);
}

QDateTime IncDays(const QDateTime &date, int days)
{
    return date.addDays(days);
}

int MilliSecondOfTime(const QDateTime &value)
{
    return value.time().msec();
}

QDateTime StrToDateTimeDefault(const QString &text, const QDateTime &fallback)
{
    QDateTime out;
    return TryStrToDateTime(text, out) ? out : fallback;
}

} // namespace tarvix
