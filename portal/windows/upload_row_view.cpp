/*
 * Draws one queue item as a line of texts followed by a progress cell. The constructor builds the
 * labels and the cell and calls Refresh, which owners repeat whenever the item may have changed.
 * The item is looked up by index on each Refresh and not kept, so the row copes with one that is
 * not there. AlignTo is separate: it ties the widths to a header and, through the header's resize
 * signal, keeps all rows under it in step.
 */
#include "portal/windows/upload_row_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>

#include "portal/queue/upload_center_core.h"
#include "portal/windows/upload_grid_header.h"
#include "registry/core/upload_queue.h"

namespace tarvix {

TUploadRowView::TUploadRowView(IUploadQueue &queue, int index, const QStringList &texts, QWidget *parent)
    : QWidget(parent), queue_(queue), index_(index)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (const QString &text : texts) {
        auto *label = new QLabel(text, this);
        label->setTextFormat(Qt::PlainText);
        label->setIndent(3);
        labels_ << label;
        // These stretch factors share out the width only until AlignTo fixes it: a text over 20
        // characters gets three parts, a shorter one gets one.
        layout->addWidget(label, text.size() > 20 ? 3 : 1);
    }
    progress_ = new QWidget(this);
    auto *cell = new QHBoxLayout(progress_);
    cell->setContentsMargins(3, 1, 3, 1);
    bar_ = new QProgressBar(progress_);
    bar_->setRange(0, 100);
    bar_->setTextVisible(false);
    percent_ = new QLabel(progress_);
    picture_ = new QLabel(progress_);
    picture_->setObjectName(QStringLiteral("imgStatus"));
    picture_->setFixedSize(kUploadPictureSize, kUploadPictureSize);
    status_ = new QLabel(progress_);
    status_->setTextFormat(Qt::PlainText);
    cell->addWidget(bar_, 2);
    cell->addWidget(percent_);
    cell->addWidget(picture_);
    cell->addWidget(status_, 2);
    layout->addWidget(progress_, 4);
    Refresh();
}

// Does nothing without at least two sections, one for a text and the last for the progress. The
// connection has this row as its context, so it ends when the row is destroyed.
void TUploadRowView::AlignTo(TUploadGridHeader *header)
{
    if (!header || header->count() < 2)
        return;
    const auto align = [this, header] {
        const QList<int> widths = header->Widths();
        const int textColumns = int(widths.size()) - 1;
        for (int i = 0; i < labels_.size(); ++i) {
            int width = i < textColumns ? widths[i] : 0;
            // With sections of 75, 60, 240 and 300 and only two texts, the first gets 75 and the
            // second 60 + 240 = 300; the 300 of the last section goes to the progress.
            if (i == labels_.size() - 1) // the last text spans the text sections left over
                for (int j = i + 1; j < textColumns; ++j)
                    width += widths[j];
            labels_[i]->setFixedWidth(width);
        }
        progress_->setFixedWidth(widths.last());
        // align runs on every resize, so the stretch that takes up the spare room is added only if
        // the last layout entry is not one already.
        if (auto *row = qobject_cast<QHBoxLayout *>(layout()))
            if (row->count() > 0 && row->itemAt(row->count() - 1)->spacerItem() == nullptr)
                row->addStretch(1);
        // A text a section cannot hold widens the section (every row lines up under it again);
        // the last text, spanning what is left, shows the whole of a cut text as its tooltip.
        for (int i = 0; i < labels_.size(); ++i) {
            QLabel *label = labels_[i];
            // The 4 is slack beyond the indent of 3: a text 80 pixels wide needs 87.
            const int need = label->fontMetrics().horizontalAdvance(label->text()) + label->indent() + 4;
            const bool spans = i == labels_.size() - 1 && i + 1 < textColumns;
            if (!spans && i < textColumns && need > header->sectionSize(i)) {
                // Resizing makes the header signal again, and align runs anew for all connected
                // rows with the wider section. This pass therefore stops here, since the widths it
                // read are out of date.
                header->resizeSection(i, need);
                return;
            }
            label->setToolTip(need > label->width() ? label->text() : QString());
        }
    };
    connect(header, &QHeaderView::sectionResized, this, align);
    align();
}

QList<int> TUploadRowView::CellWidths() const
{
    QList<int> widths;
    for (const QLabel *label : labels_)
        widths << label->width();
    widths << progress_->width();
    return widths;
}

void TUploadRowView::Refresh()
{
    TUpload *item = queue_.UploadItem(index_);
    if (!item) {
        bar_->setValue(0);
        percent_->setText(QStringLiteral("0%"));
        // A negative index means the queue refused the upload; an index of zero or more without an
        // item leaves the status and the picture empty.
        status_->setText(index_ < 0 ? QStringLiteral("Portal não configurado") : QString());
        if (index_ < 0)
            ShowUploadPicture(picture_, TUploadPicture::Falha);
        else
            ClearUploadPicture(picture_);
        return;
    }
    // Writes the cap back to the item itself, so the percentage below is worked out from a
    // position within the maximum.
    if (item->GetPosicao() > item->Maximo())
        item->SetPosicao(item->Maximo());
    const int percent = PercentualEnvio(item->Maximo(), item->GetPosicao());
    bar_->setValue(percent);
    percent_->setText(QString::number(percent) + QLatin1Char('%'));
    // ExportarFalhas of the movement window picks its items by the same three flags, so what is
    // red here is what it sends again.
    const bool failed = item->Status.Concluido && !item->Status.Enviado && !item->Status.Enviando;
    status_->setStyleSheet(failed ? QStringLiteral("color: red") : QString());
    status_->setText(TUploadCenterCore::StatusText(*item).trimmed()); // with the try while sending
    // A failure's reason is longer than the cell: the whole of it shows as the tooltip.
    status_->setToolTip(status_->text());
    ShowUploadPicture(picture_, UploadPictureOf(*item));
}

int TUploadRowView::Percent() const { return bar_->value(); }

QString TUploadRowView::StatusText() const { return status_->text(); }

} // namespace tarvix
