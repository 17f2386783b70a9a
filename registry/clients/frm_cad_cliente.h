#pragma once
// The client register ("Cadastro de Clientes"): the table CLIENTE through the client data set
// of the client data module. New clients are numbered, fields follow the person type, CPF and
// CNPJ (numeric or alphanumeric) are checked, a company is filled from a CNPJ lookup, clients
// are deactivated and reactivated with a reason (supervisors only), an address label is
// printed, and the register upload to the portal is queued when the window closes after a
// change.

#include <QDate>
#include <QList>
#include <QString>

#include "forms/nav/area_forms.h"
#include "platform/data/datasource.h"
#include "forms/validation/cm_evaluate.h"

class QAction;
class QLabel;

namespace tarvix {

class TCmButton;
class TCmPageArea;
class TCmPanel;
class TCmTavinEdit;
class TCmTavinMemo;
class TField;
class TdmCidadeIBGE;

class TEvalCadCliente : public TEvalObj {
public:
    TEvalCadCliente();
};

class TfrmCadCliente : public TClsAreaDBForm {
    Q_OBJECT
public:
    explicit TfrmCadCliente(QWidget *owner = nullptr);

    TCmTavinEdit *edCODIGO = nullptr, *edNOME = nullptr, *edTIPOPESSOA = nullptr, *edCNPJ_CPF = nullptr,
                 *edIE_RG = nullptr, *edCCM = nullptr, *edFANTASIA = nullptr, *edRESP = nullptr,
                 *edRG_RESP = nullptr, *edTEL_DDD = nullptr, *edTEL = nullptr, *edFAX_DDD = nullptr,
                 *edFAX = nullptr, *edCEL_DDD = nullptr, *edCEL = nullptr, *edEMAIL = nullptr, *edPAGINA = nullptr;
    TCmTavinEdit *edENDERECO = nullptr, *edNUMERO = nullptr, *edCOMPLEMENTO = nullptr, *edBAIRRO = nullptr,
                 *edCIDADE = nullptr, *edUF = nullptr, *edCEP = nullptr;
    TCmTavinEdit *edPST_ENDERECO = nullptr, *edPST_NUMERO = nullptr, *edPST_COMPLEMENTO = nullptr,
                 *edPST_BAIRRO = nullptr, *edPST_CIDADE = nullptr, *edPST_UF = nullptr, *edPST_CEP = nullptr;
    TCmTavinMemo *edOBSERVACOES = nullptr;
    TCmPageArea *CmPageArea1 = nullptr;
    TCmPanel *pnlAviso = nullptr;
    TCmPanel *pnlDesativado = nullptr;
    QLabel *lblDesativado = nullptr;
    TCmButton *btnReceita = nullptr;
    QLabel *lblCodMun = nullptr;
    QLabel *lblDocumento = nullptr;
    QLabel *lblNome = nullptr;
    QLabel *lblCCM = nullptr;
    QLabel *lblIE = nullptr;
    QLabel *lblFantasia = nullptr;
    QAction *ImpressoEtiqueta1 = nullptr;
    QAction *menuDesativar = nullptr;
    TdmCidadeIBGE *CidadeIBGE = nullptr;

    // The source system whose importer overwrites the marked fields ("DIR_SISTEMA"), and the
    // marker of each such edit: a small flag inside the edit with the hint "<label> é importado
    // do Software <name>". Hidden with its edit.
    QString ImportSource() const { return importSource_; }
    QList<QLabel *> ImportMarkers() const { return importMarkers_; }

    bool UploadPending() const { return uploadPending_; }
    bool ExisteVersaoBanco8() const { return existeVersao8_; }

    // ---- data-form operations
    bool GetCanPost() override;
    void OpenActiveDataSet() override;
    void NewRecord() override;
    void PostRecord() override;
    void EnterEditMode() override;
    void LeaveEditMode() override;
    void CancelRecord() override;
    void RecordChanged() override;
    void DataSetBeforePost(TDataSet *dataSet) override;

    // The next free code of eight digits ("00000000" when it cannot be read).
    QString ProximoCodigo();
    // Labels, visibility and editability of the fields by the person type.
    void OnTipoPessoa(TField *field);
    void UpdateReceitaButton();
    void btnReceitaClick();
    void menuDesativarClick();
    void ImpressoEtiqueta1Click();
    void DesativaCliente(const QString &motivo, const QDate &data);
    void ReativaCliente(const QString &motivo);
    void RefreshCodMun();

    // The key filters of the code and document edits: whether the typed character passes.
    static bool CodigoKeyAccepted(QChar key);
    static bool DocumentKeyAccepted(const QString &personTypeText, QChar key, bool ctrlDown);

protected:
    void FormCreate() override;
    void FormDestroy() override;
    void FormShow() override;
    void FormClose(TCloseAction &action) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void UndoStatusChange(const QString &method, const std::exception &failure);
    TDataSet *Clientes() const;
    void SetEditable(TCmTavinEdit *edit, bool editable);
    void CreateImportMarkers();
    void ShowImportMarkers();
    QString importSource_;
    QList<QLabel *> importMarkers_;
    bool uploadPending_ = false;
    bool existeVersao8_ = false;
    bool nfeUsa_ = false;
    bool versao136_ = false;
};

} // namespace tarvix
