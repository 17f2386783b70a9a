/*
 * Keeps one date and tells its owner about writes. The part setters join the new part to the two
 * stored ones in Rebuild, which, like SetData, ends in Changed.
 */
#include "framework/data/data_atual.h"

#include "framework/data/cm_sql_globals.h"

namespace tarvix {

TDataAtual::TDataAtual(TCmSQLGlobals *owner)
    : owner_(owner), data_(QDateTime(QDate::currentDate(), QTime(0, 0)))
{
}

void TDataAtual::Rebuild(int year, int month, int day)
{
    // From 31 January, SetMes(2) asks for 31 February and the date stays 31 January; to reach 28
    // February the day must be set first.
    if (QDate::isValid(year, month, day))
        data_ = QDateTime(QDate(year, month, day), QTime(0, 0));
    Changed();
}

void TDataAtual::SetDia(quint16 day)
{
    const QDate d = data_.date();
    Rebuild(d.year(), d.month(), day);
}

void TDataAtual::SetMes(quint16 month)
{
    const QDate d = data_.date();
    Rebuild(d.year(), month, d.day());
}

void TDataAtual::SetAno(quint16 year)
{
    const QDate d = data_.date();
    Rebuild(year, d.month(), d.day());
}

void TDataAtual::SetData(const QDateTime &value)
{
    data_ = value;
    Changed();
}

void TDataAtual::Changed()
{
    if (owner_)
        owner_->DateChanged();
}

} // namespace tarvix
