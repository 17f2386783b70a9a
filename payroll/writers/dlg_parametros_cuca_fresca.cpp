#include "payroll/writers/dlg_parametros_cuca_fresca.h"

#include <QDir>
#include <QVBoxLayout>

#include "controls/buttons/cm_button.h"
#include "controls/edits/tavin_custom.h"
#include "controls/labels/cm_label.h"
#include "controls/labels/cm_panel.h"
#include "framework/app/guarded_slots.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/ui/orvmessage.h"
#include "payroll/writers/parametros_exportacao.h"

namespace tarvix {

namespace {

const QString kPasta = QStringLiteral("CUCAFRESCA_FOLD");

} // namespace

TfrmExportacaoApontamentoCucaFresca::TfrmExportacaoApontamentoCucaFresca(QWidget *owner) : TClsCustomDialog(owner)
{
    setObjectName(QStringLiteral("frmExportacaoApontamentoCucaFresca"));
    SetCaption(QStringLiteral("Parametro de exportação para Cuca Fresca"));
    resize(460, 130);
    auto *layout = qobject_cast<QVBoxLayout *>(pnArea->layout());
    if (!layout)
        layout = new QVBoxLayout(pnArea);
    auto *label = new TCmLabel(pnArea);
    label->SetCaption(QStringLiteral("Pasta de importação "));
    edtPastaCuca = new TCmTavinEdit(pnArea);
    edtPastaCuca->setObjectName(QStringLiteral("edtPastaCuca"));
    // Kept as a stored parameter: no longer than its column.
    edtPastaCuca->setMaxLength(TClsDBDataModule::kParamValueLength);
    label->SetFocusControl(edtPastaCuca);
    layout->addWidget(label);
    layout->addWidget(edtPastaCuca);
    btnCancel->hide();
    btnOK->setText(QStringLiteral("&Continuar"));
    btnOK->SetDefault(true); // Enter in the folder continues
    ConnectGuarded(btnOK, &QAbstractButton::clicked, this, [this] { btnOKClick(); });
}

void TfrmExportacaoApontamentoCucaFresca::FormShow()
{
    TClsCustomDialog::FormShow();
    CarregarParametros();
    // The dialog's buttons come before its one field in the tab order.
    edtPastaCuca->setFocus(Qt::ActiveWindowFocusReason);
}

void TfrmExportacaoApontamentoCucaFresca::FormClose(TCloseAction &action)
{
    TClsCustomDialog::FormClose(action);
    if (!respondido_) // the close box: stored as the dialog closes
        GravarParametrosAvisando([this] { GravarParametros(); });
}

void TfrmExportacaoApontamentoCucaFresca::CarregarParametros()
{
    edtPastaCuca->setText(LerParametroExportacao(kPasta));
}

void TfrmExportacaoApontamentoCucaFresca::GravarParametros()
{
    GravarParametroExportacao(kPasta, edtPastaCuca->text(), QStringLiteral("Pasta de importação"));
}

void TfrmExportacaoApontamentoCucaFresca::btnOKClick()
{
    const QString pasta = edtPastaCuca->text();
    if (!pasta.isEmpty() && QDir(pasta).exists()) {
        // Stored before closing: on a refusal the user stays with what he typed, the export
        // waiting, or goes on.
        respondido_ = ContinuarGravando([this] { GravarParametros(); });
        if (respondido_)
            Close();
        return;
    }
    ShowMessageBox(QStringLiteral("Atenção!"),
                   QStringLiteral("Pasta informada não existe, informe a pasta de importação do Cuca Fresca e\n"
                                  "clique no botão continuar."),
                   BoxIcon::Error);
}

} // namespace tarvix
