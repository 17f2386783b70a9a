#pragma once
// A window that ticks, for the client of its selector, items of a catalogue (the client's
// taxes, the client's payroll events). What such windows share lives here once: the ticked
// list beside an empty editing area, the client look-up as master (active clients only while
// the window is shown), the last client remembered per user ("APELIDO" of module 8), the list
// filled once the data sets are open and ticked again at each change of client, OK and
// Cancelar enabled while the ticks differ from what is stored, Cancelar asking first. A window
// of the family fills the list, says how the client's ticked ids are read and saves.

#include <QString>

#include "forms/nav/area_forms.h"
#include "framework/data/row_set_changes.h"

class QTreeWidgetItem;
class QVBoxLayout;

namespace tarvix {

class FbStatement;
class TCmListView;
class TOrvIBTransaction;

class TClsClientCheckListForm : public TClsAreaMasterDetailForm {
    Q_OBJECT
public:
    // `listName`: the list's object name; `activeSource`: the name of the main data module's
    // data source the window edits.
    TClsClientCheckListForm(QWidget *owner, const QString &listName, const QString &activeSource);

    // The line of an item id (nullptr when the list does not offer it); the id is column 1.
    QTreeWidgetItem *Linha(int id) const;
    // Fills the list from the catalogue, then ticks the client's items.
    void CarregaLista();
    // Ticks the client's items as stored; the changes not saved are dropped.
    void MarcaLista();
    // The ids ticked when the list was last read, and on screen, each with its line's value
    // (`ValorDaLinha`).
    const TRowSet &MarcasLidas() const { return marcasLidas_; }
    TRowSet MarcasNaTela() const;
    // The user log's account of what the user changed since the list was read, in list order:
    // "|<line>" ticked, "|Desmarcado: <line>" unticked, "|<line>: <was>>><is>" its value changed;
    // each line named by its text in `column`. What another workstation changed is not there.
    QString MarcasAlteradas(int column) const;
    // After a save refused because another workstation changed some of the same ticks: the
    // stored ticks, with the user's own changes wherever the other left the item alone.
    void RecarregaMantendoMarcas();

    void bbtCancelClick() override;

    // The navigator is hidden and does nothing here: the list is the only thing edited, so the
    // data set never enters an edit or an insert of its own.
    void bbtNewClick() override {}
    void bbtModifyClick() override {}
    void bbtDeleteClick() override {}
    void bbtFirstClick() override {}
    void bbtPriorClick() override {}
    void bbtNextClick() override {}
    void bbtLastClick() override {}

    static constexpr int kColId = 1;

protected:
    // The widgets above the list go here.
    QVBoxLayout *ListLayout() const { return listLayout_; }
    TCmListView *Lista() const { return list_; }
    int ClienteID() const;
    bool Carregando() const { return loading_; }
    void SetAlterado(bool changed);

    // The catalogue into the list (column 1: the id), in the window's transaction.
    virtual void PreencheLista(TOrvIBTransaction &transaction) = 0;
    // The client's ticked items, their id first, with the client as :ID.
    virtual QString ConsultaMarcados() const = 0;
    // A line put back to the catalogue's values before the ticks are read.
    virtual void LimpaLinha(QTreeWidgetItem *item) { (void)item; }
    // A ticked line of the client, `row` on its stored row.
    virtual void LinhaMarcada(QTreeWidgetItem *item, FbStatement &row) { (void)item, (void)row; }
    // What a ticked line holds besides its tick, as shown (true where only the tick is saved),
    // and that value shown again on a line after a reload kept the user's change of it.
    virtual QVariant ValorDaLinha(QTreeWidgetItem *item) const
    {
        (void)item;
        return true;
    }
    virtual void MostraValor(QTreeWidgetItem *item, const QVariant &value) { (void)item, (void)value; }
    // The ticks on screen changed: read for a client, reloaded, or ticked by the user.
    virtual void MarcasMudaram() {}

    void FormCreate() override;
    void FormShow() override;
    void FormClose(TCloseAction &action) override;
    void OpenActiveDataSet() override;
    void AfterOpenDataSets() override;
    void MasterChanged() override;

private:
    QString activeSource_;
    QVBoxLayout *listLayout_ = nullptr;
    TCmListView *list_ = nullptr;
    TRowSet marcasLidas_;
    bool loading_ = false;
    bool filled_ = false;
};

} // namespace tarvix
