#include "taxes/clienttaxes/frm_cad_imposto_cliente.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QVBoxLayout>

#include "controls/labels/cm_panel.h"
#include "controls/areas/cm_area.h"
#include "controls/buttons/cm_button.h"
#include "controls/simple/cm_list_view.h"
#include "framework/data/cm_dataset.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/data/reconnect_once.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/ui/orvmessage.h"
#include "framework/data/cm_datasource.h"
#include "platform/data/datasource.h"
#include "platform/data/fields.h"
#include "platform/fb/fb_statement.h"
#include "registry/core/dm_common.h"
#include "registry/core/dm_tarvix.h"
#include "taxes/clienttaxes/importability.h"
#include "taxes/common/tax_form_support.h"

namespace tarvix {

namespace {

constexpr int kColId = 1, kColTitulo = 2, kColCodigo = 3;

} // namespace

TfrmCadImpostoCliente::TfrmCadImpostoCliente(QWidget *owner) : TClsAreaMasterDetailForm(owner)
{
    setObjectName(QStringLiteral("frmCadImpostoCliente"));
    // The list is ticked at any time, not only while a record is edited: it lives beside the
    // editing area, which stays empty.
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("pnlLista"));
    auto *layout = new QVBoxLayout(panel);
    auto *header = new QLabel(QStringLiteral("ATENÇÃO! Marque os impostos deste cliente. "
                                             "\u2605 Possibilidade de importação"), panel);
    layout->addWidget(header);
    ListImposto = new TCmListView(panel);
    ListImposto->setObjectName(QStringLiteral("ListImposto"));
    ListImposto->SetCheckboxes(true);
    ListImposto->AddColumn(QString(), 46);
    ListImposto->AddColumn(QStringLiteral("Código"), 60);
    ListImposto->AddColumn(QStringLiteral("Imposto"), 300);
    ListImposto->AddColumn(QStringLiteral("Cód. Receita"), 80);
    ListImposto->setContextMenuPolicy(Qt::ActionsContextMenu);
    AlterarCdReceita1 = new QAction(QStringLiteral("Alterar Cód. Receita..."), ListImposto);
    AlterarCdReceita1->setObjectName(QStringLiteral("AlterarCdReceita1"));
    ListImposto->addAction(AlterarCdReceita1);
    layout->addWidget(ListImposto, 1);
    AddClientWidget(panel);
    Area->hide();
    connect(AlterarCdReceita1, &QAction::triggered, this, [this] { AlterarCdReceita1Click(); });
    ListImposto->OnChange = [this](QObject *, TListItem *) {
        if (!loading_)
            setDirty(true);
    };
}

void TfrmCadImpostoCliente::FormCreate()
{
    TClsAreaMasterDetailForm::FormCreate();
    SetCaptions(QStringLiteral("Configuração Imposto Cliente"), QStringLiteral("Configurações Impostos Clientes"),
                gnFemale);
    if (dmTarvix)
        SetActiveDataSource(dmTarvix->findChild<TDataSource *>(QStringLiteral("dsCLIENTE_IMPOSTO")));
    if (dmCommon)
        SetMasterDataSource(dmCommon->dsCLIENTE_LKP);
    SetSelectorFields(ClientLookupFields());
    for (TCmButton *b : {bbtNew, bbtModify, bbtDelete, bbtFirst, bbtPrior, bbtNext, bbtLast, bbtOptions})
        if (b)
            b->setVisible(false);
    setDirty(false);
}

void TfrmCadImpostoCliente::FormShow()
{
    if (dmCommon)
        dmCommon->SetActiveClientsOnly(true);
    TClsAreaMasterDetailForm::FormShow();
}

void TfrmCadImpostoCliente::FormClose(TCloseAction &action)
{
    if (ClsDBDataModule && clientId() > 0)
        ClsDBDataModule->SetParamFor(QStringLiteral("APELIDO"), QString::number(clientId()),
                                     UsuarioAtual() ? UsuarioAtual()->Usuario() : QString(), QStringLiteral("8"));
    if (dmCommon)
        dmCommon->SetActiveClientsOnly(false);
    TClsAreaMasterDetailForm::FormClose(action);
}

int TfrmCadImpostoCliente::clientId() const
{
    TDataSet *master = MasterDataSet();
    return master && master->Active() && !master->IsEmpty() ? master->FieldByName(QStringLiteral("ID"))->AsInteger() : 0;
}

void TfrmCadImpostoCliente::OpenActiveDataSet()
{
    loading_ = true;
    TClsAreaMasterDetailForm::OpenActiveDataSet();
    TDataSet *master = MasterDataSet();
    if (ClsDBDataModule && master && master->Active()) {
        const QString last = ClsDBDataModule->GetParamFor(
            QStringLiteral("APELIDO"), UsuarioAtual() ? UsuarioAtual()->Usuario() : QString(), QStringLiteral("8"));
        if (last.toInt() > 0)
            master->Locate(QStringLiteral("ID"), last.toInt());
    }
}

void TfrmCadImpostoCliente::AfterOpenDataSets()
{
    TClsAreaMasterDetailForm::AfterOpenDataSets();
    if (loading_) {
        buildList();
        loading_ = false;
        markList();
    }
}

void TfrmCadImpostoCliente::MasterChanged()
{
    TClsAreaMasterDetailForm::MasterChanged();
    if (!loading_)
        markList();
}

void TfrmCadImpostoCliente::setDirty(bool dirty)
{
    bbtOk->setEnabled(dirty);
    bbtCancel->setEnabled(dirty);
}

void TfrmCadImpostoCliente::buildList()
{
    TOrvIBTransaction *tr = ActiveTransaction();
    if (!tr || !tr->DefaultDatabase())
        return;
    const int bit = ClsDBDataModule ? BitSistemaOrigem(ClsDBDataModule->GetParamFor(QStringLiteral("DIR_SISTEMA"),
                                                                                     QString(), QStringLiteral("8")))
                                    : 0;
    if (!tr->InTransaction())
        tr->StartTransaction();
    FbStatement st(&tr->Handle());
    st.Prepare(&tr->Handle(), QStringLiteral("select ID, TITULO, CODIGO_RECEITA, GUIA from IMPOSTO order by ID"));
    st.Execute();
    const bool wasLoading = loading_;
    loading_ = true;
    ListImposto->Clear();
    taxes_.clear();
    importable_.clear();
    while (st.Fetch()) {
        const int id = int(st.AsInt64(0));
        Tax t{st.AsString(1).trimmed(), st.AsString(2).trimmed(), int(st.AsInt64(3))};
        taxes_.insert(id, t);
        importable_.insert(id, ImpostoImportavel(id, bit));
        TListItem *item = ListImposto->AddItem(
            importable_.value(id) ? QStringLiteral("\u2605") : QString(),
            {QString::number(id), t.Titulo, t.Guia == 1 ? t.CodigoReceita : QString()});
        if (importable_.value(id))
            item->setToolTip(0, QStringLiteral("Possibilidade de importação"));
    }
    st.Close();
    loading_ = wasLoading;
    filled_ = true;
}

QTreeWidgetItem *TfrmCadImpostoCliente::Linha(int impostoId) const
{
    for (int i = 0; i < ListImposto->ItemCount(); ++i)
        if (ListImposto->Item(i)->text(kColId).toInt() == impostoId)
            return ListImposto->Item(i);
    return nullptr;
}

bool TfrmCadImpostoCliente::Importavel(int impostoId) const
{
    return importable_.value(impostoId);
}

void TfrmCadImpostoCliente::markList()
{
    if (!filled_)
        return;
    TOrvIBTransaction *tr = ActiveTransaction();
    const bool wasLoading = loading_;
    loading_ = true;
    for (int i = 0; i < ListImposto->ItemCount(); ++i) {
        TListItem *item = ListImposto->Item(i);
        ListImposto->SetChecked(item, false);
        item->setText(kColCodigo, taxes_.value(item->text(kColId).toInt()).CodigoReceita);
    }
    if (tr && clientId() > 0) {
        QList<QPair<int, QString>> rows;
        // The first read after the server restarted connects again.
        RunInTransactionReconnectingOnce(tr, [&] {
            rows.clear();
            FbStatement st(&tr->Handle());
            st.Prepare(&tr->Handle(),
                       QStringLiteral("select IMPOSTOID, COD_REC_NOVO from CLIENTE_IMPOSTO where CLIENTEID = :ID"));
            st.SetInt64(0, clientId());
            st.Execute();
            while (st.Fetch())
                rows.append({int(st.AsInt64(0)), st.AsString(1).trimmed()});
            st.Close();
        });
        for (const auto &[id, code] : rows) {
            if (QTreeWidgetItem *item = Linha(id)) {
                ListImposto->SetChecked(item, true);
                if (!code.isEmpty())
                    item->setText(kColCodigo, code);
            }
        }
    }
    loading_ = wasLoading;
    setDirty(false);
}

void TfrmCadImpostoCliente::AlterarCdReceita1Click()
{
    QTreeWidgetItem *item = ListImposto->Selected();
    if (!item)
        return;
    const int id = item->text(kColId).toInt();
    const Tax tax = taxes_.value(id);
    if (tax.Guia != 1 && tax.Guia != 2) {
        ShowMessageBox(QStringLiteral("Aviso"),
                       QStringLiteral("Só é possível alterar o código da receita se o imposto for uma GUIA DARF ou GARE."),
                       BoxIcon::Error);
        return;
    }
    const QString current = item->text(kColCodigo) != tax.CodigoReceita ? item->text(kColCodigo) : QString();
    TFormPtr<TfrmCadImpostoClienteDarf> dialog(CreateForm<TfrmCadImpostoClienteDarf>(this));
    TDataSet *master = MasterDataSet();
    dialog->lblNome->setText(master && master->Active() ? master->FieldByName(QStringLiteral("NOME"))->AsString() : QString());
    dialog->lblCodigo->setText(QString::number(id));
    dialog->lblTitulo->setText(tax.Titulo);
    dialog->lblCodReceita->setText(tax.CodigoReceita);
    dialog->edtCodReceitaNovo->setText(current);
    if (dialog->ShowModal() != mrOk)
        return;
    const QString typed = dialog->edtCodReceitaNovo->text().trimmed();
    item->setText(kColCodigo, typed.isEmpty() ? tax.CodigoReceita : typed);
    setDirty(true);
}

void TfrmCadImpostoCliente::bbtOkClick()
{
    TOrvIBTransaction *tr = ActiveTransaction();
    const int client = clientId();
    if (!tr || client <= 0)
        return;
    try {
        // The whole save runs again on a new connection when the server restarted before it.
        RunInTransactionReconnectingOnce(tr, [&] { saveList(tr, client); });
        setDirty(false);
    } catch (...) {
        if (tr->InTransaction())
            tr->RollbackRetaining();
        setDirty(false);
        markList();
        throw;
    }
}

void TfrmCadImpostoCliente::saveList(TOrvIBTransaction *tr, int client)
{
    FbStatement st(&tr->Handle());
    st.Prepare(&tr->Handle(), QStringLiteral("delete from CLIENTE_IMPOSTO where CLIENTEID = :ID"));
    st.SetInt64(0, client);
    st.Execute();
    QString history = QStringLiteral("Configuração do Cliente: ") +
                      MasterDataSet()->FieldByName(QStringLiteral("CODIGO"))->AsString().trimmed();
    st.Prepare(&tr->Handle(), QStringLiteral("insert into CLIENTE_IMPOSTO (CLIENTEID, IMPOSTOID, COD_REC_NOVO) "
                                             "values (:CLIENTEID, :IMPOSTOID, :COD_REC_NOVO)"));
    for (int i = 0; i < ListImposto->ItemCount(); ++i) {
        TListItem *item = ListImposto->Item(i);
        if (!ListImposto->Checked(item))
            continue;
        const int id = item->text(kColId).toInt();
        const QString shown = item->text(kColCodigo);
        const QString code = shown != taxes_.value(id).CodigoReceita ? shown.left(10) : QString();
        history += QLatin1Char('|') + item->text(kColTitulo);
        st.SetInt64(0, client);
        st.SetInt64(1, id);
        st.SetString(2, code);
        st.Execute();
    }
    if (ClsDBDataModule)
        ClsDBDataModule->LogUserAction(tr, CaptionPrefix() + CaptionPlur(), objectName(), history, 0);
    tr->CommitRetaining();
}

void TfrmCadImpostoCliente::bbtCancelClick()
{
    if (ConfirmYesNo(QStringLiteral("Deseja realmente cancelar as alterações?"))) {
        markList();
        ListImposto->setFocus();
    }
}

TfrmCadImpostoClienteDarf::TfrmCadImpostoClienteDarf(QWidget *owner) : TClsCustomDialog(owner)
{
    setObjectName(QStringLiteral("frmCadImpostoClienteDarf"));
    SetCaption(QStringLiteral("Alteração Código da Receita"));
    auto *layout = new QVBoxLayout(pnArea);
    auto *tax = new QGroupBox(QStringLiteral("Imposto - DARF ou GARE "), pnArea);
    auto *taxForm = new QFormLayout(tax);
    lblCodigo = new QLabel(tax);
    lblTitulo = new QLabel(tax);
    lblCodReceita = new QLabel(tax);
    taxForm->addRow(QStringLiteral("Código"), lblCodigo);
    taxForm->addRow(QStringLiteral("Título"), lblTitulo);
    taxForm->addRow(QStringLiteral("Cód. Receita"), lblCodReceita);
    auto *client = new QGroupBox(QStringLiteral("Cliente"), pnArea);
    auto *clientForm = new QFormLayout(client);
    lblNome = new QLabel(client);
    clientForm->addRow(QStringLiteral("Nome"), lblNome);
    auto *code = new QGroupBox(QStringLiteral("Altere aqui o cód. da receita para esse cliente ou deixe em branco "
                                              "para assumir o cód. acima"), pnArea);
    auto *codeForm = new QFormLayout(code);
    edtCodReceitaNovo = new QLineEdit(code);
    edtCodReceitaNovo->setObjectName(QStringLiteral("edtCodReceitaNovo"));
    edtCodReceitaNovo->setMaxLength(10);
    codeForm->addRow(QStringLiteral("Cód. Receita"), edtCodReceitaNovo);
    layout->addWidget(tax);
    layout->addWidget(client);
    layout->addWidget(code);
    btnOK->setText(QStringLiteral("&Alterar"));
    SetButtonModalResult(btnOK, mrOk);
    SetButtonModalResult(btnCancel, mrCancel);
    edtCodReceitaNovo->setFocus();
}

} // namespace tarvix
