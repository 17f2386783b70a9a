#pragma once
// "Geração de e-Protocolos": every client of the reference month with authorised taxes in no
// protocol, its taxes and the portal users who may sign, ticked in a tree; "&Gerar" writes one
// e-Protocol per ticked client (all or none) and queues their uploads, listed beside the tree.
// The window is kept by the main window and refuses to close while uploads are pending.

#include <QDate>
#include <QList>

#include "forms/base/hint_forms.h"
#include "taxes/eprotocol/frm_protocolos_gerados.h"
#include "taxes/eprotocol/protocol_items.h"

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

namespace tarvix {

class TOrvDateEdit;

class TCmButton;
class TCmCheckBox;
class TProtocolUploadList;

class TfrmManutencaoProtocoloNovo : public TClsCustomDialog {
    Q_OBJECT
public:
    explicit TfrmManutencaoProtocoloNovo(QWidget *owner = nullptr);

    TOrvDateEdit *edtDataRef = nullptr;
    QLabel *lblUsuario = nullptr;
    QLabel *lblMes = nullptr;
    TCmCheckBox *chbMeusImpostos = nullptr;
    TCmCheckBox *chbEnviarCadastro = nullptr;
    QTreeWidget *VirtualTree = nullptr;
    TProtocolUploadList *ListUpload = nullptr;
    TCmButton *btnProtocolos = nullptr;

    // Node kinds of the tree (Qt::UserRole of column 0).
    enum NodeKind { NodeCliente = 1, NodeImposto, NodeTodosUsuarios, NodeUsuario };

    QDate DataReferencia() const;
    void SetDataReferencia(const QDate &date);
    void CarregaArvore();
    // The protocols the ticked (or partly ticked) nodes ask for, in tree order.
    QList<TProtocoloItem> ColetaProtocolos() const;
    void btnOKClick();
    // The protocols generated while the window is open: id, emission, code, name.
    using TGerado = TProtocoloGerado;
    const QList<TGerado> &Gerados() const { return gerados_; }
    void btnProtocolosClick();

protected:
    void FormShow() override;
    void FormClose(TCloseAction &action) override;
    void FormCloseQuery(bool &canClose) override;

private:
    void queueUploads(const QList<TProtocoloItem> &items);
    void updateMonthCaption();

    QList<TGerado> gerados_;
    bool loading_ = false;
};

} // namespace tarvix
