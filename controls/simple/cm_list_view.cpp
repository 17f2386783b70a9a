/*
 * Builds a flat report list on a tree widget, each row being a top-level item with its caption in
 * column 0. Hidden data on column 0 keeps the number of sub-items and the last accepted check
 * state. Qt reports every edit of an item through itemChanged, so revertingCheck_ is raised around
 * the list's own edits to keep them from reaching the check handlers. Sorting takes the rows out
 * and puts them back in order, and the export writes the visible columns. The export entry is
 * added to whichever popup menu is in use.
 */
#include "controls/simple/cm_list_view.h"

#include <algorithm>

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMouseEvent>

#include "controls/grid/grid_dialogs.h"
#include "framework/app/guarded_slots.h"
#include "platform/export/xls_writer.h"

namespace tarvix {
namespace {
constexpr int kCheckRole = Qt::UserRole + 77; // the check state last accepted
}

TCmListView::TCmListView(QWidget *parent)
    : QTreeWidget(parent), commonProperties_(new TCommonProperties(this)), internalMenu_(new QMenu(this))
{
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setColumnCount(0);
    header()->setSectionsClickable(true);
    header()->setStretchLastSection(false);
    popupMenu_ = internalMenu_;
    // Done at each showing, since the list may get its object name after construction;
    // appendExportItem adds its entry only once.
    ConnectGuarded(internalMenu_, &QMenu::aboutToShow, this, [this] {
        internalMenu_->setObjectName(QStringLiteral("InternalPopUp") + objectName());
        appendExportItem(internalMenu_);
    });
    ConnectGuarded(header(), &QHeaderView::sectionClicked, this, [this](int column) {
        if (OnColumnClick)
            OnColumnClick(this, column);
    });
    ConnectGuarded(this, &QTreeWidget::itemChanged, this, &TCmListView::itemCheckChanged);
}

TCmListView::~TCmListView() = default;

int TCmListView::AddColumn(const QString &caption, int width)
{
    const int column = columnCount();
    setColumnCount(column + 1);
    headerItem()->setText(column, caption);
    SetColumnWidth(column, width);
    return column;
}

int TCmListView::ColumnWidth(int column) const
{
    return isColumnHidden(column) ? 0 : columnWidth(column);
}

void TCmListView::SetColumnWidth(int column, int width)
{
    // A column of one pixel or less is the classic way of hiding it.
    setColumnHidden(column, width <= 1);
    // A hidden column is not resized. ColumnWidth reports it as 0, which is how the export
    // recognises it.
    if (width > 1)
        setColumnWidth(column, width);
}

TListItem *TCmListView::AddItem(const QString &caption, const QStringList &subItems)
{
    auto *item = new QTreeWidgetItem(this);
    revertingCheck_ = true;
    item->setText(0, caption);
    for (int i = 0; i < subItems.size(); ++i)
        item->setText(i + 1, subItems[i]);
    // The count lets SubItems return just what was given, including empty texts at the end,
    // whatever the number of columns.
    item->setData(0, Qt::UserRole + 78, int(subItems.size()));
    if (checkboxes_) {
        item->setCheckState(0, Qt::Unchecked);
        item->setData(0, kCheckRole, int(Qt::Unchecked));
    }
    revertingCheck_ = false;
    return item;
}

QStringList TCmListView::SubItems(const TListItem *item) const
{
    QStringList out;
    if (!item)
        return out;
    const int count = item->data(0, Qt::UserRole + 78).toInt();
    for (int i = 1; i <= count; ++i)
        out << item->text(i);
    return out;
}

void TCmListView::SetSubItems(TListItem *item, const QStringList &subItems)
{
    if (!item)
        return;
    revertingCheck_ = true;
    const int old = item->data(0, Qt::UserRole + 78).toInt();
    // Runs to the longer of the two lists so that leftovers are blanked: going from three
    // sub-items to one writes column 1 and empties columns 2 and 3.
    for (int i = 1; i <= std::max(old, int(subItems.size())); ++i)
        item->setText(i, i <= subItems.size() ? subItems[i - 1] : QString());
    item->setData(0, Qt::UserRole + 78, int(subItems.size()));
    revertingCheck_ = false;
}

void TCmListView::SetCheckboxes(bool value)
{
    checkboxes_ = value;
    revertingCheck_ = true;
    // Turning the boxes on, even when they are on already, unchecks every row without running the
    // handlers.
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = topLevelItem(i);
        if (value) {
            item->setCheckState(0, Qt::Unchecked);
            item->setData(0, kCheckRole, int(Qt::Unchecked));
        } else {
            // An item without a check state value has no box drawn; Qt::Unchecked would still draw
            // an empty one.
            item->setData(0, Qt::CheckStateRole, QVariant());
        }
    }
    revertingCheck_ = false;
}

void TCmListView::SetChecked(TListItem *item, bool checked)
{
    if (!item || !checkboxes_)
        return;
    // revertingCheck_ stays down here, so a change from code also passes through itemCheckChanged:
    // OnChanging can refuse it and OnChange runs.
    item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

void TCmListView::SetMultiSelect(bool value)
{
    setSelectionMode(value ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

// Qt reports the change after it has happened, so a refusal has to undo it. If a click takes a row
// from unchecked to checked, the accepted state is still unchecked; OnChanging already sees the
// box checked, and clearing its flag puts the old state back without running OnChange.
void TCmListView::itemCheckChanged(QTreeWidgetItem *item, int column)
{
    if (revertingCheck_ || column != 0 || !checkboxes_)
        return;
    const QVariant before = item->data(0, kCheckRole);
    const int now = int(item->checkState(0));
    // The check state is the accepted one, so something else in column 0 changed, such as the
    // caption; that runs OnChange without asking OnChanging.
    if (before.isValid() && before.toInt() == now) {
        if (OnChange)
            OnChange(this, item);
        return;
    }
    bool allow = true;
    if (OnChanging)
        OnChanging(this, item, allow);
    // Both branches edit the item and would bring itemChanged back into this method. The item is
    // used here again, so an OnChanging handler must not delete it.
    revertingCheck_ = true;
    if (allow)
        item->setData(0, kCheckRole, now);
    else
        item->setCheckState(0, Qt::CheckState(before.isValid() ? before.toInt() : int(Qt::Unchecked)));
    revertingCheck_ = false;
    if (allow && OnChange)
        OnChange(this, item);
}

void TCmListView::CustomSort(int data)
{
    QList<QTreeWidgetItem *> items;
    // Taking the rows out moves the current item, so it is remembered here and set again at the
    // end.
    QTreeWidgetItem *current = currentItem();
    while (topLevelItemCount() > 0)
        items << takeTopLevelItem(0);
    // The list is empty while OnCompare runs, so a handler must work from the two items it is
    // given and not from row indexes or ItemCount. Rows that compare as 0 keep their order.
    std::stable_sort(items.begin(), items.end(), [&](QTreeWidgetItem *a, QTreeWidgetItem *b) {
        int compare = 0;
        if (OnCompare)
            OnCompare(this, a, b, data, compare);
        else
            compare = QString::localeAwareCompare(a->text(0), b->text(0));
        return compare < 0;
    });
    revertingCheck_ = true;
    addTopLevelItems(items);
    revertingCheck_ = false;
    if (current)
        setCurrentItem(current);
}

void TCmListView::mouseReleaseEvent(QMouseEvent *event)
{
    // The base class goes first so that OnClick finds the selection up to date. It runs for any
    // mouse button, also when no row is under the mouse.
    QTreeWidget::mouseReleaseEvent(event);
    if (OnClick)
        OnClick(this);
}

bool TCmListView::ExportToExcel(const QString &fileName)
{
    TXlsLabelWriter writer(fileName);
    bool ok = writer.Begin();
    const int columns = columnCount();
    // Row 0 takes the captions and item i goes to row i + 1. Cells keep the list's column index,
    // so a hidden column leaves an empty one in the sheet.
    for (int c = 0; ok && c < columns; ++c)
        if (ColumnWidth(c) > 1)
            ok = writer.WriteXlsLabel(0, c, headerItem()->text(c));
    for (int i = 0; ok && i < topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = topLevelItem(i);
        // An item with fewer sub-items than columns leaves the missing cells empty.
        for (int c = 0; ok && c < columns; ++c)
            if (ColumnWidth(c) > 1)
                ok = writer.WriteXlsLabel(i + 1, c, item->text(c));
    }
    // End is called first so that it runs even after a failed write; a failure at any step then
    // discards the output and returns false.
    ok = writer.End() && ok;
    if (!ok)
        writer.Discard();
    return ok;
}

bool TCmListView::ExportWithDialog()
{
    return RunExcelExport(this, [this](const QString &name) { return ExportToExcel(name); });
}

void TCmListView::appendExportItem(QMenu *menu)
{
    if (!menu)
        return;
    // A menu may come here several times, from SetPopupMenu and Loaded or at each showing, so an
    // existing entry ends the call.
    for (QAction *a : menu->actions())
        if (a->text().contains(QString::fromUtf8(kExportExcelCaption)))
            return;
    menu->addSeparator();
    ConnectTrigger(menu->addAction(QString::fromUtf8(kExportExcelCaption)), this, [this] { ExportWithDialog(); });
}

void TCmListView::SetPopupMenu(QMenu *menu)
{
    // Null goes back to the internal menu. Another menu set before Loaded gets its export entry
    // there instead.
    popupMenu_ = menu ? menu : internalMenu_;
    if (loaded_ && popupMenu_ != internalMenu_)
        appendExportItem(popupMenu_);
}

void TCmListView::Loaded()
{
    loaded_ = true;
    if (popupMenu_ && popupMenu_ != internalMenu_)
        appendExportItem(popupMenu_);
}

void TCmListView::contextMenuEvent(QContextMenuEvent *event)
{
    // popupMenu_ is a QPointer and turns null when a menu set from outside is destroyed; no menu
    // is shown then.
    if (popupMenu_)
        popupMenu_->popup(event->globalPos());
}

TCmTreeView::TCmTreeView(QWidget *parent) : QTreeWidget(parent), commonProperties_(new TCommonProperties(this))
{
    setHeaderHidden(true);
}

} // namespace tarvix
