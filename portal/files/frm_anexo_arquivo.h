#pragma once
// "Adicionar Arquivo" / "Editar Arquivo" (TfrmAnexoArquivo): the file (adding only), its
// description, expiry, the client's portal users who may see it and whether it goes to the
// portal at once. It writes no file row: the file manager stores what it holds.

#include <QDate>
#include <QList>

#include "forms/base/hint_forms.h"
#include "portal/files/file_store.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;

namespace tarvix {

class TOrvIBTransaction;

class TfrmAnexoArquivo : public TClsCustomDialog {
    Q_OBJECT
public:
    explicit TfrmAnexoArquivo(QWidget *owner = nullptr);

    // ---- set by the file manager
    int FolderId = 0;
    int ClientId = 0;
    bool AddMode = true;
    int ArquivoId = 0;
    QDate Publicacao;
    bool Gate157 = false;
    bool TudoS = false;  // edit mode: the file's TUDO
    qint64 FileLimit = 1536000;
    TOrvIBTransaction *Transaction = nullptr;
    QString ScreenCaption = QStringLiteral("Gerenciador de Arquivos");
    QString ScreenForm = QStringLiteral("frmAnexos");

    // ---- read by the file manager
    bool Confirmed = false;
    bool Merged = false;

    QLineEdit *edtArquivo = nullptr;
    TCmButton *btnAnexo = nullptr;
    QLineEdit *edtDescricao = nullptr;
    QComboBox *edtExpira = nullptr;
    QLineEdit *edtDataExpira = nullptr;
    QLineEdit *edtPastaSel = nullptr;
    QLineEdit *edtDataRef = nullptr;
    QCheckBox *chbAutoEnvio = nullptr;
    QListWidget *ListUsuarios = nullptr;
    QCheckBox *chbAll = nullptr;
    QCheckBox *chbDesabilitaUserFat = nullptr;

    void SetMonths(int months);
    // The expiry date typed or computed; null for never.
    QDate ExpiryDate() const;
    QList<int> CheckedUsers() const;
    const QList<TTarvixUsuario> &Users() const { return users_; }
    // Ticks every line; with the invoice-receiver switch on, receivers stay unticked.
    void MarcarUsuarios(bool ticked);
    void SetAllLines(bool ticked);
    // Chooses files as the open dialog would (several PDFs are merged); false when refused.
    bool ChooseFiles(const QStringList &files);
    // The consistency messages of OK; empty when the dialog may close.
    QStringList Validate() const;
    void btnOKClick();

protected:
    void DoShow() override;
    void DoHide() override;

private:
    void ExpiraChanged();
    void LerPreferencias();
    void GravarPreferencias();

    QList<TTarvixUsuario> users_;
    bool checkAllAtShow_ = false;
    QString autoSendRead_, disableInvoiceRead_;
};

} // namespace tarvix
