#pragma once
// The windows around the connection and the schema upgrade: the backup question, the
// version-control window with its backup progress and the list of other attachments, the
// server dialog of a failed connection and the creation of a new database. Their work is in
// framework/schema/orv_db_admin.h.

#include <memory>

#include <QString>

#include "forms/base/hint_forms.h"
#include "framework/data/orv_ib_database.h"
#include "framework/schema/orv_db_admin.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QTreeWidget;

namespace tarvix {

class TOrvIBDatabase;

class TClsBackupAuth : public TClsCustomDialog {
    Q_OBJECT
public:
    explicit TClsBackupAuth(QWidget *owner = nullptr);
    bool Hosted() const { return hosted_; }
    void SetHosted(bool hosted) { hosted_ = hosted; }
    // The caller's reading after the window closed, however it closed.
    bool SkipBackup() const;

    QCheckBox *chbMakeBackup = nullptr;
    QPlainTextEdit *Memo1 = nullptr;

protected:
    void FormShow() override;

private:
    bool hosted_ = false;
};

class TClsControlVersionBackup : public TClsCustomDialog {
    Q_OBJECT
public:
    explicit TClsControlVersionBackup(QWidget *owner = nullptr);
    QPlainTextEdit *Memo = nullptr;
};

class TClsControlVersion : public TClsCustomDialog {
    Q_OBJECT
public:
    explicit TClsControlVersion(QWidget *owner = nullptr);
    ~TClsControlVersion() override;

    void SetDatabase(TOrvIBDatabase *database);
    void SetSkipBackup(bool skip) { skipBackup_ = skip; }
    bool Result() const { return result_; }
    QString BackupFile() const { return logic_ ? logic_->BackupFile() : QString(); }

    QPlainTextEdit *memMensagem = nullptr;
    TCmPanel *pnlComputador = nullptr;
    QTreeWidget *CmListView = nullptr;
    QMenu *CmPopupMenu = nullptr;

    void btnOKClick();
    void btnCancelClick();
    // Fills the list of other attachments; hides the panel when there is none.
    void FillAttachments();
    // "Encerrar conexão deste usuário...".
    void EndSelectedAttachment();

protected:
    void FormShow() override;

private:
    void ShowPanel(bool show);
    TOrvIBDatabase *database_ = nullptr;
    bool skipBackup_ = false;
    bool result_ = false;
    bool backupDone_ = false;
    std::unique_ptr<TOrvControlVersionLogic> logic_;
};

class TClsCreateDataBase : public TClsCustomDialog {
    Q_OBJECT
public:
    explicit TClsCreateDataBase(QWidget *owner = nullptr);
    QLineEdit *edtServerName = nullptr;
    QLineEdit *edtFile = nullptr;
    bool Created() const { return created_; }
    void btnOKClick();

protected:
    void FormShow() override;

private:
    bool created_ = false;
};

class TClsLoginServer : public TClsCustomDialog {
    Q_OBJECT
public:
    explicit TClsLoginServer(QWidget *owner = nullptr);
    QLabel *lblServerCaption = nullptr;
    QLabel *lblServerName = nullptr;
    QLineEdit *edtServidor = nullptr;
    TCmButton *btConectar = nullptr;
    TCmButton *btCancelar = nullptr;
    TCmButton *btCreateDB = nullptr;
    // Why the last connection failed, shown above the location; hidden when empty.
    QLabel *lblMotivo = nullptr;
    QString ServerText() const;
    void SetFailureReason(const QString &reason);
    void btCreateDBClick();

protected:
    void FormShow() override;
};

} // namespace tarvix
