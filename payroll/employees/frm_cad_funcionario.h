#pragma once
// "Cadastro de Funcionários": the employees of the client chosen in the selector (the client
// lookup of the registry), checked by TEvalCadFuncionario. A save sets the client, the category
// from its group and marks the row as typed (ORIGEM "D").

#include "forms/nav/area_forms.h"
#include "forms/validation/cm_evaluate.h"
#include "platform/data/datasource.h"

class QLabel;

namespace tarvix {

class TCmDataSet;
class TCmTavinDate;
class TCmTavinEdit;

class TEvalCadFuncionario : public TEvalObj {
public:
    TEvalCadFuncionario();
};

class TfrmCadFuncionario : public TClsAreaMasterDetailGridForm {
    Q_OBJECT
public:
    explicit TfrmCadFuncionario(QWidget *owner = nullptr);

    TCmDataSet *FUNCIONARIO = nullptr;
    TDataSource *dsFUNCIONARIO = nullptr;
    TCmTavinEdit *edtMatricula = nullptr;
    TCmTavinEdit *edtNome = nullptr;
    TCmTavinEdit *edtPIS = nullptr;
    TCmTavinEdit *edtSerieCTPS = nullptr;
    TCmTavinEdit *edtNumCTPS = nullptr;
    TCmTavinEdit *edtEnd = nullptr;
    TCmTavinEdit *edtBairro = nullptr;
    TCmTavinEdit *edtCidade = nullptr;
    TCmTavinEdit *edtUF = nullptr;
    TCmTavinEdit *edtCEP = nullptr;
    TCmTavinDate *edtNascimento = nullptr;
    TCmTavinDate *edtAdmissao = nullptr;
    TCmTavinDate *edtRescisao = nullptr;
    TCmTavinDate *edtAfastamento = nullptr;
    QLabel *lblMotivo = nullptr;
    TCmTavinEdit *edtCategoriaTrab = nullptr;  // list of category groups, not bound to a column
    QLabel *pnlCategoriaTrab = nullptr;        // the chosen group's name
    QLabel *lblStatusOrigem = nullptr;

    bool GetCanPost() override;
    void NewRecord() override;
    void CancelRecord() override;
    void DeleteRecord() override;
    QString GetDeleteLogText() override;
    void RecordChanged() override;
    void MasterChanged() override;

protected:
    void FormCreate() override;
    void FormShow() override;
    void FormClose(TCloseAction &action) override;

private:
    int ClienteAtual() const;
};

} // namespace tarvix
