/*
 * Lets the user pick a month, a period and a client, and starts the movement import for them. The
 * client in atual_ is found by LeCliente from the typed code or from the id saved at the last
 * close. btnOKClick checks that client, packs the choices into a TInfoImportMov and hands it to
 * dmTarvix->ImportMovement inside the progress panel, together with the log box. FormShow must
 * have opened the transaction before a client can be found. FormClose saves the date and client
 * per user and module and ends the transaction.
 */
#include "importers/windows/frm_importar_movimento.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "controls/buttons/cm_button.h"
#include "controls/labels/cm_panel.h"
#include "controls/simple/cm_radio_group.h"
#include "controls/simple/orv_date_edit.h"
#include "framework/app/guarded_slots.h"
#include "framework/data/cm_ibsql.h"
#include "framework/data/cm_sql_globals.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/data/transaction_params.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/ui/orvmessage.h"
#include "importers/windows/import_run_panel.h"
#include "platform/core/formats.h"
#include "registry/core/dm_tarvix.h"

namespace tarvix {

namespace {

// Owner key for the saved settings. It is empty when there is no data module or no globals, and
// reading and saving use the same key.
QString UserParamOwner()
{
    TCmSQLGlobals *g = ClsDBDataModule ? ClsDBDataModule->CmSQLGlobals() : nullptr;
    return g ? QString::number(g->UsuarioID()) : QString();
}

QString ModuleParamOwner()
{
    TCmSQLGlobals *g = ClsDBDataModule ? ClsDBDataModule->CmSQLGlobals() : nullptr;
    return g ? QString::number(g->ModuloID()) : QString();
}

} // namespace

// Builds the window and creates the transaction, which gets its database in FormShow.
TfrmImportarMovimento::TfrmImportarMovimento(QWidget *owner) : TClsCustomDialog(owner)
{
    setObjectName(QStringLiteral("frmImportarMovimento"));
    SetCaption(QStringLiteral("Importar Movimento"));
    resize(560, 520);
    Transaction = new TOrvIBTransaction(this);
    // Read committed lets the lookups see client changes that others commit while the dialog stays
    // open.
    Transaction->SetParams(ReadCommittedParams());

    auto *layout = new QVBoxLayout(pnArea);
    auto *top = new QHBoxLayout;
    auto *data = new QGroupBox(QStringLiteral(" Data "), pnArea);
    auto *dataLayout = new QVBoxLayout(data);
    edtDataRef = new TOrvDateEdit(data);
    edtDataRef->setObjectName(QStringLiteral("edtDataRef"));
    dataLayout->addWidget(edtDataRef);
    dataLayout->addStretch(1);
    top->addWidget(data);
    rgEscolha = new TCmRadioGroup(pnArea);
    rgEscolha->setObjectName(QStringLiteral("rgEscolha"));
    rgEscolha->SetCaption(QStringLiteral(" Escolha "));
    // The order matters: btnOKClick passes the index plus one as Escolha, so the third item is the
    // whole month, 3.
    rgEscolha->SetItems({QStringLiteral("1o Decendio / 1o Quinzena"), QStringLiteral("2o Decendio"),
                         QStringLiteral("Mês Inteiro")});
    rgEscolha->SetItemIndex(2);
    top->addWidget(rgEscolha);
    rgOpcao = new TCmRadioGroup(pnArea);
    rgOpcao->setObjectName(QStringLiteral("rgOpcao"));
    rgOpcao->SetCaption(QStringLiteral(" Opção "));
    rgOpcao->SetItems({QStringLiteral("Todos"), QStringLiteral("Individual")});
    rgOpcao->SetItemIndex(1);
    // The handler uses pnlIndividual, which is created further down, so it must not be called
    // before the constructor has got that far.
    rgOpcao->OnClick = [this](QObject *) { rgOpcaoClick(); };
    top->addWidget(rgOpcao);
    layout->addLayout(top);

    pnlIndividual = new QGroupBox(QStringLiteral(" Individual - Escolha o cliente"), pnArea);
    pnlIndividual->setObjectName(QStringLiteral("pnlIndividual"));
    auto *ind = new QHBoxLayout(pnlIndividual);
    ind->addWidget(new QLabel(QStringLiteral("Apelido"), pnlIndividual));
    edtApelido = new QLineEdit(pnlIndividual);
    edtApelido->setObjectName(QStringLiteral("edtApelido"));
    edtApelido->setMaxLength(8);
    edtApelido->setMaximumWidth(110);
    CmPanel2 = new QLabel(pnlIndividual);
    CmPanel2->setObjectName(QStringLiteral("CmPanel2"));
    CmPanel2->setFrameShape(QFrame::StyledPanel);
    ind->addWidget(edtApelido);
    ind->addWidget(CmPanel2, 1);
    // Fires when the field loses focus or Enter is pressed, so the lookup does not run on each
    // keystroke.
    ConnectGuarded(edtApelido, &QLineEdit::editingFinished, this, [this] { LocalizaCliente(); });
    layout->addWidget(pnlIndividual);

    layout->addWidget(new QLabel(QStringLiteral("Log:"), pnArea));
    memLog = new QPlainTextEdit(pnArea);
    memLog->setObjectName(QStringLiteral("memLog"));
    memLog->setReadOnly(true);
    memLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(memLog, 1);
    pnlProgresso = new TImportRunPanel(pnArea);
    layout->addWidget(pnlProgresso);

    btnOK->setText(QStringLiteral("&Importar"));
    btnCancel->setText(QStringLiteral("&Fechar"));
    ConnectGuarded(btnOK, &QAbstractButton::clicked, this, [this] { btnOKClick(); });
    // Ignored during a run, as in FormClose, which covers the other ways of closing.
    ConnectGuarded(btnCancel, &QAbstractButton::clicked, this, [this] {
        if (!pnlProgresso->Running())
            Close();
    });
}

TfrmImportarMovimento::~TfrmImportarMovimento() = default;

// Reads one active client into cliente. The condition must name its parameter :V, which receives
// the value. The output is blanked first, so after a false result it holds no client; callers pass
// a separate variable to keep the current one.
bool TfrmImportarMovimento::LeCliente(const QString &where, const QVariant &value, Cliente &cliente)
{
    cliente = Cliente();
    // Without a database FormShow starts no transaction, and each lookup then simply finds
    // nothing.
    if (!Transaction->InTransaction())
        return false;
    TCmIBSQL sql;
    sql.SetDatabase(Transaction->DefaultDatabase());
    sql.SetTransaction(Transaction);
    // `where` is one of the two fixed conditions of this file
    sql.SetSQL(QStringLiteral("select ID, CODIGO, NOME, IMPORTAR_DADOS, INSTITUICAO_FINANCEIRA from CLIENTE where ") +
               where + QStringLiteral(" and DESATIVACAO_DATA is null"));
    sql.ParamByName(QStringLiteral("V")).SetValue(value);
    sql.ExecQuery();
    if (sql.Eof())
        return false;
    cliente.ID = sql.FieldByName(QStringLiteral("ID")).AsInteger();
    // Trimmed so that the code can be compared with the trimmed text of the edit field.
    cliente.CODIGO = sql.FieldByName(QStringLiteral("CODIGO")).AsString().trimmed();
    cliente.NOME = sql.FieldByName(QStringLiteral("NOME")).AsString().trimmed();
    cliente.IMPORTAR_DADOS = sql.FieldByName(QStringLiteral("IMPORTAR_DADOS")).AsString();
    cliente.INSTITUICAO_FINANCEIRA = sql.FieldByName(QStringLiteral("INSTITUICAO_FINANCEIRA")).AsString();
    return true;
}

// An unknown code leaves atual_ on the previous client and blanks the name. With "ABC" loaded and
// "XYZ" typed but not found, atual_ is still "ABC", so code that uses it must compare the codes
// first, as btnOKClick does.
void TfrmImportarMovimento::LocalizaCliente()
{
    Cliente found;
    if (LeCliente(QStringLiteral("CODIGO = :V"), edtApelido->text().trimmed(), found))
        atual_ = found;
    CmPanel2->setText(atual_.CODIGO == edtApelido->text().trimmed() ? atual_.NOME : QString());
}

// Prepares the dialog each time it is shown: a new transaction, the Individual option, and the
// date and client saved by FormClose.
void TfrmImportarMovimento::FormShow()
{
    // An open transaction is ended before the database is assigned again.
    if (Transaction->InTransaction())
        Transaction->Commit();
    Transaction->SetDefaultDatabase(ClsDBDataModule ? ClsDBDataModule->dbMain() : nullptr);
    if (Transaction->DefaultDatabase())
        Transaction->StartTransaction();
    rgOpcao->SetItemIndex(1);
    // Called directly so that the panel matches the option whether or not setting the index
    // triggers the handler.
    rgOpcaoClick();
    QDate date;
    if (ClsDBDataModule) {
        const QString text = ClsDBDataModule->GetParamFor(QStringLiteral("DATA_REFERENCIA"), UserParamOwner(),
                                                          ModuleParamOwner());
        // The format must stay the same as in FormClose. A missing or unreadable date gives an
        // invalid QDate, and today is used instead.
        date = QDate::fromString(text, QStringLiteral("dd/MM/yyyy"));
        const int id = int(StrToIntDef(
            ClsDBDataModule->GetParamFor(QStringLiteral("APELIDO"), UserParamOwner(), ModuleParamOwner()), 0));
        Cliente found;
        // The saved value is the client's ID, although the setting is called APELIDO. An empty
        // setting becomes 0 and skips the lookup, and a client deactivated since then is not
        // found.
        if (id > 0 && LeCliente(QStringLiteral("ID = :V"), id, found)) {
            atual_ = found;
            edtApelido->setText(found.CODIGO);
            CmPanel2->setText(found.NOME);
        }
    }
    edtDataRef->SetDate(date.isValid() ? date : QDate::currentDate());
}

// During a run nothing is saved or committed, as the dialog stays open.
void TfrmImportarMovimento::FormClose(TCloseAction &action)
{
    if (pnlProgresso->Running()) {
        action = TCloseAction::caNone;
        return;
    }
    if (ClsDBDataModule) {
        ClsDBDataModule->SetParamFor(QStringLiteral("DATA_REFERENCIA"), edtDataRef->Date().toString(QStringLiteral("dd/MM/yyyy")),
                                     UserParamOwner(), ModuleParamOwner());
        // With no client chosen an empty text is stored, which FormShow reads back as 0.
        ClsDBDataModule->SetParamFor(QStringLiteral("APELIDO"), atual_.ID ? QString::number(atual_.ID) : QString(),
                                     UserParamOwner(), ModuleParamOwner());
    }
    if (Transaction->InTransaction())
        Transaction->Commit();
}

// Shows the client panel for any choice but the first. Focus moves to the field just when the
// dialog is visible, which leaves it alone if FormShow calls this before the window is on screen.
void TfrmImportarMovimento::rgOpcaoClick()
{
    const bool individual = rgOpcao->ItemIndex() != 0;
    pnlIndividual->setVisible(individual);
    if (individual && isVisible())
        edtApelido->setFocus();
}

// Checks the client, then collects the choices and runs the import. Each failed check shows a
// message and leaves before anything is started.
void TfrmImportarMovimento::btnOKClick()
{
    if (pnlProgresso->Running())
        return;
    TInfoImportMov info;
    info.Escolha = 0;
    // Looked up again so that the checks below use the current database values, even if the field
    // has not reported its edit yet.
    LocalizaCliente();
    // Comparing the codes catches a typed code that was not found while atual_ still holds an
    // earlier client.
    if (atual_.ID == 0 || edtApelido->text().trimmed() != atual_.CODIGO) {
        ShowMessageBox(QStringLiteral("Consistência"),
                       QStringLiteral("Escolha uma empresa para realizar a importação do movimento."), BoxIcon::Error);
        return;
    }
    // The client must have IMPORTAR_DADOS set to "1"; an empty value is refused like any other.
    if (atual_.IMPORTAR_DADOS != QLatin1String("1")) {
        ShowMessageBox(QStringLiteral("Consistência"),
                       QStringLiteral("A empresa selecionada não está liberada para acessar a área restrita.\n"
                                      "Vá até o menu \"Cadastro\", \"Configuração Clientes\" no item \"Importação\" e "
                                      "libere o acesso para esta empresa."),
                       BoxIcon::Error);
        return;
    }
    const QDate date = edtDataRef->Date();
    // Just the month and year count: 15/03/2024 and 31/03/2024 both give Mes 3 and Ano 2024.
    info.Mes = date.month();
    info.Ano = date.year();
    // Index 0, 1 or 2 becomes 1, 2 or 3. The SCI importer, for one, reads most of its taxes just
    // for 3.
    info.Escolha = rgEscolha->ItemIndex() + 1;
    info.Individual = rgOpcao->ItemIndex() == 1;
    info.Codigo = edtApelido->text().trimmed();
    info.InstituicaoFinanceira = atual_.INSTITUICAO_FINANCEIRA == QLatin1String("S");
    // The function captures the local info by reference, so it has to finish before this method
    // returns.
    pnlProgresso->Run([&] {
        if (dmTarvix)
            dmTarvix->ImportMovement(this, info, memLog, nullptr);
    });
    ShowMessageBox(QString(), QStringLiteral("Processo terminado."));
}

} // namespace tarvix
