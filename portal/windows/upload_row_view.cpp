#include "portal/windows/upload_row_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>

#include "portal/queue/upload_center_core.h"
#include "registry/core/upload_queue.h"

namespace tarvix {

TUploadRowView::TUploadRowView(IUploadQueue &queue, int index, const QStringList &texts, QWidget *parent)
    : QWidget(parent), queue_(queue), index_(index)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 1, 2, 1);
    for (const QString &text : texts) {
        auto *label = new QLabel(text, this);
        label->setTextFormat(Qt::PlainText);
        layout->addWidget(label, text.size() > 20 ? 3 : 1);
    }
    bar_ = new QProgressBar(this);
    bar_->setRange(0, 100);
    bar_->setTextVisible(false);
    percent_ = new QLabel(this);
    status_ = new QLabel(this);
    status_->setTextFormat(Qt::PlainText);
    layout->addWidget(bar_, 2);
    layout->addWidget(percent_);
    layout->addWidget(status_, 2);
    Refresh();
}

void TUploadRowView::Refresh()
{
    TUpload *item = queue_.UploadItem(index_);
    if (!item) {
        bar_->setValue(0);
        percent_->setText(QStringLiteral("0%"));
        status_->setText(index_ < 0 ? QStringLiteral("Portal não configurado") : QString());
        return;
    }
    if (item->GetPosicao() > item->Maximo())
        item->SetPosicao(item->Maximo());
    const int percent = PercentualEnvio(item->Maximo(), item->GetPosicao());
    bar_->setValue(percent);
    percent_->setText(QString::number(percent) + QLatin1Char('%'));
    const bool failed = item->Status.Concluido && !item->Status.Enviado && !item->Status.Enviando;
    status_->setStyleSheet(failed ? QStringLiteral("color: red") : QString());
    status_->setText(TUploadCenterCore::StatusText(*item).trimmed()); // with the try while sending
}

int TUploadRowView::Percent() const { return bar_->value(); }

QString TUploadRowView::StatusText() const { return status_->text(); }

} // namespace tarvix
