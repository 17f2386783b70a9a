/*
 * Edits the payroll event catalogue in a grid with an edit area, and checks each field before it
 * is saved. The constructor builds the dataset and the controls, and FormCreate binds them,
 * attaches the rules of TEvalCadEvento and reads the export-code switch. That switch decides how
 * CODIGO_EXPORT is used: as a code typed in an edit, or as an S/N flag behind a check box. The box
 * is not bound to the dataset, so the click handler and PostRecord carry its state to the field,
 * and the record methods carry the field's state back to the box.
 */
#include "payroll/events/frm_cad_evento_folha.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>

#include "controls/areas/cm_area.h"
#include "controls/edits/tavin_custom.h"
#include "controls/grid/cm_dbgrid.h"
#include "controls/lookup/tavin_list.h"
#include "framework/app/guarded_slots.h"
#include "framework/data/cm_dataset.h"
#include "framework/data/sql_values.h"
#include "framework/system/orv_system.h"
#include "platform/data/datasource.h"
#include "platform/data/fields.h"
#include "payroll/events/eventos_folha.h"
#include "payroll/reports/textos_relatorio.h"
#include "registry/core/dataset_builder.h"
#include "registry/core/dm_tarvix.h"

namespace tarvix {

namespace {

// An empty message means the rule passed and adds nothing. The control is given by object name, so
// the names used in the rules must match those set in the form's constructor.
void addEventError(TCmErrors &errors, const QString &message, const QString &field, const QString &control)
{
    if (!message.isEmpty())
        AddEvalError(errors, message, {}, kEvalCode, kEvalError, field, control,
                     &TfrmCadEventoFolha::staticMetaObject);
}

} // namespace

// Each rule wraps one validator of eventos_folha, so the conditions and messages live there and
// this class only supplies the text, the state and the control to point at.
TEvalCadEvento::TEvalCadEvento()
{
    AddRule(QStringLiteral("CODIGO"), [](TEvalInfo &info, TCmErrors &errors) {
        // The cast gives null for a dataset of another class; the lookup below then answers that
        // the code does not exist.
        auto *data = qobject_cast<TCmDataSet *>(info.DataSet);
        const bool inserting = info.DataSet && info.DataSet->State() == dsInsert;
        // The value before the edit lets ValidarCodigoEvento skip the lookup when the code has not
        // changed. On an insert the lookup runs whatever this holds.
        const QString old = info.Field ? info.Field->OldValue().toString() : QString();
        addEventError(errors,
                      ValidarCodigoEvento(EvalInfoText(info), inserting, old,
                                          [data](const QString &) {
                                              // The lookup works from the dataset and the column
                                              // name, so the code handed to the callback is left
                                              // unnamed.
                                              return data && RecordExistsInTable(data, QStringLiteral("CODIGO"),
                                                                                 QStringLiteral("EVENTO_FOLHA"),
                                                                                 QStringLiteral("CODIGO"));
                                          }),
                      QStringLiteral("CODIGO"), QStringLiteral("edtCodigo"));
    });
    AddRule(QStringLiteral("DESCRICAO"), [](TEvalInfo &info, TCmErrors &errors) {
        addEventError(errors, ValidarDescricaoEvento(EvalInfoText(info)), QStringLiteral("DESCRICAO"),
                      QStringLiteral("edtDescricao"));
    });
    AddRule(QStringLiteral("TIPO_LANCAMENTO"), [](TEvalInfo &info, TCmErrors &errors) {
        addEventError(errors, ValidarLancamentoEvento(EvalInfoText(info)), QStringLiteral("TIPO_LANCAMENTO"),
                      QStringLiteral("edtTipoLancamento"));
    });
    AddRule(QStringLiteral("TIPO_PARAMETRO"), [](TEvalInfo &info, TCmErrors &errors) {
        addEventError(errors, ValidarParametroEvento(EvalInfoText(info)), QStringLiteral("TIPO_PARAMETRO"),
                      QStringLiteral("edtTipoParametro"));
    });
}

TfrmCadEventoFolha::TfrmCadEventoFolha(QWidget *owner) : TClsAreaDBGridForm(owner)
{
    setObjectName(QStringLiteral("frmCadEventoFolha"));
    // The form is the parent of the dataset, so Qt deletes it along with the form.
    EVENTO_FOLHA = new TCmDataSet(this);
    EVENTO_FOLHA->SetName(QStringLiteral("EVENTO_FOLHA"));
    // The alias EF is also used by the order terms in FormCreate; renaming it here alone would
    // break the sorting.
    EVENTO_FOLHA->SetSelectSQL(QStringLiteral("select EF.* from EVENTO_FOLHA EF"));
    EVENTO_FOLHA->SetRefreshSQL(QStringLiteral("select EF.* from EVENTO_FOLHA EF where EF.ID = :ID"));
    EVENTO_FOLHA->SetInsertSQL(QStringLiteral(
        "insert into EVENTO_FOLHA (ID, CODIGO, CODIGO_EXPORT, DESCRICAO, TIPO_LANCAMENTO, TIPO_PARAMETRO, PRIORIDADE) "
        "values (:ID, :CODIGO, :CODIGO_EXPORT, :DESCRICAO, :TIPO_LANCAMENTO, :TIPO_PARAMETRO, :PRIORIDADE)"));
    // The row is found by OLD_ID, the key as it was before the edit, while the other parameters
    // carry the new values.
    EVENTO_FOLHA->SetModifySQL(QStringLiteral(
        "update EVENTO_FOLHA set CODIGO = :CODIGO, CODIGO_EXPORT = :CODIGO_EXPORT, DESCRICAO = :DESCRICAO, "
        "TIPO_LANCAMENTO = :TIPO_LANCAMENTO, TIPO_PARAMETRO = :TIPO_PARAMETRO, PRIORIDADE = :PRIORIDADE "
        "where ID = :OLD_ID"));
    EVENTO_FOLHA->SetDeleteSQL(QStringLiteral("delete from EVENTO_FOLHA where ID = :OLD_ID"));
    // The two calc fields are not columns of the table: they appear in none of the statements
    // above and get their values from OnCalcFields.
    DeclareFields(EVENTO_FOLHA, {QStringLiteral("ID:i"), QStringLiteral("CODIGO"), QStringLiteral("CODIGO_EXPORT"),
                                 QStringLiteral("DESCRICAO:40"), QStringLiteral("TIPO_LANCAMENTO:1"),
                                 QStringLiteral("TIPO_PARAMETRO:i"), QStringLiteral("PRIORIDADE:i"),
                                 QStringLiteral("calcTIPOLANCAMENTO:c10"), QStringLiteral("calcTIPOPARAMETRO:c10")});
    EVENTO_FOLHA->SetFieldLabels(TdmTarvix::PayrollEventFieldLabels());
    // Turns the stored type codes into the labels that the grid shows; the codes themselves stay
    // untouched in their own fields.
    EVENTO_FOLHA->OnCalcFields = [](TDataSet *d) {
        d->FieldByName(QStringLiteral("calcTIPOLANCAMENTO"))
            ->SetAsString(RotuloLancamentoEvento(d->FieldByName(QStringLiteral("TIPO_LANCAMENTO"))->AsString()));
        d->FieldByName(QStringLiteral("calcTIPOPARAMETRO"))
            ->SetAsString(RotuloParametroEvento(d->FieldByName(QStringLiteral("TIPO_PARAMETRO"))->AsInteger()));
    };
    dsEVENTO_FOLHA = new TDataSource(this);
    dsEVENTO_FOLHA->SetDataSet(EVENTO_FOLHA);

    auto *layout = new QFormLayout(Area);
    // Creates one edit with its label and adds the row at once, so the order of the calls below is
    // the order on screen.
    const auto edit = [&](const QString &name, const QString &label) {
        auto *e = new TCmTavinEdit(Area);
        e->setObjectName(name);
        layout->addRow(new QLabel(label, Area), e);
        return e;
    };
    edtCodigo = edit(QStringLiteral("edtCodigo"), QStringLiteral("Cód. Evento"));
    edtDescricao = edit(QStringLiteral("edtDescricao"), QStringLiteral("Descrição"));
    edtTipoParametro = edit(QStringLiteral("edtTipoParametro"), QStringLiteral("Tipo Parametro"));
    edtTipoParametro->SetEditKind(ekList);
    edtPrioridade = edit(QStringLiteral("edtPrioridade"), QStringLiteral("Prioridade"));
    // This edit is built without the helper because its label must be kept in a member: FormCreate
    // shows or hides the two together.
    edtCodigoExport = new TCmTavinEdit(Area);
    edtCodigoExport->setObjectName(QStringLiteral("edtCodigoExport"));
    lblCodigoExport = new QLabel(QStringLiteral("Cód. Exportação"), Area);
    layout->addRow(lblCodigoExport, edtCodigoExport);
    edtTipoLancamento = edit(QStringLiteral("edtTipoLancamento"), QStringLiteral("Tipo Lançamento"));
    edtTipoLancamento->SetEditKind(ekList);
    chbExcluir = new QCheckBox(
        QStringLiteral("Excluir este evento do arquivo texto que irá ser exportado para Folha de Pagamento"), Area);
    chbExcluir->setObjectName(QStringLiteral("chbExcluir"));
    layout->addRow(chbExcluir);
    // The user's click is the field's change, as a data-aware edit's typing is.
    ConnectGuarded(chbExcluir, &QCheckBox::clicked, this, [this](bool checked) {
        // With the export-code switch on, the field holds a typed code that a click must not
        // overwrite. A new record is left out as well, because PostRecord stores the box for it.
        // Qt emits clicked only for a user's click, so the setChecked calls that show a record
        // never write to the field.
        if (!codigoExportacao_ && EVENTO_FOLHA->Active() && EVENTO_FOLHA->State() == dsEdit)
            EVENTO_FOLHA->FieldByName(QStringLiteral("CODIGO_EXPORT"))
                ->SetValue(checked ? QStringLiteral("S") : QStringLiteral("N"));
    });
}

void TfrmCadEventoFolha::FormCreate()
{
    SetCaptions(QStringLiteral("Evento"), QStringLiteral("Eventos"), gnMale);
    SetOrderFields(QStringLiteral("EF.TIPO_LANCAMENTO DESC, EF.DESCRICAO;EF.CODIGO"));
    SetActiveDataSource(dsEVENTO_FOLHA);
    SetUseIDPrimaryKey(true);
    // CODIGO_EXPORT is bound to its edit in either mode; when the switch is off that edit is
    // merely hidden and the check box handles the field.
    const std::pair<TCmTavinEdit *, const char *> bindings[] = {
        {edtCodigo, "CODIGO"},          {edtDescricao, "DESCRICAO"},         {edtTipoParametro, "TIPO_PARAMETRO"},
        {edtPrioridade, "PRIORIDADE"}, {edtCodigoExport, "CODIGO_EXPORT"}, {edtTipoLancamento, "TIPO_LANCAMENTO"},
    };
    for (const auto &[control, field] : bindings) {
        control->SetDataSource(dsEVENTO_FOLHA);
        control->SetDataField(QLatin1String(field));
    }
    // Connects the form with its rules; the dataset's fields are checked by the class named here.
    CMEVALUATE->GetEvalClass = [](TEvalClass &cls) { cls = EvalClassOf<TEvalCadEvento>(); };
    // The columns use the calc fields, so the user reads labels instead of the raw type codes.
    if (GridActiveDataSet)
        SetGridColumns(GridActiveDataSet, {{QStringLiteral("CODIGO"), QStringLiteral("Código"), 65},
                                           {QStringLiteral("DESCRICAO"), QStringLiteral("Descrição"), 289},
                                           {QStringLiteral("calcTIPOLANCAMENTO"), QStringLiteral("Tipo Lançamento"), 91},
                                           {QStringLiteral("calcTIPOPARAMETRO"), QStringLiteral("Tipo Parametro"), 85}});
    // The switch is read once, here, so a change to "connection.ini" takes effect when the window
    // is next created.
    codigoExportacao_ = EventoCodigoExportacaoAtivo(TOrvSystemSingleton::GetInstance()->GetProgramFolder());
    // Just one of the two ways to fill CODIGO_EXPORT is visible: the labelled edit when the switch
    // is on, the check box when it is off.
    edtCodigoExport->setVisible(codigoExportacao_);
    lblCodigoExport->setVisible(codigoExportacao_);
    chbExcluir->setVisible(!codigoExportacao_);
}

// The field must get its value before the inherited call, which posts the record. An event added
// with the box unticked stores "N" rather than null.
void TfrmCadEventoFolha::PostRecord()
{
    // A new event stores the box either way; an edit writes it only when the user changed it,
    // so a save of other fields keeps what another workstation stored there meanwhile.
    if (!codigoExportacao_ && EVENTO_FOLHA->Active() && EVENTO_FOLHA->State() == dsInsert)
        EVENTO_FOLHA->FieldByName(QStringLiteral("CODIGO_EXPORT"))
            ->SetValue(chbExcluir->isChecked() ? QStringLiteral("S") : QStringLiteral("N"));
    TClsAreaDBGridForm::PostRecord();
}

// The box is set after the inherited reload, when the field already holds the fresh value. Without
// this it would go on showing the state from before the reload.
void TfrmCadEventoFolha::ReloadEditedRecord(TCmDataSet *dataSet)
{
    TClsAreaDBGridForm::ReloadEditedRecord(dataSet);
    if (!codigoExportacao_ && dataSet == EVENTO_FOLHA)
        chbExcluir->setChecked(EVENTO_FOLHA->FieldByName(QStringLiteral("CODIGO_EXPORT"))->AsString() == u"S");
}

// A new event starts unticked, so the tick of the record shown before is not carried into it by
// PostRecord.
void TfrmCadEventoFolha::NewRecord()
{
    TClsAreaDBGridForm::NewRecord();
    chbExcluir->setChecked(false);
}

void TfrmCadEventoFolha::CancelRecord()
{
    TClsAreaDBGridForm::CancelRecord();
    chbExcluir->setChecked(false);
}

void TfrmCadEventoFolha::DeleteRecord()
{
    TClsAreaDBGridForm::DeleteRecord();
    chbExcluir->setChecked(false);
}

// Keeps the box in line with the record the user moves to. The field is read only when there is a
// row; an empty or closed dataset, a null and any text other than "S" leave the box unticked. With
// the switch on, a code that happens to be "S" ticks the hidden box, which has no effect because
// both places that write the field test the switch first.
void TfrmCadEventoFolha::RecordChanged()
{
    TClsAreaDBGridForm::RecordChanged();
    chbExcluir->setChecked(EVENTO_FOLHA->Active() && !EVENTO_FOLHA->IsEmpty() &&
                           EVENTO_FOLHA->FieldByName(QStringLiteral("CODIGO_EXPORT"))->AsString() == u"S");
}

} // namespace tarvix
