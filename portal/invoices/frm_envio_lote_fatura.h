#pragma once
// "Envio de Lote de Faturas Emitidas" (TfrmEnvioLoteFatura): the invoice files still to go to
// the portal; the ticked ones are handed back to the file manager to send, or deleted on the
// portal (and out of their batch).

#include <QList>

#include "forms/base/hint_forms.h"
#include "registry/core/options.h"

class QCheckBox;
class QLabel;
class QTreeWidget;

namespace tarvix {

class TOrvIBTransaction;

class TfrmEnvioLoteFatura : public TClsCustomDialog {
    Q_OBJECT
public:
    explicit TfrmEnvioLoteFatura(QWidget *owner = nullptr);

    TOrvIBTransaction *Transaction = nullptr;
    QString DeleteUrl;
    TOption Options;
    QList<int> Chosen;  // the batch IDs to send, read after the dialog closed

    QTreeWidget *ListFatura = nullptr;
    QCheckBox *chbMarcarDesmarcar = nullptr;
    QLabel *lblContagem = nullptr;
    TCmButton *bbtDelete = nullptr;

    void Fill();
    void SetChecked(int row, bool checked);
    void UpdateState();
    void Enviar();
    void Excluir();

protected:
    void DoShow() override;
};

} // namespace tarvix
