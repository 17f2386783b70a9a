#include "portal/queue/upload_center.h"

#include <QAction>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>

#include "forms/base/cls_form.h"
#include "forms/menu/main_window_hooks.h"

namespace tarvix {

namespace {
enum Column { ColDescricao, ColTexto, ColProgresso, ColSituacao, ColumnCount };
}

TfrmUploadCenter::TfrmUploadCenter(TUploadCenterCore::TSettingsLoader loader, std::shared_ptr<TUploadClock> clock,
                                   TUploadCenterCore::TSenderFactory senders, QWidget *parent)
    : QWidget(parent, Qt::Tool), core_(std::make_unique<TUploadCenterCore>(std::move(loader), std::move(clock),
                                                                            std::move(senders)))
{
    setObjectName(QStringLiteral("frmUploadCenter"));
    setWindowTitle(QStringLiteral("Central Upload"));
    grid_ = new QTableWidget(0, ColumnCount, this);
    grid_->setHorizontalHeaderLabels({QStringLiteral("Envio"), QStringLiteral("Detalhe"), QStringLiteral("Progresso"),
                                      QStringLiteral("Situação")});
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->verticalHeader()->setVisible(false);
    grid_->horizontalHeader()->setStretchLastSection(true);
    grid_->setColumnWidth(ColDescricao, 150);
    grid_->setColumnWidth(ColTexto, 260);
    grid_->setColumnWidth(ColProgresso, 120);
    lblStatus_ = new QLabel(this);
    lblStatus_->setTextFormat(Qt::PlainText);
    btnOpcoes_ = new QPushButton(QStringLiteral("&Opções"), this);
    btnOpcoes_->setToolTip(QStringLiteral("Limpar exportações completadas"));
    btnEsconder_ = new QPushButton(QStringLiteral("&Esconder"), this);
    menu_ = new QMenu(this);
    actCancelar = menu_->addAction(QStringLiteral("Cancelar envios"));
    actLimpar = menu_->addAction(QStringLiteral("Limpar exportações completadas"));
    actReenviar = menu_->addAction(QStringLiteral("Exportar novamente os movimentos que falharam"));
    actReiniciar = menu_->addAction(QStringLiteral("Reiniciar envio selecionado"));
    btnOpcoes_->setMenu(menu_);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(lblStatus_, 1);
    buttons->addWidget(btnOpcoes_);
    buttons->addWidget(btnEsconder_);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(grid_, 1);
    layout->addLayout(buttons);
    resize(760, 360);

    connect(actCancelar, &QAction::triggered, this, [this] { core_->CancelaPendentes(); });
    connect(actLimpar, &QAction::triggered, this, &TfrmUploadCenter::LimpaCompletados);
    connect(actReenviar, &QAction::triggered, this, [this] { core_->ReenviaFalhas(); });
    connect(actReiniciar, &QAction::triggered, this, [this] {
        const int row = grid_->currentRow();
        if (row >= 0)
            core_->ReiniciaUpload(grid_->item(row, ColDescricao)->data(Qt::UserRole).toInt());
    });
    connect(btnEsconder_, &QPushButton::clicked, this, &QWidget::close);
    connect(core_.get(), &TUploadCenterCore::ItemQueued, this, &TfrmUploadCenter::AddRow);
    connect(core_.get(), &TUploadCenterCore::ItemChanged, this, &TfrmUploadCenter::PaintRow, Qt::QueuedConnection);
    connect(core_.get(), &TUploadCenterCore::ItemFinished, this, &TfrmUploadCenter::PaintRow);
    // The main window's status panel, progress bar and button follow the queue.
    connect(core_.get(), &TUploadCenterCore::ItemChanged, this, [this](int index) {
        const TUpload *item = core_->UploadItem(index);
        if (item && MainWindowUploadControls().SetProgress)
            MainWindowUploadControls().SetProgress(item->Maximo(), item->GetPosicao());
    }, Qt::QueuedConnection);
    connect(core_.get(), &TUploadCenterCore::StatusChanged, this, [this](int finished, int total) {
        if (MainWindowUploadControls().SetStatus)
            MainWindowUploadControls().SetStatus(finished, total, total > 0 && core_->HaFalhas());
        lblStatus_->setText(QStringLiteral("Upload: %1/%2").arg(finished).arg(total));
        for (int row = 0; row < grid_->rowCount(); ++row)
            PaintRow(grid_->item(row, ColDescricao)->data(Qt::UserRole).toInt());
    });
    connect(core_.get(), &TUploadCenterCore::QueueEmptied, this, [this] { grid_->setRowCount(0); });
    connect(core_.get(), &TUploadCenterCore::ShowRequested, this, &TfrmUploadCenter::MostraJanela);
}

TfrmUploadCenter::~TfrmUploadCenter() = default;

void TfrmUploadCenter::MostraJanela()
{
    show();
    Posiciona();
    raise();
}

void TfrmUploadCenter::Posiciona()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // At the screen's right edge, from below the main window down to the task bar (outside the
    // available area); beside a main window that leaves too little room, from the screen's top.
    const QRect area = screen->availableGeometry();
    const QWidget *main = RegisteredMainForm();
    int top = area.top();
    if (main && main->isVisible() && main->frameGeometry().bottom() + 1 + kMinimoAltura <= area.bottom() + 1)
        top = std::max(area.top(), main->frameGeometry().bottom() + 1);
    const QSize frame = frameGeometry().size() - size();
    resize(std::min(width(), area.width() - frame.width()), area.bottom() + 1 - top - frame.height());
    move(area.right() + 1 - frameGeometry().width(), top);
}

void TfrmUploadCenter::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (MainWindowUploadControls().SetQueueShown)
        MainWindowUploadControls().SetQueueShown(true);
}

void TfrmUploadCenter::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    if (MainWindowUploadControls().SetQueueShown)
        MainWindowUploadControls().SetQueueShown(false);
}

QString TfrmUploadCenter::StatusLine() const { return lblStatus_->text(); }

int TfrmUploadCenter::RowOf(int index) const
{
    for (int row = 0; row < grid_->rowCount(); ++row)
        if (grid_->item(row, ColDescricao)->data(Qt::UserRole).toInt() == index)
            return row;
    return -1;
}

void TfrmUploadCenter::AddRow(int index)
{
    TUpload *item = core_->UploadItem(index);
    if (!item)
        return;
    const QStringList texts = TUploadCenterCore::RowTexts(*item);
    const int row = grid_->rowCount();
    grid_->insertRow(row);
    auto *descricao = new QTableWidgetItem(texts.at(0));
    descricao->setData(Qt::UserRole, index);
    grid_->setItem(row, ColDescricao, descricao);
    grid_->setItem(row, ColTexto, new QTableWidgetItem(texts.at(2).isEmpty() ? texts.at(1)
                                                                          : texts.at(1) + QStringLiteral(" ") + texts.at(2)));
    auto *bar = new QProgressBar(grid_);
    bar->setRange(0, 100);
    grid_->setCellWidget(row, ColProgresso, bar);
    grid_->setItem(row, ColSituacao, new QTableWidgetItem);
    PaintRow(index);
}

void TfrmUploadCenter::PaintRow(int index)
{
    const int row = RowOf(index);
    TUpload *item = core_->UploadItem(index);
    if (row < 0 || !item)
        return;
    int position = item->GetPosicao();
    if (position > item->Maximo())
        position = item->Maximo();
    if (auto *bar = qobject_cast<QProgressBar *>(grid_->cellWidget(row, ColProgresso)))
        bar->setValue(PercentualEnvio(item->Maximo(), position));
    QTableWidgetItem *situacao = grid_->item(row, ColSituacao);
    situacao->setText(TUploadCenterCore::StatusText(*item).trimmed());
    ShowUploadPicture(situacao, UploadPictureOf(*item));
}

void TfrmUploadCenter::LimpaCompletados()
{
    for (int row = grid_->rowCount() - 1; row >= 0; --row) {
        TUpload *item = core_->UploadItem(grid_->item(row, ColDescricao)->data(Qt::UserRole).toInt());
        if (item && item->Status.Concluido && item->Status.Enviado)
            grid_->removeRow(row);
    }
    core_->LiberaItensCompletados();
}

} // namespace tarvix
