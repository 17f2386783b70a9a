/*
 * Turns field values into SQL literals, bound count queries and log text. FormatValueSql and
 * FieldValueSql write literals from typed text and stop with a message when it can't be read.
 * CheckUniqueKeys and CountMatchingRows build a SELECT COUNT(*) with checked identifiers and bound
 * values and run it through runCount; RecordExistsInTable gathers a data set's values and hands
 * them to CountMatchingRows. OwnRowOf and leaveOut keep the row being edited from counting against
 * itself. DataSetChangeText compares old and new values as VarToStr writes them.
 */
#include "framework/data/sql_values.h"

#include <QRegularExpression>

#include "framework/data/cm_dataset.h"
#include "framework/data/cm_ibsql.h"
#include "framework/data/modify_statement.h"
#include "framework/data/orv_ib_database.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/data/sql_text.h"
#include "framework/ui/orvmessage.h"
#include "platform/core/exceptions.h"
#include "platform/core/formats.h"

namespace tarvix {

namespace {

// Shows the message first and then aborts. It never returns, so the code after a failed check can
// rely on a value that was read.
[[noreturn]] void refuse(const QString &text)
{
    ShowMessageBox(QStringLiteral("Erro"), text, BoxIcon::Error, BoxButtons::Ok);
    Abort();
}

bool readsAsInteger(const QString &value)
{
    static const QRegularExpression re(QStringLiteral(R"(^\s*[+-]?\d+$)"));
    if (!re.match(value).hasMatch())
        return false;
    bool ok = false;
    // Digits alone are not enough: "2147483648" fits the pattern but exceeds a 32-bit int, so it
    // is refused.
    value.trimmed().toInt(&ok);
    return ok;
}

bool readsAsDecimal(const QString &value)
{
    // The decimal mark is a comma: "12", "12,", ",5" and "1,5e3" pass, "1.5" does not.
    static const QRegularExpression re(QStringLiteral(R"(^\s*[+-]?(\d+(,\d*)?|,\d+)([eE][+-]?\d+)?\s*$)"));
    return re.match(value).hasMatch();
}

QString quoted(const QString &text)
{
    QString out = text;
    // Doubling each quote keeps it inside the literal: D'Avila becomes 'D''Avila'.
    out.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

bool isTextType(TFieldType t)
{
    return t == ftString || t == ftFixedChar || t == ftMemo || t == ftFmtMemo;
}

[[noreturn]] void countMismatch()
{
    throw Exception(QStringLiteral("Number of fields not equal to the number of values."));
}

QStringList splitNames(const QString &list)
{
    QStringList out;
    // Empty parts are dropped, so "A; ;B" gives two names and a trailing ";" does no harm.
    for (const QString &n : list.split(QLatin1Char(';')))
        if (!n.trimmed().isEmpty())
            out.append(n.trimmed());
    return out;
}

qint64 runCount(TOrvIBDatabase *database, TOrvIBTransaction *transaction, const QString &sql,
                const QList<QPair<QString, QVariant>> &values)
{
    TCmIBSQL q;
    q.SetDatabase(database);
    q.SetTransaction(transaction);
    q.SetSQL(sql);
    for (const auto &[name, value] : values)
        q.ParamByName(name).SetValue(value);
    q.ExecQuery();
    // Read without testing Eof, because a COUNT without GROUP BY returns one row even when nothing
    // matches. The SQL passed in must keep that form.
    const qint64 count = q.Fields(0).AsInt64();
    q.Close();
    return count;
}

// " and COLUMN <> :OWN_ROW" for a row to leave out, its value bound; nothing for none.
QString leaveOut(const TOwnRow &except, QList<QPair<QString, QVariant>> &bound)
{
    if (except.Column.isEmpty())
        return {};
    CheckPlainIdentifier(except.Column, QStringLiteral("campo"));
    // Adds the value to the caller's list while returning the condition, so it must be called
    // before that list goes to runCount.
    bound.append({QStringLiteral("OWN_ROW"), except.Value});
    return QStringLiteral(" and ( ") + except.Column + QStringLiteral(" <> :OWN_ROW ) ");
}

} // namespace

TOwnRow OwnRowOf(TCmDataSet *dataSet, const QString &table)
{
    // Only a data set in edit state has a row to leave out; otherwise the empty result makes
    // leaveOut add no condition.
    if (!dataSet || dataSet->State() != dsEdit)
        return {};
    bool own = dataSet->TableName().compare(table, Qt::CaseInsensitive) == 0;
    if (!own) {
        // A data set whose TableName is another one may still write to this table, which its
        // modify statement tells.
        const std::optional<TModifyStatement> modify = ParseModifyStatement(dataSet->ModifySQL());
        own = modify && modify->Table.compare(table, Qt::CaseInsensitive) == 0;
    }
    TField *id = own ? dataSet->FindField(QStringLiteral("ID")) : nullptr;
    if (!id)
        return {};
    // The old value is the key the database row still has, even if the ID was changed in the edit.
    const QVariant stored = id->OldValue();
    if (!stored.isValid() || stored.isNull())
        return {};
    return {QStringLiteral("ID"), stored};
}

QString VarToStr(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return {};
    // Tested before the switch because Currency is a registered type with no case there; it would
    // fall to the default and miss CurrToStr.
    if (value.userType() == qMetaTypeId<Currency>())
        return CurrToStr(value.value<Currency>());
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: return FloatToStr(value.toDouble());
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDate: return DateToStr(value.toDate());
    case QMetaType::QTime: return TimeToStr(value.toTime());
    case QMetaType::QDateTime: return DateTimeToStr(value.toDateTime());
    default: return value.toString();
    }
}

// Empty text becomes NULL for the two number kinds but '' for svText. A kind without a case gives
// "0".
QString FormatValueSql(const QString &value, int kind)
{
    switch (kind) {
    case svText: return quoted(value);
    case svInteger:
        if (value.isEmpty())
            return QStringLiteral("NULL");
        if (!readsAsInteger(value))
            refuse(QStringLiteral("Valor inválido"));
        return value;
    case svDecimal: {
        if (value.isEmpty())
            return QStringLiteral("NULL");
        if (!readsAsDecimal(value))
            refuse(QStringLiteral("Valor inválido"));
        QString out = value;
        // The pattern admits at most one comma, so replacing the first is enough: "1,5" becomes
        // "1.5".
        const qsizetype comma = out.indexOf(QLatin1Char(','));
        if (comma >= 0)
            out[comma] = QLatin1Char('.');
        return out;
    }
    case svDate: {
        QDate d;
        if (!TryStrToDate(value, d))
            refuse(QStringLiteral("Data inválida"));
        // Month first, whatever order the user typed: 25 December is written as 12/25 and the
        // year.
        return quoted(d.toString(QStringLiteral("MM/dd/yyyy")));
    }
    case svTime: {
        QTime t;
        if (!TryStrToTime(value, t))
            refuse(QStringLiteral("Hora inválida"));
        return quoted(t.toString(QStringLiteral("HH:mm:ss")));
    }
    default: return QStringLiteral("0");
    }
}

QString FieldValueSql(const TField *field, const QString &value)
{
    // "@" stands for the field's own current text; any other value is taken as given.
    const QString text = value == QStringLiteral("@") ? field->AsString() : value;
    switch (field->DataType()) {
    case ftString:
    case ftFixedChar:
    case ftMemo:
    case ftFmtMemo: return FormatValueSql(text, svText);
    case ftSmallint:
    case ftInteger:
    case ftLargeint: return FormatValueSql(text, svInteger);
    case ftFloat:
    case ftCurrency:
    case ftBCD: return FormatValueSql(text, svDecimal);
    case ftDate: return FormatValueSql(text, svDate);
    case ftTime: return FormatValueSql(text, svTime);
    // Handled here because FormatValueSql has no kind that joins date and time. Fractions of a
    // second are dropped.
    case ftDateTime: {
        QDateTime dt;
        if (!TryStrToDateTime(text, dt))
            refuse(QStringLiteral("Data e hora inválida"));
        return quoted(dt.toString(QStringLiteral("MM/dd/yyyy HH:mm:ss")));
    }
    default: return QStringLiteral("0");
    }
}

// True means that a stored row already holds one of the keys, so the caller must treat true as the
// refusal.
bool CheckUniqueKeys(TCmDataSet *dataSet)
{
    const QStringList keys = dataSet->UniqueKeys();
    bool any = false;
    // At least one key must have text; otherwise the WHERE below would have no conditions.
    for (const QString &k : keys)
        any = any || !k.trimmed().isEmpty();
    if (!any)
        throw EDatabaseError(QStringLiteral("Chaves únicas (UniqueKeys) não atribuídas"));
    // Table and column names can't be bound as parameters, so they are checked before being joined
    // into the text.
    CheckPlainIdentifier(dataSet->TableName(), QStringLiteral("tabela"));
    TOrvIBDatabase *db = dataSet->Database();
    TOrvIBTransaction *tr = dataSet->Transaction();
    if (!db || !tr)
        throw EDatabaseError(QStringLiteral("O conjunto de dados não tem banco de dados ou transação."));
    // Connection, default database and transaction are each set up only if missing, in the order
    // they depend on each other. A transaction started here is still open on return.
    if (!db->Connected())
        db->Open();
    if (!tr->DefaultDatabase())
        tr->SetDefaultDatabase(db);
    if (!tr->InTransaction())
        tr->StartTransaction();

    // The same conditions the literal form would build, with the values bound.
    QStringList conditions;
    QList<QPair<QString, QVariant>> values;
    for (const QString &key : keys) {
        // Fields within a key are joined by AND and the keys by OR: "NOME;CIDADE" and "CPF" give (
        // NOME = :K0 AND CIDADE = :K1 ) OR ( CPF = :K2 ).
        const QStringList fields = splitNames(key);
        if (fields.isEmpty())
            continue;
        QStringList parts;
        for (const QString &name : fields) {
            CheckPlainIdentifier(name, QStringLiteral("campo"));
            const TField *field = dataSet->FieldByName(name);
            const QString text = field->AsString().trimmed();
            // A field of blanks alone counts as empty and is looked for as null.
            if (text.isEmpty()) {
                parts.append(name + QStringLiteral(" is null "));
                continue;
            }
            // Numbered by the values bound so far, so names stay distinct across keys; a null
            // field uses no number.
            const QString param = QStringLiteral("K%1").arg(values.size());
            parts.append(name + QStringLiteral(" = :") + param);
            // Text is bound trimmed, as it was tested above; other types keep their own value
            // instead of its display text.
            values.append({param, isTextType(field->DataType()) ? QVariant(text) : field->Value()});
        }
        conditions.append(parts.join(QStringLiteral(" AND ")));
    }
    // The outer parentheses hold the OR group together. Without them the condition from leaveOut
    // would bind to the last key only, and the row under edit could match itself through another
    // key.
    const QString sql = QStringLiteral("SELECT COUNT(*) FROM ") + dataSet->TableName() + QStringLiteral(" WHERE ( ( ") +
                        conditions.join(QStringLiteral(" ) OR ( ")) + QStringLiteral(" ) )") +
                        leaveOut(OwnRowOf(dataSet, dataSet->TableName()), values);
    return runCount(db, tr, sql, values) > 0;
}

bool CountMatchingRows(TOrvIBTransaction *transaction, const QString &table, const QString &fields,
                       const QVariant &values, const TOwnRow &except)
{
    const QStringList names = splitNames(fields);
    QVariantList list;
    // A single field may come as a bare value; two or more need a list, paired with the names by
    // position.
    if (values.typeId() == QMetaType::QVariantList)
        list = values.toList();
    else if (names.size() >= 2)
        countMismatch();
    else
        list = {values};
    if (list.size() != names.size())
        countMismatch();
    CheckPlainIdentifier(table, QStringLiteral("tabela"));
    QStringList conditions;
    QList<QPair<QString, QVariant>> bound;
    for (int i = 0; i < names.size(); ++i) {
        CheckPlainIdentifier(names[i], QStringLiteral("campo"));
        const QVariant &v = list[i];
        // In SQL "= NULL" is never true, so a null value needs "is null" and binds nothing.
        if (!v.isValid() || v.isNull()) {
            conditions.append(QStringLiteral(" ( ") + names[i] + QStringLiteral(" is null ) "));
        } else {
            // The parameter takes the column's name, which was checked above and so is valid after
            // the colon.
            conditions.append(QStringLiteral(" ( ") + names[i] + QStringLiteral(" = :") + names[i] + QStringLiteral(" ) "));
            bound.append({names[i], v});
        }
    }
    if (!transaction)
        throw EDatabaseError(QStringLiteral("Transação não informada."));
    const QString sql = QStringLiteral("SELECT COUNT(*) FROM ") + table + QStringLiteral(" WHERE ") +
                        conditions.join(QStringLiteral(" AND ")) + leaveOut(except, bound);
    return runCount(transaction->DefaultDatabase(), transaction, sql, bound) > 0;
}

bool RecordExistsInTable(TCmDataSet *dataSet, const QString &sourceFields, const QString &table,
                         const QString &tableFields)
{
    const QStringList source = splitNames(sourceFields);
    const QStringList target = splitNames(tableFields);
    if (source.size() != target.size())
        countMismatch();
    QVariantList values;
    for (const QString &name : source)
        values.append(dataSet->FieldByName(name)->Value());
    // The values go as a list even for one field. OwnRowOf gives a row to leave out only if the
    // data set being edited writes to this same table.
    return CountMatchingRows(dataSet->Transaction(), table, tableFields, QVariant(values), OwnRowOf(dataSet, table));
}

QString DataSetChangeText(TDataSet *dataSet, const QString &suffix)
{
    if (!dataSet)
        return {};
    if (dataSet->State() == dsInsert)
        return QStringLiteral("Registro Inserido.") + suffix + QLatin1Char('.');
    QString changes;
    for (TField *f : dataSet->Fields()) {
        // A calculated or looked-up field is not stored: the stored one it shows is logged.
        if (!f->Visible() || f->FieldKind() != fkData)
            continue;
        const QVariant oldValue = f->OldValue();
        const QVariant newValue = f->Value();
        const bool oldNull = !oldValue.isValid() || oldValue.isNull();
        const bool newNull = !newValue.isValid() || newValue.isNull();
        if (oldNull && newNull)
            continue;
        const QString oldText = VarToStr(oldValue), newText = VarToStr(newValue);
        // A change between null and an empty text is logged although both read as ""; two values
        // with the same text are not.
        if (oldNull == newNull && oldText == newText)
            continue;
        // With a field labelled Nome, and texts LineOfText leaves as they are, a change from Ana
        // to Bia adds "|Nome:Ana>>Bia".
        changes += QLatin1Char('|') + f->DisplayLabel() + QLatin1Char(':') + f->LineOfText(oldText) + QStringLiteral(">>") +
                   f->LineOfText(newText);
    }
    // An edit that changed no visible stored field gives an empty text, without the "Modificado:"
    // heading.
    if (changes.isEmpty())
        return {};
    return QStringLiteral("Modificado:") + suffix + changes + QLatin1Char('.');
}

} // namespace tarvix
