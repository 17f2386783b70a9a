#pragma once
// The login of every start: the command-line user of a sibling program when the installation
// allows it, else the dialog TClsLogin (three tries, the remembered user, the first-password
// registration of a user without password in TClsLoginConfirmUser).

#include <QString>
#include <QStringList>

#include "forms/base/hint_forms.h"
#include "framework/login/login_logic.h"

class QCheckBox;
class QLineEdit;

namespace tarvix {

class TClsLoginConfirmUser : public TClsCustomDialog {
    Q_OBJECT
public:
    explicit TClsLoginConfirmUser(QWidget *owner = nullptr);

    QLineEdit *edtUsuario = nullptr;
    QLineEdit *edtPassword = nullptr;
    QLineEdit *edtConfirm = nullptr;

    bool Confirmed() const { return confirmed_; }
    void btnOKClick();

protected:
    // The user types the new password first.
    void FormShow() override;
    // Enter in "Senha" moves to "Confirmar Senha", whose Enter confirms.
    bool DialogKey(int key, Qt::KeyboardModifiers shift) override;

private:
    bool confirmed_ = false;
};

class TClsLogin : public TClsHintForm {
    Q_OBJECT
public:
    explicit TClsLogin(QWidget *owner = nullptr);

    QLineEdit *edtUser = nullptr;
    QLineEdit *edtPass = nullptr;
    QCheckBox *chbRemember = nullptr;
    TCmButton *btnLogin = nullptr;
    TCmButton *btnCancel = nullptr;

    int Module() const { return module_; }
    void SetModule(int module) { module_ = module; }
    int Attempts() const { return attempts_; }
    bool Result() const { return result_; }

    // Checks the typed user and password (the first password is registered here).
    bool ValidateLogin();
    void btnLoginClick();
    void btnCancelClick();

protected:
    void FormCreate() override;
    void FormShow() override;
    void FormClose(TCloseAction &action) override;
    // Enter in "Usuário" moves to "Senha", whose Enter logs in.
    bool DialogKey(int key, Qt::KeyboardModifiers shift) override;

private:
    // The typed name without surrounding blanks: what is looked up, remembered and logged.
    QString UserName() const;

    int module_ = kLoginModule;
    int attempts_ = 1;
    bool result_ = false;
    TLoginUser user_;
};

// The login step of the start-up: `argument` is the first command-line parameter.
bool ExecuteLogin(const QString &argument);
// With the program's own first parameter.
bool ExecuteLogin();

} // namespace tarvix
