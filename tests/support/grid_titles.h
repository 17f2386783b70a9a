#pragma once
// What a user reads in the titles of a window's grids: the visible columns' titles as the
// header shows them, and those that are a column's raw name (an upper-case identifier such as
// ID, CLIENTEID or CODIGO_EXPORT) rather than a display label.

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTreeView>
#include <QRegularExpression>
#include <QStringList>
#include <QWidget>

#include "controls/grid/cm_column.h"
#include "controls/grid/cm_dbgrid.h"
#include "controls/labels/cm_panel.h"

namespace tarvix::test {

inline QStringList GridTitles(const TCmDBGrid *grid)
{
    QStringList titles;
    for (int i = 0; i < grid->model()->columnCount(); ++i)
        if (!grid->isColumnHidden(i))
            titles << grid->model()->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
    return titles;
}

// "grid name: title" for every raw column name shown by the window's grids. Abbreviations that
// are their own label (UF, CEP, DDD) are no raw names.
inline QStringList RawGridTitles(const QWidget *window)
{
    static const QRegularExpression raw(QStringLiteral("^[A-Z][A-Z0-9_]*$"));
    static const QStringList labels{QStringLiteral("UF"), QStringLiteral("CEP"), QStringLiteral("DDD")};
    QStringList found;
    for (const TCmDBGrid *grid : window->findChildren<TCmDBGrid *>())
        for (const QString &title : GridTitles(grid))
            if (raw.match(title.trimmed()).hasMatch() && !labels.contains(title.trimmed()))
                found << grid->objectName() + QStringLiteral(": ") + title;
    return found;
}

// The visible lists and grids of a window whose shown columns are wider than the list: the
// user would have to widen the window to read them.
inline QStringList NarrowViews(const QWidget *window)
{
    QStringList narrow;
    for (const QAbstractItemView *view : window->findChildren<QAbstractItemView *>()) {
        if (!view->isVisible())
            continue;
        const QHeaderView *header = nullptr;
        if (auto *tree = qobject_cast<const QTreeView *>(view))
            header = tree->header();
        else if (auto *table = qobject_cast<const QTableView *>(view))
            header = table->horizontalHeader();
        if (!header || header->isHidden())
            continue;
        int width = 0;
        for (int i = 0; i < header->count(); ++i)
            if (!header->isSectionHidden(i))
                width += header->sectionSize(i);
        if (auto *table = qobject_cast<const QTableView *>(view))
            width += table->verticalHeader()->isVisible() ? table->verticalHeader()->width() : 0;
        if (width > view->viewport()->width())
            narrow << QStringLiteral("%1: %2 > %3").arg(view->objectName()).arg(width).arg(view->viewport()->width());
    }
    return narrow;
}

// Whether the window shows `text` whole in a visible label, panel or edit that holds it.
inline bool ShowsWhole(const QWidget *window, const QString &text)
{
    for (const QLabel *label : window->findChildren<QLabel *>())
        if (label->isVisible() && label->text().contains(text))
            return label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width();
    for (const TCmPanel *panel : window->findChildren<TCmPanel *>())
        if (panel->isVisible() && panel->Caption().contains(text))
            return panel->fontMetrics().horizontalAdvance(panel->Caption()) + 8 <= panel->contentsRect().width();
    for (const QLineEdit *edit : window->findChildren<QLineEdit *>())
        if (edit->isVisible() && edit->text() == text)
            return edit->fontMetrics().horizontalAdvance(text) + 8 <= edit->width();
    return false;
}

} // namespace tarvix::test
