#pragma once
// "Cadastro de Configurações Clientes": per client of the selector, the settings the tax and
// payroll-event features read (CLIENTE_COMPLEMENTO over the same CLIENTE row), its work places
// (LOCAL, changed in the window's transaction and kept or undone with the client's save or
// cancel) and its documents for recognising files (DOCUMENTOS, written to DOC_RECONHECIMENTO
// at the save). Clients are only edited here, never added or removed.

#include "forms/nav/area_forms.h"
#include "forms/validation/cm_evaluate.h"
#include "registry/clientcfg/client_config.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;

namespace tarvix {

class TCmButton;
class TCmCheckBox;
class TCmDataSet;
class TCmDBGrid;
class TCmMemoryData;
class TCmPageArea;
class TCmTavinDate;
class TCmTavinEdit;
class TDataSource;

class TEvalCadConfiguracaoCliente : public TEvalObj {
public:
    TEvalCadConfiguracaoCliente();
};

class TfrmCadConfiguracaoCliente : public TClsAreaMasterDetailForm {
    Q_OBJECT
public:
    explicit TfrmCadConfiguracaoCliente(QWidget *owner = nullptr);

    TCmDataSet *CLIENTE_COMPLEMENTO = nullptr;
    TDataSource *dsCLIENTE_COMPLEMENTO = nullptr;
    TCmDataSet *LOCAL = nullptr;
    TDataSource *dsLOCAL = nullptr;
    TCmMemoryData *DOCUMENTOS = nullptr;
    TDataSource *dsDOCUMENTOS = nullptr;

    TCmPageArea *pages = nullptr;
    TCmCheckBox *chkImportar = nullptr, *chkQuota = nullptr, *chkConsolidar = nullptr, *chkInstituicao = nullptr,
                *chkApontamento = nullptr;
    TCmTavinEdit *edtCAE = nullptr, *edtCI = nullptr, *edtGrupoCAE = nullptr, *edtGrupoICMSST = nullptr,
                 *edtGrupoISS = nullptr, *edtLimite = nullptr, *edtNotifica = nullptr;
    TCmTavinDate *edtDataInicio = nullptr;
    QLineEdit *edtCodigo = nullptr, *edtLocal = nullptr, *edDocumento = nullptr;
    QComboBox *edTipoDoc = nullptr;
    QLabel *lblDocumento = nullptr;
    TCmDBGrid *dbgLocal = nullptr, *dbgDocumentos = nullptr;
    TCmButton *btnAdd = nullptr, *OrvButton1 = nullptr;
    QAction *Ativar1 = nullptr, *Desativar1 = nullptr, *Excluir1 = nullptr, *Excluir2 = nullptr;

    // The group edits and their labels (shown only for the source systems that use them).
    QList<QWidget *> GroupControls() const { return groupControls_; }
    QList<QLabel *> ImportMarkers() const { return importMarkers_; }
    int ClienteAtual() const;

    // ---- data-form operations
    bool GetCanPost() override;
    void OpenActiveDataSet() override;
    void RestoreDataSets() override;
    void EnterEditMode() override;
    void LeaveEditMode() override;
    void CancelRecord() override;
    // The work places go with the configuration's commit: the list then shows what is stored,
    // and after a failed save what the database still holds (a place added on a connection the
    // server dropped is gone, not shown as if saved).
    void PostRecord() override;
    void RecordChanged() override;
    void AfterOpenDataSets() override;
    void MasterChanged() override;

    // Only "Alterar": a client is never added, deleted or stepped through from here.
    void bbtNewClick() override {}
    void bbtDeleteClick() override {}
    void bbtFirstClick() override {}
    void bbtPriorClick() override {}
    void bbtNextClick() override {}
    void bbtLastClick() override {}

    void btnAddClick();
    void Ativar1Click();
    void Desativar1Click();
    void Excluir1Click();
    void OrvButton1Click();
    void Excluir2Click();

protected:
    void FormCreate() override;
    void FormDestroy() override;
    void FormShow() override;
    void FormClose(TCloseAction &action) override;

private:
    void UpdateConsolidacao();
    void UpdatePlaceActions();
    void ReopenLocal();
    void LoadDocumentos();
    QList<TDocumentoReconhecimento> Documentos() const;
    QString Screen() const;

    QList<QWidget *> groupControls_;
    QList<QLabel *> importMarkers_;
    QString importSource_;
    bool documentosIlegiveis_ = false;
};

} // namespace tarvix
