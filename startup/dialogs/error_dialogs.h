#pragma once
// The windows of what the connection module reports: the database error window
// ("Erro no Banco de Dados"), which browses the database errors logged since start-up, and the
// no-permission dialog ("Permissões de Usuários").

#include <QList>

#include "forms/base/hint_forms.h"
#include "framework/dbmodule/error_logs.h"

class QLineEdit;
class QPlainTextEdit;

namespace tarvix {

class TClsErrorHandler : public TClsForm {
    Q_OBJECT
public:
    TClsErrorHandler(QWidget *owner, const QList<TLogErrorDataBase> &errors);

    QPlainTextEdit *memMensagem = nullptr;
    TCmPanel *pnlBckGround = nullptr;
    TCmButton *bbtAnterior = nullptr;
    TCmButton *bbtProximo = nullptr;
    QLineEdit *edtComputerName = nullptr;
    QLineEdit *edtDataHora = nullptr;
    QLineEdit *edtServidor = nullptr;
    QLineEdit *edtCodigo = nullptr;
    QPlainTextEdit *memMensagemLog = nullptr;
    TCmButton *bbtOk = nullptr;
    TCmButton *bbtDetails = nullptr;

    int Index() const { return index_; }
    bool DetailsShown() const { return details_; }
    // Shows the entry at `index`; outside the list nothing happens.
    void GoTo(int index);
    void bbtAnteriorClick() { GoTo(index_ - 1); }
    void bbtProximoClick() { GoTo(index_ + 1); }
    void bbtDetailsClick();

protected:
    void FormShow() override;

private:
    void UpdateButtons();
    QList<TLogErrorDataBase> errors_;
    int index_ = -1;
    bool details_ = false;
};

// Shows the database errors modally, the newest first.
void ShowDatabaseErrors(const QList<TLogErrorDataBase> &errors);

class TClsCmUserNotPermission : public TClsCustomDialog {
    Q_OBJECT
public:
    explicit TClsCmUserNotPermission(QWidget *owner = nullptr);
    QLineEdit *edtRotina = nullptr;
    QLineEdit *edtSupervisor = nullptr;
};

void ShowNoPermissionDialog(const QString &routine, const QString &supervisor);

} // namespace tarvix
