#pragma once
// Contmatic fixture files written through the fixture engine from our layouts: each file gets
// the keys the readers use (real files carry their own).

#include <initializer_list>
#include <utility>

#include <QList>
#include <QString>
#include <QVariantMap>

namespace tarvix::test {

// Writes `layout`'s file (its Contmatic file name) in `folder`, created when missing.
void WriteContmatic(const QString &folder, const QString &layout, const QList<QVariantMap> &records);

// A record from field names and values.
inline QVariantMap Fields(std::initializer_list<std::pair<const char *, QVariant>> values)
{
    QVariantMap row;
    for (const auto &[name, value] : values)
        row.insert(QLatin1String(name), value);
    return row;
}

// A FISCSLD row: the 14-character key and its fields.
QVariantMap FiscsldRow(const QString &key, const QVariantMap &fields = {});

} // namespace tarvix::test
