#pragma once
// The tax catalogue (IMPOSTO): the office's taxes and guides with their sphere, guide kind,
// revenue code and the months they are due. Ids 1 to 99 belong to the system and are neither
// modified nor deleted here; a tax in use is deactivated (and reactivated) by a supervisor,
// with a reason written to the user log. Closing after a saved change queues a register upload.

#include "platform/data/datasource.h"
#include "forms/nav/area_forms.h"

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tarvix {

class TCmCheckBox;
class TCmTavinDate;
class TCmTavinEdit;
class TDataSource;
class TEvalObj;

class TfrmCadImpostos : public TClsAreaDBGridForm {
    Q_OBJECT
public:
    explicit TfrmCadImpostos(QWidget *owner = nullptr);

    TCmTavinEdit *edtCodigo = nullptr;
    TCmTavinEdit *edtTitulo = nullptr;
    TCmTavinEdit *edtGrupo = nullptr;
    TCmTavinEdit *edtGuia = nullptr;
    TCmTavinEdit *edtCodReceita = nullptr;
    TCmTavinEdit *edtAutorizaCalculo = nullptr;
    TCmCheckBox *chkMes[12] = {};
    QPushButton *CmLabel5 = nullptr; // "Marcar todos"
    QPushButton *CmLabel8 = nullptr; // "Desmarcar todos"
    QWidget *pnlDesativado = nullptr;
    QLabel *lblDesativadoEm = nullptr;
    QLabel *lblDesativadoPor = nullptr;
    QAction *menuDesativar = nullptr;

    // Whether a change passed validation since the window opened (a register upload is due).
    bool Alterado() const { return alterado_; }

    void bbtModifyClick() override;
    void bbtDeleteClick() override;
    void CmLabel5Click();
    void CmLabel8Click();
    void menuDesativarClick();

protected:
    void FormCreate() override;
    void FormClose(TCloseAction &action) override;
    void NewRecord() override;
    void EnterEditMode() override;
    void LeaveEditMode() override;
    bool GetCanPost() override;
    void RecordChanged() override;

private:
    int currentId() const;
    void setMonths(const QString &value);

    TDataSource *dsIMPOSTO_ = nullptr;
    bool alterado_ = false;
};

// The deactivation and reactivation reason (and, to deactivate, the date).
class TfrmMotivoImposto : public TClsCustomDialog {
    Q_OBJECT
public:
    explicit TfrmMotivoImposto(QWidget *owner = nullptr);
    void Prepare(const QString &caption, const QString &prompt, bool withDate, const QDate &date);
    QLineEdit *edtMotivo = nullptr;
    TCmTavinDate *edtData = nullptr;
    QLabel *lblData = nullptr;
    QLabel *lblPrompt = nullptr;
};

} // namespace tarvix
