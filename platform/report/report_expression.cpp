/*
 * Reads the short text of a calculated value into a kind and a field name, then answers with the
 * current record's field or with a running total. SetText comes first, since it fixes the kind and
 * clears the totals. Accumulate then adds one record per call, and Value and DisplayText read the
 * result without changing it. Sum, minimum, maximum and count are kept side by side, and a count
 * of zero marks that no value has come in yet.
 */
#include "platform/report/report_expression.h"

#include <QRegularExpression>

#include <algorithm>

#include "platform/core/exceptions.h"
#include "platform/core/formats.h"
#include "platform/report/report_data_p.h"

namespace tarvix {

void TReportExpression::SetText(const QString &text)
{
    static const QRegularExpression call(
        QStringLiteral(R"(^\s*(SUM|AVERAGE|MIN|MAX|COUNT)\s*\(\s*([A-Za-z_][\w.$]*)?\s*\)\s*$)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression name(QStringLiteral(R"(^\s*([A-Za-z_][\w.$]*)\s*$)"));

    const QString trimmed = text.trimmed();
    TKind kind = TKind::Empty;
    QString field;
    if (trimmed.isEmpty()) {
        kind = TKind::Empty;
    } else if (trimmed.compare(QLatin1String("COUNT"), Qt::CaseInsensitive) == 0) {
        // A bare COUNT also fits the field name pattern, so it has to be caught before that test.
        kind = TKind::Count;
    } else if (const auto m = call.match(trimmed); m.hasMatch()) {
        const QString fn = m.captured(1).toUpper();
        field = m.captured(2);
        if (fn == QLatin1String("COUNT"))
            kind = TKind::Count;
        else if (field.isEmpty())
            throw Exception(QStringLiteral("Expressão inválida no relatório: %1").arg(trimmed));
        else if (fn == QLatin1String("SUM"))
            kind = TKind::Sum;
        else if (fn == QLatin1String("AVERAGE"))
            kind = TKind::Average;
        else if (fn == QLatin1String("MIN"))
            kind = TKind::Min;
        else
            kind = TKind::Max;
    } else if (const auto m = name.match(trimmed); m.hasMatch()) {
        kind = TKind::Field;
        field = m.captured(1);
    } else {
        throw Exception(QStringLiteral("Expressão inválida no relatório: %1").arg(trimmed));
    }
    // Nothing is stored until the text has been understood, so a text that raises leaves the
    // former expression and its totals as they were.
    text_ = text;
    kind_ = kind;
    field_ = field;
    Reset();
}

void TReportExpression::Reset()
{
    sum_ = 0;
    min_ = 0;
    max_ = 0;
    count_ = 0;
}

void TReportExpression::Accumulate(TDataSet *data)
{
    if (!IsAggregate())
        return;
    if (kind_ == TKind::Count) {
        ++count_;
        return;
    }
    TField *field = report_data::HasRows(data) ? report_data::Field(data, field_) : nullptr;
    if (!field || field->IsNull())
        return; // blanks do not count, as in SQL
    const double v = field->AsFloat();
    // The first value replaces the zeros left by Reset, otherwise the minimum of 5 and 8 would
    // come out as 0. The values 5, 3, 8 leave minimum 3, maximum 8, sum 16 and count 3.
    min_ = count_ == 0 ? v : std::min(min_, v);
    max_ = count_ == 0 ? v : std::max(max_, v);
    sum_ += v;
    ++count_;
}

QVariant TReportExpression::Value(TDataSet *data) const
{
    switch (kind_) {
    case TKind::Empty:
        return {};
    case TKind::Field:
        return report_data::Value(data, field_);
    case TKind::Count:
        return count_;
    case TKind::Sum:
        return sum_;
    case TKind::Average:
        // Null instead of a division by zero; a SUM without values gives 0.
        return count_ ? QVariant(sum_ / double(count_)) : QVariant();
    case TKind::Min:
        return count_ ? QVariant(min_) : QVariant();
    case TKind::Max:
        return count_ ? QVariant(max_) : QVariant();
    }
    return {};
}

QString TReportExpression::DisplayText(TDataSet *data, const QString &numberFormat) const
{
    if (kind_ == TKind::Field) {
        if (numberFormat.isEmpty())
            return report_data::DisplayText(data, field_);
        TField *field = report_data::HasRows(data) ? report_data::Field(data, field_) : nullptr;
        // A given number format reads the field as a number, so its own display text is bypassed.
        return !field || field->IsNull() ? QString() : FormatFloat(numberFormat, field->AsFloat());
    }
    const QVariant v = Value(data);
    if (v.isNull())
        return {};
    // A count prints as a plain whole number, whatever the number format says.
    if (kind_ == TKind::Count)
        return QString::number(count_);
    return numberFormat.isEmpty() ? FloatToStr(v.toDouble()) : FormatFloat(numberFormat, v.toDouble());
}

} // namespace tarvix
