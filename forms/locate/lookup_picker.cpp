#include "forms/locate/lookup_picker.h"

#include <algorithm>

#include <QEvent>
#include <QFontMetrics>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

#include "controls/common/text_start.h"
#include "controls/edits/tavin_custom.h"
#include "controls/labels/elided_label.h"
#include "controls/labels/name_room.h"
#include "forms/data/find_seam.h"
#include "framework/app/guarded_slots.h"
#include "framework/ui/orvmessage.h"
#include "platform/data/dataset.h"
#include "platform/data/fields.h"

namespace tarvix {

TLookUpPicker::TLookUpPicker(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    Edit = new TCmTavinEdit(this);
    Edit->setObjectName(QStringLiteral("Edit"));
    Edit->SetEnterToNext(true);
    Button = new QToolButton(this);
    Button->setObjectName(QStringLiteral("Button"));
    Button->setText(QStringLiteral("..."));
    Button->setToolTip(QStringLiteral("Pesquisar (Ctrl+Enter)"));
    Button->setFocusPolicy(Qt::NoFocus);
    Panel = new TElidedLabel(this);
    Panel->setObjectName(QStringLiteral("Panel"));
    Panel->setMinimumWidth(NameRoomFor(Panel, 50));
    layout->addWidget(Edit);
    layout->addWidget(Button);
    layout->addWidget(Panel, 1);
    Panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // The choice is made here rather than by the edit's own lookup, so that it is kept.
    Edit->OnCtrlEnter = [this](TCmTavinCustom *) { Search(); };
    Edit->installEventFilter(this);
    ConnectGuarded(Button, &QToolButton::clicked, this, [this] { Search(); });
    ConnectGuarded(Edit, &QLineEdit::returnPressed, this, [this] { KeyTypedByUser(); });
}

void TLookUpPicker::SetUp(TDataSet *dataSet, const QString &keyField, const QString &showFields,
                          const QString &resultField, const QString &caption)
{
    dataSet_ = dataSet;
    keyField_ = keyField.toUpper();
    resultField_ = resultField.toUpper();
    showFields_ = showFields.toUpper();
    caption_ = caption;
    if (TField *key = dataSet ? dataSet->FindField(keyField_) : nullptr; key && key->Size() > 0)
        keyLength_ = key->Size();
    fitKeyRoom();
    // A name of the result's full length shows whole beside the key.
    if (TField *result = dataSet ? dataSet->FindField(resultField_) : nullptr; result && result->Size() > 0)
        Panel->setMinimumWidth(NameRoomFor(Panel, result));
}

void TLookUpPicker::SetKeyLength(int characters)
{
    keyLength_ = characters;
    fitKeyRoom();
}

// A key of its full length, and the placeholder of an empty edit, show whole; the edit does
// not take the room of the description beside it.
void TLookUpPicker::fitKeyRoom()
{
    int room = 0; // none asked: the edit's own least
    if (!Edit->placeholderText().isEmpty())
        room = QFontMetrics(Edit->font()).horizontalAdvance(Edit->placeholderText()) + 12;
    // A key of a code's length shows whole; a longer one (a login of 128 characters) shows its
    // start, and leaves the description beside it its room.
    constexpr int kLongestWholeKey = 12;
    if (keyLength_ > 0)
        room = std::max(room, NameRoomFor(Edit, std::min(keyLength_, kLongestWholeKey)) + 4);
    Edit->setMinimumWidth(room);
    Edit->setMaximumWidth(std::max(110, room));
}

void TLookUpPicker::SetNameLength(int characters)
{
    Panel->setMinimumWidth(NameRoomFor(Panel, characters));
}

bool TLookUpPicker::ChooseBy(const QString &field, const QVariant &value)
{
    const bool found = dataSet_ && dataSet_->Active() && !value.toString().trimmed().isEmpty() &&
                       dataSet_->Locate(field, value, loCaseInsensitive);
    take(found);
    return found;
}

void TLookUpPicker::ChooseCurrent()
{
    take(dataSet_ && dataSet_->Active() && !dataSet_->IsEmpty());
}

void TLookUpPicker::Clear()
{
    take(false);
}

void TLookUpPicker::take(bool found)
{
    QVariantMap chosen;
    if (found)
        for (TField *f : dataSet_->Fields())
            chosen.insert(f->FieldName().toUpper(), f->Value());
    const bool changed = chosen != chosen_;
    chosen_ = chosen;
    {
        const QSignalBlocker block(Edit);
        Edit->setText(found ? Text(keyField_) : (changed ? QString() : Edit->text()));
        // The key put in shows its start (the signals that would show it are blocked here).
        if (!Edit->hasFocus())
            Edit->setCursorPosition(0);
        else if (found)
            SelectWholeShowingStart(Edit);
    }
    Panel->setText(found ? Text(resultField_) : QString());
    if (changed)
        emit Chosen();
}

void TLookUpPicker::Search()
{
    if (!dataSet_ || !dataSet_->Active() || !Edit->isEnabled())
        return;
    const TLookUpFunction &execute = FindFormExecute();
    if (!execute)
        return;
    for (auto it = labels_.cbegin(); it != labels_.cend(); ++it)
        if (TField *field = dataSet_->FindField(it.key()))
            field->SetDisplayLabel(it.value());
    if (OnInitDialog)
        OnInitDialog();
    bool picked = false;
    try {
        picked = execute(dataSet_, showFields_, caption_, LocateFormClass(), nullptr);
    } catch (...) {
        if (OnCloseDialog)
            OnCloseDialog();
        throw;
    }
    // The record chosen in the window is read before the closing hook may refilter the set.
    if (picked && !dataSet_->IsEmpty()) {
        const QVariant key = dataSet_->FieldByName(keyField_)->Value();
        if (OnCloseDialog)
            OnCloseDialog();
        ChooseBy(keyField_, key);
    } else if (OnCloseDialog) {
        OnCloseDialog();
    }
    Edit->setFocus();
}

QVariant TLookUpPicker::TypedKey(const QString &typed) const
{
    TField *field = dataSet_ ? dataSet_->FindField(keyField_) : nullptr;
    if (!field || !IsIntegerType(field->DataType()))
        return typed;
    bool ok = false;
    const qlonglong number = typed.toLongLong(&ok);
    return ok ? QVariant(number) : QVariant();
}

void TLookUpPicker::KeyTyped()
{
    const QString typed = Edit->text().trimmed();
    if (HasChoice() && typed.compare(Text(keyField_), Qt::CaseInsensitive) == 0)
        return;
    if (!ChooseBy(keyField_, TypedKey(typed))) {
        // An unknown key stays in the edit so the user can correct it.
        const QSignalBlocker block(Edit);
        Edit->setText(typed);
    }
}

bool TLookUpPicker::KeyTypedByUser()
{
    const QString typed = Edit->text().trimmed();
    const bool unknown = !unknownKeyMessage_.isEmpty() && !typed.isEmpty() &&
                         !(HasChoice() && typed.compare(Text(keyField_), Qt::CaseInsensitive) == 0) && dataSet_ &&
                         dataSet_->Active() && !dataSet_->Locate(keyField_, TypedKey(typed), loCaseInsensitive);
    if (!unknown) {
        KeyTyped();
        return true;
    }
    // As the data forms' key selector does: the key typed is refused, the choice shows again.
    ShowMessageBox(QStringLiteral("Aviso!"), unknownKeyMessage_, BoxIcon::None, BoxButtons::Ok);
    {
        const QSignalBlocker block(Edit);
        Edit->setText(Text(keyField_));
    }
    if (Edit->isEnabled() && Edit->isVisible()) {
        Edit->setFocus(Qt::OtherFocusReason);
        Edit->selectAll();
    }
    return false;
}

bool TLookUpPicker::eventFilter(QObject *watched, QEvent *event)
{
    // Enter chooses the typed key before the edit moves on to the next field.
    if (watched == Edit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        const auto modifiers = static_cast<QKeyEvent *>(event)->modifiers();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !(modifiers & Qt::ControlModifier) &&
            !KeyTypedByUser())
            return true;
    }
    // The placeholder and the font are the window's to set after the picker is made.
    if (watched == Edit && (event->type() == QEvent::Show || event->type() == QEvent::FontChange))
        fitKeyRoom();
    // A key that cannot be edited cannot be chosen either (a data form's area while browsing).
    if (watched == Edit && event->type() == QEvent::EnabledChange)
        Button->setEnabled(Edit->isEnabled());
    if (watched == Edit && event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            KeyTypedByUser();
    }
    return QWidget::eventFilter(watched, event);
}

void TLookUpPicker::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange)
        Button->setEnabled(Edit->isEnabled());
    QWidget::changeEvent(event);
}

} // namespace tarvix
