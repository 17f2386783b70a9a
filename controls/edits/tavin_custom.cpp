/*
 * A line edit that shows and changes one field of a data set through a data link, or holds its own
 * value when it has no data source. The link brings the field's text in through DataChange and
 * takes the typed text back through UpdateData, which leaving the edit sets off; a key that edits
 * first asks the link to enter edit state. A mask, a list of lines and a look-up in a second data
 * set shape how that text is shown and chosen. An updateDepth_ above zero marks changes made by
 * the program, for which refusals and case changes are left out.
 */
#include "controls/edits/tavin_custom.h"

#include <algorithm>
#include <cmath>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>

#include "controls/common/cm_messages.h"
#include "controls/common/cm_utils.h"
#include "controls/common/companion.h"
#include "controls/common/control_errors.h"
#include "controls/common/field_note.h"
#include "controls/common/storable_text.h"
#include "controls/common/takes_text.h"
#include "controls/common/text_start.h"
#include "controls/common/typed_text.h"
#include "controls/lookup/tavin_list.h"
#include "framework/app/guarded_slots.h"
#include "platform/core/formats.h"
#include "platform/data/dataset.h"

namespace tarvix {

namespace {

const QColor kNavy(0, 0, 128);
constexpr int kNoMaxLength = 32767; // QLineEdit's "no limit"

bool IsStringField(const TField *f)
{
    return f && (f->DataType() == ftString || f->DataType() == ftFixedChar);
}

// Whether an enabled action of the widget's window answers `keys` there.
bool WindowShortcutActs(const QWidget *widget, const QKeySequence &keys)
{
    for (const QAction *action : widget->window()->actions()) {
        // An action with the widget-only context answers just while the window itself holds the
        // focus, so it cannot take the keys from this edit.
        if (action->isEnabled() && action->shortcutContext() != Qt::WidgetShortcut && action->shortcuts().contains(keys))
            return true;
    }
    return false;
}

} // namespace

TCmTavinCustom::TCmTavinCustom(QWidget *parent)
    : QLineEdit(parent),
      link_(std::make_unique<TCmFieldDataLink>(this)),
      commonProperties_(new TCommonProperties(this))
{
    // Pastes, drops and middle clicks go in as typed keys. Routed before the entering click's
    // filter is put on, so that this one sees a click first: a middle click on a placeholder
    // pastes nothing.
    RouteBroughtTextThroughTyping(this, {[this] { Paste(); }, [this](const QString &text) { TypeAsKeys(this, text); },
                                         [this] { return DataSource() ? link_->CanModify() : !readOnly_; }});
    entryClick_ = new TEntryClickFilter(this, this);
    // The list is made before the handlers below are set, because DataChange, UpdateData and
    // TextChangedByUser read it.
    list_ = std::make_unique<TCmTavinList>(this);
    link_->OnDataChange = [this](TCmFieldDataLink *) { DataChange(); };
    link_->OnEditingChange = [this](TCmFieldDataLink *) { EditingChange(); };
    link_->OnUpdateData = [this](TCmFieldDataLink *) { UpdateData(); };
    link_->OnActiveChange = [this](TCmFieldDataLink *) { ActiveChange(); };
    // Another record under the focused edit (a new one, the next one, the old values back): the
    // edit is entered anew, its text selected, as if the user had just come into it.
    link_->OnDataSetChanged = [this](TCmFieldDataLink *) { EnterAgain(); };
    ConnectGuarded(this, &QLineEdit::textChanged, this, [this] { TextChangedByUser(); });
    auto *validator = new TStorableTextValidator(this, [this](const QString &c) { RefuseCharacter(c); });
    validator->SetAdjust([this](QString &text) {
        // The case is changed in what the user types; a text the program puts in, or one set
        // without the focus, keeps its own case.
        if (charCase_ == ecNormal || !hasFocus() || updateDepth_ > 0)
            return;
        text = ApplyCharCase(charCase_, text);
    });
    setValidator(validator);
    entryClick_->SetSelectWholeValue([this] {
        if (!HoldsOneValue())
            return false;
        SelectWholeShowingStart(this);
        return true;
    });
    entryClick_->SetShowsPlaceholder([this] { return ShowsOnlyPlaceholder(); });
    MarkRefusesUnstorableText(this);
    resize(width(), 21);
}

TCmTavinCustom::~TCmTavinCustom()
{
    // Order matters: the look-up data set gets its own AfterOpen back first, and the link's
    // handlers are cleared before the source is detached, so that nothing the link reports then
    // reaches an edit whose list is already gone.
    RestoreLookUpAfterOpen();
    list_.reset();
    link_->OnDataChange = nullptr;
    link_->OnEditingChange = nullptr;
    link_->OnUpdateData = nullptr;
    link_->OnActiveChange = nullptr;
    link_->OnDataSetChanged = nullptr;
    link_->SetDataSource(nullptr);
}

// ---- binding -------------------------------------------------------------------------------

void TCmTavinCustom::SetDataField(const QString &name)
{
    link_->SetFieldName(name.toUpper());
    TField *f = Field();
    if (!link_->DataSet() || !f)
        return;
    TakeFieldLines();
    if (cmLabel_)
        SetCompanionCaption(cmLabel_, f->DisplayLabel());
    int w = WidthForDisplayWidth(f->DisplayWidth());
    if (cmLabel_ && w < cmLabel_->width())
        w = cmLabel_->width() / 4 * 4 + 5;
    // A date narrower than its text scrolls under the user: its first or last digit hidden,
    // and a click at the edge lands beside the digit the user sees there.
    w = std::max(w, MaskedTextWidth());
    preferredWidth_ = w;
    resize(w, height());
    updateGeometry();
}

int TCmTavinCustom::WidthForDisplayWidth(int displayWidth)
{
    // Halves go to the even neighbour.
    const int w = int(std::nearbyint(displayWidth * 6.5 + 0.5));
    // A display width of 10 gives 65.5, rounded to 66 and cut to 64, so 69; one of 4 gives 26.5,
    // rounded to 26 and cut to 24, so 29.
    return w / 4 * 4 + 5;
}

void TCmTavinCustom::SetDataSource(TDataSource *source)
{
    link_->SetDataSource(source);
    if (!source)
        ApplyToolkitReadOnly(readOnly_);
    else
        EditingChange();
}

bool TCmTavinCustom::ReadOnly() const
{
    return DataSource() ? link_->ReadOnly() : readOnly_;
}

void TCmTavinCustom::SetReadOnly(bool readOnly)
{
    readOnly_ = readOnly;
    link_->SetReadOnly(readOnly);
    if (!DataSource())
        ApplyToolkitReadOnly(readOnly);
    else
        EditingChange();
}

// The flag tells changeEvent that this change is the edit's own; unmarked, it would be taken as a
// window's choice and stored as the field's read-only state. The former value is put back, so a
// nested call does not clear the mark of the outer one.
void TCmTavinCustom::ApplyToolkitReadOnly(bool readOnly)
{
    const bool was = applyingReadOnly_;
    applyingReadOnly_ = true;
    QLineEdit::setReadOnly(readOnly);
    applyingReadOnly_ = was;
}

QString TCmTavinCustom::Text() const
{
    return mask_.IsMasked() ? mask_.TextFromEditText(displayText()) : QLineEdit::text();
}

// Sets the value, and in a list edit the panel too. With the separator " - ", the text "1 - Sim"
// puts "1" in the edit and "Sim" in the panel; a bare "1" gets its description from the list's
// line, and an unknown or empty value clears the panel.
void TCmTavinCustom::SetRawText(const QString &text)
{
    QString description;
    const bool split = SplitListValue(text, description);
    const QString value = split ? text.left(text.indexOf(list_->Separator, 1)) : text;
    const QString shown = mask_.IsMasked() ? mask_.EditTextFromText(value) : value;
    // The same text again keeps the cursor and the selection (entering edit state re-reads it).
    if (shown != displayText())
        QLineEdit::setText(shown);
    if (split && cmPanel_) {
        SetCompanionCaption(cmPanel_, description);
    } else if (editKind_ == ekList && cmPanel_) {
        const int i = value.isEmpty() ? -1 : list_->IndexOfValue(value);
        SetCompanionCaption(cmPanel_, i >= 0 ? list_->DescriptionPart(list_->Items[i]) : QString());
    }
}

bool TCmTavinCustom::SplitListValue(const QString &text, QString &description) const
{
    if (editKind_ != ekList || list_->Separator.isEmpty())
        return false;
    // The search starts at 1 so that the value is never empty: with the separator "-", the text
    // "-1-Abaixo" splits at 2 into "-1" and "Abaixo", and the leading sign is not taken for a
    // separator.
    const qsizetype at = text.indexOf(list_->Separator, 1);
    if (at < 1)
        return false;
    description = text.mid(at + list_->Separator.size());
    return true;
}

void TCmTavinCustom::SetWindowText(const QString &text)
{
    UpdateScope scope(this);
    SetRawText(text);
}

void TCmTavinCustom::SetWindowTextAccepted(const QString &text)
{
    SetRawText(text);
}

void TCmTavinCustom::SetText(const QString &text)
{
    // An unfocused bound edit has no leaving to come that would write the text, so it goes into
    // the record at once. With the focus, the text waits in the edit like a typed one.
    if (!hasFocus() && updateDepth_ == 0 && DataSource()) {
        LinkEdit();
        {
            UpdateScope scope(this);
            SetRawText(text);
        }
        // SetRawText skips a text equal to the shown one and no change is signalled then, so the
        // mark is set here.
        link_->SetModified(true);
        UpdateRecordNow();
        return;
    }
    SetRawText(text);
}

void TCmTavinCustom::SetEditMask(const QString &mask)
{
    ApplyMask(mask);
}

void TCmTavinCustom::ApplyMask(const QString &mask)
{
    if (mask == mask_.Mask())
        return;
    // Read through the old mask before mask_ is replaced, then shown again through the new one, so
    // the value is carried over rather than the old mask's literals.
    const QString value = Text();
    UpdateScope scope(this);
    mask_ = TEditMask(mask);
    setInputMask(mask_.ToQtInputMask());
    QLineEdit::setText(mask_.IsMasked() ? mask_.EditTextFromText(value) : value);
}

// Tells whether a change may go ahead. Bound, it asks the link to put the record in edit state, so
// callers ask before they touch the text.
bool TCmTavinCustom::LinkEdit()
{
    if (!DataSource())
        return !readOnly_;
    return link_->Edit();
}

void TCmTavinCustom::UpdateRecordNow()
{
    // A record cancelled with the focus still here (Ctrl+A, Escape) leaves the edit while the
    // data set is already back in browse: the typed text has nothing left to go into.
    TDataSet *ds = link_->DataSet();
    if (DataSource() && ds && (ds->State() == dsEdit || ds->State() == dsInsert))
        link_->UpdateRecord();
}

// ---- display cycle -------------------------------------------------------------------------

QString TCmTavinCustom::GetFieldText() const
{
    return Field() ? Field()->DisplayText() : QString();
}

QString TCmTavinCustom::GetValueText() const
{
    return Text().trimmed();
}

bool TCmTavinCustom::GetIsNull() const
{
    if (DataSource() && Field())
        return Field()->IsNull();
    return ownNull_;
}

void TCmTavinCustom::DataChange()
{
    {
        UpdateScope scope(this);
        TField *f = Field();
        if (f) {
            // A mask set by the program stays; the field's mask is taken when there is none, and
            // before the text, which must be laid out by it.
            if (mask_.Mask().isEmpty() && !f->EditMask().isEmpty())
                ApplyMask(f->EditMask());
            TakeFieldLines();
            // A limit is taken from the field just when none is set. CheckMaxLength drops it again
            // as the data set opens or closes, so another size can be taken.
            if (IsStringField(f) && !mask_.IsMasked() && maxLength() == kNoMaxLength && f->Size() > 0)
                setMaxLength(f->Size());
            const bool editable = focused_ && link_->CanModify();
            QString text = editable ? f->Text() : f->DisplayText();
            if (editKind_ == ekList && list_->MapValues) {
                // With Items "Sim", "Não" and Values "S", "N", a field holding "N" shows "Não"; a
                // value without a line shows nothing. UpdateData goes the other way, so both lists
                // must keep the same order.
                const int i = list_->IndexOfMapValue(f->Text());
                text = i >= 0 && i < list_->Items.size() ? list_->Items[i] : QString();
            }
            SetWindowText(text);
            // setText clears the toolkit's modified mark, so it is put back while the link still
            // has an unsaved change.
            if (!editable && link_->IsEditing() && link_->IsModified())
                setModified(true);
        } else if (DataSource()) {
            SetWindowText(QString());
        }
    }
    ShowLookUpResult();
    if (OnDataChange)
        OnDataChange(this);
}

void TCmTavinCustom::EditingChange()
{
    // The edit stays read-only to the toolkit while browsing. keyPressEvent calls LinkEdit before
    // passing an editing key on, and the link's entering edit state lifts the read-only here; in
    // the other order the key would be dropped.
    if (DataSource())
        ApplyToolkitReadOnly(!link_->IsEditing());
}

void TCmTavinCustom::UpdateData()
{
    UpdateScope scope(this);
    TField *f = Field();
    if (!f)
        return;
    try {
        if (mask_.IsMasked() && !mask_.Validate(displayText()))
            throw EConvertError(QStringLiteral("Valor incompleto para o campo \"%1\".").arg(f->DisplayLabel()));
        const QString text = Text();
        if (editKind_ == ekList && list_->MapValues) {
            // A position past the end of Values counts as no match. An empty text then clears the
            // field to null and another unknown text is an error, so a mapped list stores no value
            // from outside it.
            const int i = list_->IndexOfValue(text);
            if (i >= 0 && i < list_->Values.size())
                f->SetText(list_->Values[i]);
            else if (text.trimmed().isEmpty())
                f->Clear();
            else
                throw EConvertError(QStringLiteral("'%1' não é um valor válido para o campo \"%2\".")
                                        .arg(text, f->DisplayLabel()));
        } else {
            f->SetText(text);
        }
    } catch (const Exception &) {
        // The field keeps its value and the user gets the error (the edit keeps the focus).
        if (OnUpdateError)
            OnUpdateError(this);
        // Passed on so that focusOutEvent can show the message and bring the focus back.
        throw;
    }
}

void TCmTavinCustom::ActiveChange()
{
    CheckMaxLength();
    TakeFieldLines();
}

void TCmTavinCustom::TakeFieldLines()
{
    const TField *f = editKind_ == ekList ? Field() : nullptr;
    if (!f || f->ValueLines().isEmpty() ||
        (list_->Items == f->ValueLines() && list_->Separator == f->ValueLineSeparator()))
        return;
    list_->Items = f->ValueLines();
    list_->Separator = f->ValueLineSeparator();
    // The edit is as wide as its longest line.
    updateGeometry();
}

void TCmTavinCustom::CheckMaxLength()
{
    if (maxLength() == kNoMaxLength || mask_.IsMasked() || !link_->DataSet())
        return;
    const TField *f = link_->DataSet()->FindField(DataField());
    // The limit is known as the field's by being equal to its size, such as 40 for a field of size
    // 40. A limit of another length was set elsewhere and stays.
    if (IsStringField(f) && f->Size() == maxLength())
        setMaxLength(kNoMaxLength);
}

void TCmTavinCustom::SetLoading(bool loading)
{
    if (loading_ == loading)
        return;
    loading_ = loading;
    if (!loading_ && DataSource())
        SetWindowText(QString());
}

// ---- text changes and list splitting -------------------------------------------------------

void TCmTavinCustom::TextChangedByUser()
{
    link_->SetModified(true);
    if (editKind_ != ekList)
        return;
    // Runs for the program's texts too, so the list's current line follows the edit. The panel is
    // left to SetRawText then, which has the description at hand; here it follows what is typed.
    const QString text = Text();
    const int i = text.isEmpty() ? -1 : list_->IndexOfValue(text);
    list_->SelectLine(i);
    if (cmPanel_ && updateDepth_ == 0)
        SetCompanionCaption(cmPanel_, i >= 0 ? list_->DescriptionPart(list_->Items[i]) : QString());
}

void TCmTavinCustom::RefuseCharacter(const QString &character)
{
    // Texts the program itself puts in are not the user's to be told about.
    if (!hasFocus() || updateDepth_ > 0)
        return;
    RefuseUnstorableCharacter(this, character);
}

// ---- focus and colours ---------------------------------------------------------------------

void TCmTavinCustom::SetFocused(bool focused)
{
    if (focused_ == focused)
        return;
    // Set before the refresh, because DataChange picks the field's text for editing or its display
    // text by this flag.
    focused_ = focused;
    if (DataSource())
        link_->Reset();
    else
        DataChange();
}

// An invalid colour stands for the platform's own. The disabled look paints its own group alone;
// the focus look paints active and inactive alike, so it stays when the window loses activation.
void TCmTavinCustom::ApplyColours(const QColor &base, const QColor &text, bool disabledLook)
{
    QPalette p = palette();
    const QPalette platform = QApplication::palette();
    const auto paint = [&](QPalette::ColorGroup group) {
        p.setColor(group, QPalette::Base, base.isValid() ? base : platform.color(group, QPalette::Base));
        p.setColor(group, QPalette::Text, text.isValid() ? text : platform.color(group, QPalette::Text));
    };
    if (disabledLook) {
        paint(QPalette::Disabled);
    } else {
        paint(QPalette::Active);
        paint(QPalette::Inactive);
    }
    // Kept for changeEvent, which takes a palette whose base still has this colour as one that
    // left the look in place.
    paintedBase_ = p.color(disabledLook ? QPalette::Disabled : QPalette::Active, QPalette::Base);
    SetOwnPalette(p);
}

void TCmTavinCustom::SetOwnPalette(const QPalette &palette)
{
    // setPalette raises PaletteChange before it returns; without this mark changeEvent would save
    // the focus or disabled colours as the window's own and go back to them later.
    const bool was = applyingPalette_;
    applyingPalette_ = true;
    setPalette(palette);
    applyingPalette_ = was;
}

void TCmTavinCustom::focusInEvent(QFocusEvent *e)
{
    QLineEdit::focusInEvent(e);
    // focused_ is still set when the user comes back from another window or a popup, or after a
    // refused value: the edit was not left, so it is not entered a second time and OnEnter does
    // not run.
    if (focused_)
        return;
    SetFocused(true);
    savedFocusPalette_ = palette();
    // A read-only field keeps its look when entered: the focus colour would say it takes typing.
    if (!ReadOnly())
        ApplyColours(focusColor_, focusFontColor_);
    SelectWholeShowingStart(this);
    if (e->reason() == Qt::MouseFocusReason)
        entryClick_->Arm();
    if (OnEnter)
        OnEnter(this);
}

void TCmTavinCustom::EnterAgain()
{
    if (!hasFocus() || !focused_)
        return;
    SelectWholeShowingStart(this);
    entryClick_->ArmForNextClick();
}

void TCmTavinCustom::focusOutEvent(QFocusEvent *e)
{
    // Switching windows is not leaving the control.
    if (e->reason() == Qt::ActiveWindowFocusReason || e->reason() == Qt::PopupFocusReason || !focused_) {
        QLineEdit::focusOutEvent(e);
        return;
    }
    {
        try {
            if (DataSource())
                UpdateRecordNow();
            else
                CheckOwnValue();
        } catch (const Exception &error) {
            // focused_ stays set and OnExit is not called, so for the program the edit was not
            // left. The focus is asked back from a timer, once the change of focus under way has
            // finished, rather than in the middle of it.
            QLineEdit::focusOutEvent(e);
            selectAll();
            SingleShotGuarded(0, this, [this] { setFocus(Qt::OtherFocusReason); });
            ShowControlError(error.Message());
            return;
        }
    }
    // The refresh to display text comes after the write, so that Reset shows the value just stored
    // and not the one before.
    SetFocused(false);
    SetOwnPalette(savedFocusPalette_);
    selectAll();
    ShowLookUpResult();
    QLineEdit::focusOutEvent(e);
    if (OnExit)
        OnExit(this);
}

void TCmTavinCustom::changeEvent(QEvent *e)
{
    // QLineEdit::setReadOnly is not virtual, so a window's call of it is noticed through this
    // event.
    if (e->type() == QEvent::ReadOnlyChange && !applyingReadOnly_) {
        // A window that set the toolkit's read-only meant the field's: while browsing, the edit
        // would otherwise make it editable again as the record enters editing.
        SetReadOnly(QLineEdit::isReadOnly());
    } else if (e->type() == QEvent::PaletteChange && !applyingPalette_ && (focused_ || !isEnabled())) {
        // The window's own colours, set while the edit shows its focus or disabled look: they are
        // what the edit goes back to, and the look shown is painted over them again.
        // (A change that leaves the look painted, the parent's passed on, is no window's choice.)
        if (!isEnabled() && palette().color(QPalette::Disabled, QPalette::Base) != paintedBase_) {
            savedEnabledPalette_ = palette();
            ApplyColours(disabledColor_, disabledFontColor_, true);
        } else if (isEnabled() && palette().color(QPalette::Active, QPalette::Base) != paintedBase_) {
            savedFocusPalette_ = palette();
            if (!ReadOnly())
                ApplyColours(focusColor_, focusFontColor_);
        }
    } else if (e->type() == QEvent::EnabledChange) {
        if (!isEnabled()) {
            savedEnabledPalette_ = palette();
            ApplyColours(disabledColor_, disabledFontColor_, true);
        } else {
            SetOwnPalette(savedEnabledPalette_);
        }
    }
    QLineEdit::changeEvent(e);
}

void TCmTavinCustom::SetFocusColor(const QColor &c)
{
    focusColor_ = c;
    if (focused_ && !ReadOnly())
        ApplyColours(focusColor_, focusFontColor_);
}

void TCmTavinCustom::SetFocusFontColor(const QColor &c)
{
    focusFontColor_ = c;
    if (focused_ && !ReadOnly())
        ApplyColours(focusColor_, focusFontColor_);
}

void TCmTavinCustom::SetDisabledColor(const QColor &c)
{
    disabledColor_ = c;
    if (!isEnabled())
        ApplyColours(disabledColor_, disabledFontColor_, true);
}

void TCmTavinCustom::SetDisabledFontColor(const QColor &c)
{
    disabledFontColor_ = c;
    if (!isEnabled())
        ApplyColours(disabledColor_, disabledFontColor_, true);
}

// ---- companions ----------------------------------------------------------------------------

void TCmTavinCustom::SetCmLabel(QWidget *label)
{
    // A companion is placed in the coordinates of the edit's parent, so one with another parent is
    // refused without a word.
    if (label && label->parentWidget() != parentWidget())
        return;
    cmLabel_ = label;
    if (!label || loading_)
        return;
    SetCompanionFocusControl(label, this);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, kNavy);
    label->setPalette(p);
    label->move(x(), y() - label->height() - 2);
    if (Field())
        SetCompanionCaption(label, Field()->DisplayLabel());
}

void TCmTavinCustom::SetCmSpeedButton(QWidget *button)
{
    if (button && button->parentWidget() != parentWidget())
        return;
    cmSpeedButton_ = button;
    if (!button || loading_)
        return;
    SetCompanionFocusControl(button, this);
    button->resize(height(), height());
    button->move(x() - button->width() - 2, y());
}

void TCmTavinCustom::SetCmPanel(QWidget *panel)
{
    if (panel && panel->parentWidget() != parentWidget())
        return;
    cmPanel_ = panel;
    if (!panel || loading_)
        return;
    SetCompanionFocusControl(panel, this);
    panel->setGeometry(x() + width() + 4, y(), panel->width(), height());
    if (auto *frame = qobject_cast<QFrame *>(panel))
        frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    if (auto *label = qobject_cast<QLabel *>(panel))
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    AdjustListWidth();
}

void TCmTavinCustom::CreateCmLabel()
{
    QWidget *parent = parentWidget();
    if (!parent)
        return;
    QWidget *owner = window();
    const QString name = UniqueComponentName(owner, QStringLiteral("CmLabel"));
    QWidget *label = CmLabelFactory() ? CmLabelFactory()(owner) : new QLabel;
    label->setObjectName(name);
    SetCompanionCaption(label, name);
    label->setParent(parent);
    if (auto *l = qobject_cast<QLabel *>(label))
        l->adjustSize();
    label->setVisible(true);
    SetCmLabel(label);
}

void TCmTavinCustom::AdjustListWidth()
{
    // A width of 0 means not yet chosen. The first width stays, whether set by the program or
    // worked out here.
    if (list_->Width != 0)
        return;
    // The list spans the edit, the gap and the panel: an edit at x 10, 100 wide, with a panel at
    // 114 and 200 wide gives 313 + 1 - 10 = 304.
    list_->Width = cmPanel_ ? cmPanel_->geometry().right() + 1 - x() : width();
}

void TCmTavinCustom::resizeEvent(QResizeEvent *e)
{
    QLineEdit::resizeEvent(e);
    // A hidden edit may not have its final size yet, and the first width taken is the one that
    // stays.
    if (isVisible())
        AdjustListWidth();
}

int TCmTavinCustom::MaskedTextWidth() const
{
    if (!mask_.IsMasked())
        return 0;
    QString filled = mask_.EmptyEditText();
    // Blanks are measured as zeros, since a space can be narrower than a digit: a date's empty
    // text counts as 00/00/0000.
    filled.replace(QLatin1Char(' '), QLatin1Char('0'));
    const QMargins margins = textMargins();
    // The line edit's own margin of 2 pixels each side and a pixel for the cursor at the end.
    const int inner = fontMetrics().horizontalAdvance(filled) + 2 * 2 + 1 + margins.left() + margins.right();
    QStyleOptionFrame option;
    initStyleOption(&option);
    return style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(inner, height()), this).width();
}

QSize TCmTavinCustom::sizeHint() const
{
    QSize s = QLineEdit::sizeHint();
    if (preferredWidth_ > 0)
        s.setWidth(preferredWidth_);
    s.setWidth(std::max(s.width(), MaskedTextWidth()));
    if (DescriptionInside())
        s.setWidth(std::max(s.width(), WidthForLines()));
    return s;
}

QSize TCmTavinCustom::minimumSizeHint() const
{
    QSize s = QLineEdit::minimumSizeHint();
    s.setWidth(std::max(s.width(), MaskedTextWidth()));
    if (DescriptionInside())
        s.setWidth(std::max(s.width(), WidthForLines()));
    return s;
}

bool TCmTavinCustom::DescriptionInside() const
{
    // sizeHint, minimumSizeHint, ShownText and paintEvent share this one condition, so that the
    // room asked for and the painting agree.
    return editKind_ == ekList && !cmPanel_ && !list_->Separator.isEmpty() && !list_->Items.isEmpty();
}

int TCmTavinCustom::WidthForLines() const
{
    int widest = 0;
    for (const QString &line : list_->Items)
        widest = std::max(widest, fontMetrics().horizontalAdvance(line));
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    const QMargins margins = textMargins();
    // The frame, the text margins and the edit's own 2-pixel margin on each side.
    return widest + (width() - contents.width()) + margins.left() + margins.right() + 2 * 2 + 2;
}

QString TCmTavinCustom::ListDescription() const
{
    if (editKind_ != ekList)
        return {};
    const QString value = Text();
    const int i = value.trimmed().isEmpty() ? -1 : list_->IndexOfValue(value);
    return i >= 0 ? list_->DescriptionPart(list_->Items[i]) : QString();
}

QString TCmTavinCustom::ShownText() const
{
    const QString description = DescriptionInside() ? ListDescription() : QString();
    // With the separator " - ", a code "1" and its description "Sim" give "1 - Sim", the text
    // paintEvent shows when there is room.
    return description.isEmpty() ? displayText() : displayText() + list_->Separator + description;
}

void TCmTavinCustom::paintEvent(QPaintEvent *e)
{
    QLineEdit::paintEvent(e);
    if (!DescriptionInside())
        return;
    const QString description = ListDescription();
    if (description.isEmpty())
        return;
    // A bare code ("1") means nothing to the reader: its line's description follows it, in the
    // colour of a hint, so it does not read as typed text.
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect contents =
        style()->subElementRect(QStyle::SE_LineEditContents, &option, this).marginsRemoved(textMargins());
    const QFontMetrics fm = fontMetrics();
    // The description starts where the typed text ends; the 2 is the line edit's own margin on the
    // left. It is drawn over the finished edit, so it does not become part of text() and is not
    // stored.
    const int left = contents.left() + 2 + fm.horizontalAdvance(displayText());
    const QRect room(left, contents.top(), contents.right() - left - 1, contents.height());
    if (room.width() <= 0)
        return;
    QPainter painter(this);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::PlaceholderText));
    painter.drawText(room, Qt::AlignLeft | Qt::AlignVCenter,
                     fm.elidedText(list_->Separator + description, Qt::ElideRight, room.width()));
}

// ---- keys ----------------------------------------------------------------------------------

bool TCmTavinCustom::FieldAcceptsChar(QChar c) const
{
    // Judges the character by itself, not by its place in the text. The separators come from
    // FormatSettings, so they follow the format in use; without a field nothing is refused.
    const TField *f = Field();
    if (!f)
        return true;
    const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
    const bool sign = c == QLatin1Char('+') || c == QLatin1Char('-');
    if (IsIntegerType(f->DataType()))
        return digit || sign;
    if (IsFloatType(f->DataType()))
        return digit || sign || c == FormatSettings().DecimalSeparator
               || c == FormatSettings().ThousandSeparator || c == QLatin1Char('E') || c == QLatin1Char('e');
    if (f->DataType() == ftDate || f->DataType() == ftDateTime || f->DataType() == ftTime)
        return digit || c == FormatSettings().DateSeparator || c == FormatSettings().TimeSeparator
               || c == QLatin1Char(' ');
    return true;
}

bool TCmTavinCustom::event(QEvent *e)
{
    if (const TCmMessageEvent *m = AsCmMessage(e)) {
        if (m->Msg() == CM_CTRLENTER) {
            RunGuarded(this, [this] { CtrlEnter(); });
            return true;
        }
    } else if (e->type() == QEvent::ShortcutOverride) {
        // The window's own shortcut on Ctrl+A ("Cancelar" of the register windows) holds over
        // the edit's select-all while it can act; otherwise the edit selects all.
        auto *key = static_cast<QKeyEvent *>(e);
        if (key->matches(QKeySequence::SelectAll) && WindowShortcutActs(this, QKeySequence(key->keyCombination()))) {
            // An ignored override lets Qt fire the window's shortcut; QLineEdit would accept it
            // and keep the key.
            e->ignore();
            return true;
        }
    } else if (e->type() == QEvent::ParentChange) {
        // An edit moved to a parent later gets its caption label here; one with a label already,
        // or still loading, gets none.
        if (!loading_ && !cmLabel_ && parentWidget())
            CreateCmLabel();
    } else if (e->type() == QEvent::Move) {
        const bool r = QLineEdit::event(e);
        if (isVisible())
            AdjustListWidth();
        return r;
    }
    return QLineEdit::event(e);
}

void TCmTavinCustom::keyPressEvent(QKeyEvent *e)
{
    // The order of the checks is a rule: Ctrl+Enter, Enter, paste and the choice of a line are
    // settled first, then a character the field refuses, and the record enters edit state last,
    // for a key that will change the text. A key the field refuses thus leaves the record in
    // browse.
    const int key = e->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (enter && (e->modifiers() & Qt::ControlModifier)) {
        SendCmMessage(this, CM_CTRLENTER);
        e->accept();
        return;
    }
    if (enter && !wantReturns_) {
        if (enterToNext_) {
            focusNextPrevChild(!(e->modifiers() & Qt::ShiftModifier));
            e->accept();
            return;
        }
        QLineEdit::keyPressEvent(e); // the form sees the unhandled Enter
        return;
    }
    if (e->matches(QKeySequence::Paste)) {
        Paste();
        e->accept();
        return;
    }
    if (ChooseLineByTyping(e))
        return;
    if (DataSource()) {
        if (key == Qt::Key_Escape) {
            // The first Escape takes back the typed text. With nothing to take back, the next one
            // goes on to the form.
            if (link_->IsModified() && GetValueText() != GetFieldText()) {
                link_->Reset();
                selectAll();
                e->accept();
                return;
            }
            e->ignore(); // reaches the form, whose cancel button acts
            return;
        }
        const QString text = e->text();
        const bool printable = !text.isEmpty() && text[0].isPrint()
                               && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        if (printable && !FieldAcceptsChar(text[0])) {
            RefuseTypedKey();
            e->accept();
            return;
        }
        const bool edits = printable || key == Qt::Key_Backspace || key == Qt::Key_Delete
                           || e->matches(QKeySequence::Cut) || (enter && wantReturns_);
        if (edits && !LinkEdit()) {
            e->accept();
            return;
        }
    }
    // A masked field takes a character only where the mask has room for it; one it drops (the
    // field full, or the character not fitting its place) is refused aloud.
    const QString typed = e->text();
    const bool maskedChar = mask_.IsMasked() && !typed.isEmpty() && typed[0].isPrint()
                            && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    const QString before = maskedChar ? QLineEdit::text() : QString();
    const int at = cursorPosition();
    QLineEdit::keyPressEvent(e);
    // The same character typed over itself moves the cursor past it: that one was taken. So was
    // a separator typed just after the mask put it ("31/12" typed with its slash, or pasted).
    const int now = cursorPosition();
    // Typing "3" at the start of "31/12" leaves the text alike but moves the cursor from 0 to 1;
    // the piece passed over, taken one character longer, is "31" and contains the "3", so the key
    // counts as taken.
    const bool tookSame = maskedChar && now != at
                          && QLineEdit::text().mid(qMin(at, now), qAbs(now - at) + 1).contains(typed[0], Qt::CaseInsensitive);
    // With "31/" filled and the cursor at 3, place 2 is a literal of the mask; a typed "/" equals
    // it and raises no refusal.
    const bool separatorPassed = maskedChar && at > 0 && at - 1 < mask_.Length() && mask_.IsLiteral(at - 1)
                                 && before.at(at - 1) == typed[0];
    if (maskedChar && QLineEdit::text() == before && !tookSame && !separatorPassed)
        RefuseTypedKey();
}

bool TCmTavinCustom::ChooseLineByTyping(QKeyEvent *e)
{
    const QString typed = e->text();
    if (editKind_ != ekList || typed.isEmpty() || !typed[0].isPrint()
        || (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) || (!DataSource() && readOnly_))
        return false;
    // The text as the character would leave it: one that starts a line's value is typed as it is
    // ("1" of "10 - Outra"). A full edit takes no character: the line is chosen.
    QString after = displayText();
    const bool takes = hasSelectedText() || after.size() < maxLength();
    // Works out the text without changing the edit: with "1" selected, a typed "2" gives "2"; with
    // the cursor behind the "1" it gives "12".
    if (hasSelectedText())
        after.replace(selectionStart(), selectedText().size(), typed);
    else
        after.insert(cursorPosition(), typed);
    const QString start = after.trimmed();
    for (const QString &line : list_->Items)
        if (takes && list_->ValuePart(line).trimmed().startsWith(start))
            return false;
    const QString text = Text();
    const int line = list_->LineForTyping(typed, text.trimmed().isEmpty() ? -1 : list_->IndexOfValue(text));
    if (line < 0)
        return false;
    e->accept();
    if (DataSource() && !LinkEdit())
        return true;
    SetWindowTextAccepted(list_->Items[line]);
    // Selected so that the next key starts afresh rather than adding to the code just chosen.
    selectAll();
    return true;
}

bool TCmTavinCustom::HoldsOneValue() const
{
    // Decides whether the entering click selects the whole value. TCmTavinFloat is known by its
    // class name, so renaming that class or its namespace would quietly make this test false.
    if (mask_.IsMasked() || inherits("tarvix::TCmTavinFloat"))
        return true;
    const TField *f = Field();
    return f && (IsIntegerType(f->DataType()) || IsFloatType(f->DataType()) || f->DataType() == ftDate
                 || f->DataType() == ftDateTime || f->DataType() == ftTime);
}

bool TCmTavinCustom::WantsDialogKey(int key) const
{
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (!enter && key != Qt::Key_Escape)
        return false;
    if (editKind_ == ekList && list_->DroppedDown())
        return true;
    // The same condition by which keyPressEvent takes text back on Escape; the two must stay
    // alike, or the key would be claimed here and then not used.
    return key == Qt::Key_Escape && DataSource() && link_->IsModified() && GetValueText() != GetFieldText();
}

bool TCmTavinCustom::ShowsOnlyPlaceholder() const
{
    return mask_.IsMasked() && displayText() == mask_.EmptyEditText();
}

void TCmTavinCustom::Paste()
{
    if (!FieldTakesTextNow(this))
        return;
    const QString text = ClipboardLine();
    QApplication::clipboard()->setText(text);
    if (DataSource() && !LinkEdit())
        return;
    TypeAsKeys(this, text);
}

// ---- Ctrl+Enter and lookups ----------------------------------------------------------------

void TCmTavinCustom::CtrlEnter()
{
    if (OnCtrlEnter)
        OnCtrlEnter(this);
    // A list or a look-up chooses a value: none for a field that takes none. A look-up edit bound
    // to no field and shown read-only is one whose value is only picked (a filter's folder chosen
    // by its "..."): while enabled, its look-up is the way in.
    const bool onlyPicked = editKind_ == ekLookup && !DataSource() && isEnabled() && isReadOnly();
    if (!FieldTakesTextNow(this) && !onlyPicked && !(editKind_ == ekList && list_->DroppedDown()))
        return;
    if (editKind_ == ekList) {
        if (list_->DroppedDown()) {
            list_->CloseUp();
            return;
        }
        // Called before the lines are taken and the list opens, so a handler can still fill or
        // change them.
        if (OnDropDown)
            OnDropDown(this);
        if (DataSource()) {
            LinkEdit();
            link_->SetModified(true);
        }
        TakeFieldLines();
        list_->DropDown();
    } else if (editKind_ == ekLookup) {
        if (!LookUpFunction) {
            ShowControlError(QStringLiteral("Property LookUpFunction not Assigned"));
            return;
        }
        if (!LookUpFormClass) {
            ShowControlError(QStringLiteral("Property LookUpFormClass not Assigned"));
            return;
        }
        if (!lookUpDataSet_ || lookUpShowFields_.isEmpty() || lookUpResultField_.isEmpty())
            return;
        if (OnInitDialog)
            OnInitDialog(this);
        // The destructor calls OnCloseDialog however this branch is left, also on an exception,
        // and after the chosen value and its description are in place.
        struct CloseDialog {
            TCmTavinCustom *edit;
            ~CloseDialog()
            {
                if (edit->OnCloseDialog)
                    edit->OnCloseDialog(edit);
            }
        } closeDialog{this};
        if (LookUpFunction(lookUpDataSet_, lookUpShowFields_, lookUpCaption_, LookUpFormClass,
                           LookUpRegisterFormClass)) {
            // LookUpFunction must leave the data set on the chosen record, as the key is read from
            // there. A bound field gets the key's value itself; otherwise the key's text goes in
            // through SetText.
            TField *key = lookUpDataSet_->FieldByName(lookUpKeyField_);
            if (DataSource() && link_->DataSet() && Field()) {
                if (LinkEdit())
                    Field()->SetValue(key->Value());
            } else {
                SetText(key->Text());
            }
            ShowLookUpResult();
        }
    }
}

void TCmTavinCustom::SetLookUpDataSet(TDataSet *dataSet)
{
    if (dataSet == lookUpDataSet_)
        return;
    RestoreLookUpAfterOpen();
    lookUpDataSet_ = dataSet;
    if (!dataSet)
        return;
    previousAfterOpen_ = dataSet->AfterOpen;
    // The guarded pointer turns the edit's part off once the edit is gone; the former handler runs
    // either way, after the description is shown.
    QPointer<TCmTavinCustom> self(this);
    TDataSetNotifyEvent previous = previousAfterOpen_;
    dataSet->AfterOpen = [self, previous](TDataSet *ds) {
        if (self)
            self->ShowLookUpResult();
        if (previous)
            previous(ds);
    };
}

void TCmTavinCustom::RestoreLookUpAfterOpen()
{
    if (lookUpDataSet_)
        lookUpDataSet_->AfterOpen = previousAfterOpen_;
    previousAfterOpen_ = nullptr;
}

bool TCmTavinCustom::LookUpFind()
{
    TDataSet *ds = lookUpDataSet_;
    if (!ds || !ds->Active() || lookUpKeyField_.isEmpty() || lookUpResultField_.isEmpty())
        return false;
    TField *key = ds->FieldByName(lookUpKeyField_);
    const QString value = GetValueText();
    if (!ds->IsEmpty() && key->Text() == value)
        return true;
    // A bound edit searches by the field's value, so a text typed but not yet written does not
    // count here.
    if (!DataField().isEmpty() && link_->DataSet() && Field())
        return ds->Locate(lookUpKeyField_, Field()->Value(), loCaseInsensitive);
    QVariant keyValue;
    // An unbound edit has text alone, so it is turned into the key's own type. A text that is no
    // number or date finds nothing, except that for whole numbers it searches for 0.
    switch (key->DataType()) {
    case ftSmallint:
    case ftInteger:
    case ftLargeint:
    case ftBoolean:
        keyValue = StrToIntDef(value, 0);
        break;
    case ftFloat:
    case ftCurrency:
    case ftBCD: {
        double d = 0;
        // With "." for thousands and "," for decimals, "1.234,5" loses its "." and is read as
        // 1234.5.
        if (!TryStrToFloat(RemoveChars(value, FormatSettings().ThousandSeparator), d))
            return false;
        keyValue = d;
        break;
    }
    case ftDate:
    case ftTime:
    case ftDateTime: {
        QDateTime dt;
        if (!TryStrToDateTime(value, dt))
            return false;
        keyValue = dt;
        break;
    }
    default:
        keyValue = value;
        break;
    }
    return ds->Locate(lookUpKeyField_, keyValue, loCaseInsensitive);
}

void TCmTavinCustom::ShowLookUpResult()
{
    if (editKind_ != ekLookup || !cmPanel_)
        return;
    const bool found = LookUpFind();
    // A key not found empties the panel, so the description of an earlier key does not stay.
    // OnChangeLookUp hears both outcomes, but not without a panel, as the method has returned by
    // then.
    SetCompanionCaption(cmPanel_, found ? lookUpDataSet_->FieldByName(lookUpResultField_)->Text() : QString());
    if (OnChangeLookUp)
        OnChangeLookUp(this, found);
}

} // namespace tarvix
