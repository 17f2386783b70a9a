/*
 * Builds the context menu of line edits and memos, and works out which items may show a key. The
 * field-specific functions record the field's state and actions in a TEditMenuItems, and
 * NewEditMenu turns that into a QMenu. Enabled states are computed once, at that moment, so a menu
 * is meant for one showing. A line edit's undo, redo, cut and delete are sent to it as key events,
 * so its event filters and key handling apply, while a memo's are called directly.
 */
#include "controls/common/edit_menu.h"

#include <QAction>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QShortcut>
#include <QTextDocument>
#include <QTextEdit>

#include "framework/app/guarded_slots.h"

namespace tarvix {

namespace {

// Tells whether an enabled action or shortcut of the field's window answers these keys. Those of
// widget context are skipped, since they work only while their own widget has the focus; every
// other context counts, even one limited to part of the window.
bool EditMenuWindowTakes(const QWidget *field, const QKeySequence &keys)
{
    const QWidget *window = field->window();
    QList<QAction *> actions = window->actions();
    // The window's own list holds actions added to it but owned elsewhere; the search adds those
    // owned below it. An action found twice does no harm, as one match is enough.
    actions += window->findChildren<QAction *>();
    for (const QAction *action : actions) {
        if (action->isEnabled() && action->shortcutContext() != Qt::WidgetShortcut && action->shortcuts().contains(keys))
            return true;
    }
    for (const QShortcut *shortcut : window->findChildren<QShortcut *>()) {
        if (shortcut->isEnabled() && shortcut->context() != Qt::WidgetShortcut && shortcut->keys().contains(keys))
            return true;
    }
    return false;
}

// The item's text with its key after a tab, where the key does the item's work in the field.
QString EditMenuItemText(QWidget *field, const QString &text, QKeySequence::StandardKey key)
{
    if (key == QKeySequence::UnknownKey || !EditKeyActsIn(field, key))
        return text;
    // QMenu draws what follows the tab in its shortcut column. The action gets no real shortcut,
    // so the item never competes with the field or the window for the key.
    return text + QLatin1Char('\t') + QKeySequence(key).toString(QKeySequence::NativeText);
}

// A key pressed in the field as the user presses it, through the window's and the field's rules.
void PressEditKey(QWidget *field, QKeySequence::StandardKey key)
{
    const QList<QKeySequence> bindings = QKeySequence::keyBindings(key);
    if (bindings.isEmpty() || !field)
        return;
    // Where the platform binds several key sequences to the action, the first one stands for all,
    // here and in EditKeyActsIn.
    const QKeyCombination combination = bindings.first()[0];
    QPointer<QWidget> alive(field);
    QKeyEvent press(QEvent::KeyPress, combination.key(), combination.keyboardModifiers());
    QCoreApplication::sendEvent(field, &press);
    // Handling the press may destroy the field, and then there is nothing left to send the release
    // to.
    if (!alive)
        return;
    QKeyEvent release(QEvent::KeyRelease, combination.key(), combination.keyboardModifiers());
    QCoreApplication::sendEvent(field, &release);
}

// A clipboard holding only an image has no text, which leaves the paste item disabled.
bool ClipboardHasText()
{
    const QClipboard *clipboard = QGuiApplication::clipboard();
    return clipboard && !clipboard->text().isEmpty();
}

// A template because QPlainTextEdit and QTextEdit offer the same calls but share no base class
// that declares them.
template <class TEdit>
QMenu *NewTextEditMenuOf(TEdit *edit, const std::function<void()> &paste, bool editable)
{
    const bool selection = edit->textCursor().hasSelection();
    TEditMenuItems items;
    items.Editable = editable;
    items.HasText = !edit->document()->isEmpty();
    items.HasSelection = selection;
    items.CanUndo = edit->document()->isUndoAvailable();
    items.CanRedo = edit->document()->isRedoAvailable();
    items.CanPaste = ClipboardHasText();
    QPointer<TEdit> target(edit);
    items.Undo = [target] { if (target) target->undo(); };
    items.Redo = [target] { if (target) target->redo(); };
    items.Cut = [target] { if (target) target->cut(); };
    items.Copy = [target] { if (target) target->copy(); };
    items.Paste = paste;
    // textCursor() returns a copy, but removing its selection changes the shared document, so the
    // edit shows the result and can undo it.
    items.Delete = [target] { if (target) target->textCursor().removeSelectedText(); };
    items.SelectAll = [target] { if (target) target->selectAll(); };
    return NewEditMenu(edit, items);
}

} // namespace

// Offers the key to the field as a ShortcutOverride, then searches the window. If the field leaves
// Ctrl+A unclaimed and an enabled window action has it, the result is false and the menu item
// shows no key. A key without a binding on this platform gives false too.
bool EditKeyActsIn(QWidget *field, QKeySequence::StandardKey key)
{
    const QList<QKeySequence> bindings = QKeySequence::keyBindings(key);
    if (bindings.isEmpty() || !field)
        return false;
    const QKeyCombination combination = bindings.first()[0];
    // The field claims the key before the window's shortcuts are asked.
    QKeyEvent claim(QEvent::ShortcutOverride, combination.key(), combination.keyboardModifiers());
    // Key events start out accepted; clearing that first means an accepted event afterwards was
    // claimed by the field.
    claim.ignore();
    QCoreApplication::sendEvent(field, &claim);
    return claim.isAccepted() || !EditMenuWindowTakes(field, bindings.first());
}

QMenu *NewEditMenu(QWidget *field, const TEditMenuItems &items)
{
    // The field owns the menu if it is never shown; once shown, it deletes itself on closing, so
    // callers must not keep the pointer.
    auto *menu = new QMenu(field);
    menu->setObjectName(QStringLiteral("editMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<QWidget> alive(field);
    const auto add = [&](const char *name, const QString &text, QKeySequence::StandardKey key,
                         const std::function<void()> &run, bool enabled) {
        if (!run)
            return;
        auto *action = menu->addAction(EditMenuItemText(field, text, key));
        action->setObjectName(QLatin1String(name));
        action->setEnabled(enabled);
        // `run` is captured by value because `items` belongs to the caller and may be gone when
        // the user picks an item.
        ConnectGuarded(action, &QAction::triggered, menu, [alive, run] {
            if (alive)
                run();
        });
    };
    add("edit-undo", QStringLiteral("&Desfazer"), QKeySequence::Undo, items.Undo, items.Editable && items.CanUndo);
    add("edit-redo", QStringLiteral("&Refazer"), QKeySequence::Redo, items.Redo, items.Editable && items.CanRedo);
    // Added only when undo or redo is present, so the menu does not open with a separator.
    if (!menu->isEmpty())
        menu->addSeparator();
    add("edit-cut", QStringLiteral("Recor&tar"), QKeySequence::Cut, items.Cut, items.Editable && items.HasSelection);
    // Copying changes nothing, so it ignores Editable: a read-only field with selected text offers
    // just copy and select all.
    add("edit-copy", QStringLiteral("&Copiar"), QKeySequence::Copy, items.Copy, items.HasSelection);
    add("edit-paste", QStringLiteral("C&olar"), QKeySequence::Paste, items.Paste, items.Editable && items.CanPaste);
    add("edit-delete", QStringLiteral("&Excluir"), QKeySequence::UnknownKey, items.Delete,
        items.Editable && items.HasSelection);
    if (items.SelectAll) {
        menu->addSeparator();
        add("select-all", QStringLiteral("&Selecionar tudo"), QKeySequence::SelectAll, items.SelectAll, items.HasText);
    }
    return menu;
}

QMenu *NewLineEditMenu(QLineEdit *edit, const std::function<void()> &paste, bool editable)
{
    TEditMenuItems items;
    items.Editable = editable;
    items.HasText = !edit->text().isEmpty();
    // In any echo mode but Normal, such as a password field's, the selection is reported as none,
    // which disables copy, cut and delete together.
    items.HasSelection = edit->hasSelectedText() && edit->echoMode() == QLineEdit::Normal;
    items.CanUndo = edit->isUndoAvailable();
    items.CanRedo = edit->isRedoAvailable();
    items.CanPaste = ClipboardHasText();
    QPointer<QLineEdit> target(edit);
    items.Undo = [target] { PressEditKey(target, QKeySequence::Undo); };
    items.Redo = [target] { PressEditKey(target, QKeySequence::Redo); };
    items.Cut = [target] { PressEditKey(target, QKeySequence::Cut); };
    items.Copy = [target] { if (target) target->copy(); };
    items.Paste = paste;
    // The item is enabled only with a selection, so the Delete key removes that and not the next
    // character.
    items.Delete = [target] { PressEditKey(target, QKeySequence::Delete); };
    items.SelectAll = [target] { if (target) target->selectAll(); };
    return NewEditMenu(edit, items);
}

QMenu *NewTextEditMenu(QPlainTextEdit *edit, const std::function<void()> &paste, bool editable)
{
    return NewTextEditMenuOf(edit, paste, editable);
}

QMenu *NewTextEditMenu(QTextEdit *edit, const std::function<void()> &paste, bool editable)
{
    return NewTextEditMenuOf(edit, paste, editable);
}

} // namespace tarvix
