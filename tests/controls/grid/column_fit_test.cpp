// The columns kept fitted to their texts: a list given a thousand rows at once (inserted, or
// changed all together) is measured a slice of the window thread's time at a time, and its
// columns still end as wide as the widest of those rows needs.

#include <algorithm>
#include <functional>
#include <memory>

#include <QApplication>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "controls/grid/column_fit.h"
#include "support/window_thread_watch.h"

namespace tarvix {
namespace {

using test::ThreadCpuUs;

// Measuring a cell costs what a slow machine's style and font take: a third of a millisecond of
// the thread's own processor time, so a thousand rows measured together hold it a third of a
// second.
class TSlowMeasure : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const qint64 until = ThreadCpuUs() + kCostUs;
        while (ThreadCpuUs() < until) {
        }
        return QStyledItemDelegate::sizeHint(option, index);
    }
    static constexpr qint64 kCostUs = 300;
};

constexpr int kRows = 1000;

QString CellText(int row)
{
    // The last row the widest: the columns reach its width only when every row was measured.
    return row == kRows - 1 ? QStringLiteral("ÁGUAS MINERAIS SÃO JOÃO DO ARAGUAIA E CONFECÇÕES LTDA")
                            : QStringLiteral("Ótica %1").arg(row);
}

TEST(ColumnFit, AThousandRowsAtOnceMeasuredInSlices)
{
    struct Case {
        const char *name;
        std::function<QAbstractItemView *()> make;
        std::function<void(QAbstractItemView *)> fill;
    };
    const Case cases[] = {
        {"table, rows inserted",
         [] {
             auto *table = new QTableWidget(0, 2);
             return table;
         },
         [](QAbstractItemView *view) {
             auto *table = static_cast<QTableWidget *>(view);
             table->setRowCount(kRows);
             for (int row = 0; row < kRows; ++row) {
                 table->setItem(row, 0, new QTableWidgetItem(CellText(row)));
                 table->setItem(row, 1, new QTableWidgetItem(QStringLiteral("Aguardando")));
             }
         }},
        {"table, rows changed",
         [] {
             auto *table = new QTableWidget(kRows, 2);
             for (int row = 0; row < kRows; ++row)
                 for (int column : {0, 1})
                     table->setItem(row, column, new QTableWidgetItem(QStringLiteral("x")));
             return table;
         },
         [](QAbstractItemView *view) {
             auto *table = static_cast<QTableWidget *>(view);
             for (int row = 0; row < kRows; ++row)
                 table->item(row, 0)->setText(CellText(row));
         }},
        {"tree, rows inserted",
         [] {
             auto *tree = new QTreeWidget;
             tree->setColumnCount(2);
             return tree;
         },
         [](QAbstractItemView *view) {
             QList<QTreeWidgetItem *> items;
             for (int row = 0; row < kRows; ++row)
                 items << new QTreeWidgetItem({CellText(row), QStringLiteral("Aguardando")});
             static_cast<QTreeWidget *>(view)->addTopLevelItems(items);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QAbstractItemView> view(c.make());
        view->setItemDelegate(new TSlowMeasure(view.get()));
        view->resize(400, 300);
        view->show(); // a list not shown measures nothing (below)
        KeepColumnsFitted(view.get()); // as every list of a window is kept
        QCoreApplication::processEvents();
        c.fill(view.get());

        // Each round of events the fit's own work and nothing more; the rounds go on until
        // nothing is left to measure.
        qint64 longest = 0;
        int rounds = 0;
        for (; rounds < 10 * kRows; ++rounds) {
            const qint64 before = ThreadCpuUs();
            QCoreApplication::sendPostedEvents();
            const qint64 spent = ThreadCpuUs() - before;
            longest = std::max(longest, spent);
            if (spent < TSlowMeasure::kCostUs)
                break; // no cell measured: the fit is done
        }
        EXPECT_GT(rounds, 1);
        // 15 ms a slice and one cell more; well below the 300 ms of the whole thousand.
        EXPECT_LT(longest, 80000) << "µs in one round of events";
        const int need = view->sizeHintForIndex(view->model()->index(kRows - 1, 0)).width();
        const auto *table = qobject_cast<QTableView *>(view.get());
        const QHeaderView *header =
            table ? table->horizontalHeader() : static_cast<QTreeView *>(view.get())->header();
        EXPECT_GE(header->sectionSize(0), std::min(need, WidestColumn(view.get()))) << "the last row measured too";
    }
}

// Counts the cells measured.
class TCountedMeasure : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        ++measured;
        return QStyledItemDelegate::sizeHint(option, index);
    }
    mutable int measured = 0;
};

// A list in a window that is not on the screen (the upload queue's, closed, taking a batch of
// thousands) measures none of the rows added to it or changed; when the window shows, its columns
// fit those rows, the widest one included.
TEST(ColumnFit, AListNotShownMeasuresItsRowsWhenItShows)
{
    QWidget window;
    auto *table = new QTableWidget(0, 2, &window);
    auto *measure = new TCountedMeasure(table);
    table->setItemDelegate(measure);
    window.resize(400, 300);
    table->resize(400, 300);
    KeepColumnsFitted(table);
    QCoreApplication::processEvents();
    table->setRowCount(kRows);
    for (int row = 0; row < kRows; ++row) {
        table->setItem(row, 0, new QTableWidgetItem(CellText(row)));
        table->setItem(row, 1, new QTableWidgetItem(QStringLiteral("Aguardando")));
    }
    for (int round = 0; round < 20; ++round)
        QCoreApplication::sendPostedEvents();
    table->item(3, 1)->setText(QStringLiteral("Completado"));
    QCoreApplication::processEvents();
    EXPECT_EQ(measure->measured, 0) << "cells measured while the window was closed";

    window.show();
    for (int round = 0; round < 200 && measure->measured < 2 * kRows; ++round)
        QCoreApplication::sendPostedEvents();
    EXPECT_GE(measure->measured, 2 * kRows);
    const int need = table->sizeHintForIndex(table->model()->index(kRows - 1, 0)).width();
    EXPECT_GE(table->horizontalHeader()->sectionSize(0), std::min(need, WidestColumn(table)));
}

} // namespace
} // namespace tarvix
