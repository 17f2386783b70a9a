#pragma once
// The payroll events each client uses (CLIENTE_EVENTO): the coded catalogue as a ticked list
// for the client of the selector; saving writes the events ticked or unticked since the list was
// read, in the window's transaction (`GravarEventosCliente`).

#include "registry/clients/client_check_list_form.h"

class QCheckBox;

namespace tarvix {

class TCmListView;

class TfrmCadEventoCliente : public TClsClientCheckListForm {
    Q_OBJECT
public:
    explicit TfrmCadEventoCliente(QWidget *owner = nullptr);

    TCmListView *ListEvento = nullptr;
    QCheckBox *chbMarcarDesmarcar = nullptr;

    void CarregarEventos() { CarregaLista(); }
    void MarcarEventos() { MarcaLista(); }
    void GravarEventos();

    void bbtOkClick() override;
    void ListEventoColumnClick(int column);

protected:
    void FormCreate() override;
    void PreencheLista(TOrvIBTransaction &transaction) override;
    QString ConsultaMarcados() const override;
    void MarcasMudaram() override;

private:
    int sortColumn_ = 0;
    bool sortAscending_ = true;
};

} // namespace tarvix
