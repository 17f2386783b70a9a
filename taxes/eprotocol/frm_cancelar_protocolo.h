#pragma once
// "Cancelar e-Protocolo": asks the reason, cancels the protocol in one transaction, queues it
// again so that the portal learns of it, follows the upload and closes itself ten seconds
// after the portal took it. ExecutaCancelamento runs it for one protocol.

#include "forms/base/hint_forms.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTimer;

namespace tarvix {

class TOrvIBTransaction;
class TProtocolUploadList;

class TfrmCancelarProtocolo : public TClsCustomDialog {
    Q_OBJECT
public:
    explicit TfrmCancelarProtocolo(QWidget *owner = nullptr);

    void SetProtocoloID(int id) { protocoloId_ = id; }
    int ProtocoloID() const { return protocoloId_; }
    // Whether the cancellation was committed.
    bool Cancelado() const { return cancelado_; }
    // Whether the protocol turned out cancelled by another workstation (nothing written here).
    bool CanceladoPorOutra() const { return canceladoPorOutra_; }
    int Contador() const { return contador_; }

    QLineEdit *edtProtocolo = nullptr;
    QLabel *lblAtencao = nullptr;
    QPlainTextEdit *txtMotivo = nullptr;
    TProtocolUploadList *ListUpload = nullptr;
    QTimer *Timer = nullptr;

    void CancelarProtocolo();
    void TimerTick();

protected:
    void FormCreate() override;
    void FormShow() override;
    void FormCloseQuery(bool &canClose) override;

private:
    void uploadSent(int protocoloId);

    TOrvIBTransaction *transaction_ = nullptr;
    int protocoloId_ = 0;
    bool cancelado_ = false;
    bool canceladoPorOutra_ = false;
    int contador_ = 10;
};

// Shows the cancel window for the protocol; true when the protocol is cancelled now: this
// window's cancellation was committed, or another workstation's was found (the caller reads again).
bool ExecutaCancelamento(int protocoloId, QWidget *owner);

} // namespace tarvix
