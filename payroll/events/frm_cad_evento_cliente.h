#pragma once
// The payroll events each client uses (CLIENTE_EVENTO): the coded catalogue as a ticked list
// for the client of the selector; saving rewrites the client's choice in the window's
// transaction (`GravarEventosCliente`).

#include "forms/nav/area_forms.h"

class QCheckBox;
class QTreeWidgetItem;

namespace tarvix {

class TCmListView;

class TfrmCadEventoCliente : public TClsAreaMasterDetailForm {
    Q_OBJECT
public:
    explicit TfrmCadEventoCliente(QWidget *owner = nullptr);

    TCmListView *ListEvento = nullptr;
    QCheckBox *chbMarcarDesmarcar = nullptr;

    // The line of an event id (nullptr when the list does not offer it).
    QTreeWidgetItem *Linha(int eventoId) const;

    void CarregarEventos();
    void MarcarEventos();
    void GravarEventos();

    void bbtOkClick() override;
    void bbtCancelClick() override;
    void ListEventoColumnClick(int column);

protected:
    void FormCreate() override;
    void FormShow() override;
    void FormClose(TCloseAction &action) override;
    void OpenActiveDataSet() override;
    void AfterOpenDataSets() override;
    void MasterChanged() override;

private:
    void setDirty(bool dirty);
    int clientId() const;
    void LerUltimoCliente();
    void GravarUltimoCliente();

    bool loading_ = false;
    bool filled_ = false;
    int sortColumn_ = 0;
    bool sortAscending_ = true;
};

} // namespace tarvix
