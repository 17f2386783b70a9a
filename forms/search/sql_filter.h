#pragma once
// The criteria of the search filter window and the select text they give. Values typed by the
// user are never written into the text: every condition compares with a parameter
// (":TVX_Fn"), whose value, converted to the field's type, goes with the result. The field
// expression is the one the select list gives for the field's column ("C.NOME AS
// NOMECLIENTE" filters on C.NOME), else the column name itself, which must be a field of the
// data set.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace tarvix {

class TDataSet;
class TField;

// Kinds of a criterion.
constexpr int FilterEqual = 0;
constexpr int FilterNotEqual = 1;
constexpr int FilterRange = 2;
constexpr int FilterContains = 3;
constexpr int FilterNone = 4;

struct TFieldFilter {
    bool Added = false;
    QString FieldName;
    int Kind = FilterNone;
    QStringList Values; // a range holds exactly two: lower, upper (either may be empty)
    bool Applies() const;
};

// The criterion in words ("Nome contém ANA ou JOSÉ"), empty when it says nothing.
QString FilterDescription(const TFieldFilter &filter, const QString &displayName);

struct TFilteredSelect {
    QString SelectText;
    QList<QPair<QString, QVariant>> Params; // name (without ":"), value
};

// The select text narrowed by the criteria that apply, in their order. The rest of the text
// (its select list, joins, grouping, ordering) stays as written; an existing condition is
// kept in parentheses so that its OR cannot swallow the new ones. Raises EConvertError with
// "Valor inválido", "Data inválida", "Hora inválida" or "Data e hora inválida" for a value
// that does not read as its field's type, and EDatabaseError for a field the data set lacks.
TFilteredSelect BuildFilteredSelect(const QString &selectText, const QList<TFieldFilter> &filters,
                                    const TDataSet *dataSet);

// The value typed for `field` as a value of its type (see above for the errors).
QVariant FilterValue(const TField *field, const QString &text);

// Positions in a select text, outside strings, quoted names, comments and parentheses.
struct TSelectLayout {
    int Select = -1, From = -1, Where = -1, TailStart = -1, Order = -1;
    bool Union = false;
    QStringList Columns; // the select list's items, trimmed
};
TSelectLayout AnalyseSelect(const QString &selectText);
// The expression of the select list that gives the column `fieldName`; empty when none does.
QString ColumnExpression(const TSelectLayout &layout, const QString &fieldName);

} // namespace tarvix
