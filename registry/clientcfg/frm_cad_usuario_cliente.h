#pragma once
// "Cadastro de Usuários Clientes": a client's users of the web portal with their rights tree,
// the companies each user serves, the welcome e-mail and the register upload on close.

#include "forms/base/cls_form.h"
#include "registry/clientcfg/portal_users.h"

class QComboBox;
class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace tarvix {

class TOrvIBTransaction;

// The welcome e-mail request: the portal's reply text, or an exception. Tests put their own.
using TWelcomeMailPost = std::function<QByteArray(const QString &url, const QList<QPair<QString, QString>> &fields)>;
TWelcomeMailPost &WelcomeMailPost();
// The words shown for a reply of "/tvx_envia_cadastro_senha.php" (empty reply text: no reply).
struct TWelcomeMailOutcome {
    bool Success = false;
    QString Text;
};
TWelcomeMailOutcome WelcomeMailOutcome(const QByteArray &reply, bool failed);

class TfrmCadUsuarioCliente : public TClsForm {
    Q_OBJECT
public:
    explicit TfrmCadUsuarioCliente(QWidget *owner = nullptr);

    QComboBox *cbCliente = nullptr;
    QTableWidget *gridActiveDataSet = nullptr;
    QLineEdit *edtUsuario = nullptr, *edtSenha = nullptr, *edtEmail = nullptr, *edDDI1 = nullptr, *edDDD1 = nullptr,
              *edTel1 = nullptr, *edDDI2 = nullptr, *edDDD2 = nullptr, *edTel2 = nullptr;
    QCheckBox *chkForcarSenha = nullptr, *chkDesativado = nullptr;
    QTreeWidget *VirtualTree = nullptr;
    QListWidget *ListEmpresas = nullptr;
    QPushButton *bbtNew = nullptr, *bbtModify = nullptr, *bbtDelete = nullptr, *bbtOk = nullptr, *bbtCancel = nullptr,
                *btnEnviarSenha = nullptr;
    TOrvIBTransaction *Transaction = nullptr;

    void SelectClient(int clientId);
    void SelectUser(int row);
    void bbtNewClick();
    void bbtModifyClick();
    bool bbtOkClick();
    void bbtCancelClick();
    void bbtDeleteClick();
    void btnEnviarSenhaClick();
    bool UploadPending() const { return uploadPending_; }

protected:
    void FormShow() override;
    void FormClose(TCloseAction &action) override;

private:
    void ShowUsers();
    void ShowTree();
    void ShowCompanies();
    void ReadTree();
    void SetEditing(bool editing);
    TUsuarioCliente FromEdits() const;

    int clientId_ = 0;
    QString clientCode_, clientName_;
    QList<TUsuarioCliente> users_;
    int current_ = -1;
    bool inserting_ = false, editing_ = false, uploadPending_ = false, filling_ = false;
    TRightsTree tree_;
    QList<TEmpresaUsuario> companies_;
};

} // namespace tarvix
