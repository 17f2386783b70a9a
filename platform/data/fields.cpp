/*
 * Converts field values between the record's storage types, Qt variants and text. Reads take the
 * active record's value through ValueRef and convert it on demand, so a getter accepts a variant
 * of another type. The typed setters all funnel into SetValue, which hands the value to the data
 * set. The subclasses differ mainly in two overrides: FormatValue makes text for display or
 * editing, and Coerce makes the storage type or raises. TFieldDefs describes the columns, and
 * CreateField picks the class for a type. Persistent fields must be attached before the data set
 * opens.
 */
#include "platform/data/fields.h"

#include <limits>

#include "platform/core/exceptions.h"
#include "platform/core/formats.h"
#include "platform/core/win1252.h"
#include "platform/data/dataset.h"
#include "platform/data/values_p.h"

namespace tarvix {

// ---------------------------------------------------------------- field definitions

TFieldDef &TFieldDefs::Add(const QString &name, TFieldType type, int size, bool required)
{
    TFieldDef def;
    def.Name = name;
    def.DataType = type;
    def.Size = size;
    def.Required = required;
    // For exact decimals Size is the scale: 2 stays 2, but 0 counts as not given and becomes 4. A
    // scale of zero therefore has to be set afterwards on the stored definition.
    if (type == ftBCD || type == ftCurrency) {
        def.Precision = 18;
        if (size == 0)
            def.Size = 4;
    }
    defs_.push_back(def);
    // The reference points into the vector, so a later Add can invalidate it when the storage
    // grows. Finish filling in one definition before adding the next.
    return defs_.back();
}

// A linear search that returns the first match, so the second of two names differing only in case
// is reachable by position alone.
int TFieldDefs::IndexOf(const QString &name) const
{
    for (size_t i = 0; i < defs_.size(); ++i)
        if (defs_[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

const TFieldDef *TFieldDefs::Find(const QString &name) const
{
    // The pointer refers to the vector's own element and does not outlive Clear or an Add that
    // reallocates.
    const int i = IndexOf(name);
    return i < 0 ? nullptr : &defs_[size_t(i)];
}

QString FieldTypeName(TFieldType type)
{
    // Indexed by the enum's numeric value, so the names must stay in the order of TFieldType. A
    // new type needs its name at the same position, or the names after it shift.
    static const char *names[] = {"ftUnknown", "ftString", "ftFixedChar", "ftSmallint", "ftInteger",
                                  "ftLargeint", "ftBoolean", "ftFloat", "ftCurrency", "ftBCD", "ftDate",
                                  "ftTime", "ftDateTime", "ftMemo", "ftFmtMemo", "ftBlob"};
    return QString::fromLatin1(names[int(type)]);
}

TField *CreateField(TFieldType type, QObject *owner)
{
    switch (type) {
    case ftString:
        return new TStringField(owner);
    case ftFixedChar: {
        auto *f = new TStringField(owner);
        // This also switches the field's DataType to ftFixedChar, which the constructor alone sets
        // to ftString.
        f->SetFixedChar(true);
        return f;
    }
    case ftSmallint:
        return new TSmallintField(owner);
    case ftInteger:
        return new TIntegerField(owner);
    case ftLargeint:
        return new TLargeintField(owner);
    case ftBoolean:
        return new TBooleanField(owner);
    case ftFloat:
        return new TFloatField(owner);
    case ftCurrency:
        return new TCurrencyField(owner);
    case ftBCD:
        return new TBCDField(owner);
    case ftDate:
        return new TDateField(owner);
    case ftTime:
        return new TTimeField(owner);
    case ftDateTime:
        return new TDateTimeField(owner);
    case ftMemo:
    // Both memo types share one class whose constructor sets ftMemo, so a field made for ftFmtMemo
    // reports ftMemo from DataType().
    case ftFmtMemo:
        return new TMemoField(owner);
    case ftBlob:
        return new TBlobField(owner);
    // Leaves the switch for the throw below, so a caller never gets a null field for an
    // unsupported type.
    case ftUnknown:
        break;
    }
    throw EDatabaseError(QStringLiteral("Tipo de campo não suportado"), FieldTypeName(type));
}

// ---------------------------------------------------------------- TField

TField::TField(QObject *owner) : TComponent(owner) {}

TField::TField(TFieldType type, QObject *owner) : TComponent(owner), dataType_(type) {}

TField::~TField()
{
    // Leaves the data set before the object goes away, so that its field list is not left pointing
    // at a destroyed field.
    if (dataSet_)
        dataSet_->RemoveField(this);
}

void TField::SetDataSet(TDataSet *dataSet)
{
    if (dataSet == dataSet_)
        return;
    if (dataSet_) {
        // The check comes before the removal: if it raises, the field is still attached to its old
        // data set.
        dataSet_->CheckInactive();
        dataSet_->RemoveField(this);
        dataSet_ = nullptr;
    }
    if (dataSet) {
        dataSet->CheckInactive();
        // A field attached through this method is persistent, so it loses the mark of those the
        // data set creates from its FieldDefs. The flag is cleared before AddField sees the field.
        defaultField_ = false;
        dataSet->AddField(this);
    }
}

void TField::SetVisible(bool visible)
{
    if (visible_ == visible)
        return;
    visible_ = visible;
    // A closed data set sends no layout event; the flag is just kept. The early return above
    // likewise avoids an event when nothing changes.
    if (dataSet_ && dataSet_->Active())
        dataSet_->DataEvent(deLayoutChange);
}

int TField::Index() const
{
    // The cast is needed because the list holds non-const pointers; the field is only compared,
    // not changed. Without a data set the index is -1.
    return dataSet_ ? int(dataSet_->Fields().indexOf(const_cast<TField *>(this))) : -1;
}

void TField::SetIndex(int index)
{
    if (dataSet_)
        dataSet_->MoveField(this, index);
}

int TField::DisplayWidth() const
{
    // A width set by hand wins; 0 means derive one from the type. The defaults are in characters:
    // -32768 takes 6 and -2147483648 takes 11.
    if (displayWidth_ > 0)
        return displayWidth_;
    switch (dataType_) {
    case ftString:
    case ftFixedChar:
        return size_ > 0 ? size_ : 20;
    case ftSmallint:
        return 6;
    case ftInteger:
        return 11;
    case ftLargeint:
        return 15;
    case ftDate:
        return 10;
    case ftTime:
        return 8;
    case ftDateTime:
        return 18;
    case ftBoolean:
        return 5;
    default:
        return 10;
    }
}

bool TField::CanModify() const
{
    if (readOnly_ || !dataSet_)
        return false;
    // Plain calculated and lookup fields are refused here, while fkInternalCalc is treated like a
    // data column. The data set has the last word.
    if (kind_ != fkData && kind_ != fkInternalCalc)
        return false;
    return dataSet_->CanModify();
}

QVariant TField::Value() const
{
    // Returns a copy, which the caller may keep. The reference from ValueRef may last only until
    // the data set's next field read.
    return ValueRef();
}

void TField::SetValue(const QVariant &value)
{
    // Writing without a data set raises, whereas reading without one gives a null value.
    if (!dataSet_)
        throw EDatabaseError(QStringLiteral("O campo '%1' não pertence a um conjunto de dados").arg(DisplayName()));
    dataSet_->SetFieldValue(this, value);
}

QVariant TField::OldValue() const
{
    return dataSet_ ? dataSet_->OldFieldValue(this) : QVariant();
}

bool TField::IsNull() const
{
    // Asked of the record itself: a packed value need not become a variant to answer.
    return !dataSet_ || dataSet_->FieldIsNull(this);
}

// Never returns, so the getters and Coerce methods can use their converted value right after the
// check without a further branch.
void TField::ConvertError(const QString &text) const
{
    throw EConvertError(QStringLiteral("'%1' não é um valor válido para o campo '%2'").arg(text, DisplayName()));
}

QString TField::AsString() const
{
    // A text the record keeps packed is decoded straight into the result.
    QString text;
    if (dataSet_ && dataSet_->FieldPackedText(this, text))
        return text;
    const QVariant &v = ValueRef();
    // A stored text is copied directly; other types go through ToText. Neither DisplayFormat nor
    // OnGetText takes part here, unlike in DisplayText() and Text().
    if (v.metaType().id() == QMetaType::QString)
        return *static_cast<const QString *>(v.constData());
    return values::ToText(v);
}

void TField::SetAsString(const QString &text)
{
    SetValue(text);
}

qint64 TField::AsLargeInt() const
{
    // The numeric getters share this pattern: read the native type in place, turn null into zero,
    // convert anything else, and raise when that fails. AsInteger narrows this 64-bit result to
    // int.
    const QVariant &v = ValueRef();
    switch (v.metaType().id()) {
    case QMetaType::Int: return *static_cast<const int *>(v.constData());
    case QMetaType::LongLong: return *static_cast<const qlonglong *>(v.constData());
    default: break;
    }
    if (values::IsNull(v))
        return 0;
    qint64 out = 0;
    if (!values::ToInt64(v, out))
        ConvertError(values::ToText(v));
    return out;
}

void TField::SetAsLargeInt(qint64 value)
{
    // The cast makes the variant a LongLong, one of the two types that AsLargeInt and the integer
    // Coerce read directly.
    SetValue(QVariant(qlonglong(value)));
}

double TField::AsFloat() const
{
    const QVariant &v = ValueRef();
    if (v.metaType().id() == QMetaType::Double)
        return *static_cast<const double *>(v.constData());
    if (values::IsNull(v))
        return 0;
    double out = 0;
    if (!values::ToDouble(v, out))
        ConvertError(values::ToText(v));
    return out;
}

void TField::SetAsFloat(double value)
{
    SetValue(value);
}

Currency TField::AsCurrency() const
{
    const QVariant &v = ValueRef();
    if (values::IsCurrency(v))
        return *static_cast<const Currency *>(v.constData());
    // Null reads as a default Currency, so a caller that must tell it from a stored amount has to
    // ask IsNull().
    if (values::IsNull(v))
        return {};
    Currency out;
    if (!values::ToCurrency(v, out))
        ConvertError(values::ToText(v));
    return out;
}

void TField::SetAsCurrency(Currency value)
{
    SetValue(values::FromCurrency(value));
}

QDateTime TField::AsDateTime() const
{
    const QVariant &v = ValueRef();
    if (v.metaType().id() == QMetaType::QDateTime)
        return *static_cast<const QDateTime *>(v.constData());
    // Null gives an invalid QDateTime rather than some base date; callers must test isValid()
    // before using it.
    if (values::IsNull(v))
        return {};
    QDateTime out;
    if (!values::ToDateTime(v, out))
        ConvertError(values::ToText(v));
    return out;
}

QDate TField::AsDate() const
{
    // A date column holds a QDate already; going through a local date-time would cost a
    // time-zone lookup on every read.
    const QVariant &v = ValueRef();
    if (v.metaType().id() == QMetaType::QDate)
        return *static_cast<const QDate *>(v.constData());
    // Handles columns holding a date-time or a text. Null comes back as an invalid QDate, because
    // AsDateTime returns an invalid date-time for it.
    return AsDateTime().date();
}

void TField::SetAsDateTime(const QDateTime &value)
{
    // An invalid date-time is stored as null, the reverse of what AsDateTime does on reading.
    SetValue(value.isValid() ? QVariant(value) : QVariant());
}

bool TField::AsBoolean() const
{
    const QVariant &v = ValueRef();
    // Null reads as false, so only IsNull() separates an unanswered value from a stored false.
    if (values::IsNull(v))
        return false;
    bool out = false;
    if (!values::ToBool(v, out))
        ConvertError(values::ToText(v));
    return out;
}

void TField::SetAsBoolean(bool value)
{
    SetValue(value);
}

QByteArray TField::AsBytes() const
{
    const QVariant &v = ValueRef();
    if (values::IsNull(v))
        return {};
    if (v.metaType().id() == QMetaType::QByteArray)
        return v.toByteArray();
    // Values that are not bytes give their text in Windows-1252: a number yields its characters,
    // not its binary form.
    return ToWin1252(values::ToText(v));
}

void TField::SetAsBytes(const QByteArray &value)
{
    SetValue(value);
}

QString TField::GetText(bool displayText) const
{
    // The handler replaces the formatting completely. It starts from an empty text, so a handler
    // that assigns nothing shows an empty field.
    if (OnGetText) {
        QString text;
        OnGetText(const_cast<TField *>(this), text, displayText);
        return text;
    }
    return FormatValue(Value(), displayText);
}

void TField::SetText(const QString &text)
{
    // With a handler set, nothing is written here; the handler itself must store the value.
    if (OnSetText)
        OnSetText(this, text);
    else
        SetAsString(text);
}

void TField::FocusControl()
{
    // The field travels as an integer in the event's info argument, so a receiver has to cast it
    // back to TField.
    if (dataSet_ && dataSet_->Active())
        dataSet_->DataEvent(deFocusControl, reinterpret_cast<qintptr>(this));
}

void TField::SetValueLines(const QStringList &lines, const QString &separator)
{
    valueLines_ = lines;
    valueLineSeparator_ = separator;
}

QString TField::LineOfText(const QString &text) const
{
    // With the line "1 - um mês após a apuração" and the separator " - ", the text " 1 " is
    // trimmed to "1", equals the part before the separator, and returns the whole line. Without a
    // match the text comes back untrimmed.
    const QString code = text.trimmed();
    if (code.isEmpty())
        return text;
    for (const QString &line : valueLines_) {
        // An empty separator would be found at position 0 and leave every code empty, so it is
        // treated as not found and the whole line is the code. The first separator counts; later
        // ones belong to the description.
        const qsizetype at = valueLineSeparator_.isEmpty() ? -1 : line.indexOf(valueLineSeparator_);
        if ((at < 0 ? line : line.left(at)).trimmed() == code)
            return line;
    }
    return text;
}

QString TField::FormatValue(const QVariant &value, bool) const
{
    return values::ToText(value);
}

QVariant TField::Coerce(const QVariant &value) const
{
    // The base class converts nothing and only turns any form of null into an invalid variant, the
    // one form a record uses for it.
    return values::IsNull(value) ? QVariant() : value;
}

// ---------------------------------------------------------------- texts

TStringField::TStringField(QObject *owner) : TField(ftString, owner) {}

void TStringField::SetFixedChar(bool fixed)
{
    fixedChar_ = fixed;
    // The flag and the data type must change together, since DisplayWidth and other code look at
    // DataType() rather than the flag.
    SetDataType(fixed ? ftFixedChar : ftString);
}

QVariant TStringField::Coerce(const QVariant &value) const
{
    if (values::IsNull(value))
        return {};
    if (value.metaType().id() == QMetaType::QString) {
        // A text of the column's size as it is: the same variant, no copy of its characters.
        const auto &text = *static_cast<const QString *>(value.constData());
        // Only a text without characters becomes null. Blanks count as content here, while the
        // numeric, date and boolean fields trim first and take blanks as null.
        if (text.isEmpty() && emptyAsNull_)
            return {};
        if (Size() <= 0 || text.size() <= Size())
            return value;
    }
    // Reached by texts longer than the column and by values of other types. With Size 5, "ABCDEFG"
    // is stored as "ABCDE". Emptiness is tested again because a conversion may also give an empty
    // text.
    QString s = values::ToText(value);
    if (s.isEmpty() && emptyAsNull_)
        return {};
    // Longer texts are cut to the column's size, as the column would refuse them.
    if (Size() > 0 && s.size() > Size())
        s.truncate(Size());
    return s;
}

// ---------------------------------------------------------------- numbers

TNumericField::TNumericField(TFieldType type, QObject *owner) : TField(type, owner)
{
    SetAlignment(Qt::AlignRight);
}

TIntegerField::TIntegerField(QObject *owner) : TNumericField(ftInteger, owner) {}
TIntegerField::TIntegerField(TFieldType type, QObject *owner) : TNumericField(type, owner) {}
TSmallintField::TSmallintField(QObject *owner) : TIntegerField(ftSmallint, owner) {}
TLargeintField::TLargeintField(QObject *owner) : TIntegerField(ftLargeint, owner) {}

QString TIntegerField::FormatValue(const QVariant &value, bool displayText) const
{
    if (values::IsNull(value))
        return {};
    qint64 v = 0;
    // An unconvertible value is shown as its plain text instead of raising, so painting a record
    // does not fail; only Coerce refuses it.
    if (!values::ToInt64(value, v))
        return values::ToText(value);
    const QString format = displayText ? DisplayFormat() : EditFormat();
    return format.isEmpty() ? QString::number(v) : FormatFloat(format, double(v));
}

QVariant TIntegerField::Coerce(const QVariant &value) const
{
    if (values::IsNull(value))
        return {};
    qint64 v = 0;
    switch (value.metaType().id()) {
    case QMetaType::Int: v = *static_cast<const int *>(value.constData()); break;
    case QMetaType::LongLong: v = *static_cast<const qlonglong *>(value.constData()); break;
    case QMetaType::QString:
        // A cleared edit box arrives as blank text and means null, not zero. Other text falls
        // through to the parser below.
        if (value.toString().trimmed().isEmpty())
            return {};
        [[fallthrough]];
    default:
        if (!values::ToInt64(value, v))
            ConvertError(values::ToText(value));
        break;
    }
    // The value is already 64 bits wide, so there is no narrower range to check.
    if (DataType() == ftLargeint)
        return QVariant(qlonglong(v));
    const qint64 lo = DataType() == ftSmallint ? -32768 : std::numeric_limits<int>::min();
    const qint64 hi = DataType() == ftSmallint ? 32767 : std::numeric_limits<int>::max();
    // The check must precede the narrowing: 3000000000 cast to int would become -1294967296. For
    // ftSmallint, 40000 is refused, although the accepted value is stored as an int as well.
    if (v < lo || v > hi)
        throw EDatabaseError(QStringLiteral("%1 não é um valor válido para o campo '%2'. Os valores permitidos vão de %3 a %4")
                                 .arg(v)
                                 .arg(DisplayName())
                                 .arg(lo)
                                 .arg(hi));
    return QVariant(int(v));
}

QVariant TSmallintField::Coerce(const QVariant &value) const
{
    // Adds nothing of its own: the base method picks the 16-bit range from DataType().
    return TIntegerField::Coerce(value);
}

TFloatField::TFloatField(QObject *owner) : TNumericField(ftFloat, owner) {}

QString TFloatField::FormatValue(const QVariant &value, bool displayText) const
{
    if (values::IsNull(value))
        return {};
    double v = 0;
    if (!values::ToDouble(value, v))
        return values::ToText(value);
    const QString format = displayText ? DisplayFormat() : EditFormat();
    // An explicit format wins over the currency flag. With the flag alone, 1234.5 is shown with
    // digit grouping and two decimals but edited without grouping; with neither, the plain
    // conversion is used.
    if (!format.isEmpty())
        return FormatFloat(format, v);
    if (currency_)
        return FormatFloat(displayText ? QStringLiteral("#,##0.00") : QStringLiteral("0.00"), v);
    return FloatToStr(v);
}

QVariant TFloatField::Coerce(const QVariant &value) const
{
    if (values::IsNull(value))
        return {};
    // A double is already the storage type and is returned unchanged; precision_ plays no part in
    // the conversion.
    if (value.metaType().id() == QMetaType::Double)
        return value;
    if (value.metaType().id() == QMetaType::QString && value.toString().trimmed().isEmpty())
        return {};
    double v = 0;
    if (!values::ToDouble(value, v))
        ConvertError(values::ToText(value));
    return v;
}

TBCDField::TBCDField(QObject *owner) : TNumericField(ftBCD, owner) { SetSize(4); }
TBCDField::TBCDField(TFieldType type, QObject *owner) : TNumericField(type, owner) { SetSize(4); }

TCurrencyField::TCurrencyField(QObject *owner) : TBCDField(ftCurrency, owner) { SetCurrency(true); }

QString TBCDField::FormatValue(const QVariant &value, bool displayText) const
{
    if (values::IsNull(value))
        return {};
    Currency v;
    // Formatting goes through Currency rather than double, so the decimals shown are those stored.
    if (!values::ToCurrency(value, v))
        return values::ToText(value);
    const QString format = displayText ? DisplayFormat() : EditFormat();
    if (!format.isEmpty())
        return FormatCurr(format, v);
    if (currency_)
        return FormatCurr(displayText ? QStringLiteral("#,##0.00") : QStringLiteral("0.00"), v);
    return CurrToStr(v);
}

QVariant TBCDField::Coerce(const QVariant &value) const
{
    if (values::IsNull(value))
        return {};
    if (value.metaType().id() == QMetaType::QString && value.toString().trimmed().isEmpty())
        return {};
    Currency v;
    if (!values::ToCurrency(value, v))
        ConvertError(values::ToText(value));
    const int scale = Size();
    // With Size 2, 1.2345 scales to 123 and comes back as 1.23. Sizes outside 0 to 3 skip this
    // step and keep what Currency holds.
    if (scale >= 0 && scale < 4) {
        const Currency rounded = Currency::FromScaled(v.ToScaled(scale), scale);
        if (rounded == v && values::IsCurrency(value))
            return value; // already the stored form: the same variant
        v = rounded;
    } else if (values::IsCurrency(value)) {
        return value;
    }
    return values::FromCurrency(v);
}

// ---------------------------------------------------------------- dates and times

TDateTimeField::TDateTimeField(QObject *owner) : TField(ftDateTime, owner) {}
TDateTimeField::TDateTimeField(TFieldType type, QObject *owner) : TField(type, owner) {}
TDateField::TDateField(QObject *owner) : TDateTimeField(ftDate, owner) {}
TTimeField::TTimeField(QObject *owner) : TDateTimeField(ftTime, owner) {}

QString TDateTimeField::FormatValue(const QVariant &value, bool displayText) const
{
    if (values::IsNull(value))
        return {};
    QDateTime v;
    // A date or a time is formatted from its own parts, in a date-time without a time zone: a
    // local one looks the zone's rules up for each value, which costs more than the formatting.
    switch (value.metaType().id()) {
    case QMetaType::QDate:
        v = QDateTime(value.toDate(), QTime(0, 0), Qt::UTC);
        break;
    case QMetaType::QTime:
        // The date only makes the date-time valid; without one the isValid check below would
        // reject it. Coerce pairs times with the same date.
        v = QDateTime(QDate(1899, 12, 30), value.toTime(), Qt::UTC);
        break;
    default:
        if (!values::ToDateTime(value, v))
            return values::ToText(value);
    }
    if (!v.isValid())
        return values::ToText(value);
    // Only display uses a format. Text for editing takes the standard forms below, as Coerce
    // parses what comes back without looking at any format.
    if (displayText && !DisplayFormat().isEmpty())
        return FormatDateTime(DisplayFormat(), v);
    switch (DataType()) {
    case ftDate:
        return DateToStr(v.date());
    case ftTime:
        return TimeToStr(v.time());
    default:
        return DateTimeToStr(v);
    }
}

QVariant TDateTimeField::Coerce(const QVariant &value) const
{
    if (values::IsNull(value))
        return {};
    // Already the storage type: no local date-time round trip.
    if (DataType() == ftDate && value.metaType().id() == QMetaType::QDate)
        return value;
    // An invalid QDateTime must not take this shortcut into the record; it goes on to the general
    // conversion instead.
    if (DataType() == ftDateTime && value.metaType().id() == QMetaType::QDateTime &&
        static_cast<const QDateTime *>(value.constData())->isValid())
        return value;
    QDateTime v;
    if (value.metaType().id() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        if (text.isEmpty())
            return {};
        bool ok = false;
        // A time field has its own parser and error message; date fields accept a full date-time
        // text. The parsed value is used only after ok is checked.
        if (DataType() == ftTime) {
            QTime t;
            ok = TryStrToTime(text, t);
            v = QDateTime(QDate(1899, 12, 30), t);
        } else {
            ok = TryStrToDateTime(text, v);
        }
        if (!ok)
            throw EConvertError(DataType() == ftTime ? QStringLiteral("'%1' não é uma hora válida").arg(text)
                                                     : QStringLiteral("'%1' não é uma data válida").arg(text));
    } else if (!values::ToDateTime(value, v)) {
        ConvertError(values::ToText(value));
    }
    // Keeps just the part the column stores: a date field drops the time of day, and a time field
    // drops the date.
    switch (DataType()) {
    case ftDate:
        return v.date();
    case ftTime:
        return v.time();
    default:
        return v;
    }
}

// ---------------------------------------------------------------- others

TBooleanField::TBooleanField(QObject *owner) : TField(ftBoolean, owner) {}

QString TBooleanField::FormatValue(const QVariant &value, bool) const
{
    if (values::IsNull(value))
        return {};
    bool v = false;
    if (!values::ToBool(value, v))
        return values::ToText(value);
    // With "Sim;Não", true shows "Sim" and false shows "Não". If the second word is missing,
    // value(1) gives an empty text for false.
    const QStringList parts = displayValues_.split(QLatin1Char(';'));
    return v ? parts.value(0) : parts.value(1);
}

QVariant TBooleanField::Coerce(const QVariant &value) const
{
    if (values::IsNull(value))
        return {};
    if (value.metaType().id() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        if (text.isEmpty())
            return {};
        // The field's own words are tried first, ignoring case, so text made by FormatValue can be
        // read back. The words are not trimmed but the input is, so DisplayValues should have no
        // spaces around the semicolon.
        const QStringList parts = displayValues_.split(QLatin1Char(';'));
        if (text.compare(parts.value(0), Qt::CaseInsensitive) == 0)
            return true;
        if (!parts.value(1).isEmpty() && text.compare(parts.value(1), Qt::CaseInsensitive) == 0)
            return false;
    }
    bool v = false;
    if (!values::ToBool(value, v))
        ConvertError(values::ToText(value));
    return v;
}

TBlobField::TBlobField(QObject *owner) : TField(ftBlob, owner) {}
TBlobField::TBlobField(TFieldType type, QObject *owner) : TField(type, owner) {}

QString TBlobField::FormatValue(const QVariant &value, bool) const
{
    // Shows a marker instead of the contents, which are available through AsBytes.
    return values::IsNull(value) ? QString() : QStringLiteral("(BLOB)");
}

QVariant TBlobField::Coerce(const QVariant &value) const
{
    if (values::IsNull(value))
        return {};
    if (value.metaType().id() == QMetaType::QByteArray)
        return value;
    // Anything but bytes is stored as its Windows-1252 text, the same encoding AsBytes uses for
    // values that are not bytes.
    return ToWin1252(values::ToText(value));
}

TMemoField::TMemoField(QObject *owner) : TBlobField(ftMemo, owner) {}

QString TMemoField::FormatValue(const QVariant &value, bool) const
{
    // Replaces the blob marker of the parent class with the real text; both display and editing
    // get it unformatted.
    return values::ToText(value);
}

QVariant TMemoField::Coerce(const QVariant &value) const
{
    if (values::IsNull(value))
        return {};
    // Stores text rather than the bytes its parent class would store. Neither a size limit nor the
    // empty-as-null rule of TStringField applies here.
    return values::ToText(value);
}

} // namespace tarvix
