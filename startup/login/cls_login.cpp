/*
 * Runs the start-up login and its two dialogs. ExecuteLogin first tries the user given as argument
 * and, when there is none or it is refused, shows the login dialog modally and returns its result.
 * A login click checks the password's length, lets ValidateLogin look the user up and compare
 * digests, and on success fills the user context from the record kept in user_. Opening the dialog
 * starts the main transaction if none is running, and the lookup, the first-password write and the
 * module reading share it until FormClose commits.
 */
#include "startup/login/cls_login.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>

#include "controls/buttons/cm_button.h"
#include "controls/labels/cm_panel.h"
#include "framework/app/guarded_slots.h"
#include "framework/data/cm_sql_globals.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/ui/orvmessage.h"
#include "framework/util/splash.h"
#include "startup/app/orv_globals.h"

namespace tarvix {

namespace {

QLineEdit *PasswordEdit(QWidget *parent, const QString &name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setEchoMode(QLineEdit::Password);
    // Each typed character shows as "*".
    edit->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    // No cut at kLoginPasswordLength: a longer password is refused with a message instead.
    edit->setMaxLength(kLoginPasswordLength * 4);
    return edit;
}

// Enter in a field that has another after it moves to that field; only the last field's
// Enter confirms (the default button). True when the key moved the focus.
bool LoginEnterMovesOn(int key, Qt::KeyboardModifiers shift, QLineEdit *from, QLineEdit *to)
{
    // Shift does not count as a modifier here, so Shift+Enter moves on too. The focus test leaves
    // an Enter typed anywhere but in `from` to the caller's base class.
    if (key != Qt::Key_Return || (shift & (Qt::ControlModifier | Qt::AltModifier)) || from->window()->focusWidget() != from)
        return false;
    to->setFocus(Qt::TabFocusReason);
    return true;
}

} // namespace

// ---------------------------------------------------------------- TClsLoginConfirmUser

TClsLoginConfirmUser::TClsLoginConfirmUser(QWidget *owner) : TClsCustomDialog(owner)
{
    setObjectName(QStringLiteral("ClsLoginConfirmUser"));
    SetCaption(QStringLiteral("Cadastrar Senha Usuário"));
    auto *form = new QFormLayout(pnArea);
    edtUsuario = new QLineEdit(pnArea);
    edtUsuario->setObjectName(QStringLiteral("edtUsuario"));
    edtUsuario->setReadOnly(true);
    edtPassword = PasswordEdit(pnArea, QStringLiteral("edtPassword"));
    edtConfirm = PasswordEdit(pnArea, QStringLiteral("edtConfirm"));
    form->addRow(QStringLiteral("Usuário"), edtUsuario);
    form->addRow(QStringLiteral("Senha"), edtPassword);
    form->addRow(QStringLiteral("Confirmar Senha"), edtConfirm);
    btnOK->SetDefault(true);
    btnCancel->SetCancel(true);
    // Cancel gets its modal result directly; OK gets none, because btnOKClick has to check the two
    // passwords before the dialog may close.
    SetButtonModalResult(btnCancel, mrCancel);
    ConnectClick(btnOK, this, [this] { btnOKClick(); });
}

void TClsLoginConfirmUser::FormShow()
{
    TClsCustomDialog::FormShow();
    edtPassword->setFocus(Qt::OtherFocusReason);
}

bool TClsLoginConfirmUser::DialogKey(int key, Qt::KeyboardModifiers shift)
{
    // When the helper moved the focus, the || stops there and the base never sees that Enter,
    // which would otherwise press the default button.
    return LoginEnterMovesOn(key, shift, edtPassword, edtConfirm) || TClsCustomDialog::DialogKey(key, shift);
}

void TClsLoginConfirmUser::btnOKClick()
{
    const QString error = ConfirmPasswordError(edtPassword->text(), edtConfirm->text());
    if (!error.isEmpty()) {
        ShowMessage(error);
        return;
    }
    // Set only past the check above: ValidateLogin reads this flag after ShowModal, not the modal
    // result, to decide whether to store the password.
    confirmed_ = true;
    SetModalResult(mrOk);
}

// ---------------------------------------------------------------- TClsLogin

TClsLogin::TClsLogin(QWidget *owner) : TClsHintForm(owner)
{
    setObjectName(QStringLiteral("ClsLogin"));
    SetCaption(QStringLiteral("Login"));
    // CustomizeWindowHint drops the title bar's default buttons and WindowTitleHint puts back the
    // title alone, so the form shows no close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    auto *area = new TCmPanel(this);
    auto *form = new QFormLayout(area);
    edtUser = new QLineEdit(area);
    edtUser->setObjectName(QStringLiteral("edtUser"));
    edtUser->setMaxLength(kLoginUserLength);
    // textEdited reports the user's own edits and not setText, so the setText below does not call
    // this handler again.
    ConnectGuarded(edtUser, &QLineEdit::textEdited, edtUser, [this](const QString &text) {
        // setText sends the cursor to the end. Restoring it lets typing go on in mid-word: an "a"
        // typed after the "M" of "MRIA" leaves the cursor at 2, not at 4.
        const int pos = edtUser->cursorPosition();
        edtUser->setText(text.toUpper());
        edtUser->setCursorPosition(pos);
    });
    edtPass = PasswordEdit(area, QStringLiteral("edtPass"));
    chbRemember = new QCheckBox(QStringLiteral("Lembrar Usuário"), area);
    chbRemember->setObjectName(QStringLiteral("chbRemember"));
    chbRemember->setChecked(true);
    form->addRow(QStringLiteral("Usuário"), edtUser);
    form->addRow(QStringLiteral("Senha"), edtPass);
    form->addRow(QString(), chbRemember);

    auto *buttons = new TCmPanel(this);
    auto *row = new QHBoxLayout(buttons);
    row->addStretch(1);
    btnLogin = new TCmButton(buttons);
    btnLogin->setObjectName(QStringLiteral("btnLogin"));
    btnLogin->setText(QStringLiteral("&Login"));
    btnLogin->SetDefault(true);
    btnCancel = new TCmButton(buttons);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setText(QStringLiteral("&Cancelar"));
    btnCancel->SetCancel(true);
    row->addWidget(btnLogin);
    row->addWidget(btnCancel);
    AddClientWidget(area);
    AddClientWidget(buttons, 0);
    ConnectClick(btnLogin, this, [this] { btnLoginClick(); });
    ConnectClick(btnCancel, this, [this] { btnCancelClick(); });
    resize(320, 180);
}

void TClsLogin::FormCreate() { attempts_ = 1; }

void TClsLogin::FormShow()
{
    if (QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    const TRememberedUser remembered = ReadRememberedUser();
    // The remembered name is upper-cased and cut here as well, since setText does not go through
    // the textEdited handler.
    chbRemember->setChecked(remembered.Remember);
    if (remembered.Remember)
        edtUser->setText(remembered.User.toUpper().left(kLoginUserLength));
    if (ClsDBDataModule && !ClsDBDataModule->trMain()->InTransaction())
        ClsDBDataModule->trMain()->StartTransaction();
    if (edtUser->text().isEmpty())
        edtUser->setFocus();
    else
        edtPass->setFocus();
}

void TClsLogin::FormClose(TCloseAction &)
{
    if (ClsDBDataModule && ClsDBDataModule->trMain()->InTransaction())
        ClsDBDataModule->trMain()->Commit();
}

bool TClsLogin::ValidateLogin()
{
    if (!ClsDBDataModule)
        return false;
    TOrvIBDatabase *db = ClsDBDataModule->dbMain();
    TOrvIBTransaction *tr = ClsDBDataModule->trMain();
    user_ = FindLoginUser(db, tr, UserName(), module_);
    bool accepted = false;
    if (user_.Found() && !user_.Deactivated) {
        // A user without a stored password has nothing to compare: the text in edtPass is ignored
        // and a new password is asked for. Cancelling that dialog leaves the login refused.
        if (user_.Senha.isEmpty()) {
            TFormPtr<TClsLoginConfirmUser> confirm(CreateForm<TClsLoginConfirmUser>(this));
            confirm->edtUsuario->setText(UserName());
            confirm->ShowModal();
            if (confirm->Confirmed()) {
                StorePasswordDigest(db, tr, user_.Id, PasswordDigest(confirm->edtPassword->text()));
                // Makes the new password permanent at once but keeps the transaction open, so
                // btnLoginClick can still read the user's modules through it.
                tr->CommitRetaining();
                accepted = true;
            }
        } else {
            accepted = user_.Senha == PasswordDigest(edtPass->text());
        }
    }
    // A refused user must not stay behind in user_ as if logged in, so the id and the modules are
    // cleared.
    if (!accepted) {
        user_.Id = 0;
        user_.Modulo.clear();
    }
    return accepted;
}

bool TClsLogin::DialogKey(int key, Qt::KeyboardModifiers shift)
{
    return LoginEnterMovesOn(key, shift, edtUser, edtPass) || TClsHintForm::DialogKey(key, shift);
}

QString TClsLogin::UserName() const { return edtUser->text().trimmed(); }

void TClsLogin::btnLoginClick()
{
    // Returns before the counter below, so a password that is too long does not use up a try.
    if (const QString tooLong = PasswordLengthError(edtPass->text()); !tooLong.isEmpty()) {
        ShowMessage(tooLong);
        edtPass->setFocus();
        edtPass->selectAll();
        return;
    }
    if (ValidateLogin()) {
        WriteRememberedUser(UserName(), chbRemember->isChecked());
        QStringList modules = ReadUserModules(ClsDBDataModule->dbMain(), ClsDBDataModule->trMain(), user_.Id);
        modules.removeAll(QStringLiteral("3"));
        FillUserContext(ClsDBDataModule->CmSQLGlobals(), UserName(), user_, module_, modules);
        result_ = true;
        Hide();
        RefreshSplash(SplashReference());
        SetModalResult(mrOk);
        return;
    }
    LogRefusedLogin(UserName());
    ShowMessage(QStringLiteral("Login Incorreto."));
    edtPass->setFocus();
    edtPass->selectAll();
    // The count starts at 1 and names the try under way: refusals raise it to 2, 3 and 4, and the
    // 4 closes the dialog after the third refusal.
    ++attempts_;
    if (attempts_ > 3) {
        result_ = false;
        SetModalResult(mrCancel);
    }
}

void TClsLogin::btnCancelClick() { SetModalResult(mrCancel); }

bool ExecuteLogin(const QString &argument)
{
    // A refused argument is not the end: the code falls through to the dialog.
    if (!argument.isEmpty()) {
        const bool ok = CommandLineLogin(argument);
        RefreshSplash(SplashReference());
        if (ok)
            return true;
    }
    TFormPtr<TClsLogin> login(CreateForm<TClsLogin>(nullptr));
    login->SetModule(kLoginModule);
    login->ShowModal();
    // Still false after Cancel, because only an accepted login sets it to true.
    return login->Result();
}

bool ExecuteLogin()
{
    // Entry 0 is the program itself, so the first parameter is entry 1.
    const QStringList args = QCoreApplication::arguments();
    return ExecuteLogin(args.size() > 1 ? args.at(1) : QString());
}

} // namespace tarvix
