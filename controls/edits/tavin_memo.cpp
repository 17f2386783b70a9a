/*
 * Edits a long text held in a data field, or on its own when no data source is set. The link's
 * callbacks drive it: DataChange shows the field, EditingChange sets whether typing is possible,
 * and UpdateData writes the text back. User changes arrive through textChanged and mark the link
 * modified, and the text is written when the focus leaves. updateDepth_ tells the memo's own
 * writes from the user's. Typed, pasted, dropped and composed text is first checked for characters
 * Windows-1252 cannot hold.
 */
#include "controls/edits/tavin_memo.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QMenu>
#include <QPointer>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextOption>

#include "controls/common/edit_menu.h"
#include "controls/common/field_note.h"
#include "controls/common/storable_text.h"
#include "controls/common/typed_text.h"
#include "framework/app/guarded_slots.h"
#include "platform/core/win1252.h"
#include "platform/data/dataset.h"

namespace tarvix {

TCmTavinMemo::TCmTavinMemo(QWidget *parent)
    : QPlainTextEdit(parent),
      link_(std::make_unique<TCmFieldDataLink>(this)),
      commonProperties_(new TCommonProperties(this))
{
    link_->OnDataChange = [this](TCmFieldDataLink *) { DataChange(); };
    link_->OnEditingChange = [this](TCmFieldDataLink *) { EditingChange(); };
    link_->OnUpdateData = [this](TCmFieldDataLink *) { UpdateData(); };
    link_->OnActiveChange = [this](TCmFieldDataLink *) { DataChange(); };
    ConnectGuarded(this, &QPlainTextEdit::textChanged, this, [this] { TextChangedByUser(); });
    setTabChangesFocus(true);
    MarkRefusesUnstorableText(this);
    SetScrollBars(ssNone);
    SetWordWrap(true);
}

// The callbacks are cleared before the source is detached; otherwise detaching could call
// DataChange on a memo already being destroyed.
TCmTavinMemo::~TCmTavinMemo()
{
    link_->OnDataChange = nullptr;
    link_->OnEditingChange = nullptr;
    link_->OnUpdateData = nullptr;
    link_->OnActiveChange = nullptr;
    link_->SetDataSource(nullptr);
}

void TCmTavinMemo::SetDataField(const QString &name)
{
    link_->SetFieldName(name.toUpper());
    DataChange();
}

void TCmTavinMemo::SetDataSource(TDataSource *source)
{
    link_->SetDataSource(source);
    DataChange();
    EditingChange();
}

void TCmTavinMemo::SetReadOnly(bool readOnly)
{
    // Kept apart from the toolkit's flag, which is also on while a bound record is merely being
    // browsed.
    readOnly_ = readOnly;
    link_->SetReadOnly(readOnly);
    EditingChange();
}

QStringList TCmTavinMemo::Lines() const
{
    QStringList lines = toPlainText().split(QLatin1Char('\n'));
    // "a\nb\n" gives two lines, and an empty text gives none rather than one empty line. Just one
    // trailing empty line is dropped.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void TCmTavinMemo::SetLines(const QStringList &lines) { SetText(lines.join(QLatin1Char('\n'))); }

void TCmTavinMemo::SetText(const QString &text)
{
    // An equal text returns early, so assigning the same value neither puts the record in edit nor
    // marks it modified.
    if (text == toPlainText())
        return;
    if (DataSource() && !link_->Edit())
        return;
    setPlainText(text); // through the user path: marks the link modified
    // Without the focus no focusOutEvent will follow to save the text, so it is written now.
    if (!focused_ && DataSource())
        UpdateRecordNow();
}

void TCmTavinMemo::SetAlignment(TAlignment a)
{
    alignment_ = a;
    // The option is a copy, so the change takes effect only when it is set back on the document.
    QTextOption option = document()->defaultTextOption();
    option.setAlignment(QtAlignmentOf(a) & Qt::AlignHorizontal_Mask);
    document()->setDefaultTextOption(option);
}

void TCmTavinMemo::SetScrollBars(TScrollStyle style)
{
    scrollBars_ = style;
    const bool h = style == ssHorizontal || style == ssBoth;
    const bool v = style == ssVertical || style == ssBoth;
    setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(v ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

void TCmTavinMemo::SetWordWrap(bool wrap)
{
    wordWrap_ = wrap;
    setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

void TCmTavinMemo::ShowText(const QString &text)
{
    // While the counter is raised, TextChangedByUser ignores the change, so showing a field does
    // not mark it modified. An equal text is not set again, because setPlainText would lose the
    // cursor position and the undo history.
    ++updateDepth_;
    if (text != toPlainText())
        setPlainText(text);
    --updateDepth_;
}

void TCmTavinMemo::DataChange()
{
    TField *f = Field();
    ShowText(f ? f->AsString() : QString());
    link_->SetModified(false);
}

void TCmTavinMemo::EditingChange()
{
    // Bound: typing waits for the link to put the data set in edit.
    if (DataSource())
        ApplyToolkitReadOnly(readOnly_ || !link_->IsEditing());
    else
        ApplyToolkitReadOnly(readOnly_);
    // Moving through the lines still works while the record waits for editing.
    if (isReadOnly())
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

void TCmTavinMemo::UpdateData()
{
    TField *f = Field();
    if (!f)
        return;
    ++updateDepth_;
    const QString text = toPlainText();
    try {
        if (text.isEmpty())
            f->Clear();
        else
            f->SetAsString(text);
    } catch (...) {
        // If the counter stayed raised after a failed write, later typing would no longer mark the
        // link modified and would not be saved.
        --updateDepth_;
        throw;
    }
    --updateDepth_;
}

void TCmTavinMemo::UpdateRecordNow()
{
    if (link_->IsModified())
        link_->UpdateRecord();
}

void TCmTavinMemo::TextChangedByUser()
{
    // Also reached from SetText, pastes and drops, which count as the user's changes because they
    // leave updateDepth_ at 0.
    if (updateDepth_ > 0 || !DataSource())
        return;
    link_->SetModified(true);
}

bool TCmTavinMemo::WantsEscape() const
{
    return DataSource() && link_->IsModified();
}

void TCmTavinMemo::Paste()
{
    const QClipboard *clipboard = QApplication::clipboard();
    const QString text = clipboard ? clipboard->text() : QString();
    // Checked before Edit, so a refused paste does not put the record in edit.
    if (text.isEmpty() || readOnly_ || RefusesText(text))
        return;
    if (DataSource()) {
        if (!link_->Edit())
            return;
        QPlainTextEdit::setReadOnly(false);
    }
    insertPlainText(TypedLinesOf(text));
}

void TCmTavinMemo::contextMenuEvent(QContextMenuEvent *e)
{
    // popup returns at once, so the paste action may run after the memo is gone; the guarded
    // pointer then turns it into nothing.
    QPointer<TCmTavinMemo> self(this);
    // A record being browsed goes into editing at the first change, as typing puts it.
    const bool editable = !readOnly_ && (!DataSource() || link_->CanModify());
    QMenu *menu = NewTextEditMenu(
        this,
        [self] {
            if (self)
                self->Paste();
        },
        editable);
    menu->popup(e->globalPos());
    e->accept();
}

void TCmTavinMemo::keyPressEvent(QKeyEvent *e)
{
    if (e->matches(QKeySequence::Paste)) {
        Paste();
        e->accept();
        return;
    }
    if (e->key() == Qt::Key_Escape) {
        // The first Escape puts the field back; only an Escape that reset nothing reaches the form.
        if (WantsEscape()) {
            link_->Reset();
            e->accept();
            return;
        }
        // Ignoring the event lets it travel on to the parent window.
        e->ignore();
        return;
    }
    if (!(e->modifiers() & Qt::ControlModifier) && RefusesText(e->text())) {
        e->accept();
        return;
    }
    // Backspace, Delete and Enter are named because they change the text even if the event carries
    // none.
    const bool typing = !e->text().isEmpty() || e->key() == Qt::Key_Backspace
                        || e->key() == Qt::Key_Delete || e->key() == Qt::Key_Return
                        || e->key() == Qt::Key_Enter;
    if (typing && DataSource() && !(e->modifiers() & Qt::ControlModifier)
        && e->key() != Qt::Key_Tab && e->key() != Qt::Key_Backtab) {
        // The data set goes into edit before the key is handled. If that fails the key is
        // swallowed; if it succeeds, the widget is made writable at once so that this same key is
        // not lost.
        if (!link_->Edit()) {
            e->accept();
            return;
        }
        ApplyToolkitReadOnly(false);
    }
    QPlainTextEdit::keyPressEvent(e);
}

// The flag tells changeEvent that the memo made this change itself. Without it, browsing a record
// would turn into SetReadOnly(true), and the memo would stay read-only afterwards. The previous
// flag is restored so that nested calls work.
void TCmTavinMemo::ApplyToolkitReadOnly(bool readOnly)
{
    const bool was = applyingReadOnly_;
    applyingReadOnly_ = true;
    QPlainTextEdit::setReadOnly(readOnly);
    applyingReadOnly_ = was;
}

void TCmTavinMemo::changeEvent(QEvent *e)
{
    // The toolkit's setReadOnly is not virtual, so a call through a base class pointer is noticed
    // only by this event.
    if (e->type() == QEvent::ReadOnlyChange && !applyingReadOnly_)
        SetReadOnly(isReadOnly());
    QPlainTextEdit::changeEvent(e);
}

// The office database keeps texts in Windows-1252, where any other character would become "?"
// without a word: a change that brings one is refused at the field.
bool TCmTavinMemo::RefusesText(const QString &text)
{
    const QString refused = FirstOutsideWin1252(text);
    if (refused.isEmpty())
        return false;
    // A read-only memo would not take the text anyway, so it refuses without a notice.
    if (!readOnly_)
        RefuseUnstorableCharacter(this, refused);
    return true;
}

void TCmTavinMemo::inputMethodEvent(QInputMethodEvent *e)
{
    if (RefusesText(e->commitString())) {
        // Only the committed text is dropped. The composition state is still passed on, so the
        // editor stays in step with the input method.
        QInputMethodEvent withoutCommit(e->preeditString(), e->attributes());
        QPlainTextEdit::inputMethodEvent(&withoutCommit);
        return;
    }
    QPlainTextEdit::inputMethodEvent(e);
}

void TCmTavinMemo::insertFromMimeData(const QMimeData *source)
{
    if (!source || RefusesText(source->text()))
        return;
    insertPlainText(TypedLinesOf(source->text()));
}

void TCmTavinMemo::focusInEvent(QFocusEvent *e)
{
    focused_ = true;
    // Saved even when no focus colour is set, because focusOutEvent restores it unconditionally.
    savedPalette_ = palette();
    if (focusColor_.isValid() || focusFontColor_.isValid()) {
        QPalette p = palette();
        if (focusColor_.isValid())
            p.setColor(QPalette::Base, focusColor_);
        if (focusFontColor_.isValid())
            p.setColor(QPalette::Text, focusFontColor_);
        setPalette(p);
    }
    QPlainTextEdit::focusInEvent(e);
}

void TCmTavinMemo::focusOutEvent(QFocusEvent *e)
{
    // The focus state and colours are put back before the write, so they are right even if storing
    // the text raises an error.
    focused_ = false;
    setPalette(savedPalette_);
    if (DataSource())
        UpdateRecordNow();
    QPlainTextEdit::focusOutEvent(e);
}

} // namespace tarvix
