#pragma once
// Values of the office database as SQL: literals for the rare text that must carry a value
// (never for values typed by users: statements bind those), and the row checks of the data
// forms and validators, which bind every value.

#include <QString>
#include <QStringList>
#include <QVariant>

namespace tarvix {

class TDataSet;
class TField;
class TCmDataSet;
class TOrvIBTransaction;

enum TSqlValueKind { svText = 0, svInteger = 1, svDecimal = 2, svDate = 3, svTime = 4 };

// The value as text the classic way: numbers with the decimal comma, dates "dd/mm/yyyy",
// booleans "True"/"False", null empty.
QString VarToStr(const QVariant &value);

// An SQL literal: kind 0 'text' (apostrophes doubled); 1 the integer as written or NULL when
// empty; 2 the decimal with its first "," made "." or NULL when empty; 3 'mm/dd/yyyy'; 4
// 'HH:MM:SS'; any other kind "0". A value that does not read shows "Valor inválido",
// "Data inválida" or "Hora inválida" and aborts silently.
QString FormatValueSql(const QString &value, int kind);
// The literal for the field's type; "@" stands for the field's own value as text. Date-time
// fields give 'mm/dd/yyyy HH:MM:SS' ("Data e hora inválida" when unreadable).
QString FieldValueSql(const TField *field, const QString &value = QStringLiteral("@"));

// The row a uniqueness count leaves out: the record being saved, by its key column and the key
// as stored. None (Column empty) for a record not stored yet.
struct TOwnRow {
    QString Column;
    QVariant Value;
};
// The record `dataSet` is editing as a row of `table`: its "ID" as read, when `table` is the one
// the data set saves to (its TableName or its modify statement's table); none while inserting.
// A value is never "taken" by the record that holds it, whatever another workstation stored
// meanwhile.
TOwnRow OwnRowOf(TCmDataSet *dataSet, const QString &table);

// Whether another stored row has the current record's values for any of the data set's
// UniqueKeys (a field whose trimmed text is empty matches null); the record itself does not
// count. Raises without UniqueKeys.
bool CheckUniqueKeys(TCmDataSet *dataSet);
// Whether `table` has a row whose `fields` (";"-separated) hold `values` (one value, or a
// QVariantList with one value per field; null matches null), leaving out `except`. Runs in
// `transaction`.
bool CountMatchingRows(TOrvIBTransaction *transaction, const QString &table, const QString &fields,
                       const QVariant &values, const TOwnRow &except = {});
// The current values of `sourceFields` of `dataSet` looked up in `tableFields` of `table`, in
// the data set's transaction; the data set's own record does not count (OwnRowOf).
bool RecordExistsInTable(TCmDataSet *dataSet, const QString &sourceFields, const QString &table,
                         const QString &tableFields);

// The audit text of a data set's pending change: "Registro Inserido." + suffix + "." while
// inserting; else "Modificado:" + suffix and "|label:old>>new" for each visible field whose
// value changed, then "."; empty when nothing visible changed or there is no data set.
QString DataSetChangeText(TDataSet *dataSet, const QString &suffix);

} // namespace tarvix
