/*
 * Shows one process being sent to the web portal and what came of it. UploadProcessWithProgress
 * collects the settings, opens the form and runs SendProcess on the same thread, so during the
 * send the window repaints only through the processEvents calls. The form holds no send logic: it
 * starts in the state Reset gives it, has its bar raised by the send's callback and gets its
 * labels from ShowOutcome. After a verdict it stays open for the user; after an exception it is
 * freed at once.
 */
#include "portal/processes/frm_exportar_processo.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QStyle>
#include <QVBoxLayout>

#include "controls/buttons/cm_button.h"
#include "controls/labels/cm_panel.h"
#include "framework/app/guarded_slots.h"
#include "framework/log/orv_log.h"
#include "framework/log/orv_unit_log.h"
#include "framework/ui/orvmessage.h"
#include "platform/core/exception_message.h"
#include "portal/processes/process_send.h"
#include "registry/core/dm_tarvix.h"

namespace tarvix {

namespace {

const TOrvUnitLog processSendLog(QStringLiteral("frm_exportar_processo"));

QLabel *Picture(QWidget *parent, QStyle::StandardPixmap which)
{
    auto *label = new QLabel(parent);
    label->setPixmap(parent->style()->standardIcon(which).pixmap(32, 32));
    return label;
}

} // namespace

TfrmExportarProcesso::TfrmExportarProcesso(QWidget *owner) : TClsCustomDialog(owner)
{
    SetName(QStringLiteral("frmExportarProcesso"));
    SetCaption(QStringLiteral("Exportando Processo para Servidor Web"));
    auto *layout = new QVBoxLayout(pnArea);
    Label1 = new QLabel(QStringLiteral("Exportando cadastro para servidor web..."), pnArea);
    layout->addWidget(Label1);
    ProgressBarEnvio = new QProgressBar(pnArea);
    ProgressBarEnvio->setRange(0, 100);
    layout->addWidget(ProgressBarEnvio);
    auto *outcome = new QHBoxLayout;
    imgOk = Picture(pnArea, QStyle::SP_DialogApplyButton);
    imgError = Picture(pnArea, QStyle::SP_MessageBoxCritical);
    lblOk = new QLabel(QStringLiteral("Processo enviado com sucesso"), pnArea);
    lblError = new QLabel(QStringLiteral("Problemas no envio processo"), pnArea);
    for (QLabel *label : {imgOk, imgError, lblOk, lblError})
        outcome->addWidget(label);
    outcome->addStretch(1);
    layout->addLayout(outcome);
    btnOK->setVisible(false);
    btnCancel->setText(QStringLiteral("&Fechar"));
    ConnectGuarded(btnCancel, &QAbstractButton::clicked, this, [this] { Close(); });
    resize(460, 170);
    Reset();
}

void TfrmExportarProcesso::Reset()
{
    for (QLabel *label : {imgOk, imgError, lblOk, lblError})
        label->setVisible(false);
    btnOK->setEnabled(false);
    btnCancel->setEnabled(false);
    ProgressBarEnvio->setValue(0);
}

void TfrmExportarProcesso::SetProgress(int percent)
{
    // An equal value returns too, so events are processed only when the bar really moves: at 40, a
    // second 40 does nothing and 41 repaints.
    if (percent <= ProgressBarEnvio->value())
        return;
    ProgressBarEnvio->setValue(qMin(percent, 100));
    // User input stays queued, so no click can act on the program in the middle of a send.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfrmExportarProcesso::ShowOutcome(bool sent)
{
    imgOk->setVisible(sent);
    lblOk->setVisible(sent);
    imgError->setVisible(!sent);
    lblError->setVisible(!sent);
}

void TfrmExportarProcesso::FormClose(TCloseAction &action) { action = TCloseAction::caFree; }

bool UploadProcessWithProgress(int processId, const TOption &option, QWidget *owner)
{
    TPortalSettings settings;
    settings.Option = option;
    settings.Versao = PortalProgramVersion();
    if (dmTarvix)
        dmTarvix->ConfigureHttpClient(option, settings.Http);
    auto *form = CreateForm<TfrmExportarProcesso>(owner);
    form->Show();
    // Lets the window paint before the send takes over this thread.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const QString caption = QStringLiteral("Erro na exportação web");
    try {
        const TProcessSend send =
            SendProcess(processId, settings, [form](int percent) { form->SetProgress(percent); });
        // The verdict comes from the reply, not from the bar: the bar follows the bytes sent, so a
        // refusal may stand beside a full one.
        const bool sent = send.Result == TProcessSendResult::Enviado;
        form->ShowOutcome(sent);
        if (sent)
            form->SetProgress(100);
        else
            ShowMessageBox(caption, ProcessSendMessage(send), BoxIcon::Error);
        // Reset left the button disabled; it works only now that the send and any refusal message
        // are over.
        form->btnCancel->setEnabled(true);
        return sent;
    } catch (const std::exception &error) {
        // The portal keeps its older copy: the user is told so instead of a silent end.
        processSendLog.Write(kLogError, QStringLiteral("UploadProcess"), ExceptionMessage(error));
        // Freed before the message is shown. The callback that captured the pointer is not called
        // any more, since SendProcess has ended.
        FreeForm(form);
        ShowMessageBox(caption,
                       QStringLiteral("Não foi possível exportar o processo para o servidor web:\n") +
                           ExceptionMessage(error),
                       BoxIcon::Error);
        return false;
    }
}

} // namespace tarvix
