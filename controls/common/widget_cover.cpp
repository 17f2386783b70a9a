#include "controls/common/widget_cover.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDateTimeEdit>
#include <QDialog>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QTreeView>
#include <QWindow>

#include "controls/common/row_room.h"
#include "controls/common/storable_text.h"
#include "controls/common/text_start.h"
#include "controls/common/tick_keys.h"
#include "controls/common/typed_text.h"
#include "controls/grid/cm_dbgrid.h"
#include "controls/grid/column_fit.h"
#include "controls/grid/header_titles.h"
#include "framework/ui/title_bar.h"

namespace tarvix {

namespace {

// A file dialog's edits name files of the disk, which may hold any character.
bool NamesFiles(const QWidget *widget)
{
    return qobject_cast<const QFileDialog *>(widget->window()) != nullptr;
}

// A dialog that is no form of ours (an input box) as wide as its title bar needs, so that the
// window manager shows its title whole; the forms and the message boxes see to theirs.
void KeepTitleWhole(QDialog *dialog)
{
    const QWindow *handle = dialog->windowHandle();
    const QWidget *owner = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    if (!handle && owner)
        handle = owner->windowHandle();
    const int titled = TitleBarWidth(dialog, handle ? handle->frameMargins().top() : 0);
    if (dialog->width() < titled)
        dialog->resize(titled, dialog->height());
}

void CoverWidget(QWidget *widget, QEvent::Type event)
{
    if (qobject_cast<QLineEdit *>(widget) || qobject_cast<QPlainTextEdit *>(widget) ||
        qobject_cast<QTextEdit *>(widget)) {
        if (!NamesFiles(widget))
            GuardStorableText(widget);
        // Tab leaves a memo as it leaves any field: a memo takes Enter, never a tab character.
        if (auto *plain = qobject_cast<QPlainTextEdit *>(widget))
            plain->setTabChangesFocus(true);
        else if (auto *rich = qobject_cast<QTextEdit *>(widget))
            rich->setTabChangesFocus(true);
        if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
            ShowTextStartWhileNotEdited(edit);
            // A picked date takes no text; a spin box's edit takes it as typed into the box.
            if (!NamesFiles(widget) && !qobject_cast<QDateTimeEdit *>(edit->parentWidget()))
                RouteBroughtTextThroughTyping(edit);
        }
        return;
    }
    // Tab goes from field to field: a page control's tabs take the focus by a click only (its
    // pages turn by Ctrl+Tab and Ctrl+PgDown wherever the focus is).
    if (auto *tabs = qobject_cast<QTabBar *>(widget)) {
        if (qobject_cast<QTabWidget *>(tabs->parentWidget()))
            tabs->setFocusPolicy(Qt::ClickFocus);
        return;
    }
    if (auto *dialog = qobject_cast<QDialog *>(widget); dialog && event == QEvent::Show && dialog->isWindow()) {
        KeepTitleWhole(dialog);
        return;
    }
    auto *view = qobject_cast<QAbstractItemView *>(widget);
    if (!view)
        return;
    TickCurrentLineBySpace(view);
    if (qobject_cast<TCmDBGrid *>(view))
        return;
    if (auto *tree = qobject_cast<QTreeView *>(view))
        KeepHeaderTitlesWhole(tree->header());
    else if (auto *table = qobject_cast<QTableView *>(view))
        KeepHeaderTitlesWhole(table->horizontalHeader());
    KeepColumnsFitted(view);
}

class TWidgetCover : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Polish:
        case QEvent::Show:
        case QEvent::FocusIn:
            break;
        default:
            return false;
        }
        // A widget's base class polishes it while its own class is still being built: the
        // cast fails then, and the next polish or show covers it.
        if (watched->isWidgetType() && (event->type() != QEvent::FocusIn || qobject_cast<QLineEdit *>(watched)))
            CoverWidget(static_cast<QWidget *>(watched), event->type());
        return false;
    }
};

} // namespace

void InstallWidgetCover()
{
    static TWidgetCover *cover = nullptr;
    if (cover || !qApp)
        return;
    cover = new TWidgetCover(qApp);
    qApp->installEventFilter(cover);
    InstallRowRoomStyle();
}

} // namespace tarvix
