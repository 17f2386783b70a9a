#pragma once
// Turns ":NAME" parameters into the engine's "?" markers, leaving literals, quoted identifiers
// and comments alone.

#include <QString>
#include <QStringList>
#include <vector>

namespace tarvix::fb {

struct ParsedSql {
    QString sql;               // the text with every parameter replaced by "?"
    QStringList names;         // distinct names in order of first appearance ("" for a bare "?")
    std::vector<int> markers;  // for each "?" of sql, its index in names
};

ParsedSql ParseSqlParams(const QString &sql);

} // namespace tarvix::fb
