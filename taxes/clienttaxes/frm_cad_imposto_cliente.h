#pragma once
// A client's configured taxes (CLIENTE_IMPOSTO): the whole catalogue as a ticked list for the
// client of the selector, with the client's own revenue code for DARF and GARE taxes, and a
// mark on the taxes the office's source system can import. Saving writes only the taxes the
// user ticked, unticked or recoded, and refuses one another workstation changed meanwhile.

#include "platform/data/datasource.h"
#include <QHash>

#include "forms/base/hint_forms.h"
#include "registry/clients/client_check_list_form.h"

class QAction;
class QLabel;
class QLineEdit;
class QTreeWidgetItem;

namespace tarvix {

class TCmListView;

class TfrmCadImpostoCliente : public TClsClientCheckListForm {
    Q_OBJECT
public:
    explicit TfrmCadImpostoCliente(QWidget *owner = nullptr);

    TCmListView *ListImposto = nullptr;
    QAction *AlterarCdReceita1 = nullptr;

    bool Importavel(int impostoId) const;

    void bbtOkClick() override;
    void AlterarCdReceita1Click();

protected:
    void FormCreate() override;
    void PreencheLista(TOrvIBTransaction &transaction) override;
    QString ConsultaMarcados() const override;
    void LimpaLinha(QTreeWidgetItem *item) override;
    void LinhaMarcada(QTreeWidgetItem *item, FbStatement &row) override;
    // The client's own revenue code ("" where the catalogue's applies).
    QVariant ValorDaLinha(QTreeWidgetItem *item) const override;
    void MostraValor(QTreeWidgetItem *item, const QVariant &value) override;

private:
    struct Tax {
        QString Titulo;
        QString CodigoReceita;
        int Guia = 0;
    };

    QHash<int, Tax> taxes_;
    QHash<int, bool> importable_;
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
