#include "controls/grid/column_fit.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include <QAbstractItemView>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QPointer>
#include <QScreen>
#include <QTableView>
#include <QToolTip>
#include <QTreeView>

#include "controls/grid/cm_dbgrid.h"
#include "framework/app/guarded_slots.h"

namespace tarvix {

namespace {

const char *const kWatchName = "tarvixColumnFitWatch";

QHeaderView *ColumnHeader(QAbstractItemView *view)
{
    if (auto *tree = qobject_cast<QTreeView *>(view))
        return tree->header();
    if (auto *table = qobject_cast<QTableView *>(view))
        return table->horizontalHeader();
    return nullptr;
}

// What the shown columns of a list take side by side.
int VisibleColumnsWidth(const QHeaderView *header)
{
    int width = 0;
    for (int i = 0; header && i < header->count(); ++i)
        width += header->isSectionHidden(i) ? 0 : header->sectionSize(i);
    return width;
}

const char *const kFillSectionProperty = "tarvixFillSection";
const char *const kFillNeedProperty = "tarvixFillNeed";

// The width of the list a header's sections lie in.
int ListWidthOf(const QHeaderView *header)
{
    const auto *view = qobject_cast<const QAbstractItemView *>(header->parentWidget());
    return view ? view->viewport()->width() : header->width();
}

// Widens a section to `need`. The last one, stretched over what the list leaves, stops
// stretching (its texts would be cut at the list's edge) yet still reaches the list's right
// edge, now and whenever the list grows: never a column ending short of the edge beside the
// room it could use.
void WidenSection(QHeaderView *header, int section, int need)
{
    const bool fills = header->visualIndex(section) == header->count() - 1 &&
                       (header->stretchLastSection() || header->property(kFillSectionProperty).toInt() == section + 1);
    if (!fills) {
        header->resizeSection(section, need);
        return;
    }
    header->setStretchLastSection(false);
    header->setProperty(kFillSectionProperty, section + 1);
    header->setProperty(kFillNeedProperty, need);
    header->resizeSection(section, std::max(need, ListWidthOf(header) - header->sectionPosition(section)));
}

// The filling section of WidenSection after the list changed size.
void KeepFillingToTheEdge(QHeaderView *header)
{
    const int section = header->property(kFillSectionProperty).toInt() - 1;
    if (section < 0 || section >= header->count() || header->isSectionHidden(section))
        return;
    const int need = header->property(kFillNeedProperty).toInt();
    const int size = std::max(need, ListWidthOf(header) - header->sectionPosition(section));
    if (header->sectionSize(section) != size)
        header->resizeSection(section, size);
}

// What a queued fit still has to look at: the whole list, or only the rows added or changed
// since the last fit (a list of thousands whose rows change one at a time, as the upload queue's,
// is then measured a row at a time, not a thousand rows at every change).
struct TPendingFit {
    bool whole = false;
    int first = -1;
    int last = -1;
    // Queued while the list was not on the screen: kept until the list shows.
    bool waitingToShow = false;
};

// Whether the list may still ask its window for room: while the window opens and while rows are
// only added to it. Once the list, shown and fitted, has its rows replaced (another record's
// items, another search), the window keeps its size and place and the columns scroll within the
// list.
struct TRoomAsking {
    bool settled = false;
    bool replaced = false;
};

// A fit measures rows for this long at most in one round of events and goes on in the next: a
// thousand rows of a list measured one by one (delegate, style and font for every cell) take
// tens of milliseconds on a fast machine, several times that on an office's.
constexpr qint64 kFitSliceMs = 15;

// Widens each column to the cells of rows `first` to `last` and to its title, for a slice of
// the window thread's time; the first row not yet measured (past `last` when all were).
int FitColumnsToRows(QAbstractItemView *view, int first, int last)
{
    QHeaderView *header = ColumnHeader(view);
    QAbstractItemModel *model = view->model();
    if (!header || header->orientation() != Qt::Horizontal || !model || qobject_cast<TCmDBGrid *>(view))
        return last + 1;
    last = std::min(last, model->rowCount(view->rootIndex()) - 1);
    std::vector<std::pair<int, int>> needs; // column, width its cells need
    for (int i = 0; i < header->count(); ++i)
        if (!header->isSectionHidden(i) && header->sectionResizeMode(i) == QHeaderView::Interactive)
            needs.emplace_back(i, header->sectionSizeHint(i));
    QElapsedTimer slice;
    slice.start();
    int row = first;
    for (; row <= last && (row == first || slice.elapsed() < kFitSliceMs); ++row)
        for (auto &[column, need] : needs)
            need = std::max(need, view->sizeHintForIndex(model->index(row, column, view->rootIndex())).width());
    const int widest = WidestColumn(view);
    for (const auto &[column, measured] : needs) {
        const int need = std::min(measured, widest);
        if (header->sectionSize(column) < need)
            WidenSection(header, column, need);
    }
    return row;
}

TPendingFit &PendingFitOf(QAbstractItemView *view);
TRoomAsking &RoomAskingOf(QAbstractItemView *view);

// Fits the list in the next round of events, once for every change made before it.
void PostFit(QAbstractItemView *view);
void QueueFit(QAbstractItemView *view, int first = -1, int last = -1)
{
    TPendingFit &pending = PendingFitOf(view);
    const bool queued = pending.whole || pending.first >= 0;
    if (first < 0) {
        pending.whole = true;
    } else if (!pending.whole) {
        pending.first = pending.first < 0 ? first : std::min(pending.first, first);
        pending.last = std::max(pending.last, last);
    }
    if (queued)
        return;
    PostFit(view);
}

void PostFit(QAbstractItemView *view)
{
    QPointer<QAbstractItemView> guard(view);
    InvokeGuarded(view, [guard] {
        if (!guard)
            return;
        TPendingFit &fit = PendingFitOf(guard);
        // A list not on the screen (its window closed or not yet shown) measures nothing: its
        // rows are measured when it shows.
        if (!guard->isVisible()) {
            fit.waitingToShow = true;
            return;
        }
        const TPendingFit now = fit;
        fit = TPendingFit();
        QHeaderView *header = ColumnHeader(guard);
        const int before = VisibleColumnsWidth(header);
        if (now.whole) {
            FitColumnsToTexts(guard);
        } else {
            // At most a thousand rows of a change, as the list's own measure of a whole
            // column looks at; the rest of them in the next round.
            const int last = std::min(now.last, now.first + 999);
            const int next = FitColumnsToRows(guard, now.first, last);
            if (next <= last)
                QueueFit(guard, next, last);
        }
        TRoomAsking &room = RoomAskingOf(guard);
        if (VisibleColumnsWidth(header) > before && guard->isVisible() && !room.replaced && ColumnsWidenedHook())
            ColumnsWidenedHook()(guard->window());
        if (guard->isVisible())
            room.settled = true;
    });
}

// Rows the list showed went: the rows that come now replace them.
void NoteRowsReplaced(QAbstractItemView *view)
{
    TRoomAsking &room = RoomAskingOf(view);
    room.replaced = room.replaced || room.settled;
}

// Keeps one list fitted: follows the model the list shows (a list may be given another model at
// any time: its rows are then fitted at once), and shows a cut cell's whole text when the mouse
// rests on it and the cell has no tooltip of its own.
class TColumnFitWatch : public QObject {
public:
    explicit TColumnFitWatch(QAbstractItemView *view) : QObject(view), view_(view), viewport_(view->viewport())
    {
        setObjectName(QLatin1String(kWatchName));
        viewport_->installEventFilter(this);
    }

    // Hooks the list's model when it is not the one hooked; true when it changed.
    bool FollowModel()
    {
        QAbstractItemModel *model = view_->model();
        if (model == model_.data() && hooked_)
            return false;
        for (const QMetaObject::Connection &link : links_)
            QObject::disconnect(link);
        links_.clear();
        // Another model in place of one it showed: its rows replace those.
        if (hooked_)
            NoteRowsReplaced(view_);
        model_ = model;
        hooked_ = true;
        if (model) {
            QAbstractItemView *view = view_;
            links_ << ConnectGuarded(model, &QAbstractItemModel::rowsInserted, view,
                              [view](const QModelIndex &parent, int first, int last) {
                                  parent.isValid() ? QueueFit(view) : QueueFit(view, first, last);
                              })
                   << ConnectGuarded(model, &QAbstractItemModel::dataChanged, view,
                              [view](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                                  topLeft.parent().isValid() ? QueueFit(view)
                                                             : QueueFit(view, topLeft.row(), bottomRight.row());
                              })
                   << ConnectGuarded(model, &QAbstractItemModel::rowsRemoved, view,
                              [view](const QModelIndex &parent) {
                                  if (!parent.isValid())
                                      NoteRowsReplaced(view);
                              })
                   << ConnectGuarded(model, &QAbstractItemModel::modelReset, view,
                              [view] {
                                  NoteRowsReplaced(view);
                                  QueueFit(view);
                              })
                   << ConnectGuarded(model, &QAbstractItemModel::layoutChanged, view, [view] { QueueFit(view); });
        }
        return true;
    }

    // What the next queued fit looks at.
    TPendingFit pending;
    TRoomAsking room;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The viewport's events reach here while the list is being destroyed too: the list is
        // looked at only for the two events it handles, which a list in destruction never gets.
        if (watched == viewport_ && event->type() == QEvent::Show && pending.waitingToShow) {
            pending.waitingToShow = false;
            PostFit(view_);
            return false;
        }
        if (watched == viewport_ && event->type() == QEvent::Resize) {
            if (QHeaderView *header = ColumnHeader(view_))
                KeepFillingToTheEdge(header);
            return false;
        }
        if (watched != viewport_ || (event->type() != QEvent::Paint && event->type() != QEvent::ToolTip))
            return false;
        if (event->type() == QEvent::Paint) {
            // A model set since the last look: the list repaints for it.
            if (FollowModel())
                QueueFit(view_);
            room.settled = true; // on the screen: rows that replace these come from the user's work
            return false;
        }
        auto *help = static_cast<QHelpEvent *>(event);
        const QModelIndex index = view_->indexAt(help->pos());
        if (!index.isValid() || index.data(Qt::ToolTipRole).isValid())
            return false;
        const QString text = index.data(Qt::DisplayRole).toString();
        if (text.isEmpty() || view_->sizeHintForIndex(index).width() <= view_->visualRect(index).width())
            return false;
        QToolTip::showText(help->globalPos(), text, view_->viewport(), view_->visualRect(index));
        return true;
    }

private:
    QAbstractItemView *view_;
    QObject *viewport_;
    QPointer<QAbstractItemModel> model_;
    QList<QMetaObject::Connection> links_;
    bool hooked_ = false;
};

TPendingFit &PendingFitOf(QAbstractItemView *view)
{
    auto *watch = view->findChild<TColumnFitWatch *>(QLatin1String(kWatchName), Qt::FindDirectChildrenOnly);
    if (!watch)
        watch = new TColumnFitWatch(view);
    return watch->pending;
}

TRoomAsking &RoomAskingOf(QAbstractItemView *view)
{
    auto *watch = view->findChild<TColumnFitWatch *>(QLatin1String(kWatchName), Qt::FindDirectChildrenOnly);
    if (!watch)
        watch = new TColumnFitWatch(view);
    return watch->room;
}

} // namespace

int WidestColumn(const QWidget *view)
{
    const QScreen *screen = view && view->screen() ? view->screen() : QGuiApplication::primaryScreen();
    const int screenWidth = screen ? screen->availableGeometry().width() : 1280;
    return std::max(100, screenWidth - 60);
}

int CellTextWidth(const QFont &font, const QString &text, const QPaintDevice *device)
{
    const QFontMetricsF fm = device ? QFontMetricsF(font, device) : QFontMetricsF(font);
    qreal widest = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, fm.horizontalAdvance(line));
    return int(std::ceil(widest)) + 4;
}

void FitColumnsToTexts(QAbstractItemView *view)
{
    QHeaderView *header = ColumnHeader(view);
    if (!header || header->orientation() != Qt::Horizontal || !view->model() || qobject_cast<TCmDBGrid *>(view))
        return;
    const int widest = WidestColumn(view);
    for (int i = 0; i < header->count(); ++i) {
        if (header->isSectionHidden(i) || header->sectionResizeMode(i) != QHeaderView::Interactive)
            continue;
        const int need = std::min(std::max(header->sectionSizeHint(i), view->sizeHintForColumn(i)), widest);
        if (header->sectionSize(i) >= need)
            continue;
        WidenSection(header, i, need);
    }
}

void KeepColumnsFitted(QAbstractItemView *view)
{
    if (!view || qobject_cast<TCmDBGrid *>(view) || !ColumnHeader(view))
        return;
    auto *watch = view->findChild<TColumnFitWatch *>(QLatin1String(kWatchName), Qt::FindDirectChildrenOnly);
    if (!watch)
        watch = new TColumnFitWatch(view);
    // Fitted now the first time and whenever the list shows another model.
    if (watch->FollowModel())
        FitColumnsToTexts(view);
}

void KeepListColumnsFitted(QWidget *window)
{
    if (!window)
        return;
    for (QAbstractItemView *view : window->findChildren<QAbstractItemView *>())
        KeepColumnsFitted(view);
}

std::function<void(QWidget *window)> &ColumnsWidenedHook()
{
    static std::function<void(QWidget *)> hook;
    return hook;
}

} // namespace tarvix
