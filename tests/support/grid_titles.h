#pragma once
// What a user reads in the titles of a window's grids: the visible columns' titles as the
// header shows them, and those that are a column's raw name (an upper-case identifier such as
// ID, CLIENTEID or CODIGO_EXPORT) rather than a display label.

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QHelpEvent>
#include <QToolTip>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QScreen>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QTableView>
#include <QTreeView>
#include <QRegularExpression>
#include <QStringList>
#include <QStyle>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <functional>

#include "controls/grid/cm_column.h"
#include "controls/grid/cm_dbgrid.h"
#include "controls/grid/column_fit.h"
#include "controls/labels/cm_panel.h"
#include "support/painted_texts.h"

namespace tarvix::test {

inline QStringList GridTitles(const TCmDBGrid *grid)
{
    QStringList titles;
    for (int i = 0; i < grid->model()->columnCount(); ++i)
        if (!grid->isColumnHidden(i))
            titles << grid->model()->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
    return titles;
}

// The titles of a list's or a grid's shown columns, in the order it shows them.
inline QStringList ShownColumnTitles(const QAbstractItemView *view)
{
    const QHeaderView *header = nullptr;
    if (auto *tree = qobject_cast<const QTreeView *>(view))
        header = tree->header();
    else if (auto *table = qobject_cast<const QTableView *>(view))
        header = table->horizontalHeader();
    QStringList titles;
    if (!header || !view->model())
        return titles;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical))
            titles << view->model()->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString();
    }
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

// A visible list or grid of a window with the header that titles its columns.
struct ViewWithHeader {
    const QAbstractItemView *view;
    const QHeaderView *header;
};

// Every visible tree or table of the window whose column header is shown.
inline QList<ViewWithHeader> VisibleViewsWithHeaders(const QWidget *window)
{
    QList<ViewWithHeader> views;
    for (const QAbstractItemView *view : window->findChildren<QAbstractItemView *>()) {
        if (!view->isVisible())
            continue;
        const QHeaderView *header = nullptr;
        if (auto *tree = qobject_cast<const QTreeView *>(view))
            header = tree->header();
        else if (auto *table = qobject_cast<const QTableView *>(view))
            header = table->horizontalHeader();
        if (header && !header->isHidden())
            views << ViewWithHeader{view, header};
    }
    return views;
}

// The visible lists and grids of a window whose shown columns are wider than the list: the
// user would have to widen the window to read them.
inline QStringList NarrowViews(const QWidget *window)
{
    QStringList narrow;
    for (const auto &[view, header] : VisibleViewsWithHeaders(window)) {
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

// The titles a list's header does not show whole, as "header: "title" width x height in
// room x height": a plain header draws each title on one line per line break, inside its
// section less the style's margins and, on the sorted section, the sort arrow.
inline QStringList CutHeaderTitles(const QHeaderView *header, const QString &name)
{
    QStringList cut;
    if (!header->model())
        return cut;
    const QFontMetrics fm = header->fontMetrics();
    const int margin = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    const int arrow = header->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header);
    for (int i = 0; i < header->count(); ++i) {
        if (header->isSectionHidden(i))
            continue;
        const QString title = header->model()->headerData(i, header->orientation(), Qt::DisplayRole).toString();
        if (title.trimmed().isEmpty())
            continue;
        int room = header->sectionSize(i) - margin;
        if (header->isSortIndicatorShown() && header->sortIndicatorSection() == i)
            room -= arrow;
        const QStringList lines = title.split(QLatin1Char('\n'));
        int widest = 0;
        for (const QString &line : lines)
            widest = std::max(widest, fm.horizontalAdvance(line));
        const int high = int(lines.size()) * fm.height();
        if (widest > room || high > header->height())
            cut << QStringLiteral("%1: \"%2\" %3x%4 in %5x%6")
                       .arg(name, title.simplified())
                       .arg(widest)
                       .arg(high)
                       .arg(room)
                       .arg(header->height());
    }
    return cut;
}

// The texts a list's cells in view do not show whole, as "list: "text" width in room": a data
// grid's cell in its column's font as the grid's painter lays it out on the list (a letter's
// advance falling between pixels counts, as it does when the painter elides the text), any other
// list's cell as the list's item delegate measures it (icon and margins included), each against
// the part of its cell the list shows. A row in
// view whose column lies past the list's visible edge, where the user must scroll to read it,
// counts as cut too; rows below the view are the list's to scroll. Cells that hold a widget (a
// progress bar) are the widget's. A text wider than any column may grow (a description of 255
// characters, wider than the screen) cannot show on one line: it is read cut with "…" where the
// grid paints it (a cut in the middle of a letter is a fault, tooltip or not) and whole in its
// tooltip, which the mouse resting on the cell must show. So is a text of a grid whose columns share its width
// when its column could not hold it beside the columns whose texts need no more than its own,
// shown whole, and every other column down to its title's widest word (a login of 128 characters
// beside a user's name); a text that room would hold is cut.
// The width of the cell's part inside the list's viewport: none for a column past its edge.
inline int VisibleWidth(const QRect &cell, const QRect &shown)
{
    const QRect visible = cell.intersected(shown);
    return visible.isEmpty() ? 0 : visible.width();
}

// Whether the list's tooltip at `at` (a cell) holds `text`, as the user reads it by resting the
// mouse there.
inline bool CellToolTipHolds(const QAbstractItemView *view, const QPoint &at, const QString &text)
{
    QWidget *viewport = view->viewport();
    QHelpEvent help(QEvent::ToolTip, at, viewport->mapToGlobal(at));
    QCoreApplication::sendEvent(viewport, &help);
    const bool holds = QToolTip::isVisible() && QToolTip::text().contains(text.trimmed());
    QToolTip::hideText();
    return holds;
}

// What a grid's column needs to show its title's widest word, and its rows' texts whole, as the
// grid's painter lays them out with its two pixels of margin each side.
inline int GridTitleNeed(const TCmDBGrid *grid, int column)
{
    const QFontMetricsF fm(grid->Columns()[column]->EffectiveFont(), grid->viewport());
    qreal widest = 0;
    for (const QString &word :
         grid->Columns()[column]->TitleCaption().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        widest = std::max(widest, fm.horizontalAdvance(word));
    return int(std::ceil(widest)) + 4;
}
// A text's need counts the grid line the cell's section ends in, which the text never covers.
inline int GridTextNeed(const TCmDBGrid *grid, int column, const QString &text)
{
    return int(std::ceil(QFontMetricsF(grid->Columns()[column]->EffectiveFont(), grid->viewport()).horizontalAdvance(text))) + 4 +
           (grid->showGrid() ? 1 : 0);
}
inline int GridColumnNeed(const TCmDBGrid *grid, int column)
{
    const TCmColumn *c = grid->Columns()[column];
    int need = GridTitleNeed(grid, column);
    for (int row = 0; row < grid->model()->rowCount(); ++row)
        for (const QString &field : {c->FieldName(), c->SecondLine()})
            if (!field.isEmpty())
                need = std::max(need, GridTextNeed(grid, column, grid->RowDisplayText(row, field)));
    return need;
}

// The most a column of a grid whose columns share its width can get while the columns needing no
// more than it show their texts whole and the others their titles' widest words.
inline int SharedColumnRoom(const TCmDBGrid *grid, int column)
{
    const int need = GridColumnNeed(grid, column);
    int others = 0;
    for (int c = 0; c < grid->Columns().Count(); ++c) {
        if (c == column || grid->horizontalHeader()->isSectionHidden(c))
            continue;
        const int other = GridColumnNeed(grid, c);
        others += other <= need ? other : GridTitleNeed(grid, c);
    }
    return grid->viewport()->width() - others;
}

// Whether a grid's cell shows its text cut with "…" in its line (0: the first, 1: the second): of
// the runs the grid painted in that line of the cell, the one reaching farthest right ends in "…"
// (a text cut in the middle of a letter, or drawn whole over the cell's edge, does not).
inline bool GridCellShowsEllipsis(const TCmDBGrid *grid, const std::vector<PaintedText> &painted, const QRect &cell,
                                  int line)
{
    const int lineHeight = grid->MultiLine() && grid->MyRowHeight() > 0 ? grid->MyRowHeight() : cell.height();
    const double top = cell.top() + line * lineHeight;
    const PaintedText *last = nullptr;
    for (const PaintedText &text : painted)
        if (!text.Text.trimmed().isEmpty() && text.Start.x() >= cell.left() - 1 && text.Start.x() < cell.right() &&
            text.Start.y() >= top && text.Start.y() < top + lineHeight && (!last || text.Right >= last->Right))
            last = &text;
    return last && last->Text.endsWith(QChar(0x2026));
}

inline QStringList CutCellTexts(const QAbstractItemView *view, const QString &name)
{
    QStringList cut;
    const QAbstractItemModel *model = view->model();
    if (!model)
        return cut;
    const QRect shown = view->viewport()->rect();
    const auto note = [&](const QString &text, int need, int room) {
        cut << QStringLiteral("%1: \"%2\" %3 in %4").arg(name, text.simplified()).arg(need).arg(room);
    };
    if (auto *grid = qobject_cast<const TCmDBGrid *>(view)) {
        const QHeaderView *header = grid->horizontalHeader();
        // What the grid paints, read once a cut cell asks for it.
        std::vector<PaintedText> painted;
        bool paintedRead = false;
        const auto elided = [&](const QRect &cell, int line) {
            if (!paintedRead)
                painted = PaintedTexts(grid->viewport());
            paintedRead = true;
            return GridCellShowsEllipsis(grid, painted, cell, line);
        };
        for (int row = 0; row < model->rowCount(); ++row) {
            if (!grid->visualRect(model->index(row, 0)).intersects(shown) && grid->rowViewportPosition(row) > shown.bottom())
                break;
            for (int c = 0; c < grid->Columns().Count() && c < model->columnCount(); ++c) {
                const TCmColumn *column = grid->Columns()[c];
                if (header->isSectionHidden(c) || !column->Field())
                    continue;
                const QRect line = grid->visualRect(model->index(row, c));
                if (line.bottom() < shown.top() || line.top() > shown.bottom())
                    continue;
                // The column's whole section (its grid line included), as much of it as is in view.
                const QRect cell(header->sectionViewportPosition(c), line.top(), header->sectionSize(c), line.height());
                const int room = VisibleWidth(cell, shown);
                // A column's second line (the process's type under its client) is read as well.
                int lineOfCell = -1;
                for (const QString &field : {column->FieldName(), column->SecondLine()}) {
                    ++lineOfCell;
                    if (field.isEmpty())
                        continue;
                    const QString text = grid->RowDisplayText(row, field);
                    const int need = GridTextNeed(grid, c, text);
                    if (text.trimmed().isEmpty() || need <= room)
                        continue;
                    // A text no column could hold is read cut with "…" and whole in its tooltip:
                    // a cut without "…" is a fault, tooltip or not.
                    const auto offered = [&] {
                        const QRect inView = cell.intersected(shown);
                        QStringList missing;
                        if (!elided(QRect(inView.left(), line.top(), inView.width(), line.height()), lineOfCell))
                            missing << QStringLiteral("no \"…\"");
                        if (!CellToolTipHolds(view, inView.center(), text))
                            missing << QStringLiteral("no tooltip");
                        if (!missing.isEmpty())
                            note(text + QStringLiteral(" (") + missing.join(QStringLiteral(", ")) + QLatin1Char(')'), need, room);
                    };
                    if (grid->ColumnsShareWidth() && room > 0 && need > SharedColumnRoom(grid, c))
                        offered();
                    else if (need <= WidestColumn(view))
                        note(text, need, room);
                    else if (room > 0)
                        offered();
                }
            }
        }
        return cut;
    }
    const QHeaderView *header = nullptr;
    if (auto *tree = qobject_cast<const QTreeView *>(view))
        header = tree->header();
    else if (auto *table = qobject_cast<const QTableView *>(view))
        header = table->horizontalHeader();
    int seen = 0;
    const std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
        for (int row = 0; row < model->rowCount(parent) && seen < 5000; ++row, ++seen) {
            for (int c = 0; c < model->columnCount(parent); ++c) {
                if (header && header->isSectionHidden(c))
                    continue;
                const QModelIndex index = model->index(row, c, parent);
                const QRect cell = view->visualRect(index);
                const QString text = index.data(Qt::DisplayRole).toString();
                if (cell.isEmpty() || cell.bottom() < shown.top() || cell.top() > shown.bottom() ||
                    text.trimmed().isEmpty() || view->indexWidget(index))
                    continue;
                // Elided, with the whole text as the cell's tooltip, it is offered whole.
                const bool offered = view->textElideMode() != Qt::ElideNone &&
                                     index.data(Qt::ToolTipRole).toString().contains(text.trimmed());
                const int need = view->sizeHintForIndex(index).width();
                const int room = VisibleWidth(cell, shown);
                if (need <= room || offered)
                    continue;
                if (need <= WidestColumn(view))
                    note(text, need, room);
                else if (room > 0 && !CellToolTipHolds(view, cell.intersected(shown).center(), text))
                    note(text + QStringLiteral(" (no tooltip)"), need, room);
            }
            if (model->hasChildren(model->index(row, 0, parent)))
                walk(model->index(row, 0, parent));
        }
    };
    walk({});
    return cut;
}

// The part of a widget its window shows, in the widget's own coordinates: its box cut by each
// parent's box and by the screen. Inside a scrolled area (not a list) the area's contents are the
// last cut: the user scrolls to the rest.
inline QRect ShownPart(const QWidget *w)
{
    QRect shown(w->mapToGlobal(QPoint(0, 0)), w->size());
    for (const QWidget *p = w->parentWidget(); p; p = p->parentWidget()) {
        if (auto *area = qobject_cast<const QAbstractScrollArea *>(p->parentWidget());
            area && !qobject_cast<const QAbstractItemView *>(area) && area->viewport() == p)
            break;
        shown &= QRect(p->mapToGlobal(QPoint(0, 0)), p->size());
        if (p->isWindow())
            break;
    }
    if (const QScreen *screen = w->screen())
        shown &= screen->availableGeometry();
    return shown.isEmpty() ? QRect() : QRect(w->mapFromGlobal(shown.topLeft()), shown.size());
}

// Whether the window shows `text` whole in a visible label, panel or edit that holds it, judged
// against the part of its box the window shows.
inline bool ShowsWhole(const QWidget *window, const QString &text)
{
    const auto room = [](const QWidget *w) { return w->contentsRect().intersected(ShownPart(w)).width(); };
    for (const QLabel *label : window->findChildren<QLabel *>())
        if (label->isVisible() && label->text().contains(text)) {
            if (!label->text().contains(QLatin1Char('\n')))
                return label->fontMetrics().horizontalAdvance(label->text()) <= room(label);
            // Lines of a label: the widest within its width, all of them within its height.
            const QRect need = label->fontMetrics().boundingRect(QRect(0, 0, 100000, 100000), 0, label->text());
            return need.width() <= room(label) && need.height() <= label->contentsRect().height();
        }
    for (const TCmPanel *panel : window->findChildren<TCmPanel *>())
        if (panel->isVisible() && panel->Caption().contains(text))
            return panel->fontMetrics().horizontalAdvance(panel->Caption()) + 8 <= room(panel);
    for (const QLineEdit *edit : window->findChildren<QLineEdit *>())
        if (edit->isVisible() && edit->text() == text)
            return edit->fontMetrics().horizontalAdvance(text) + 8 <= ShownPart(edit).width();
    return false;
}

} // namespace tarvix::test
