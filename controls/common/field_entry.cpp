#include "controls/common/field_entry.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "controls/common/entry_click.h"
#include "controls/common/text_start.h"

namespace tarvix {

namespace {

// Set while a line edit holds the focus it was entered with, so that the focus coming back
// from another window or a pop-up does not count as entering again.
const char *const kEntered = "tarvixEntered";
const char *const kEntryClickName = "tarvixEntryClick";

bool SelectsOnEntry(const QLineEdit *edit)
{
    // The program's own edits select on entry themselves; a spin or date box selects its parts.
    return !edit->isReadOnly() && edit->inputMask().isEmpty() && !edit->inherits("tarvix::TCmTavinCustom")
           && !qobject_cast<const QAbstractSpinBox *>(edit->parentWidget());
}

TEntryClickFilter *EntryClickOf(QLineEdit *edit)
{
    QObject *found = edit->findChild<QObject *>(QLatin1String(kEntryClickName), Qt::FindDirectChildrenOnly);
    if (auto *filter = dynamic_cast<TEntryClickFilter *>(found))
        return filter;
    auto *filter = new TEntryClickFilter(edit, edit);
    filter->setObjectName(QLatin1String(kEntryClickName));
    return filter;
}

void Entered(QLineEdit *edit, Qt::FocusReason reason)
{
    const bool returning = reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
    if (returning && edit->property(kEntered).toBool())
        return;
    edit->setProperty(kEntered, true);
    SelectWholeShowingStart(edit);
    // The press that gave the focus comes next and would drop the selection.
    if (reason == Qt::MouseFocusReason)
        EntryClickOf(edit)->Arm();
}

// A field: something the user types into or chooses a value in.
bool IsField(const QWidget *w)
{
    return qobject_cast<const QLineEdit *>(w) || qobject_cast<const QAbstractSpinBox *>(w)
           || qobject_cast<const QComboBox *>(w) || qobject_cast<const QPlainTextEdit *>(w)
           || qobject_cast<const QTextEdit *>(w);
}

// The field a click on `w` lands on: `w` itself or the field it is part of (a text box's
// viewport, a date box's inner edit).
QWidget *FieldAt(QWidget *w)
{
    for (int depth = 0; w && depth < 3 && !w->isWindow(); ++depth, w = w->parentWidget())
        if (IsField(w))
            return w;
    return nullptr;
}

class TFieldEntryRules : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::FocusIn:
            if (auto *edit = qobject_cast<QLineEdit *>(watched); edit && SelectsOnEntry(edit))
                Entered(edit, static_cast<QFocusEvent *>(event)->reason());
            break;
        case QEvent::FocusOut: {
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason
                && qobject_cast<QLineEdit *>(watched))
                watched->setProperty(kEntered, QVariant());
            break;
        }
        case QEvent::MouseButtonPress:
            if (watched->isWidgetType())
                LeaveForDisabledField(static_cast<QWidget *>(watched));
            break;
        default:
            break;
        }
        return false;
    }

private:
    // A press is delivered first to the widget under the mouse, disabled or not, and the
    // toolkit gives the focus to none: the field before would go on taking the keys.
    static void LeaveForDisabledField(QWidget *target)
    {
        QWidget *field = FieldAt(target);
        if (!field || field->isEnabled())
            return;
        QWidget *focused = QApplication::focusWidget();
        if (focused && focused->window() == field->window() && FieldAt(focused) && !field->isAncestorOf(focused))
            focused->clearFocus();
    }
};

} // namespace

void InstallFieldEntryRules()
{
    static TFieldEntryRules *rules = nullptr;
    if (!rules && qApp) {
        rules = new TFieldEntryRules(qApp);
        qApp->installEventFilter(rules);
    }
}

} // namespace tarvix
