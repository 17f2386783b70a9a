/*
 * Stacks rows of one height in a host widget that scrolls, each tied to the shared header before
 * it goes in.
 */
#include "registry/upload/upload_rows_area.h"

#include <QVBoxLayout>

#include "registry/upload/upload_grid_header.h"
#include "registry/upload/upload_row_view.h"

namespace tarvix {

TUploadRowsArea::TUploadRowsArea(TUploadGridHeader *header, int rowHeight, int shownRows, QWidget *parent)
    : QScrollArea(parent), header_(header), rowHeight_(rowHeight)
{
    setWidgetResizable(true);
    // Eight rows of 18 with a frame of 1 give 146.
    setFixedHeight(shownRows * rowHeight + 2 * frameWidth());
    auto *host = new QWidget(this);
    rows_ = new QVBoxLayout(host);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(0);
    // The rows keep to the top; the room under the last one stays empty.
    rows_->addStretch(1);
    setWidget(host);
    header->SpanRowsOf(this);
}

void TUploadRowsArea::AddRow(TUploadRowView *row)
{
    row->setFixedHeight(rowHeight_);
    row->AlignTo(header_);
    // The layout's last item is the stretch, so the row goes in just before it.
    rows_->insertWidget(rows_->count() - 1, row);
}

} // namespace tarvix
