/*
 * Edits one check-list item in a small window and checks it before it is kept. The constructor
 * builds the controls over the data source that ItemsSource picks, and a short timer after the
 * data sets open lets StartEditing choose between editing the given item and starting a new one.
 * PostRecord ties the item to the type that PROC stands on. The tick box decides both whether the
 * entry's kind and description can be typed and whether the rules demand them. OK closes the
 * window once the data set is back in browse, and cancelling closes it too.
 */
#include "registry/processes/frm_cad_proc_script.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "controls/areas/cm_area.h"
#include "controls/buttons/cm_button.h"
#include "controls/edits/tavin_custom.h"
#include "controls/labels/cm_panel.h"
#include "controls/simple/cm_check_box.h"
#include "framework/app/guarded_slots.h"
#include "framework/data/cm_dataset.h"
#include "framework/data/cm_datasource.h"
#include "platform/data/dataset.h"
#include "platform/data/datasource.h"
#include "platform/data/memorydata.h"
#include "platform/data/fields.h"
#include "registry/core/dm_tarvix.h"
#include "registry/processes/frm_cad_tipo_processo.h"
#include "registry/processes/process_controls.h"

namespace tarvix {

namespace {

void ItemError(TCmErrors &errors, const QString &message, const QString &field, const QString &control)
{
    AddEvalError(errors, message, {}, kEvalCode, kEvalError, field, control, &TfrmCadProcScript::staticMetaObject);
}

// Without a data set this answers false, so the two rules that depend on it ask for nothing. A
// value other than "S", null included, also counts as no automatic entry.
bool AutomaticEntry(const TEvalInfo &info)
{
    return info.DataSet && info.DataSet->FieldByName(QStringLiteral("DESCRICAO_AUTOMATICO"))->AsString() ==
                               QLatin1String("S");
}

} // namespace

TEvalCadProcScript::TEvalCadProcScript()
{
    AddRule(QStringLiteral("TITULO"), [](TEvalInfo &info, TCmErrors &errors) {
        // The text is trimmed first, so a title made of blanks is refused like an empty one.
        if (EvalInfoText(info).trimmed().isEmpty())
            ItemError(errors, QStringLiteral("< CHECK LIST > - Falta informar o título!"), QStringLiteral("TITULO"),
                      QStringLiteral("edtTitulo"));
    });
    AddRule(QStringLiteral("DESCRICAO_ANDAMENTO"), [](TEvalInfo &info, TCmErrors &errors) {
        if (AutomaticEntry(info) && EvalInfoText(info).trimmed().isEmpty())
            ItemError(errors, QStringLiteral("< CHECK LIST > - Falta informar a descrição do andamento!"),
                      QStringLiteral("DESCRICAO_ANDAMENTO"), QStringLiteral("edtDescricao"));
    });
    // The kind is demanded only when the item is ticked, and a missing kind is reported apart from
    // a wrong one, with a return between them so that one field never yields both messages.
    AddRule(QStringLiteral("DESCRICAO_TP_ANDAMENTO"), [](TEvalInfo &info, TCmErrors &errors) {
        if (!AutomaticEntry(info))
            return;
        const QString text = info.Field && !info.Field->IsNull() ? info.Field->AsString().trimmed() : QString();
        if (text.isEmpty()) {
            ItemError(errors, QStringLiteral("< ANDAMENTO PROCESSO > - Falta informar a tipo de andamento!"),
                      QStringLiteral("DESCRICAO_TP_ANDAMENTO"), QStringLiteral("edtTipoEvento"));
            return;
        }
        // toInt gives 0 for text that is not a whole number, so the range test catches that as
        // well: "3" passes, while "6" and "abc" (read as 0) are both refused.
        const int kind = text.toInt();
        if (kind < 1 || kind > 5)
            ItemError(errors, QStringLiteral("< ANDAMENTO PROCESSO > - Tipo de andamento inválido!"),
                      QStringLiteral("DESCRICAO_TP_ANDAMENTO"), QStringLiteral("edtTipoEvento"));
    });
}

TfrmCadProcScript::TfrmCadProcScript(QWidget *owner) : TClsAreaDBForm(owner)
{
    SetName(QStringLiteral("frmCadProcScript"));
    auto *layout = new QFormLayout(Area);
    TDataSource *items = ItemsSource();
    edtTitulo = AddFieldEdit(Area, layout, QStringLiteral("Título"), items, QStringLiteral("TITULO"),
                             QStringLiteral("edtTitulo"));
    chbAplicar = new TCmCheckBox(Area);
    chbAplicar->setObjectName(QStringLiteral("chbAplicar"));
    chbAplicar->SetValueForTrue(QStringLiteral("S"));
    chbAplicar->SetValueForFalse(QStringLiteral("F"));
    chbAplicar->SetDataSource(items);
    chbAplicar->SetDataField(QStringLiteral("DESCRICAO_AUTOMATICO"));
    chbAplicar->setText(QStringLiteral("Aplicar andamento no processo quando este for checado"));  // after binding, which shows the field's label
    layout->addRow(chbAplicar);
    edtTipoEvento = AddFieldEdit(Area, layout, QStringLiteral("Tipo Andamento"), items,
                                 QStringLiteral("DESCRICAO_TP_ANDAMENTO"), QStringLiteral("edtTipoEvento"));
    SetUpProgressKindEdit(edtTipoEvento);
    edtDescricao = AddFieldEdit(Area, layout, QStringLiteral("Descrição Andamento"), items,
                                QStringLiteral("DESCRICAO_ANDAMENTO"), QStringLiteral("edtDescricao"));
    edtQtd = new QLineEdit(Area);
    edtQtd->setObjectName(QStringLiteral("edtQtd"));
    ShowAsReadOnly(edtQtd);
    edtQtd->setText(QStringLiteral("255"));
    layout->addRow(QStringLiteral("Max. 255"), edtQtd);
    // Shows the room left out of 255: a description of 10 characters leaves 245. textChanged also
    // fires when the text is set by code, so a loaded description updates the count too.
    ConnectGuarded(edtDescricao, &QLineEdit::textChanged, this,
            [this](const QString &text) { edtQtd->setText(QString::number(255 - text.size())); });
    // clicked comes from the user's action, not from the box being set by code. The state on
    // loading an item is therefore set by EnterEditMode instead.
    ConnectGuarded(chbAplicar, &QAbstractButton::clicked, this, [this] { UpdateAutoProgressControls(); });
    resize(520, 260);
}

// Made on the first call, which the constructor makes while binding the edits, so the owner must
// already be given there. An owner that is a type window supplies its CHECKLIST; with another
// owner or none, the items come from dmTarvix's PROC_SCRIPT. The choice then holds for the life of
// the window.
TDataSource *TfrmCadProcScript::ItemsSource()
{
    if (!dsItems_) {
        // Opened by the type window: its items on screen (the one to edit current), saved with
        // the type.
        auto *type = qobject_cast<TfrmCadTipoProcesso *>(Owner());
        dsItems_ = new TDataSource(this);
        dsItems_->SetDataSet(type ? static_cast<TDataSet *>(type->CHECKLIST) : dmTarvix->PROC_SCRIPT);
    }
    return dsItems_;
}

TDataSet *TfrmCadProcScript::Items() { return ItemsSource()->DataSet(); }

// The items' class tells the two cases apart: a TCmDataSet gets the base form's log text, another
// kind of data set gets an empty one.
QString TfrmCadProcScript::GetPostLogText()
{
    return qobject_cast<TCmDataSet *>(Items()) ? TClsAreaDBForm::GetPostLogText() : QString();
}

void TfrmCadProcScript::FormCreate()
{
    // No navigator: the type window says which item to edit.
    for (TCmButton *button : {bbtNew, bbtModify, bbtDelete, bbtFirst, bbtPrior, bbtNext, bbtLast})
        if (button)
            button->setVisible(false);
    SetCaptions(QStringLiteral("Check List"), QStringLiteral("Check List's"), gnMale);
    SetActiveDataSource(ItemsSource());
    CMEVALUATE->GetEvalClass = [](TEvalClass &cls) { cls = EvalClassOf<TEvalCadProcScript>(); };
}

void TfrmCadProcScript::AfterOpenDataSets()
{
    TClsAreaDBForm::AfterOpenDataSets();
    SingleShotGuarded(100, this, [this] { StartEditing(); });
}

void TfrmCadProcScript::StartEditing()
{
    // Once only: the start after the data sets open may come when the item is already being
    // edited (a slow load, a caller that started it), and a second start would post it half-filled.
    const TDataSetState st = State();
    if (st == dsInsert || st == dsEdit) {
        SetAreaActive(true);
        return;
    }
    if (edit_) {
        // The opener's items are on the item to edit already.
        auto *stored = qobject_cast<TCmDataSet *>(Items());
        // A TCmDataSet is first moved to itemId_, and no edit starts when that ID is not found, so
        // another item is not opened in its place.
        if (!stored || stored->LocateByID(itemId_))
            EditRecord();
    } else {
        NewRecord();
    }
    SetAreaActive(true);
}

void TfrmCadProcScript::NewRecord()
{
    TClsAreaDBForm::NewRecord();
    TDataSet *items = Items();
    // The state is tested because the base call may not have reached insert, and a field can't be
    // written in browse. FindField gives null where the items have no PROCID, and the step is then
    // skipped.
    if (TField *type = items->FindField(QStringLiteral("PROCID")); type && items->State() == dsInsert)
        type->SetAsInteger(dmTarvix->PROC->FieldByName(QStringLiteral("ID"))->AsInteger());
}

// PROCID is written again just before the post, on edits as well as inserts, so the item goes with
// the type PROC is on at that moment, whatever the field held before. PROC must therefore be on
// the right type when this runs.
void TfrmCadProcScript::PostRecord()
{
    TDataSet *items = Items();
    if (TField *type = items->FindField(QStringLiteral("PROCID"));
        type && (items->State() == dsInsert || items->State() == dsEdit))
        type->SetAsInteger(dmTarvix->PROC->FieldByName(QStringLiteral("ID"))->AsInteger());
    TClsAreaDBForm::PostRecord();
}

void TfrmCadProcScript::CancelRecord()
{
    TClsAreaDBForm::CancelRecord();
    Close();
}

void TfrmCadProcScript::bbtOkClick()
{
    TClsAreaDBForm::bbtOkClick();
    // A post that did not go through leaves the data set in insert or edit; the window then stays
    // open with what was typed.
    if (State() == dsBrowse)
        Close();
}

void TfrmCadProcScript::SetAutoControlsEnabled(bool enabled)
{
    edtDescricao->setEnabled(enabled);
    edtQtd->setEnabled(enabled);
    edtTipoEvento->setEnabled(enabled);
}

void TfrmCadProcScript::UpdateAutoProgressControls() { SetAutoControlsEnabled(chbAplicar->isChecked()); }

// A new item starts with the entry's controls off until the box is clicked; an existing one
// follows its stored tick. This comes after the base call so that its choice is the last one
// applied.
void TfrmCadProcScript::EnterEditMode()
{
    TClsAreaDBForm::EnterEditMode();
    if (State() == dsInsert)
        SetAutoControlsEnabled(false);
    else
        UpdateAutoProgressControls();
}

// Outside editing the three controls are off even when the item is ticked.
void TfrmCadProcScript::LeaveEditMode()
{
    TClsAreaDBForm::LeaveEditMode();
    SetAutoControlsEnabled(false);
}

} // namespace tarvix
