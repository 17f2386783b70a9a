/*
 * Binds a control to one field of a data set, found by name, and passes the data set's
 * notifications on as callbacks. UpdateField looks the field up again when the name, the active
 * state or the layout changes, and SetField then announces the value through OnDataChange. In the
 * other direction, Edit asks the source for edit mode, SetModified marks a pending change, and
 * UpdateData fires OnUpdateData to have it written.
 */
#include "controls/common/field_data_link.h"

#include "platform/core/exceptions.h"
#include "platform/data/dataset.h"

namespace tarvix {

TCmFieldDataLink::TCmFieldDataLink(QWidget *control) : control_(control)
{
    SetVisualControl(true);
}

void TCmFieldDataLink::SetFieldName(const QString &name)
{
    if (name == fieldName_)
        return;
    fieldName_ = name;
    UpdateField();
}

bool TCmFieldDataLink::CanModify() const
{
    return !ReadOnly() && field_ && field_->CanModify();
}

bool TCmFieldDataLink::Edit()
{
    if (!CanModify())
        return false; // a read-only field of a record being edited takes nothing either
    TDataLink::Edit();
    // The request alone proves nothing, so the answer is the state found after it.
    return TDataLink::Editing();
}

void TCmFieldDataLink::Reset()
{
    // Null stands for the whole record, so OnDataChange fires even when no field is bound.
    RecordChanged(nullptr);
}

void TCmFieldDataLink::SetModified(bool modified)
{
    modified_ = modified;
}

void TCmFieldDataLink::UpdateField()
{
    TField *field = nullptr;
    // An inactive link or an empty name binds null, so no pointer to a closed data set's field is
    // kept.
    if (Active() && !fieldName_.isEmpty()) {
        field = DataSet()->FindField(fieldName_);
        if (!field) {
            const QString control = control_ ? control_->objectName() : QString();
            const QString message = QStringLiteral("Campo '%1' não encontrado").arg(fieldName_);
            // Control "edCity" with field "CITY" gives "edCity: Campo 'CITY' não encontrado".
            throw EDatabaseError(control.isEmpty() ? message : control + QStringLiteral(": ") + message);
        }
    }
    SetField(field);
}

void TCmFieldDataLink::SetField(TField *field)
{
    field_ = field;
    RecordChanged(field);
}

void TCmFieldDataLink::SetEditing(bool editing)
{
    if (editing == editing_)
        return;
    editing_ = editing;
    // Both entering and leaving edit mode drop a pending change; a repeated state returns above
    // and leaves it alone.
    modified_ = false;
    Fire(OnEditingChange, this);
}

void TCmFieldDataLink::ActiveChanged()
{
    TDataLink::ActiveChanged();
    UpdateField();
    Fire(OnActiveChange, this);
}

void TCmFieldDataLink::CheckBrowseMode()
{
    TDataLink::CheckBrowseMode();
}

void TCmFieldDataLink::DataSetChanged()
{
    TDataLink::DataSetChanged();
    Fire(OnDataSetChanged, this);
}

void TCmFieldDataLink::DataSetScrolled(int distance)
{
    TDataLink::DataSetScrolled(distance);
    Fire(OnDataSetScrolled, this);
}

void TCmFieldDataLink::EditingChanged()
{
    TDataLink::EditingChanged();
    // A data set in edit mode is not enough: the link counts as editing only if its own field can
    // be modified.
    SetEditing(TDataLink::Editing() && CanModify());
}

void TCmFieldDataLink::FocusControl(TField *field)
{
    TDataLink::FocusControl(field);
    if (field && field == field_ && control_ && control_->focusPolicy() != Qt::NoFocus
        && control_->isEnabled()) {
        control_->setFocus();
    }
}

void TCmFieldDataLink::LayoutChanged()
{
    // The field first: a reopen may have made the data set's fields anew, and the change
    // below reads the control's field.
    UpdateField();
    TDataLink::LayoutChanged();
}

void TCmFieldDataLink::RecordChanged(TField *field)
{
    TDataLink::RecordChanged(field);
    if (!field || field == field_) {
        Fire(OnDataChange, this);
        // Cleared after the callback, so a control that marks the link modified while being
        // refilled does not leave a false pending change.
        modified_ = false;
    }
}

void TCmFieldDataLink::UpdateData()
{
    if (modified_) {
        if (field_)
            Fire(OnUpdateData, this);
        // Reached only if the callback returns: when it throws, the change stays pending. With no
        // field bound, the mark is simply dropped.
        modified_ = false;
    }
}

TCmFieldDataLink *DataLinkOf(const QObject *control)
{
    // A null object, or one without the interface, yields null.
    if (const auto *c = dynamic_cast<const IDataAwareControl *>(control))
        return c->DataLink();
    return nullptr;
}

} // namespace tarvix
