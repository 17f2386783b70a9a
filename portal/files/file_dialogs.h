#pragma once
// The file manager's small dialogs: the folder name (add and rename) and the reason for
// deleting locally a file that a client's user already viewed.

#include <QStringList>

#include "forms/base/hint_forms.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace tarvix {

// "Pasta": refuses a blank name and the name of a sibling (letter case aside); renaming a
// folder to its own title in other letter case is accepted.
class TfrmAnexoPasta : public TClsCustomDialog {
    Q_OBJECT
public:
    explicit TfrmAnexoPasta(QWidget *owner = nullptr);

    QLineEdit *EdtPasta = nullptr;
    bool AddMode = true;
    QString OldTitle;     // rename mode
    QStringList Siblings; // the titles beside the new name (rename: the folder's own excluded)
    bool Confirmed = false;

    void btnOKClick();

protected:
    void DoShow() override;
};

// "Confirmação exclusão arquivo": OK means delete locally, with a reason of 2 to 200 characters.
class TfrmDlgExclusaoArquivo : public TClsCustomDialog {
    Q_OBJECT
public:
    explicit TfrmDlgExclusaoArquivo(QWidget *owner = nullptr);

    QCheckBox *CmCheckBox = nullptr;
    QPlainTextEdit *cmmMotivo = nullptr;
    QLabel *pnlRestantes = nullptr;

    QString Motivo() const;
    // A reason of at least two characters; otherwise the user is told and false.
    bool ReasonAccepted();

protected:
    bool CloseQuery() override;

private:
    void MotivoChanged();
};

// Shows the reason dialog; true with the reason when the user chose to delete locally.
bool AskLocalDeletionReason(QWidget *owner, QString &reason);

} // namespace tarvix
