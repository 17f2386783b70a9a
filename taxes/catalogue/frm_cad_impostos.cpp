/*
 * Shows and edits the tax records behind dsIMPOSTO, with a dialog that asks why a tax is switched
 * off or on. The constructor builds the controls, and FormCreate then binds them to the data
 * source and hands the validation rules to CMEVALUATE. Ordinary edits run through the base form,
 * whose hooks here enable the month buttons, note that something changed and refresh the
 * deactivation panel. Deactivation bypasses that path: menuDesativarClick edits, posts, logs and
 * commits by itself. Both paths set alterado_, which FormClose reads to decide on the upload.
 */
#include "taxes/catalogue/frm_cad_impostos.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls/labels/cm_panel.h"
#include "controls/areas/cm_area.h"
#include "controls/buttons/cm_button.h"
#include "controls/edits/tavin_custom.h"
#include "controls/grid/cm_dbgrid.h"
#include "controls/lookup/tavin_list.h"
#include "controls/edits/tavin_date.h"
#include "controls/simple/cm_check_box.h"
#include "forms/validation/cm_evaluate.h"
#include "framework/app/guarded_slots.h"
#include "framework/data/cm_dataset.h"
#include "framework/data/cm_sql_globals.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/ui/orvmessage.h"
#include "framework/data/cm_datasource.h"
#include "platform/data/datasource.h"
#include "platform/data/fields.h"
#include "platform/fb/fb_statement.h"
#include "registry/core/dm_tarvix.h"
#include "registry/core/required_modules.h"
#include "registry/core/upload_queue.h"
#include "taxes/common/tax_form_support.h"

namespace tarvix {

namespace {

// Index i belongs to field MES(i + 1), so the order must stay that of the calendar. The text is
// read back with fromUtf8 because of the accent in Março.
const char *const kMonthNames[12] = {"Janeiro", "Fevereiro", "Março", "Abril", "Maio", "Junho",
                                     "Julho", "Agosto", "Setembro", "Outubro", "Novembro", "Dezembro"};

// First line of both refusals, in bbtModifyClick and bbtDeleteClick; each adds its own second
// line.
const QString kSystemTaxes = QStringLiteral("O impostos com códigos de 1 a 99, são pertencentes ao sistema.");

// Validation rules of the tax record, one per field name. A rule reports by adding to the error
// list and each adds at most one error, so a save with several faulty fields can list them
// together.
class TEvalCadImposto : public TEvalObj {
public:
    TEvalCadImposto()
    {
        // Captured by value in each rule, because the rules run after this constructor's locals
        // are gone. The control names passed to it are the object names that the form's
        // constructor assigns; rename both together.
        auto error = [](TCmErrors &errors, const QString &text, const char *field, const char *control) {
            AddEvalError(errors, QStringLiteral("< IMPOSTO > - ") + text, {}, kEvalCode, kEvalError,
                         QString::fromLatin1(field), QString::fromLatin1(control), &TfrmCadImpostos::staticMetaObject);
        };
        // Trimming makes a title of blanks count as missing.
        AddRule(QStringLiteral("TITULO"), [error](TEvalInfo &info, TCmErrors &errors) {
            if (EvalInfoText(info).trimmed().isEmpty())
                error(errors, QStringLiteral("Falta informar o título.!"), "TITULO", "edtTitulo");
        });
        // Compared as text after trimming: " 2 " passes, while "02" and "4" are refused. The empty
        // case is tested first so that a missing group gets its own message instead of the invalid
        // one.
        AddRule(QStringLiteral("GRUPO"), [error](TEvalInfo &info, TCmErrors &errors) {
            const QString text = EvalInfoText(info).trimmed();
            if (text.isEmpty())
                error(errors, QStringLiteral("Falta informar o grupo do imposto!"), "GRUPO", "edtGrupo");
            else if (text != QLatin1String("1") && text != QLatin1String("2") && text != QLatin1String("3"))
                error(errors, QStringLiteral("Grupo inválido!"), "GRUPO", "edtGrupo");
        });
        // The accepted values are not a continuous range: 3 and 4 are refused along with anything
        // above 6.
        AddRule(QStringLiteral("GUIA"), [error](TEvalInfo &info, TCmErrors &errors) {
            const QString text = EvalInfoText(info).trimmed();
            if (text.isEmpty())
                error(errors, QStringLiteral("Falta informar a guia do imposto!"), "GUIA", "edtGuia");
            else if (!QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("5"), QStringLiteral("6")}
                          .contains(text))
                error(errors, QStringLiteral("Guia inválida!"), "GUIA", "edtGuia");
        });
        AddRule(QStringLiteral("CODIGO_RECEITA"), [error](TEvalInfo &info, TCmErrors &errors) {
            if (EvalInfoText(info).trimmed().isEmpty())
                error(errors, QStringLiteral("Falta informar o código da receita do imposto!"), "CODIGO_RECEITA",
                      "edtCodReceita");
        });
    }
};

} // namespace

// Only builds the widgets; no data source is attached until FormCreate. The parents given here own
// the widgets, so nothing needs deleting by hand.
TfrmCadImpostos::TfrmCadImpostos(QWidget *owner) : TClsAreaDBGridForm(owner)
{
    setObjectName(QStringLiteral("frmCadImpostos"));
    auto *layout = new QVBoxLayout(Area);
    auto *fields = new QWidget(Area);
    auto *form = new QFormLayout(fields);
    layout->addWidget(fields);
    // Makes one labelled edit in the form layout. The name becomes the object name, which the
    // validation rules use to point at the control.
    auto add = [&](const char *name, const QString &caption) {
        auto *edit = new TCmTavinEdit(fields);
        edit->setObjectName(QString::fromLatin1(name));
        form->addRow(caption, edit);
        return edit;
    };
    edtCodigo = add("edtCodigo", QStringLiteral("Cód."));
    edtTitulo = add("edtTitulo", QStringLiteral("Título"));
    edtTitulo->setTextMargins(16, 0, 0, 0);
    edtGrupo = add("edtGrupo", QStringLiteral("Grupo"));
    edtGrupo->SetEditKind(ekList);
    edtGuia = add("edtGuia", QStringLiteral("Guia"));
    edtGuia->SetEditKind(ekList);
    edtCodReceita = add("edtCodReceita", QStringLiteral("Cód. Receita"));
    edtAutorizaCalculo = add("edtAutorizaCalculo", QStringLiteral("Autorizar Cálculo"));
    edtAutorizaCalculo->SetEditKind(ekList);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);

    auto *months = new QGroupBox(QStringLiteral("Incidências do Imposto"), Area);
    auto *grid = new QGridLayout(months);
    // Fills two rows of six: i = 7 (Agosto) lands in row 1, column 1. Row 2 stays free for the two
    // buttons below.
    for (int i = 0; i < 12; ++i) {
        chkMes[i] = new TCmCheckBox(months);
        chkMes[i]->setObjectName(QStringLiteral("chkMes%1").arg(i + 1));
        chkMes[i]->setText(QString::fromUtf8(kMonthNames[i]));
        // The checked value must stay the same "1" that CmLabel5Click writes to the fields, or
        // marking all months would not show as ticks.
        chkMes[i]->SetValueForTrue(QStringLiteral("1"));
        chkMes[i]->SetValueForFalse(QStringLiteral("0"));
        grid->addWidget(chkMes[i], i / 6, i % 6);
    }
    CmLabel5 = new QPushButton(QStringLiteral("Marcar todos"), months);
    CmLabel5->setObjectName(QStringLiteral("CmLabel5"));
    CmLabel5->setFlat(true);
    CmLabel8 = new QPushButton(QStringLiteral("Desmarcar todos"), months);
    CmLabel8->setObjectName(QStringLiteral("CmLabel8"));
    CmLabel8->setFlat(true);
    grid->addWidget(CmLabel5, 2, 0, 1, 2);
    grid->addWidget(CmLabel8, 2, 2, 1, 2);
    layout->addWidget(months);

    pnlDesativado = new QWidget(Area);
    pnlDesativado->setObjectName(QStringLiteral("pnlDesativado"));
    auto *off = new QHBoxLayout(pnlDesativado);
    off->addWidget(new QLabel(QStringLiteral("Desativado"), pnlDesativado));
    off->addWidget(new QLabel(QStringLiteral("Em:"), pnlDesativado));
    lblDesativadoEm = new QLabel(pnlDesativado);
    off->addWidget(lblDesativadoEm);
    off->addWidget(new QLabel(QStringLiteral("Por:"), pnlDesativado));
    lblDesativadoPor = new QLabel(pnlDesativado);
    off->addWidget(lblDesativadoPor, 1);
    // Stays hidden until RecordChanged meets a record with a deactivation date.
    pnlDesativado->hide();
    layout->addWidget(pnlDesativado);

    // One action serves both directions; RecordChanged switches its text between "Desativar..."
    // and "Reativar...".
    menuDesativar = mnuOptions->addAction(QStringLiteral("Desativar..."));
    menuDesativar->setObjectName(QStringLiteral("menuDesativar"));
    ConnectGuarded(menuDesativar, &QAction::triggered, this, [this] { menuDesativarClick(); });
    ConnectGuarded(CmLabel5, &QPushButton::clicked, this, [this] { CmLabel5Click(); });
    ConnectGuarded(CmLabel8, &QPushButton::clicked, this, [this] { CmLabel8Click(); });
}

void TfrmCadImpostos::FormCreate()
{
    TClsAreaDBGridForm::FormCreate();
    SetCaptions(QStringLiteral("Imposto"), QStringLiteral("Impostos"), gnMale);
    // findChild gives null when no child has this name, which is why currentId and RecordChanged
    // test the pointer before using it.
    dsIMPOSTO_ = RequiredDmTarvix().findChild<TDataSource *>(QStringLiteral("dsIMPOSTO"));
    SetActiveDataSource(dsIMPOSTO_);
    SetUseIDPrimaryKey(true);
    // Pairs each edit with its database field. A new edit needs an entry here besides its creation
    // in the constructor, otherwise it stays unbound.
    const std::pair<TCmTavinEdit *, const char *> binds[] = {
        {edtCodigo, "ID"},         {edtTitulo, "TITULO"},           {edtGrupo, "GRUPO"},
        {edtGuia, "GUIA"},         {edtCodReceita, "CODIGO_RECEITA"}, {edtAutorizaCalculo, "AUTORIZA_CALCULO"}};
    for (const auto &[edit, field] : binds) {
        edit->SetDataSource(dsIMPOSTO_);
        edit->SetDataField(QString::fromLatin1(field));
    }
    // The user cannot type the ID: it identifies the record in the log and decides, by its value,
    // whether the tax may be changed.
    edtCodigo->setReadOnly(true);
    for (int i = 0; i < 12; ++i) {
        chkMes[i]->SetDataSource(dsIMPOSTO_);
        chkMes[i]->SetDataField(QStringLiteral("MES%1").arg(i + 1));
    }
    // CMEVALUATE asks for the rule class through this callback, which ties TEvalCadImposto to the
    // form.
    CMEVALUATE->GetEvalClass = [](TEvalClass &cls) { cls = EvalClassOf<TEvalCadImposto>(); };
    if (GridActiveDataSet)
        SetGridColumns(GridActiveDataSet, {{QStringLiteral("ID"), QStringLiteral("Cód."), 50},
                                           {QStringLiteral("TITULO"), QStringLiteral("Título"), 300},
                                           {QStringLiteral("GRUPO"), QStringLiteral("Grupo"), 50},
                                           {QStringLiteral("GUIA"), QStringLiteral("Guia"), 50},
                                           {QStringLiteral("CODIGO_RECEITA"), QStringLiteral("Cód. Receita"), 90},
                                           {QStringLiteral("AUTORIZA_CALCULO"), QStringLiteral("Autorizar Cálculo"), 110}});
    // The buttons write straight into dataset fields, so they are off until EnterEditMode turns
    // them on.
    CmLabel5->setEnabled(false);
    CmLabel8->setEnabled(false);
}

// Gives 0 when there is no data source, the dataset is closed or it is empty. Since 0 is below
// 100, the modify and delete checks refuse in those cases too.
int TfrmCadImpostos::currentId() const
{
    TDataSet *ds = dsIMPOSTO_ ? dsIMPOSTO_->DataSet() : nullptr;
    return ds && ds->Active() && !ds->IsEmpty() ? ds->FieldByName(QStringLiteral("ID"))->AsInteger() : 0;
}

void TfrmCadImpostos::bbtModifyClick()
{
    // The limit is inclusive: 100 is the first ID that reaches the base form's edit, while 99 gets
    // the message.
    if (currentId() >= 100) {
        TClsAreaDBGridForm::bbtModifyClick();
        return;
    }
    OrvMessage(kSystemTaxes + QLatin1Char('\r') + QStringLiteral("Não podem seralterados nem excluídos."));
}

void TfrmCadImpostos::bbtDeleteClick()
{
    // The same limit as in bbtModifyClick; the two must move together.
    if (currentId() >= 100) {
        TClsAreaDBGridForm::bbtDeleteClick();
        return;
    }
    OrvMessage(kSystemTaxes + QLatin1Char('\r') + QStringLiteral("Não podem ser alterados nem excluídos."));
}

// Writes one value to MES1 through MES12; an empty value clears them to null instead of storing an
// empty string. The dataset must already be in edit or insert state, which holds because the two
// buttons are enabled only between EnterEditMode and LeaveEditMode.
void TfrmCadImpostos::setMonths(const QString &value)
{
    TDataSet *ds = dsIMPOSTO_->DataSet();
    for (int i = 1; i <= 12; ++i) {
        TField *f = ds->FieldByName(QStringLiteral("MES%1").arg(i));
        if (value.isEmpty())
            f->Clear();
        else
            f->SetAsString(value);
    }
}

void TfrmCadImpostos::CmLabel5Click()
{
    setMonths(QStringLiteral("1"));
}

// The empty string selects the clearing branch of setMonths, so the months become null, not "0".
void TfrmCadImpostos::CmLabel8Click()
{
    setMonths(QString());
}

void TfrmCadImpostos::NewRecord()
{
    TClsAreaDBGridForm::NewRecord();
    // The panel may still show the deactivation of the record that was current before; a new tax
    // has none.
    pnlDesativado->hide();
}

// The base form switches first, and only then are the buttons that write to the dataset enabled.
void TfrmCadImpostos::EnterEditMode()
{
    TClsAreaDBGridForm::EnterEditMode();
    CmLabel5->setEnabled(true);
    CmLabel8->setEnabled(true);
}

void TfrmCadImpostos::LeaveEditMode()
{
    TClsAreaDBGridForm::LeaveEditMode();
    // From here the dataset no longer accepts direct field writes, so the month buttons go off
    // again.
    CmLabel5->setEnabled(false);
    CmLabel8->setEnabled(false);
}

// Adds no check of its own. It records that the base form allowed a post, and the flag is not
// reset afterwards, so one accepted save is enough for FormClose to queue the upload.
bool TfrmCadImpostos::GetCanPost()
{
    const bool can = TClsAreaDBGridForm::GetCanPost();
    if (can)
        alterado_ = true;
    return can;
}

// Brings the panel and the menu text in line with the current record. A tax counts as deactivated
// when DESATIVACAO_DATA is not null; a record being inserted is left out, as is an empty or closed
// dataset.
void TfrmCadImpostos::RecordChanged()
{
    TClsAreaDBGridForm::RecordChanged();
    TDataSet *ds = dsIMPOSTO_ ? dsIMPOSTO_->DataSet() : nullptr;
    const bool inactive = ds && ds->Active() && !ds->IsEmpty() && ds->State() != dsInsert
                          && !ds->FieldByName(QStringLiteral("DESATIVACAO_DATA"))->IsNull();
    pnlDesativado->setVisible(inactive);
    if (inactive) {
        lblDesativadoEm->setText(
            ds->FieldByName(QStringLiteral("DESATIVACAO_DATA"))->AsDate().toString(QStringLiteral("dd/MM/yyyy")));
        lblDesativadoPor->setText(ds->FieldByName(QStringLiteral("NOME_USUARIO"))->AsString().trimmed());
    }
    // Set even for an active tax, because the text may be left over from a deactivated record.
    menuDesativar->setText(inactive ? QStringLiteral("Reativar...") : QStringLiteral("Desativar..."));
}

// Toggles the current tax between active and deactivated, with the reason asked in a dialog. The
// checks and the dialog come before any write, so each early return leaves the data untouched.
// There is no ID limit here: system taxes below 100 can be deactivated as well.
void TfrmCadImpostos::menuDesativarClick()
{
    TCmSQLGlobals *user = UsuarioAtual();
    // Having no current user counts as not being a supervisor.
    if (!user || !user->IsSupervisor()) {
        ShowMessageBox(QStringLiteral("Permissão"),
                       QStringLiteral("Desculpe, somente um usuário supervisor pode desativar um imposto."),
                       BoxIcon::Warning);
        return;
    }
    auto *ds = qobject_cast<TCmDataSet *>(dsIMPOSTO_->DataSet());
    if (!ds || !ds->Active() || ds->IsEmpty())
        return;
    // The direction comes from the stored field, not from the menu text. It is fixed here once and
    // steers the dialog, the field writes and the log text.
    const bool deactivate = ds->FieldByName(QStringLiteral("DESATIVACAO_DATA"))->IsNull();
    // The workstation's date is only a fallback. For a deactivation the database server's date
    // replaces it, so a wrong local clock does not set the suggested date.
    QDate serverDate = QDate::currentDate();
    if (deactivate && ClsDBDataModule) {
        FbStatement st(&Transaction->Handle());
        if (!Transaction->InTransaction())
            Transaction->StartTransaction();
        // RDB$DATABASE holds exactly one row, the usual Firebird way to select a single
        // expression.
        st.Prepare(&Transaction->Handle(), QStringLiteral("select current_date from RDB$DATABASE"));
        st.Execute();
        if (st.Fetch())
            serverDate = st.AsDate(0);
        st.Close();
    }
    TFormPtr<TfrmMotivoImposto> dialog(CreateForm<TfrmMotivoImposto>(this));
    if (deactivate)
        dialog->Prepare(QStringLiteral("Desativar Imposto"),
                        QStringLiteral("Informe o motivo da desativação deste imposto. (máximo de 200 caracteres)"),
                        true, serverDate);
    else
        dialog->Prepare(QStringLiteral("Reativar Imposto"),
                        QStringLiteral("Informe o motivo da reativação deste imposto. (máximo de 200 caracteres)"),
                        false, QDate());
    // Any result other than mrOk, closing the window included, ends here before the dataset is
    // touched.
    if (dialog->ShowModal() != mrOk)
        return;
    // The reason goes into the user log text alone; none of the tax's fields receives it.
    const QString reason = dialog->edtMotivo->text();
    // Kept before the write and the Refresh, because it is needed afterwards for the log and to
    // find the record again.
    const int id = currentId();
    try {
        // The post and the log entry both precede the one commit, so a failure in either reaches
        // the handler before anything is committed here.
        ds->Edit();
        if (deactivate) {
            ds->FieldByName(QStringLiteral("DESATIVACAO_DATA"))->SetAsDate(dialog->edtData->Date());
            ds->FieldByName(QStringLiteral("DESATIVACAO_PORID"))->SetAsInteger(user->UsuarioID());
        } else {
            // Both fields are cleared together: a null date is what makes the tax active again,
            // and the user ID would otherwise still name who deactivated it.
            ds->FieldByName(QStringLiteral("DESATIVACAO_DATA"))->Clear();
            ds->FieldByName(QStringLiteral("DESATIVACAO_PORID"))->Clear();
        }
        ds->Post();
        const QString text = deactivate
                                 ? QStringLiteral("Código: %1 desativado.\r\nMotivo da desativação: %2").arg(id).arg(reason)
                                 : QStringLiteral("Código: %1 reativado.\r\nMotivo da reativação: %2").arg(id).arg(reason);
        ClsDBDataModule->LogUserAction(Transaction, CaptionPrefix() + CaptionPlur(), objectName(), text, id);
        Transaction->CommitRetaining();
        // Set only after the commit. This path does not rely on GetCanPost to mark the change.
        alterado_ = true;
    } catch (const std::exception &) {
        // A failed change leaves the tax as it was, without a message.
        if (ds->State() == dsEdit)
            ds->Cancel();
        // Cancel above covers a failure while the record was still being edited; after a
        // successful Post the state has moved on and the rollback does the work.
        if (Transaction->InTransaction())
            Transaction->RollbackRetaining();
    }
    // Runs after success and failure alike, so the screen shows what the dataset rereads. Locate
    // returns to the same tax, and RecordChanged then updates the panel and the menu.
    ds->Refresh();
    ds->Locate(QStringLiteral("ID"), id);
    RecordChanged();
}

void TfrmCadImpostos::FormClose(TCloseAction &action)
{
    TClsAreaDBGridForm::FormClose(action);
    // Nothing is queued unless a change was made, since the flag is tested first. A negative
    // result from AdicionaCadastro keeps the queue window closed.
    if (alterado_ && UploadQueue().AdicionaCadastro(true) >= 0)
        UploadQueue().MostraJanela();
}

// Builds both variants of the dialog at once, date row included. Prepare must run before
// ShowModal, as it supplies the caption and the prompt and decides whether the date row shows.
TfrmMotivoImposto::TfrmMotivoImposto(QWidget *owner) : TClsCustomDialog(owner)
{
    setObjectName(QStringLiteral("frmMotivoImposto"));
    auto *layout = new QFormLayout(pnArea);
    lblPrompt = new QLabel(pnArea);
    lblPrompt->setWordWrap(true);
    layout->addRow(lblPrompt);
    edtMotivo = new QLineEdit(pnArea);
    edtMotivo->setObjectName(QStringLiteral("edtMotivo"));
    // The same 200 characters that the prompts in menuDesativarClick announce.
    edtMotivo->setMaxLength(200);
    layout->addRow(edtMotivo);
    lblData = new QLabel(QStringLiteral("Data desativação imposto"), pnArea);
    edtData = new TCmTavinDate(pnArea);
    edtData->setObjectName(QStringLiteral("edtData"));
    layout->addRow(lblData, edtData);
    SetButtonModalResult(btnOK, mrOk);
    SetButtonModalResult(btnCancel, mrCancel);
}

void TfrmMotivoImposto::Prepare(const QString &caption, const QString &prompt, bool withDate, const QDate &date)
{
    SetCaption(caption);
    lblPrompt->setText(prompt);
    lblData->setVisible(withDate);
    edtData->setVisible(withDate);
    // Without a date the hidden edit is not set at all; menuDesativarClick reads it only when
    // deactivating.
    if (withDate)
        edtData->SetDate(date);
}

} // namespace tarvix
