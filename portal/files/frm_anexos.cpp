/*
 * Runs the file manager window: the folder tree, the files of the chosen folder for the chosen
 * client, and the uploads to the portal. MontarArvore reads the folders into tree_ and
 * ListarArquivos the files into files_, while the widgets carry only IDs and indexes that lead
 * back to those lists. Folder and file changes go through TFolderStore or TFileStore in the one
 * transaction_, are logged in it, and are then committed retaining or rolled back. Choosing
 * another client or folder lists the files again, but only after DoShow has set treeReady_.
 */
#include "portal/files/frm_anexos.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "controls/areas/flow_layout.h"
#include "controls/buttons/cm_button.h"
#include "controls/edits/tavin_custom.h"
#include "controls/labels/cm_panel.h"
#include "framework/app/guarded_slots.h"
#include "framework/data/cm_dataset.h"
#include "framework/data/cm_query.h"
#include "framework/data/cm_sql_globals.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/data/transaction_params.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/ui/orvmessage.h"
#include "forms/data/reload_offer.h"
#include "forms/nav/nav_db_form.h"
#include "framework/ui/window_messages.h"
#include "platform/core/exception_message.h"
#include "platform/core/exceptions.h"
#include "platform/data/fields.h"
#include "portal/files/file_sql.h"
#include "registry/core/portal_sync_seam.h"
#include "portal/files/file_choice.h"
#include "portal/files/file_dialogs.h"
#include "portal/files/file_receipt.h"
#include "portal/files/file_store.h"
#include "portal/files/file_upload_panel.h"
#include "forms/data/find_seam.h"
#include "portal/files/folder_icons.h"
#include "portal/files/frm_anexo_arquivo.h"
#include "portal/files/portal_file_deleter.h"
#include "portal/files/window_placement.h"
#include "portal/invoices/frm_envio_lote_fatura.h"
#include "portal/invoices/frm_visualizar_lote_fatura.h"
#include "portal/sync/portal_sync_hooks.h"
#include "portal/sync/sync_state.h"
#include "portal/sync/sync_threads.h"
#include "registry/attachments/attachment_store.h"
#include "registry/core/dm_common.h"
#include "registry/core/dm_tarvix.h"
#include "registry/core/upload_queue.h"

namespace tarvix {

namespace {

const QString kScreen = QStringLiteral("Gerenciador de Arquivos");
const QString kForm = QStringLiteral("frmAnexos");
// Data kept on the items. A folder item holds the folder's ID (0 for the root) and its index in
// tree_ (-1 for the root); a file item holds the file's ID under the same first role, and whether
// it was viewed under kViewedRole.
constexpr int kFolderRole = Qt::UserRole;
constexpr int kIndexRole = Qt::UserRole + 1;
constexpr int kViewedRole = Qt::UserRole + 2;
// Used twice by ExcluirPasta: for the check before the question, and when Delete refuses after it.
const QString kPastaEmUso =
    QStringLiteral("Esta pasta especificada já possui arquivo anexado ou uma subpasta, não pode ser excluída.");

// The folder tree: folders are dragged inside it only.
class TFolderTree : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;
    // Both callbacks get folder IDs, 0 for the root. The tree holds no rules of its own; the
    // window sets the two and decides.
    std::function<bool(int dragged, int target)> CanDrop;
    std::function<void(int dragged, int target)> Drop;

protected:
    // Pressing the mouse on an item makes it current, so the current item is the one being
    // dragged. 0 stands for the root as well as for no item, and neither can be moved.
    int draggedId() const
    {
        const QTreeWidgetItem *item = currentItem();
        return item ? item->data(0, kFolderRole).toInt() : 0;
    }
    // Judged at each move, so the cursor shows a refusal before the button is released. Checking
    // the source keeps desktop files and drags from other widgets out of the tree.
    void dragMoveEvent(QDragMoveEvent *event) override
    {
        const QTreeWidgetItem *target = itemAt(event->position().toPoint());
        if (event->source() == this && target && CanDrop && CanDrop(draggedId(), target->data(0, kFolderRole).toInt()))
            event->acceptProposedAction();
        else
            event->ignore();
    }
    void dropEvent(QDropEvent *event) override
    {
        const QTreeWidgetItem *target = itemAt(event->position().toPoint());
        event->ignore();  // the tree is rebuilt from the database, not moved by the view
        // The target's ID is read before Drop is entered, because a successful move rebuilds the
        // tree and deletes the item behind the pointer.
        if (event->source() == this && target && Drop)
            Drop(draggedId(), target->data(0, kFolderRole).toInt());
    }
};

// The file list takes files dropped from the desktop.
class TFileDropList : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;
    // Gets the local paths of one drop together, so that several PDFs can become one file.
    std::function<void(const QStringList &)> Dropped;

protected:
    void dragEnterEvent(QDragEnterEvent *event) override
    {
        if (event->mimeData()->hasUrls())
            event->acceptProposedAction();
    }
    // Needed besides dragEnterEvent: the base view applies its own item rules at each move and
    // would refuse files from the desktop.
    void dragMoveEvent(QDragMoveEvent *event) override
    {
        if (event->mimeData()->hasUrls())
            event->acceptProposedAction();
    }
    void dropEvent(QDropEvent *event) override
    {
        QStringList paths;
        // Addresses that are not local files, such as a link dragged from a browser, are left out;
        // when nothing remains, Dropped is not called.
        for (const QUrl &url : event->mimeData()->urls())
            if (url.isLocalFile())
                paths << url.toLocalFile();
        event->acceptProposedAction();
        if (Dropped && !paths.isEmpty())
            Dropped(paths);
    }
};

TCmButton *toolButton(QWidget *parent, const QString &text)
{
    auto *button = new TCmButton(parent);
    button->setText(text);
    return button;
}

// Gives 0 without a data module or SQL globals, so callers need no check of their own.
int currentUserId()
{
    return ClsDBDataModule && ClsDBDataModule->CmSQLGlobals() ? ClsDBDataModule->CmSQLGlobals()->UsuarioID() : 0;
}

} // namespace

// Builds and wires the whole window and reads the portal options. Clients, folders and files wait
// for DoShow.
TfrmAnexos::TfrmAnexos(QWidget *owner) : TClsCustomDialog(owner)
{
    SetName(kForm);
    SetCaption(QStringLiteral("Gerenciador de Arquivos"));
    transaction_ = new TOrvIBTransaction(this);
    // Read committed lets a reload after a refused change see what the other workstation has
    // committed, although this window keeps the same transaction going by committing retaining.
    transaction_->SetParams(ReadCommittedParams());
    if (ClsDBDataModule)
        transaction_->SetDefaultDatabase(ClsDBDataModule->dbMain());

    auto *layout = new QVBoxLayout(pnArea);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Cliente"), pnArea));
    CLIENTE_LKP = new TCmQuery(this);
    CLIENTE_LKP->SetName(QStringLiteral("CLIENTE_LKP"));
    // Deactivated clients are left out, so they cannot be chosen here, and SetClient does not find
    // one that was remembered from an earlier session.
    CLIENTE_LKP->SetSQL(QStringLiteral("select ID, CODIGO, NOME, CNPJ_CPF, ENDERECO, NUMERO, COMPLEMENTO, BAIRRO, CIDADE, "
                                       "UF, CEP from CLIENTE where DESATIVACAO_DATA is null order by CODIGO"));
    if (ClsDBDataModule)
        CLIENTE_LKP->SetDatabase(ClsDBDataModule->dbMain());
    CLIENTE_LKP->SetTransaction(transaction_);
    edtKeySelector = new TCmTavinEdit(pnArea);
    edtKeySelector->setObjectName(QStringLiteral("edtKeySelector"));
    edtKeySelector->setMaxLength(8);
    edtKeySelector->setFixedWidth(90);
    edtKeySelector->SetLookUpDataSet(CLIENTE_LKP);
    edtKeySelector->SetLookUpKeyField(QStringLiteral("CODIGO"));
    edtKeySelector->SetLookUpShowFields(
        ClientLookupFields());
    edtKeySelector->SetLookUpResultField(QStringLiteral("NOME"));
    edtKeySelector->SetLookUpCaption(QStringLiteral("Pesquisa Clientes"));
    top->addWidget(edtKeySelector);
    bbtSelector = toolButton(pnArea, QStringLiteral("..."));
    bbtSelector->setFixedWidth(28);
    top->addWidget(bbtSelector);
    lblSelectorDesc = new QLabel(pnArea);
    lblSelectorDesc->setMinimumWidth(200);
    top->addWidget(lblSelectorDesc, 1);
    btnEnviarLote = toolButton(pnArea, QStringLiteral("Iniciar envio lote de [ 0 ] fatura(s)"));
    // Stays hidden until ContarLotePendente finds pending invoices.
    btnEnviarLote->setVisible(false);
    top->addWidget(btnEnviarLote);
    btnConfirmacaoLeitura = toolButton(pnArea, QStringLiteral("Confirmação de Leitura"));
    top->addWidget(btnConfirmacaoLeitura);
    layout->addLayout(top);

    auto *split = new QSplitter(Qt::Horizontal, pnArea);
    auto *left = new QWidget(split);
    left->setObjectName(QStringLiteral("pnlPastas"));
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    // The button rows wrap when the pane is narrower than they are.
    auto *folderButtons = new TFlowLayout;
    spdNovaPasta = toolButton(left, QStringLiteral("Adicionar pasta"));
    spdRenomearPasta = toolButton(left, QStringLiteral("Editar pasta"));
    spdDeletePasta = toolButton(left, QStringLiteral("Excluir pasta"));
    spdVoltar = toolButton(left, QStringLiteral("Voltar"));
    for (TCmButton *button : {spdNovaPasta, spdRenomearPasta, spdDeletePasta, spdVoltar})
        folderButtons->addWidget(button);
    leftLayout->addLayout(folderButtons);
    auto *protectButtons = new TFlowLayout;
    spdProtegerPasta = toolButton(left, QStringLiteral("Proteger Pasta"));
    spdDesprotegerPasta = toolButton(left, QStringLiteral("Desproteger Pasta"));
    protectButtons->addWidget(spdProtegerPasta);
    protectButtons->addWidget(spdDesprotegerPasta);
    leftLayout->addLayout(protectButtons);
    auto *tree = new TFolderTree(left);
    CmTreeView = tree;
    CmTreeView->setHeaderHidden(true);
    CmTreeView->setDragEnabled(true);
    CmTreeView->setAcceptDrops(true);
    CmTreeView->setDragDropMode(QAbstractItemView::InternalMove);
    leftLayout->addWidget(CmTreeView, 1);
    lblNota = new QLabel(left);
    lblNota->setWordWrap(true);
    lblNota->setText(QStringLiteral("Para esconder a pasta de seus clientes, adicione um asterisco (*) no final do nome da "
                                    "pasta. Exemplo: Documentos internos*"));
    leftLayout->addWidget(lblNota);

    auto *right = new QWidget(split);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    edtPastaAtiva = new QLineEdit(right);
    edtPastaAtiva->setReadOnly(true);
    rightLayout->addWidget(edtPastaAtiva);
    pnlPastaProtegida = new QLabel(QStringLiteral(" ATENÇÃO! Esta pasta foi protegida por um supervisor."), right);
    pnlPastaProtegida->setStyleSheet(QStringLiteral("background: #c00000; color: white; font-weight: bold"));
    pnlPastaProtegida->setVisible(false);
    rightLayout->addWidget(pnlPastaProtegida);
    auto *fileButtons = new TFlowLayout;
    spdNovoArquivo = toolButton(right, QStringLiteral("Adicionar arquivo"));
    spdEditarArquivo = toolButton(right, QStringLiteral("Editar informações arquivo"));
    spdApagarArquivo = toolButton(right, QStringLiteral("Excluir arquivo"));
    chbVisualizarExpirados = new QCheckBox(QStringLiteral("Visualizar arquivos expirados "), right);
    for (TCmButton *button : {spdNovoArquivo, spdEditarArquivo, spdApagarArquivo})
        fileButtons->addWidget(button);
    fileButtons->addStretch();
    fileButtons->addWidget(chbVisualizarExpirados);
    rightLayout->addLayout(fileButtons);
    auto *list = new TFileDropList(right);
    FolderFilesListView = list;
    FolderFilesListView->setRootIsDecorated(false);
    FolderFilesListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FolderFilesListView->setAcceptDrops(true);
    FolderFilesListView->setHeaderLabels({QStringLiteral("Descrição"), QStringLiteral("Publicado"),
                                          QStringLiteral("Expiração"), QStringLiteral("Tamanho"),
                                          QStringLiteral("Visualizado por"), QStringLiteral("Visualizado em"),
                                          QStringLiteral("Notificado em")});
    // One width for each header label, seven in all. A new column needs an entry here, a larger
    // loop bound and a higher limit in OrdenarPorColuna.
    const int widths[] = {200, 70, 70, 70, 100, 115, 250};
    for (int c = 0; c < 7; ++c)
        FolderFilesListView->setColumnWidth(c, widths[c]);
    FolderFilesListView->header()->setSectionsClickable(true);
    // The context menu consists of the actions that addGuardedItem adds to the list further down,
    // in the order they are added.
    FolderFilesListView->setContextMenuPolicy(Qt::ActionsContextMenu);
    rightLayout->addWidget(FolderFilesListView, 1);
    split->addWidget(left);
    split->addWidget(right);
    split->setStretchFactor(1, 3);
    // The folders take what their buttons need when wrapped; the files list shows every column.
    split->setSizes({180, 920});

    auto *vertical = new QSplitter(Qt::Vertical, pnArea);
    vertical->addWidget(split);
    auto *bottom = new QWidget(vertical);
    bottom->setObjectName(QStringLiteral("CmPanel3"));
    auto *bottomLayout = new QVBoxLayout(bottom);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    Uploads = new TFileUploadPanel({QStringLiteral("Código"), QStringLiteral("Arquivo"), QStringLiteral("Tamanho"),
                                    QStringLiteral("Progresso Upload")},
                                   bottom);
    bottomLayout->addWidget(Uploads, 1);
    auto *syncRow = new QHBoxLayout;
    btnSincronizar = toolButton(bottom, QStringLiteral("Sincronizar web site"));
    lblSincronizando = new QLabel(QStringLiteral("Sincronizando..."), bottom);
    lblSincronizando->setVisible(false);
    lblUltimaSinc = new QLabel(kNoSyncCaption, bottom);
    syncRow->addWidget(btnSincronizar);
    syncRow->addWidget(lblSincronizando);
    syncRow->addStretch(1);
    syncRow->addWidget(lblUltimaSinc);
    bottomLayout->addLayout(syncRow);
    vertical->addWidget(bottom);
    // The file list takes what the window grows or shrinks; the uploads pane keeps its height
    // until the splitter moves, and shows as many whole rows as that height holds.
    vertical->setStretchFactor(0, 1);
    vertical->setStretchFactor(1, 0);
    vertical->setCollapsible(1, false);
    ConnectGuarded(vertical, &QSplitter::splitterMoved, Uploads, &TFileUploadPanel::FitVisibleRows);
    layout->addWidget(vertical, 1);
    // Only refreshes the elapsed time shown during a synchronization; SyncMessage starts and stops
    // it.
    animation_ = new QTimer(this);
    animation_->setInterval(75);

    // There is nothing to confirm at the end, since each change is committed when it is made; the
    // remaining button just closes the window.
    btnOK->setVisible(false);
    btnCancel->setText(QStringLiteral("&Fechar"));
    ConnectGuarded(btnCancel, &QAbstractButton::clicked, this, [this] { Close(); });

    // Makes one entry of the file list's context menu and returns its action, so that
    // HabilitarItensArquivo can enable or disable it later.
    const auto addGuardedItem = [&](const QString &text, std::function<void()> run) {
        auto *action = new QAction(text, FolderFilesListView);
        FolderFilesListView->addAction(action);
        ConnectGuarded(action, &QAction::triggered, this, std::move(run));
        return action;
    };
    // The empty description is what makes SolicitarArquivo add a file rather than edit one.
    mnuAdicionarArquivo = addGuardedItem(QStringLiteral("Adicionar arquivo..."), [this] { SolicitarArquivo({}, {}); });
    mnuEditarArquivo = addGuardedItem(QStringLiteral("Editar informações arquivo..."), [this] { EditarSelecionado(); });
    mnuExcluirArquivo = addGuardedItem(QStringLiteral("Excluir arquivo"), [this] { ExcluirSelecionados(); });
    mnuEnviarWeb = addGuardedItem(QStringLiteral("Enviar arquivo para web"), [this] { EnviarSelecionados(); });
    mnuCopiarEndereco = addGuardedItem(QStringLiteral("Copiar endereço para visualizar/assinar Arquivo"), [this] {
        const QString url = GerarEnderecoArquivo();
        // When no address could be made, the clipboard keeps what it held.
        if (!url.isEmpty())
            QApplication::clipboard()->setText(url);
    });
    mnuAbrirArquivo = addGuardedItem(QStringLiteral("Abrir arquivo..."), [this] { AbrirArquivo(); });
    mnuRestaurarArquivo = addGuardedItem(QStringLiteral("Restaurar arquivo..."), [this] {
        const QList<int> ids = SelectedFileIds();
        if (ids.size() != 1 || !PodeGerenciarArquivos())
            return;
        // Copies the name out of files_ instead of keeping a pointer to the entry: the window goes
        // on handling messages while the save dialog is open, and a synchronization that ends
        // meanwhile lists the files again and replaces files_.
        const TStoredFile file = [&] {
            for (const TFileItem &item : files_)
                if (item.ID == ids.first())
                    return TStoredFile{item.ID, item.ANEXOID, item.FILENAME + QLatin1Char('.') + item.EXTENSION, 0, 0,
                                       QString()};
            return TStoredFile();
        }();
        const QString target = QFileDialog::getSaveFileName(this, QStringLiteral("Salvar"), file.FileName);
        if (!target.isEmpty())
            RestaurarArquivo(target);
    });
    mnuComprovante =
        addGuardedItem(QStringLiteral("Comprovante de visualização..."), [this] { ComprovanteVisualizacao(); });
    mnuHistorico = addGuardedItem(QStringLiteral("Histório do arquivo..."), [this] {
        const QList<int> ids = SelectedFileIds();
        if (ids.size() == 1)
            ShowRecordHistory(Name(), ids.first());
    });

    ConnectGuarded(bbtSelector, &QAbstractButton::clicked, edtKeySelector, [this] { edtKeySelector->CtrlEnter(); });
    // After the find window (chosen or not) and after a typed code, the selector's client is the window's.
    edtKeySelector->OnCloseDialog = [this](TCmTavinCustom *) { ChooseCurrentClient(); };
    edtKeySelector->OnExit = [this](TCmTavinCustom *) { ChooseTypedClient(); };
    ConnectGuarded(CmTreeView, &QTreeWidget::currentItemChanged, this, [this] { NodeChanged(); });
    ConnectGuarded(FolderFilesListView, &QTreeWidget::itemSelectionChanged, this, &TfrmAnexos::HabilitarItensArquivo);
    ConnectGuarded(spdNovaPasta, &QAbstractButton::clicked, this, &TfrmAnexos::NovaPasta);
    ConnectGuarded(spdRenomearPasta, &QAbstractButton::clicked, this, &TfrmAnexos::RenomearPasta);
    ConnectGuarded(spdDeletePasta, &QAbstractButton::clicked, this, &TfrmAnexos::ExcluirPasta);
    ConnectGuarded(spdProtegerPasta, &QAbstractButton::clicked, this, &TfrmAnexos::ProtegerPasta);
    ConnectGuarded(spdDesprotegerPasta, &QAbstractButton::clicked, this, &TfrmAnexos::DesprotegerPasta);
    // Goes up to the parent folder; on the root, which has no parent, it does nothing. The change
    // of the current item then lists the files through NodeChanged.
    ConnectGuarded(spdVoltar, &QAbstractButton::clicked, this, [this] {
        if (QTreeWidgetItem *node = SelectedNode(); node && node->parent())
            CmTreeView->setCurrentItem(node->parent());
    });
    ConnectGuarded(spdNovoArquivo, &QAbstractButton::clicked, this, [this] { SolicitarArquivo({}, {}); });
    ConnectGuarded(spdEditarArquivo, &QAbstractButton::clicked, this, &TfrmAnexos::EditarSelecionado);
    ConnectGuarded(spdApagarArquivo, &QAbstractButton::clicked, this, &TfrmAnexos::ExcluirSelecionados);
    ConnectGuarded(chbVisualizarExpirados, &QCheckBox::toggled, this, [this] { ListarArquivos(); });
    ConnectGuarded(FolderFilesListView->header(), &QHeaderView::sectionClicked, this, &TfrmAnexos::OrdenarPorColuna);
    ConnectGuarded(btnSincronizar, &QAbstractButton::clicked, this, [this] { IniciarSincronizacao(true); });
    ConnectGuarded(btnEnviarLote, &QAbstractButton::clicked, this, &TfrmAnexos::AbrirLoteFaturas);
    ConnectGuarded(btnConfirmacaoLeitura, &QAbstractButton::clicked, this, [this] {
        TFormPtr<TfrmVisualizarLoteFatura> viewer(CreateForm<TfrmVisualizarLoteFatura>(this));
        viewer->ShowModal();
    });
    ConnectGuarded(animation_, &QTimer::timeout, this, [this] {
        // Milliseconds since the synchronization started, shown as minutes and seconds: 125000
        // gives 125000 / 60000 = 2 and 125 % 60 = 5, so "02:05".
        const qint64 elapsed = SyncTickCount() - InicioSincronizacaoArquivos();
        lblSincronizando->setText(QStringLiteral("Sincronizando... %1:%2")
                                      .arg(elapsed / 60000, 2, 10, QLatin1Char('0'))
                                      .arg((elapsed / 1000) % 60, 2, 10, QLatin1Char('0')));
    });
    tree->CanDrop = [this](int dragged, int target) { return CanMoveFolder(dragged, target); };
    tree->Drop = [this](int dragged, int target) { MoverPasta(dragged, target); };
    list->Dropped = [this](const QStringList &paths) { AbrirArquivosSoltos(paths); };
    Uploads->OnUploadFinished = [this] {
        // A finished upload changes the space used on the server, and EnfileirarEnvio decides by
        // this information whether the next file may be queued.
        Uploads->RefreshServerInfo(option_);
        if (btnEnviarLote->isVisible())
            ContarLotePendente();
    };

    // Only greys out the two buttons; MudarProtecaoPasta checks for a supervisor again before it
    // changes anything.
    const bool supervisor = ClsDBDataModule && ClsDBDataModule->CmSQLGlobals()
                            && ClsDBDataModule->CmSQLGlobals()->IsSupervisor();
    spdProtegerPasta->setEnabled(supervisor);
    spdDesprotegerPasta->setEnabled(supervisor);
    InstallPortalFileDeleter();
    UploadQueue().RecarregaOpcoes();
    if (dmTarvix) {
        // Options that cannot be read are reported, but the window still opens, since folders and
        // files can be worked with locally.
        try {
            dmTarvix->ReadOptions(option_);
        } catch (const std::exception &error) {
            ShowMessageBox(QStringLiteral("Atenção"), ExceptionMessage(error), BoxIcon::Warning);
        }
    }
    resize(1100, 720);
}

TfrmAnexos::~TfrmAnexos()
{
    // Holds the last merge of dropped PDFs; AbrirArquivosSoltos removes the one before it whenever
    // it makes a new one.
    if (!mergedTemp_.isEmpty())
        QFile::remove(mergedTemp_);
}

// ---------------------------------------------------------------- life cycle

void TfrmAnexos::FormCreate()
{
    TClsCustomDialog::FormCreate();
    // The keys start with the object names the constructor gives to the upload pane and the folder
    // pane, so a name and its key must be changed together.
    KeepWindowPlacement(this, {QStringLiteral("CmPanel3.Height"), QStringLiteral("pnlPastas.Width")});
}

void TfrmAnexos::DoShow()
{
    TClsCustomDialog::DoShow();
    // The window is filled at its first showing only; showing it again keeps client, folder and
    // list as they are.
    if (opened_)
        return;
    opened_ = true;
    UseFindWindowForLookUp(edtKeySelector);
    // The gates only switch features on. When they cannot be read, the window opens all the same
    // with the values held so far.
    try {
        paidGate_ = ReadFileListPaidGate(transaction_);
        gates_ = ReadInvoicingGates(transaction_);
    } catch (const std::exception &) {
    }
    LoadClients();
    // The workstation's date is a fallback for when the query below fails. The database's date is
    // preferred because the clocks of the workstations may differ; it becomes the publication date
    // of new files and is passed on with each file listing.
    serverDate_ = QDate::currentDate();
    try {
        auto sql = FileStatement(transaction_, QStringLiteral("select current_date as NOW from RDB$DATABASE"));
        sql->ExecQuery();
        serverDate_ = sql->FieldByName(QStringLiteral("NOW")).AsDate();
        sql->Close();
    } catch (const std::exception &) {
    }
    MontarArvore();
    ContarLotePendente();
    if (ClsDBDataModule && ClsDBDataModule->CmSQLGlobals()) {
        // The client that FormClose stored for this user. If that client is not among the active
        // ones, SetClient changes nothing and the first client in code order is taken below.
        const QString stored = ClsDBDataModule->GetParamFor(
            QStringLiteral("APELIDO"), QString::number(currentUserId()), QStringLiteral("8"));
        SetClient(stored.toInt());
    }
    if (ClientId() <= 0 && CLIENTE_LKP->Active() && !CLIENTE_LKP->IsEmpty()) {
        CLIENTE_LKP->First();
        SetClient(CLIENTE_LKP->FieldByName(QStringLiteral("ID"))->AsInteger());
    }
    AtualizarUltimaSincronizacao();
    // Set only now: until here SetClient and NodeChanged skip the listing, so the files are read
    // once, with client, folder, gates and date all known.
    treeReady_ = true;
    ListarArquivos();
    if (!option_.Exportacao.CHAVE_EXP.isEmpty())
        Uploads->RefreshServerInfo(option_);
    IniciarSincronizacao(false);
}

bool TfrmAnexos::CloseQuery()
{
    // Pending uploads keep the window open; the base class is asked only when there are none.
    if (UploadQueue().HaPendentes())
        return false;
    return TClsCustomDialog::CloseQuery();
}

void TfrmAnexos::FormClose(TCloseAction &action)
{
    // Written under the same name, user and "8" that DoShow reads at the next opening.
    if (ClsDBDataModule && ClsDBDataModule->CmSQLGlobals() && ClientId() > 0)
        ClsDBDataModule->SetParamFor(QStringLiteral("APELIDO"), QString::number(ClientId()),
                                     QString::number(currentUserId()), QStringLiteral("8"));
    // Committing retaining leaves a transaction open after each change. Finished changes are
    // already committed, so this rollback ends only what is left open.
    if (transaction_->InTransaction())
        transaction_->Rollback();
    action = caFree;
}

// Closes first, so that a second call reads the clients afresh. The labels are set after opening,
// when the fields can be looked up by name.
void TfrmAnexos::LoadClients()
{
    CLIENTE_LKP->Close();
    CLIENTE_LKP->Open();
    // The find window heads its columns with these.
    const char *const labels[][2] = {{"CODIGO", "Código"},     {"NOME", "Nome"},        {"CNPJ_CPF", "CNPJ/CPF"},
                                     {"ENDERECO", "Endereço"}, {"NUMERO", "Número"},    {"COMPLEMENTO", "Complemento"},
                                     {"BAIRRO", "Bairro"},     {"CIDADE", "Cidade"},    {"UF", "UF"},
                                     {"CEP", "CEP"}};
    // The field names are plain ASCII, but the labels hold accented letters and have to be read as
    // UTF-8.
    for (const auto &label : labels)
        CLIENTE_LKP->FieldByName(QString::fromLatin1(label[0]))->SetDisplayLabel(QString::fromUtf8(label[1]));
}

// Takes the lookup's current row only if its code is the one in the selector; when the two differ,
// the text decides and ChooseTypedClient looks it up.
void TfrmAnexos::ChooseCurrentClient()
{
    // The find window leaves the data set on the chosen row; a cancelled one on the client before.
    if (CLIENTE_LKP->Active() && !CLIENTE_LKP->IsEmpty()
        && CLIENTE_LKP->FieldByName(QStringLiteral("CODIGO"))->AsString() == edtKeySelector->text().trimmed()) {
        SetClient(CLIENTE_LKP->FieldByName(QStringLiteral("ID"))->AsInteger());
        return;
    }
    ChooseTypedClient();
}

// Called when the selector is left and as the fallback of ChooseCurrentClient. An empty, unknown
// or unchanged code ends at the last line, which puts the code of the client shown back into the
// selector. The code is compared again after Locate, so that only an exact match counts.
void TfrmAnexos::ChooseTypedClient()
{
    const QString code = edtKeySelector->text().trimmed();
    if (!code.isEmpty() && code != clientCode_ && CLIENTE_LKP->Active()
        && CLIENTE_LKP->Locate(QStringLiteral("CODIGO"), code)
        && CLIENTE_LKP->FieldByName(QStringLiteral("CODIGO"))->AsString() == code) {
        SetClient(CLIENTE_LKP->FieldByName(QStringLiteral("ID"))->AsInteger());
        return;
    }
    // A code of no active client: the client shown stays.
    edtKeySelector->SetText(clientCode_);
}

// The one place where the window's client changes. Locate also moves CLIENTE_LKP, so ID, code and
// name come from the same row; for an ID it does not find, nothing changes at all.
void TfrmAnexos::SetClient(int clientId)
{
    if (!CLIENTE_LKP->Active() || !CLIENTE_LKP->Locate(QStringLiteral("ID"), clientId))
        return;
    const bool changed = clientId != clientId_;
    clientId_ = clientId;
    clientCode_ = CLIENTE_LKP->FieldByName(QStringLiteral("CODIGO"))->AsString();
    edtKeySelector->SetText(clientCode_);
    lblSelectorDesc->setText(CLIENTE_LKP->FieldByName(QStringLiteral("NOME"))->AsString());
    // Choosing the same client again does not read the files again, and neither does the choice
    // made while DoShow is still filling the window.
    if (changed && treeReady_)
        ListarArquivos();
}

int TfrmAnexos::ClientId() const { return clientId_; }

QString TfrmAnexos::ClientCode() const { return clientCode_; }

// Without a data module nothing is permitted. This window asks for routine 6 before folder changes
// and for routine 8 before work on files.
bool TfrmAnexos::Permitted(int routine, bool dialog) const
{
    if (!ClsDBDataModule)
        return false;
    return ClsDBDataModule->CheckUserPermission(routine, currentUserId(), transaction_, dialog, 8);
}

// Retaining keeps the transaction context alive, which lets CLIENTE_LKP, reading in the same
// transaction, stay open across the changes.
void TfrmAnexos::Commit() { transaction_->CommitRetaining(); }

// Called from catch blocks, so a failure of its own is swallowed; otherwise it would take the
// place of the error being handled.
void TfrmAnexos::Rollback()
{
    try {
        if (transaction_->InTransaction())
            transaction_->RollbackRetaining();
    } catch (const std::exception &) {
    }
}

// Writes in transaction_, so a log row is kept or undone together with the change it describes.
// Call it after the change and before Commit. An empty screen or form stands for this window's
// caption or name.
void TfrmAnexos::Log(const QString &text, int recordId, const QString &screen, const QString &form)
{
    if (ClsDBDataModule)
        ClsDBDataModule->LogUserAction(transaction_, screen.isEmpty() ? Caption() : screen,
                                       form.isEmpty() ? Name() : form, text, recordId);
}

// ---------------------------------------------------------------- tree

void TfrmAnexos::MontarArvore()
{
    // Taken before the tree is cleared; the folder is found again by its ID, as items and indexes
    // do not survive the rebuild.
    const int selected = SelectedFolderId();
    TFolderStore store(transaction_);
    const int user = currentUserId();
    tree_ = BuildFolderTree(store.Load(), [&](int rotina) { return store.AcessoPastaProtegida(user, rotina); });
    // While items are being replaced, no currentItemChanged may reach NodeChanged, which would
    // work on a half-built tree. It is called once at the end instead.
    const QSignalBlocker block(CmTreeView);
    CmTreeView->clear();
    auto *root = new QTreeWidgetItem(CmTreeView, {kFolderRootText});
    root->setData(0, kFolderRole, 0);
    root->setData(0, kIndexRole, -1);
    ShowFolderPicture(root, TFolderAccess::Open);
    QList<QTreeWidgetItem *> nodes;
    for (int i = 0; i < tree_.size(); ++i) {
        const TFolderNode &node = tree_.at(i);
        // A node follows its parent in tree_, so the parent's item already exists. nodes and tree_
        // share their indexes, which is also what kIndexRole stores.
        QTreeWidgetItem *parent = node.Parent < 0 ? root : nodes.at(node.Parent);
        auto *item = new QTreeWidgetItem(parent, {node.Row.TITULO});
        item->setData(0, kFolderRole, node.Row.ID);
        item->setData(0, kIndexRole, i);
        ShowFolderPicture(item, node.Access);
        nodes << item;
    }
    CmTreeView->expandAll();
    // The root is the fallback: if the folder selected before is gone, the window stays on the
    // root.
    CmTreeView->setCurrentItem(root);
    if (selected > 0)
        SelectFolder(selected);
    FitFolderPane();
    // Needed because the signals are still blocked here; it refreshes the path and, once the
    // window is ready, the file list.
    NodeChanged();
}

// The folders' pane widens to its longest name, up to a little over half the window: the files
// list keeps the rest, and a name longer still is read whole in its tooltip.
void TfrmAnexos::FitFolderPane()
{
    QWidget *pane = CmTreeView->parentWidget();
    auto *split = pane ? qobject_cast<QSplitter *>(pane->parentWidget()) : nullptr;
    // Does nothing unless the tree's pane sits directly in a splitter with at least two panes.
    if (!split || split->count() < 2)
        return;
    const QMargins margins = pane->layout() ? pane->layout()->contentsMargins() : QMargins();
    // The cast is needed because QTreeView declares sizeHintForColumn protected, while
    // QAbstractItemView has it public. Frame, scroll bar and margins are added so that the longest
    // name fits beside them.
    const int need = static_cast<const QAbstractItemView *>(CmTreeView)->sizeHintForColumn(0) + 2 * CmTreeView->frameWidth() +
                     CmTreeView->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + margins.left() + margins.right();
    QList<int> sizes = split->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    // Only ever widens. With panes of 180 and 920 the limit is 1100 * 11 / 20 = 605: a need of 300
    // gives 300, a need of 800 gives 605, and a need of 100 leaves 180. The inner max keeps the
    // upper bound from falling below the lower one, which std::clamp requires, when the pane is
    // already wider than the limit.
    const int width = std::clamp(need, sizes.value(0), std::max(sizes.value(0), total * 11 / 20));
    if (width == sizes.value(0))
        return;
    split->setSizes({width, total - width});
}

QTreeWidgetItem *TfrmAnexos::SelectedNode() const { return CmTreeView->currentItem(); }

// Gives -1 for the root and for no node alike; a caller that must tell them apart checks the node
// first, as NovaPasta does.
int TfrmAnexos::NodeIndex(const QTreeWidgetItem *node) const
{
    return node ? node->data(0, kIndexRole).toInt() : -1;
}

int TfrmAnexos::SelectedFolderId() const
{
    const QTreeWidgetItem *node = SelectedNode();
    return node ? node->data(0, kFolderRole).toInt() : 0;
}

// The root and an empty selection count as Open. That grants nothing by itself, because
// PodeGerenciarPasta and PodeGerenciarArquivos also require a folder ID above 0.
TFolderAccess TfrmAnexos::SelectedAccess() const
{
    const int index = NodeIndex(SelectedNode());
    return index >= 0 && index < tree_.size() ? tree_.at(index).Access : TFolderAccess::Open;
}

// Returns false and keeps the current item when no node has the ID. Called after MontarArvore has
// returned, a changed current item runs NodeChanged and so lists the files; inside MontarArvore
// the signals are blocked.
bool TfrmAnexos::SelectFolder(int id)
{
    for (QTreeWidgetItemIterator it(CmTreeView); *it; ++it)
        if ((*it)->data(0, kFolderRole).toInt() == id) {
            CmTreeView->setCurrentItem(*it);
            return true;
        }
    return false;
}

// The path in edtPastaAtiva is more than display: the log texts, the file dialog and the root
// check in SolicitarArquivo read it from there.
void TfrmAnexos::NodeChanged()
{
    const int index = NodeIndex(SelectedNode());
    edtPastaAtiva->setText(FolderPath(tree_, index));
    if (treeReady_)
        ListarArquivos();
}

// Runs at each change of the file selection and, through ListarArquivos, with an emptied list at
// each change of folder. It only greys out controls; the rights to change something are checked
// when the action runs.
void TfrmAnexos::HabilitarItensArquivo()
{
    // A locked folder's files and the folder itself are out of reach; several files at once can
    // be deleted and sent, not edited, opened, restored or shown one by one.
    const bool locked = SelectedAccess() == TFolderAccess::Locked;
    const QList<QTreeWidgetItem *> selected = FolderFilesListView->selectedItems();
    const bool several = selected.size() > 1;
    for (TCmButton *button : {spdNovoArquivo, spdApagarArquivo, spdRenomearPasta, spdDeletePasta})
        button->setEnabled(!locked);
    spdEditarArquivo->setEnabled(!locked && !several);
    for (QAction *action : {mnuEditarArquivo, mnuRestaurarArquivo, mnuAbrirArquivo, mnuHistorico})
        action->setEnabled(!several);
    // The receipt needs exactly one file, and one that was viewed; ListarArquivos left that mark
    // on the row.
    mnuComprovante->setEnabled(selected.size() == 1 && selected.first()->data(0, kViewedRole).toBool());
}

// ---------------------------------------------------------------- folders

bool TfrmAnexos::PodeGerenciarPasta()
{
    // The root is no stored folder, so it cannot be renamed, deleted or protected.
    if (!SelectedNode() || SelectedFolderId() <= 0)
        return false;
    if (!Permitted(6, true))
        return false;
    // Routine 6 alone does not open a locked folder; the user also needs access to that folder's
    // own routine.
    return SelectedAccess() != TFolderAccess::Locked;
}

void TfrmAnexos::NovaPasta()
{
    QTreeWidgetItem *node = SelectedNode();
    if (!node)
        return;
    const int index = NodeIndex(node);
    // The parent's tree level, 0 for the root. It is also the new folder's NIVEL, since NIVEL
    // counts from 0 and tree levels from 1: under a folder of level 2 the new one gets NIVEL 2 and
    // stands at level 3, the deepest allowed, while a parent of level 3 is refused.
    const int level = index < 0 ? 0 : tree_.at(index).Level;
    if (level >= kMaxFolderLevel) {
        ShowMessageBox(QStringLiteral("Adicionar Pastas"),
                       QStringLiteral("O limite de níveis de pastas está limitada para 3 níveis."), BoxIcon::Error);
        return;
    }
    if (!Permitted(6, true))
        return;
    TFormPtr<TfrmAnexoPasta> dialog(CreateForm<TfrmAnexoPasta>(this));
    dialog->SetCaption(QStringLiteral("Adicionar nova pasta"));
    dialog->EdtPasta->setText(QStringLiteral("Nova pasta"));
    dialog->AddMode = true;
    // The names already used in this place go to the dialog before it opens. They come from the
    // tree as shown, not from a new read.
    for (int i = 0; i < node->childCount(); ++i)
        dialog->Siblings << node->child(i)->text(0);
    dialog->ShowModal();
    if (!dialog->Confirmed)
        return;
    const QString name = dialog->EdtPasta->text();
    try {
        const int id = TFolderStore(transaction_).Add(name, SelectedFolderId(), level);
        // edtPastaAtiva still holds the parent's path here, as the tree has not been rebuilt yet;
        // the new name is appended to it.
        Log(QStringLiteral("Adicionada nova pasta para envio de arquivos, nome: ") + edtPastaAtiva->text()
                + QLatin1Char('\\') + name,
            id, dialog->Caption(), dialog->Name());
        Commit();
        MontarArvore();
        SelectFolder(id);
    } catch (const ERecordChanged &changed) {
        // Nothing made: another workstation deleted the folder it would go under.
        Rollback();
        if (AskToReloadAfterRefusal(Caption(), changed))
            MontarArvore();
    } catch (const std::exception &) {
        Rollback();
        throw;
    }
}

void TfrmAnexos::RenomearPasta()
{
    if (!PodeGerenciarPasta())
        return;
    QTreeWidgetItem *node = SelectedNode();
    const int id = SelectedFolderId();
    const int index = NodeIndex(node);
    // Kept now, because the rebuild below writes the new path into edtPastaAtiva and the log row
    // names both.
    const QString oldPath = edtPastaAtiva->text();
    TFormPtr<TfrmAnexoPasta> dialog(CreateForm<TfrmAnexoPasta>(this));
    dialog->SetCaption(QStringLiteral("Renomear pasta"));
    dialog->AddMode = false;
    // Serves as the starting text and as the title that Rename compares with the stored one. It
    // must therefore be the title as read into tree_, never what the user typed.
    dialog->OldTitle = tree_.at(index).Row.TITULO;
    dialog->EdtPasta->setText(dialog->OldTitle);
    // The folder itself is skipped, so that its own title does not count as taken.
    for (int i = 0; i < tree_.size(); ++i)
        if (i != index && tree_.at(i).Parent == tree_.at(index).Parent)
            dialog->Siblings << tree_.at(i).Row.TITULO;
    dialog->ShowModal();
    if (!dialog->Confirmed)
        return;
    try {
        TFolderStore(transaction_).Rename(id, dialog->OldTitle, dialog->EdtPasta->text());
        // The tree is rebuilt before the commit because the log row needs the new path, which
        // NodeChanged puts into edtPastaAtiva. The read runs in the same transaction and so
        // already sees the uncommitted rename.
        MontarArvore();
        SelectFolder(id);
        Log(QStringLiteral("Pasta renomeada de: ") + oldPath + QStringLiteral("para: ") + edtPastaAtiva->text(), id);
        Commit();
    } catch (const ERecordChanged &changed) {
        // Nothing renamed: another workstation renamed the folder since the tree was read.
        Rollback();
        if (AskToReloadAfterRefusal(Caption(), changed)) {
            MontarArvore();
            SelectFolder(id);
        }
    } catch (const std::exception &) {
        Rollback();
        // The tree may already show the new name when the log row or the commit fails, so it is
        // read again after the rollback.
        MontarArvore();
    }
}

void TfrmAnexos::ExcluirPasta()
{
    if (!PodeGerenciarPasta())
        return;
    const int id = SelectedFolderId();
    TFolderStore store(transaction_);
    TFolderRow row;
    // Read from the database rather than from tree_, which may be older: the folder can be gone or
    // protected by now.
    if (!store.Find(id, row)) {
        ShowMessageBox(QStringLiteral("Excluir Pasta"), QStringLiteral("ATENÇÃO!\n\nSelecione uma pasta para realizar a exclusão."),
                       BoxIcon::Warning);
        return;
    }
    if (row.ROTINAID != 0) {
        ShowMessageBox(QStringLiteral("Excluir Pasta"),
                       QStringLiteral("ATENÇÃO!\n\nEsta pasta está protegida. Para ser excluída é necessário primeiro "
                                      "desproteger."),
                       BoxIcon::Warning);
        return;
    }
    // Answers before the question is put. It does not replace the test inside Delete, since a file
    // can still arrive while the question is open.
    if (store.PastaEmUso(id)) {
        ShowMessageBox(QStringLiteral("Erro ao excluir uma pasta"), kPastaEmUso, BoxIcon::Warning);
        return;
    }
    if (ShowMessageBox(QStringLiteral("Excluir Pasta"), QStringLiteral("Deseja realmente excluir esta pasta?"),
                       BoxIcon::Question, BoxButtons::YesNo)
        != mrYes)
        return;
    const QString path = edtPastaAtiva->text();
    try {
        if (!store.Delete(id)) {
            // Another workstation put a file or a subfolder in it while the question was open.
            Rollback();
            ShowMessageBox(QStringLiteral("Erro ao excluir uma pasta"), kPastaEmUso, BoxIcon::Warning);
            MontarArvore();
            SelectFolder(id);
            return;
        }
        Log(QStringLiteral("Pasta removida: ") + path, id);
        Commit();
        edtPastaAtiva->clear();
        // The deleted folder is not found in the new tree, so the root becomes current.
        MontarArvore();
    } catch (const std::exception &) {
        Rollback();
        throw;
    }
}

void TfrmAnexos::ProtegerPasta()
{
    MudarProtecaoPasta(true);
}

void TfrmAnexos::DesprotegerPasta()
{
    MudarProtecaoPasta(false);
}

// Protecting and unprotecting share their checks, confirmation, log row and refresh; only the
// texts and the store call differ.
void TfrmAnexos::MudarProtecaoPasta(bool proteger)
{
    const QString caption = proteger ? QStringLiteral("Proteger Pasta") : QStringLiteral("Desproteger Pasta");
    const QString verbo = proteger ? QStringLiteral("proteger") : QStringLiteral("desproteger");
    const TCmSQLGlobals *globals = ClsDBDataModule ? ClsDBDataModule->CmSQLGlobals() : nullptr;
    if (!globals || !globals->IsSupervisor()) {
        ShowMessageBox(caption, QStringLiteral("ATENÇÃO! Somente um usuário supervisor pode %1 uma pasta.").arg(verbo),
                       BoxIcon::Warning);
        return;
    }
    const int id = SelectedFolderId();
    TFolderStore store(transaction_);
    // Read afresh, so that a protection added or removed by another workstation since the tree was
    // built is seen by the check below.
    TFolderRow row;
    if (!SelectedNode() || !store.Find(id, row))
        return;
    if (!PodeGerenciarPasta()) {
        // A locked folder already shows the red notice above the file list, so only a missing
        // right is told here.
        if (SelectedAccess() != TFolderAccess::Locked)
            ShowMessageBox(caption, QStringLiteral("ATENÇÃO! Você não possui autorização nesta pasta."), BoxIcon::Warning);
        return;
    }
    // Protecting needs a folder without a routine, unprotecting one with a positive routine ID.
    if (proteger ? row.ROTINAID != 0 : row.ROTINAID < 1) {
        ShowMessageBox(caption,
                       proteger ? QStringLiteral("ATENÇÃO! Esta pasta já está protegida.")
                                : QStringLiteral("ATENÇÃO! Esta pasta já está desprotegida."),
                       proteger ? BoxIcon::Warning : BoxIcon::Information);
        return;
    }
    if (ShowMessageBox(caption, QStringLiteral("Deseja realmente %1 essa pasta?").arg(verbo), BoxIcon::Question,
                       BoxButtons::YesNo)
        != mrYes)
        return;
    const QString path = edtPastaAtiva->text();
    try {
        if (proteger && store.Protect(id, globals->UsuarioID()) == 0) {
            // Another workstation protected it while the question was open: its one protection stays.
            Rollback();
            MontarArvore();
            SelectFolder(id);
            ShowMessageBox(caption, QStringLiteral("ATENÇÃO! Esta pasta já está protegida."), BoxIcon::Warning);
            return;
        }
        if (!proteger)
            store.Unprotect(id);
        Log((proteger ? QStringLiteral("Pasta protegida: ") : QStringLiteral("Pasta desprotegida: ")) + path
                + QStringLiteral(" Supervisor:") + globals->Usuario(),
            id);
        Commit();
    } catch (const std::exception &) {
        Rollback();
        ShowMessageBox(caption,
                       proteger ? QStringLiteral("ATENÇÃO!\n\nNão foi possível realizar a proteção.")
                                : QStringLiteral("ATENÇÃO!\n\nNão foi possível desproteger a pasta."),
                       BoxIcon::Error);
        return;
    }
    // Reads the access again, so the folder's picture and the enabled buttons follow the new
    // state.
    MontarArvore();
    SelectFolder(id);
    ShowMessageBox(caption,
                   proteger ? QStringLiteral("Pasta protegida com sucesso!\n\nVocê já tem acesso a pasta, entretando para "
                                             "outro usuário manipular\narquivos, você deverá autorizar no módulo "
                                             "Gerenciador de Usuários.")
                            : QStringLiteral("Pasta desprotegida com sucesso!\n\nTodas as autorizações foram excluídas."),
                   BoxIcon::Information);
}

// Asked at each mouse move of a drag, so it works on tree_ as last read and leaves the database
// alone; Move refuses later if something changed meanwhile. A targetId of 0 matches no node and
// leaves target at -1, which CanDropFolder takes as the root.
bool TfrmAnexos::CanMoveFolder(int folderId, int targetId) const
{
    int dragged = -1, target = -1;
    for (int i = 0; i < tree_.size(); ++i) {
        if (tree_.at(i).Row.ID == folderId)
            dragged = i;
        if (tree_.at(i).Row.ID == targetId)
            target = i;
    }
    // An unknown target ID above 0 must be refused here, or its index of -1 would pass for the
    // root.
    if (dragged < 0 || (targetId > 0 && target < 0))
        return false;
    // A locked folder is moved by nobody, and nothing goes into one.
    if (tree_.at(dragged).Access == TFolderAccess::Locked
        || (target >= 0 && tree_.at(target).Access == TFolderAccess::Locked))
        return false;
    return CanDropFolder(tree_, dragged, target);
}

bool TfrmAnexos::MoverPasta(int folderId, int targetId)
{
    if (folderId <= 0) {
        ShowMessageBox(QStringLiteral("Mover Pasta"), QStringLiteral("A pasta raiz \"Arquivos Cliente\" não pode ser movida."),
                       BoxIcon::Error);
        return false;
    }
    // Checks the move again although the drag already did, as this method takes any pair of IDs.
    // The cheap test on tree_ comes first, and the right is asked only for a move that is
    // possible.
    if (!CanMoveFolder(folderId, targetId) || !Permitted(6, true))
        return false;
    int dragged = -1, target = -1;
    for (int i = 0; i < tree_.size(); ++i) {
        if (tree_.at(i).Row.ID == folderId)
            dragged = i;
        if (tree_.at(i).Row.ID == targetId)
            target = i;
    }
    // Both paths come from the tree as it was before the move; the rebuild further down replaces
    // it.
    const QString oldParent = FolderPath(tree_, tree_.at(dragged).Parent);
    const QString targetPath = FolderPath(tree_, target);
    try {
        // The target's tree level is the NIVEL of the moved folder, since NIVEL counts from 0:
        // under a folder of level 1 it becomes 1, under the root 0. The DONOID as read lets Move
        // notice that another workstation has moved the folder.
        TFolderStore(transaction_).Move(folderId, tree_.at(dragged).Row.DONOID, targetId,
                                        target < 0 ? 0 : tree_.at(target).Level);
        Log(QStringLiteral("Movido da pasta: ") + oldParent + QStringLiteral(" para a nova pasta:") + targetPath, folderId);
        Commit();
    } catch (const ERecordChanged &changed) {
        // Nothing moved: another workstation moved the folder since the tree was read.
        Rollback();
        if (AskToReloadAfterRefusal(Caption(), changed)) {
            MontarArvore();
            SelectFolder(folderId);
        }
        return false;
    } catch (const std::exception &) {
        Rollback();
        throw;
    }
    MontarArvore();
    SelectFolder(folderId);
    return true;
}

// ---------------------------------------------------------------- files

bool TfrmAnexos::PodeGerenciarArquivos(bool notice)
{
    const QTreeWidgetItem *node = SelectedNode();
    if (!node)
        return false;
    const TFolderAccess access = SelectedAccess();
    if (access == TFolderAccess::Locked)
        return false;
    // In a protected folder, access to the folder's own routine is enough; the general right to
    // files is not asked for.
    if (access == TFolderAccess::Protected)
        return true;
    // An open folder needs routine 8, and the root itself takes no files.
    return SelectedFolderId() > 0 && Permitted(8, notice);
}

void TfrmAnexos::ListarArquivos()
{
    // Cleared before anything else, so that a locked folder, the root or a missing client leaves
    // an empty list instead of the files shown before.
    FolderFilesListView->clear();
    files_.clear();
    const bool locked = SelectedAccess() == TFolderAccess::Locked;
    pnlPastaProtegida->setVisible(locked);
    HabilitarItensArquivo();
    const int folder = SelectedFolderId();
    if (locked || folder <= 0 || ClientId() <= 0)
        return;
    TFileListQuery query;
    query.ShowExpired = chbVisualizarExpirados->isChecked();
    query.ServerDate = serverDate_;
    query.PaidGate = paidGate_;
    query.SortColumn = sortColumn_;
    query.Descending = descending_;
    // Qualified because the plain name would find this method and not the function of the same
    // name. Rows are added in the order of files_, which comes sorted by the query.
    files_ = tarvix::ListarArquivos(transaction_, ClientId(), folder, query);
    for (const TFileItem &file : files_) {
        auto *item = new QTreeWidgetItem(FolderFilesListView, file.Columns);
        item->setData(0, Qt::UserRole, file.ID);
        item->setData(0, kViewedRole, file.Viewed());
        if (file.Viewed())
            item->setForeground(0, QColor(0, 110, 0));
    }
}

// Another column starts ascending, and each further click on the same one turns the order round.
// The view does not sort by itself: the files are read again in the new order, and the selection
// is lost with the old rows.
void TfrmAnexos::OrdenarPorColuna(int column)
{
    if (column > 6)
        return;
    descending_ = column == sortColumn_ && !descending_;
    sortColumn_ = column;
    FolderFilesListView->header()->setSortIndicatorShown(true);
    FolderFilesListView->header()->setSortIndicator(column, descending_ ? Qt::DescendingOrder : Qt::AscendingOrder);
    ListarArquivos();
}

// Selects by ID, so it works on the new rows after a listing; IDs no longer listed are passed
// over.
void TfrmAnexos::SelectFiles(const QList<int> &ids)
{
    FolderFilesListView->clearSelection();
    for (int i = 0; i < FolderFilesListView->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = FolderFilesListView->topLevelItem(i);
        item->setSelected(ids.contains(item->data(0, Qt::UserRole).toInt()));
    }
}

// In the order of the list, not of the clicks, so a caller that takes the first ID gets the
// topmost selected file.
QList<int> TfrmAnexos::SelectedFileIds() const
{
    QList<int> ids;
    for (int i = 0; i < FolderFilesListView->topLevelItemCount(); ++i)
        if (FolderFilesListView->topLevelItem(i)->isSelected())
            ids << FolderFilesListView->topLevelItem(i)->data(0, Qt::UserRole).toInt();
    return ids;
}

// One way in for adding and editing, told apart by the description: empty means add. When adding,
// path is a file on this disk or empty; when editing, it is only the stored name, for display.
void TfrmAnexos::SolicitarArquivo(const QString &path, const QString &descricao)
{
    const bool addMode = descricao.isEmpty();
    if (!PodeGerenciarArquivos()) {
        // This path belongs to the root alone, where the refusal needs an explanation because
        // files go only into folders.
        if (edtPastaAtiva->text().trimmed() == QStringLiteral("\\\\") + kFolderRootText)
            ShowMessageBox(QStringLiteral("Atenção"), QStringLiteral("Selecione uma pasta para adicionar um arquivo."),
                           BoxIcon::Error);
        return;
    }
    // An empty path passes: the user then picks the file inside the dialog, whose Validate checks
    // the extension again.
    if (addMode && !path.isEmpty() && !IsAllowedAttachmentExtension(path)) {
        ShowMessageBox(QStringLiteral("Atenção"), QStringLiteral("Arquivo possui um formato não permitido para envio."),
                       BoxIcon::Warning);
        return;
    }
    TFormPtr<TfrmAnexoArquivo> dialog(CreateForm<TfrmAnexoArquivo>(this));
    dialog->FolderId = SelectedFolderId();
    dialog->ClientId = ClientId();
    dialog->AddMode = addMode;
    dialog->Transaction = transaction_;
    dialog->Gate157 = gates_.V157;
    dialog->FileLimit = dmTarvix ? dmTarvix->GetFileAttachmentLimit() : 1536000;
    dialog->edtArquivo->setText(path);
    dialog->edtPastaSel->setText(edtPastaAtiva->text());
    const QList<int> selected = SelectedFileIds();
    // Points into files_ and is used only before ShowModal; a listing while the dialog is open
    // would replace the list. After that the dialog's own ArquivoId identifies the file.
    const TFileItem *edited = nullptr;
    if (!addMode && !selected.isEmpty())
        for (const TFileItem &file : files_)
            if (file.ID == selected.first())
                edited = &file;
    // Must be set before SetMonths below, which computes the date from it. An edited file keeps
    // its publication date, so months chosen later still count from there.
    dialog->Publicacao = edited ? edited->DATAREF : serverDate_;
    dialog->edtDescricao->setText(addMode ? (path.isEmpty() ? QString() : DescriptionFromFile(path)) : descricao);
    if (edited) {
        dialog->ArquivoId = edited->ID;
        dialog->TudoS = edited->TudoS;
        // This text is how a file that never expires is stored.
        if (edited->EXPIRA == QLatin1String("0000-00-00")) {
            dialog->SetMonths(0);
        } else {
            // The stored row gives a date and no month count, so the month box is emptied, which
            // opens the date field, and the date is then filled in.
            dialog->SetMonths(-1);
            dialog->edtDataExpira->setText(ExpiryText(edited->EXPIRA));
        }
    } else {
        dialog->SetMonths(ExpiryMonthsForOption(option_.ANEXO_EXPIRA));
    }
    // When set, it gets the finished dialog just before it is shown and can still change it.
    if (PrepareFileDialog)
        PrepareFileDialog(dialog.get());
    dialog->ShowModal();
    if (!dialog->Confirmed)
        return;
    // Both methods write, log and commit by themselves; this place only decides what follows a
    // failure. The handler for ERecordChanged has to come first, or the general one would catch
    // it.
    try {
        if (addMode)
            AdicionarArquivo(*dialog);
        else
            EditarArquivo(*dialog);
    } catch (const ERecordChanged &changed) {
        // Nothing written: another workstation changed the file since the list was read.
        Rollback();
        if (AskToReloadAfterRefusal(Caption(), changed)) {
            ListarArquivos();
            SelectFiles({dialog->ArquivoId});
        }
    } catch (const std::exception &error) {
        Rollback();
        // What failed is told: a file that vanished or grew meanwhile, a database error.
        ShowMessageBox(QStringLiteral("Atenção"), ExceptionMessage(error), BoxIcon::Error);
    }
    // Only now, with the write finished, is the merged file no longer needed. Without Merged the
    // path is the user's own file, which must stay.
    if (dialog->Merged)
        QFile::remove(dialog->edtArquivo->text());
}

void TfrmAnexos::AdicionarArquivo(TfrmAnexoArquivo &dialog)
{
    TFolderRow row;
    // Looked up again, since the folder may have been deleted while the dialog was open.
    if (!TFolderStore(transaction_).Find(SelectedFolderId(), row)) {
        ShowMessageBox(QStringLiteral("Atenção"), QStringLiteral("Pasta selecionada inválida."), BoxIcon::Error);
        return;
    }
    if (!dmTarvix)
        throw Exception(QStringLiteral("O módulo de dados principal não está disponível."));
    TNewFile file;
    file.ClientId = ClientId();
    file.FolderId = row.ID;
    file.Path = dialog.edtArquivo->text();
    file.Descricao = dialog.edtDescricao->text().trimmed();
    file.Publicacao = dialog.Publicacao;
    // An invalid date means the file never expires; Validate lets one through only when 0 months
    // is chosen.
    file.Expira = dialog.ExpiryDate();
    file.Users = dialog.CheckedUsers();
    const TStoredFile stored = TFileStore(transaction_, dmTarvix->Attachments()).AddFile(currentUserId(), file);
    Log(QStringLiteral("Arquivo adicionado: Cód. Cliente: ") + ClientCode() + QLatin1Char(' ') + file.Descricao,
        stored.ArquivoId);
    Commit();
    // Must come before SendFileOf, which takes names and sizes from files_ and would not find the
    // new file in the old list.
    ListarArquivos();
    SelectFiles({stored.ArquivoId});
    // Queued only after the commit, so that a file whose storing was rolled back is never sent.
    if (dialog.chbAutoEnvio->isChecked())
        EnfileirarEnvio(SendFileOf(stored.ArquivoId), true);
}

void TfrmAnexos::EditarArquivo(TfrmAnexoArquivo &dialog)
{
    if (dialog.ArquivoId <= 0 || !dmTarvix)
        return;
    const QString descricao = dialog.edtDescricao->text().trimmed();
    // The file as this user saw it: description and dates from the list, users as the dialog
    // loaded them. EditFile gets it beside the new values, so that a change made meanwhile by
    // another workstation is refused instead of overwritten.
    TFileEdit read;
    for (const TFileItem &file : files_)
        if (file.ID == dialog.ArquivoId)
            read = TFileEdit{file.DESCRICAO, file.DATAREF, file.EXPIRA, {}};
    // TemArquivo tells who had the file when the dialog opened; the ticks as they are now go into
    // the new values instead.
    for (const TTarvixUsuario &user : dialog.Users())
        if (user.TemArquivo)
            read.Users << user.ID;
    TFileStore(transaction_, dmTarvix->Attachments())
        .EditFile(dialog.ArquivoId, read,
                  TFileEdit{descricao, dialog.Publicacao, FormatExpiryDate(dialog.ExpiryDate()), dialog.CheckedUsers()});
    Log(QStringLiteral("Arquivo Editado: Cód. Cliente: ") + ClientCode() + descricao, dialog.ArquivoId);
    Commit();
    ListarArquivos();
    SelectFiles({dialog.ArquivoId});
    if (dialog.chbAutoEnvio->isChecked())
        EnfileirarEnvio(SendFileOf(dialog.ArquivoId), true);
}

void TfrmAnexos::EditarSelecionado()
{
    const QList<int> ids = SelectedFileIds();
    if (PodeGerenciarArquivos(false) || ids.isEmpty()) {
        if (edtPastaAtiva->text().isEmpty()) {
            ShowMessageBox(QStringLiteral("Atenção"), QStringLiteral("Selecione uma pasta para adicionar um arquivo."),
                           BoxIcon::Warning);
            return;
        }
        if (ids.isEmpty()) {
            ShowMessageBox(QStringLiteral("Atenção"), QStringLiteral("Selecione um arquivo para editar."), BoxIcon::Warning);
            return;
        }
        for (const TFileItem &file : files_)
            if (file.ID == ids.first())
                SolicitarArquivo(file.FILENAME + QLatin1Char('.') + file.EXTENSION, file.DESCRICAO);
    }
}

void TfrmAnexos::ExcluirSelecionados()
{
    if (!PodeGerenciarArquivos()) {
        ShowMessageBox(QStringLiteral("Atenção"), QStringLiteral("Selecione uma pasta e um arquivo para excluir."),
                       BoxIcon::Error);
        return;
    }
    // Taken once, before the loop. The list is refreshed only after the last question, so the
    // remaining files keep their rows while the user answers.
    const QList<int> ids = SelectedFileIds();
    if (ids.isEmpty()) {
        ShowMessageBox(QStringLiteral("Atenção"), QStringLiteral("Selecione um arquivo para excluir."), BoxIcon::Warning);
        return;
    }
    for (int id : ids) {
        // A file still being sent is passed over without a question.
        if (ArquivoEmEnvio(id))
            continue;
        if (ShowMessageBox(QStringLiteral("Excluir arquivo"), QStringLiteral("Deseja realmente apagar este arquivo?"),
                           BoxIcon::Question, BoxButtons::YesNo)
            == mrYes)
            ExcluirArquivo(id);
    }
    ListarArquivos();
}

// Deletes on the portal first, and the returned flags steer the rest. With dwfDeletedLocally
// nothing is left to do; with dwfConfirmed the local rows are deleted here, after asking for a
// reason; with neither, the local file stays and the user is told to check the connection.
void TfrmAnexos::ExcluirArquivo(int arquivoId)
{
    if (!dmTarvix)
        return;
    const TFileItem *item = nullptr;
    for (const TFileItem &file : files_)
        if (file.ID == arquivoId)
            item = &file;
    // Both values are copied now because the calls and dialogs below may let the files be listed
    // again, which would leave item pointing into a replaced list.
    const int anexoId = item ? item->ANEXOID : 0;
    const QString description = item ? item->DESCRICAO : QString();
    const int flags = dmTarvix->DeleteWebFile(option_.Exportacao.CHAVE_EXP + QStringLiteral("/tvx_delete_arquivo.php"),
                                              arquivoId, transaction_, option_, gates_.V157, Name());
    if ((flags & dwfDeletedLocally) && arquivoId > 0 && anexoId > 0)
        return;
    if ((flags & dwfConfirmed) && arquivoId > 0 && anexoId > 0) {
        QString reason;
        if (!AskLocalDeletionReason(this, reason))
            return;
        try {
            // The deletion and its two log rows share one commit, so no file goes without its
            // reason on record.
            TFileStore(transaction_, dmTarvix->Attachments()).ExcluirRegistrosArquivo(arquivoId, anexoId);
            Log(QStringLiteral("Excluído: Cód.Cli:") + ClientCode() + QStringLiteral(" | Desc.:") + description, arquivoId,
                kScreen, Name());
            Log(QStringLiteral("Motivo:") + reason, arquivoId, kScreen, Name());
            Commit();
        } catch (const std::exception &error) {
            Rollback();
            ShowMessageBox(QStringLiteral("Atenção"), ExceptionMessage(error), BoxIcon::Error);
        }
        return;
    }
    if (!(flags & dwfConfirmed))
        ShowMessageBox(QStringLiteral("Atenção"),
                       QStringLiteral("Não foi possível realizar essa operação. \rVerifique sua conexão com a internet e "
                                      "tente novamente."),
                       BoxIcon::Warning);
}

// Gives the path of the extracted copy, also when the desktop would not open it, and an empty text
// when nothing was extracted.
QString TfrmAnexos::AbrirArquivo()
{
    const QList<int> ids = SelectedFileIds();
    if (ids.size() != 1 || !PodeGerenciarArquivos() || !dmTarvix)
        return {};
    for (const TFileItem &file : files_) {
        if (file.ID != ids.first())
            continue;
        try {
            // The file opened is a copy, so changes made to it in another program do not reach the
            // stored attachment.
            const QString path = ExtractToPrivateTemp(dmTarvix->Attachments(), file.ANEXOID,
                                                      file.FILENAME + QLatin1Char('.') + file.EXTENSION, transaction_);
            if (!OpenWithDesktop(path))
                ShowMessageBox(QStringLiteral("Atenção"),
                               QStringLiteral("Este tipo de arquivo não é aberto pelo programa. Use \"Restaurar "
                                              "arquivo...\" para salvá-lo."),
                               BoxIcon::Warning);
            return path;
        } catch (const std::exception &error) {
            ShowMessageBox(QStringLiteral("Atenção"), ExceptionMessage(error), BoxIcon::Error);
        }
    }
    return {};
}

bool TfrmAnexos::RestaurarArquivo(const QString &target)
{
    const QList<int> ids = SelectedFileIds();
    if (ids.size() != 1 || !PodeGerenciarArquivos() || !dmTarvix)
        return false;
    for (const TFileItem &file : files_) {
        if (file.ID != ids.first())
            continue;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        try {
            dmTarvix->ExtractAttachment(file.ANEXOID, target, nullptr, transaction_, transaction_->DefaultDatabase(), true);
            QApplication::restoreOverrideCursor();
            return true;
        } catch (const std::exception &error) {
            // The cursor is restored on both ways out, and here before the message, which would
            // otherwise appear under the wait cursor.
            QApplication::restoreOverrideCursor();
            ShowMessageBox(QStringLiteral("Atenção"), ExceptionMessage(error), BoxIcon::Error);
        }
    }
    return false;
}

QString TfrmAnexos::GerarEnderecoArquivo()
{
    if (!PodeGerenciarArquivos()) {
        ShowMessageBox(QStringLiteral("Atenção"), QStringLiteral("Selecione uma pasta e um arquivo para gerar url."),
                       BoxIcon::Error);
        return {};
    }
    const QList<int> ids = SelectedFileIds();
    if (ids.isEmpty()) {
        ShowMessageBox(QStringLiteral("Atenção"), QStringLiteral("Selecione um arquivo para gerar url."), BoxIcon::Warning);
        return {};
    }
    // Only one address is returned: with several files selected, the last one in the list that has
    // a user with access. Files being sent and files without such a user are passed over.
    QString url;
    for (const TFileItem &file : files_) {
        if (!ids.contains(file.ID) || ArquivoEmEnvio(file.ID) || !dmTarvix)
            continue;
        const int user = TFileStore(transaction_, dmTarvix->Attachments()).PrimeiroUsuarioComAcesso(file.ID, ClientId());
        if (user > 0)
            url = FileDownloadUrl(option_.Exportacao.CHAVE_EXP, file.IDMD5, user);
    }
    return url;
}

void TfrmAnexos::AbrirArquivosSoltos(const QStringList &paths)
{
    QStringList existing;
    // Folders and paths that no longer exist are left out.
    for (const QString &path : paths)
        if (QFileInfo(path).isFile())
            existing << path;
    if (existing.isEmpty())
        return;
    if (existing.size() == 1) {
        SolicitarArquivo(existing.first(), {});
        return;
    }
    // Several files are stored as one merged PDF, so a single file of another type refuses the
    // whole drop.
    for (const QString &path : existing)
        if (QFileInfo(path).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) != 0) {
            ShowMessageBox(QStringLiteral("Atenção"), QStringLiteral("Um dos arquivos selecionados não é válido."),
                           BoxIcon::Warning);
            return;
        }
    const QString merged = MergePdfs(existing, this);
    if (merged.isEmpty())
        return;
    // The previous merge goes only when a new one exists, so a failed merge leaves it alone.
    if (!mergedTemp_.isEmpty())
        QFile::remove(mergedTemp_);
    // The window owns this file. The path is handed to the dialog as if it were a single file, so
    // Merged stays false and SolicitarArquivo does not delete it.
    mergedTemp_ = merged;
    SolicitarArquivo(merged, {});
}

void TfrmAnexos::ComprovanteVisualizacao()
{
    const QList<int> ids = SelectedFileIds();
    if (ids.size() != 1 || ids.first() <= 0)
        return;
    ShowViewReceipt(this, transaction_, ids.first());
}

// ---------------------------------------------------------------- uploads

TSendFile TfrmAnexos::SendFileOf(int arquivoId)
{
    // Filled from files_, so the file has to be in the list as it is now; otherwise a
    // default-constructed value goes back. Codigo is not set here, which EnfileirarEnvio takes as
    // the window's client.
    TSendFile send;
    for (const TFileItem &file : files_)
        if (file.ID == arquivoId) {
            send.ArquivoId = file.ID;
            send.AnexoId = file.ANEXOID;
            send.FileSize = file.FILESIZE;
            send.FileSizePack = file.FILESIZEPACK;
            send.FileName = file.FILENAME + QLatin1Char('.') + file.EXTENSION;
            send.Descricao = file.DESCRICAO;
        }
    return send;
}

// Uploads asked for in this window enter the queue here. checkRights is false for invoice batches,
// whose files do not depend on the folder selected.
void TfrmAnexos::EnfileirarEnvio(const TSendFile &file, bool checkRights)
{
    if (file.ArquivoId <= 0)
        return;
    if (checkRights && !PodeGerenciarArquivos())
        return;
    // Nothing is queued before the server's information has been read, or when the quota is used
    // up; the warning gets the same information to explain which.
    if (!Uploads->ServerInfo().valid || !Uploads->ServerInfo().withinQuota) {
        ShowStorageWarning(Uploads->ServerInfo());
        return;
    }
    // One row for each file: asking again while it is listed does nothing.
    if (Uploads->HasRow(file.ArquivoId))
        return;
    // Batch files can belong to different clients and bring their own code; files from the list
    // have none and take that of the client shown.
    const QString code = file.Codigo.trimmed().isEmpty() ? ClientCode() : file.Codigo.trimmed();
    // The queue's index is kept with the panel's row, which ties the progress shown to the queued
    // file.
    const int index = UploadQueue().AdicionaArquivo(code, file.Descricao, file.LoteId, file.AnexoId, file.ArquivoId);
    Uploads->AddRow(file.ArquivoId, index, {code, file.FileName, SizeText(file.FileSize)});
}

void TfrmAnexos::EnviarSelecionados()
{
    for (int id : SelectedFileIds())
        EnfileirarEnvio(SendFileOf(id), true);
}

bool TfrmAnexos::ArquivoEmEnvio(int arquivoId) const { return Uploads->Sending(arquivoId); }

void TfrmAnexos::IniciarSincronizacao(bool forcar)
{
    if (!dmTarvix || !FileWindowsBackgroundWork())
        return;
    // If a synchronization already runs, none is started and the window just shows it. The state
    // is asked again after a start, so a run that has already ended is shown as ended.
    if (SincronizandoArquivos() || IniciarSincronizacaoArquivos(ReadSyncSettings(*dmTarvix), forcar))
        SyncMessage(SincronizandoArquivos() ? 0 : 1);
}

// Returns true for each synchronization message, also when it is not acted on because the window
// is hidden or LParam is not 0.
bool TfrmAnexos::WindowMessage(const TWindowMessageEvent &message)
{
    if (message.Msg() != WindowMessage::SyncArquivos)
        return false;
    if (isVisible() && message.LParam() == 0)
        SyncMessage(message.WParam());
    return true;
}

// 0 means running, another value means ended. At the end the files are listed again, since the
// synchronization may have changed what the list shows.
void TfrmAnexos::SyncMessage(qintptr wParam)
{
    if (wParam == 0) {
        btnSincronizar->setVisible(false);
        lblSincronizando->setVisible(true);
        animation_->start();
        return;
    }
    btnSincronizar->setVisible(true);
    lblSincronizando->setVisible(false);
    animation_->stop();
    if (treeReady_)
        ListarArquivos();
    AtualizarUltimaSincronizacao();
}

void TfrmAnexos::AtualizarUltimaSincronizacao()
{
    // The label keeps what it showed when nothing can be read.
    const QString caption = LastFileSyncCaption(transaction_);
    if (!caption.isEmpty())
        lblUltimaSinc->setText(caption);
}

// ---------------------------------------------------------------- invoice batches

void TfrmAnexos::ContarLotePendente()
{
    // Without this gate invoice batches do not exist for the user, so the button is hidden and the
    // database is not asked.
    if (!gates_.V157) {
        btnEnviarLote->setVisible(false);
        return;
    }
    const int total = tarvix::ContarLotePendente(transaction_);
    btnEnviarLote->setText(QStringLiteral("Você possui um lote de %1 fatura(s) pendente(s).").arg(total));
    btnEnviarLote->setVisible(total > 0);
}

void TfrmAnexos::EnviarLoteFaturas(const QList<int> &batchIds)
{
    if (!gates_.V157)
        return;
    // The rights check is skipped, but quota and duplicate rows are still tested for each file.
    for (const TSendFile &file : BatchSendFiles(transaction_, batchIds))
        EnfileirarEnvio(file, false);
}

void TfrmAnexos::AbrirLoteFaturas()
{
    TFormPtr<TfrmEnvioLoteFatura> dialog(CreateForm<TfrmEnvioLoteFatura>(this));
    dialog->Transaction = transaction_;
    dialog->DeleteUrl = option_.Exportacao.CHAVE_EXP + QStringLiteral("/tvx_delete_arquivo.php");
    dialog->Options = option_;
    dialog->ShowModal();
    // Counted and listed again whatever the user chose, because the dialog works in the same
    // transaction and can delete files before it closes.
    ContarLotePendente();
    if (treeReady_)
        ListarArquivos();
    // The chosen batches are queued last, after the list and the count are up to date; the dialog
    // object lives until the end of this method, so Chosen can still be read.
    if (!dialog->Chosen.isEmpty())
        EnviarLoteFaturas(dialog->Chosen);
}

} // namespace tarvix
