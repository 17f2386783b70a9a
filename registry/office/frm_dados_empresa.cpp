/*
 * Edits the office's single DADOS_EMPRESA row (ID 1) together with five values stored as
 * parameters, and saves them as one unit in the window's own transaction. FormShow opens the row
 * for editing and remembers the parameters as read in loadedParams_. btnOKClick compares with that
 * copy to tell what was changed here and what another workstation changed, then writes parameters,
 * log row and record and commits. A refusal goes through UndoSave and, for a changed record, may
 * lead to ReloadChanges. FormClose drops what was not saved and returns the shared dataset to the
 * main transaction.
 */
#include "registry/office/frm_dados_empresa.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "controls/buttons/cm_button.h"
#include "controls/common/digit_keys.h"
#include "controls/edits/tavin_custom.h"
#include "controls/labels/cm_modal.h"
#include "controls/labels/cm_panel.h"
#include "forms/data/reload_offer.h"
#include "forms/data/tavin_db_form.h"
#include "forms/nav/nav_db_form.h"
#include "framework/app/guarded_slots.h"
#include "framework/data/cm_dataset.h"
#include "framework/data/cm_datasource.h"
#include "framework/data/cm_ibsql.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/data/transaction_params.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/util/orvutils.h"
#include "platform/data/datasource.h"
#include "platform/data/fields.h"
#include "registry/clients/cnpj_fill.h"
#include "registry/clients/cnpj_lookup.h"
#include "registry/core/dm_common.h"

namespace tarvix {

namespace {

const QString kCompanyModule = QStringLiteral("1");
// The order matters: the captions below, loadedParams_ and the arrays of edits in FormShow,
// ReloadChanges and btnOKClick are matched to these names by index. Moving one entry alone would
// store a value under another's name.
const char *const kCompanyParams[] = {"DADOS_EMAIL", "DADOS_SITE", "DADOS_CCM", "DADOS_DDD_FAX", "DADOS_EMP_FAX"};

QStringList companyParamNames()
{
    QStringList names;
    for (const char *name : kCompanyParams)
        names << QLatin1String(name);
    return names;
}

// How the user knows each of them, for a refusal.
const char *const kCompanyParamCaptions[] = {"Email", "Site", "C.C.M.", "DDD do Telefone 2", "Telefone 2"};

// Null becomes an empty text, so a field going from null to empty does not count as a change in
// RowChangeText. Dates are written day first, where QVariant's own conversion would give the ISO
// form.
QString VariantText(const QVariant &value)
{
    if (value.isNull())
        return QString();
    if (value.typeId() == QMetaType::QDate)
        return value.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    return value.toString();
}

} // namespace

// Builds the log text from the record's old and current values, so it has to run before the post.
// A field labelled Bairro going from Centro to Sul gives "Modificado:|Bairro:Centro>>Sul." when
// LineOfText leaves both texts as they are.
QString RowChangeText(TDataSet *ds)
{
    const bool inserting = ds->State() == dsInsert;
    QString pieces;
    for (int i = 0; i < ds->FieldCount(); ++i) {
        TField *f = ds->Fields().at(i);
        if (!f->Visible() || f->DataType() == ftBlob)
            continue;
        const QString oldText = f->LineOfText(VariantText(f->OldValue()));
        const QString newText = f->LineOfText(VariantText(f->Value()));
        // A new record has no earlier values to compare with, so its filled fields are listed.
        const bool write = inserting ? !newText.isEmpty() : oldText != newText;
        if (write)
            pieces += QLatin1Char('|') + f->DisplayLabel() + QLatin1Char(':') + oldText + QStringLiteral(">>") + newText;
    }
    // An empty result tells the caller that there is nothing to log.
    if (pieces.isEmpty())
        return QString();
    return (inserting ? QStringLiteral("Registro Inserido") : QStringLiteral("Modificado:")) + pieces +
           QLatin1Char('.');
}

TfrmDadosEmpresa::TfrmDadosEmpresa(QWidget *owner) : TClsCustomDialog(owner)
{
    setObjectName(QStringLiteral("frmDadosEmpresa"));
    SetCaption(QStringLiteral("Dados da Empresa"));
    resize(640, 420);
    Transaction = new TOrvIBTransaction(this);
    Transaction->setObjectName(QStringLiteral("Transaction"));
    Transaction->SetParams(ReadCommittedParams());
    auto *layout = qobject_cast<QVBoxLayout *>(pnArea->layout());
    if (!layout)
        layout = new QVBoxLayout(pnArea);
    auto *grid = new QGridLayout;
    layout->addLayout(grid);
    int row = 0;
    // Places caption and edit at columns col and col+1 and moves to the next row after column 2.
    // The calls below therefore go in pairs, 0 then 2, and their order is the layout; after the
    // last pair, row is the free line the two buttons take.
    auto edit = [&](const char *name, const QString &caption, const char *field, int maxLength, int col) {
        auto *e = new TCmTavinEdit(pnArea);
        e->setObjectName(QLatin1String(name));
        e->setMaxLength(maxLength);
        e->SetDataSource(dmCommon->dsDADOS_EMPRESA);
        e->SetDataField(QLatin1String(field));
        grid->addWidget(new QLabel(caption, pnArea), row, col);
        grid->addWidget(e, row, col + 1);
        if (col == 2)
            ++row;
        return e;
    };
    // Shares the row counter with the helper above, but these edits have no data field: FormShow
    // fills them and btnOKClick writes them back.
    auto plain = [&](const char *name, const QString &caption, int col) {
        auto *e = new QLineEdit(pnArea);
        e->setObjectName(QLatin1String(name));
        // Kept as stored parameters: no more than their column holds.
        e->setMaxLength(TClsDBDataModule::kParamValueLength);
        grid->addWidget(new QLabel(caption, pnArea), row, col);
        grid->addWidget(e, row, col + 1);
        if (col == 2)
            ++row;
        return e;
    };
    edtRazaoSocial = edit("edtRazaoSocial", QStringLiteral("Razão Social"), "RAZAO_SOCIAL", 60, 0);
    edtCNPJ = edit("edtCNPJ", QStringLiteral("CNPJ"), "CNPJ", 18, 2);
    edtEnd = edit("edtEnd", QStringLiteral("Endereço"), "ENDERECO", 40, 0);
    edtNum = edit("edtNum", QStringLiteral("Número"), "NUMERO", 10, 2);
    edtCom = edit("edtCom", QStringLiteral("Complemento"), "COMPLEMENTO", 30, 0);
    edtBairro = edit("edtBairro", QStringLiteral("Bairro"), "BAIRRO", 40, 2);
    edtCidade = edit("edtCidade", QStringLiteral("Cidade"), "CIDADE", 40, 0);
    edtUF = edit("edtUF", QStringLiteral("UF"), "UF", 2, 2);
    edtCEP = edit("edtCEP", QStringLiteral("CEP"), "CEP", 9, 0);
    // Five digits, the dash and three digits make the nine characters allowed above.
    edtCEP->SetEditMask(QStringLiteral("!99999\\-999;1; "));
    edtCCM = plain("edtCCM", QStringLiteral("C.C.M."), 2);
    edtTelDDD = edit("edtTelDDD", QStringLiteral("DDD"), "DDD", 3, 0);
    edtTelefone = edit("edtTelefone", QStringLiteral("Telefone 1"), "TELEFONE", 15, 2);
    edtDDDFax = plain("edtDDDFax", QStringLiteral("DDD"), 0);
    edtFax = plain("edtFax", QStringLiteral("Telefone 2"), 2);
    // An area code is digits only, typed or brought in.
    FilterDigitKeys(edtTelDDD);
    FilterDigitKeys(edtDDDFax);
    edtEmail = plain("edtEmail", QStringLiteral("Email"), 0);
    edtSite = plain("edtSite", QStringLiteral("Site"), 2);
    btnReceita = new TCmButton(pnArea);
    btnReceita->setObjectName(QStringLiteral("btnReceita"));
    btnReceita->setText(QStringLiteral("Consultar CNPJ..."));
    btnHistorico = new TCmButton(pnArea);
    btnHistorico->setObjectName(QStringLiteral("btnHistorico"));
    btnHistorico->setText(QStringLiteral("&Histórico registro..."));
    grid->addWidget(btnReceita, row, 1);
    grid->addWidget(btnHistorico, row, 3);
    // The fields sit at the top; any room the window has to spare goes below them.
    layout->addStretch(1);
    ConnectGuarded(btnOK, &QAbstractButton::clicked, this, [this] { btnOKClick(); });
    ConnectGuarded(btnCancel, &QAbstractButton::clicked, this, [this] { btnCancelClick(); });
    ConnectGuarded(btnReceita, &QAbstractButton::clicked, this, [this] { btnReceitaClick(); });
    ConnectGuarded(btnHistorico, &QAbstractButton::clicked, this,
            [] { ShowRecordHistory(QStringLiteral("frmDadosEmpresa"), 0); });
    edtCNPJ->OnCtrlEnter = [this](TCmTavinCustom *) { btnReceitaClick(); };
}

void TfrmDadosEmpresa::FormShow()
{
    TClsCustomDialog::FormShow();
    Transaction->SetDefaultDatabase(ClsDBDataModule->dbMain());
    if (!Transaction->InTransaction())
        Transaction->StartTransaction();
    // Same order as kCompanyParams, on which the names and values are matched.
    QLineEdit *const edits[] = {edtEmail, edtSite, edtCCM, edtDDDFax, edtFax};
    const QStringList stored = ClsDBDataModule->GetParamsFor(companyParamNames(), QString(), kCompanyModule);
    for (int i = 0; i < 5; ++i) {
        // The value as read is the reference for two later questions: did the user change it, and
        // did another workstation.
        loadedParams_[i] = stored.at(i);
        edits[i]->setText(loadedParams_[i]);
    }
    TCmDataSet *ds = dmCommon->DADOS_EMPRESA;
    // The shared dataset is closed before it changes transaction, then opened within the window's
    // own.
    ds->Close();
    ds->SetTransaction(Transaction);
    ds->Open();
    if (ds->IsEmpty())
        ds->Append();
    else
        ds->Edit();
    // The office's row has the fixed ID 1, whether it is being inserted or edited; StoredRowExists
    // looks for that same ID.
    ds->FieldByName(QStringLiteral("ID"))->SetAsInteger(1);
    edtRazaoSocial->setFocus();
}

// Asks the database rather than the dataset, which was read when the window opened and may still
// be inserting although another workstation has since committed the row.
bool TfrmDadosEmpresa::StoredRowExists()
{
    TCmIBSQL st;
    st.SetDatabase(Transaction->DefaultDatabase());
    st.SetTransaction(Transaction);
    st.SetSQL(QStringLiteral("select count(*) from DADOS_EMPRESA where ID = 1"));
    st.ExecQuery();
    const bool exists = st.Fields(0).AsInteger() > 0;
    st.Close();
    return exists;
}

void TfrmDadosEmpresa::ReloadChanges()
{
    TCmDataSet *ds = dmCommon->DADOS_EMPRESA;
    // While inserting there is no stored record to read again, so only the parameters are
    // refreshed.
    if (ds->State() == dsEdit)
        ds->ReloadRecord();
    QLineEdit *const edits[] = {edtEmail, edtSite, edtCCM, edtDDDFax, edtFax};
    const QStringList stored = ClsDBDataModule->GetParamsFor(companyParamNames(), QString(), kCompanyModule);
    for (int i = 0; i < 5; ++i) {
        // Only values that moved in the database replace what the edits hold. If "a" was loaded
        // and "b" typed, a stored "a" leaves "b" in place; a stored "c" puts "c" in the edit and
        // in loadedParams_, so the next OK meets no conflict over it.
        if (stored.at(i) != loadedParams_[i]) {
            edits[i]->setText(stored.at(i));
            loadedParams_[i] = stored.at(i);
        }
    }
}

void TfrmDadosEmpresa::btnOKClick()
{
    // The steps go from checks to writes: an insert overtaken by another workstation becomes an
    // edit, then conflicts and lengths are checked, and only then is anything written. A refusal
    // by those checks thus has nothing to roll back.
    TCmDataSet *ds = dmCommon->DADOS_EMPRESA;
    QLineEdit *const edits[] = {edtEmail, edtSite, edtCCM, edtDDDFax, edtFax};
    try {
        // Another workstation filled in the office's data first: this fill meets its row as
        // any change of a record does.
        if (ds->State() == dsInsert && StoredRowExists())
            ds->ContinueInsertAsEdit(QStringLiteral("ID"));
        // The values kept as parameters: only those changed here, and none another
        // workstation changed meanwhile.
        for (int i = 0; i < 5; ++i)
            if (edits[i]->text() != loadedParams_[i] &&
                ClsDBDataModule->GetParamFor(QLatin1String(kCompanyParams[i]), QString(), kCompanyModule) !=
                    loadedParams_[i])
                throw ERecordChanged(RecordChangedMessage(),
                                     QStringLiteral("PARAMETROS: %1 changed by another workstation since it was read")
                                         .arg(QLatin1String(kCompanyParams[i])));
        // A value that cannot be stored is refused before anything is written.
        for (int i = 0; i < 5; ++i)
            if (edits[i]->text() != loadedParams_[i])
                TClsDBDataModule::CheckTypedParamLength(QString::fromUtf8(kCompanyParamCaptions[i]), edits[i]->text());
        // The row, the values kept as parameters and the log row are one save: all stored, or
        // none when any is refused (the row by a change elsewhere or the database, a value by the
        // database), the window staying with what was typed.
        // What the edits hold is the row's before its change is told.
        ds->UpdateRecord();
        // Taken after UpdateRecord, which brings the typing into the fields, and before Post,
        // after which old and new values could no longer be told apart.
        QString text = RowChangeText(ds);
        for (int i = 0; i < 5; ++i)
            if (edits[i]->text() != loadedParams_[i])
                text += QLatin1Char('|') + QLatin1String(kCompanyParams[i]) + QStringLiteral(": ") + loadedParams_[i] +
                        QStringLiteral(">>") + edits[i]->text();
        try {
            for (int i = 0; i < 5; ++i)
                if (edits[i]->text() != loadedParams_[i])
                    ClsDBDataModule->WriteParamIn(Transaction, QLatin1String(kCompanyParams[i]),
                                                  QString::fromUtf8(kCompanyParamCaptions[i]), edits[i]->text(),
                                                  QString(), kCompanyModule);
            // Logged in the same transaction, so a rolled back save leaves no log row. With no
            // change there is no entry.
            if (!text.isEmpty())
                ClsDBDataModule->LogUserAction(Transaction, Caption(), objectName(), text, 0);
            // Last: a refused post leaves the row in editing, with the typing.
            ds->Post();
        } catch (...) {
            // Rolls back before the exception reaches the outer handler, so the question about
            // reloading is not shown with half a save still pending.
            UndoSave();
            throw;
        }
    } catch (const ERecordChanged &changed) {
        // Whatever the user answers, the method returns without a modal result, so the window
        // stays open for another try.
        if (AskToReloadAfterRefusal(Caption(), changed))
            ReloadChanges();
        return;
    }
    // Reached only when the writes went through. The retaining commit keeps the transaction going,
    // and the rollback in FormClose then finds the save already permanent.
    Transaction->CommitRetaining();
    SetModalResult(mrOk);
    Close();
}

void TfrmDadosEmpresa::UndoSave()
{
    // Nothing else is held by the window's transaction: the row is written only by the post.
    try {
        // The retaining form undoes the parameter and log writes without ending the transaction,
        // which the open dataset still needs to keep the typing.
        if (Transaction->InTransaction() || Transaction->Died())
            Transaction->RollbackRetaining();
    } catch (const std::exception &) {
        // A connection lost meanwhile took the work with it; the refusal is what the user hears.
    }
}

void TfrmDadosEmpresa::btnCancelClick()
{
    TCmDataSet *ds = dmCommon->DADOS_EMPRESA;
    if (ds->Active() && ds->State() != dsBrowse)
        ds->Cancel();
    SetModalResult(mrCancel);
    Close();
}

void TfrmDadosEmpresa::FormClose(TCloseAction &action)
{
    TClsCustomDialog::FormClose(action);
    TCmDataSet *ds = dmCommon->DADOS_EMPRESA;
    // Covers the ways of closing that do not go through Cancel. After a successful OK the post has
    // ended the editing, and there is nothing to cancel.
    if (ds->Active() && ds->State() != dsBrowse)
        ds->Cancel();
    ds->Close();
    // Ends the transaction after the dataset is closed and before the dataset is given back to the
    // main one.
    if (Transaction->InTransaction())
        Transaction->Rollback();
    if (ClsDBDataModule)
        ds->SetTransaction(ClsDBDataModule->trMain());
}

void TfrmDadosEmpresa::btnReceitaClick()
{
    TOrvConsultaCPNJLib lookup;
    // rec refers into lookup, so Lookup's results show up in it directly and it must not outlive
    // lookup.
    TOrvConsultaCPNJStruct &rec = lookup.GetData().Record();
    rec.EscolherSocio = false;
    const QString typed = CNPJCharacters(edtCNPJ->text());
    // With no CNPJ typed, the record's own starting value is left alone.
    if (!typed.isEmpty())
        rec.CNPJConsulta = typed;
    lookup.Lookup(this);
    // Without a successful lookup the record is not touched.
    if (!rec.Sucesso)
        return;
    // Pairs each column and its caption with the member of the lookup record that fills it. UF and
    // CEP name a form of their own; the other entries leave it at the default.
    static constexpr TCampoConsultaCNPJ campos[] = {
        {"RAZAO_SOCIAL", "Razão Social", &TOrvConsultaCPNJStruct::nome, "nome"},
        {"ENDERECO", "Endereço", &TOrvConsultaCPNJStruct::logradouro, "logradouro"},
        {"NUMERO", "Número", &TOrvConsultaCPNJStruct::numero, "numero"},
        {"COMPLEMENTO", "Complemento", &TOrvConsultaCPNJStruct::complemento, "complemento"},
        {"BAIRRO", "Bairro", &TOrvConsultaCPNJStruct::bairro, "bairro"},
        {"CIDADE", "Cidade", &TOrvConsultaCPNJStruct::municipio, "municipio"},
        {"UF", "UF", &TOrvConsultaCPNJStruct::uf, "uf", TFormaCampoCNPJ::UF},
        {"CEP", "CEP", &TOrvConsultaCPNJStruct::cep, "cep", TFormaCampoCNPJ::CEP},
    };
    TDataSet *ds = dmCommon->DADOS_EMPRESA;
    // Fields can be written only while the dataset is editing or inserting. The values stay in the
    // open record and reach the database with OK.
    if (ds->State() == dsBrowse)
        ds->Edit();
    AplicarConsultaCNPJ(ds, rec, "CNPJ", campos);
}

} // namespace tarvix
