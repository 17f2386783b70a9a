#pragma once
// Calculated values of report elements: a field of the current record, or a total over the
// records of a level: "FIELD", "SUM(FIELD)", "COUNT", "AVERAGE(FIELD)", "MIN(FIELD)",
// "MAX(FIELD)" (names case-insensitive, "DATASET.FIELD" accepted). Totals are numeric.

#include <QString>
#include <QVariant>

namespace tarvix {

class TDataSet;

class TReportExpression {
public:
    enum class TKind { Empty, Field, Sum, Count, Average, Min, Max };

    // Raises Exception "Expressão inválida no relatório: ..." for a text it cannot read.
    void SetText(const QString &text);
    QString Text() const { return text_; }
    TKind Kind() const { return kind_; }
    QString FieldName() const { return field_; }
    bool IsAggregate() const { return kind_ != TKind::Empty && kind_ != TKind::Field; }

    void Reset();
    void Accumulate(TDataSet *data);
    // The value now: the field's value, or the total so far (null before any record for
    // AVERAGE, MIN and MAX).
    QVariant Value(TDataSet *data) const;
    // The value as printed: totals through the number format (plain when empty), a field
    // through its own display text unless a number format is given.
    QString DisplayText(TDataSet *data, const QString &numberFormat) const;

private:
    QString text_;
    TKind kind_ = TKind::Empty;
    QString field_;
    double sum_ = 0;
    double min_ = 0;
    double max_ = 0;
    qint64 count_ = 0;
};

} // namespace tarvix
