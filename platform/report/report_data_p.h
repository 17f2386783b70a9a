#pragma once
// How the report engines read data sets: a closed or missing data set reads as empty and
// its fields as blank, so a report whose query failed to open prints its empty outcome
// instead of failing half-way.

#include <QByteArray>
#include <QString>
#include <QVariant>

#include "platform/data/dataset.h"
#include "platform/data/fields.h"

namespace tarvix::report_data {

inline bool HasRows(TDataSet *data)
{
    return data && data->Active() && !data->IsEmpty();
}

// The field named "FIELD" or "DATASET.FIELD"; null when the data set is closed. A name
// the open data set lacks raises, so that a mistyped layout is not printed blank.
inline TField *Field(TDataSet *data, const QString &name)
{
    if (!data || !data->Active() || name.trimmed().isEmpty())
        return nullptr;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return data->FieldByName(dot >= 0 ? name.mid(dot + 1).trimmed() : name.trimmed());
}

// An empty data set has no current record: its fields print blank.
inline QString DisplayText(TDataSet *data, const QString &name)
{
    if (!HasRows(data))
        return {};
    TField *field = Field(data, name);
    return field ? field->DisplayText() : QString();
}

inline QVariant Value(TDataSet *data, const QString &name)
{
    if (!HasRows(data))
        return {};
    TField *field = Field(data, name);
    return field ? field->Value() : QVariant();
}

inline QByteArray Bytes(TDataSet *data, const QString &name)
{
    if (!HasRows(data))
        return {};
    TField *field = Field(data, name);
    return field && !field->IsNull() ? field->AsBytes() : QByteArray();
}

} // namespace tarvix::report_data
