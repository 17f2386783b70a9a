#pragma once
// A client's configured taxes (CLIENTE_IMPOSTO): the whole catalogue as a ticked list for the
// client of the selector, with the client's own revenue code for DARF and GARE taxes, and a
// mark on the taxes the office's source system can import. Saving replaces the client's
// configuration in the window's transaction.

#include "platform/data/datasource.h"
#include <QHash>

#include "forms/base/hint_forms.h"
#include "forms/nav/area_forms.h"

class QAction;
class QLabel;
class QLineEdit;
class QTreeWidgetItem;

namespace tarvix {

class TOrvIBTransaction;

class TCmListView;

class TfrmCadImpostoCliente : public TClsAreaMasterDetailForm {
    Q_OBJECT
public:
    explicit TfrmCadImpostoCliente(QWidget *owner = nullptr);

    TCmListView *ListImposto = nullptr;
    QAction *AlterarCdReceita1 = nullptr;

    // The line of a tax id (nullptr when the catalogue has none).
    QTreeWidgetItem *Linha(int impostoId) const;
    bool Importavel(int impostoId) const;

    void bbtOkClick() override;
    void bbtCancelClick() override;
    void AlterarCdReceita1Click();

protected:
    void FormCreate() override;
    void FormShow() override;
    void FormClose(TCloseAction &action) override;
    void OpenActiveDataSet() override;
    void AfterOpenDataSets() override;
    void MasterChanged() override;

private:
    struct Tax {
        QString Titulo;
        QString CodigoReceita;
        int Guia = 0;
    };
    void buildList();
    void markList();
    // Writes the ticked taxes and the change log and commits (run again whole after a lost connection).
    void saveList(TOrvIBTransaction *tr, int client);
    void setDirty(bool dirty);
    int clientId() const;

    QHash<int, Tax> taxes_;
    QHash<int, bool> importable_;
    bool loading_ = false;
    bool filled_ = false;
};

// The client's own revenue code of one tax.
class TfrmCadImpostoClienteDarf : public TClsCustomDialog {
    Q_OBJECT
public:
    explicit TfrmCadImpostoClienteDarf(QWidget *owner = nullptr);
    QLabel *lblCodigo = nullptr;
    QLabel *lblTitulo = nullptr;
    QLabel *lblCodReceita = nullptr;
    QLabel *lblNome = nullptr;
    QLineEdit *edtCodReceitaNovo = nullptr;
};

} // namespace tarvix
