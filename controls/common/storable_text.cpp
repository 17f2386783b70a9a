#include "controls/common/storable_text.h"

#include <utility>

#include <QAbstractSpinBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "controls/common/edit_menu.h"
#include "controls/common/field_note.h"
#include "controls/common/typed_text.h"
#include "platform/core/win1252.h"

namespace tarvix {

namespace {

const char *const kGuarded = "tarvixRefusesUnstorableText";
// Guarded here through a validator wrapped around the edit's own (not one of the program's edits).
const char *const kWrapped = "tarvixStorableValidator";

bool IsGuarded(const QWidget *edit)
{
    return edit->property(kGuarded).toBool();
}

// The first character of what a paste or a drop would bring that the database cannot store.
QString UnstorableIn(const QMimeData *data)
{
    if (!data)
        return QString();
    const QString refused = FirstOutsideWin1252(data->text());
    return refused.isEmpty() && data->hasHtml() ? FirstOutsideWin1252(data->html()) : refused;
}

QString UnstorableOnClipboard()
{
    const QClipboard *clipboard = QGuiApplication::clipboard();
    return clipboard ? UnstorableIn(clipboard->mimeData()) : QString();
}

// A line edit checks every change through its validator, whatever brought it (keys, paste,
// drop, input method, the context menu's "Colar"); the edit's own validator, if any, still
// has its say. A password or a read-only edit keeps what it is given.
void GuardLineEdit(QLineEdit *edit)
{
    const auto takesText = [edit] { return !edit->isReadOnly() && edit->echoMode() == QLineEdit::Normal; };
    auto *validator = new TStorableTextValidator(
        edit,
        [edit](const QString &character) {
            // Texts the program itself puts in are not the user's to be told about (the
            // validator asks only while the edit takes text).
            if (edit->hasFocus())
                RefuseUnstorableCharacter(edit, character);
        },
        edit->validator());
    validator->SetApplies(takesText);
    edit->setValidator(validator);
}

// Plain-text and rich-text edits have no validator: their keys, composed text and drops are
// watched, and their context menu's "Colar" is checked before it pastes.
template <class TEdit>
class TTextEditGuard : public QObject {
public:
    explicit TTextEditGuard(TEdit *edit) : QObject(edit), edit_(edit)
    {
        edit->installEventFilter(this);
        edit->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only the kinds below are the edit's own: the others also come while the edit is being
        // taken apart (this guard is its child), when it is no longer a text edit to ask.
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::InputMethod:
        case QEvent::Drop:
        case QEvent::ContextMenu:
            break;
        default:
            return false;
        }
        if (event->type() == QEvent::ContextMenu) {
            ShowMenu(static_cast<QContextMenuEvent *>(event));
            return true;
        }
        if (edit_->isReadOnly())
            return false;
        switch (event->type()) {
        case QEvent::KeyPress: {
            const auto *key = static_cast<QKeyEvent *>(event);
            if (key->matches(QKeySequence::Paste)) {
                if (Refuses(UnstorableOnClipboard()))
                    return true;
                if (!IsToolkitsOwn())
                    return false;
                Paste();
                return true;
            }
            return !(key->modifiers() & Qt::ControlModifier) && Refuses(FirstOutsideWin1252(key->text()));
        }
        case QEvent::InputMethod: {
            auto *input = static_cast<QInputMethodEvent *>(event);
            if (Refuses(FirstOutsideWin1252(input->commitString())))
                input->setCommitString(QString());
            return false;
        }
        case QEvent::Drop: {
            auto *drop = static_cast<QDropEvent *>(event);
            if (Refuses(UnstorableIn(drop->mimeData()))) {
                drop->ignore();
                return true;
            }
            // Text moved inside the edit is its own already; the program's memos type a drop
            // themselves.
            const QObject *source = drop->source();
            if (!IsToolkitsOwn() || !drop->mimeData() || !drop->mimeData()->hasText() || source == edit_
                || source == edit_->viewport())
                return false;
            QTextCursor at = edit_->cursorForPosition(edit_->viewport()->mapFrom(
                static_cast<QWidget *>(watched), drop->position().toPoint()));
            edit_->setTextCursor(at);
            edit_->insertPlainText(TypedLinesOf(drop->mimeData()->text()));
            drop->acceptProposedAction();
            return true;
        }
        default:
            return false;
        }
    }

private:
    bool Refuses(const QString &character)
    {
        if (character.isEmpty())
            return false;
        RefuseUnstorableCharacter(edit_, character);
        return true;
    }

    // The clipboard's text as typing it gives. A memo of the program's own takes it through its own
    // paste, which types it so and knows its record; the toolkit's plain edit is given it here.
    bool IsToolkitsOwn() const { return edit_->metaObject() == &TEdit::staticMetaObject; }

    void Paste()
    {
        if (!IsToolkitsOwn()) {
            edit_->paste();
            return;
        }
        const QClipboard *clipboard = QGuiApplication::clipboard();
        if (const QString text = clipboard ? TypedLinesOf(clipboard->text()) : QString(); !text.isEmpty())
            edit_->insertPlainText(text);
    }

    // The program's edit menu, its one "Colar" checking the clipboard first.
    void ShowMenu(QContextMenuEvent *event)
    {
        QPointer<TTextEditGuard> self(this);
        QMenu *menu = NewTextEditMenu(
            edit_,
            [self] {
                if (self && !self->Refuses(UnstorableOnClipboard()))
                    self->Paste();
            },
            !edit_->isReadOnly());
        menu->popup(event->globalPos());
    }

    TEdit *edit_;
};

} // namespace

TStorableTextValidator::TStorableTextValidator(QObject *parent, std::function<void(const QString &)> refused,
                                               const QValidator *inner)
    : QValidator(parent), refused_(std::move(refused)), inner_(inner)
{
}

QValidator::State TStorableTextValidator::validate(QString &input, int &pos) const
{
    if (!applies_ || applies_()) {
        const QString refused = FirstOutsideWin1252(input);
        if (!refused.isEmpty()) {
            if (refused_)
                refused_(refused);
            return Invalid;
        }
    }
    if (adjust_)
        adjust_(input);
    return inner_ ? inner_->validate(input, pos) : Acceptable;
}

void TStorableTextValidator::fixup(QString &input) const
{
    if (inner_)
        inner_->fixup(input);
}

void MarkRefusesUnstorableText(QWidget *edit)
{
    edit->setProperty(kGuarded, true);
}

void GuardStorableText(QWidget *edit)
{
    if (!edit)
        return;
    if (auto *line = qobject_cast<QLineEdit *>(edit)) {
        // A spin box's or date edit's own line edit takes only what its box validates.
        if (qobject_cast<QAbstractSpinBox *>(line->parentWidget()))
            return;
        if (IsGuarded(line)) {
            // A validator the window set after the guard (a mask, a number) is wrapped in turn.
            if (line->property(kWrapped).toBool() && !dynamic_cast<const TStorableTextValidator *>(line->validator()))
                GuardLineEdit(line);
            return;
        }
        GuardLineEdit(line);
        line->setProperty(kWrapped, true);
        MarkRefusesUnstorableText(line);
    } else if (auto *plain = qobject_cast<QPlainTextEdit *>(edit)) {
        if (IsGuarded(plain))
            return;
        new TTextEditGuard<QPlainTextEdit>(plain);
        MarkRefusesUnstorableText(plain);
    } else if (auto *rich = qobject_cast<QTextEdit *>(edit)) {
        if (IsGuarded(rich))
            return;
        new TTextEditGuard<QTextEdit>(rich);
        MarkRefusesUnstorableText(rich);
    }
}

void GuardStorableTexts(QWidget *window)
{
    if (!window)
        return;
    for (QLineEdit *edit : window->findChildren<QLineEdit *>())
        GuardStorableText(edit);
    for (QPlainTextEdit *edit : window->findChildren<QPlainTextEdit *>())
        GuardStorableText(edit);
    for (QTextEdit *edit : window->findChildren<QTextEdit *>())
        GuardStorableText(edit);
}

} // namespace tarvix
