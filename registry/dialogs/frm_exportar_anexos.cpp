/*
 * Exports one client's attachments: the user types a client code, picks a folder, and dmTarvix
 * writes the files there. While the window is open the shared CLIENTE_COMPLEMENTO dataset runs in
 * the window's own transaction; FormShow moves it there and FormClose gives it back to the main
 * one. ChosenClient turns the typed code into an ID by moving that dataset's cursor, which the
 * name label relies on as well.
 */
#include "registry/dialogs/frm_exportar_anexos.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QStandardPaths>
#include <QVBoxLayout>

#include "controls/buttons/cm_button.h"
#include "controls/edits/tavin_custom.h"
#include "controls/labels/cm_modal.h"
#include "controls/labels/cm_panel.h"
#include "forms/validation/errors_form.h"
#include "framework/app/guarded_slots.h"
#include "framework/data/cm_dataset.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/data/transaction_params.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/ui/orvmessage.h"
#include "platform/data/fields.h"
#include "registry/core/dm_tarvix.h"

namespace tarvix {

// The reference is to a function-local static, so assigning to it replaces the chooser for later
// exports too, until it is assigned again.
TFolderChooser &ExportFolderChooser()
{
    static TFolderChooser chooser = [](QWidget *parent, const QString &title) {
        return QFileDialog::getExistingDirectory(
            parent, title, QStandardPaths::writableLocation(QStandardPaths::DesktopLocation),
            QFileDialog::ShowDirsOnly);
    };
    return chooser;
}

TfrmExportarAnexos::TfrmExportarAnexos(QWidget *owner) : TClsCustomDialog(owner)
{
    setObjectName(QStringLiteral("frmExportarAnexos"));
    SetCaption(QStringLiteral("Exportação Arquivos/Impostos"));
    resize(480, 160);
    Transaction = new TOrvIBTransaction(this);
    Transaction->setObjectName(QStringLiteral("Transaction"));
    Transaction->SetParams(ReadCommittedParams());
    auto *layout = qobject_cast<QVBoxLayout *>(pnArea->layout());
    if (!layout)
        layout = new QVBoxLayout(pnArea);
    auto *group = new QGroupBox(QStringLiteral(" Escolha o cliente"), pnArea);
    auto *row = new QHBoxLayout(group);
    row->addWidget(new QLabel(QStringLiteral("Apelido"), group));
    edtApelido = new TCmTavinEdit(group);
    edtApelido->setObjectName(QStringLiteral("edtApelido"));
    edtApelido->setMaxLength(8);
    row->addWidget(edtApelido);
    lblNome = new QLabel(group);
    row->addWidget(lblNome, 1);
    layout->addWidget(group);
    btnOK->setText(QStringLiteral("&Salvar em..."));
    ConnectGuarded(btnOK, &QAbstractButton::clicked, this, [this] { btnOKClick(); });
    ConnectGuarded(btnCancel, &QAbstractButton::clicked, this, [this] { btnCancelClick(); });
    // ChosenClient leaves the dataset on the row it found, so the NOME read next belongs to the
    // typed code. With no match the label is emptied rather than keeping the previous client's
    // name.
    ConnectGuarded(edtApelido, &QLineEdit::textChanged, this, [this] {
        const int id = ChosenClient();
        lblNome->setText(id > 0 ? dmTarvix->CLIENTE_COMPLEMENTO->FieldByName(QStringLiteral("NOME"))->AsString()
                                : QString());
    });
}

void TfrmExportarAnexos::FormShow()
{
    TClsCustomDialog::FormShow();
    TCmDataSet *clients = dmTarvix->CLIENTE_COMPLEMENTO;
    edtApelido->SetEditKind(ekLookup);
    edtApelido->SetLookUpDataSet(clients);
    edtApelido->SetLookUpKeyField(QStringLiteral("CODIGO"));
    edtApelido->SetLookUpShowFields(QStringLiteral("CODIGO;NOME"));
    edtApelido->SetLookUpResultField(QStringLiteral("NOME"));
    edtApelido->SetLookUpCaption(QStringLiteral("Pesquisa Clientes"));
    Transaction->SetDefaultDatabase(ClsDBDataModule->dbMain());
    if (!Transaction->InTransaction())
        Transaction->StartTransaction();
    // The dataset is closed before its transaction is changed, and opened again so that its rows
    // are read in the new one.
    clients->Close();
    clients->SetTransaction(Transaction);
    clients->Open();
}

void TfrmExportarAnexos::FormClose(TCloseAction &action)
{
    TClsCustomDialog::FormClose(action);
    TCmDataSet *clients = dmTarvix->CLIENTE_COMPLEMENTO;
    // The reverse of FormShow: close the dataset, end the transaction it was read in, then hand it
    // back, so that no other user of the dataset is left tied to this window's transaction.
    clients->Close();
    if (Transaction->InTransaction())
        Transaction->Commit();
    if (ClsDBDataModule)
        clients->SetTransaction(ClsDBDataModule->trMain());
}

int TfrmExportarAnexos::ChosenClient() const
{
    const QString code = edtApelido->text().trimmed();
    TCmDataSet *clients = dmTarvix ? dmTarvix->CLIENTE_COMPLEMENTO : nullptr;
    if (code.isEmpty() || !clients || !clients->Active() || !clients->Locate(QStringLiteral("CODIGO"), code))
        return 0;
    // The found code must also be the same text as the typed one. A row holding "12" does not pass
    // for a typed "012", however Locate matches them.
    return clients->FieldByName(QStringLiteral("CODIGO"))->AsString().trimmed() == code
               ? clients->FieldByName(QStringLiteral("ID"))->AsInteger()
               : 0;
}

void TfrmExportarAnexos::btnOKClick()
{
    // Messages of an earlier attempt are cleared first, since any line left in the list would stop
    // the export below.
    TClsErrorsForm *errors = EnsureErrorsForm(MainForm());
    errors->ClearMessages();
    // Folder and client are both examined before anything is reported, so one message window can
    // show both problems. The empty test is needed apart from exists(), because QDir takes an
    // empty path as the current directory, which does exist.
    const QString folder = ExportFolderChooser()(this, QStringLiteral("Selecione a pasta de exportação dos anexos"));
    const int client = ChosenClient();
    if (folder.isEmpty() || !QDir(folder).exists())
        errors->AddMessage(&staticMetaObject, QStringLiteral("edtApelido"), QString(),
                           QStringLiteral("Pasta não existente."), 2);
    if (client <= 0)
        errors->AddMessage(&staticMetaObject, QStringLiteral("edtApelido"), QString(),
                           QStringLiteral("Selecione um cliente."), 2);
    if (!errors->Lines().isEmpty()) {
        errors->ShowMessages(this);
        return;
    }
    QStringList failed;
    {
        // The destructor of the local struct restores the cursor even when the export throws, and
        // the inner block ends before the message box, which therefore appears with the normal
        // cursor.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        struct Restore {
            ~Restore() { QApplication::restoreOverrideCursor(); }
        } restore;
        failed = dmTarvix->ExportClientAttachments(client, folder, true, true);
    }
    if (!failed.isEmpty())
        ShowMessageBox(QStringLiteral("Atenção"),
                       QStringLiteral("Os demais anexos foram exportados, mas não foi possível gravar estes arquivos:\r") +
                           failed.join(QLatin1Char('\r')),
                       BoxIcon::Warning);
    // Files that could not be written are only reported; the dialog still ends with mrOk.
    SetModalResult(mrOk);
    Close();
}

void TfrmExportarAnexos::btnCancelClick()
{
    SetModalResult(mrCancel);
    Close();
}

} // namespace tarvix
