/*
 * Cancels one e-Protocol from a modal window and stays open until the portal upload that follows
 * has been reported. ExecutaCancelamento sets the protocol id and shows the form; the OK button
 * runs CancelarProtocolo, which writes and commits the cancellation and only then queues the
 * upload and lists it in ListUpload. The list's UploadSent signal reaches uploadSent, which starts
 * the one-second Timer, and TimerTick counts contador_ down and closes the window. The flags
 * cancelado_ and canceladoPorOutra_ carry the outcome back to the caller after the window has
 * closed.
 */
#include "taxes/eprotocol/frm_cancelar_protocolo.h"

#include <QDate>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "controls/buttons/cm_button.h"
#include "controls/labels/cm_panel.h"
#include "framework/app/guarded_slots.h"
#include "framework/data/cm_sql_globals.h"
#include "framework/data/orv_ib_database.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/data/transaction_params.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/ui/orvmessage.h"
#include "platform/core/exception_message.h"
#include "registry/core/upload_queue.h"
#include "registry/upload/upload_close_refusal.h"
#include "taxes/eprotocol/protocol_cancel.h"
#include "taxes/eprotocol/upload_list.h"

namespace tarvix {

TfrmCancelarProtocolo::TfrmCancelarProtocolo(QWidget *owner) : TClsCustomDialog(owner)
{
    setObjectName(QStringLiteral("frmCancelarProtocolo"));
    SetCaption(QStringLiteral("Cancelar e-Protocolo"));
    resize(640, 480);
    auto *layout = new QVBoxLayout(pnArea);
    auto *form = new QFormLayout();
    edtProtocolo = new QLineEdit(pnArea);
    edtProtocolo->setObjectName(QStringLiteral("edtProtocolo"));
    edtProtocolo->setReadOnly(true);
    form->addRow(QStringLiteral("e-Protocolo Nº:"), edtProtocolo);
    layout->addLayout(form);
    lblAtencao = new QLabel(QStringLiteral("ATENÇÃO!\nAo cancelar o e-Protocolo, os impostos dele deixam de estar "
                                           "disponíveis no mês e o cliente é avisado pelo portal. O cancelamento "
                                           "não pode ser desfeito."),
                            pnArea);
    lblAtencao->setWordWrap(true);
    layout->addWidget(lblAtencao);
    layout->addWidget(new QLabel(QStringLiteral("Favor preencher o motivo do cancelamento"), pnArea));
    txtMotivo = new QPlainTextEdit(pnArea);
    txtMotivo->setObjectName(QStringLiteral("txtMotivo"));
    layout->addWidget(txtMotivo, 1);
    ListUpload = new TProtocolUploadList(pnArea);
    layout->addWidget(ListUpload, 1);
    btnOK->setText(QStringLiteral("&Cancelar e-Protocolo"));
    btnCancel->setText(QStringLiteral("&Fechar"));
    Timer = new QTimer(this);
    Timer->setInterval(1000);
    ConnectGuarded(Timer, &QTimer::timeout, this, [this] { TimerTick(); });
    ConnectGuarded(btnOK, &QAbstractButton::clicked, this, [this] { CancelarProtocolo(); });
    ConnectGuarded(btnCancel, &QAbstractButton::clicked, this, [this] { Close(); });
    ConnectGuarded(ListUpload, &TProtocolUploadList::UploadSent, this, [this](int id) { uploadSent(id); });
    // The reason holds at most 255 characters.
    ConnectGuarded(txtMotivo, &QPlainTextEdit::textChanged, this, [this] {
        // Setting the text fires textChanged again, but the cut text is no longer over the limit,
        // so the second pass does nothing and the recursion ends there. With a limit of 255, a
        // pasted text of 300 characters keeps its first 255. setPlainText puts the cursor at the
        // start, hence the move to the end so that typing goes on where it was.
        const QString text = txtMotivo->toPlainText();
        if (text.size() > kMotivoMaximo) {
            txtMotivo->setPlainText(text.left(kMotivoMaximo));
            txtMotivo->moveCursor(QTextCursor::End);
        }
    });
}

void TfrmCancelarProtocolo::FormCreate()
{
    UploadQueue().RecarregaOpcoes();
    contador_ = 10;
    // One transaction serves the whole life of the window. Only the CommitRetaining in
    // CancelarProtocolo makes its writes permanent.
    transaction_ = new TOrvIBTransaction(this);
    transaction_->SetDefaultDatabase(ClsDBDataModule ? ClsDBDataModule->dbMain() : nullptr);
    transaction_->SetParams(ReadCommittedParams());
    transaction_->SetDefaultAction(TARollback);
}

void TfrmCancelarProtocolo::FormShow()
{
    edtProtocolo->setText(QString::number(protocoloId_));
    txtMotivo->clear();
    // The user types the reason at once; the button under the focus would take the first space.
    txtMotivo->setFocus();
}

// Checks the reason, asks for confirmation, then writes and commits inside one try block, so that
// a failing commit is handled like a failing write. Returning at either question leaves the
// database untouched and the button enabled. The portal queue is touched only after the commit,
// which keeps the upload from announcing a cancellation that could still be rolled back.
void TfrmCancelarProtocolo::CancelarProtocolo()
{
    if (!MotivoCancelamentoValido(txtMotivo->toPlainText())) {
        ShowMessageBox(QStringLiteral("Consistência"),
                       QStringLiteral("ATENÇÃO!\nInforme o motivo do cancelamento e clique na opção \"Cancelar "
                                      "Protocolo\""),
                       BoxIcon::Error);
        return;
    }
    if (ShowMessageBox(QStringLiteral("Cancelar Protocolo"), QStringLiteral("Deseja realmente cancelar este protocolo?"),
                       BoxIcon::Question, BoxButtons::YesNo, 2) != mrYes)
        return;
    btnOK->setEnabled(false);
    TProtocoloCancelado p;
    try {
        TCmSQLGlobals *g = ClsDBDataModule ? ClsDBDataModule->CmSQLGlobals() : nullptr;
        p = CancelaProtocolo(transaction_, protocoloId_, txtMotivo->toPlainText(), g ? g->UsuarioID() : 0);
        transaction_->CommitRetaining();
    } catch (const EProtocoloJaCancelado &e) {
        // Handlers are tried in order, so this case has to stand before the general std::exception
        // one. It ends with a warning and sets canceladoPorOutra_, which makes ExecutaCancelamento
        // return true although nothing was written here.
        if (transaction_->InTransaction())
            transaction_->RollbackRetaining();
        cancelado_ = false;
        canceladoPorOutra_ = true;
        ShowMessageBox(QStringLiteral("Atenção!"), e.Message(), BoxIcon::Warning);
        return;
    } catch (const std::exception &e) {
        if (transaction_->InTransaction())
            transaction_->RollbackRetaining();
        cancelado_ = false;
        ShowMessageBox(QStringLiteral("Erro encontrado"),
                       QStringLiteral("O e-Protocolo não foi cancelado.\n") + ExceptionMessage(e), BoxIcon::Error);
        return;
    }
    // From here on the cancellation is permanent. A queue that refuses the upload (a negative
    // index) leads only to a warning and does not reset this flag.
    cancelado_ = true;
    // The queue takes the reference month as its first day: Ano 2024 and Mes 3 give "01/03/2024".
    const int index = UploadQueue().AdicionaProtocolo(QDate(p.Ano, p.Mes, 1).toString(QStringLiteral("dd/MM/yyyy")),
                                                      p.Codigo, p.ProtocoloID, p.ClienteID, p.Nome);
    ListUpload->AddUpload(index, p.ProtocoloID, p.Codigo, p.Nome, p.Ano, p.Mes);
    if (index < 0)
        ShowMessageBox(QStringLiteral("Atenção!"),
                       QStringLiteral("O e-Protocolo foi cancelado, mas o envio ao portal não foi colocado na fila: "
                                      "configure o endereço e a senha do portal e envie o movimento novamente."),
                       BoxIcon::Warning);
}

void TfrmCancelarProtocolo::uploadSent(int protocoloId)
{
    // Uploads of other protocols are ignored, and so is a repeated signal while the countdown
    // runs, which would otherwise show the message a second time.
    if (protocoloId != protocoloId_ || Timer->isActive())
        return;
    Timer->start();
    if (cancelado_)
        ShowMessageBox(QStringLiteral("Informação"), QStringLiteral("Protocolo Cancelado com Sucesso!"),
                       BoxIcon::Information);
}

void TfrmCancelarProtocolo::TimerTick()
{
    // With contador_ at 10, the first tick shows 9s and the tenth shows 0s and closes. The timer
    // stops before Close, so a close that FormCloseQuery refuses is not tried again every second.
    --contador_;
    btnCancel->setText(QStringLiteral("&Fechar (") + QString::number(contador_) + QStringLiteral("s)"));
    if (contador_ <= 0) {
        Timer->stop();
        Close();
    }
}

void TfrmCancelarProtocolo::FormCloseQuery(bool &canClose)
{
    // Refusing here keeps the window, and the list that follows the upload, alive until the last
    // upload has finished.
    if (ListUpload->LastUnfinished()) {
        canClose = false;
        ShowMessageBox(QStringLiteral("ATENÇÃO!"),
                       UploadCloseRefusalText(QStringLiteral("cadastro")),
                       BoxIcon::Warning);
    }
}

bool ExecutaCancelamento(int protocoloId, QWidget *owner)
{
    TFormPtr<TfrmCancelarProtocolo> form(CreateForm<TfrmCancelarProtocolo>(owner));
    // The id must be set before ShowModal, since FormShow copies it into the number field.
    form->SetProtocoloID(protocoloId);
    form->ShowModal();
    return form->Cancelado() || form->CanceladoPorOutra();
}

} // namespace tarvix
