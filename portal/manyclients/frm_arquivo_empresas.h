#pragma once
// "Enviar arquivo para várias empresas" (TfrmArquivoEmpresas): one document published to many
// clients at once, the documents so published, their uploads and the portal's storage; a
// document is deleted on the portal first and then locally. With its add dialog
// (TfrmAnexoArquivoEmpresas) and the choice of clients (TfrmArquivoEmpresasSeleciona).

#include <QDate>
#include <QPointer>
#include <QWidget>

#include "forms/base/hint_forms.h"
#include "portal/files/folder_store.h"
#include "portal/manyclients/many_clients_store.h"
#include "registry/core/options.h"

class QComboBox;
class QLineEdit;
class QToolButton;
class QTreeWidget;

namespace tarvix {

class TFileUploadPanel;
class TOrvIBTransaction;

class TfrmArquivoEmpresasSeleciona : public TClsCustomDialog {
    Q_OBJECT
public:
    explicit TfrmArquivoEmpresasSeleciona(QWidget *owner = nullptr);
    QTreeWidget *List = nullptr;
    void Fill(const QList<TEligibleClient> &clients);
    void SetAll(bool checked);
    // The checked clients' IDs, in list order.
    QList<int> Chosen() const;
};

// The folder tree dropped down under the folder field: borderless, on top, as wide as the
// field and 250 pixels high. It borrows the dialog's tree and gives it back, hidden, when it
// closes (a click on a folder, Escape or Enter, or the "Voltar" button again).
class TSelectFolderForm : public QWidget {
    Q_OBJECT
public:
    TSelectFolderForm(QTreeWidget *tree, QWidget *field);
    ~TSelectFolderForm() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void giveBack();
    QPointer<QTreeWidget> tree_;
    QPointer<QWidget> home_;
    int homeIndex_ = -1;
};

class TfrmAnexoArquivoEmpresas : public TClsCustomDialog {
    Q_OBJECT
public:
    explicit TfrmAnexoArquivoEmpresas(QWidget *owner = nullptr);

    TOrvIBTransaction *Transaction = nullptr;
    QDate Publicacao;
    qint64 FileLimit = 1536000;
    bool Confirmed = false;
    bool Merged = false;

    QLineEdit *edtArquivo = nullptr;
    QLineEdit *edtDescricao = nullptr;
    QComboBox *edtExpira = nullptr;
    QLineEdit *edtDataExpira = nullptr;
    QTreeWidget *Tree = nullptr;
    QLineEdit *edtPastaAtiva = nullptr;
    QLineEdit *edtDataPublicacao = nullptr;
    QToolButton *btnVoltar = nullptr;
    TfrmArquivoEmpresasSeleciona *Selecao = nullptr;

    // Opens the folder drop-down when it is closed, closes it when it shows.
    void ToggleFolders();
    TSelectFolderForm *FolderDropDown() const { return dropDown_; }

    void SetMonths(int months);
    QDate ExpiryDate() const;
    void BuildTree(const QList<TEligibleClient> &clients);
    bool SelectFolder(int id);
    int FolderId() const;
    bool ChooseFiles(const QStringList &files);
    QStringList Validate() const;
    void btnOKClick();

protected:
    void DoShow() override;

private:
    void ExpiraChanged();
    QList<TFolderNode> tree_;
    QPointer<TSelectFolderForm> dropDown_;
};

class TfrmArquivoEmpresas : public TClsCustomDialog {
    Q_OBJECT
public:
    explicit TfrmArquivoEmpresas(QWidget *owner = nullptr);

    QTreeWidget *Grid = nullptr;
    TFileUploadPanel *Uploads = nullptr;
    TOrvIBTransaction *Transaction() const { return transaction_; }

    void Listar();
    void Adicionar();
    // Stores the document and queues it; raises when nothing could be stored.
    TManyClientsStored GravarArquivoEmpresas(const TManyClientsDocument &document);
    void EnfileirarArquivoEmpresas(const TManyClientsStored &stored, const QString &descricao);
    // The selected document (its ARQUIVO_EMP ID), 0 when none.
    int Selected() const;
    void Select(int arquivoEmpId);
    void ExcluirArquivoEmpresas();
    QString AbrirArquivo();
    std::function<void(TfrmAnexoArquivoEmpresas *)> PrepareAddDialog;

protected:
    void FormCreate() override;
    void DoShow() override;
    bool CloseQuery() override;
    void FormClose(TCloseAction &action) override;

private:
    bool FolderPermitted(int folderId);

    TOrvIBTransaction *transaction_ = nullptr;
    TOption option_;
    QDate today_;
    QList<TEligibleClient> clients_;
};

} // namespace tarvix
