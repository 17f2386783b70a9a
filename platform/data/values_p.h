#pragma once
// Conversions between the variant forms a record holds, shared by fields, parameters,
// Locate and the filters.

#include <type_traits>

#include <QDateTime>
#include <QString>
#include <QVariant>

#include "platform/core/currency.h"
#include "platform/data/fields.h"

namespace tarvix::values {

// !v.isValid() || v.isNull().
inline bool IsNull(const QVariant &v) { return v.isNull(); }
// The id of the type `v` holds; 0 for none.
inline int TypeId(const QVariant &v) { return v.typeId(); }

// Puts `value` into `v` through the variant's own constructor for the type where it has one
// (a text is moved in, not copied).
template <typename T>
inline void Assign(QVariant &v, T &&value)
{
    using Stored = std::decay_t<T>;
    if constexpr (!std::is_same_v<Stored, Currency> && std::is_constructible_v<QVariant, T &&>)
        v = QVariant(std::forward<T>(value));
    else
        v = QVariant::fromValue(static_cast<const Stored &>(value));
}

bool IsCurrency(const QVariant &v);
inline QVariant FromCurrency(Currency c) { return QVariant::fromValue(c); }

// Plain text (Brazilian separators, short date) of any value; empty for null.
QString ToText(const QVariant &v);
bool ToInt64(const QVariant &v, qint64 &out);
bool ToDouble(const QVariant &v, double &out);
bool ToCurrency(const QVariant &v, Currency &out);
bool ToDateTime(const QVariant &v, QDateTime &out);
bool ToBool(const QVariant &v, bool &out);

// Orders two values of one type: <0, 0, >0; nulls first. Texts compare with accents and
// (optionally) case folded, so "álvaro" sorts with "Alvaro".
int Compare(TFieldType type, const QVariant &a, const QVariant &b, bool caseInsensitive);
bool SameValue(const QVariant &a, const QVariant &b);
QString FoldAccents(const QString &text);

} // namespace tarvix::values
