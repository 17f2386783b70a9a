#pragma once
// The link through which labels, panels, the masked edits and the check box bind to one field
// of a data source.

#include <functional>

#include <QPointer>
#include <QString>
#include <QWidget>

#include "platform/data/datasource.h"

namespace tarvix {

class TCmFieldDataLink;
using TCmLinkEvent = std::function<void(TCmFieldDataLink *)>;

class TCmFieldDataLink : public TDataLink {
public:
    // `control` names the field-not-found error and receives the focus when its field is asked
    // to be focused.
    explicit TCmFieldDataLink(QWidget *control = nullptr);

    QWidget *Control() const { return control_; }
    void SetControl(QWidget *control) { control_ = control; }
    QString FieldName() const { return fieldName_; }
    // Callers pass the name upper-cased; a new name rebinds the field.
    void SetFieldName(const QString &name);
    TField *Field() const { return field_; }
    bool IsEditing() const { return editing_; }
    bool IsModified() const { return modified_; }

    bool CanModify() const;
    // Asks the source to edit when the field can be modified; whether the link now edits.
    bool Edit();
    // Re-reads the field into the control and clears modified.
    void Reset();
    virtual void SetModified(bool modified);

    TCmLinkEvent OnDataChange;
    TCmLinkEvent OnDataSetChanged;
    TCmLinkEvent OnUpdateData;
    TCmLinkEvent OnEditingChange;
    TCmLinkEvent OnDataSetScrolled;
    TCmLinkEvent OnActiveChange;

    // Re-resolves the field by name (raises EDatabaseError when the data set lacks it).
    virtual void UpdateField();

protected:
    virtual void SetField(TField *field);
    virtual void SetEditing(bool editing);

    void ActiveChanged() override;
    void CheckBrowseMode() override;
    void DataSetChanged() override;
    void DataSetScrolled(int distance) override;
    void EditingChanged() override;
    void FocusControl(TField *field) override;
    void LayoutChanged() override;
    void RecordChanged(TField *field) override;
    void UpdateData() override;

private:
    static void Fire(const TCmLinkEvent &event, TCmFieldDataLink *link)
    {
        if (event)
            event(link);
    }

    QString fieldName_;
    TField *field_ = nullptr;
    bool editing_ = false;
    bool modified_ = false;
    QPointer<QWidget> control_;
};

// What the consistency window and the editing areas ask a control for (the control's link).
class IDataAwareControl {
public:
    virtual ~IDataAwareControl() = default;
    virtual TCmFieldDataLink *DataLink() const = 0;
};

TCmFieldDataLink *DataLinkOf(const QObject *control);

} // namespace tarvix
