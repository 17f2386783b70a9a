/*
 * Builds the choices the tax dialogs share at the top of pnArea, and moves them to and from the
 * user's stored parameters. FormShow fills the widgets, a date picked afterwards is passed on by
 * the dateChanged slot, and FormClose writes the values back. The client is typed and shown by
 * code but stored by ID, so both directions go through officeScalar, which reads in a short
 * transaction of its own and not in the dialog's. Without ClsDBDataModule the date starts as today
 * and nothing is stored. ReportLabel and ReportField place the pieces of the report bands.
 */
#include "taxes/reports/tax_report_select.h"

#include "controls/edits/tavin_custom.h"
#include "framework/data/orv_ib_transaction.h"
#include "taxes/common/client_picker.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QVBoxLayout>

#include "platform/data/datasource.h"
#include "controls/simple/orv_date_edit.h"
#include "framework/app/guarded_slots.h"
#include "framework/data/data_atual.h"
#include "controls/labels/cm_panel.h"
#include "controls/simple/cm_radio_group.h"
#include "framework/data/cm_sql_globals.h"
#include "framework/data/orv_ib_database.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "platform/fb/fb_statement.h"
#include "platform/fb/fb_transaction.h"
#include "platform/report/quickrep.h"
#include "taxes/common/tax_form_support.h"

namespace tarvix {

namespace {

QString currentUserName()
{
    return UsuarioAtual() ? UsuarioAtual()->Usuario() : QString();
}

// One value of the office database, on an attachment of the connection module.
QVariant officeScalar(const QString &sql, const QVariant &param)
{
    // With no module or no open database the result is an invalid QVariant, as when no row is
    // found; callers turn it into 0 or an empty string.
    if (!ClsDBDataModule || !ClsDBDataModule->dbMain()->InUse())
        return {};
    FbTransaction tr(&ClsDBDataModule->dbMain()->Attachment(), {QStringLiteral("read_committed"),
                                                                QStringLiteral("rec_version"), QStringLiteral("read")});
    tr.Start();
    FbStatement st(&tr);
    st.Prepare(&tr, sql);
    st.SetVariant(0, param);
    st.Execute();
    // The value is taken as trimmed text whatever the column's type, so an ID comes back as digits
    // and ClienteID converts it with toInt.
    const QVariant value = st.Fetch() ? QVariant(st.AsString(0).trimmed()) : QVariant();
    st.Close();
    tr.Commit();
    return value;
}

} // namespace

TTaxReportSelect::TTaxReportSelect(QWidget *owner, bool withClient) : TClsReportSelect(owner)
{
    auto *box = new QWidget(pnArea);
    choices_ = new QVBoxLayout(box);
    auto *dateRow = new QFormLayout();
    edtDataRef = new TOrvDateEdit(box);
    edtDataRef->setObjectName(QStringLiteral("edtDataRef"));
    edtDataRef->SetDateRequired(true);
    // The slot also runs for dates set by code, hence showingDate_: FormShow raises it so that
    // showing the stored date does not change the working date.
    ConnectGuarded(edtDataRef, &QDateEdit::dateChanged, this, [this] {
        if (showingDate_ || !dateSetsWorkingDate_ || !ClsDBDataModule || !ClsDBDataModule->CmSQLGlobals())
            return;
        ClsDBDataModule->CmSQLGlobals()->DataAtual().SetData(QDateTime(DataReferencia(), QTime(0, 0)));
    });
    lblDataRef = new QLabel(QStringLiteral(" Data "), box);
    dateRow->addRow(lblDataRef, edtDataRef);
    choices_->addLayout(dateRow);
    if (withClient) {
        rgOpcao = new TCmRadioGroup(box);
        rgOpcao->setObjectName(QStringLiteral("rgOpcao"));
        rgOpcao->SetCaption(QStringLiteral(" Opção "));
        // Letters of their own: desktops that mark unmarked captions would give "Individual" the
        // "I" of "&Imprimir".
        rgOpcao->SetItems({QStringLiteral("&Todos"), QStringLiteral("I&ndividual")});
        rgOpcao->SetColumns(2);
        rgOpcao->SetItemIndex(0);
        rgOpcao->OnClick = [this](QObject *) { rgOpcaoClick(); };
        choices_->addWidget(rgOpcao);
        pnlIndividual = new QWidget(box);
        auto *individual = new QFormLayout(pnlIndividual);
        // The client by code or through the find window.
        pkCliente = new TClientePicker(pnlIndividual);
        edtApelido = pkCliente->Edit;
        edtApelido->setObjectName(QStringLiteral("edtApelido"));
        individual->addRow(QStringLiteral(" Individual - Escolha o cliente  Apelido"), pkCliente);
        // Choosing in the find window emits the edit's own editingFinished, so whoever listens to
        // the edit hears of typed and picked clients alike.
        connect(pkCliente, &TLookUpPicker::Chosen, edtApelido, &QLineEdit::editingFinished);
        pnlIndividual->hide();
        choices_->addWidget(pnlIndividual);
    }
    if (auto *layout = qobject_cast<QVBoxLayout *>(pnArea->layout()))
        layout->insertWidget(0, box);
}

void TTaxReportSelect::rgOpcaoClick()
{
    // Without a client choice the panel and the edit do not exist.
    if (!pnlIndividual)
        return;
    pnlIndividual->setVisible(Individual());
    if (Individual())
        edtApelido->setFocus();
}

QDate TTaxReportSelect::DataReferencia() const
{
    const QDate date = edtDataRef->Date();
    return date.isValid() ? date : QDate::currentDate();
}

bool TTaxReportSelect::Individual() const
{
    // False as well for a dialog built without the client choice, where rgOpcao is null.
    return rgOpcao && rgOpcao->ItemIndex() == 1;
}

QString TTaxReportSelect::ClienteCodigo() const
{
    return edtApelido ? edtApelido->text().trimmed() : QString();
}

// Runs a query at each call, so the answer follows the text typed at that moment. An unknown code
// gives 0, like an empty one.
int TTaxReportSelect::ClienteID() const
{
    if (ClienteCodigo().isEmpty())
        return 0;
    return officeScalar(QStringLiteral("select first 1 ID from CLIENTE where CODIGO = :CODIGO"), ClienteCodigo()).toInt();
}

void TTaxReportSelect::FormShow()
{
    TClsReportSelect::FormShow();
    // The stored date shown is no date the user picked.
    const QScopedValueRollback showing(showingDate_, true);
    if (ClsDBDataModule) {
        const QDate stored = QDate::fromString(
            ClsDBDataModule->GetParamFor(QStringLiteral("DATA_REFERENCIA"), currentUserName(), QStringLiteral("8")),
            QStringLiteral("dd/MM/yyyy"));
        edtDataRef->SetDate(stored.isValid() ? stored : QDate::currentDate());
        // The picker loads through the dialog's transaction, which must be running before Carrega.
        if (pkCliente && Transaction && Transaction->DefaultDatabase()) {
            if (!Transaction->InTransaction())
                Transaction->StartTransaction();
            pkCliente->Carrega(Transaction);
        }
        if (edtApelido) {
            const QString id =
                ClsDBDataModule->GetParamFor(QStringLiteral("APELIDO"), currentUserName(), QStringLiteral("8"));
            // The stored ID is turned back into its code. A missing or non-numeric parameter
            // converts to 0 and leaves the edit as it is.
            if (id.toInt() > 0)
                edtApelido->setText(
                    officeScalar(QStringLiteral("select CODIGO from CLIENTE where ID = :ID"), id.toInt()).toString());
        }
    } else {
        edtDataRef->SetDate(QDate::currentDate());
    }
}

void TTaxReportSelect::FormClose(TCloseAction &action)
{
    if (ClsDBDataModule) {
        ClsDBDataModule->SetParamFor(QStringLiteral("DATA_REFERENCIA"),
                                     DataReferencia().toString(QStringLiteral("dd/MM/yyyy")), currentUserName(),
                                     QStringLiteral("8"));
        // An empty or unknown code keeps the client stored earlier. The choice in rgOpcao is not
        // looked at, so a code left in the hidden panel is stored too.
        if (ClienteID() > 0)
            ClsDBDataModule->SetParamFor(QStringLiteral("APELIDO"), QString::number(ClienteID()), currentUserName(),
                                         QStringLiteral("8"));
    }
    TClsReportSelect::FormClose(action);
}

// Top 0 and height 5 are fixed, so labels and fields of one band stand on the same line when only
// left and width differ. The band is the label's parent and owns it.
TQRLabel *ReportLabel(TReportBand *band, const QString &text, double left, double width, bool bold)
{
    auto *label = new TQRLabel(band);
    label->SetCaption(text);
    QFont font(QStringLiteral("Arial"), 8);
    font.setBold(bold);
    label->SetFont(font);
    label->SetBounds(left, 0, width, 5);
    return label;
}

void ReportField(TReportBand *band, TDataSet *data, const QString &field, double left, double width, bool bold)
{
    auto *text = new TQRDBText(band);
    text->SetDataSet(data);
    text->SetDataField(field);
    text->SetBounds(left, 0, width, 5);
    // With automatic sizing off, the text keeps the column width given by the caller.
    text->SetAutoSize(false);
    QFont font(QStringLiteral("Arial"), 8);
    font.setBold(bold);
    text->SetFont(font);
}

} // namespace tarvix
