/*
 * Lets the user tick which taxes apply to a client and give a tax a revenue code of the client's
 * own. PreencheLista loads the catalogue into the list and into taxes_, which the other methods
 * use to tell an own code from the catalogue's. The base form drives the list through the
 * overridden hooks for resetting, filling and reading a row. Edits stay on screen until bbtOkClick
 * passes the rows as read and as shown to GravarImpostosCliente, which writes the differences.
 */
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
#include "framework/app/guarded_slots.h"
#include "framework/data/cm_dataset.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/data/reconnect_once.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/ui/orvmessage.h"
#include "forms/data/reload_offer.h"
#include "framework/data/cm_datasource.h"
#include "platform/data/datasource.h"
#include "platform/data/fields.h"
#include "platform/fb/fb_statement.h"
#include "registry/core/dm_common.h"
#include "registry/core/dm_tarvix.h"
#include "taxes/clienttaxes/client_taxes_store.h"
#include "taxes/clienttaxes/importability.h"
#include "taxes/common/tax_form_support.h"

namespace tarvix {

namespace {

// Column 0 is the tick and the import mark; the sub-items follow (the id in column 1).
constexpr int kColTitulo = 2, kColCodigo = 3;

} // namespace

// The base form receives the names of the list and of the data source. The list itself comes from
// Lista(), so this constructor only adds columns, the header and the menu action.
TfrmCadImpostoCliente::TfrmCadImpostoCliente(QWidget *owner)
    : TClsClientCheckListForm(owner, QStringLiteral("ListImposto"), QStringLiteral("dsCLIENTE_IMPOSTO"))
{
    setObjectName(QStringLiteral("frmCadImpostoCliente"));
    ListImposto = Lista();
    auto *header = new QLabel(QStringLiteral("ATENÇÃO! Marque os impostos deste cliente. "
                                             "\u2605 Possibilidade de importação"), ListImposto->parentWidget());
    ListLayout()->addWidget(header);
    // The order of these calls fixes the column numbers: the title must stay at 2 and the revenue
    // code at 3, as kColTitulo and kColCodigo say.
    ListImposto->AddColumn(QString(), 46);
    ListImposto->AddColumn(QStringLiteral("Código"), 60);
    ListImposto->AddColumn(QStringLiteral("Imposto"), 300);
    ListImposto->AddColumn(QStringLiteral("Cód. Receita"), 80);
    // With this policy Qt builds the context menu from the widget's own actions, so adding the
    // action to the list is enough.
    ListImposto->setContextMenuPolicy(Qt::ActionsContextMenu);
    AlterarCdReceita1 = new QAction(QStringLiteral("Alterar Cód. Receita..."), ListImposto);
    AlterarCdReceita1->setObjectName(QStringLiteral("AlterarCdReceita1"));
    ListImposto->addAction(AlterarCdReceita1);
    ListLayout()->addWidget(ListImposto, 1);
    ConnectGuarded(AlterarCdReceita1, &QAction::triggered, this, [this] { AlterarCdReceita1Click(); });
}

void TfrmCadImpostoCliente::FormCreate()
{
    TClsClientCheckListForm::FormCreate();
    SetCaptions(QStringLiteral("Configuração Imposto Cliente"), QStringLiteral("Configurações Impostos Clientes"),
                gnFemale);
}

// Rebuilds taxes_ and importable_ along with the rows. It has to run before the row methods, which
// look the tax up in taxes_ by the ID shown in the row.
void TfrmCadImpostoCliente::PreencheLista(TOrvIBTransaction &tr)
{
    // Without a data module the bit is 0, and ImpostoImportavel decides on that.
    const int bit = ClsDBDataModule ? BitSistemaOrigem(ClsDBDataModule->GetParamFor(QStringLiteral("DIR_SISTEMA"),
                                                                                     QString(), QStringLiteral("8")))
                                    : 0;
    FbStatement st(&tr.Handle());
    st.Prepare(&tr.Handle(), QStringLiteral("select ID, TITULO, CODIGO_RECEITA, GUIA from IMPOSTO order by ID"));
    st.Execute();
    // Emptied first so that a refill does not keep taxes that have left the catalogue.
    taxes_.clear();
    importable_.clear();
    while (st.Fetch()) {
        const int id = int(st.AsInt64(0));
        Tax t{st.AsString(1).trimmed(), st.AsString(2).trimmed(), int(st.AsInt64(3))};
        taxes_.insert(id, t);
        importable_.insert(id, ImpostoImportavel(id, bit));
        // The catalogue code is shown at first only for GUIA 1; LimpaLinha later puts it in
        // whatever the GUIA. A row left blank does no harm, as ValorDaLinha reads blank as no own
        // code.
        TListItem *item = ListImposto->AddItem(
            importable_.value(id) ? QStringLiteral("\u2605") : QString(),
            {QString::number(id), t.Titulo, t.Guia == 1 ? t.CodigoReceita : QString()});
        if (importable_.value(id))
            item->setToolTip(0, QStringLiteral("Possibilidade de importação"));
    }
    st.Close();
}

bool TfrmCadImpostoCliente::Importavel(int impostoId) const
{
    // An ID that was not loaded gives false.
    return importable_.value(impostoId);
}

// The column order matters: LinhaMarcada takes COD_REC_NOVO from column 1.
QString TfrmCadImpostoCliente::ConsultaMarcados() const
{
    return QStringLiteral("select IMPOSTOID, COD_REC_NOVO from CLIENTE_IMPOSTO where CLIENTEID = :ID");
}

// Puts the row back to the catalogue's code, dropping any code of the client's own.
void TfrmCadImpostoCliente::LimpaLinha(QTreeWidgetItem *item)
{
    item->setText(kColCodigo, taxes_.value(item->text(kColId).toInt()).CodigoReceita);
}

// Replaces the code only when the client has one; a blank COD_REC_NOVO leaves what the row already
// shows.
void TfrmCadImpostoCliente::LinhaMarcada(QTreeWidgetItem *item, FbStatement &row)
{
    const QString code = row.AsString(1).trimmed();
    if (!code.isEmpty())
        item->setText(kColCodigo, code);
}

// Changes the row on screen only; the database is written on OK.
void TfrmCadImpostoCliente::AlterarCdReceita1Click()
{
    QTreeWidgetItem *item = ListImposto->Selected();
    if (!item)
        return;
    const int id = item->text(kColId).toInt();
    const Tax tax = taxes_.value(id);
    // Only a tax with GUIA 1 or 2 may carry a code of the client's own; the rest stop at the
    // message.
    if (tax.Guia != 1 && tax.Guia != 2) {
        ShowMessageBox(QStringLiteral("Aviso"),
                       QStringLiteral("Só é possível alterar o código da receita se o imposto for uma GUIA DARF ou GARE."),
                       BoxIcon::Error);
        return;
    }
    // The field opens blank when the row shows the catalogue's code, so that pressing OK straight
    // away keeps the catalogue's code in force.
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
    // A blank entry goes back to the catalogue's code. Typing that same code has the same effect,
    // because ValorDaLinha compares the text and cannot tell the two apart.
    item->setText(kColCodigo, typed.isEmpty() ? tax.CodigoReceita : typed);
    SetAlterado(true);
}

// Gives the value compared and saved for a row. With catalogue code "5952", a row showing "5952"
// gives an empty string and one showing "1708" gives "1708". The cut to 10 characters matches the
// varchar(10) the save casts to.
QVariant TfrmCadImpostoCliente::ValorDaLinha(QTreeWidgetItem *item) const
{
    const QString shown = item->text(kColCodigo).trimmed();
    return shown == taxes_.value(item->text(kColId).toInt()).CodigoReceita ? QString() : shown.left(10);
}

// The inverse of ValorDaLinha: an empty value is shown as the catalogue's code.
void TfrmCadImpostoCliente::MostraValor(QTreeWidgetItem *item, const QVariant &value)
{
    const QString code = value.toString();
    item->setText(kColCodigo, code.isEmpty() ? taxes_.value(item->text(kColId).toInt()).CodigoReceita : code);
}

// Has three outcomes. Success reloads the list, a refusal because of another workstation keeps the
// ticks, and any other error drops them and is raised again.
void TfrmCadImpostoCliente::bbtOkClick()
{
    TOrvIBTransaction *tr = ActiveTransaction();
    const int client = ClienteID();
    // Without a transaction or a chosen client there is nothing to save.
    if (!tr || client <= 0)
        return;
    // What this user changed: after a reload the other workstation's ticks are on screen too.
    const QString history = QStringLiteral("Configuração do Cliente: ") +
                            MasterDataSet()->FieldByName(QStringLiteral("CODIGO"))->AsString().trimmed() +
                            MarcasAlteradas(kColTitulo);
    // Built from the trimmed codes in taxes_, the same ones the rows were compared with, so that
    // the save judges "no own code" as the window does.
    QHash<int, QString> catalogue;
    for (auto it = taxes_.constBegin(); it != taxes_.constEnd(); ++it)
        catalogue.insert(it.key(), it.value().CodigoReceita);
    try {
        // The whole save runs again on a new connection when the server restarted before it.
        RunInTransactionReconnectingOnce(tr, [&] {
            // The marks are collected inside the lambda, so a repeated run takes them afresh,
            // while the history text was fixed beforehand.
            GravarImpostosCliente(tr, client, MarcasLidas(), MarcasNaTela(), catalogue, history,
                                  CaptionPrefix() + CaptionPlur(), objectName());
        });
    } catch (const ERecordChanged &changed) {
        // Nothing was written; the ticks stay on screen for the next OK.
        if (AskToReloadAfterRefusal(Caption(), changed))
            RecarregaMantendoMarcas();
        // Returns before the final MarcaLista, which would replace the user's ticks with the
        // stored ones.
        return;
    } catch (...) {
        // GravarImpostosCliente has rolled back by now if the error came from it. The list is
        // marked again from the database before the error goes on to the caller.
        SetAlterado(false);
        MarcaLista();
        throw;
    }
    // What is stored now, the other workstations' ticks included.
    MarcaLista();
}

// Shows the tax and the client as plain labels, which AlterarCdReceita1Click fills before
// ShowModal; the new code is the only input. The dialog saves nothing itself, as the caller reads
// the edit after mrOk.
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
    // Ten characters, the length ValorDaLinha keeps, so no typed text is cut off later.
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
