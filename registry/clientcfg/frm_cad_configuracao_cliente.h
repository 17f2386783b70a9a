#pragma once
// "Cadastro de Configurações Clientes": per client of the selector, the settings the tax and
// payroll-event features read (CLIENTE_COMPLEMENTO over the same CLIENTE row), its work places
// (LOCAL, the list on screen saved as the configuration's record rows, in its commit) and its
// documents for recognising files (DOCUMENTOS, written to DOC_RECONHECIMENTO at the save).
// Clients are only edited here, never added or removed.

#include "forms/nav/area_forms.h"
#include "forms/validation/cm_evaluate.h"
#include "framework/data/record_rows.h"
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
class TOrvIBTransaction;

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
    TCmMemoryData *LOCAL = nullptr; // the places shown: stored ones and those added since (ID 0)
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
    // The work places and the documents' log rows go with the configuration's save (its record
    // rows): after it the list shows what is stored; a failed save keeps the list as typed.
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
    void ShowLocais(const QList<TLocal> &places);
    QList<TLocal> ShownLocais() const;
    void SaveRecordRows(TOrvIBTransaction *transaction, const QVariant &key);
    void ReloadRecordRows(TOrvIBTransaction *transaction, const QVariant &key);
    void LoadDocumentos();
    QList<TDocumentoReconhecimento> Documentos() const;
    QString Screen() const;

    QList<QWidget *> groupControls_;
    QList<QLabel *> importMarkers_;
    QString importSource_;
    bool documentosIlegiveis_ = false;
    TRecordRowsCalls placeRows_;
    QList<TLocal> readLocais_; // as read for readClient_: what the save compares with
    int readClient_ = 0;
    QStringList documentLogs_; // the documents added and removed since the last save
};

} // namespace tarvix
