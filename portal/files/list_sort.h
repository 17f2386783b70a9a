#pragma once
// Sorting the report-style lists of the file windows by a clicked column: the clicked column
// sorts ascending, a second click on it turns the order over; each column compares its shown
// texts as what they show (dates as dates, codes and sizes as numbers, the rest as text).

#include <QList>
#include <QString>
#include <QTreeWidgetItem>

class QTreeWidget;

namespace tarvix {

enum class TColumnOrder {
    Text,    // without regard to case
    Number,  // whole numbers by value ("9" before "10"); texts that are no number as text, after them
    Date,    // "dd/mm/yyyy" at the start, then the rest (a time) as text; no date counts as empty
    Size,    // "1500,0 KB" by value; no size counts as empty
};

// Whether `a` sorts before `b` in a column of that kind.
bool ColumnTextLess(TColumnOrder order, const QString &a, const QString &b);

// A list line that compares by the kind of the list's sort column (text for columns past the list).
class TOrderedListItem : public QTreeWidgetItem {
public:
    TOrderedListItem(QTreeWidget *list, const QStringList &texts, QList<TColumnOrder> orders);
    bool operator<(const QTreeWidgetItem &other) const override;

private:
    QList<TColumnOrder> orders_;
};

// Header clicks sort the list as the top comment says; Qt's own sorting is switched off.
void SortOnHeaderClicks(QTreeWidget *list);
// A list filled anew keeps the order the user chose (none until a header was clicked).
void KeepListSorted(QTreeWidget *list);
// One header click on `column`.
void SortByColumnClick(QTreeWidget *list, int column);

} // namespace tarvix
