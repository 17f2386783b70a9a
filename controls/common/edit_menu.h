#pragma once
// The context menu of every text field of the program (line, masked, date, amount, memo, a list's
// or grid's cell editor): one "Desfazer", "Refazer", "Recortar", "Copiar", "Colar", "Excluir" and
// "Selecionar tudo", built here whatever the toolkit's own menu holds. "Colar" is the field's own
// paste (the way its paste keys go, through its typing rules); an item names its key only where
// the key does that in the field (Ctrl+A is a register's "Cancelar", not a select-all).

#include <functional>

#include <QKeySequence>

class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QTextEdit;
class QWidget;

namespace tarvix {

struct TEditMenuItems {
    // Whether the field takes a change now.
    bool Editable = false;
    bool HasText = false;
    bool HasSelection = false;
    bool CanUndo = false;
    bool CanRedo = false;
    bool CanPaste = false;
    // Unset: the item is left out.
    std::function<void()> Undo, Redo, Cut, Copy, Paste, Delete, SelectAll;
};

// A menu over `field` (deleted when it closes), not yet shown.
QMenu *NewEditMenu(QWidget *field, const TEditMenuItems &items);

// Whether the standard key (select-all, paste, ...) does its work in the field: false where an
// enabled shortcut of the window answers it while the field lets it go.
bool EditKeyActsIn(QWidget *field, QKeySequence::StandardKey key);

// The menu of a line edit whose "Colar" runs `paste`; it takes changes while `editable`. Cutting
// and deleting go in as their keys, through the edit's key rules.
QMenu *NewLineEditMenu(QLineEdit *edit, const std::function<void()> &paste, bool editable);

// The menu of a memo whose "Colar" runs `paste`.
QMenu *NewTextEditMenu(QPlainTextEdit *edit, const std::function<void()> &paste, bool editable);
QMenu *NewTextEditMenu(QTextEdit *edit, const std::function<void()> &paste, bool editable);

} // namespace tarvix
