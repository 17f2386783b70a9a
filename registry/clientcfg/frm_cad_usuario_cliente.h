#pragma once
// "Cadastro de Usuários Clientes": the portal users (TARVIX_USUARIO of the main data module) of
// the client of the selector, with their rights tree, the companies each user serves (edited in
// the companies dialog), the welcome e-mail and the register upload queued on close. The
// password is kept enciphered in the row and shown only behind "*" in its own edit.

#include <functional>

#include "forms/nav/area_forms.h"
#include "forms/validation/cm_evaluate.h"
#include "framework/data/record_rows.h"
#include "registry/clientcfg/portal_user_icons.h"
#include "registry/clientcfg/portal_users.h"

class QLabel;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace tarvix {

class TCmButton;
class TCmCheckBox;
class TCmDataSet;
class TCmPanel;
class TCmTavinEdit;
class TDataSource;
class TfrmCadUsuariosEmpresas;

// The welcome e-mail request: the portal's reply text, or an exception. Tests put their own.
using TWelcomeMailPost = std::function<QByteArray(const QString &url, const QList<QPair<QString, QString>> &fields)>;
TWelcomeMailPost &WelcomeMailPost();
// The words shown for a reply of "/tvx_envia_cadastro_senha.php".
struct TWelcomeMailOutcome {
    bool Success = false;
    QString Text;
};
TWelcomeMailOutcome WelcomeMailOutcome(const QByteArray &reply, bool failed);

class TEvalCadUsuarioCliente : public TEvalObj {
public:
    TEvalCadUsuarioCliente();
};

class TfrmCadUsuarioCliente : public TClsAreaMasterDetailGridForm {
    Q_OBJECT
public:
    explicit TfrmCadUsuarioCliente(QWidget *owner = nullptr);

    TDataSource *dsTARVIX_USUARIO = nullptr;
    TCmDataSet *qryPesquisa = nullptr;
    TCmTavinEdit *edtUsuario = nullptr, *edtEmail = nullptr, *edDDI1 = nullptr, *edDDD1 = nullptr, *edTel1 = nullptr,
                 *edDDI2 = nullptr, *edDDD2 = nullptr, *edTel2 = nullptr;
    QLineEdit *edtSenha = nullptr;
    QLabel *lblPais1 = nullptr, *lblPais2 = nullptr, *lblEmpresas = nullptr;
    // The multi-company picture beside the company count.
    QLabel *imgEmpresas = nullptr;
    TCmPanel *pnlAviso = nullptr;
    TCmCheckBox *chkForcarSenha = nullptr, *chkDesativado = nullptr;
    QTreeWidget *VirtualTree = nullptr;
    TCmButton *CmButton1 = nullptr, *btnEnviarSenha = nullptr;
    TfrmCadUsuariosEmpresas *frmEmpresas = nullptr;

    bool UploadPending() const { return uploadPending_; }
    QList<TEmpresaUsuario> &Empresas() { return empresas_; }
    TRightsTree &Tree() { return tree_; }
    // The user being edited, as the rules and the save read it (the password in clear).
    TUsuarioCliente UsuarioEditado() const;

    // Only digits and backspace pass the phone edits; with Ctrl the copy, cut and paste keys too.
    // "55 - Brasil | América do Sul"; empty for a code that is not in the list.
    static QString NomePais(const QString &codigo);
    // The picture of the grid's first column for a row: single-company, multi-company or deactivated.
    TIconeUsuarioPortal IconeDaLinha(int row) const;

    // ---- data-form operations
    bool GetCanPost() override;
    void OpenActiveDataSet() override;
    void NewRecord() override;
    void EditRecord() override;
    void PostRecord() override;
    // The user's rights rows go with the user, in the same transaction.
    void DeleteRecord() override;
    void EnterEditMode() override;
    void LeaveEditMode() override;
    void SearchRecord() override;
    void UpdateButtons() override;
    void RecordChanged() override;
    void AfterOpenDataSets() override;
    void UpdateSelectorButtons() override;
    void MasterChanged() override;
    QString GetPostLogText() override;

    void bbtNewClick() override;
    void bbtModifyClick() override;
    void bbtOkClick() override;
    void bbtCancelClick() override;
    void bbtDeleteClick() override;
    void btnEnviarSenhaClick();
    void CmButton1Click();
    void AtualizaEmpresas();

protected:
    void FormCreate() override;
    void FormShow() override;
    void FormClose(TCloseAction &action) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The user's record rows: its rights, its copies in the other ticked companies and the
    // client's release, written by the user's save under the user's final number.
    void SaveUserRows(TOrvIBTransaction *transaction, const QVariant &key, bool inserted);

    int ClienteAtual() const;
    int UsuarioAtual() const;
    void MostraArvore();
    // The items' ticks after the rights tree changed, on the items in place.
    void AtualizaMarcasArvore();
    void EvaluateField(const QString &field, TCmErrors &errors);
    QString ParamKey() const;

    TRightsTree tree_;
    int treeUser_ = 0; // the user whose stored rights tree_ was loaded with (0: none)
    TSaveUsuario pendingSave_; // what GetCanPost gathered for the save under way
    TRecordRowsCalls userRows_;
    QList<TEmpresaUsuario> empresas_;
    QString senhaLida_;
    bool treeReady_ = false;
    bool uploadPending_ = false;
    bool filling_ = false;
};

} // namespace tarvix
