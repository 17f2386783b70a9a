/*
 * Decides which widgets count as fields for typing and finds the first one under a given root.
 * TakesTyping applies the tests common to all widgets, then a bound field's link, then the
 * read-only flag of the widget's kind; FirstTypingField puts the focus chain's widgets through it.
 */
#include "controls/common/typing_fields.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextEdit>
#include <QWidget>

#include "controls/common/field_data_link.h"
#include "controls/edits/tavin_memo.h"

namespace tarvix {

namespace {

bool InsideItemView(const QWidget *widget)
{
    // Starts at the widget itself, so a list or grid counts as inside, as does a cell editor
    // within one.
    for (const QWidget *w = widget; w && !w->isWindow(); w = w->parentWidget())
        if (qobject_cast<const QAbstractItemView *>(w))
            return true;
    return false;
}

} // namespace

bool TakesTyping(const QWidget *widget)
{
    if (!widget || !widget->isVisible() || !widget->isEnabled() || !(widget->focusPolicy() & Qt::TabFocus) ||
        InsideItemView(widget))
        return false;
    // The link can only refuse here; one that is not read-only still leaves the widget's own flag
    // to be checked.
    if (const TCmFieldDataLink *link = DataLinkOf(widget); link && link->DataSource() && link->ReadOnly())
        return false;
    if (auto *memo = qobject_cast<const TCmTavinMemo *>(widget))
        return !memo->ReadOnly() && !memo->isReadOnly();
    if (auto *edit = qobject_cast<const QLineEdit *>(widget))
        return !edit->isReadOnly();
    if (auto *plain = qobject_cast<const QPlainTextEdit *>(widget))
        return !plain->isReadOnly();
    if (auto *rich = qobject_cast<const QTextEdit *>(widget))
        return !rich->isReadOnly();
    if (auto *spin = qobject_cast<const QAbstractSpinBox *>(widget))
        return !spin->isReadOnly();
    return qobject_cast<const QComboBox *>(widget) || qobject_cast<const QCheckBox *>(widget) ||
           qobject_cast<const QRadioButton *>(widget);
}

QWidget *FirstTypingField(QWidget *root)
{
    if (!root)
        return nullptr;
    // The chain is circular: the walk starts after the window and ends on returning to it.
    QWidget *window = root->window();
    // The focus chain is the tab order; it runs through every widget of the window once.
    for (QWidget *w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain())
        if ((root == window || root->isAncestorOf(w)) && w->window() == window && TakesTyping(w))
            return w;
    return nullptr;
}

} // namespace tarvix
