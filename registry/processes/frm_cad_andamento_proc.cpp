/*
 * Edits one progress entry of a process, through controls bound to the PROCESSO_EVE dataset. The
 * constructor builds the window and its bindings; FormCreate then names it, makes that dataset the
 * active one, hands over the evaluation class and fills the heading from the current PROCESSO
 * record. The rules in TEvalCadAndamentoProc require a date, a description and a kind from 1 to 5.
 * NewRecord adds the current user's name to a fresh entry. dmTarvix must exist before the window
 * is built, as both the constructor and FormCreate use its datasets.
 */
#include "registry/processes/frm_cad_andamento_proc.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "controls/areas/cm_area.h"
#include "controls/edits/tavin_custom.h"
#include "controls/simple/cm_check_box.h"
#include "framework/app/guarded_slots.h"
#include "framework/data/cm_dataset.h"
#include "framework/data/cm_datasource.h"
#include "framework/data/cm_sql_globals.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "platform/data/datasource.h"
#include "registry/core/dm_tarvix.h"
#include "registry/processes/process_controls.h"
#include "registry/processes/process_grids.h"
#include "registry/processes/process_store.h"

namespace tarvix {

namespace {

// Gives the rules one way to report: code and severity are fixed, while the field and the control
// vary. The control names passed in are the object names the constructor sets, so renaming an edit
// means changing both places.
void ProgressError(TCmErrors &errors, const QString &message, const QString &field, const QString &control)
{
    AddEvalError(errors, message, {}, kEvalCode, kEvalError, field, control,
                 &TfrmCadAndamentoProc::staticMetaObject);
}

} // namespace

// Each rule is registered under the name of the field it checks and adds at most one error per
// run.
TEvalCadAndamentoProc::TEvalCadAndamentoProc()
{
    AddRule(QStringLiteral("DATA"), [](TEvalInfo &info, TCmErrors &errors) {
        // A field that is absent is treated like an empty one, so the rule reports it instead of
        // using a null pointer.
        if (!info.Field || info.Field->IsNull())
            ProgressError(errors, QStringLiteral("< ANDAMENTO PROCESSO > - Falta informar a data do andamento!"),
                          QStringLiteral("DATA"), QStringLiteral("edtData"));
    });
    AddRule(QStringLiteral("DESCRICAO"), [](TEvalInfo &info, TCmErrors &errors) {
        // Trimming makes a description of nothing but spaces count as missing.
        if (EvalInfoText(info).trimmed().isEmpty())
            ProgressError(errors, QStringLiteral("< ANDAMENTO PROCESSO > - Falta informar a descrição do andamento!"),
                          QStringLiteral("DESCRICAO"), QStringLiteral("edtDescricao"));
    });
    AddRule(QStringLiteral("TIPO_EVENTO"), [](TEvalInfo &info, TCmErrors &errors) {
        const QString text = info.Field && !info.Field->IsNull() ? info.Field->AsString().trimmed() : QString();
        if (text.isEmpty())
            ProgressError(errors, QStringLiteral("< ANDAMENTO PROCESSO > - Falta informar a tipo de andamento!"),
                          QStringLiteral("TIPO_EVENTO"), QStringLiteral("edtTipoEvento"));
        else if (text.toInt() < 1 || text.toInt() > 5)
            ProgressError(errors, QStringLiteral("< ANDAMENTO PROCESSO > - Tipo de andamento inválido!"),
                          QStringLiteral("TIPO_EVENTO"), QStringLiteral("edtTipoEvento"));
    });
}

TfrmCadAndamentoProc::TfrmCadAndamentoProc(QWidget *owner) : TClsAreaChildDBForm(owner)
{
    SetName(QStringLiteral("frmCadAndamentoProc"));
    dsPROCESSO_EVE = new TDataSource(this);
    // The window works on the data module's shared dataset and holds no copy of its own.
    dsPROCESSO_EVE->SetDataSet(dmTarvix->PROCESSO_EVE);

    auto *layout = new QVBoxLayout(Area);
    auto *group = new QGroupBox(QStringLiteral(" Processo "), Area);
    auto *groupLayout = new QFormLayout(group);
    lblNum = new QLabel(group);
    lblNum->setObjectName(QStringLiteral("lblNum"));
    lblTipoProc = new QLabel(group);
    lblTipoProc->setObjectName(QStringLiteral("lblTipoProc"));
    lblDescricao = new QLabel(group);
    lblDescricao->setObjectName(QStringLiteral("lblDescricao"));
    // The process's type (80 characters) and note (255) wrap at the window's width: on one line
    // they would widen the window past the screen and its buttons with it.
    for (QLabel *label : {lblTipoProc, lblDescricao}) {
        label->setWordWrap(true);
        // The type and the note are free text: as plain text, a "<" in them is shown as typed and
        // not read as markup.
        label->setTextFormat(Qt::PlainText);
        // Ignored makes the layout disregard the label's own width, which lets the text wrap to
        // the space there is.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    groupLayout->addRow(QStringLiteral("Núm.:"), lblNum);
    groupLayout->addRow(QStringLiteral("Tipo:"), lblTipoProc);
    groupLayout->addRow(QStringLiteral("Observação:"), lblDescricao);
    layout->addWidget(group);
    auto *fields = new QFormLayout;
    layout->addLayout(fields);
    edtData = AddDateEdit(Area, fields, QStringLiteral("Data"), dsPROCESSO_EVE, QStringLiteral("DATA"),
                          QStringLiteral("edtData"));
    edtDescricao = AddFieldEdit(Area, fields, QStringLiteral("Descrição"), dsPROCESSO_EVE, QStringLiteral("DESCRICAO"),
                                QStringLiteral("edtDescricao"));
    // The count of characters left starts at 255, the value for an empty description.
    edtQtd = new QLineEdit(QStringLiteral("255"), Area);
    edtQtd->setObjectName(QStringLiteral("edtQtd"));
    ShowAsReadOnly(edtQtd);
    fields->addRow(QStringLiteral("Max. 255"), edtQtd);
    // textChanged also fires when the text is set by code, so the count follows a record being
    // loaded as well as typing: 40 characters leave 215.
    ConnectGuarded(edtDescricao, &QLineEdit::textChanged, this,
            [this](const QString &text) { edtQtd->setText(QString::number(255 - text.size())); });
    edtTipoEvento = AddFieldEdit(Area, fields, QStringLiteral("Tipo Andamento"), dsPROCESSO_EVE,
                                 QStringLiteral("TIPO_EVENTO"), QStringLiteral("edtTipoEvento"));
    SetUpProgressKindEdit(edtTipoEvento);
    edtUsuario = AddFieldEdit(Area, fields, QStringLiteral("Usuário"), dsPROCESSO_EVE,
                              QStringLiteral("USUARIO_COMPLETO"), QStringLiteral("edtUsuario"));
    // The user's name is filled in by NewRecord and is not for typing.
    ShowAsReadOnly(edtUsuario);
    CmCheckBox1 = new TCmCheckBox(Area);
    CmCheckBox1->setObjectName(QStringLiteral("CmCheckBox1"));
    // ENVIAR_WEB holds a letter, so the box needs to be told which one stands for ticked and which
    // for unticked.
    CmCheckBox1->SetValueForTrue(QStringLiteral("S"));
    CmCheckBox1->SetValueForFalse(QStringLiteral("N"));
    CmCheckBox1->SetDataSource(dsPROCESSO_EVE);
    CmCheckBox1->SetDataField(QStringLiteral("ENVIAR_WEB"));
    CmCheckBox1->setText(QStringLiteral("Deixar este andamento visível para o cliente na área restrita ( Tarvix )"));  // after binding, which shows the field's label
    fields->addRow(CmCheckBox1);
    resize(720, 520);
}

void TfrmCadAndamentoProc::FormCreate()
{
    SetCaptions(QStringLiteral("Andamento"), QStringLiteral("Andamentos"), gnMale);
    SetActiveDataSource(dsPROCESSO_EVE);
    SetUseIDPrimaryKey(true);
    // The framework asks for the rules through this callback, which answers with the class and not
    // with an instance.
    CMEVALUATE->GetEvalClass = [](TEvalClass &cls) { cls = EvalClassOf<TEvalCadAndamentoProc>(); };
    // The grid may be absent, in which case there are no columns to set up.
    if (gridActiveDataSet)
        SetUpProgressGrid(gridActiveDataSet);
    // These labels are plain copies, not bound controls. PROCESSO must already stand on the
    // entry's process when this runs, and a later move to another process would not change them.
    TDataSet *process = dmTarvix->PROCESSO;
    lblNum->setText(process->FieldByName(QStringLiteral("ID"))->AsString());
    lblTipoProc->setText(process->FieldByName(QStringLiteral("TIPO_PROCESSO"))->AsString());
    lblDescricao->setText(process->FieldByName(QStringLiteral("OBSERVACAO"))->AsString());
}

void TfrmCadAndamentoProc::NewRecord()
{
    // The base class goes first, as it is what starts the insertion that the State test below
    // looks for.
    TClsAreaChildDBForm::NewRecord();
    TCmSQLGlobals *g = ClsDBDataModule ? ClsDBDataModule->CmSQLGlobals() : nullptr;
    // The name is filled in only if an insertion really began and the session's globals exist;
    // otherwise the edit keeps what the record shows. It is looked up in the form's active
    // transaction.
    if (State() == dsInsert && g)
        edtUsuario->setText(UserFullName(ActiveTransaction(), g->UsuarioID()));
}

} // namespace tarvix
