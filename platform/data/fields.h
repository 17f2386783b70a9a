#pragma once
// Fields of a data set: one object per column (or calculated value) that reads and writes the
// data set's active record and converts it to and from the Brazilian text forms.
//
// Storage type of a value per field type (what back ends put into a record):
//   ftString, ftFixedChar, ftMemo, ftFmtMemo → QString     ftSmallint, ftInteger → int
//   ftLargeint → qlonglong      ftFloat → double            ftCurrency, ftBCD → tarvix::Currency
//   ftDate → QDate              ftTime → QTime              ftDateTime → QDateTime
//   ftBlob → QByteArray         ftBoolean → bool            null → an invalid QVariant
// Getters accept any convertible variant, so a back end that delivers e.g. a double for a
// NUMERIC column still reads right; setters store the type above.

#include <functional>
#include <vector>

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "platform/core/component.h"
#include "platform/core/currency.h"

namespace tarvix {

class TDataSet;

enum class TFieldType {
    ftUnknown,
    ftString,
    ftFixedChar,
    ftSmallint,
    ftInteger,
    ftLargeint,
    ftBoolean,
    ftFloat,
    ftCurrency,
    ftBCD,
    ftDate,
    ftTime,
    ftDateTime,
    ftMemo,
    ftFmtMemo,
    ftBlob,
};
using enum TFieldType;

enum class TFieldKind { fkData, fkCalculated, fkLookup, fkInternalCalc };
using enum TFieldKind;

// The column description a back end gives when it opens (name, type, size; for ftBCD
// Size is the scale and Precision the digits).
struct TFieldDef {
    QString Name;
    TFieldType DataType = ftUnknown;
    int Size = 0;
    int Precision = 0;
    bool Required = false;
    QString Origin; // "TABLE.COLUMN" of the source, empty for an expression
};

class TFieldDefs {
public:
    TFieldDef &Add(const QString &name, TFieldType type, int size = 0, bool required = false);
    void Clear() { defs_.clear(); }
    int Count() const { return int(defs_.size()); }
    TFieldDef &operator[](int i) { return defs_[size_t(i)]; }
    const TFieldDef &operator[](int i) const { return defs_[size_t(i)]; }
    int IndexOf(const QString &name) const; // case-insensitive, -1 when absent
    const TFieldDef *Find(const QString &name) const;

private:
    std::vector<TFieldDef> defs_;
};

// The words a field is shown by: its label and, for a coded value, the lines of its codes.
struct TFieldLabel {
    QString Field;
    QString Label;
    QStringList Lines = {};
    bool Required = false; // a record is not saved with the field empty
};

class TField;
using TFieldNotifyEvent = std::function<void(TField *)>;
using TFieldGetTextEvent = std::function<void(TField *, QString &text, bool displayText)>;
using TFieldSetTextEvent = std::function<void(TField *, const QString &text)>;

class TField : public TComponent {
    Q_OBJECT
public:
    explicit TField(QObject *owner = nullptr);
    ~TField() override;

    // Attaching a field to a data set (before it opens) makes it a persistent field:
    // it keeps its place in Fields() and binds by name to the source's column.
    TDataSet *DataSet() const { return dataSet_; }
    void SetDataSet(TDataSet *dataSet);

    QString FieldName() const { return fieldName_; }
    void SetFieldName(const QString &name) { fieldName_ = name; }
    QString DisplayLabel() const { return displayLabel_.isEmpty() ? fieldName_ : displayLabel_; }
    void SetDisplayLabel(const QString &label) { displayLabel_ = label; }
    QString DisplayName() const { return DisplayLabel(); }
    bool Visible() const { return visible_; }
    void SetVisible(bool visible);
    int Index() const;                 // position in the data set's Fields()
    void SetIndex(int index);
    TFieldType DataType() const { return dataType_; }
    int Size() const { return size_; }
    void SetSize(int size) { size_ = size; }
    bool Required() const { return required_; }
    void SetRequired(bool required) { required_ = required; }
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
    TFieldKind FieldKind() const { return kind_; }
    void SetFieldKind(TFieldKind kind) { kind_ = kind; }
    bool Calculated() const { return kind_ == fkCalculated || kind_ == fkInternalCalc; }
    bool Lookup() const { return kind_ == fkLookup; }
    QString DisplayFormat() const { return displayFormat_; }
    void SetDisplayFormat(const QString &format) { displayFormat_ = format; }
    QString EditFormat() const { return editFormat_; }
    void SetEditFormat(const QString &format) { editFormat_ = format; }
    QString EditMask() const { return editMask_; }
    void SetEditMask(const QString &mask) { editMask_ = mask; }
    Qt::Alignment Alignment() const { return alignment_; }
    void SetAlignment(Qt::Alignment alignment) { alignment_ = alignment; }
    int DisplayWidth() const;
    void SetDisplayWidth(int width) { displayWidth_ = width; }
    // The lines a coded value is known by ("1 - um mês após a apuração"): lists, searches and the
    // user log show a value by its line, while an edit shows the code (and draws the rest).
    const QStringList &ValueLines() const { return valueLines_; }
    QString ValueLineSeparator() const { return valueLineSeparator_; }
    void SetValueLines(const QStringList &lines, const QString &separator = QStringLiteral(" - "));
    // The line whose code is `text` ("1"); `text` itself when none is.
    QString LineOfText(const QString &text) const;
    // The column (table.column) behind the field; the grid sorts on it.
    QString Origin() const { return origin_; }
    void SetOrigin(const QString &origin) { origin_ = origin; }
    virtual bool IsBlob() const { return false; }
    bool CanModify() const;

    // Lookup fields: the value of LookupResultField in LookupDataSet's record whose
    // LookupKeyFields equal this data set's KeyFields.
    TDataSet *LookupDataSet() const { return lookupDataSet_; }
    void SetLookupDataSet(TDataSet *ds) { lookupDataSet_ = ds; }
    QString KeyFields() const { return keyFields_; }
    void SetKeyFields(const QString &f) { keyFields_ = f; }
    QString LookupKeyFields() const { return lookupKeyFields_; }
    void SetLookupKeyFields(const QString &f) { lookupKeyFields_ = f; }
    QString LookupResultField() const { return lookupResultField_; }
    void SetLookupResultField(const QString &f) { lookupResultField_ = f; }

    // Values of the active record.
    QVariant Value() const;
    void SetValue(const QVariant &value);
    QVariant OldValue() const;   // the stored value while editing; null while inserting
    QVariant NewValue() const { return Value(); }
    bool IsNull() const;
    void Clear() { SetValue(QVariant()); }

    virtual QString AsString() const;
    virtual void SetAsString(const QString &text);
    virtual qint64 AsLargeInt() const;
    int AsInteger() const { return int(AsLargeInt()); }
    void SetAsInteger(int value) { SetAsLargeInt(value); }
    virtual void SetAsLargeInt(qint64 value);
    virtual double AsFloat() const;
    virtual void SetAsFloat(double value);
    virtual Currency AsCurrency() const;
    virtual void SetAsCurrency(Currency value);
    virtual QDateTime AsDateTime() const;
    virtual void SetAsDateTime(const QDateTime &value);
    QDate AsDate() const;
    // A date goes in as it is: a date field stores it without any local date-time round trip.
    void SetAsDate(const QDate &value) { SetValue(value.isValid() ? QVariant(value) : QVariant()); }
    virtual bool AsBoolean() const;
    virtual void SetAsBoolean(bool value);
    virtual QByteArray AsBytes() const;
    virtual void SetAsBytes(const QByteArray &value);

    // Text as shown (DisplayFormat) and as edited (EditFormat); OnGetText/OnSetText override.
    QString DisplayText() const { return GetText(true); }
    QString Text() const { return GetText(false); }
    void SetText(const QString &text);
    void FocusControl();

    TFieldNotifyEvent OnChange;
    TFieldNotifyEvent OnValidate;   // raise to refuse; the old value stays
    TFieldGetTextEvent OnGetText;
    TFieldSetTextEvent OnSetText;

    // The text of a value of this field without a record (null gives an empty text).
    virtual QString FormatValue(const QVariant &value, bool displayText) const;
    // A value turned into this field's storage type; raises EConvertError when it cannot be.
    virtual QVariant Coerce(const QVariant &value) const;

protected:
    TField(TFieldType type, QObject *owner);
    QString GetText(bool displayText) const;
    [[noreturn]] void ConvertError(const QString &text) const;
    void SetDataType(TFieldType type) { dataType_ = type; }

private:
    friend class TDataSet;
    // The active record's value in place (a null variant without a record); a text the record
    // keeps as characters is made for this read and lasts until the data set's next field read.
    // Defined inline with the data set.
    inline const QVariant &ValueRef() const;
    TDataSet *dataSet_ = nullptr;
    int slot_ = -1;               // position of the value in a record
    bool defaultField_ = false;   // created by the data set from its FieldDefs
    QString fieldName_, displayLabel_, displayFormat_, editFormat_, editMask_, origin_;
    QString keyFields_, lookupKeyFields_, lookupResultField_;
    QStringList valueLines_;
    QString valueLineSeparator_;
    TDataSet *lookupDataSet_ = nullptr;
    TFieldType dataType_ = ftUnknown;
    TFieldKind kind_ = fkData;
    int size_ = 0;
    int displayWidth_ = 0;
    bool visible_ = true;
    bool required_ = false;
    bool readOnly_ = false;
    Qt::Alignment alignment_ = Qt::AlignLeft;
};

class TStringField : public TField {
    Q_OBJECT
public:
    explicit TStringField(QObject *owner = nullptr);
    bool FixedChar() const { return fixedChar_; }
    void SetFixedChar(bool fixed);
    // An empty text is stored as null (the office database's convention).
    bool EmptyAsNull() const { return emptyAsNull_; }
    void SetEmptyAsNull(bool value) { emptyAsNull_ = value; }
    // Size() 0 means no limit; a longer text is cut to Size().
    QVariant Coerce(const QVariant &value) const override;

private:
    bool fixedChar_ = false;
    bool emptyAsNull_ = true;
};

class TNumericField : public TField {
    Q_OBJECT
protected:
    TNumericField(TFieldType type, QObject *owner);
};

class TIntegerField : public TNumericField {
    Q_OBJECT
public:
    explicit TIntegerField(QObject *owner = nullptr);
    QString FormatValue(const QVariant &value, bool displayText) const override;
    QVariant Coerce(const QVariant &value) const override;

protected:
    TIntegerField(TFieldType type, QObject *owner);
};

class TSmallintField : public TIntegerField {
    Q_OBJECT
public:
    explicit TSmallintField(QObject *owner = nullptr);
    QVariant Coerce(const QVariant &value) const override;
};

class TLargeintField : public TIntegerField {
    Q_OBJECT
public:
    explicit TLargeintField(QObject *owner = nullptr);
};

class TFloatField : public TNumericField {
    Q_OBJECT
public:
    explicit TFloatField(QObject *owner = nullptr);
    bool IsCurrency() const { return currency_; }
    void SetCurrency(bool currency) { currency_ = currency; }
    int Precision() const { return precision_; }
    void SetPrecision(int precision) { precision_ = precision; }
    QString FormatValue(const QVariant &value, bool displayText) const override;
    QVariant Coerce(const QVariant &value) const override;

private:
    bool currency_ = false;
    int precision_ = 15;
};

// Exact decimals (NUMERIC/DECIMAL columns): stored as Currency, rounded to Size() decimals.
class TBCDField : public TNumericField {
    Q_OBJECT
public:
    explicit TBCDField(QObject *owner = nullptr);
    bool IsCurrency() const { return currency_; }
    void SetCurrency(bool currency) { currency_ = currency; }
    int Precision() const { return precision_; }
    void SetPrecision(int precision) { precision_ = precision; }
    QString FormatValue(const QVariant &value, bool displayText) const override;
    QVariant Coerce(const QVariant &value) const override;

protected:
    TBCDField(TFieldType type, QObject *owner);

private:
    bool currency_ = false;
    int precision_ = 18;
};

// Money: a TBCDField with four decimals shown as "#,##0.00".
class TCurrencyField : public TBCDField {
    Q_OBJECT
public:
    explicit TCurrencyField(QObject *owner = nullptr);
};

class TDateTimeField : public TField {
    Q_OBJECT
public:
    explicit TDateTimeField(QObject *owner = nullptr);
    QString FormatValue(const QVariant &value, bool displayText) const override;
    QVariant Coerce(const QVariant &value) const override;

protected:
    TDateTimeField(TFieldType type, QObject *owner);
};

class TDateField : public TDateTimeField {
    Q_OBJECT
public:
    explicit TDateField(QObject *owner = nullptr);
};

class TTimeField : public TDateTimeField {
    Q_OBJECT
public:
    explicit TTimeField(QObject *owner = nullptr);
};

class TBooleanField : public TField {
    Q_OBJECT
public:
    explicit TBooleanField(QObject *owner = nullptr);
    // "texto verdadeiro;texto falso"
    QString DisplayValues() const { return displayValues_; }
    void SetDisplayValues(const QString &values) { displayValues_ = values; }
    QString FormatValue(const QVariant &value, bool displayText) const override;
    QVariant Coerce(const QVariant &value) const override;

private:
    QString displayValues_ = QStringLiteral("Verdadeiro;Falso");
};

class TBlobField : public TField {
    Q_OBJECT
public:
    explicit TBlobField(QObject *owner = nullptr);
    bool IsBlob() const override { return true; }
    QString FormatValue(const QVariant &value, bool displayText) const override;
    QVariant Coerce(const QVariant &value) const override;

protected:
    TBlobField(TFieldType type, QObject *owner);
};

// Text blob.
class TMemoField : public TBlobField {
    Q_OBJECT
public:
    explicit TMemoField(QObject *owner = nullptr);
    QString FormatValue(const QVariant &value, bool displayText) const override;
    QVariant Coerce(const QVariant &value) const override;
};

// A new field object of the class that serves the type (not attached to any data set).
TField *CreateField(TFieldType type, QObject *owner = nullptr);

// The type's name as the logs write it ("ftInteger").
QString FieldTypeName(TFieldType type);

} // namespace tarvix
