/*
 * Runs a validator's rules one after another and keeps what they report. TCmEvaluate::Evaluate
 * opens an entry per rule, hands it to the window's before handler, the rule and the window's
 * after handler in turn, then drops it if it stayed empty. Rules and handlers can fill that entry
 * through AddEvalError.
 */
#include "forms/validation/cm_evaluate.h"

#include "platform/data/dataset.h"

namespace tarvix {

void AddEvalError(TCmErrors &errors, const QString &message, const QString &detail, int code, int kind,
                  const QString &fieldName, const QString &controlName, const QMetaObject *formClass)
{
    TCmError error;
    error.Message = message;
    error.Detail = detail;
    error.Code = code;
    error.Kind = kind;
    error.FieldName = fieldName;
    error.ControlName = controlName;
    error.FormClass = formClass;
    // RecordID keeps its default of -1 when the data set is missing or closed, or when the ID is
    // null.
    if (TDataSet *ds = errors.DataSet(); ds && ds->Active())
        if (TField *id = ds->FindField(QStringLiteral("ID")))
            error.RecordID = id->IsNull() ? -1 : id->AsInteger();
    errors.Add(error);
}

QString EvalInfoText(const TEvalInfo &info)
{
    // A field wins even when its text is empty; Value counts only without a field.
    if (info.Field)
        return info.Field->AsString();
    if (info.Value.isValid() && !info.Value.isNull())
        return info.Value.toString();
    return {};
}

void TEvalObj::AddRule(const QString &fieldName, TOnEvaluate rule)
{
    rules_.push_back({std::move(rule), fieldName});
}

TEvalItem &TEvalList::Add(const QString &fieldName)
{
    items_.push_back(std::make_unique<TEvalItem>());
    items_.back()->SetFieldName(fieldName);
    return *items_.back();
}

TEvalItem *TEvalList::FindItem(const QString &name) const
{
    // SetFieldName stores names in upper case, so only the searched name needs converting.
    const QString upper = name.toUpper();
    for (const auto &item : items_)
        if (item->FieldName() == upper)
            return item.get();
    return nullptr;
}

TCmErrors &TCmErrorList::Add(const QString &fieldName, TDataSet *dataSet)
{
    items_.push_back(std::make_unique<TCmErrors>(fieldName, dataSet));
    return *items_.back();
}

int TCmErrorList::MessageCount() const
{
    int n = 0;
    for (const auto &entry : items_)
        n += entry->Count();
    return n;
}

void TCmEvaluate::Evaluate()
{
    if (!GetEvalClass)
        return;
    TEvalClass evalClass;
    GetEvalClass(evalClass);
    // Leaving here, before Clear, keeps the messages of the previous evaluation.
    if (!evalClass)
        return;
    const std::unique_ptr<TEvalObj> validator = evalClass();
    errors_.Clear();
    TEvalInfo info;
    for (int i = 0; i < validator->RuleCount(); ++i) {
        const TLinkData &link = validator->Rules(i);
        TCmErrors &entry = errors_.Add(link.FieldName, dataSet_);
        TEvalItem *item = evals_.FindItem(link.FieldName);
        info.Field = dataSet_ ? dataSet_->FindField(link.FieldName) : nullptr;
        info.DataSet = dataSet_;
        if (item && item->OnBeforeEvaluate)
            item->OnBeforeEvaluate(info, entry);
        if (link.Rule)
            link.Rule(info, entry);
        if (item && item->OnAfterEvaluate)
            item->OnAfterEvaluate(info, entry);
        // The entry just added is the last one. Its reference dies with it, so this must stay the
        // final step of the pass.
        if (entry.Count() == 0)
            errors_.Delete(errors_.Count() - 1);
    }
}

} // namespace tarvix
