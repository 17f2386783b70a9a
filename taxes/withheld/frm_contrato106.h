#pragma once
// "Importação IRRF/PIS/COFINS/CSLL": loads a city's service-invoice file, lists the IRRF and
// PCC sums per client CNPJ root and period, and imports the ticked ones as authorised taxes.
// Importing needs the right of routine 2, as every other way of writing authorised taxes.

#include <memory>

#include "forms/base/hint_forms.h"

class QLabel;

namespace tarvix {

class TCmButton;
class TCmCheckBox;
class TCmListView;
class TdmContrato106;

class TfrmContrato106 : public TClsCustomDialog {
    Q_OBJECT
public:
    explicit TfrmContrato106(QWidget *owner = nullptr);
    ~TfrmContrato106() override;

    TCmListView *ListFatura = nullptr;
    TCmButton *btnCarregar = nullptr;
    TCmCheckBox *chkMarcarTodos = nullptr;
    QLabel *pnlCarregando = nullptr;
    QLabel *lblResultado = nullptr;
    TdmContrato106 *Dados() const { return dm_.get(); }
    bool Carregado() const { return loaded_; }

    // Loads and lists a file; a file that cannot be read says why and lists nothing.
    void CarregaArquivo(const QString &fileName);
    void btnCarregarClick();
    void chkMarcarTodosClick();
    void btnImportarClick();
    void AtualizaResultado();

protected:
    void FormClose(TCloseAction &action) override;

private:
    std::unique_ptr<TdmContrato106> dm_;
    bool loaded_ = false;
    int sortColumn_ = -1;
    bool sortDescending_ = false;
};

} // namespace tarvix
