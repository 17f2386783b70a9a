/*
 * Keeps a list of checkable catalogue items in step with the client chosen in the selector.
 * Opening the data sets fills the list once they are ready, and a later change of client only
 * reads the ticks again. marcasLidas_ holds the ticks and values last read from the database, and
 * comparing it with the screen gives the user's changes. loading_ marks the form's own updates, so
 * that they are not taken for the user's.
 */
#include "registry/clients/client_check_list_form.h"

#include <QVBoxLayout>

#include "controls/areas/cm_area.h"
#include "controls/buttons/cm_button.h"
#include "controls/simple/cm_list_view.h"
#include "framework/data/cm_datasource.h"
#include "framework/data/cm_sql_globals.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/data/reconnect_once.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/ui/orvmessage.h"
#include "platform/data/datasource.h"
#include "platform/data/fields.h"
#include "platform/fb/fb_statement.h"
#include "registry/core/dm_common.h"
#include "registry/core/dm_tarvix.h"
#include "registry/core/required_modules.h"

namespace tarvix {

namespace {

QString CheckListUser()
{
    return ClsDBDataModule && ClsDBDataModule->CmSQLGlobals() ? ClsDBDataModule->CmSQLGlobals()->Usuario() : QString();
}

} // namespace

TClsClientCheckListForm::TClsClientCheckListForm(QWidget *owner, const QString &listName, const QString &activeSource)
    : TClsAreaMasterDetailForm(owner), activeSource_(activeSource)
{
    // The list is ticked at any time, not only while a record is edited: it lives beside the
    // editing area, which stays empty.
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("pnlLista"));
    listLayout_ = new QVBoxLayout(panel);
    list_ = new TCmListView(panel);
    list_->setObjectName(listName);
    list_->SetCheckboxes(true);
    AddClientWidget(panel);
    Area->hide();
    // Changes made while loading_ is set come from the form's own filling and ticking; without
    // this test, showing a client would enable OK and Cancel.
    list_->OnChange = [this](QObject *, TListItem *) {
        if (loading_)
            return;
        SetAlterado(true);
        MarcasMudaram();
    };
}

void TClsClientCheckListForm::FormCreate()
{
    TClsAreaMasterDetailForm::FormCreate();
    SetActiveDataSource(RequiredDmTarvix().findChild<TDataSource *>(activeSource_));
    SetMasterDataSource(RequiredDmCommon().dsCLIENTE_LKP);
    SetSelectorFields(ClientLookupFields());
    for (TCmButton *b : {bbtNew, bbtModify, bbtDelete, bbtFirst, bbtPrior, bbtNext, bbtLast, bbtOptions})
        if (b)
            b->setVisible(false);
    SetAlterado(false);
}

void TClsClientCheckListForm::FormShow()
{
    RequiredDmCommon().SetActiveClientsOnly(true);
    TClsAreaMasterDetailForm::FormShow();
}

void TClsClientCheckListForm::FormClose(TCloseAction &action)
{
    // Stored before the base class closes, while the master can still give the client's ID. With
    // no client the ID is 0 and the remembered one is left as it was.
    if (ClsDBDataModule && ClienteID() > 0)
        ClsDBDataModule->SetParamFor(QStringLiteral("APELIDO"), QString::number(ClienteID()), CheckListUser(),
                                     QStringLiteral("8"));
    if (dmCommon) // gone already when the program shuts down
        dmCommon->SetActiveClientsOnly(false);
    TClsAreaMasterDetailForm::FormClose(action);
}

int TClsClientCheckListForm::ClienteID() const
{
    // 0 stands for no client: no master, a closed one or an empty one. Callers test for > 0 before
    // they use the ID.
    TDataSet *master = MasterDataSet();
    return master && master->Active() && !master->IsEmpty() ? master->FieldByName(QStringLiteral("ID"))->AsInteger()
                                                            : 0;
}

void TClsClientCheckListForm::OpenActiveDataSet()
{
    // Stays set until AfterOpenDataSets has filled the list, so a move of the master by the Locate
    // below does not read ticks for a list that is not ready.
    loading_ = true;
    TClsAreaMasterDetailForm::OpenActiveDataSet();
    TDataSet *master = MasterDataSet();
    if (!ClsDBDataModule || !master || !master->Active())
        return;
    try {
        // An empty or non-numeric parameter converts to 0, which skips the search.
        const int last = ClsDBDataModule->GetParamFor(QStringLiteral("APELIDO"), CheckListUser(), QStringLiteral("8"))
                             .toInt();
        if (last > 0)
            master->Locate(QStringLiteral("ID"), last);
    } catch (...) {
        // A remembered client that cannot be located leaves the list where it is.
    }
}

void TClsClientCheckListForm::AfterOpenDataSets()
{
    TClsAreaMasterDetailForm::AfterOpenDataSets();
    // Only an opening begun by OpenActiveDataSet fills the list; otherwise the lines and ticks
    // stay as they are.
    if (!loading_)
        return;
    CarregaLista();
    loading_ = false;
}

void TClsClientCheckListForm::MasterChanged()
{
    TClsAreaMasterDetailForm::MasterChanged();
    // While opening, CarregaLista does the ticking itself once the lines exist.
    if (!loading_)
        MarcaLista();
}

void TClsClientCheckListForm::SetAlterado(bool changed)
{
    bbtOk->setEnabled(changed);
    bbtCancel->setEnabled(changed);
}

void TClsClientCheckListForm::CarregaLista()
{
    TOrvIBTransaction *tr = ActiveTransaction();
    if (!tr || !tr->DefaultDatabase())
        return;
    if (!tr->InTransaction())
        tr->StartTransaction();
    // The earlier value is restored instead of false, because AfterOpenDataSets calls this with
    // loading_ already set and clears it itself afterwards.
    const bool wasLoading = loading_;
    loading_ = true;
    list_->Clear();
    try {
        PreencheLista(*tr);
    } catch (...) {
        loading_ = wasLoading;
        throw;
    }
    loading_ = wasLoading;
    // From here on MarcaLista works; before the first successful fill it returns at once.
    filled_ = true;
    MarcaLista();
}

QTreeWidgetItem *TClsClientCheckListForm::Linha(int id) const
{
    for (int i = 0; i < list_->ItemCount(); ++i)
        if (list_->Item(i)->text(kColId).toInt() == id)
            return list_->Item(i);
    return nullptr;
}

// Clears the lines, then ticks those the client's query returns, and takes the result as the new
// baseline in marcasLidas_. With no client the list simply ends up unticked. Both buttons are
// disabled at the end, since screen and baseline now agree.
void TClsClientCheckListForm::MarcaLista()
{
    if (!filled_)
        return;
    TOrvIBTransaction *tr = ActiveTransaction();
    const bool wasLoading = loading_;
    loading_ = true;
    const auto clearTicks = [this] {
        marcasLidas_.clear();
        for (int i = 0; i < list_->ItemCount(); ++i) {
            list_->SetChecked(list_->Item(i), false);
            LimpaLinha(list_->Item(i));
        }
    };
    try {
        clearTicks();
        if (tr && tr->DefaultDatabase() && ClienteID() > 0) {
            // The first read after the server restarted connects again (the ticks read before the
            // loss are cleared for the second try).
            RunInTransactionReconnectingOnce(tr, [&] {
                clearTicks();
                FbStatement st(&tr->Handle());
                st.Prepare(&tr->Handle(), ConsultaMarcados());
                st.SetInt64(0, ClienteID());
                st.Execute();
                // A stored id without a line in the list is skipped and stays out of marcasLidas_,
                // so it cannot later look like something the user unticked.
                while (st.Fetch())
                    if (QTreeWidgetItem *item = Linha(int(st.AsInt64(0)))) {
                        list_->SetChecked(item, true);
                        // Must come before the insert: it lets the window put the stored value on
                        // the line, and ValorDaLinha then reads that value from the line for the
                        // baseline.
                        LinhaMarcada(item, st);
                        marcasLidas_.insert(st.AsInt64(0), ValorDaLinha(item));
                    }
                st.Close();
            });
        }
    } catch (...) {
        loading_ = wasLoading;
        throw;
    }
    loading_ = wasLoading;
    SetAlterado(false);
    MarcasMudaram();
}

// Built in the same shape as marcasLidas_, id to line value, so the two can be compared directly.
TRowSet TClsClientCheckListForm::MarcasNaTela() const
{
    TRowSet ticked;
    for (int i = 0; i < list_->ItemCount(); ++i)
        if (list_->Checked(list_->Item(i)))
            ticked.insert(list_->Item(i)->text(kColId).toLongLong(), ValorDaLinha(list_->Item(i)));
    return ticked;
}

QString TClsClientCheckListForm::MarcasAlteradas(int column) const
{
    const TRowSet naTela = MarcasNaTela();
    QString text;
    for (int i = 0; i < list_->ItemCount(); ++i) {
        const QTreeWidgetItem *item = list_->Item(i);
        const qint64 id = item->text(kColId).toLongLong();
        // With 3 and 5 read and 5 and 9 on screen, 9 is reported as ticked and 3 as "Desmarcado";
        // 5 appears only if its value changed, for example from 10 to 12 as ": 10>>12".
        const bool was = marcasLidas_.contains(id), is = naTela.contains(id);
        const QString line = item->text(column);
        if (is && !was)
            text += QLatin1Char('|') + line;
        else if (was && !is)
            text += QStringLiteral("|Desmarcado: ") + line;
        else if (is && marcasLidas_.value(id) != naTela.value(id))
            text += QLatin1Char('|') + line + QStringLiteral(": ") + marcasLidas_.value(id).toString() +
                    QStringLiteral(">>") + naTela.value(id).toString();
    }
    return text;
}

void TClsClientCheckListForm::RecarregaMantendoMarcas()
{
    // Both sets are copied first because MarcaLista replaces marcasLidas_ and the ticks on screen.
    // If 3 was read, the user ticked 5 and another workstation stored 7, the stored set is now 3
    // and 7, and the merged one shows 3, 5 and 7.
    const TRowSet lidas = marcasLidas_;
    const TRowSet naTela = MarcasNaTela();
    MarcaLista();
    const TRowSet shown = ReloadedRows(lidas, naTela, marcasLidas_);
    const bool wasLoading = loading_;
    loading_ = true;
    for (int i = 0; i < list_->ItemCount(); ++i) {
        QTreeWidgetItem *item = list_->Item(i);
        const qint64 id = item->text(kColId).toLongLong();
        list_->SetChecked(item, shown.contains(id));
        // MarcaLista has already shown the stored values, so only a differing one is written. A
        // line ticked by the user alone has no stored value and therefore counts as differing.
        if (shown.contains(id) && shown.value(id) != marcasLidas_.value(id))
            MostraValor(item, shown.value(id));
    }
    loading_ = wasLoading;
    // The baseline is now what is stored, so OK and Cancel stay enabled only if some change of the
    // user's survived the merge.
    SetAlterado(shown != marcasLidas_);
    MarcasMudaram();
}

void TClsClientCheckListForm::bbtCancelClick()
{
    if (ConfirmYesNo(QStringLiteral("Deseja realmente cancelar as alterações?"))) {
        // A record the shared data set was left editing goes too, so that the next save or
        // close does not meet it half-way.
        TDataSet *ds = ActiveDataSet();
        if (ds && (ds->State() == dsEdit || ds->State() == dsInsert)) {
            CancelRecord();
            SetAreaActive(false);
        }
        // Reads the stored ticks again, which drops the unsaved ones and disables both buttons.
        // Answering no leaves everything as it was.
        MarcaLista();
        list_->setFocus();
    }
}

} // namespace tarvix
