#include "controls/common/text_start.h"

#include <QAbstractSpinBox>
#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

#include "framework/app/guarded_slots.h"

namespace tarvix {

namespace {

const char *const kTextStartName = "tarvixTextStart";

const char *const kWholeTextTipProperty = "tarvixWholeTextTip";

// An edit narrower than its text offers the whole text as its tooltip (a name in upper case of
// its column's full length); a tooltip the window gave it stays.
void OfferWholeTextAsTip(QLineEdit *edit)
{
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->rect();
    option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    const QRect contents = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    const QString text = edit->echoMode() == QLineEdit::Normal ? edit->displayText() : QString();
    const bool cut = edit->fontMetrics().horizontalAdvance(text) > contents.width() - 4;
    const QString tip = cut ? text : QString();
    const QString set = edit->property(kWholeTextTipProperty).toString();
    if (tip == set)
        return;
    if (edit->toolTip() == set)
        edit->setToolTip(tip);
    edit->setProperty(kWholeTextTipProperty, tip);
}

// Back to the start: the text scrolls so that its first characters show.
void ShowStartOf(QLineEdit *edit)
{
    if (edit->cursorPosition() != 0 && !edit->hasSelectedText())
        edit->setCursorPosition(0);
}

class TTextStartWatch : public QObject {
public:
    explicit TTextStartWatch(QLineEdit *edit) : QObject(edit), edit_(edit)
    {
        setObjectName(QLatin1String(kTextStartName));
        edit->installEventFilter(this);
        // A text put in while the user is elsewhere: the edit has put its cursor at the end. A
        // change the user typed (told just before) keeps the cursor where the typing left it,
        // also in a window that is not the active one.
        ConnectGuarded(edit, &QLineEdit::textEdited, this, [this] { typed_ = true; });
        // The whole text selected as the edit is entered (typing replaces it) is selected from
        // its end back to its start, so that the start shows: a window opening on the field
        // shows the name, not its last words.
        ConnectGuarded(edit, &QLineEdit::selectionChanged, this, [this] {
            const qsizetype length = edit_->text().size();
            if (length > 0 && edit_->selectionStart() == 0 && edit_->selectedText().size() == length &&
                edit_->cursorPosition() == length)
                edit_->setSelection(int(length), -int(length));
        });
        ConnectGuarded(edit, &QLineEdit::textChanged, this, [this] {
            if (!typed_ && !edit_->hasFocus())
                ShowStartOf(edit_);
            typed_ = false;
            OfferWholeTextAsTip(edit_);
        });
        // The same text put in again (a data set's refresh) moves the cursor to the end without
        // a change of text: back to the start while the user is in another field.
        ConnectGuarded(edit, &QLineEdit::cursorPositionChanged, this, [this] {
            if (!keys_ && !edit_->hasFocus() && edit_->window()->focusWidget() != edit_)
                ShowStartOf(edit_);
        });
        if (!edit->hasFocus())
            ShowStartOf(edit);
        OfferWholeTextAsTip(edit);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == edit_ && (event->type() == QEvent::Resize || event->type() == QEvent::ToolTip))
            OfferWholeTextAsTip(edit_);
        // Keys sent to the edit move its cursor where they type, also while it is not the
        // window's focus widget.
        if (watched == edit_ && (event->type() == QEvent::KeyPress || event->type() == QEvent::InputMethod) && !keys_) {
            keys_ = true;
            InvokeGuarded(this, [this] { keys_ = false; });
        }
        if (watched == edit_ && event->type() == QEvent::FocusOut) {
            // Not for a menu or another window taking the focus for a moment: the user is
            // still in the edit.
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) {
                edit_->deselect();
                ShowStartOf(edit_);
                // The program's own edits select their whole text as they are left, which puts
                // the cursor at the end again: once the leaving is done, the start once more.
                InvokeGuarded(this, [this] {
                    if (!edit_->hasFocus() && edit_->window()->focusWidget() != edit_)
                        ShowStartOf(edit_);
                });
            }
        }
        return false;
    }

private:
    QLineEdit *edit_;
    bool typed_ = false;
    bool keys_ = false;
};

} // namespace

void SelectWholeShowingStart(QLineEdit *edit)
{
    // A masked edit's positions count its separators and blanks too, which text() leaves out
    // of an empty or partly filled value.
    const int length = int(edit->inputMask().isEmpty() ? edit->text().size() : edit->displayText().size());
    if (length == 0)
        edit->deselect();
    else
        edit->setSelection(length, -length);
}

void ShowTextStartWhileNotEdited(QLineEdit *edit)
{
    if (!edit || qobject_cast<QAbstractSpinBox *>(edit->parentWidget()))
        return;
    if (edit->findChild<TTextStartWatch *>(QLatin1String(kTextStartName), Qt::FindDirectChildrenOnly))
        return;
    new TTextStartWatch(edit);
}

} // namespace tarvix
