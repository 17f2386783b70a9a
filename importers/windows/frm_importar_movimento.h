#pragma once
// "Importar Movimento": imports one reference month of tax figures from the office's source
// system, for one client or for all, through the main data module's movement dispatcher, with
// the run's log shown in the dialog.

#include "forms/base/hint_forms.h"
#include "registry/core/movement_import.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QGroupBox;

namespace tarvix {

class TCmRadioGroup;
class TImportRunPanel;
class TOrvDateEdit;
class TOrvIBTransaction;

class TfrmImportarMovimento : public TClsCustomDialog {
    Q_OBJECT
public:
    explicit TfrmImportarMovimento(QWidget *owner = nullptr);
    ~TfrmImportarMovimento() override;

    TOrvDateEdit *edtDataRef = nullptr;
    TCmRadioGroup *rgEscolha = nullptr;
    TCmRadioGroup *rgOpcao = nullptr;
    QGroupBox *pnlIndividual = nullptr;
    QLineEdit *edtApelido = nullptr;
    QLabel *CmPanel2 = nullptr;
    QPlainTextEdit *memLog = nullptr;
    TImportRunPanel *pnlProgresso = nullptr;
    TOrvIBTransaction *Transaction = nullptr;

    void btnOKClick();
    void rgOpcaoClick();
    // The client of the code in edtApelido becomes the chosen one (none when no client has it).
    void LocalizaCliente();

protected:
    void FormShow() override;
    void FormClose(TCloseAction &action) override;

private:
    struct Cliente {
        int ID = 0;
        QString CODIGO, NOME, IMPORTAR_DADOS, INSTITUICAO_FINANCEIRA;
    };
    bool LeCliente(const QString &where, const QVariant &value, Cliente &cliente);
    Cliente atual_;
};

} // namespace tarvix
