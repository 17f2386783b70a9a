#pragma once
// Field validation of the data forms. A validator (one class per entity, derived from TEvalObj)
// registers one rule per field name; TCmEvaluate creates the validator the window names, runs
// its rules in registration order against the window's data set, lets the window add its own
// checks per field (TEvalItem) and collects the messages: 0 hint, 1 warning, 2 error.

#include <functional>
#include <memory>
#include <vector>

#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include "platform/core/component.h"

namespace tarvix {

class TDataSet;
class TField;

constexpr int kEvalHint = 0;
constexpr int kEvalWarning = 1;
constexpr int kEvalError = 2;
// The code every validator of the system uses.
constexpr int kEvalCode = 10007001;

// One message.
struct TCmError {
    QString Message;     // "< FERIADO > - Falta informar a data do feriado!"
    int Kind = kEvalError;
    int Code = kEvalCode;
    QString Detail;
    QString FieldName;
    QString ControlName; // "ed" + the field name by convention
    const QMetaObject *FormClass = nullptr;
    // The "ID" of the evaluated data set's current record; -1 when it has no ID field.
    int RecordID = -1;
};

// What a rule receives.
struct TEvalInfo {
    TField *Field = nullptr;     // the data set's field of the rule's name, or null
    TDataSet *DataSet = nullptr;
    QVariant Value;              // left to the evaluation items' handlers
};

// The messages of one rule run.
class TCmErrors {
public:
    explicit TCmErrors(const QString &fieldName = {}, TDataSet *dataSet = nullptr)
        : fieldName_(fieldName.toUpper()), dataSet_(dataSet) {}
    QString FieldName() const { return fieldName_; }
    TDataSet *DataSet() const { return dataSet_; }
    int Count() const { return int(items_.size()); }
    TCmError &Items(int index) { return items_[size_t(index)]; }
    const TCmError &Items(int index) const { return items_[size_t(index)]; }
    void Add(const TCmError &error) { items_.push_back(error); }
    void Delete(int index) { items_.erase(items_.begin() + index); }
    void Clear() { items_.clear(); }

private:
    QString fieldName_;
    QPointer<TDataSet> dataSet_;
    std::vector<TCmError> items_;
};

using TOnEvaluate = std::function<void(TEvalInfo &info, TCmErrors &errors)>;

// Appends one message to `errors`, with the ID of the evaluated record.
void AddEvalError(TCmErrors &errors, const QString &message, const QString &detail, int code, int kind,
                  const QString &fieldName, const QString &controlName, const QMetaObject *formClass);

// The text a rule checks: the field's text, else the value, else empty.
QString EvalInfoText(const TEvalInfo &info);

// One rule of a validator.
struct TLinkData {
    TOnEvaluate Rule;
    QString FieldName;
};

class TEvalObj {
public:
    TEvalObj() = default;
    virtual ~TEvalObj() = default;
    TEvalObj(const TEvalObj &) = delete;
    TEvalObj &operator=(const TEvalObj &) = delete;

    void AddRule(const QString &fieldName, TOnEvaluate rule);
    int RuleCount() const { return int(rules_.size()); }
    const TLinkData &Rules(int index) const { return rules_[size_t(index)]; }

private:
    std::vector<TLinkData> rules_;
};

// The class reference of a validator: makes a new one.
using TEvalClass = std::function<std::unique_ptr<TEvalObj>()>;
template <class T>
TEvalClass EvalClassOf()
{
    return [] { return std::unique_ptr<TEvalObj>(new T()); };
}
using TGetEvalClassEvent = std::function<void(TEvalClass &evalClass)>;

// The window's own checks of one field.
class TEvalItem {
public:
    QString FieldName() const { return fieldName_; }
    void SetFieldName(const QString &name) { fieldName_ = name.toUpper(); }
    QString DisplayName() const { return fieldName_; }
    TOnEvaluate OnBeforeEvaluate;
    TOnEvaluate OnAfterEvaluate;

private:
    QString fieldName_;
};

class TEvalList {
public:
    TEvalItem &Add(const QString &fieldName = {});
    int Count() const { return int(items_.size()); }
    TEvalItem &Items(int index) { return *items_[size_t(index)]; }
    // The first item of that field name (any case), or null.
    TEvalItem *FindItem(const QString &name) const;
    void Clear() { items_.clear(); }

private:
    std::vector<std::unique_ptr<TEvalItem>> items_;
};

// The messages of the last evaluation, one entry per rule that reported something.
class TCmErrorList {
public:
    TCmErrors &Add(const QString &fieldName, TDataSet *dataSet);
    int Count() const { return int(items_.size()); }
    TCmErrors &Items(int index) { return *items_[size_t(index)]; }
    const TCmErrors &Items(int index) const { return *items_[size_t(index)]; }
    void Delete(int index) { items_.erase(items_.begin() + index); }
    void Clear() { items_.clear(); }
    // All messages of all entries.
    int MessageCount() const;

private:
    std::vector<std::unique_ptr<TCmErrors>> items_;
};

class TCmEvaluate : public TComponent {
    Q_OBJECT
public:
    explicit TCmEvaluate(QObject *owner = nullptr) : TComponent(owner) {}

    TEvalList &Evals() { return evals_; }
    TGetEvalClassEvent GetEvalClass;
    TDataSet *DataSet() const { return dataSet_; }
    void SetDataSet(TDataSet *dataSet) { dataSet_ = dataSet; }
    TCmErrorList &Errors() { return errors_; }

    virtual void Evaluate();

private:
    TEvalList evals_;
    QPointer<TDataSet> dataSet_;
    TCmErrorList errors_;
};

} // namespace tarvix
