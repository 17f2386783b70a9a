#pragma once
// The list view of the windows: columns with sub-items, check boxes, multi-select, a veto on
// check changes, custom sorting, and an export of its rows to a spreadsheet file.

#include <QMenu>
#include <QPointer>
#include <QStringList>
#include <QTreeWidget>
#include <functional>

#include "controls/common/common_properties.h"
#include "controls/labels/cm_loadable.h"

namespace tarvix {

using TListItem = QTreeWidgetItem;

class TCmListView : public QTreeWidget, public ICmControl, public ICmLoadable {
    Q_OBJECT
public:
    explicit TCmListView(QWidget *parent = nullptr);
    ~TCmListView() override;

    TCommonProperties *CommonProperties() const override { return commonProperties_; }

    // ---- columns and items (report style)
    int AddColumn(const QString &caption, int width);
    int ColumnCount() const { return columnCount(); }
    QString ColumnCaption(int column) const { return headerItem()->text(column); }
    int ColumnWidth(int column) const;
    void SetColumnWidth(int column, int width);
    // A new item: its caption (column 0) and sub-items (columns 1...).
    TListItem *AddItem(const QString &caption, const QStringList &subItems = {});
    int ItemCount() const { return topLevelItemCount(); }
    TListItem *Item(int index) const { return topLevelItem(index); }
    QStringList SubItems(const TListItem *item) const;
    void SetSubItems(TListItem *item, const QStringList &subItems);
    void Clear() { clear(); }

    bool Checkboxes() const { return checkboxes_; }
    void SetCheckboxes(bool value);
    bool Checked(const TListItem *item) const { return item && item->checkState(0) == Qt::Checked; }
    void SetChecked(TListItem *item, bool checked);
    bool MultiSelect() const { return selectionMode() == QAbstractItemView::ExtendedSelection; }
    void SetMultiSelect(bool value);
    TListItem *Selected() const { return currentItem(); }
    QList<TListItem *> SelectedItems() const { return selectedItems(); }

    // ---- events
    // Asked before an item's check state changes by the user; clearing `allowChange` refuses it.
    std::function<void(QObject *, TListItem *, bool &allowChange)> OnChanging;
    std::function<void(QObject *, TListItem *)> OnChange;
    std::function<void(QObject *)> OnClick;
    std::function<void(QObject *, int column)> OnColumnClick;
    // Negative, zero or positive, as item1 sorts before, with or after item2.
    std::function<void(QObject *, TListItem *, TListItem *, int data, int &compare)> OnCompare;

    // Reorders the items by OnCompare (by caption when unset); stable.
    void CustomSort(int data = 0);
    void AlphaSort() { CustomSort(0); }

    // ---- export
    bool ExportToExcel(const QString &fileName);
    bool ExportWithDialog();
    QMenu *PopupMenu() const { return popupMenu_; }
    void SetPopupMenu(QMenu *menu);
    QMenu *InternalPopupMenu() const { return internalMenu_; }
    void Loaded() override;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void itemCheckChanged(QTreeWidgetItem *item, int column);
    void appendExportItem(QMenu *menu);

    TCommonProperties *commonProperties_;
    QMenu *internalMenu_;
    QPointer<QMenu> popupMenu_;
    bool checkboxes_ = false;
    bool revertingCheck_ = false;
    bool loaded_ = false;
};

class TCmTreeView : public QTreeWidget, public ICmControl {
    Q_OBJECT
public:
    explicit TCmTreeView(QWidget *parent = nullptr);
    TCommonProperties *CommonProperties() const override { return commonProperties_; }

private:
    TCommonProperties *commonProperties_;
};

} // namespace tarvix
