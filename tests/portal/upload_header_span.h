#pragma once
// Whether an upload window's header spans the list of rows below it: its last section ends at
// the rows' right edge, so every row's cells lie under a title.

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QString>
#include <QStyle>
#include <QWidget>

#include "registry/upload/upload_grid_header.h"

namespace tarvix::test {

// Empty when the header's sections end where the rows' room ends; else what each reaches.
inline QString HeaderShortOfRows(const TUploadGridHeader *header, const QWidget *rows)
{
    const int end = header->sectionPosition(header->count() - 1) + header->sectionSize(header->count() - 1);
    // Where the rows end: a scroll area's viewport, less the bar more rows would bring; a frame's
    // inside.
    int rowsEnd = rows->contentsRect().width();
    if (auto *area = qobject_cast<const QAbstractScrollArea *>(rows)) {
        rowsEnd = area->viewport()->width();
        if (area->verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded && !area->verticalScrollBar()->isVisible())
            rowsEnd -= area->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, area);
    }
    if (end == rowsEnd)
        return {};
    return QStringLiteral("the titles end at %1, the rows at %2").arg(end).arg(rowsEnd);
}

} // namespace tarvix::test
