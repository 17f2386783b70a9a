/*
 * Shows the change-log rows of a form, or of just one of its records, newest first in a modal
 * dialog. ShowRecordHistory sets the form name and record ID before showing the dialog, because
 * DoShow builds its query from them. CalcFields composes the user's full name and the readable log
 * text for the rows, and FillRows copies these into a plain list. The transaction runs from DoShow
 * to FormClose and ends in a rollback, as the dialog writes nothing.
 */
#include "forms/nav/log_history.h"

#include <QListWidget>
#include <QUuid>

#include "controls/buttons/cm_button.h"
#include "controls/labels/cm_panel.h"
#include "controls/simple/orv_storage.h"
#include "forms/nav/nav_db_form.h"
#include "framework/data/cm_dataset.h"
#include "framework/data/db_module_hooks.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/util/orvutils.h"
#include "platform/data/datasource.h"
#include "platform/data/fields.h"

#include <QVBoxLayout>

namespace tarvix {

// Turns the stored form, parts separated by bars, into lines: "|A|B" becomes "A", a line break and
// "B". Only one leading bar is dropped, so "||A" starts with an empty line.
QString HistoryLogText(const QString &log, const QString &token)
{
    QString text = log.startsWith(QLatin1Char('|')) ? log.mid(1) : log;
    text.replace(QLatin1Char('|'), QStringLiteral("\r\n"));
    const QUuid guid = OrvStringToGUID(token.trimmed());
    // A token that yields a null GUID adds no TOKEN line.
    if (!guid.isNull())
        text += QStringLiteral("\r\nTOKEN: ") + GUIDToText(guid);
    return text;
}

namespace {

// Name, size and kind are set before SetDataSet attaches the field, so the data set receives a
// finished definition. A size of 0 leaves the field class's own default, as for PRIMEIRO_NOME.
template <class F>
F *AddField(TDataSet *ds, const QString &name, int size = 0, bool calculated = false)
{
    auto *field = new F(ds);
    field->SetFieldName(name);
    if (size > 0)
        field->SetSize(size);
    if (calculated)
        field->SetFieldKind(fkCalculated);
    field->SetDataSet(ds);
    return field;
}

} // namespace

TClsLogHistory::TClsLogHistory(QWidget *owner) : TClsCustomDialog(owner)
{
    setObjectName(QStringLiteral("ClsLogHistory"));
    SetCaption(QStringLiteral("Histórico do Registro"));
    resize(520, 460);
    ActiveTransaction = new TOrvIBTransaction(this);
    ActiveTransaction->setObjectName(QStringLiteral("ActiveTransaction"));
    // A stable read-only view without table reservations: "consistency" would reserve
    // USUARIO_LOG and conflict with the register window whose transaction wrote the rows shown.
    ActiveTransaction->SetParams({QStringLiteral("read"), QStringLiteral("concurrency")});
    USUARIO_LOG = new TCmDataSet(this);
    USUARIO_LOG->setObjectName(QStringLiteral("USUARIO_LOG"));
    USUARIO_LOG->SetTransaction(ActiveTransaction);
    AddField<TIntegerField>(USUARIO_LOG, QStringLiteral("ID"));
    AddField<TIntegerField>(USUARIO_LOG, QStringLiteral("USUARIOID"));
    AddField<TIntegerField>(USUARIO_LOG, QStringLiteral("MODULOID"));
    AddField<TDateField>(USUARIO_LOG, QStringLiteral("DATA"));
    AddField<TTimeField>(USUARIO_LOG, QStringLiteral("HORA"));
    AddField<TIntegerField>(USUARIO_LOG, QStringLiteral("TABLEID"));
    AddField<TStringField>(USUARIO_LOG, QStringLiteral("FORMNAME"), 128);
    AddField<TStringField>(USUARIO_LOG, QStringLiteral("TELA"), 255);
    auto *log = AddField<TStringField>(USUARIO_LOG, QStringLiteral("LOG"), 2048);
    AddField<TStringField>(USUARIO_LOG, QStringLiteral("LOG_TOKEN"), 38);
    AddField<TStringField>(USUARIO_LOG, QStringLiteral("PRIMEIRO_NOME"));
    AddField<TStringField>(USUARIO_LOG, QStringLiteral("ULTIMO_NOME"));
    // The last two fields are not columns of the query; CalcFields fills them in.
    AddField<TStringField>(USUARIO_LOG, QStringLiteral("NOME_COMPLETO"), 60, true);
    AddField<TStringField>(USUARIO_LOG, QStringLiteral("calcLOG"), 2048, true);
    // Changes only the text LOG displays. Its stored value keeps the bars, which HistoryLogText
    // needs to split the lines.
    log->OnGetText = [](TField *field, QString &text, bool) {
        text = field->AsString();
        if (text.startsWith(QLatin1Char('|')))
            text.remove(0, 1);
        text.replace(QLatin1Char('|'), QLatin1Char('\r'));
    };
    USUARIO_LOG->OnCalcFields = [this](TDataSet *ds) { CalcFields(ds); };
    dsUSUARIO_LOG = new TDataSource(this);
    dsUSUARIO_LOG->SetDataSet(USUARIO_LOG);

    DBCtrlGrid = new QListWidget(pnArea);
    DBCtrlGrid->setObjectName(QStringLiteral("DBCtrlGrid"));
    DBCtrlGrid->setWordWrap(true);
    auto *layout = new QVBoxLayout(pnArea);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(DBCtrlGrid);
    btnCancel->setVisible(false);
    SetButtonModalResult(btnOK, mrOk);
    // The list only reads: Enter in it is the window's one answer, as OK.
    btnOK->SetDefault(true);
}

void TClsLogHistory::FormCreate()
{
    TClsCustomDialog::FormCreate();
    FormStorage()->SetActive(true);
}

void TClsLogHistory::CalcFields(TDataSet *ds)
{
    // The names come from an outer join, so a log row without a matching user has both null and
    // its full name is a single space.
    ds->FieldByName(QStringLiteral("NOME_COMPLETO"))
        ->SetAsString(ds->FieldByName(QStringLiteral("PRIMEIRO_NOME"))->AsString() + QLatin1Char(' ') +
                      ds->FieldByName(QStringLiteral("ULTIMO_NOME"))->AsString());
    ds->FieldByName(QStringLiteral("calcLOG"))
        ->SetAsString(HistoryLogText(ds->FieldByName(QStringLiteral("LOG"))->AsString(),
                                     ds->FieldByName(QStringLiteral("LOG_TOKEN"))->AsString()));
}

void TClsLogHistory::DoShow()
{
    TClsCustomDialog::DoShow();
    // The database is looked up when the dialog is shown and only if none was set, so one assigned
    // beforehand is kept.
    if (!ActiveTransaction->DefaultDatabase())
        if (IDBModuleHooks *hooks = DBModuleHooks())
            ActiveTransaction->SetDefaultDatabase(hooks->MainDatabase());
    if (!USUARIO_LOG->Database())
        if (IDBModuleHooks *hooks = DBModuleHooks())
            USUARIO_LOG->SetDatabase(hooks->MainDatabase());
    if (!ActiveTransaction->InTransaction())
        ActiveTransaction->StartTransaction();
    // The outer join keeps log rows whose user is not found; an inner join would hide those
    // changes.
    QString sql = QStringLiteral("select UL.*, U.PRIMEIRO_NOME, U.ULTIMO_NOME from USUARIO_LOG UL  left outer join "
                                 "USUARIO U on ( U.ID = UL.USUARIOID )  where FORMNAME = :FORMNAME ");
    // An ID of 0 or less drops the condition and lists the log of every record of the form. The
    // parameter below is set under the same test, since it exists only when this text is added.
    if (recordID_ > 0)
        sql += QStringLiteral(" and TABLEID = :TABLEID ");
    // Rows of the same second keep the order they were written in.
    sql += QStringLiteral(" order by UL.DATA desc, UL.HORA desc, UL.ID desc");
    // The text has to be set before ParamByName, because the parameters come from it.
    USUARIO_LOG->SetSelectSQL(sql);
    USUARIO_LOG->ParamByName(QStringLiteral("FORMNAME")).SetAsString(formName_);
    if (recordID_ > 0)
        USUARIO_LOG->ParamByName(QStringLiteral("TABLEID")).SetAsInteger(recordID_);
    USUARIO_LOG->Open();
    FillRows();
}

void TClsLogHistory::FillRows()
{
    DBCtrlGrid->clear();
    // Keeps controls bound to the data set from following the loop through all the rows.
    USUARIO_LOG->DisableControls();
    USUARIO_LOG->First();
    while (!USUARIO_LOG->Eof()) {
        const QString head = USUARIO_LOG->FieldByName(QStringLiteral("NOME_COMPLETO"))->AsString() +
                             QStringLiteral("   ") + USUARIO_LOG->FieldByName(QStringLiteral("DATA"))->DisplayText() +
                             QLatin1Char(' ') + USUARIO_LOG->FieldByName(QStringLiteral("HORA"))->DisplayText();
        QString body = USUARIO_LOG->FieldByName(QStringLiteral("calcLOG"))->AsString();
        // The list text uses bare line feeds, as between the heading and the body, so the carriage
        // returns are taken out.
        body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        // Giving the list as parent appends the item and makes the list its owner; clear() above
        // frees the items of an earlier filling.
        auto *item = new QListWidgetItem(head + QLatin1Char('\n') + body, DBCtrlGrid);
        QFont bold = item->font();
        bold.setBold(true);
        item->setFont(bold);
        USUARIO_LOG->Next();
    }
    USUARIO_LOG->First();
    USUARIO_LOG->EnableControls();
}

void TClsLogHistory::FormClose(TCloseAction &action)
{
    TClsCustomDialog::FormClose(action);
    // The data set is closed before its transaction ends, so no open query is left on it.
    USUARIO_LOG->Close();
    if (ActiveTransaction->InTransaction())
        ActiveTransaction->Rollback();
}

void ShowRecordHistory(const QString &formName, int recordID)
{
    // The dialog has no owner window, so this holder keeps it alive until ShowModal returns.
    TFormPtr<TClsLogHistory> history(CreateForm<TClsLogHistory>(nullptr));
    history->SetFormName(formName);
    history->SetRecordID(recordID);
    history->ShowModal();
}

} // namespace tarvix
