#pragma once
// Small readers of Contmatic record fields and rate products shared by the Contmatic sources.

#include <QString>

#include "importers/contmatic/importacao_movimento.h"
#include "importers/core/btrieve/btrieve_table.h"

namespace tarvix::contmatic {

inline Currency Campo(TBtrieveTable &t, const QString &name) { return t.FieldByName(name)->AsCurrency(); }
inline Currency Campo(TBtrieveTable &t, const char *name) { return Campo(t, QLatin1String(name)); }
inline int Inteiro(TBtrieveTable &t, const char *name) { return t.FieldByName(QLatin1String(name))->AsInteger(); }
inline QString Texto(TBtrieveTable &t, const char *name) { return t.FieldByName(QLatin1String(name))->AsString(); }

// `percentTimes100` hundredths of a percent of value, rounded to `casas` places.
inline Currency Pct(Currency value, qint64 percentTimes100, int casas = 2)
{
    return Multiplica(value, percentTimes100, 10000, casas);
}

} // namespace tarvix::contmatic
