#pragma once
// "Protocolo Detalhe" (an e-Protocol that stands: its authorised taxes with due-date warnings,
// its signature, the client's portal users and whether each may sign it) and "Histórico de
// e-Protocolo Cancelado" (who cancelled it, when and why, and its cancelled taxes).

#include <utility>

#include <QDate>
#include <QModelIndex>
#include <QString>
#include <QStyleOptionViewItem>

#include "forms/base/hint_forms.h"
#include "taxes/search/protocol_search.h"

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

namespace tarvix {

class TCmButton;
class TCmDBGrid;
class TOrvMemoryData;
class TOrvIBTransaction;

class TfrmProtocoloDetalhe : public TClsCustomDialog {
    Q_OBJECT
public:
    explicit TfrmProtocoloDetalhe(QWidget *owner = nullptr);

    // Fills the window from the search row and its lists read on `transaction`.
    void Carrega(const TProtocoloPesquisa &protocolo, const QDate &dataServidor, const QString &chaveExp,
                 TOrvIBTransaction *transaction);
    bool Alterado() const { return alterado_; }

    // " e-Protocolo " and " Assinatura ": each value beside its caption.
    QGroupBox *gbProtocolo = nullptr;
    QLabel *lblProtocoloNo = nullptr;
    QLabel *lblDataEmissao = nullptr;
    QLabel *lblFirma = nullptr;
    QGroupBox *gbAssinatura = nullptr;
    QLabel *lblDataAssinatura = nullptr;
    QLabel *lblHoraAssinatura = nullptr;
    QLabel *lblUsuario = nullptr;
    QLabel *lblIP = nullptr;
    QLabel *lblProtocolo = nullptr;
    // The protocol's taxes as the grid shows them (INDICE: the tax's place in the protocol).
    TOrvMemoryData *CONTEM = nullptr;
    TCmDBGrid *GridImpostos = nullptr;
    QTreeWidget *ListUsuarios = nullptr;
    TCmButton *btnImprimir = nullptr;

    // The portal address of the selected tax's guide.
    QString EnderecoGuia() const;
    void VerGuiaClick();
    // The cellphone window for the selected user: saves the permission when it changed and the
    // cellphone fields the user changed, in one transaction, and queues a register upload. A save
    // refused over another workstation's change writes nothing and offers to read the users again.
    void lblEditarClick();
    // Previews the signature receipt.
    void btnImprimirClick();

private:
    void loadUsers();
    // Reads the users again on a new snapshot and selects the user again.
    void reloadUsers(int tarvixUsuarioId);
    // The place in impostos_ of the grid's current tax, -1 when none.
    int ImpostoAtual() const;

    TProtocoloPesquisa protocolo_;
    QList<TImpostoProtocolo> impostos_;
    QList<TUsuarioProtocolo> usuarios_;
    QString chaveExp_;
    TOrvIBTransaction *transaction_ = nullptr;
    bool alterado_ = false;
};

// Whether the user's permission may change: never for the protocol's last allowed user.
bool PodeTrocarPermissao(const TUsuarioProtocolo &usuario);
// Sets the user's permission: inserts or deletes the user's PROTOCOLO_USUARIO row with a history
// line, in `transaction` (the caller commits); true when a row was written. A permission another
// workstation already set is left as it stands (false, nothing written); a removal that would
// leave the protocol without an allowed user, and a link another transaction holds, refuse the
// save with ERecordChanged.
bool AlteraPermissaoProtocolo(TOrvIBTransaction *transaction, const TProtocoloPesquisa &protocolo,
                              const TUsuarioProtocolo &usuario, bool permitir);

class TfrmHistoricoProtocoloCancelado : public TClsCustomDialog {
    Q_OBJECT
public:
    explicit TfrmHistoricoProtocoloCancelado(QWidget *owner = nullptr);
    void Carrega(const TProtocoloPesquisa &protocolo, TOrvIBTransaction *transaction);

    // " e-Protocolo Cancelado " and " Assinatura ": each value beside its caption, the reason
    // in a read-only memo.
    QGroupBox *gbProtocolo = nullptr;
    QLabel *lblProtocoloNo = nullptr;
    QLabel *lblDataEmissao = nullptr;
    QLabel *lblFirma = nullptr;
    QLabel *lblDataCancelamento = nullptr;
    QLabel *lblCanceladoPor = nullptr;
    QPlainTextEdit *memMotivo = nullptr;
    QGroupBox *gbAssinatura = nullptr;
    QLabel *lblDataAssinatura = nullptr;
    QLabel *lblHoraAssinatura = nullptr;
    QLabel *lblUsuario = nullptr;
    QLabel *lblIP = nullptr;
    QLabel *lblProtocolo = nullptr;
    TOrvMemoryData *IMPOSTO_CANCELADO = nullptr;
    TCmDBGrid *GridCancelados = nullptr;
};

// The login and the e-mail a user's panel of the detail's users' list draws on its first line,
// each cut with "…" where both do not fit.
std::pair<QString, QString> PainelUsuarioEmail(const QStyleOptionViewItem &option, const QModelIndex &index);

// Both shown modally; the detail says whether it changed the protocol's users.
bool MostraDetalheProtocolo(const TProtocoloPesquisa &protocolo, const QDate &dataServidor, const QString &chaveExp,
                            TOrvIBTransaction *transaction, QWidget *owner);
void MostraHistoricoCancelado(const TProtocoloPesquisa &protocolo, TOrvIBTransaction *transaction, QWidget *owner);

} // namespace tarvix
