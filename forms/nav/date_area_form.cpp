/*
 * Puts a month/year editor, bound to a single record in a memory table, above the contents of a
 * data window that has its own read-committed transaction. FormShow fills the editor from the
 * shared reference date, edtDateChange spells the month out beside it, and FormClose writes the
 * date back. BeforeDestruction ends the transaction while the controls still exist; the destructor
 * repeats the step for a window destroyed another way. Without the shared globals the window
 * starts on today's date and writes nothing back.
 */
#include "forms/nav/date_area_form.h"

#include <QHBoxLayout>

#include "controls/buttons/cm_button.h"
#include "controls/edits/tavin_date.h"
#include "controls/labels/cm_label.h"
#include "controls/labels/cm_panel.h"
#include "framework/app/guarded_slots.h"
#include "framework/data/cm_sql_globals.h"
#include "framework/data/db_module_hooks.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/data/transaction_params.h"
#include "framework/ui/orvmessage.h"
#include "platform/core/formats.h"
#include "platform/data/datasource.h"
#include "platform/data/memorydata.h"

namespace tarvix {

namespace {

// Null when no hooks are installed or they have no globals, so both callers test the result.
TCmSQLGlobals *Globals()
{
    IDBModuleHooks *hooks = DBModuleHooks();
    return hooks ? hooks->MainSQLGlobals() : nullptr;
}

} // namespace

TClsDateAreaDBForm::TClsDateAreaDBForm(QWidget *owner) : TClsCustomDBForm(owner)
{
    CmPanel1 = new TCmPanel(this);
    CmPanel1->setObjectName(QStringLiteral("CmPanel1"));
    auto *row = new QHBoxLayout(CmPanel1);
    row->setContentsMargins(4, 4, 4, 4);
    CmLabel1 = new TCmLabel(CmPanel1);
    CmLabel1->setObjectName(QStringLiteral("CmLabel1"));
    CmLabel1->SetCaption(QStringLiteral("Data Referência"));
    edtDate = new TCmTavinDate(CmPanel1);
    edtDate->setObjectName(QStringLiteral("edtDate"));
    edtDate->SetDisplayFormat(dfMMAAAA);
    // "mm/yyyy" means the first of the month, whatever today's day is.
    edtDate->SetDefaultDay(1);
    pnlDateExtension = new TCmPanel(CmPanel1);
    pnlDateExtension->setObjectName(QStringLiteral("pnlDateExtension"));
    QFont bold = pnlDateExtension->font();
    bold.setBold(true);
    pnlDateExtension->setFont(bold);
    row->addWidget(CmLabel1);
    row->addWidget(edtDate);
    row->addWidget(pnlDateExtension, 1);
    FitDateExtension();
    CmPanel3 = new TCmPanel(this);
    CmPanel3->setObjectName(QStringLiteral("CmPanel3"));
    AddTopWidget(CmPanel1);
    AddClientWidget(CmPanel3);
    bbtOptions->setVisible(false);

    DATA = new TOrvMemoryData(this);
    DATA->setObjectName(QStringLiteral("DATA"));
    DATA->FieldDefs().Add(QStringLiteral("DATA"), ftDate);
    dsDATA = new TDataSource(this);
    dsDATA->setObjectName(QStringLiteral("dsDATA"));
    dsDATA->SetDataSet(DATA);
    edtDate->SetDataSource(dsDATA);
    edtDate->SetDataField(QStringLiteral("DATA"));

    Transaction = new TOrvIBTransaction(this);
    Transaction->setObjectName(QStringLiteral("Transaction"));
    if (IDBModuleHooks *hooks = DBModuleHooks())
        Transaction->SetDefaultDatabase(hooks->MainDatabase());
    Transaction->SetDefaultAction(TARollbackRetaining);
    Transaction->SetParams(ReadCommittedParams());
    SetActiveTransaction(Transaction);

    DATA->Open();
    // The editor needs a record to write into. This one is not posted here: it stays in insert
    // state while the window lives, and BeforeDestruction cancels it.
    DATA->Append();
    // Connected last, so that building the window does not run the handler; the text set in
    // FormShow is what first fills the caption.
    ConnectGuarded(edtDate, &QLineEdit::textChanged, this, [this] { edtDateChange(); });
}

namespace {
// Lets no exception out, because the destructor calls it and an exception leaving a destructor
// ends the program. A second call finds no transaction running and does nothing.
void endDateAreaTransaction(TOrvIBTransaction *transaction)
{
    try {
        if (transaction && transaction->InTransaction())
            transaction->SetActive(false);
    } catch (...) {
        // The engine ends it with the attachment.
    }
}
} // namespace

TClsDateAreaDBForm::~TClsDateAreaDBForm()
{
    // Freed through FreeForm the transaction has ended already (BeforeDestruction).
    endDateAreaTransaction(Transaction);
}

void TClsDateAreaDBForm::BeforeDestruction()
{
    // The record is still pending, so it is dropped before the table closes and before the base
    // step takes the window down.
    if (DATA->State() == dsInsert || DATA->State() == dsEdit)
        DATA->Cancel();
    DATA->Close();
    TClsCustomDBForm::BeforeDestruction();
    // While the window is whole: the rollback closes the data sets and their bound controls
    // run their handlers.
    endDateAreaTransaction(Transaction);
}

void TClsDateAreaDBForm::FormShow()
{
    TClsCustomDBForm::FormShow();
    const TCmSQLGlobals *g = Globals();
    const QDate date = g ? g->DataAtual().Data().date() : QDate::currentDate();
    // The month is padded to two digits: 5 March 2024 gives "03/2024", which the editor's default
    // day turns into 1 March.
    edtDate->SetText(QStringLiteral("%1/%2").arg(date.month(), 2, 10, QLatin1Char('0')).arg(date.year()));
}

void TClsDateAreaDBForm::FitDateExtension()
{
    // Room for the longest month name with any year, in the panel's own (bold) font.
    const QFontMetrics metrics(pnlDateExtension->font());
    int widest = 0;
    for (const QString &month : FormatSettings().LongMonthNames)
        widest = qMax(widest, metrics.horizontalAdvance(month + QStringLiteral(" / 0000")));
    // Border and bevels count on both sides: with a border of 0 and a bevel of 1 it is 2 * (0 + 2)
    // + 12 = 16 pixels over the text size.
    const int frame = 2 * (pnlDateExtension->BorderWidth() + 2 * pnlDateExtension->BevelWidth()) + 12;
    pnlDateExtension->setMinimumSize(widest + frame, metrics.height() + frame);
}

void TClsDateAreaDBForm::changeEvent(QEvent *event)
{
    TClsCustomDBForm::changeEvent(event);
    // The panel is tested because a font change may arrive before the constructor has created it.
    if (event->type() == QEvent::FontChange && pnlDateExtension)
        FitDateExtension();
}

void TClsDateAreaDBForm::edtDateChange()
{
    const QDate date = edtDate->Date();
    // While the text is half typed the date is invalid, and the caption keeps the last complete
    // month.
    if (!date.isValid())
        return;
    // The names count from 0, so March, month 3, takes entry 2.
    pnlDateExtension->SetCaption(FormatSettings().LongMonthNames.value(date.month() - 1) + QStringLiteral(" / ") +
                                 QString::number(date.year()));
}

void TClsDateAreaDBForm::FormClose(TCloseAction &action)
{
    // Asked before the data sets are given back, so that "Não" keeps a working window.
    if ((bbtOk->isEnabled() || bbtCancel->isEnabled()) &&
        ShowMessageBox(QStringLiteral("Confirmar"), QStringLiteral("Deseja realmente abandonar as alterações?"),
                       BoxIcon::Question, BoxButtons::YesNo, 2) != BoxResult::Yes)
        action = caNone;
    if (action != caNone)
        TClsCustomDBForm::FormClose(action);
    TCmSQLGlobals *g = Globals();
    // A closed table or an empty date leaves the shared reference date as it was.
    TField *field = DATA->Active() ? DATA->FindField(QStringLiteral("DATA")) : nullptr;
    if (g && field && !field->IsNull())
        g->DataAtual().SetData(field->AsDate());
}

} // namespace tarvix
