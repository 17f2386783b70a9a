#include "portal/queue/upload_center.h"

#include <algorithm>
#include <climits>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QStyleOption>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QWindow>

#include "forms/base/cls_form.h"
#include "forms/core/form.h"
#include "forms/menu/main_window_hooks.h"
#include "framework/app/guarded_slots.h"

namespace tarvix {

namespace {
enum Column { ColDescricao, ColTexto, ColProgresso, ColSituacao, ColumnCount };

// Rows are added a slice at a time: a batch of thousands of items leaves the window thread to
// the program's other events between slices.
constexpr qint64 kRowsSliceMs = 25;
constexpr int kRowsPerStep = 32;

// The progress column draws a bar from the percentage its item holds. A progress widget per row
// would be one more widget for the grid to place at every scroll and resize, thousands of them
// for a batch.
class TProgressDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionProgressBar bar;
        bar.rect = option.rect.adjusted(1, 1, -1, -1);
        bar.state = option.state | QStyle::State_Horizontal;
        bar.minimum = 0;
        bar.maximum = 100;
        bar.progress = index.data(Qt::UserRole).toInt();
        bar.text = QStringLiteral("%1%").arg(bar.progress);
        bar.textVisible = true;
        QStyle *style = option.widget ? option.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ProgressBar, &bar, painter, option.widget);
    }
};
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
    // The status takes the room the other columns leave, however long a failure's reason: the
    // row never needs a scroll to reach it, and a reason longer than that room is read whole
    // as its cell's tooltip.
    grid_->horizontalHeader()->setSectionResizeMode(ColSituacao, QHeaderView::Stretch);
    grid_->setColumnWidth(ColDescricao, 150);
    grid_->setColumnWidth(ColTexto, 260);
    grid_->setColumnWidth(ColProgresso, 120);
    grid_->setItemDelegateForColumn(ColProgresso, new TProgressDelegate(grid_));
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
    // Room for a row of full-length texts: a company's code and name of 50 characters in the
    // detail and a failure's reason of some 40 characters beside it.
    resize(1040, 360);

    ConnectGuarded(actCancelar, &QAction::triggered, this, [this] { core_->CancelaPendentes(); });
    ConnectGuarded(actLimpar, &QAction::triggered, this, &TfrmUploadCenter::LimpaCompletados);
    ConnectGuarded(actReenviar, &QAction::triggered, this, [this] { core_->ReenviaFalhas(); });
    ConnectGuarded(actReiniciar, &QAction::triggered, this, [this] {
        const int row = grid_->currentRow();
        if (row >= 0)
            core_->ReiniciaUpload(grid_->item(row, ColDescricao)->data(Qt::UserRole).toInt());
    });
    connect(btnEsconder_, &QPushButton::clicked, this, &QWidget::close);
    ConnectGuarded(core_.get(), &TUploadCenterCore::ItemsQueued, this, &TfrmUploadCenter::RowsQueued);
    ConnectGuarded(core_.get(), &TUploadCenterCore::ItemChanged, this, &TfrmUploadCenter::PaintRow, Qt::QueuedConnection);
    ConnectGuarded(core_.get(), &TUploadCenterCore::ItemFinished, this, &TfrmUploadCenter::PaintRow);
    // The main window's status panel, progress bar and button follow the queue.
    ConnectGuarded(core_.get(), &TUploadCenterCore::ItemChanged, this, [this](int index) {
        const TUpload *item = core_->UploadItem(index);
        if (item && MainWindowUploadControls().SetProgress)
            MainWindowUploadControls().SetProgress(item->Maximo(), item->GetPosicao());
    }, Qt::QueuedConnection);
    ConnectGuarded(core_.get(), &TUploadCenterCore::StatusChanged, this, [this](int finished, int total) {
        if (MainWindowUploadControls().SetStatus)
            MainWindowUploadControls().SetStatus(finished, total, total > 0 && core_->HaFalhas());
        lblStatus_->setText(QStringLiteral("Upload: %1/%2").arg(finished).arg(total));
    });
    ConnectGuarded(core_.get(), &TUploadCenterCore::QueueEmptied, this, [this] {
        grid_->setRowCount(0);
        nextRow_ = rowsWanted_ = 0;
    });
    ConnectGuarded(core_.get(), &TUploadCenterCore::ShowRequested, this, &TfrmUploadCenter::MostraJanela);
}

TfrmUploadCenter::~TfrmUploadCenter() = default;

void TfrmUploadCenter::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && !(event->modifiers() & ~Qt::KeypadModifier)) {
        btnEsconder_->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TfrmUploadCenter::MostraJanela()
{
    // Placed before it shows: the window manager maps a window where it is asked to and does not
    // move it again once framed, so a place taken afterwards could leave its frame off the screen.
    if (!isVisible())
        Posiciona();
    show();
    Posiciona();
    placedMargins_ = FrameMarginsOf(this);
    raise();
    // The keys go to the queue shown (its list, Esc to hide it), not on to the window under it.
    activateWindow();
    grid_->setFocus(Qt::ActiveWindowFocusReason);
}

bool TfrmUploadCenter::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    // Framed with other margins than those it was placed with (those of the windows framed
    // before it): placed again with its own.
    if ((event->type() == QEvent::Move || event->type() == QEvent::Resize || event->type() == QEvent::Expose) &&
        isVisible() && windowHandle() && !windowHandle()->frameMargins().isNull() &&
        windowHandle()->frameMargins() != placedMargins_) {
        placedMargins_ = windowHandle()->frameMargins();
        Posiciona();
    }
    return handled;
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
    // The whole frame in that room: its own margins once framed, until then those of the windows
    // framed before it.
    const QMargins margins = FrameMarginsOf(this);
    QRect frame(QPoint(), QSize(std::min(width() + margins.left() + margins.right(), area.width()), area.bottom() + 1 - top));
    frame.moveTopRight(QPoint(area.right(), top));
    setGeometry(frame.marginsRemoved(margins));
}

void TfrmUploadCenter::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (nextRow_ < rowsWanted_)
        QueueRowsSlice();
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

int TfrmUploadCenter::RowPercent(int row) const
{
    const QTableWidgetItem *cell = grid_->item(row, ColProgresso);
    return cell ? cell->data(Qt::UserRole).toInt() : -1;
}

// Rows keep the order of their items' indices (added in that order, only removed since), so the
// row of an index is found by halves.
int TfrmUploadCenter::RowOf(int index) const
{
    int low = 0;
    int high = grid_->rowCount() - 1;
    while (low <= high) {
        const int middle = low + (high - low) / 2;
        const QTableWidgetItem *cell = grid_->item(middle, ColDescricao);
        const int at = cell ? cell->data(Qt::UserRole).toInt() : INT_MAX; // a row being filled
        if (at == index)
            return middle;
        if (at < index)
            low = middle + 1;
        else
            high = middle - 1;
    }
    return -1;
}

void TfrmUploadCenter::RowsQueued(int first, int count)
{
    if (first < nextRow_)
        nextRow_ = first; // the queue was emptied and filled again
    rowsWanted_ = std::max(rowsWanted_, first + count);
    // A few rows show at once; a batch starts in the next round of events, so the queueing
    // itself and the first slice do not hold the window thread together.
    if (count <= kRowsPerStep && (nextRow_ == first || isVisible()))
        AddPendingRows();
    else
        QueueRowsSlice();
}

void TfrmUploadCenter::QueueRowsSlice()
{
    // A closed window builds no rows for a batch: they are made, a slice at a time, when it shows.
    if (sliceQueued_ || !isVisible())
        return;
    sliceQueued_ = true;
    SingleShotGuarded(0, this, [this] {
        sliceQueued_ = false;
        AddPendingRows();
    });
}

void TfrmUploadCenter::AddPendingRows()
{
    QElapsedTimer clock;
    clock.start();
    while (nextRow_ < rowsWanted_ && clock.elapsed() < kRowsSliceMs) {
        const int end = std::min(rowsWanted_, nextRow_ + kRowsPerStep);
        const int firstRow = grid_->rowCount();
        grid_->setRowCount(firstRow + end - nextRow_);
        for (int index = nextRow_; index < end; ++index)
            FillRow(firstRow + index - nextRow_, index);
        nextRow_ = end;
    }
    if (nextRow_ < rowsWanted_)
        QueueRowsSlice();
}

void TfrmUploadCenter::FillRow(int row, int index)
{
    TUpload *item = core_->UploadItem(index);
    const QStringList texts = item ? TUploadCenterCore::RowTexts(*item) : QStringList{{}, {}, {}};
    auto *descricao = new QTableWidgetItem(texts.at(0));
    descricao->setData(Qt::UserRole, index);
    grid_->setItem(row, ColDescricao, descricao);
    grid_->setItem(row, ColTexto, new QTableWidgetItem(texts.at(2).isEmpty() ? texts.at(1)
                                                                          : texts.at(1) + QStringLiteral(" ") + texts.at(2)));
    grid_->setItem(row, ColProgresso, new QTableWidgetItem);
    grid_->setItem(row, ColSituacao, new QTableWidgetItem);
    if (item)
        PaintCells(row, *item);
}

void TfrmUploadCenter::PaintRow(int index)
{
    const int row = RowOf(index);
    TUpload *item = core_->UploadItem(index);
    if (row >= 0 && item)
        PaintCells(row, *item);
}

void TfrmUploadCenter::PaintCells(int row, const TUpload &item)
{
    const int position = std::min(item.GetPosicao(), item.Maximo());
    grid_->item(row, ColProgresso)->setData(Qt::UserRole, PercentualEnvio(item.Maximo(), position));
    QTableWidgetItem *situacao = grid_->item(row, ColSituacao);
    situacao->setText(TUploadCenterCore::StatusText(item).trimmed());
    situacao->setToolTip(situacao->text());
    ShowUploadPicture(situacao, UploadPictureOf(item));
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
