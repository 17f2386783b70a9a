#pragma once
// Conversions between the variant forms a record holds, shared by fields, parameters,
// Locate and the filters.

#include <new>
#include <type_traits>

#include <QDateTime>
#include <QString>
#include <QVariant>

#include "platform/core/currency.h"
#include "platform/data/fields.h"

namespace tarvix::values {

// !v.isValid() || v.isNull(), read from the variant's header without a call per value.
inline bool IsNull(const QVariant &v)
{
    const QVariant::Private &d = v.data_ptr();
    const QtPrivate::QMetaTypeInterface *type = d.typeInterface();
    if (d.is_null || !type)
        return true;
    if (type->flags & QMetaType::IsPointer)
        return d.get<void *>() == nullptr;
    return false;
}
// The id of the type `v` holds, read from its header without a call; 0 for none (and for a
// type not registered yet, which no built-in id equals).
inline int TypeId(const QVariant &v)
{
    const QtPrivate::QMetaTypeInterface *type = v.data_ptr().typeInterface();
    return type ? type->typeId.loadRelaxed() : 0;
}

// Puts `value` into `v`. A variant that holds nothing (the slot of a record just made) takes it
// in place, without the temporary variant and the destructor call an assignment costs; the
// variant's header is written as its own constructors write it. Only for types a variant keeps
// inside itself (no allocation of their own).
template <typename T>
inline void Assign(QVariant &v, T &&value)
{
    using Stored = std::decay_t<T>;
    static_assert(QVariant::Private::CanUseInternalSpace<Stored>, "only for types kept inside the variant");
    QVariant::Private &d = v.data_ptr();
    if (d.is_shared || d.typeInterface()) {
        v = QVariant::fromValue(static_cast<const Stored &>(value));
        return;
    }
    d = QVariant::Private(QMetaType::fromType<Stored>());
    new (&d.data.data) Stored(std::forward<T>(value));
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
