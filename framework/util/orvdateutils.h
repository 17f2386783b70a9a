#pragma once
// Small date routines of the trace log.

#include <QDate>
#include <QDateTime>
#include <QString>

namespace tarvix {

QDate IncDays(const QDate &date, int days);
QDateTime IncDays(const QDateTime &date, int days);
int MilliSecondOfTime(const QDateTime &value);
// The text in the process-wide date-time format; fallback when it does not convert.
QDateTime StrToDateTimeDefault(const QString &text, const QDateTime &fallback);

} // namespace tarvix
