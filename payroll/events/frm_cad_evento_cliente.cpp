#include "payroll/events/frm_cad_evento_cliente.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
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
#include "payroll/events/eventos_folha.h"
#include "platform/data/datasource.h"
#include "platform/data/fields.h"
#include "platform/fb/fb_statement.h"
#include "registry/core/dm_common.h"
#include "registry/core/dm_tarvix.h"

namespace tarvix {

namespace {

QString UsuarioAtual()
{
    return ClsDBDataModule && ClsDBDataModule->CmSQLGlobals() ? ClsDBDataModule->CmSQLGlobals()->Usuario() : QString();
}

// Column 0 is the tick; the sub-items follow.
constexpr int kColId = 1, kColCodigo = 2;

QString LancamentoTexto(const QString &tipo)
{
    if (tipo == u"P")
        return QStringLiteral("Proventos");
    if (tipo == u"D")
        return QStringLiteral("Descontos");
    return {};
}

} // namespace

TfrmCadEventoCliente::TfrmCadEventoCliente(QWidget *owner) : TClsAreaMasterDetailForm(owner)
{
    setObjectName(QStringLiteral("frmCadEventoCliente"));
    // The list is ticked at any time, not only while a record is edited: it lives beside the
    // editing area, which stays empty.
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("pnlLista"));
    auto *layout = new QVBoxLayout(panel);
    chbMarcarDesmarcar = new QCheckBox(QStringLiteral("Marcar / Desmarcar todos"), panel);
    chbMarcarDesmarcar->setObjectName(QStringLiteral("chbMarcarDesmarcar"));
    layout->addWidget(chbMarcarDesmarcar);
    ListEvento = new TCmListView(panel);
    ListEvento->setObjectName(QStringLiteral("ListEvento"));
    ListEvento->SetCheckboxes(true);
    ListEvento->AddColumn(QString(), 24);
    ListEvento->AddColumn(QStringLiteral("ID"), 0);
    ListEvento->AddColumn(QStringLiteral("Código"), 70);
    ListEvento->AddColumn(QStringLiteral("Evento"), 300);
    ListEvento->AddColumn(QStringLiteral("Tipo"), 90);
    ListEvento->AddColumn(QStringLiteral("Cód. Exportação"), 100);
    ListEvento->setColumnHidden(kColId, true);
    layout->addWidget(ListEvento, 1);
    AddClientWidget(panel);
    Area->hide();
    ListEvento->OnChange = [this](QObject *, TListItem *) {
        if (!loading_)
            setDirty(true);
    };
    ListEvento->OnClick = [this](QObject *) { setDirty(true); };
    ListEvento->OnColumnClick = [this](QObject *, int column) { ListEventoColumnClick(column); };
    ListEvento->OnCompare = [this](QObject *, TListItem *a, TListItem *b, int, int &compare) {
        compare = a->text(sortColumn_).compare(b->text(sortColumn_), Qt::CaseInsensitive);
        if (!sortAscending_)
            compare = -compare;
    };
    connect(chbMarcarDesmarcar, &QCheckBox::clicked, this, [this](bool checked) {
        const bool wasLoading = loading_;
        loading_ = true;
        for (int i = 0; i < ListEvento->ItemCount(); ++i)
            ListEvento->SetChecked(ListEvento->Item(i), checked);
        loading_ = wasLoading;
        setDirty(true);
    });
}

void TfrmCadEventoCliente::FormCreate()
{
    TClsAreaMasterDetailForm::FormCreate();
    SetCaptions(QStringLiteral("Configuração Evento Cliente"), QStringLiteral("Configurações Eventos Clientes"),
                gnFemale);
    if (dmTarvix)
        SetActiveDataSource(dmTarvix->findChild<TDataSource *>(QStringLiteral("dsCLIENTE_EVENTO")));
    if (dmCommon)
        SetMasterDataSource(dmCommon->dsCLIENTE_LKP);
    SetSelectorFields(ClientLookupFields());
    for (TCmButton *b : {bbtNew, bbtModify, bbtDelete, bbtFirst, bbtPrior, bbtNext, bbtLast, bbtOptions})
        if (b)
            b->setVisible(false);
    setDirty(false);
}

void TfrmCadEventoCliente::FormShow()
{
    if (dmCommon)
        dmCommon->SetActiveClientsOnly(true);
    TClsAreaMasterDetailForm::FormShow();
}

void TfrmCadEventoCliente::FormClose(TCloseAction &action)
{
    GravarUltimoCliente();
    if (dmCommon)
        dmCommon->SetActiveClientsOnly(false);
    TClsAreaMasterDetailForm::FormClose(action);
}

int TfrmCadEventoCliente::clientId() const
{
    TDataSet *master = MasterDataSet();
    return master && master->Active() && !master->IsEmpty() ? master->FieldByName(QStringLiteral("ID"))->AsInteger()
                                                            : 0;
}

void TfrmCadEventoCliente::LerUltimoCliente()
{
    TDataSet *master = MasterDataSet();
    if (!ClsDBDataModule || !master || !master->Active())
        return;
    const int last = ClsDBDataModule
                         ->GetParamFor(QStringLiteral("APELIDO"), UsuarioAtual(),
                                       QStringLiteral("8"))
                         .toInt();
    if (last > 0)
        master->Locate(QStringLiteral("ID"), last);
}

void TfrmCadEventoCliente::GravarUltimoCliente()
{
    if (ClsDBDataModule && clientId() > 0)
        ClsDBDataModule->SetParamFor(QStringLiteral("APELIDO"), QString::number(clientId()),
                                     UsuarioAtual(), QStringLiteral("8"));
}

void TfrmCadEventoCliente::OpenActiveDataSet()
{
    loading_ = true;
    TClsAreaMasterDetailForm::OpenActiveDataSet();
    try {
        LerUltimoCliente();
    } catch (...) {
        // A remembered client that cannot be located leaves the list where it is.
    }
}

void TfrmCadEventoCliente::AfterOpenDataSets()
{
    TClsAreaMasterDetailForm::AfterOpenDataSets();
    if (!loading_)
        return;
    CarregarEventos();
    MarcarEventos();
    loading_ = false;
}

void TfrmCadEventoCliente::MasterChanged()
{
    TClsAreaMasterDetailForm::MasterChanged();
    if (!loading_)
        MarcarEventos();
}

void TfrmCadEventoCliente::setDirty(bool dirty)
{
    bbtOk->setEnabled(dirty);
    bbtCancel->setEnabled(dirty);
}

void TfrmCadEventoCliente::CarregarEventos()
{
    TOrvIBTransaction *tr = ActiveTransaction();
    if (!tr || !tr->DefaultDatabase())
        return;
    if (!tr->InTransaction())
        tr->StartTransaction();
    FbStatement st(&tr->Handle());
    st.Prepare(&tr->Handle(), QStringLiteral("select ID, CODIGO, DESCRICAO, TIPO_LANCAMENTO, CODIGO_EXPORT "
                                             "from EVENTO_FOLHA order by TIPO_LANCAMENTO desc, DESCRICAO"));
    st.Execute();
    const bool wasLoading = loading_;
    loading_ = true;
    ListEvento->Clear();
    while (st.Fetch()) {
        const QString codigo = st.AsString(1).trimmed();
        if (codigo.isEmpty())
            continue; // an event without a code is not offered
        ListEvento->AddItem(QString(), {QString::number(st.AsInt64(0)), codigo, st.AsString(2).trimmed(),
                                        LancamentoTexto(st.AsString(3).trimmed()), st.AsString(4).trimmed()});
    }
    st.Close();
    loading_ = wasLoading;
    filled_ = true;
}

QTreeWidgetItem *TfrmCadEventoCliente::Linha(int eventoId) const
{
    for (int i = 0; i < ListEvento->ItemCount(); ++i)
        if (ListEvento->Item(i)->text(kColId).toInt() == eventoId)
            return ListEvento->Item(i);
    return nullptr;
}

void TfrmCadEventoCliente::MarcarEventos()
{
    if (!filled_)
        return;
    TOrvIBTransaction *tr = ActiveTransaction();
    const bool wasLoading = loading_;
    loading_ = true;
    for (int i = 0; i < ListEvento->ItemCount(); ++i)
        ListEvento->SetChecked(ListEvento->Item(i), false);
    if (tr && tr->DefaultDatabase() && clientId() > 0) {
        QList<int> marked;
        // The first read after the server restarted connects again.
        RunInTransactionReconnectingOnce(tr, [&] {
            marked.clear();
            FbStatement st(&tr->Handle());
            st.Prepare(&tr->Handle(),
                       QStringLiteral("select EVENTO_FOLHAID from CLIENTE_EVENTO where CLIENTEID = :ID"));
            st.SetInt64(0, clientId());
            st.Execute();
            while (st.Fetch())
                marked << int(st.AsInt64(0));
            st.Close();
        });
        for (int id : marked)
            if (QTreeWidgetItem *item = Linha(id))
                ListEvento->SetChecked(item, true);
    }
    loading_ = wasLoading;
    setDirty(false);
}

void TfrmCadEventoCliente::GravarEventos()
{
    TOrvIBTransaction *tr = ActiveTransaction();
    const int client = clientId();
    if (!tr || client <= 0)
        return;
    QList<TEventoMarcado> marcados;
    for (int i = 0; i < ListEvento->ItemCount(); ++i) {
        TListItem *item = ListEvento->Item(i);
        if (ListEvento->Checked(item))
            marcados.append({item->text(kColId).toInt(), item->text(kColCodigo)});
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        GravarEventosCliente(tr, client, MasterDataSet()->FieldByName(QStringLiteral("CODIGO"))->AsString().trimmed(),
                             marcados, CaptionPrefix() + CaptionPlur(), objectName());
        setDirty(false);
        QApplication::restoreOverrideCursor();
    } catch (...) {
        setDirty(false);
        MarcarEventos(); // the ticks show what is stored
        QApplication::restoreOverrideCursor();
        throw;
    }
}

void TfrmCadEventoCliente::bbtOkClick()
{
    GravarEventos();
}

void TfrmCadEventoCliente::bbtCancelClick()
{
    if (ConfirmYesNo(QStringLiteral("Deseja realmente cancelar as alterações?"))) {
        MarcarEventos();
        ListEvento->setFocus();
    }
}

void TfrmCadEventoCliente::ListEventoColumnClick(int column)
{
    if (column == sortColumn_)
        sortAscending_ = !sortAscending_;
    else {
        sortColumn_ = column;
        sortAscending_ = true;
    }
    ListEvento->CustomSort();
}

} // namespace tarvix
