#pragma once
// The office's own company data ("Dados da Empresa"): the single DADOS_EMPRESA row (ID 1)
// and five values kept as parameters of module "1", with a CNPJ lookup that fills the row.

#include <QString>

#include "forms/base/hint_forms.h"

class QLineEdit;

namespace tarvix {

class TCmButton;
class TCmTavinEdit;
class TDataSet;
class TOrvIBTransaction;

// The change text of a row about to be posted: "Registro Inserido" or "Modificado:" followed
// by "|label:old>>new" per visible field (insert: both texts non-empty; edit: texts differ),
// and "." when any piece was written; empty when no piece was.
QString RowChangeText(TDataSet *dataSet);

class TfrmDadosEmpresa : public TClsCustomDialog {
    Q_OBJECT
public:
    explicit TfrmDadosEmpresa(QWidget *owner = nullptr);

    TCmTavinEdit *edtRazaoSocial = nullptr, *edtCNPJ = nullptr, *edtEnd = nullptr, *edtNum = nullptr,
                 *edtCom = nullptr, *edtBairro = nullptr, *edtCidade = nullptr, *edtUF = nullptr, *edtCEP = nullptr,
                 *edtTelDDD = nullptr, *edtTelefone = nullptr;
    QLineEdit *edtEmail = nullptr, *edtSite = nullptr, *edtCCM = nullptr, *edtDDDFax = nullptr, *edtFax = nullptr;
    TCmButton *btnReceita = nullptr;
    TCmButton *btnHistorico = nullptr;
    TOrvIBTransaction *Transaction = nullptr;

    void btnOKClick();
    void btnCancelClick();
    void btnReceitaClick();

protected:
    void FormShow() override;
    void FormClose(TCloseAction &action) override;

private:
    bool StoredRowExists();
    // "Sim" to the conflict box: brings in what the other workstation saved, keeping the
    // fields only this user changed.
    void ReloadChanges();
    // Takes back what a refused OK wrote in the window's transaction (values, log row).
    void UndoSave();

    QString loadedParams_[5]; // the five parameters as the window read them
};

} // namespace tarvix
