/*
 * Keeps an ordered list of named values, each with a declared type and a variant that need not
 * agree with it. TParams owns the parameters and hands out references through which callers set
 * them; TParam converts its value when it is read.
 */
#pragma once
// Parameters of a data set's statement (":NAME" in SQL), also filled from a master data set's
// fields of the same name.

#include <memory>
#include <vector>

#include <QDateTime>
#include <QString>
#include <QVariant>

#include "platform/core/currency.h"
#include "platform/data/fields.h"

namespace tarvix {

class TParam {
public:
    TParam(const QString &name, TFieldType type = ftUnknown) : name_(name), dataType_(type) {}

    QString Name() const { return name_; }
    void SetName(const QString &name) { name_ = name; }
    TFieldType DataType() const { return dataType_; }
    void SetDataType(TFieldType type) { dataType_ = type; }
    QVariant Value() const { return value_; }
    // Leaves the data type alone even when it is ftUnknown, unlike the SetAs functions.
    void SetValue(const QVariant &value) { value_ = value; }
    bool IsNull() const { return !value_.isValid() || value_.isNull(); }
    // Only the value goes; the name and data type stay.
    void Clear() { value_ = QVariant(); }

    QString AsString() const;
    void SetAsString(const QString &value);
    // Follows AsLargeInt: null gives 0, and a value that does not convert raises.
    int AsInteger() const { return int(AsLargeInt()); }
    void SetAsInteger(int value);
    qint64 AsLargeInt() const;
    void SetAsLargeInt(qint64 value);
    double AsFloat() const;
    void SetAsFloat(double value);
    Currency AsCurrency() const;
    void SetAsCurrency(Currency value);
    // The time of day is dropped, and a null gives an invalid QDate.
    QDate AsDate() const { return AsDateTime().date(); }
    void SetAsDate(const QDate &value);
    QDateTime AsDateTime() const;
    void SetAsDateTime(const QDateTime &value);
    bool AsBoolean() const;
    void SetAsBoolean(bool value);

private:
    QString name_;
    TFieldType dataType_;
    QVariant value_;
};

class TParams {
public:
    int Count() const { return int(items_.size()); }
    TParam &operator[](int i) { return *items_[size_t(i)]; }
    const TParam &operator[](int i) const { return *items_[size_t(i)]; }
    // Adds a parameter, or gives the existing one of that name.
    TParam &CreateParam(TFieldType type, const QString &name);
    TParam *FindParam(const QString &name) const;          // case-insensitive
    TParam &ParamByName(const QString &name) const;        // raises EDatabaseError
    void Clear() { items_.clear(); }
    void Remove(const QString &name);

private:
    // Held by pointer, so references handed out by CreateParam stay valid as the vector grows.
    std::vector<std::unique_ptr<TParam>> items_;
};

} // namespace tarvix
