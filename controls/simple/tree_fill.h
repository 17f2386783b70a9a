#pragma once
// Fills a tree list anew from a list of rows, its lines inserted at once: the list's model
// announces one insertion for the whole fill (and the view lays its rows out once), not one per
// line, which for an office's thousands of rows costs more than reading them.
//
//     FillTreeList(Grid, rows_, [](const TRow &row, QTreeWidgetItem &line) { line.setText(0, row.Nome); });

#include <iterator>

#include <QList>
#include <QTreeWidget>
#include <QTreeWidgetItem>

namespace tarvix {

// Returns the lines made, in the order of `rows` (a line's settings that need its list, as a
// spanned first column, are made on them after the fill).
template <class Rows, class Make>
QList<QTreeWidgetItem *> FillTreeList(QTreeWidget *list, const Rows &rows, Make make)
{
    list->clear();
    QList<QTreeWidgetItem *> lines;
    lines.reserve(qsizetype(std::size(rows)));
    for (const auto &row : rows) {
        auto *line = new QTreeWidgetItem;
        lines.append(line);
        make(row, *line);
    }
    list->addTopLevelItems(lines);
    return lines;
}

} // namespace tarvix
