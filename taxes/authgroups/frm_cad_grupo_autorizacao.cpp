/*
 * Edits an authorisation group together with two tick lists, one of taxes and one of users. The
 * lists are filled once per window, after the data sets open; from then on only the ticks change.
 * taxes_ and users_ read the links of the current group, and the callbacks set in FormCreate let
 * them look at the ticks, so the widgets hold the edited state between a read and the save. The
 * base class runs the record cycle, and the overrides here bring the ticks, or the enabled state
 * of the lists, into line with it.
 */
#include "taxes/authgroups/frm_cad_grupo_autorizacao.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include "controls/labels/cm_panel.h"
#include "controls/areas/cm_area.h"
#include "controls/edits/tavin_custom.h"
#include "controls/simple/cm_list_view.h"
#include "forms/data/reload_offer.h"
#include "forms/validation/cm_evaluate.h"
#include "framework/app/guarded_slots.h"
#include "framework/data/cm_dataset.h"
#include "framework/data/cm_sql_globals.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/ui/orvmessage.h"
#include "framework/data/cm_datasource.h"
#include "platform/data/datasource.h"
#include "platform/data/fields.h"
#include "platform/fb/fb_statement.h"
#include "registry/core/dm_tarvix.h"
#include "registry/core/required_modules.h"
#include "taxes/common/tax_form_support.h"

namespace tarvix {

namespace {

class TEvalCadGrupoAutorizacao : public TEvalObj {
public:
    TEvalCadGrupoAutorizacao()
    {
        // The control names passed here equal the object names set in the form's constructor,
        // capitals included (edtNOME), so a rename has to be made in both places.
        auto error = [](TCmErrors &errors, const QString &text, const char *field, const char *control) {
            AddEvalError(errors, QStringLiteral("< GRUPO AUTORIZAÇÃO > - ") + text, {}, kEvalCode, kEvalError,
                         QString::fromLatin1(field), QString::fromLatin1(control),
                         &TfrmCadGrupoAutorizacao::staticMetaObject);
        };
        AddRule(QStringLiteral("CODIGO"), [error](TEvalInfo &info, TCmErrors &errors) {
            // A blank code stops at the first message; the else keeps the duplicate check for a
            // code that has text.
            if (EvalInfoText(info).trimmed().isEmpty())
                error(errors, QStringLiteral("Falta informar o código!"), "CODIGO", "edtCodigo");
            else if (CodigoJaExiste(info.DataSet, QStringLiteral("CODIGO"), QStringLiteral("GRUPO_AUT")))
                error(errors, QStringLiteral("Este código de grupo já existe!"), "CODIGO", "edtCodigo");
        });
        AddRule(QStringLiteral("NOME"), [error](TEvalInfo &info, TCmErrors &errors) {
            if (EvalInfoText(info).trimmed().isEmpty())
                error(errors, QStringLiteral("Falta informar o nome!"), "NOME", "edtNOME");
        });
    }
};

// Column 0 takes the id that the helpers below search by. The list starts disabled because ticks
// may change only in edit mode, see EnterEditMode.
TCmListView *makeTickList(QWidget *parent, const char *name, const QStringList &columns)
{
    auto *list = new TCmListView(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->SetCheckboxes(true);
    // A column without a title is a narrow number column: ListUsuario gets widths 46, 160 and 160,
    // ListImposto 160 and 160.
    for (const QString &c : columns)
        list->AddColumn(c, c.isEmpty() ? 46 : 160);
    list->setEnabled(false);
    return list;
}

// The ticked ids of a list (column 0), each with the value true.
TRowSet tickedIds(TCmListView *list)
{
    TRowSet ids;
    for (int i = 0; i < list->ItemCount(); ++i)
        if (list->Checked(list->Item(i)))
            ids.insert(list->Item(i)->text(0).toLongLong(), true);
    return ids;
}

// Tells an unticked line from an id that has no line at all. tickedIds leaves out both, and this
// answer is what lets a save keep the links to users the supervisor does not see.
bool listShows(TCmListView *list, qint64 id)
{
    const QString text = QString::number(id);
    for (int i = 0; i < list->ItemCount(); ++i)
        if (list->Item(i)->text(0) == text)
            return true;
    return false;
}

// How the log names a list's lines: the title over the line's name (the column after the
// number), and the line's texts after the number.
QString listCaption(TCmListView *list) { return list->ColumnCaption(1); }

// A line with the texts 12, U1 and N1 gives "U1 - N1"; blank columns are skipped so that no
// separator is left hanging. An id without a line gives its own number.
QString lineText(TCmListView *list, qint64 id)
{
    const QString key = QString::number(id);
    for (int i = 0; i < list->ItemCount(); ++i)
        if (QTreeWidgetItem *item = list->Item(i); item->text(0) == key) {
            QStringList texts;
            for (int c = 1; c < list->columnCount(); ++c)
                if (!item->text(c).trimmed().isEmpty())
                    texts << item->text(c).trimmed();
            return texts.join(QStringLiteral(" - "));
        }
    return key;
}

// Sets every line both ways, so ticks of an earlier group disappear too. Ids that have no line are
// passed over.
void tickIds(TCmListView *list, const TRowSet &ids)
{
    for (int i = 0; i < list->ItemCount(); ++i)
        list->SetChecked(list->Item(i), ids.contains(list->Item(i)->text(0).toLongLong()));
}

} // namespace

TfrmCadGrupoAutorizacao::TfrmCadGrupoAutorizacao(QWidget *owner) : TClsAreaDBForm(owner)
{
    setObjectName(QStringLiteral("frmCadGrupoAutorizacao"));
    auto *layout = new QVBoxLayout(Area);
    auto *fields = new QFormLayout();
    layout->addLayout(fields);
    edtCodigo = new TCmTavinEdit(Area);
    edtCodigo->setObjectName(QStringLiteral("edtCodigo"));
    edtNome = new TCmTavinEdit(Area);
    edtNome->setObjectName(QStringLiteral("edtNOME"));
    fields->addRow(QStringLiteral("Código"), edtCodigo);
    fields->addRow(QStringLiteral("Nome"), edtNome);
    auto *lists = new QHBoxLayout();
    layout->addLayout(lists, 1);
    ListImposto = makeTickList(Area, "ListImposto", {QStringLiteral("Código"), QStringLiteral("Imposto")});
    ListUsuario = makeTickList(Area, "ListUsuario", {QString(), QStringLiteral("Usuário"), QStringLiteral("Nome")});
    lists->addWidget(ListImposto);
    lists->addWidget(ListUsuario);
}

void TfrmCadGrupoAutorizacao::FormCreate()
{
    TClsAreaDBForm::FormCreate();
    SetCaptions(QStringLiteral("Grupo Autorização"), QStringLiteral("Grupos Autorização"), gnMale);
    TDataSource *source = RequiredDmTarvix().dsGRUPO_AUT;
    SetActiveDataSource(source);
    SetUseIDPrimaryKey(true);
    edtCodigo->SetDataSource(source);
    edtCodigo->SetDataField(QStringLiteral("CODIGO"));
    edtNome->SetDataSource(source);
    edtNome->SetDataField(QStringLiteral("NOME"));
    CMEVALUATE->GetEvalClass = [](TEvalClass &cls) { cls = EvalClassOf<TEvalCadGrupoAutorizacao>(); };
    // The callbacks read the widgets when they are called, not now, so a save sees the ticks as
    // they stand at that moment.
    taxes_.SetShown([this] { return tickedIds(ListImposto); });
    taxes_.SetShow([this](const TRowSet &ids) { tickIds(ListImposto, ids); });
    users_.SetShown([this] { return tickedIds(ListUsuario); });
    users_.SetShow([this](const TRowSet &ids) { tickIds(ListUsuario, ids); });
    taxes_.SetItemsShown([this](qint64 id) { return listShows(ListImposto, id); });
    users_.SetItemsShown([this](qint64 id) { return listShows(ListUsuario, id); });
    // The caption is taken once, as the constructor has already added the columns; the line text
    // is looked up on each call because the lines come from fillLists.
    taxes_.SetLineTexts(listCaption(ListImposto), [this](qint64 id) { return lineText(ListImposto, id); });
    users_.SetLineTexts(listCaption(ListUsuario), [this](qint64 id) { return lineText(ListUsuario, id); });
    // Hands both sets of links to the base form, whose save writes them with the group. A further
    // list would need the same call to be saved.
    DeclareRecordRows(&taxes_);
    DeclareRecordRows(&users_);
}

void TfrmCadGrupoAutorizacao::FormShow()
{
    TClsAreaDBForm::FormShow();
    TCmSQLGlobals *user = UsuarioAtual();
    // No current user counts as not being a supervisor.
    if (!user || !user->IsSupervisor()) {
        OrvMessage(QStringLiteral("Desculpe, não posso liberar acesso a esta tela.\rVocê não é um usuário supervisor"));
        // The close waits for the next turn of the event loop, so the window is not closed from
        // inside its own show handling.
        SingleShotGuarded(0, this, [this] { Close(); });
    }
}

// Gives 0 when the data set is missing, closed or empty, so callers need no check of their own.
int TfrmCadGrupoAutorizacao::groupId() const
{
    TDataSet *ds = GetActiveDataSet();
    return ds && ds->Active() && !ds->IsEmpty() ? ds->FieldByName(QStringLiteral("ID"))->AsInteger() : 0;
}

void TfrmCadGrupoAutorizacao::OpenActiveDataSet()
{
    TClsAreaDBForm::OpenActiveDataSet();
}

void TfrmCadGrupoAutorizacao::AfterOpenDataSets()
{
    TClsAreaDBForm::AfterOpenDataSets();
    // The lines must exist before the ticks are set, since tickIds touches only lines already in
    // the list.
    fillLists();
    tickLists();
}

// Each list has its own flag, so reopening the data sets adds no line twice. Without a transaction
// or database the flags stay false and a later call tries again.
void TfrmCadGrupoAutorizacao::fillLists()
{
    TOrvIBTransaction *tr = ActiveTransaction();
    if (!tr || !tr->DefaultDatabase())
        return;
    // A transaction started here is left open; tickLists reads through the same one.
    if (!tr->InTransaction())
        tr->StartTransaction();
    FbStatement st(&tr->Handle());
    if (!taxesFilled_) {
        st.Prepare(&tr->Handle(), QStringLiteral("select ID, TITULO from IMPOSTO order by ID"));
        st.Execute();
        while (st.Fetch())
            ListImposto->AddItem(QString::number(st.AsInt64(0)), {st.AsString(1).trimmed()});
        st.Close();
        taxesFilled_ = true;
    }
    if (!usersFilled_) {
        const int me = UsuarioAtual() ? UsuarioAtual()->UsuarioID() : 0;
        // The user's own line is listed beside those he supervises, and a null DESATIVADO counts
        // as active.
        st.Prepare(&tr->Handle(), QStringLiteral(
            "select ID, USUARIO, PRIMEIRO_NOME, ULTIMO_NOME from USUARIO where (SUPERVISORID = :ME or ID = :ME "
            "or :ME = 1) and (DESATIVADO is null or DESATIVADO = 'F') order by SUPERVISORID, ID"));
        st.SetInt64(0, me);
        st.Execute();
        while (st.Fetch())
            ListUsuario->AddItem(QString::number(st.AsInt64(0)),
                                 {st.AsString(1).trimmed(), st.AsString(2).trimmed() + QLatin1Char(' ') +
                                                                st.AsString(3).trimmed()});
        st.Close();
        usersFilled_ = true;
    }
}

void TfrmCadGrupoAutorizacao::untickAll()
{
    for (TCmListView *list : {ListImposto, ListUsuario})
        for (int i = 0; i < list->ItemCount(); ++i)
            list->SetChecked(list->Item(i), false);
}

void TfrmCadGrupoAutorizacao::tickLists()
{
    // Unticking comes first so that the early return below cannot leave the previous group's ticks
    // on screen.
    untickAll();
    const int group = groupId();
    TOrvIBTransaction *tr = ActiveTransaction();
    if (!tr || !tr->DefaultDatabase()) {
        taxes_.ForgetRead();
        users_.ForgetRead();
        return;
    }
    // Read returns the links of the group, which are also the state that the save compares the
    // ticks with.
    tickIds(ListImposto, taxes_.Read(tr, group));
    tickIds(ListUsuario, users_.Read(tr, group));
}

void TfrmCadGrupoAutorizacao::RecordChanged()
{
    TClsAreaDBForm::RecordChanged();
    // Only browsing reloads the ticks; during an edit or insert a reload would overwrite what the
    // user has just ticked.
    if (State() == dsBrowse)
        tickLists();
}

void TfrmCadGrupoAutorizacao::NewRecord()
{
    TClsAreaDBForm::NewRecord();
    // RecordChanged leaves the ticks alone outside browse state, so those of the group shown
    // before have to be cleared here.
    untickAll();
}

void TfrmCadGrupoAutorizacao::DeleteRecord()
{
    TClsAreaDBForm::DeleteRecord();
    // Another group, or none, is current after the delete, and the ticks must follow it.
    tickLists();
}

void TfrmCadGrupoAutorizacao::EnterEditMode()
{
    TClsAreaDBForm::EnterEditMode();
    ListImposto->setEnabled(true);
    ListUsuario->setEnabled(true);
}

void TfrmCadGrupoAutorizacao::LeaveEditMode()
{
    ListImposto->setEnabled(false);
    ListUsuario->setEnabled(false);
    TClsAreaDBForm::LeaveEditMode();
}

void TfrmCadGrupoAutorizacao::PostRecord()
{
    // The ticks go with the group (its record rows), under its final number.
    TClsAreaDBForm::PostRecord();
    // A save that does not end in browse state keeps the ticks as the user set them, so he can
    // correct and try again.
    if (State() == dsBrowse)
        tickLists();
}

void TfrmCadGrupoAutorizacao::CancelRecord()
{
    TClsAreaDBForm::CancelRecord();
    // Reads the links again, which drops the unsaved ticks.
    tickLists();
}

} // namespace tarvix
