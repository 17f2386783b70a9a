/*
 * Ties a check box to a slice of a text field through link_. On a data change the field's text is
 * padded, the flag is cut out and compared with the two values, and the box is set. A click goes
 * the other way: the link is asked for edit mode, the box changes, and UpdateData puts the flag
 * back into the text. Both directions get their field from checkedField, which throws when the
 * slice cannot fit it.
 */
#include "controls/simple/cm_check_box.h"

#include "controls/common/control_errors.h"
#include "framework/app/guarded_slots.h"
#include "platform/core/exceptions.h"
#include "platform/data/dataset.h"

namespace tarvix {

TCmCheckBox::TCmCheckBox(QWidget *parent)
    : QCheckBox(parent), commonProperties_(new TCommonProperties(this)), link_(std::make_unique<TCmFieldDataLink>(this))
{
    link_->OnDataChange = [this](TCmFieldDataLink *) { DataChange(); };
    link_->OnEditingChange = [this](TCmFieldDataLink *) { EditingChange(); };
    link_->OnUpdateData = [this](TCmFieldDataLink *) { UpdateData(); };
    // Qt emits stateChanged only on a real change, so setting the state the box already has does
    // not run OnClick, while loading a record with a different flag does.
    ConnectGuarded(this, &QCheckBox::stateChanged, this, [this] {
        if (OnClick)
            OnClick(this);
    });
}

TCmCheckBox::~TCmCheckBox()
{
    // link_ is destroyed after this body has run; with the callbacks cleared it can no longer call
    // into a half-destroyed box.
    link_->OnDataChange = nullptr;
    link_->OnEditingChange = nullptr;
    link_->OnUpdateData = nullptr;
}

void TCmCheckBox::SetDataField(const QString &name)
{
    link_->SetFieldName(name.toUpper());
    // Either setter may be the one that completes the binding, so both try to take the caption.
    if (TField *field = link_->Field())
        setText(field->DisplayLabel());
}

void TCmCheckBox::SetDataSource(TDataSource *source)
{
    link_->SetDataSource(source);
    if (TField *field = link_->Field())
        setText(field->DisplayLabel());
}

void TCmCheckBox::SetOffSet(int offSet)
{
    // Positions count from 1; zero or a negative number becomes 1.
    offSet_ = std::max(1, offSet);
    refresh();
}

void TCmCheckBox::SetDataLength(int length)
{
    dataLength_ = std::max(1, length);
    refresh();
}

void TCmCheckBox::refresh()
{
    if (!link_->Active())
        return;
    try {
        DataChange();
    } catch (const EDatabaseError &) {
    }
}

TField *TCmCheckBox::checkedField() const
{
    TField *field = link_->Field();
    if (!link_->DataSource() || !field)
        return nullptr;
    const QString where = QStringLiteral("DataSet: ") + (field->DataSet() ? field->DataSet()->Name() : QString())
        + QStringLiteral(" - Field: ") + field->FieldName() + QStringLiteral(" - Object: ") + objectName();
    if (field->DataType() != ftString && field->DataType() != ftFixedChar)
        throw EDatabaseError(QStringLiteral("Invalid Field Type. ") + where);
    // The slice ends at offSet_ + dataLength_ - 1: position 3 with length 2 needs a field of at
    // least 4.
    if (field->Size() < offSet_ + dataLength_ - 1)
        throw EDatabaseError(QStringLiteral("Invalid Field Size, OffSet or DataLength property value. ") + where);
    return field;
}

void TCmCheckBox::changeState(Qt::CheckState state)
{
    // Qt's setCheckState turns tristate on by itself when given the partial state, so that state
    // must not reach it on a two-state box.
    if (state == Qt::PartiallyChecked && !isTristate())
        state = Qt::Unchecked;
    setCheckState(state);
}

void TCmCheckBox::DataChange()
{
    TField *field = checkedField();
    if (!field)
        return;
    // The text may be shorter than the field. With size 5 and "TF", position 4 reads as a blank,
    // which matches neither "T" nor "F": grey on a tristate box, unchecked otherwise.
    const QString text = field->AsString().leftJustified(field->Size(), QLatin1Char(' '));
    const QString flag = text.mid(offSet_ - 1, dataLength_);
    const Qt::CaseSensitivity cs = caseSensitive_ ? Qt::CaseSensitive : Qt::CaseInsensitive;
    Qt::CheckState state = Qt::PartiallyChecked;
    if (flag.compare(ValueForTrue(), cs) == 0)
        state = Qt::Checked;
    else if (flag.compare(ValueForFalse(), cs) == 0 || !isTristate())
        state = Qt::Unchecked;
    changing_ = true;
    changeState(state);
    changing_ = false;
}

void TCmCheckBox::EditingChange() {}

void TCmCheckBox::UpdateData()
{
    TField *field = checkedField();
    if (!field)
        return;
    QString text = field->AsString().leftJustified(field->Size(), QLatin1Char(' '));
    QString flag;
    if (checkState() == Qt::Checked)
        flag = ValueForTrue();
    else if (checkState() == Qt::PartiallyChecked && isTristate())
        flag = QString();
    else
        flag = ValueForFalse();
    // Exactly dataLength_ characters are replaced, so neighbouring flags keep their places: "TFT"
    // with position 2 checked becomes "TTT". Grey writes blanks.
    text.replace(offSet_ - 1, dataLength_, flag.leftJustified(dataLength_, QLatin1Char(' ')));
    field->SetAsString(text);
}

void TCmCheckBox::SetState(Qt::CheckState state)
{
    if (link_->DataSource() && !link_->Active())
        return;
    changeState(state);
}

void TCmCheckBox::SetChecked(bool checked)
{
    SetState(checked ? Qt::Checked : Qt::Unchecked);
}

void TCmCheckBox::nextCheckState()
{
    if (link_->DataSource()) {
        if (!link_->Edit())
            return;
        link_->SetModified(true);
    }
    // Replaces Qt's own cycle: grey goes to checked, and a click never leads to grey. The box must
    // change before UpdateRecord, because UpdateData reads checkState().
    changeState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    if (!link_->DataSource())
        return;
    try {
        link_->UpdateRecord();
    } catch (const EAbort &) {
        setFocus();
    } catch (const Exception &e) {
        setFocus();
        ShowControlError(e.Message());
    }
}

} // namespace tarvix
