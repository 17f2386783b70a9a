#pragma once
// "Cadastrar Celulares / Trocar Permissão e-Protocolo": a portal user's two cellphones for
// transactional messages and the permission to sign one e-Protocol. OK checks the cellphones
// through the consistency window; the caller saves what changed.

#include <QList>

#include "forms/base/hint_forms.h"
#include "taxes/search/protocol_detail.h"
#include "taxes/search/protocol_search.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;

namespace tarvix {

class TOrvIBTransaction;

class TfrmProtocoloDetalheCelular : public TClsCustomDialog {
    Q_OBJECT
public:
    explicit TfrmProtocoloDetalheCelular(QWidget *owner = nullptr);

    // Fills the window for `usuario` of protocol `protocoloId`; an empty country code becomes 55.
    void Carrega(int protocoloId, const TUsuarioProtocolo &usuario);
    // After a refused save, the window filled again with Carrega on what is stored now: puts back
    // what the user had typed (`celulares`, `permitir`) into every field that still holds what
    // `lido` read before, so only what another workstation changed shows its stored value.
    void MantemDigitado(const TUsuarioProtocolo &lido, const TCelulares &celulares, bool permitir);
    TCelulares Celulares() const;
    bool Aceito() const { return aceito_; }
    // The box differs from its state when the window was filled.
    bool PermissaoAlterada() const;

    QGroupBox *gbUsuario = nullptr;
    QCheckBox *chbPermitir = nullptr;
    QLineEdit *edDDI1 = nullptr;
    QLineEdit *edDDD1 = nullptr;
    QLineEdit *edTel1 = nullptr;
    QLabel *lblPais1 = nullptr;
    QLineEdit *edDDI2 = nullptr;
    QLineEdit *edDDD2 = nullptr;
    QLineEdit *edTel2 = nullptr;
    QLabel *lblPais2 = nullptr;

    // Lists the failed checks in the consistency window; true when there is none.
    bool ValidarCelulares();
    void btnOKClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The six edits in the order of the stored columns (per cellphone: country code, DDD, number).
    QList<QLineEdit *> Edicoes() const;

    bool permitidoAntes_ = false;
    bool aceito_ = false;
};

// The cellphone fields the user changed since `usuario` was read, on every portal-user row of the
// login, with a history line, in `transaction` (the caller commits). A field is written only while
// the user's row still holds it as read (or already as typed): one another workstation changed
// meanwhile refuses the save with ERecordChanged. False when no field changed (nothing written).
bool GravaCelularesUsuario(TOrvIBTransaction *transaction, const TUsuarioProtocolo &usuario,
                           const TCelulares &celulares);

} // namespace tarvix
