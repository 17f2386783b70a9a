/*
 * Implements a plain memo's line access and a memo that edits a dataset field through a data link.
 * Field text comes in by the link's OnDataChange; user changes first pass beginUserEdit(), then
 * mark the link modified, and reach the field through OnUpdateData. Leaving the memo with changes
 * pending asks the link to update the record.
 */
#include "controls/simple/cm_thin_controls.h"

#include <QKeyEvent>
#include <QMimeData>

#include "controls/common/control_errors.h"
#include "controls/common/typed_text.h"
#include "framework/app/guarded_slots.h"
#include "platform/data/dataset.h"

namespace tarvix {

TCmMemo::TCmMemo(QWidget *parent) : QPlainTextEdit(parent), commonProperties_(new TCommonProperties(this)) {}

QStringList TCmMemo::Lines() const
{
    const QString text = toPlainText();
    // Splitting an empty string would give one empty line, so an empty memo is answered apart with
    // no lines at all.
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

void TCmMemo::SetLines(const QStringList &lines)
{
    setPlainText(lines.join(QLatin1Char('\n')));
}

TCmDBMemo::TCmDBMemo(QWidget *parent)
    : QPlainTextEdit(parent), commonProperties_(new TCommonProperties(this)), link_(std::make_unique<TCmFieldDataLink>(this))
{
    link_->OnDataChange = [this](TCmFieldDataLink *) {
        TField *field = link_->Field();
        const QString text = field ? field->AsString() : QString();
        // Re-reading the same text would move the cursor back to the start while typing.
        if (text == toPlainText())
            return;
        // setPlainText() emits textChanged at once; without the flag, the handler below would take
        // loaded text for the user's typing.
        loading_ = true;
        setPlainText(text);
        loading_ = false;
    };
    // A link that is not read-only leaves the memo writable before editing starts, as the first
    // changing key starts it in beginUserEdit().
    link_->OnEditingChange = [this](TCmFieldDataLink *) { setReadOnly(!link_->IsEditing() && link_->ReadOnly()); };
    link_->OnUpdateData = [this](TCmFieldDataLink *) {
        if (TField *field = link_->Field())
            field->SetAsString(toPlainText());
    };
    ConnectGuarded(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!loading_)
            link_->SetModified(true);
    });
}

TCmDBMemo::~TCmDBMemo()
{
    // The link outlives this body, being a member, and its callbacks use the widget.
    link_->OnDataChange = nullptr;
    link_->OnEditingChange = nullptr;
    link_->OnUpdateData = nullptr;
}

void TCmDBMemo::SetReadOnly(bool value)
{
    link_->SetReadOnly(value);
    setReadOnly(value);
}

QString TCmDBMemo::cased(const QString &text) const
{
    return ApplyCharCase(charCase_, text);
}

bool TCmDBMemo::beginUserEdit()
{
    // Without a data source there is no record to put into editing, so only the widget's own flag
    // decides.
    if (!link_->DataSource())
        return !isReadOnly();
    try {
        return link_->Edit();
    } catch (const Exception &e) {
        ShowControlError(e.Message());
        return false;
    }
}

void TCmDBMemo::keyPressEvent(QKeyEvent *event)
{
    const bool changesText = !event->text().isEmpty() || event->key() == Qt::Key_Backspace
        || event->key() == Qt::Key_Delete || event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Cut);
    if (event->key() == Qt::Key_Escape && link_->IsModified()) {
        link_->Reset();
        return;
    }
    if (changesText && event->key() != Qt::Key_Escape && event->key() != Qt::Key_Tab && !beginUserEdit())
        return;
    // Only printable text is inserted here; Enter, Backspace and the cursor keys still need the
    // base class.
    if (charCase_ != ecNormal && !event->text().isEmpty() && event->text().at(0).isPrint()) {
        insertPlainText(cased(event->text()));
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void TCmDBMemo::insertFromMimeData(const QMimeData *source)
{
    if (!beginUserEdit())
        return;
    insertPlainText(cased(TypedLinesOf(source->text())));
}

void TCmDBMemo::focusOutEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusOutEvent(event);
    if (!link_->IsModified() || !link_->DataSource())
        return;
    try {
        link_->UpdateRecord();
    } catch (const Exception &e) {
        ShowControlError(e.Message());
    }
}

} // namespace tarvix
