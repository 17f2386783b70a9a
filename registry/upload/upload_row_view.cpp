#include "registry/upload/upload_row_view.h"

#include <algorithm>

#include <QAbstractScrollArea>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScrollBar>
#include <QStyle>

#include "controls/grid/column_fit.h"
#include "controls/labels/elided_label.h"
#include "framework/app/guarded_slots.h"
#include "registry/upload/upload_grid_header.h"
#include "registry/core/upload_queue.h"

namespace tarvix {

namespace {
constexpr int kCellMargin = 3;
constexpr int kCellSpacing = 3;
}

TUploadRowView::TUploadRowView(IUploadQueue &queue, int index, const QStringList &texts, QWidget *parent)
    : QWidget(parent), queue_(queue), index_(index)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (const QString &text : texts) {
        // A text its cell cannot hold ends in "…", whole in its tooltip.
        auto *label = new TElidedLabel(this);
        label->setText(text);
        label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        label->setContentsMargins(3, 0, 0, 0);
        labels_ << label;
        layout->addWidget(label, text.size() > 20 ? 3 : 1);
    }
    progress_ = new QWidget(this);
    auto *cell = new QHBoxLayout(progress_);
    cell->setContentsMargins(kCellMargin, 1, kCellMargin, 1);
    cell->setSpacing(kCellSpacing);
    bar_ = new QProgressBar(progress_);
    bar_->setRange(0, 100);
    bar_->setTextVisible(false);
    bar_->setFixedWidth(kBarWidth);
    percent_ = new QLabel(progress_);
    // As wide as "100%": the picture and the status keep their place as the figure grows.
    percent_->setFixedWidth(percent_->fontMetrics().horizontalAdvance(QStringLiteral("100%")) + 2);
    percent_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    picture_ = new QLabel(progress_);
    picture_->setObjectName(QStringLiteral("imgStatus"));
    picture_->setFixedSize(kUploadPictureSize, kUploadPictureSize);
    status_ = new TElidedLabel(progress_);
    status_->setObjectName(QStringLiteral("lblStatus"));
    status_->setMinimumWidth(0);
    status_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    cell->addWidget(bar_);
    cell->addWidget(percent_);
    cell->addWidget(picture_);
    cell->addWidget(status_, 1);
    layout->addWidget(progress_, 4);
    Refresh();
}

void TUploadRowView::AlignTo(TUploadGridHeader *header)
{
    if (!header || header->count() < 2)
        return;
    header_ = header;
    ConnectGuarded(header, &QHeaderView::sectionResized, this, [this] { Align(); });
    Align();
}

bool TUploadRowView::Align()
{
    TUploadGridHeader *header = header_;
    if (!header)
        return true;
    const QList<int> widths = header->Widths();
    const int textColumns = int(widths.size()) - 1;
    for (int i = 0; i < labels_.size(); ++i) {
        int width = i < textColumns ? widths[i] : 0;
        if (i == labels_.size() - 1) // the last text spans the text sections left over
            for (int j = i + 1; j < textColumns; ++j)
                width += widths[j];
        labels_[i]->setFixedWidth(width);
    }
    progress_->setFixedWidth(widths.last());
    if (auto *row = qobject_cast<QHBoxLayout *>(layout()))
        if (row->count() > 0 && row->itemAt(row->count() - 1)->spacerItem() == nullptr)
            row->addStretch(1);
    // A text a section cannot hold widens the section (every row lines up under it again);
    // the last text, spanning what is left, shows the whole of a cut text as its tooltip.
    for (int i = 0; i < labels_.size(); ++i) {
        QLabel *label = labels_[i];
        const int need = label->fontMetrics().horizontalAdvance(label->text()) + label->contentsMargins().left() + 4;
        const bool spans = i == labels_.size() - 1 && i + 1 < textColumns;
        if (!spans && i < textColumns && need > header->sectionSize(i)) {
            header->resizeSection(i, need);
            return false;
        }
        label->setToolTip(need > label->width() ? label->text() : QString());
    }
    // The status likewise, as far as the rows have room to the right of the section (known once
    // the row shows in its list).
    const int last = header->count() - 1;
    const int width = header->sectionSize(last);
    header->FitLastSection(this, isVisible() ? ProgressNeed() : 0, ProgressRoom());
    if (header->sectionSize(last) != width)
        return false;
    if (isVisible() && header->length() > RowsWidth())
        AskWindowRoom();
    FitBar();
    return true;
}

int TUploadRowView::ProgressNeed() const
{
    const int status = status_->text().isEmpty() ? 0 : status_->fontMetrics().horizontalAdvance(status_->text()) + 2;
    return 2 * kCellMargin + 3 * kCellSpacing + kBarLeast + percent_->minimumWidth() + picture_->minimumWidth() + status;
}

int TUploadRowView::ProgressRoom() const
{
    return header_ ? RowsWidth() - header_->sectionPosition(header_->count() - 1) : 0;
}

int TUploadRowView::RowsWidth() const
{
    // The rows' width where they show: a scrolled list's viewport, or their frame's inside.
    for (const QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *area = qobject_cast<const QAbstractScrollArea *>(w))
            return UploadRowsWidth(area);
    return UploadRowsWidth(parentWidget());
}

void TUploadRowView::AskWindowRoom()
{
    // Once the row shows: a window that keeps its opening size grows to hold its rows whole.
    if (!isVisible() || askedRoom_ || !ColumnsWidenedHook())
        return;
    askedRoom_ = true;
    InvokeGuarded(this, [this] {
        askedRoom_ = false;
        if (ColumnsWidenedHook() && isVisible())
            ColumnsWidenedHook()(window());
    });
}

void TUploadRowView::FitBar()
{
    const int cell = progress_->minimumWidth() - ProgressNeed() + kBarLeast;
    bar_->setFixedWidth(std::clamp(cell, kBarLeast, kBarWidth));
    // The status takes its new room at once, not at the next layout round.
    progress_->layout()->activate();
}

void TUploadRowView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Given more room: the status may take what it needs now.
    Align();
}

void TUploadRowView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    Align();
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
        status_->setText(index_ < 0 ? QStringLiteral("Portal não configurado") : QString());
        if (index_ < 0)
            ShowUploadPicture(picture_, TUploadPicture::Falha);
        else
            ClearUploadPicture(picture_);
    } else {
        if (item->GetPosicao() > item->Maximo())
            item->SetPosicao(item->Maximo());
        const int percent = PercentualEnvio(item->Maximo(), item->GetPosicao());
        bar_->setValue(percent);
        percent_->setText(QString::number(percent) + QLatin1Char('%'));
        const bool failed = item->Status.Concluido && !item->Status.Enviado && !item->Status.Enviando;
        status_->setStyleSheet(failed ? QStringLiteral("color: red") : QString());
        status_->setText(UploadStatusText(*item).trimmed()); // with the try while sending
        ShowUploadPicture(picture_, UploadPictureOf(*item));
    }
    // A failure's reason may be longer than any room: the whole of it shows as the tooltip.
    status_->setToolTip(status_->text());
    Align();
}

int TUploadRowView::Percent() const { return bar_->value(); }

QString TUploadRowView::StatusText() const { return status_->text(); }

} // namespace tarvix
