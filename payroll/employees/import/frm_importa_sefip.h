#pragma once
// "Importa Funcionários da SEFIP": loads the companies of a folder of SEFIP.RE, DIMEP and
// Alterdata files (or of the Domínio database), lists those that belong to a client, and
// imports the ticked companies' employees into FUNCIONARIO as one unit of work.

#include <memory>
#include <vector>

#include "forms/base/hint_forms.h"
#include "payroll/employees/import/sefip.h"
#include "payroll/employees/import/sefip_clientes.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace tarvix {

class TCmListView;
class TCmPanel;
class TOrvIBTransaction;

// Where the window reads the Domínio employees: the Domínio importer's employee query
// (LerEmpregadosDominio) unless a test puts another reader in its place.
void SetLeitorDominioFuncionarios(TLeitorDominio leitor);
const TLeitorDominio &LeitorDominioFuncionarios();

class TfrmImportaSEFIP : public TClsCustomDialog {
    Q_OBJECT
public:
    explicit TfrmImportaSEFIP(QWidget *owner = nullptr);
    ~TfrmImportaSEFIP() override;

    QLabel *lblDir = nullptr;
    QLineEdit *edtDir = nullptr;
    QCheckBox *chbSubpastas = nullptr;
    TCmButton *btnEscolherDir = nullptr;
    TCmButton *btnDominioSistemas = nullptr;
    QCheckBox *chbMarcarDesmarcar = nullptr;
    TCmListView *ListClientes = nullptr;
    TCmPanel *pnlLog = nullptr;
    QPlainTextEdit *memLog = nullptr;
    TOrvIBTransaction *OrvIBTransaction = nullptr;

    // List columns.
    enum { kColCodigo = 1, kColNome, kColDocumento, kColQuantidade, kColArquivo, kColIndex, kColClienteId };

    void CarregarPasta(const QString &pasta);
    void btnDominioSistemasClick();
    void btnOKClick();
    bool Importar();
    const TSefip *Leitor() const { return sefip_.get(); }

protected:
    void FormCreate() override;
    void FormShow() override;
    void FormClose(TCloseAction &action) override;

private:
    void AbrirClientes();
    void FecharClientes();
    void CarregarOpcoes();
    void GravarOpcoes();
    void NovaLeitura();
    void Listar(bool dominio);
    void FalhaNaLeitura(const QString &mensagem);
    void AtualizarBotaoImportar();

    std::unique_ptr<TSefip> sefip_;
    std::vector<TClienteSefip> clientes_;
    bool marcando_ = false;
};

} // namespace tarvix
