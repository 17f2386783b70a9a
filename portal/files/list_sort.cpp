/*
 * Compares the shown texts of list lines by the kind of their column and sorts the lists with
 * that. TOrderedListItem looks up the kind of the list's current sort column and leaves the
 * decision to ColumnTextLess. The header's sort indicator holds the chosen column and order:
 * SortByColumnClick shows it, sortItems sets it, and KeepListSorted reads it back after a refill.
 */
#include "portal/files/list_sort.h"

#include <QDate>
#include <QHeaderView>
#include <QTreeWidget>

#include "framework/app/guarded_slots.h"

namespace tarvix {

namespace {

// The date at the start of a text, null when it starts with none.
QDate leadingDate(const QString &text)
{
    return text.size() < 10 ? QDate() : QDate::fromString(text.left(10), QStringLiteral("dd/MM/yyyy"));
}

// The size a text shows in KB; false when it shows none.
bool shownSize(QString text, double &value)
{
    text = text.trimmed();
    if (text.endsWith(QLatin1String("KB"), Qt::CaseInsensitive))
        text.chop(2);
    // Dots group thousands and the comma marks decimals, so "1.500,5 KB" becomes "1500.5" before
    // the conversion.
    text = text.trimmed().remove(QLatin1Char('.')).replace(QLatin1Char(','), QLatin1Char('.'));
    if (text.startsWith(QLatin1Char('.')))
        text.prepend(QLatin1Char('0'));
    bool ok = false;
    value = text.toDouble(&ok);
    return ok && !text.isEmpty();
}

bool textLess(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; }

} // namespace

bool ColumnTextLess(TColumnOrder order, const QString &a, const QString &b)
{
    switch (order) {
    case TColumnOrder::Number: {
        bool okA = false, okB = false;
        const qlonglong na = a.trimmed().toLongLong(&okA), nb = b.trimmed().toLongLong(&okB);
        if (okA && okB)
            return na < nb;
        // A number goes before a text that is none, so mixed columns keep one consistent order.
        if (okA != okB)
            return okA;
        return textLess(a, b);
    }
    case TColumnOrder::Date: {
        const QDate da = leadingDate(a), db = leadingDate(b);
        // A text without a date goes first. Otherwise the calendar decides: 31/01/2024 comes
        // before 01/02/2024, which text order would reverse.
        if (da != db)
            return !da.isValid() || (db.isValid() && da < db);
        // On the same day the rest decides, " 09:15" before " 10:00". Two texts without a date are
        // equal, so neither is less.
        return da.isValid() ? textLess(a.mid(10), b.mid(10)) : false;
    }
    case TColumnOrder::Size: {
        double sa = 0, sb = 0;
        const bool okA = shownSize(a, sa), okB = shownSize(b, sb);
        // With just one size present, the text without it goes first.
        if (okA != okB)
            return okB;
        return okA && sa < sb;
    }
    case TColumnOrder::Text:
        break;
    }
    return textLess(a, b);
}

TOrderedListItem::TOrderedListItem(QTreeWidget *list, const QStringList &texts, QList<TColumnOrder> orders)
    : QTreeWidgetItem(list, texts), orders_(std::move(orders))
{
}

bool TOrderedListItem::operator<(const QTreeWidgetItem &other) const
{
    const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
    return ColumnTextLess(orders_.value(column, TColumnOrder::Text), text(column), other.text(column));
}

void SortByColumnClick(QTreeWidget *list, int column)
{
    const QHeaderView *header = list->header();
    const bool again = header->isSortIndicatorShown() && header->sortIndicatorSection() == column;
    const Qt::SortOrder order = again && header->sortIndicatorOrder() == Qt::AscendingOrder ? Qt::DescendingOrder
                                                                                            : Qt::AscendingOrder;
    // Must come before the sort: the list reports its sort column to the lines' comparison only
    // while the indicator is shown.
    list->header()->setSortIndicatorShown(true);
    list->sortItems(column, order);
}

void KeepListSorted(QTreeWidget *list)
{
    const QHeaderView *header = list->header();
    if (header->isSortIndicatorShown())
        list->sortItems(header->sortIndicatorSection(), header->sortIndicatorOrder());
}

void SortOnHeaderClicks(QTreeWidget *list)
{
    list->setSortingEnabled(false);
    // Switching sorting off also makes the header unclickable, so this has to follow it.
    list->header()->setSectionsClickable(true);
    ConnectGuarded(list->header(), &QHeaderView::sectionClicked, list,
                     [list](int column) { SortByColumnClick(list, column); });
}

} // namespace tarvix
