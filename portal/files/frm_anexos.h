#pragma once
// "Gerenciador de Arquivos" (TfrmAnexos): each client's documents in a folder tree shared by all
// clients. Folders are added, renamed, deleted, protected and moved; files are stored packed in
// the database, opened, restored, edited, sent to the portal and deleted locally and there; the
// upload panel follows the files this window queued and the portal's storage; the invoice
// batches of the invoicing tables are sent from here.
//
// The window works on a transaction of its own: every change is committed retaining, a failure
// rolled back retaining.

#include <QDate>
#include <QLineEdit>
#include <QPointer>

#include "forms/base/hint_forms.h"
#include "portal/files/folder_store.h"
#include "portal/invoices/batch_store.h"
#include "portal/invoices/invoicing_schema.h"
#include "portal/files/file_list.h"
#include "registry/core/options.h"

class QAction;
class QCheckBox;
class QLabel;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace tarvix {

class TCmQuery;
class TCmTavinEdit;
class TFileUploadPanel;
class TOrvIBTransaction;

class TfrmAnexos : public TClsCustomDialog {
    Q_OBJECT
public:
    explicit TfrmAnexos(QWidget *owner = nullptr);
    ~TfrmAnexos() override;

    // The client: its code typed or chosen in the find window over the active clients, its name beside.
    TCmTavinEdit *edtKeySelector = nullptr;
    TCmButton *bbtSelector = nullptr;
    QLabel *lblSelectorDesc = nullptr;
    TCmQuery *CLIENTE_LKP = nullptr;
    QTreeWidget *CmTreeView = nullptr;
    QLineEdit *edtPastaAtiva = nullptr;
    QLabel *pnlPastaProtegida = nullptr;
    QLabel *lblNota = nullptr;
    QTreeWidget *FolderFilesListView = nullptr;
    QCheckBox *chbVisualizarExpirados = nullptr;
    TCmButton *spdNovaPasta = nullptr, *spdRenomearPasta = nullptr, *spdDeletePasta = nullptr;
    TCmButton *spdProtegerPasta = nullptr, *spdDesprotegerPasta = nullptr, *spdVoltar = nullptr;
    TCmButton *spdNovoArquivo = nullptr, *spdEditarArquivo = nullptr, *spdApagarArquivo = nullptr;
    TCmButton *btnEnviarLote = nullptr, *btnConfirmacaoLeitura = nullptr;
    TCmButton *btnSincronizar = nullptr;
    // The file list's menu.
    QAction *mnuAdicionarArquivo = nullptr, *mnuEditarArquivo = nullptr, *mnuExcluirArquivo = nullptr;
    QAction *mnuEnviarWeb = nullptr, *mnuCopiarEndereco = nullptr, *mnuAbrirArquivo = nullptr;
    QAction *mnuRestaurarArquivo = nullptr, *mnuComprovante = nullptr, *mnuHistorico = nullptr;
    QLabel *lblSincronizando = nullptr, *lblUltimaSinc = nullptr;
    TFileUploadPanel *Uploads = nullptr;

    TOrvIBTransaction *Transaction() const { return transaction_; }
    const TOption &Options() const { return option_; }
    const TInvoicingGates &Gates() const { return gates_; }

    // ---- client and tree
    void SetClient(int clientId);
    int ClientId() const;
    QString ClientCode() const;
    void MontarArvore();
    void FitFolderPane();
    // Selects the node of folder `id` (0: the root); false when it is not in the tree.
    bool SelectFolder(int id);
    int SelectedFolderId() const;
    QString CaminhoPasta() const { return edtPastaAtiva->text(); }
    TFolderAccess SelectedAccess() const;

    // ---- folders
    bool PodeGerenciarPasta();
    void NovaPasta();
    void RenomearPasta();
    void ExcluirPasta();
    void ProtegerPasta();
    void DesprotegerPasta();
    void MudarProtecaoPasta(bool proteger);
    bool CanMoveFolder(int folderId, int targetId) const;
    bool MoverPasta(int folderId, int targetId);

    // ---- files
    bool PodeGerenciarArquivos(bool notice = true);
    void ListarArquivos();
    void OrdenarPorColuna(int column);
    // The file buttons and menu items as the selected node and the selected files allow.
    void HabilitarItensArquivo();
    const QList<TFileItem> &Files() const { return files_; }
    // Selects the listed file rows with these ARQUIVO IDs.
    void SelectFiles(const QList<int> &ids);
    QList<int> SelectedFileIds() const;
    void SolicitarArquivo(const QString &path, const QString &descricao);
    void EditarSelecionado();
    void ExcluirSelecionados();
    // Deletes one file on the portal and, as the portal and the views allow, locally.
    void ExcluirArquivo(int arquivoId);
    // The private copy handed to the desktop; empty when nothing was opened.
    QString AbrirArquivo();
    bool RestaurarArquivo(const QString &target);
    QString GerarEnderecoArquivo();
    void AbrirArquivosSoltos(const QStringList &paths);
    void ComprovanteVisualizacao();

    // ---- uploads and portal status
    void EnfileirarEnvio(const TSendFile &file, bool checkRights);
    void EnviarSelecionados();
    bool ArquivoEmEnvio(int arquivoId) const;
    void IniciarSincronizacao(bool forcar);
    void AtualizarUltimaSincronizacao();

    // ---- invoice batches
    void ContarLotePendente();
    void EnviarLoteFaturas(const QList<int> &batchIds);
    void AbrirLoteFaturas();

    // How the file dialog is answered; set by tests.
    std::function<void(class TfrmAnexoArquivo *)> PrepareFileDialog;

protected:
    void FormCreate() override;
    void DoShow() override;
    bool CloseQuery() override;
    void FormClose(TCloseAction &action) override;
    bool WindowMessage(const TWindowMessageEvent &message) override;

private:
    bool Permitted(int routine, bool dialog) const;
    void Commit();
    void Rollback();
    void Log(const QString &text, int recordId, const QString &screen = {}, const QString &form = {});
    QTreeWidgetItem *SelectedNode() const;
    int NodeIndex(const QTreeWidgetItem *node) const;
    void NodeChanged();
    void AdicionarArquivo(class TfrmAnexoArquivo &dialog);
    void EditarArquivo(class TfrmAnexoArquivo &dialog);
    TSendFile SendFileOf(int arquivoId);
    void LoadClients();
    // The client of the selector's code; the previous one stays when the code names none.
    void ChooseTypedClient();
    void ChooseCurrentClient();
    void SyncMessage(qintptr wParam);

    TOrvIBTransaction *transaction_ = nullptr;
    TOption option_;
    TInvoicingGates gates_;
    bool paidGate_ = false;
    QDate serverDate_;
    int clientId_ = 0;
    QString clientCode_;
    QList<TFolderNode> tree_;
    QList<TFileItem> files_;
    int sortColumn_ = 1;
    bool descending_ = true;
    bool treeReady_ = false;
    bool opened_ = false;
    QString mergedTemp_;
    QTimer *animation_ = nullptr;
};

} // namespace tarvix
