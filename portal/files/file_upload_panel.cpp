/*
 * Shows uploads as rows over the shared queue, with the web storage in use above them. AddRow
 * pairs a queue item with a row view and hooks the item's callbacks, which repaint the rows or
 * report a finished upload. RefreshServerInfo asks the server on a worker thread, whose answer
 * ends in SetServerInfo. Both routes reach the panel through alive_, a shared handle cleared on
 * destruction, because queue items and the query can outlast the window. The menu actions work on
 * the same items, looked up again through each row's index.
 */
#include "portal/files/file_upload_panel.h"
#include "framework/app/guarded_slots.h"
#include "framework/system/worker_threads.h"

#include <atomic>

#include <QAction>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QSaveFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "framework/ui/orvmessage.h"
#include "registry/upload/upload_grid_header.h"
#include "registry/upload/upload_row_view.h"
#include "registry/core/dm_tarvix.h"
#include "registry/core/upload_queue.h"

namespace tarvix {

TThreadServerInfo::TThreadServerInfo(TOption option, THttpRequestOptions http, QObject *receiver,
                                     std::function<void(const TServerInfo &)> done)
    : option_(std::move(option)), http_(std::move(http)), receiver_(receiver), done_(std::move(done))
{
    // The object deletes itself once run has ended, so it must be created with new and no pointer
    // to it should be kept after start.
    connect(this, &QThread::finished, this, &QObject::deleteLater);
    TrackWorkerThread(this);
}

void TThreadServerInfo::run()
{
    // Set from inside run because QThread ignores a priority change while the thread is not
    // running.
    setPriority(QThread::LowPriority);
    TServerInfo info;  // a failed query leaves it empty: storage not available, and why
    // The query fills info and returns its error text into the same struct; an empty failure is
    // what later code takes as success.
    info.failure = TWebServerTarvix(option_, http_).GetServerInfo(info);
    QPointer<QObject> receiver = receiver_;
    if (!receiver)
        return;
    // Copied out of the object because the call below may run after this thread object has been
    // deleted. The receiver is tested again inside, as it can disappear between here and there.
    auto done = done_;
    InvokeGuarded(receiver.data(), [receiver, done, info] {
        if (receiver && done)
            done(info);
    });
}

namespace {
// One switch for the whole process, on by default; while it is off, RefreshServerInfo returns
// without starting a thread.
std::atomic<bool> backgroundWork{true};
}

void SetFileWindowsBackgroundWork(bool on) { backgroundWork = on; }
bool FileWindowsBackgroundWork() { return backgroundWork; }

// A failure takes precedence: without an answer nothing is known about the quota, so the text must
// not claim that the storage is full.
QString StorageWarningText(const TServerInfo &info)
{
    if (!info.failure.isEmpty())
        return StorageQueryFailedText(info.failure);
    return kStorageFullText;
}

QString StorageQueryFailedText(const QString &failure)
{
    return QStringLiteral("Atenção! Não foi possível consultar o seu espaço no TARVIX: %1.\n\nVocê poderá "
                          "continuar inserindo os arquivos, mas não serão enviados\npara o servidor web TARVIX "
                          "enquanto o portal não responder.")
        .arg(failure);
}

void ShowStorageWarning(const TServerInfo &info)
{
    ShowMessageBox(QStringLiteral("Atenção"), StorageWarningText(info), BoxIcon::Warning);
}

TFileUploadPanel::TFileUploadPanel(const QStringList &headers, QWidget *parent)
    : QWidget(parent), alive_(std::make_shared<QPointer<TFileUploadPanel>>(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *storage = new QHBoxLayout;
    storage->addWidget(new QLabel(QStringLiteral("Total de espaço web"), this));
    lblTotal = new QLabel(QStringLiteral("0MB(falha)"), this);
    storage->addWidget(lblTotal);
    barUsado = new QProgressBar(this);
    barUsado->setRange(0, 100);
    barUsado->setTextVisible(false);
    barUsado->setMaximumWidth(160);
    storage->addWidget(barUsado);
    lblPercentual = new QLabel(QStringLiteral("0%"), this);
    storage->addWidget(lblPercentual);
    storage->addWidget(new QLabel(QStringLiteral("utilizado"), this));
    storage->addStretch(1);
    layout->addLayout(storage);
    // Code, file and progress keep their widths; the size column may be widened.
    const int widths[] = {75, 240, 90, 300};
    const bool fixed[] = {true, true, false, true};
    QList<TUploadColumn> columns;
    // The two arrays describe the first four columns by position; any further header gets a width
    // of 100 and can be resized.
    for (int i = 0; i < headers.size(); ++i)
        columns << TUploadColumn{headers[i], i < 4 ? widths[i] : 100, i < 4 && fixed[i]};
    hdrUpload = new TUploadGridHeader(columns, this);
    hdrUpload->setObjectName(QStringLiteral("hdrUpload"));
    layout->addWidget(hdrUpload);
    auto *scroll = new QScrollArea(this);
    scroll_ = scroll;
    scroll->setObjectName(QStringLiteral("DBCtrlGrid"));
    scroll->setWidgetResizable(true);
    // Rows follow each other every kFileUploadRowHeight pixels and scroll a row at a time.
    scroll->verticalScrollBar()->setSingleStep(kFileUploadRowHeight);
    // The viewport is watched rather than the panel because its height is what decides how many
    // rows can be seen.
    scroll->viewport()->installEventFilter(this);
    auto *host = new QWidget(scroll);
    rowsLayout_ = new QVBoxLayout(host);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(0);
    // The rows keep their height: what the pane cannot hold scrolls.
    rowsLayout_->setSizeConstraint(QLayout::SetMinimumSize);
    // This stretch stays the last item and keeps a few rows at the top of the pane; AddRow counts
    // on it being there.
    rowsLayout_->addStretch(1);
    scroll->setWidget(host);
    layout->addWidget(scroll, 1);
    hdrUpload->SpanRowsOf(scroll);
    scroll->setContextMenuPolicy(Qt::ActionsContextMenu);
    const auto addGuardedItem = [&](const QString &text, void (TFileUploadPanel::*slot)()) {
        auto *action = new QAction(text, scroll);
        scroll->addAction(action);
        ConnectGuarded(action, &QAction::triggered, this, slot);
    };
    addGuardedItem(QStringLiteral("Cancelar envios"), &TFileUploadPanel::CancelarEnvios);
    addGuardedItem(QStringLiteral("Limpar exportações completadas"), &TFileUploadPanel::LimparCompletados);
    addGuardedItem(QStringLiteral("Exportar novamente os movimentos que falharam"), &TFileUploadPanel::ExportarFalhas);
    addGuardedItem(QStringLiteral("Salva resposta http (depurar)"), &TFileUploadPanel::SalvarRespostaHttp);
}

// Callbacks that still hold the handle find null from here on and do nothing.
TFileUploadPanel::~TFileUploadPanel() { *alive_ = nullptr; }

// Integer division counts whole rows only: a pane two and a half rows high gives 2.
void TFileUploadPanel::FitVisibleRows()
{
    visibleRows_ = qMax(0, scroll_->viewport()->height()) / kFileUploadRowHeight;
}

bool TFileUploadPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == scroll_->viewport() && event->type() == QEvent::Resize)
        FitVisibleRows();
    return QWidget::eventFilter(watched, event);
}

void TFileUploadPanel::SetServerInfo(const TServerInfo &info)
{
    info_ = info;
    // A failed query shows as the design's "0MB(falha)", with the reason at hand.
    lblTotal->setText(info.failure.isEmpty() ? info.quotaText : QStringLiteral("0MB(falha)"));
    lblTotal->setToolTip(info.failure.isEmpty() ? QString() : StorageQueryFailedText(info.failure));
    lblPercentual->setText(info.usedPercentText);
    // QProgressBar ignores a value outside its range and would keep the previous one, so 137 is
    // drawn as 100. The label beside it still shows the percentage text as received.
    barUsado->setValue(std::min(100, std::max(0, int(info.usedPercentCeil))));
    // Tested on each answer, so refreshing again while the storage is full or unreachable warns
    // again.
    if (!info.valid || !info.withinQuota)
        ShowStorageWarning(info);
}

void TFileUploadPanel::RefreshServerInfo(const TOption &option)
{
    if (!FileWindowsBackgroundWork())
        return;
    THttpRequestOptions http;
    if (dmTarvix)
        dmTarvix->ConfigureHttpClient(option, http);
    // Assigned after ConfigureHttpClient so that it replaces any timeout set there.
    http.TimeoutMs = 30000;
    std::weak_ptr<QPointer<TFileUploadPanel>> alive = alive_;
    auto *thread = new TThreadServerInfo(option, http, this, [alive](const TServerInfo &info) {
        const auto panel = alive.lock();
        if (panel && *panel)
            (*panel)->SetServerInfo(info);
    });
    thread->start();
}

// A negative index marks a row whose file was refused and never queued. The result can be null for
// that reason, and callers have to test it.
TUpload *TFileUploadPanel::Item(const TRowEntry &row) const
{
    return row.view->Index() >= 0 ? UploadQueue().UploadItem(row.view->Index()) : nullptr;
}

bool TFileUploadPanel::HasRow(int key) const
{
    for (const TRowEntry &row : rows_)
        if (row.key == key)
            return true;
    return false;
}

// An item still waiting counts as sending, since only Concluido is looked at; a refused or unknown
// key gives false.
bool TFileUploadPanel::Sending(int key) const
{
    for (const TRowEntry &row : rows_)
        if (row.key == key) {
            const TUpload *item = Item(row);
            return item && !item->Status.Concluido;
        }
    return false;
}

void TFileUploadPanel::AddRow(int key, int index, const QStringList &texts)
{
    auto *view = new TUploadRowView(UploadQueue(), index, texts, this);
    view->setFixedHeight(kFileUploadRowHeight);
    view->AlignTo(hdrUpload);
    // Inserted just before the closing stretch: with two rows the layout holds three items, and
    // the new row goes to index 2, below the others.
    rowsLayout_->insertWidget(rowsLayout_->count() - 1, view);
    rows_ << TRowEntry{key, view};
    TUpload *item = index >= 0 ? UploadQueue().UploadItem(index) : nullptr;
    if (!item)
        return;  // refused: nothing to follow
    std::weak_ptr<QPointer<TFileUploadPanel>> alive = alive_;
    // The item belongs to the queue and may report after the panel is gone, so it holds only a
    // weak handle. Assigning the callback replaces an earlier one, which leaves an item with a
    // single follower.
    item->OnAlteracao = [alive](TUpload *) {
        const auto panel = alive.lock();
        if (panel && *panel)
            InvokeGuarded(panel->data(), &TFileUploadPanel::Repaint);
    };
    item->OnConcluido = [alive](TUpload *) {
        const auto panel = alive.lock();
        if (panel && *panel)
            InvokeGuarded(panel->data(), &TFileUploadPanel::ItemFinished);
    };
}

void TFileUploadPanel::Repaint()
{
    for (const TRowEntry &row : rows_)
        row.view->Refresh();
}

// Rows are repainted before the owner is told, so its handler finds the panel already showing the
// final state.
void TFileUploadPanel::ItemFinished()
{
    Repaint();
    if (OnUploadFinished)
        OnUploadFinished();
}

void TFileUploadPanel::CancelarEnvios()
{
    UploadQueue().CancelaPendentes();
    Repaint();
}

// Removes rows that finished and were sent; failed, waiting and refused ones stay. It runs
// backwards because takeAt shifts the later entries: going forward, removing row 1 would move row
// 2 into its place and skip it. Deleting the view also takes it out of the layout.
void TFileUploadPanel::LimparCompletados()
{
    for (qsizetype i = rows_.size() - 1; i >= 0; --i) {
        const TUpload *item = Item(rows_.at(i));
        if (item && item->Status.Concluido && item->Status.Enviado)
            delete rows_.takeAt(i).view;
    }
}

// A failure is an item that is finished, not sent and not being sent. The progress goes back to
// zero before Concluido is cleared, so the item no longer shows old figures once it counts as
// pending again.
void TFileUploadPanel::ExportarFalhas()
{
    for (const TRowEntry &row : rows_) {
        TUpload *item = Item(row);
        if (!item || !item->Status.Concluido || item->Status.Enviado || item->Status.Enviando)
            continue;
        item->SetMaximo(0);
        item->SetPosicao(0);
        item->Status.Concluido = false;
    }
    Repaint();
}

void TFileUploadPanel::SalvarRespostaHttp()
{
    if (rows_.isEmpty())
        return;
    // Only the row added last is considered, and only once its upload has ended, because the reply
    // is not complete before that.
    const TUpload *item = Item(rows_.last());
    if (!item || !item->Status.Concluido)
        return;
    // The user's choice of place: the program folder is not the place for a reply.
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Salva resposta http"),
                                                      QStringLiteral("resposta_http.txt"));
    if (path.isEmpty())
        return;
    // QSaveFile writes to a temporary file and replaces the target at commit, so a write that
    // fails leaves an existing file as it was.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(item->RespostaText().toUtf8());
        file.commit();
    }
}

} // namespace tarvix
