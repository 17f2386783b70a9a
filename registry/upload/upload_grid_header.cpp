/*
 * Draws the titles from a model that has columns but no rows, and keeps the last section's width
 * in step with what lies below. Rows report their need through FitLastSection, and the rows' area
 * reports its size through the event filter. Both paths end in the same calculation, over the
 * remembered needs and the latest room.
 */
#include "registry/upload/upload_grid_header.h"

#include <algorithm>

#include <QAbstractScrollArea>
#include <QEvent>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyle>

#include "controls/grid/header_titles.h"
#include "framework/app/guarded_slots.h"

namespace tarvix {

TUploadGridHeader::TUploadGridHeader(const QList<TUploadColumn> &columns, QWidget *parent)
    : QHeaderView(Qt::Horizontal, parent)
{
    model_ = new QStandardItemModel(0, int(columns.size()), this);
    for (int i = 0; i < columns.size(); ++i)
        model_->setHeaderData(i, Qt::Horizontal, columns[i].Title);
    setModel(model_);
    setSectionsClickable(false);
    setStretchLastSection(false);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // One row of titles: a scroll area's minimum (room for its scroll bars) and its expanding
    // policy would make a layout draw it several rows tall.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    for (int i = 0; i < columns.size(); ++i) {
        resizeSection(i, columns[i].Width);
        setSectionResizeMode(i, columns[i].Fixed ? QHeaderView::Fixed : QHeaderView::Interactive);
    }
    // A title wider than its section under the user's font widens the section; the rows follow.
    KeepHeaderTitlesWhole(this);
    // Read back from the section instead of from columns, so a widening already made for the title
    // counts as part of the least width.
    lastDeclared_ = columns.isEmpty() ? 0 : sectionSize(int(columns.size()) - 1);
}

void TUploadGridHeader::FitLastSection(QObject *row, int need, int room)
{
    if (count() == 0)
        return;
    // Tested before the need is stored below, so a row is connected once; the lambda uses the
    // destroyed row only as a key, never as an object.
    if (row && !needs_.contains(row))
        ConnectGuarded(row, &QObject::destroyed, this, [this, row] {
            needs_.remove(row);
            FitLastSection(nullptr, 0, room_);
        });
    if (row)
        needs_[row] = need;
    room_ = room;
    int widest = 0;
    for (const int each : std::as_const(needs_))
        widest = std::max(widest, each);
    // With a declared width of 200, a widest need of 350, a room of 300 and a span of 250 the
    // section gets 300: the room caps the need, the other two are floors.
    const int width = std::max({lastDeclared_, std::min(widest, room), SpanRoom()});
    if (width != sectionSize(count() - 1))
        resizeSection(count() - 1, width);
}

void TUploadGridHeader::SpanRowsOf(QWidget *rows)
{
    if (!rows || rows_ == rows)
        return;
    rows_ = rows;
    // The viewport is watched too, because a scroll bar that appears narrows it while the area
    // keeps its size.
    if (auto *area = qobject_cast<QAbstractScrollArea *>(rows))
        area->viewport()->installEventFilter(this);
    rows->installEventFilter(this);
    FitLastSection(nullptr, 0, room_);
}

bool TUploadGridHeader::eventFilter(QObject *watched, QEvent *event)
{
    if (rows_ && event->type() == QEvent::Resize && watched->isWidgetType())
        FitLastSection(nullptr, 0, room_);
    return QHeaderView::eventFilter(watched, event);
}

int TUploadGridHeader::SpanRoom() const
{
    return rows_ && count() > 0 ? UploadRowsWidth(rows_) - sectionPosition(count() - 1) : 0;
}

int UploadRowsWidth(const QWidget *rows)
{
    if (!rows)
        return 0;
    if (auto *area = qobject_cast<const QAbstractScrollArea *>(rows)) {
        int width = area->viewport()->width();
        const QScrollBar *bar = area->verticalScrollBar();
        // A viewport of 500 with a hidden bar of 16 counts as 484, the width left once the bar
        // shows, so the sections need not change when it does.
        if (area->verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded && bar && !bar->isVisible())
            width -= area->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, area);
        return width;
    }
    return rows->contentsRect().width();
}

QStringList TUploadGridHeader::Titles() const
{
    QStringList titles;
    for (int i = 0; i < count(); ++i)
        titles << model_->headerData(i, Qt::Horizontal).toString();
    return titles;
}

QList<int> TUploadGridHeader::Widths() const
{
    QList<int> widths;
    for (int i = 0; i < count(); ++i)
        widths << sectionSize(i);
    return widths;
}

QSize TUploadGridHeader::sizeHint() const
{
    QSize size = QHeaderView::sizeHint();
    size.setWidth(length());
    return size;
}

QSize TUploadGridHeader::minimumSizeHint() const
{
    // A least width of 0 lets a layout make the header narrower than its sections.
    return QSize(0, sizeHint().height());
}

} // namespace tarvix
