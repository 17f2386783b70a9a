#pragma once
// A click on a list line's tick box where the user clicks it: the line scrolled into view, then
// the middle of the box the style draws in the line's cell.

#include <QAbstractItemView>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTreeWidget>

namespace tarvix::test {

inline void ClickTickBoxIn(QAbstractItemView *view, const QRect &cell)
{
    QStyleOptionViewItem option;
    option.initFrom(view->viewport());
    option.rect = cell;
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    const QRect box = view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, view);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, box.center());
}

inline void ClickTickBox(QAbstractItemView *view, const QModelIndex &index)
{
    view->scrollTo(index);
    ClickTickBoxIn(view, view->visualRect(index));
}

inline void ClickTickBox(QTreeWidget *tree, QTreeWidgetItem *item)
{
    tree->scrollToItem(item);
    ClickTickBoxIn(tree, tree->visualItemRect(item));
}

} // namespace tarvix::test
