/*
 * Lets the user tick protocols of one month, puts them in the shared upload queue and shows each
 * one's progress. A new reference date runs SetReferenceDate, which reloads the list through
 * LoadList; Exportar then hands the ticked lines to AddUpload, and EnqueueMovementUpload reaches
 * AddUpload directly for another window. AddUpload ties a queue item to a row and a key, and the
 * item's change callback leads back to ItemChanged, which repaints the rows. rows_ and keys_ run
 * in parallel and must grow and shrink together. EnqueueMovementUpload has to come before the
 * window is shown, because DoShow arranges the window by the mode it sets.
 */
#include "portal/windows/frm_exportar_movimento_fila.h"

#include <QAction>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "controls/buttons/cm_button.h"
#include "controls/labels/cm_panel.h"
#include "controls/common/menu_keys.h"
#include "controls/simple/orv_date_edit.h"
#include "framework/app/guarded_slots.h"
#include "framework/data/cm_ibsql.h"
#include "framework/data/cm_sql_globals.h"
#include "framework/data/data_atual.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/data/transaction_params.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/ui/orvmessage.h"
#include "platform/core/formats.h"
#include "registry/upload/upload_close_refusal.h"
#include "registry/upload/upload_grid_header.h"
#include "registry/upload/upload_row_view.h"
#include "registry/core/upload_queue.h"

namespace tarvix {

namespace {

// The company list's columns: the tick, the protocol, the client's code and name, the client's ID.
enum { kMovMarca, kMovProtocolo, kMovCodigo, kMovNome, kMovClienteId };
constexpr int kMovUploadRows = 8;
constexpr int kMovUploadRowHeight = 18;

// Indexed by the month number less one, so March (3) is entry 2. The names hold letters outside
// ASCII and are read with fromUtf8, so this source has to stay in UTF-8.
const char *const kMonths[] = {"Janeiro", "Fevereiro", "Março",    "Abril",   "Maio",     "Junho",
                               "Julho",   "Agosto",    "Setembro", "Outubro", "Novembro", "Dezembro"};

} // namespace

// The widgets are built first and their signals connected near the end, so the setup itself loads
// no list; the first load comes from DoShow. alive_ holds the pointer to this window that the
// queue callbacks look at before they touch it.
TfrmExportarMovimentoFila::TfrmExportarMovimentoFila(QWidget *owner)
    : TClsCustomDialog(owner), alive_(std::make_shared<QPointer<TfrmExportarMovimentoFila>>(this))
{
    SetName(QStringLiteral("frmExportarMovimentoFila"));
    SetCaption(QStringLiteral("Exportar Movimento"));
    auto *layout = new QVBoxLayout(pnArea);
    pnlSelecao = new QWidget(pnArea);
    auto *selection = new QVBoxLayout(pnlSelecao);
    selection->setContentsMargins(0, 0, 0, 0);
    auto *dateRow = new QHBoxLayout;
    dateRow->addWidget(new QLabel(QStringLiteral("Referência:"), pnlSelecao));
    edtDataRef = new TOrvDateEdit(pnlSelecao);
    edtDataRef->SetDateRequired(true);
    dateRow->addWidget(edtDataRef);
    lblMes = new QLabel(pnlSelecao);
    dateRow->addWidget(lblMes, 1);
    chbMarcarDesmarcar = new QCheckBox(QStringLiteral("Marcar/Desmarcar todos"), pnlSelecao);
    dateRow->addWidget(chbMarcarDesmarcar);
    selection->addLayout(dateRow);
    ListEmpresas = new QTreeWidget(pnlSelecao);
    ListEmpresas->setObjectName(QStringLiteral("ListEmpresas"));
    ListEmpresas->setRootIsDecorated(false);
    ListEmpresas->setAllColumnsShowFocus(true);
    ListEmpresas->setHeaderLabels({QString(), QStringLiteral("Protocolo Nº"), QStringLiteral("Código"),
                                   QStringLiteral("Razão Social / Nome"), QString()});
    ListEmpresas->headerItem()->setTextAlignment(kMovProtocolo, Qt::AlignRight | Qt::AlignVCenter);
    ListEmpresas->setColumnWidth(kMovMarca, 27);
    ListEmpresas->setColumnWidth(kMovProtocolo, 75);
    ListEmpresas->setColumnWidth(kMovCodigo, 100);
    ListEmpresas->setColumnWidth(kMovNome, 420);
    // The client's ID travels as text in this hidden column. Exportar reads it back from there, so
    // the column can be hidden but not dropped.
    ListEmpresas->setColumnHidden(kMovClienteId, true);
    selection->addWidget(ListEmpresas, 1);
    layout->addWidget(pnlSelecao, 2);
    memAviso = new QPlainTextEdit(pnArea);
    memAviso->setReadOnly(true);
    memAviso->setMaximumHeight(60);
    memAviso->setVisible(false);
    layout->addWidget(memAviso);
    chbCiente = new QCheckBox(
        QStringLiteral("Li o aviso acima e estou ciente que devo entrar em contato com o cliente para notificá-lo."), pnArea);
    chbCiente->setVisible(false);
    layout->addWidget(chbCiente);
    // The progress grid: its header and room for eight rows.
    hdrUpload = new TUploadGridHeader({{QStringLiteral("Protocolo Nº"), 75, false},
                                       {QStringLiteral("Código"), 60, false},
                                       {QStringLiteral("Razão Social / Nome"), 240, false},
                                       {QStringLiteral("Progresso Upload"), 300, false}},
                                      pnArea);
    hdrUpload->setObjectName(QStringLiteral("hdrUpload"));
    layout->addWidget(hdrUpload);
    scroll = new TUploadRowsArea(hdrUpload, kMovUploadRowHeight, kMovUploadRows, pnArea);
    scroll->setObjectName(QStringLiteral("grdUpload"));
    layout->addWidget(scroll);
    // rows_ is still empty here, so the header and the rows area start out hidden.
    ShowProgress();
    // The context menu is made from the area's own actions, so whatever is added with addAction
    // below becomes an entry, in the order of the calls.
    scroll->setContextMenuPolicy(Qt::ActionsContextMenu);
    OpenMenuByKeys(scroll);
    const auto addGuardedItem = [&](const QString &text, void (TfrmExportarMovimentoFila::*slot)()) {
        auto *action = new QAction(text, scroll);
        scroll->addAction(action);
        ConnectGuarded(action, &QAction::triggered, this, slot);
    };
    addGuardedItem(QStringLiteral("Cancelar envios"), &TfrmExportarMovimentoFila::CancelarEnvios);
    addGuardedItem(QStringLiteral("Limpar exportações completadas"), &TfrmExportarMovimentoFila::LimparCompletados);
    addGuardedItem(QStringLiteral("Exportar novamente os movimentos que falharam"),
                   &TfrmExportarMovimentoFila::ExportarFalhas);

    btnExportar = btnOK;
    btnExportar->setText(QStringLiteral("&Exportar web"));
    btnCancel->setText(QStringLiteral("&Fechar"));
    ConnectGuarded(btnExportar, &QAbstractButton::clicked, this, &TfrmExportarMovimentoFila::Exportar);
    ConnectGuarded(btnCancel, &QAbstractButton::clicked, this, [this] { close(); });
    // dateChanged comes only when the date really changes. DoShow counts on this and calls the
    // slot itself when the date stays the same.
    ConnectGuarded(edtDataRef, &QDateEdit::dateChanged, this, &TfrmExportarMovimentoFila::SetReferenceDate);
    // Acts on the lines listed at this moment. A later LoadList sets its ticks by the remembered
    // client alone and does not look at this box.
    ConnectGuarded(chbMarcarDesmarcar, &QCheckBox::toggled, this, [this](bool on) {
        for (int i = 0; i < ListEmpresas->topLevelItemCount(); ++i)
            ListEmpresas->topLevelItem(i)->setCheckState(kMovMarca, on ? Qt::Checked : Qt::Unchecked);
    });
    // Room for a row of full-length texts beside a failure's reason.
    resize(1000, 560);
    UploadQueue().RecarregaOpcoes();
}

// Queue items can outlive the window and still hold its callback. Clearing the shared pointer here
// makes the callback see a closed window before the members, such as rows_, are destroyed.
TfrmExportarMovimentoFila::~TfrmExportarMovimentoFila() { *alive_ = nullptr; }

// Hand-over mode swaps the selection for the notice and returns early, so it loads no list and
// leaves the working date of the data module alone. Month mode goes on to find its starting date
// and fill the list.
void TfrmExportarMovimentoFila::DoShow()
{
    TClsCustomDialog::DoShow();
    if (handOver_) {
        pnlSelecao->setVisible(false);
        btnExportar->setVisible(false);
        memAviso->setVisible(true);
        // The acknowledgement box appears under the same condition, notify_, under which
        // CloseQuery demands its tick; a change to one needs the other, or the window could not be
        // closed.
        chbCiente->setVisible(notify_);
        memAviso->setPlainText(notify_ ? QStringLiteral("Atenção!\nApós a exportação do e-Protocolo, entre em contato "
                                                        "com o cliente para notificar a alteração do e-Protocolo.")
                                       : QStringLiteral("Atenção!\nAguarde até completar 100% do envio, se caso ocorrer "
                                                        "o erro de conexão, teste se sua máquina está com acesso a internte."));
        // Without the selection area the window is only as high as the notice and the progress grid.
        resize(width(), sizeHint().height());
        return;
    }
    QDate date = QDate::currentDate();
    if (ClsDBDataModule) {
        // Read before the date is set, because setting the date loads the list, and LoadList ticks
        // the lines of this client.
        rememberedClient_ = ClsDBDataModule->GetParam(QStringLiteral("APELIDO")).toInt();
        QDate stored;
        // The stored date replaces today's only when it can be read and is valid.
        if (TryStrToDate(ClsDBDataModule->GetParam(QStringLiteral("DATA_REFERENCIA")), stored) && stored.isValid())
            date = stored;
    }
    // setDate sends no signal when the editor already holds the date. Without the direct call
    // below, a stored date equal to the one in the editor would leave the list empty and the month
    // label blank.
    const bool same = edtDataRef->date() == date;
    edtDataRef->setDate(date);
    if (same)
        SetReferenceDate(date);
}

// Needs a valid date, since its month picks the entry of kMonths: 15/03/2024 gives "Março de
// 2024". The date goes to the data module before the list is loaded.
void TfrmExportarMovimentoFila::SetReferenceDate(const QDate &date)
{
    if (ClsDBDataModule && ClsDBDataModule->CmSQLGlobals())
        ClsDBDataModule->CmSQLGlobals()->DataAtual().SetData(date);
    lblMes->setText(QString::fromUtf8(kMonths[date.month() - 1]) + QStringLiteral(" de ") + QString::number(date.year()));
    LoadList();
}

// Rebuilds the list for the year and month in the editor; the day plays no part. Ticks the user
// made are lost, because the lines are created anew. Without a data module the list stays empty.
void TfrmExportarMovimentoFila::LoadList()
{
    ListEmpresas->clear();
    if (!ClsDBDataModule)
        return;
    const QDate date = edtDataRef->date();
    // Declared before the statement that uses it, so that when a read fails the statement is
    // destroyed first and the transaction after it.
    TOrvIBTransaction transaction;
    transaction.SetDefaultDatabase(ClsDBDataModule->dbMain());
    transaction.SetParams(ReadCommittedParams());
    transaction.StartTransaction();
    TCmIBSQL sql;
    sql.SetDatabase(ClsDBDataModule->dbMain());
    sql.SetTransaction(&transaction);
    sql.SetSQL(QStringLiteral(" select distinct C.ID, C.CODIGO, C.NOME, P.ANOREFERENCIA, P.MESREFERENCIA, P.ID as "
                              "PROTOCOLOID  from PROTOCOLO P  left outer join CLIENTE C on ( C.ID = P.CLIENTEID )  where "
                              " P.ANOREFERENCIA = :ANOREFERENCIA and  P.MESREFERENCIA = :MESREFERENCIA  order by  C.NOME, "
                              "P.ID desc"));
    sql.ParamByName(QStringLiteral("ANOREFERENCIA")).SetAsInteger(date.year());
    sql.ParamByName(QStringLiteral("MESREFERENCIA")).SetAsInteger(date.month());
    sql.ExecQuery();
    int top = 0;
    // The list takes the month's clients at once: one insertion, not one per client.
    QList<QTreeWidgetItem *> items;
    auto unlisted = qScopeGuard([&items] { qDeleteAll(items); }); // a failed read lists nothing
    while (!sql.Eof()) {
        const int clientId = sql.FieldByName(QStringLiteral("ID")).AsInteger();
        auto *item = new QTreeWidgetItem({QString(), sql.FieldByName(QStringLiteral("PROTOCOLOID")).AsString(),
                                          sql.FieldByName(QStringLiteral("CODIGO")).AsString(),
                                          sql.FieldByName(QStringLiteral("NOME")).AsString(), QString::number(clientId)});
        item->setTextAlignment(kMovProtocolo, Qt::AlignRight | Qt::AlignVCenter);
        // Zero stands for no remembered client, which is also what toInt gives for a text that is
        // not a number, so a line whose client ID is 0 is not ticked by it.
        const bool remembered = rememberedClient_ > 0 && clientId == rememberedClient_;
        item->setCheckState(kMovMarca, remembered ? Qt::Checked : Qt::Unchecked);
        if (remembered) {
            QFont bold = item->font(0);
            bold.setBold(true);
            for (int c = 0; c < ListEmpresas->columnCount(); ++c)
                item->setFont(c, bold);
            // top counts the remembered lines placed so far, which keeps them in query order ahead
            // of the rest. With R remembered, the rows A, R9, R4, B end up as R9, R4, A, B.
            items.insert(top++, item);
        } else {
            items.append(item);
        }
        sql.Next();
    }
    ListEmpresas->addTopLevelItems(items);
    // The tree owns the items from here on. Without the dismissal the guard would delete the lines
    // just listed.
    unlisted.dismiss();
    sql.Close();
    transaction.Commit();
}

// The row keeps the index the queue returned, even a negative one, which it shows as a portal that
// is not configured. Row and key are appended together so that the same position in rows_ and
// keys_ means the same upload.
void TfrmExportarMovimentoFila::AddUpload(int year, int month, int protocolId, const QString &codigo,
                                          const QString &nome, int clienteId, const QString &referencia)
{
    IUploadQueue &queue = UploadQueue();
    const int index = queue.AdicionaProtocolo(referencia, codigo, protocolId, clienteId, nome);
    auto *row = new TUploadRowView(queue, index, {QString::number(protocolId), codigo, nome}, this);
    scroll->AddRow(row);
    rows_ << row;
    keys_ << TRowKey{year, month, protocolId};
    ShowProgress();
    if (TUpload *item = queue.UploadItem(index)) {
        // The item gets a weak reference, so its callback does not keep the shared pointer alive.
        // lock() fails once the window's members are gone, and the inner pointer is null once its
        // destructor has begun.
        std::weak_ptr<QPointer<TfrmExportarMovimentoFila>> alive = alive_;
        item->OnAlteracao = [alive](TUpload *) {
            const auto window = alive.lock();
            if (window && *window)
                InvokeGuarded(window->data(), &TfrmExportarMovimentoFila::ItemChanged);
        };
    }
}

// Each call queues one protocol at once, and notify_ keeps the value of the latest call. The
// reference is the first of the month without leading zeros: month 3 of 2024 gives "1/3/2024",
// whereas Exportar passes the editor's own day, as in "15/03/2024".
void TfrmExportarMovimentoFila::EnqueueMovementUpload(int year, int month, bool notify, const QString &nome,
                                                      const QString &codigo, int clienteId, int protocoloId)
{
    handOver_ = true;
    notify_ = notify;
    AddUpload(year, month, protocoloId, codigo, nome, clienteId,
              QStringLiteral("1/%1/%2").arg(month).arg(year));
}

void TfrmExportarMovimentoFila::Exportar()
{
    btnExportar->setEnabled(false);
    const QDate date = edtDataRef->date();
    for (int i = 0; i < ListEmpresas->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = ListEmpresas->topLevelItem(i);
        if (item->checkState(kMovMarca) != Qt::Checked)
            continue;
        const int protocolId = item->text(kMovProtocolo).toInt();
        bool queued = false;
        // Exportar can be pressed again with the same ticks, so a protocol that already has a row
        // for this year and month is passed over. Once LimparCompletados has removed its key, it
        // can be queued again.
        for (const TRowKey &key : keys_)
            queued = queued || (key.year == date.year() && key.month == date.month() && key.protocol == protocolId);
        if (!queued)
            AddUpload(date.year(), date.month(), protocolId, item->text(kMovCodigo), item->text(kMovNome),
                      item->text(kMovClienteId).toInt(), date.toString(QStringLiteral("dd/MM/yyyy")));
    }
    btnExportar->setEnabled(true);
}

// The callback does not say which row changed, so every row reads its own item anew.
void TfrmExportarMovimentoFila::ItemChanged()
{
    for (TUploadRowView *row : rows_)
        row->Refresh();
}

void TfrmExportarMovimentoFila::CancelarEnvios()
{
    // The call carries no row or index, so it is not limited to the uploads shown in this window.
    UploadQueue().CancelaPendentes();
    ItemChanged();
}

void TfrmExportarMovimentoFila::LimparCompletados()
{
    // Runs from the end so that a removal does not shift the positions still to be visited. The
    // rows that stay keep working, because Index() is their place in the queue and not in rows_.
    for (qsizetype i = rows_.size() - 1; i >= 0; --i) {
        const TUpload *item = UploadQueue().UploadItem(rows_.at(i)->Index());
        if (item && item->Status.Concluido && item->Status.Enviado) {
            delete rows_.takeAt(i);
            keys_.removeAt(i);
        }
    }
    ShowProgress();
}

void TfrmExportarMovimentoFila::ShowProgress()
{
    // The progress grid shows once a protocol is queued and hides when its rows are cleared.
    hdrUpload->setVisible(!rows_.isEmpty());
    scroll->setVisible(!rows_.isEmpty());
}

// Picks the items that are concluded but neither sent nor being sent, the same test by which
// TUploadRowView paints a status red. No new item is queued: the old one is set back, so its row
// and key stay as they are.
void TfrmExportarMovimentoFila::ExportarFalhas()
{
    for (TUploadRowView *row : rows_) {
        TUpload *item = UploadQueue().UploadItem(row->Index());
        if (!item || !item->Status.Concluido || item->Status.Enviado || item->Status.Enviando)
            continue;
        item->SetMaximo(0);
        item->SetPosicao(0);
        // Cleared last, when the counters are already at zero, so an item is not marked unfinished
        // while it still shows its old progress.
        item->Status.Concluido = false;
    }
    ItemChanged();
}

// Pending uploads refuse the closing first, in both modes; then a hand-over with notify_ needs its
// acknowledgement. Only month mode stores the reference date, in the dd/MM/yyyy form that DoShow
// reads back, and the base class has the last word.
bool TfrmExportarMovimentoFila::CloseQuery()
{
    if (UploadQueue().HaPendentes()) {
        ShowMessageBox(QStringLiteral("ATENÇÃO!"),
                       UploadCloseRefusalText(QStringLiteral("movimento")),
                       BoxIcon::Warning);
        return false;
    }
    if (handOver_ && notify_ && !chbCiente->isChecked()) {
        ShowMessageBox(QStringLiteral("Atenção!"),
                       QStringLiteral("Para fechar a tela é necessário declarar ter lido a mensagem acima."), BoxIcon::Error);
        return false;
    }
    if (!handOver_ && ClsDBDataModule)
        ClsDBDataModule->SetParam(QStringLiteral("DATA_REFERENCIA"), edtDataRef->date().toString(QStringLiteral("dd/MM/yyyy")));
    return TClsCustomDialog::CloseQuery();
}

} // namespace tarvix
