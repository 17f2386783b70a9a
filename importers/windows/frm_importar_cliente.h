#pragma once
// "Importar Cliente": runs the client import of the office's source system (DIR_SISTEMA) and
// lists the clients the run wrote, growing while it runs.

#include "forms/base/hint_forms.h"

class QLabel;

namespace tarvix {

class TCmDBGrid;
class TDataSource;
class TImportRunPanel;
class TOrvMemoryData;

class TfrmImportarCliente : public TClsCustomDialog {
    Q_OBJECT
public:
    explicit TfrmImportarCliente(QWidget *owner = nullptr);
    ~TfrmImportarCliente() override;

    TOrvMemoryData *CLIENTE = nullptr;
    TDataSource *dsCLIENTE = nullptr;
    TCmDBGrid *DBCtrlGrid1 = nullptr;
    QLabel *lblAfetados = nullptr;
    QLabel *imgOk = nullptr;
    TImportRunPanel *pnlProgresso = nullptr;

    void btnOKClick();
    void AdicionaClienteImportado(const QString &codigo, const QString &nome);

protected:
    void FormShow() override;
    void FormClose(TCloseAction &action) override;

private:
    void LimpaLista();
    // The log line of an import that wrote nothing: the system and the cause (file, record,
    // field and reason as far as the source says).
    static void RegistraFalha(const QString &sistema, const QString &causa);
    // `falha`: why it failed, when the library or its loading says.
    bool ImportaBiblioteca(const QString &fileName, QString *falha);
};

// The open client import dialog, or none.
extern TfrmImportarCliente *frmImportarCliente;

} // namespace tarvix
