/*
 * Converts a parameter's value to and from plain types, and finds parameters by name. The SetAs
 * functions store the value and fix the data type only while it is still ftUnknown. The getters
 * convert at each read through the values functions, so a number stored as text can still be read
 * as a number. A null reads as zero, false or an empty value, while a value that cannot be
 * converted raises EConvertError.
 */
#include "platform/data/params.h"

#include "platform/core/exceptions.h"
#include "platform/data/values_p.h"

namespace tarvix {

namespace {
[[noreturn]] void paramConvertError(const TParam &p)
{
    throw EConvertError(QStringLiteral("'%1' não é um valor válido para o parâmetro '%2'")
                            .arg(values::ToText(p.Value()), p.Name()));
}
} // namespace

QString TParam::AsString() const
{
    return values::ToText(value_);
}

void TParam::SetAsString(const QString &value)
{
    value_ = value;
    // A type already set is kept: after SetAsInteger(5), SetAsString("7") leaves ftInteger with a
    // text value, which AsLargeInt then has to parse.
    if (dataType_ == ftUnknown)
        dataType_ = ftString;
}

void TParam::SetAsInteger(int value)
{
    value_ = value;
    if (dataType_ == ftUnknown)
        dataType_ = ftInteger;
}

qint64 TParam::AsLargeInt() const
{
    if (IsNull())
        return 0;
    qint64 v = 0;
    if (!values::ToInt64(value_, v))
        paramConvertError(*this);
    return v;
}

void TParam::SetAsLargeInt(qint64 value)
{
    value_ = qlonglong(value);
    if (dataType_ == ftUnknown)
        dataType_ = ftLargeint;
}

double TParam::AsFloat() const
{
    if (IsNull())
        return 0;
    double v = 0;
    if (!values::ToDouble(value_, v))
        paramConvertError(*this);
    return v;
}

void TParam::SetAsFloat(double value)
{
    value_ = value;
    if (dataType_ == ftUnknown)
        dataType_ = ftFloat;
}

Currency TParam::AsCurrency() const
{
    if (IsNull())
        return {};
    Currency v;
    if (!values::ToCurrency(value_, v))
        paramConvertError(*this);
    return v;
}

void TParam::SetAsCurrency(Currency value)
{
    value_ = values::FromCurrency(value);
    if (dataType_ == ftUnknown)
        dataType_ = ftCurrency;
}

void TParam::SetAsDate(const QDate &value)
{
    // An invalid date is stored as an empty variant, because in Qt 6 a variant holding an invalid
    // QDate does not itself report null.
    value_ = value.isValid() ? QVariant(value) : QVariant();
    if (dataType_ == ftUnknown)
        dataType_ = ftDate;
}

QDateTime TParam::AsDateTime() const
{
    if (IsNull())
        return {};
    QDateTime v;
    if (!values::ToDateTime(value_, v))
        paramConvertError(*this);
    return v;
}

void TParam::SetAsDateTime(const QDateTime &value)
{
    value_ = value.isValid() ? QVariant(value) : QVariant();
    if (dataType_ == ftUnknown)
        dataType_ = ftDateTime;
}

bool TParam::AsBoolean() const
{
    if (IsNull())
        return false;
    bool v = false;
    if (!values::ToBool(value_, v))
        paramConvertError(*this);
    return v;
}

void TParam::SetAsBoolean(bool value)
{
    value_ = value;
    if (dataType_ == ftUnknown)
        dataType_ = ftBoolean;
}

TParam &TParams::CreateParam(TFieldType type, const QString &name)
{
    // An existing parameter is returned unchanged, so the type passed here is ignored for it.
    if (TParam *p = FindParam(name))
        return *p;
    items_.push_back(std::make_unique<TParam>(name, type));
    return *items_.back();
}

TParam *TParams::FindParam(const QString &name) const
{
    for (const auto &p : items_)
        if (p->Name().compare(name, Qt::CaseInsensitive) == 0)
            return p.get();
    return nullptr;
}

TParam &TParams::ParamByName(const QString &name) const
{
    if (TParam *p = FindParam(name))
        return *p;
    throw EDatabaseError(QStringLiteral("Parâmetro '%1' não encontrado").arg(name));
}

void TParams::Remove(const QString &name)
{
    // Destroys the parameter, so pointers and references to it obtained earlier become invalid; an
    // unknown name changes nothing.
    std::erase_if(items_, [&](const auto &p) { return p->Name().compare(name, Qt::CaseInsensitive) == 0; });
}

} // namespace tarvix
