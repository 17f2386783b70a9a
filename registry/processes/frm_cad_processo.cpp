/*
 * Opens, checks and stores one process through the shared PROCESSO data set. Most edits are bound
 * to its fields, but the client and the responsible user are typed into pickers that hold a code
 * and a user name, so the window turns these into IDs itself. After the data sets open,
 * StartEditing fills the pickers and then edits the record, starts a new one or only shows it. On
 * storing, CustomEvaluate checks the pickers, PostRecord resolves them before the base form posts,
 * and the window closes if the post succeeds. Lookups move the current record of the shared lists,
 * so the order of calls matters.
 */
#include "registry/processes/frm_cad_processo.h"

#include <functional>

#include <QApplication>
#include <QFocusEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "controls/areas/cm_area.h"
#include "controls/buttons/cm_button.h"
#include "controls/edits/lookup_row.h"
#include "controls/edits/tavin_custom.h"
#include "controls/edits/tavin_date.h"
#include "controls/edits/tavin_memo.h"
#include "controls/labels/elided_label.h"
#include "controls/simple/cm_check_box.h"
#include "framework/app/guarded_slots.h"
#include "framework/data/cm_dataset.h"
#include "framework/data/cm_datasource.h"
#include "framework/data/sql_values.h"
#include "framework/data/cm_sql_globals.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "forms/data/find_seam.h"
#include "forms/locate/lookup_picker.h"
#include "framework/ui/orvmessage.h"
#include "platform/data/datasource.h"
#include "registry/core/dm_common.h"
#include "registry/core/dm_tarvix.h"
#include "registry/processes/frm_cad_tipo_processo.h"
#include "registry/processes/process_controls.h"
#include "registry/processes/process_store.h"

namespace tarvix {

namespace {

void ProcessError(TCmErrors &errors, const QString &message, const QString &field, const QString &control)
{
    AddEvalError(errors, message, {}, kEvalCode, kEvalError, field, control, &TfrmCadProcesso::staticMetaObject);
}

// Null when there is no database module, so callers must test the result before using it.
TCmSQLGlobals *ProcessWindowGlobals() { return ClsDBDataModule ? ClsDBDataModule->CmSQLGlobals() : nullptr; }

constexpr int kNoteLength = 255;

// Runs `left` once the watched edit has handled the user's leaving it (Tab, Enter, a click
// elsewhere in the window); switching windows is not leaving it.
class TLeaveWatch : public QObject {
public:
    TLeaveWatch(QObject *parent, std::function<void()> left) : QObject(parent), left_(std::move(left)) {}

protected:
    // The filter sees FocusOut before the edit does. The zero timer puts the check off until the
    // edit has handled the event and its field holds the typed value, and returning false lets the
    // event go on to the edit. Opening a popup, such as the edit's context menu, is not counted as
    // leaving either.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::FocusOut) {
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                SingleShotGuarded(0, this, left_);
        }
        return false;
    }

private:
    std::function<void()> left_;
};

// Starts at the full 255, which is right for an empty note; NoteMemo then keeps it up to date.
QLineEdit *CounterEdit(QWidget *parent, const QString &name)
{
    auto *edit = new QLineEdit(QString::number(kNoteLength), parent);
    edit->setObjectName(name);
    ShowAsReadOnly(edit);
    edit->setMaximumWidth(60);
    return edit;
}

// The counter must exist before the memo, as it is wired here. It shows 255 less the length of the
// plain text, so a note of 55 characters leaves 200; line breaks count as characters.
TCmTavinMemo *NoteMemo(QWidget *parent, const QString &name, const QString &field, QLineEdit *counter)
{
    auto *memo = new TCmTavinMemo(parent);
    memo->setObjectName(name);
    memo->SetDataSource(dmTarvix->dsPROCESSO);
    memo->SetDataField(field);
    memo->setMaximumHeight(70);
    ConnectGuarded(memo, &QPlainTextEdit::textChanged, counter,
                     [memo, counter] { counter->setText(QString::number(kNoteLength - memo->toPlainText().size())); });
    return memo;
}

} // namespace

TEvalCadProcesso::TEvalCadProcesso()
{
    // The rule is empty because the field does not hold what the user typed: CustomEvaluate tests
    // the picker's text and files its errors under this same field name. RESPONSAVELID below works
    // the same way.
    AddRule(QStringLiteral("CLIENTEID"), [](TEvalInfo &, TCmErrors &) {});  // the window's own rule
    AddRule(QStringLiteral("PROCID"), [](TEvalInfo &info, TCmErrors &errors) {
        const QString text = EvalInfoText(info).trimmed();
        if (text.isEmpty()) {
            ProcessError(errors, QStringLiteral("< PROCESSO > - Falta informar o tipo de processo!"),
                         QStringLiteral("PROCID"), QStringLiteral("edtTipoProcesso"));
            return;
        }
        auto *data = qobject_cast<TCmDataSet *>(info.DataSet);
        // Asks the PROC table itself, so a number is checked again on storing even if
        // RefuseUnknownType let it through or did not run.
        if (data && !RecordExistsInTable(data, QStringLiteral("PROCID"), QStringLiteral("PROC"), QStringLiteral("ID")))
            ProcessError(errors, QStringLiteral("< PROCESSO > - Tipo de Processo inválido!"), QStringLiteral("PROCID"),
                         QStringLiteral("edtTipoProcesso"));
    });
    AddRule(QStringLiteral("INICIO"), [](TEvalInfo &info, TCmErrors &errors) {
        if (!info.Field || info.Field->IsNull()) {
            ProcessError(errors, QStringLiteral("< PROCESSO > - Falta informar a data de início do processo!"),
                         QStringLiteral("INICIO"), QStringLiteral("edtDataInicio"));
            return;
        }
        TField *end = info.DataSet->FieldByName(QStringLiteral("TERMINO"));
        // An empty end date passes, since the end is optional here. The same day for both is
        // accepted: a start on the 10th is refused with an end on the 9th but not with one on the
        // 10th.
        if (!end->IsNull() && info.Field->AsDate() > end->AsDate())
            ProcessError(errors, QStringLiteral("< PROCESSO > - Data início maior que a data de término!"),
                         QStringLiteral("INICIO"), QStringLiteral("edtDataInicio"));
    });
    AddRule(QStringLiteral("RESPONSAVELID"), [](TEvalInfo &, TCmErrors &) {});  // the window's own rule
}

// The type: its number typed or chosen by name in "Pesquisa Tipo Processo" (Ctrl+Enter or the
// button beside it), its name beside it, the type register reachable from the find window.
void TfrmCadProcesso::BuildTypeEdit(QFormLayout *layout, TDataSource *source)
{
    const TLookUpRow row = MakeLookUpRow(
        Area, [](QWidget *line) { return new TCmTavinEdit(line); }, QStringLiteral("btnTipoProcesso"),
        QStringLiteral("pnlTipoProcesso"));
    row.Row->setObjectName(QStringLiteral("pnlTipoProcessoRow"));
    // The cast holds because the function given to MakeLookUpRow creates a TCmTavinEdit.
    edtTipoProcesso = static_cast<TCmTavinEdit *>(row.Edit);
    edtTipoProcesso->setObjectName(QStringLiteral("edtTipoProcesso"));
    edtTipoProcesso->SetDataSource(source);
    edtTipoProcesso->SetDataField(QStringLiteral("PROCID"));
    edtTipoProcesso->setMaximumWidth(110);
    UseFindWindowForLookUp(edtTipoProcesso);
    edtTipoProcesso->SetLookUpDataSet(dmTarvix->PROC);
    edtTipoProcesso->SetLookUpKeyField(QStringLiteral("ID"));
    edtTipoProcesso->SetLookUpShowFields(QStringLiteral("ID;NOME"));
    edtTipoProcesso->SetLookUpResultField(QStringLiteral("NOME"));
    edtTipoProcesso->SetLookUpCaption(QStringLiteral("Pesquisa Tipo Processo"));
    edtTipoProcesso->LookUpRegisterFormClass = &TfrmCadTipoProcesso::staticMetaObject;
    // The captions are set on the fields of the shared PROC data set when the find window is
    // prepared, so they are not confined to this window.
    edtTipoProcesso->OnInitDialog = [](TCmTavinCustom *) {
        TDataSet *types = dmTarvix->PROC;
        types->FieldByName(QStringLiteral("ID"))->SetDisplayLabel(QStringLiteral("Código"));
        types->FieldByName(QStringLiteral("NOME"))->SetDisplayLabel(QStringLiteral("Tipo Processo"));
    };
    // Checked once the edit has taken the typed number into the field (the forms keep the edits'
    // own exit handlers for themselves).
    edtTipoProcesso->installEventFilter(new TLeaveWatch(edtTipoProcesso, [this] { RefuseUnknownType(); }));
    btnTipoProcesso = row.Button;
    pnlTipoProcesso = row.Panel;
    layout->addRow(QStringLiteral("Tipo Processo"), row.Row);
}

// A number that names no type is refused where it is typed, not only when the process is stored.
void TfrmCadProcesso::RefuseUnknownType()
{
    const QString typed = edtTipoProcesso->text().trimmed();
    TDataSet *types = dmTarvix->PROC;
    if (typed.isEmpty() || !types->Active() || edtTipoProcesso->ReadOnly())
        return;
    // Leaving for "Fechar" gives the process up: nothing to refuse.
    if (QApplication::focusWidget() == bbtCancel)
        return;
    // toInt tells a real 0 from text that is no number, so "abc" is refused without being searched
    // for as 0.
    bool number = false;
    const int id = typed.toInt(&number);
    if (number && types->Locate(QStringLiteral("ID"), id))
        return;
    // The name of the previous type is removed first, so it does not stand beside a number it does
    // not belong to.
    pnlTipoProcesso->clear();
    ShowMessageBox(QStringLiteral("Aviso!"), QStringLiteral("Tipo de Processo inválido!"), BoxIcon::Warning,
                   BoxButtons::Ok);
    // Focus goes back from a zero timer, after the box and the pending focus change are done with.
    // The window may be gone or the edit switched off by then, hence the guarded pointer and the
    // two tests. Selecting the text lets the next key replace the wrong number.
    QPointer<TCmTavinEdit> edit(edtTipoProcesso);
    SingleShotGuarded(0, this, [edit] {
        if (edit && edit->isEnabled() && edit->isVisible()) {
            edit->setFocus(Qt::OtherFocusReason);
            edit->selectAll();
        }
    });
}

TfrmCadProcesso::TfrmCadProcesso(QWidget *owner) : TClsAreaDBForm(owner)
{
    SetName(QStringLiteral("frmCadProcesso"));
    USUARIO = new TCmDataSet(this);
    USUARIO->SetName(QStringLiteral("USUARIO"));
    // Offers as responsible only active users other than ID 1 who have module 8 in full or at
    // least one of its routines with CTRL_INDEX 10 or 11. The test for null in DESATIVADO is
    // needed because in SQL null <> 'T' is not true, so users with no value there would drop out
    // of the list. Changing this query also changes which names ChosenUserId accepts.
    USUARIO->SetSelectSQL(QStringLiteral(
        "select U.ID, U.USUARIO, ( U.PRIMEIRO_NOME || ' ' || U.ULTIMO_NOME ) as NOME_COMPLETO from USUARIO U where "
        "U.ID <> 1 and (U.DESATIVADO is null or U.DESATIVADO <> 'T') and (exists (select 1 from USUARIO_MODULO M "
        "where M.USUARIOID = U.ID and M.MODULOID = 8 and M.TUDO = 'S') or exists (select 1 from USUARIO_ROTINA UR "
        "join ROTINA R on R.ID = UR.ROTINAID where UR.USUARIOID = U.ID and R.CTRL_INDEX in (10, 11) and R.MODULOID "
        "= 8)) order by U.USUARIO"));

    TDataSource *source = dmTarvix->dsPROCESSO;
    auto *layout = new QFormLayout(Area);
    CmTavinFloat1 = AddFieldEdit(Area, layout, QStringLiteral("Núm. Processo"), source, QStringLiteral("ID"),
                                 QStringLiteral("CmTavinFloat1"));
    ShowAsReadOnly(CmTavinFloat1);
    BuildTypeEdit(layout, source);
    pkCliente = new TLookUpPicker(Area);
    pkCliente->setObjectName(QStringLiteral("pkCliente"));
    edtCliente = pkCliente->Edit;
    edtCliente->setObjectName(QStringLiteral("edtCliente"));
    pkCliente->SetUp(dmCommon->CLIENTE_LKP, QStringLiteral("CODIGO"),
                     ClientLookupFields(),
                     QStringLiteral("NOME"), QStringLiteral("Pesquisa Cliente"));
    layout->addRow(QStringLiteral("Cliente"), pkCliente);
    edtDataInicio = AddDateEdit(Area, layout, QStringLiteral("Data Início"), source, QStringLiteral("INICIO"),
                                QStringLiteral("edtDataInicio"));
    edtDataTermino = AddDateEdit(Area, layout, QStringLiteral("Previsão Término"), source, QStringLiteral("TERMINO"),
                                 QStringLiteral("edtDataTermino"));
    edtUsuarioCriador = new QLineEdit(Area);
    edtUsuarioCriador->setObjectName(QStringLiteral("edtUsuarioCriador"));
    ShowAsReadOnly(edtUsuarioCriador);
    layout->addRow(QStringLiteral("Criado por"), edtUsuarioCriador);
    pkUsuarioResp = new TLookUpPicker(Area);
    pkUsuarioResp->setObjectName(QStringLiteral("pkUsuarioResp"));
    edtUsuarioResp = pkUsuarioResp->Edit;
    edtUsuarioResp->setObjectName(QStringLiteral("edtUsuarioResp"));
    pkUsuarioResp->SetUp(USUARIO, QStringLiteral("USUARIO"), QStringLiteral("USUARIO;NOME_COMPLETO"),
                         QStringLiteral("NOME_COMPLETO"), QStringLiteral("Pesquisa de Usuários"));
    pkUsuarioResp->SetLabels({{QStringLiteral("USUARIO"), QStringLiteral("Usuário")},
                              {QStringLiteral("NOME_COMPLETO"), QStringLiteral("Nome")}});
    // User names are kept in upper case.
    ConnectGuarded(edtUsuarioResp, &QLineEdit::textEdited, edtUsuarioResp, [this](const QString &text) {
        // setText moves the cursor to the end, so its place is kept and put back; otherwise a
        // letter typed in the middle of a name would send the next one to the end. textEdited is
        // not emitted by setText, so the handler does not call itself.
        const int cursor = edtUsuarioResp->cursorPosition();
        edtUsuarioResp->setText(text.toUpper());
        edtUsuarioResp->setCursorPosition(cursor);
    });
    layout->addRow(QStringLiteral("Usuário Responsável"), pkUsuarioResp);
    edtQtd = CounterEdit(Area, QStringLiteral("edtQtd"));
    memObservacao = NoteMemo(Area, QStringLiteral("memObservacao"), QStringLiteral("OBSERVACAO"), edtQtd);
    layout->addRow(new QLabel(QStringLiteral("Observação ( Somente para controle do Escritório )"), Area));
    layout->addRow(memObservacao, edtQtd);
    CmCheckBox1 = new TCmCheckBox(Area);
    CmCheckBox1->setObjectName(QStringLiteral("CmCheckBox1"));
    CmCheckBox1->SetValueForTrue(QStringLiteral("S"));
    CmCheckBox1->SetValueForFalse(QStringLiteral("N"));
    CmCheckBox1->SetDataSource(source);
    CmCheckBox1->SetDataField(QStringLiteral("ENVIAR_WEB"));
    CmCheckBox1->setText(QStringLiteral("Deixar este processo visível para o cliente na área restrita ( Tarvix )"));  // after binding, which shows the field's label
    layout->addRow(CmCheckBox1);
    edtQtd2 = CounterEdit(Area, QStringLiteral("edtQtd2"));
    memObsCliente = NoteMemo(Area, QStringLiteral("memObsCliente"), QStringLiteral("OBSERVACAO_CLIENTE"), edtQtd2);
    layout->addRow(new QLabel(QStringLiteral("( Esta observação será visualizada pelo cliente na área restrita "
                                             "Tarvix )"),
                              Area));
    layout->addRow(memObsCliente, edtQtd2);
    bbtCancel->setText(QStringLiteral("&Fechar"));
    // Opens wide enough for what its rows need (the client's name beside its code), not
    // narrower than its layout until it is first laid out on the screen.
    resize(QSize(640, 560).expandedTo(minimumSizeHint()));
}

// The buttons for moving between records are hidden because the opener decides which process is
// shown. The client, type and user lists are added to the form's data sets because the pickers and
// the type check search them and find nothing while they are closed.
void TfrmCadProcesso::FormCreate()
{
    for (TCmButton *button : {bbtNew, bbtModify, bbtDelete, bbtFirst, bbtPrior, bbtNext, bbtLast})
        if (button)
            button->setVisible(false);
    SetCaptions(QStringLiteral("Processo"), QStringLiteral("Processos"), gnMale);
    SetActiveDataSource(dmTarvix->dsPROCESSO);
    AddDataSets({dmCommon->CLIENTE_LKP, dmTarvix->PROC, USUARIO});
    CMEVALUATE->GetEvalClass = [](TEvalClass &cls) { cls = EvalClassOf<TEvalCadProcesso>(); };
}

// The start waits for the lists to open, as StartEditing looks up names in them.
void TfrmCadProcesso::AfterOpenDataSets()
{
    TClsAreaDBForm::AfterOpenDataSets();
    SingleShotGuarded(100, this, [this] { StartEditing(); });
}

// Shows the process without letting it be changed: the area and OK are off, and "Fechar" is
// switched on last so the window can still be closed. StartEditing comes here when editing is not
// allowed or the process is marked ENCERRADO.
void TfrmCadProcesso::ShowOnly()
{
    ShowNoteRoom();
    ShowTypeName();
    SetAreaActive(false);
    bbtOk->setEnabled(false);
    bbtCancel->setEnabled(true);
}

void TfrmCadProcesso::StartEditing()
{
    // Once: the opening's timer finds it done when the opener started it already.
    if (started_)
        return;
    started_ = true;
    TCmDataSet *process = dmTarvix->PROCESSO;
    // The pickers are filled before the choice between editing and showing, because they are not
    // bound to the record and would otherwise stay empty in a window that only shows it.
    if (edit_ && process->LocateByID(processId_)) {
        // The stored choice shows with its name; one no longer listed stays as typed.
        edtCliente->setText(process->FieldByName(QStringLiteral("CODIGO"))->AsString());
        pkCliente->KeyTyped();
        edtUsuarioResp->setText(process->FieldByName(QStringLiteral("USUARIO_RESPONSAVEL"))->AsString());
        pkUsuarioResp->KeyTyped();
        edtUsuarioCriador->setText(process->FieldByName(QStringLiteral("CRIADO_POR"))->AsString());
    }
    if (!mayEdit_)
        return ShowOnly();
    if (edit_) {
        if (process->FieldByName(QStringLiteral("ENCERRADO"))->AsString() == QLatin1String("T"))
            return ShowOnly();
        EditRecord();
    } else {
        // The limit is put on the shared client list before the insert starts, and the flag
        // records that this window set it, so that FormClose knows to lift it. Editing a stored
        // process leaves the list as it was.
        dmCommon->SetActiveClientsOnly(true);
        activeClientsOnly_ = true;
        NewRecord();
    }
    // The name and the counters come last, once the record is in edit or insert and the bound
    // edits show its values.
    SetAreaActive(true);
    ShowNoteRoom();
    ShowTypeName();
}

// Reads the number from the record, not from the edit, and moves PROC to that type. An empty or
// null PROCID reads as 0 and clears the name, as does a number that is not in the list.
void TfrmCadProcesso::ShowTypeName()
{
    TDataSet *types = dmTarvix->PROC;
    const int id = dmTarvix->PROCESSO->FieldByName(QStringLiteral("PROCID"))->AsInteger();
    const bool found = id > 0 && types->Active() && types->Locate(QStringLiteral("ID"), id);
    pnlTipoProcesso->setText(found ? types->FieldByName(QStringLiteral("NOME"))->AsString() : QString());
}

// Counts from the text on screen, so the counters are right even when no change signal came, as
// when both notes are empty.
void TfrmCadProcesso::ShowNoteRoom()
{
    edtQtd->setText(QString::number(kNoteLength - memObservacao->toPlainText().size()));
    edtQtd2->setText(QString::number(kNoteLength - memObsCliente->toPlainText().size()));
}

void TfrmCadProcesso::NewRecord()
{
    TClsAreaDBForm::NewRecord();
    TDataSet *process = dmTarvix->PROCESSO;
    // If the base form did not start the insert, the defaults are left out, as they would be
    // written to a record that is not being inserted.
    if (process->State() != dsInsert)
        return;
    TCmSQLGlobals *g = ProcessWindowGlobals();
    // Without the globals the creator is stored as 0 and the name edit is left alone. The visible
    // name is set by hand because that edit is not bound to a field.
    process->FieldByName(QStringLiteral("CRIADOID"))->SetAsInteger(g ? g->UsuarioID() : 0);
    process->FieldByName(QStringLiteral("ENVIAR_WEB"))->SetAsString(QStringLiteral("S"));
    process->FieldByName(QStringLiteral("INICIO"))->SetAsDate(QDate::currentDate());
    if (g)
        edtUsuarioCriador->setText(UserFullName(ActiveTransaction(), g->UsuarioID()));
}

// Gives 0 for an empty code, a closed list or a code that is not found. Although const, it moves
// CLIENTE_LKP to the client it finds, and PostRecord calls it for that effect alone.
int TfrmCadProcesso::ChosenClientId() const
{
    const QString code = edtCliente->text().trimmed();
    TCmDataSet *clients = dmCommon->CLIENTE_LKP;
    if (code.isEmpty() || !clients->Active() || !clients->Locate(QStringLiteral("CODIGO"), code))
        return 0;
    return clients->FieldByName(QStringLiteral("ID"))->AsInteger();
}

// Searches by user name, which must be in the USUARIO list. A stored user who has since lost
// access is therefore not found, gives 0, and has to be replaced before the process can be stored.
int TfrmCadProcesso::ChosenUserId() const
{
    const QString user = edtUsuarioResp->text().trimmed();
    if (user.isEmpty() || !USUARIO->Active() || !USUARIO->Locate(QStringLiteral("USUARIO"), user))
        return 0;
    return USUARIO->FieldByName(QStringLiteral("ID"))->AsInteger();
}

// Tells an empty picker from one whose text matches nobody, and reports at most one error for
// each. Both pickers are checked in the same pass, so the user sees a missing client and an
// unknown user together. Each error names its edit so that it can be tied to the control on
// screen.
void TfrmCadProcesso::CustomEvaluate()
{
    TDataSet *process = dmTarvix->PROCESSO;
    if (edtCliente->text().trimmed().isEmpty())
        ProcessError(CMEVALUATE->Errors().Add(QStringLiteral("CLIENTEID"), process),
                     QStringLiteral("< PROCESSO > - Falta informar o cliente!"), QStringLiteral("CLIENTEID"),
                     QStringLiteral("edtCliente"));
    else if (ChosenClientId() == 0)
        ProcessError(CMEVALUATE->Errors().Add(QStringLiteral("CLIENTEID"), process),
                     QStringLiteral("< PROCESSO > - Cliente inexistente!"), QStringLiteral("CLIENTEID"),
                     QStringLiteral("edtCliente"));
    if (edtUsuarioResp->text().trimmed().isEmpty())
        ProcessError(CMEVALUATE->Errors().Add(QStringLiteral("RESPONSAVELID"), process),
                     QStringLiteral("< PROCESSO > - Falta informar o usuário responsável!"),
                     QStringLiteral("RESPONSAVELID"), QStringLiteral("edtUsuarioResp"));
    else if (ChosenUserId() == 0)
        ProcessError(CMEVALUATE->Errors().Add(QStringLiteral("RESPONSAVELID"), process),
                     QStringLiteral("< PROCESSO > - Usuário inexistente!"), QStringLiteral("RESPONSAVELID"),
                     QStringLiteral("edtUsuarioResp"));
}

void TfrmCadProcesso::PostRecord()
{
    TDataSet *process = dmTarvix->PROCESSO;
    // Fields can be written only in insert or edit. Both lookups are made again here, right before
    // the base post, because another search may have moved the lists since the user chose.
    if (process->State() == dsInsert || process->State() == dsEdit) {
        ChosenClientId();  // CLIENTE_LKP on the chosen client: the data set's before-post takes its ID
        process->FieldByName(QStringLiteral("RESPONSAVELID"))->SetAsInteger(ChosenUserId());
    }
    TClsAreaDBForm::PostRecord();
    // Back in browse means the record was stored. Its ID is kept before closing, which for a new
    // process replaces the value the window was opened with. If the post was refused, the state is
    // still insert or edit and the window stays open for correction.
    if (process->State() == dsBrowse) {
        processId_ = process->FieldByName(QStringLiteral("ID"))->AsInteger();
        Close();
    }
}

void TfrmCadProcesso::CancelRecord()
{
    TClsAreaDBForm::CancelRecord();
    Close();
}

void TfrmCadProcesso::FormClose(TCloseAction &action)
{
    // Lifts the limit only if this window set it, since CLIENTE_LKP is shared and would stay
    // limited for its other users. Clearing the flag keeps a second close from doing it again.
    if (activeClientsOnly_) {
        dmCommon->SetActiveClientsOnly(false);
        activeClientsOnly_ = false;
    }
    TClsAreaDBForm::FormClose(action);
}

} // namespace tarvix
