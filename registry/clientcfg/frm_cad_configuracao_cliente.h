#pragma once
// "Cadastro de Configurações Clientes": one client's configuration, edited in place (never a
// new or deleted client), with its work places and its documents for recognising files.

#include "forms/base/cls_form.h"
#include "registry/clientcfg/client_config.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTabWidget;

namespace tarvix {

class TOrvIBTransaction;

class TfrmCadConfiguracaoCliente : public TClsForm {
    Q_OBJECT
public:
    explicit TfrmCadConfiguracaoCliente(QWidget *owner = nullptr);

    QComboBox *cbCliente = nullptr;
    QTabWidget *pages = nullptr;
    QCheckBox *chkImportar = nullptr, *chkQuota = nullptr, *chkConsolidar = nullptr, *chkInstituicao = nullptr,
              *chkApontamento = nullptr;
    QLineEdit *edtCAE = nullptr, *edtCI = nullptr, *edtGrupoCAE = nullptr, *edtGrupoICMSST = nullptr,
              *edtGrupoISS = nullptr, *edtDataInicio = nullptr, *edtLimite = nullptr, *edtNotifica = nullptr,
              *edtCodigo = nullptr, *edtLocal = nullptr, *edDocumento = nullptr;
    QComboBox *edTipoDoc = nullptr;
    QTableWidget *dbgLocal = nullptr, *dbgDocumentos = nullptr;
    QPushButton *bbtModify = nullptr, *bbtOk = nullptr, *bbtCancel = nullptr, *btnAdd = nullptr,
                *btnAddDoc = nullptr;
    TOrvIBTransaction *Transaction = nullptr;

    // The client shown; false when the client could not be read.
    bool SelectClient(int clientId);
    // Validates and saves; false (nothing written) with the messages shown when refused.
    bool bbtOkClick();
    void bbtCancelClick();
    void btnAddClick();
    void OrvButton1Click();
    void SetEditing(bool editing);
    bool Editing() const { return editing_; }

protected:
    void FormShow() override;
    void FormClose(TCloseAction &action) override;

private:
    void ShowConfig();
    void ShowPlaces();
    void ShowDocuments();
    TClientConfig config_;
    QString dirSistema_;
    bool editing_ = false;
};

} // namespace tarvix
