#include "platform/fb/record_holders.h"

#include <QMap>
#include <QStringList>
#include <QVariant>

#include "platform/fb/fb_statement.h"
#include "platform/fb/fb_transaction.h"

namespace tarvix {

namespace {

// A name from the database's own description, quoted as the engine reads it.
QString MetadataName(const QString &name)
{
    return QLatin1Char('"') + QString(name).replace(QStringLiteral("\""), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// A key value as the engine wrote it in its refusal: text quoted in single quotes.
QString EngineKeyText(const QString &value)
{
    if (value.size() >= 2 && value.startsWith(QLatin1Char('\'')) && value.endsWith(QLatin1Char('\'')))
        return value.mid(1, value.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
    return value;
}

// One foreign key that refuses while its rows use the record: the table of those rows, its
// columns and the record's columns they hold.
struct HoldingKey {
    QString Table;
    QStringList Columns, Referenced;
};

// The columns of the refusal's table, with the key the refused constraint references first: its
// table and key columns (in the key's order), then every refusing foreign key to that table.
struct Holding {
    QString Parent;
    QStringList KeyColumns;
    QList<HoldingKey> Keys;
};

Holding ReadHolding(FbTransaction &transaction, const QString &constraint, bool changingKey)
{
    Holding holding;
    FbStatement key(&transaction);
    key.Prepare(QStringLiteral(
        "select trim(uq.RDB$RELATION_NAME), trim(s.RDB$FIELD_NAME) from RDB$REF_CONSTRAINTS fk "
        "join RDB$RELATION_CONSTRAINTS uq on uq.RDB$CONSTRAINT_NAME = fk.RDB$CONST_NAME_UQ "
        "join RDB$INDEX_SEGMENTS s on s.RDB$INDEX_NAME = uq.RDB$INDEX_NAME "
        "where fk.RDB$CONSTRAINT_NAME = :NAME order by s.RDB$FIELD_POSITION"));
    key.SetString(QStringLiteral("NAME"), constraint);
    key.Execute();
    while (key.Fetch()) {
        holding.Parent = key.AsString(0);
        holding.KeyColumns << key.AsString(1);
    }
    if (holding.Parent.isEmpty())
        return holding;
    // The rule that matters is the one of the change refused: a key that cascades changes still
    // refuses deletions.
    FbStatement keys(&transaction);
    keys.Prepare(QStringLiteral(
        "select trim(rc.RDB$CONSTRAINT_NAME), trim(rc.RDB$RELATION_NAME), trim(cs.RDB$FIELD_NAME), "
        "trim(ps.RDB$FIELD_NAME) from RDB$RELATION_CONSTRAINTS pk "
        "join RDB$REF_CONSTRAINTS refc on refc.RDB$CONST_NAME_UQ = pk.RDB$CONSTRAINT_NAME "
        "join RDB$RELATION_CONSTRAINTS rc on rc.RDB$CONSTRAINT_NAME = refc.RDB$CONSTRAINT_NAME "
        "join RDB$INDEX_SEGMENTS cs on cs.RDB$INDEX_NAME = rc.RDB$INDEX_NAME "
        "join RDB$INDEX_SEGMENTS ps on ps.RDB$INDEX_NAME = pk.RDB$INDEX_NAME and "
        "ps.RDB$FIELD_POSITION = cs.RDB$FIELD_POSITION "
        "where pk.RDB$RELATION_NAME = :PARENT and "
        "trim(iif(:CHANGING = 1, refc.RDB$UPDATE_RULE, refc.RDB$DELETE_RULE)) in ('RESTRICT', 'NO ACTION') "
        "order by 1, cs.RDB$FIELD_POSITION"));
    keys.SetString(QStringLiteral("PARENT"), holding.Parent);
    keys.SetInt64(QStringLiteral("CHANGING"), changingKey ? 1 : 0);
    keys.Execute();
    QString last;
    while (keys.Fetch()) {
        if (keys.AsString(0) != last) {
            last = keys.AsString(0);
            holding.Keys.append({keys.AsString(1), {}, {}});
        }
        holding.Keys.last().Columns << keys.AsString(2);
        holding.Keys.last().Referenced << keys.AsString(3);
    }
    return holding;
}

QList<TRecordHolder> CountHolders(FbTransaction &transaction, const TForeignKeyRefusal &refusal, bool changingKey)
{
    const Holding holding = ReadHolding(transaction, refusal.Constraint, changingKey);
    if (holding.Parent.isEmpty() || holding.Keys.isEmpty())
        return {};
    // The record, by the key the engine named: each of its columns the holding keys reference.
    QStringList referenced;
    for (const HoldingKey &key : holding.Keys)
        for (const QString &column : key.Referenced)
            if (!referenced.contains(column))
                referenced << column;
    QStringList selected, where;
    for (const QString &column : referenced)
        selected << QStringLiteral("p.") + MetadataName(column);
    for (int i = 0; i < holding.KeyColumns.size(); ++i)
        where << QStringLiteral("p.%1 = :K%2").arg(MetadataName(holding.KeyColumns[i])).arg(i);
    FbStatement record(&transaction);
    record.Prepare(QStringLiteral("select %1 from %2 p where %3")
                       .arg(selected.join(QStringLiteral(", ")), MetadataName(holding.Parent),
                            where.join(QStringLiteral(" and "))));
    for (int i = 0; i < holding.KeyColumns.size(); ++i) {
        bool found = false;
        for (const auto &[column, value] : refusal.Columns)
            if (column.compare(holding.KeyColumns[i], Qt::CaseInsensitive) == 0) {
                record.SetString(QStringLiteral("K%1").arg(i), EngineKeyText(value));
                found = true;
            }
        if (!found)
            return {};
    }
    record.Execute();
    if (!record.Fetch())
        return {};
    QMap<QString, QVariant> values;
    for (int i = 0; i < referenced.size(); ++i)
        values.insert(referenced[i], record.Value(i));

    // One count per table, over all its keys to the record: a row that holds it twice is one.
    QMap<QString, QStringList> conditions;
    QMap<QString, QVariantList> bound;
    for (const HoldingKey &key : holding.Keys) {
        QStringList parts;
        bool nullKey = false;
        QVariantList &params = bound[key.Table];
        for (int i = 0; i < key.Columns.size(); ++i) {
            const QVariant value = values.value(key.Referenced[i]);
            nullKey = nullKey || value.isNull();
            parts << QStringLiteral("c.%1 = :V%2").arg(MetadataName(key.Columns[i])).arg(params.size());
            params << value;
        }
        if (!nullKey)
            conditions[key.Table] << QLatin1Char('(') + parts.join(QStringLiteral(" and ")) + QLatin1Char(')');
    }
    QList<TRecordHolder> holders;
    for (auto it = conditions.cbegin(); it != conditions.cend(); ++it) {
        FbStatement count(&transaction);
        count.Prepare(QStringLiteral("select count(*) from %1 c where %2")
                          .arg(MetadataName(it.key()), it.value().join(QStringLiteral(" or "))));
        const QVariantList &params = bound[it.key()];
        for (int i = 0; i < params.size(); ++i) {
            const int index = count.ParamIndex(QStringLiteral("V%1").arg(i));
            if (index >= 0)
                count.SetVariant(index, params[i]);
        }
        count.Execute();
        if (count.Fetch() && count.AsInt64(0) > 0)
            holders.append({it.key(), count.AsInt64(0)});
    }
    return holders;
}

} // namespace

QList<TRecordHolder> FindRecordHolders(FbTransaction &transaction, const TForeignKeyRefusal &refusal, bool changingKey)
{
    if (!refusal.ReferencesPresent || refusal.Constraint.isEmpty())
        return {};
    try {
        return CountHolders(transaction, refusal, changingKey);
    } catch (const std::exception &) {
        // The engine's own refusal is told as it came.
        return {};
    }
}

} // namespace tarvix
