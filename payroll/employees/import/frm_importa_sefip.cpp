/*
 * Runs the dialog that reads employees from a folder or from Domínio, lists the companies that
 * match a client and imports the ticked ones. FormShow loads clientes_, a reading fills sefip_,
 * and Listar joins the two into rows that carry the company index and client id in hidden columns.
 * Importar turns the ticked rows back into those numbers and passes them on with sefip_, so the
 * rows and sefip_ must come from the same reading; NovaLeitura and FalhaNaLeitura keep them in
 * step. The transaction used for the client query is also handed to the import.
 */
#include "payroll/employees/import/frm_importa_sefip.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "controls/buttons/cm_button.h"
#include "controls/labels/cm_panel.h"
#include "controls/simple/cm_list_view.h"
#include "controls/simple/run_log.h"
#include "framework/app/guarded_slots.h"
#include "framework/data/cm_ibsql.h"
#include "framework/data/cm_sql_globals.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/data/transaction_params.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/ui/orvmessage.h"
#include "payroll/employees/import/codigos_contmatic.h"
#include "payroll/employees/import/codigos_questor.h"
#include "payroll/employees/import/importa_funcionarios.h"
#include "payroll/employees/import/leitor_dominio.h"
#include "registry/core/dm_tarvix.h"
#include "registry/core/dm_common.h"

namespace tarvix {

namespace {

TLeitorDominio &leitorDominio()
{
    // A function-local static is built on first use, so it does not depend on the order in which
    // the program's static objects start. A reader set later replaces it for the readings that
    // follow.
    static TLeitorDominio leitor = &LerEmpregadosDominio;
    return leitor;
}

// The hourglass for the length of a scope.
struct Ampulheta {
    // Qt keeps override cursors on a stack, so each set needs its own restore; leaving that to the
    // destructor covers early returns and exceptions too.
    Ampulheta() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Ampulheta() { QApplication::restoreOverrideCursor(); }
};

} // namespace

void SetLeitorDominioFuncionarios(TLeitorDominio leitor) { leitorDominio() = std::move(leitor); }
const TLeitorDominio &LeitorDominioFuncionarios() { return leitorDominio(); }

TfrmImportaSEFIP::TfrmImportaSEFIP(QWidget *owner) : TClsCustomDialog(owner)
{
    setObjectName(QStringLiteral("frmImportaSEFIP"));
    SetCaption(QStringLiteral("Importa Funcionários da SEFIP"));
    SetBorderIcons(biAllBorderIcons);
    resize(980, 560);

    OrvIBTransaction = new TOrvIBTransaction(this);
    OrvIBTransaction->setObjectName(QStringLiteral("OrvIBTransaction"));
    // Read committed lets this transaction see rows that others commit while the dialog stays
    // open.
    OrvIBTransaction->SetParams(ReadCommittedParams());

    auto *layout = new QVBoxLayout(pnArea);
    lblDir = new QLabel(QStringLiteral("Escolha o dirtório para buscar os arquivos ( SEFIP/DIMEP/ALTERDATA )"), pnArea);
    lblDir->setObjectName(QStringLiteral("lblDir"));
    layout->addWidget(lblDir);
    auto *pasta = new QHBoxLayout;
    edtDir = new QLineEdit(pnArea);
    edtDir->setObjectName(QStringLiteral("edtDir"));
    // Not typed by the user: the folder dialog fills it in.
    edtDir->setReadOnly(true);
    btnEscolherDir = new TCmButton(pnArea);
    btnEscolherDir->setObjectName(QStringLiteral("btnEscolherDir"));
    btnEscolherDir->setText(QStringLiteral("..."));
    btnEscolherDir->setToolTip(QStringLiteral("Carregar pasta SEFIP"));
    btnDominioSistemas = new TCmButton(pnArea);
    btnDominioSistemas->setObjectName(QStringLiteral("btnDominioSistemas"));
    btnDominioSistemas->setText(QStringLiteral("Importar Domínio"));
    chbSubpastas = new QCheckBox(QStringLiteral("Incluir subpastas"), pnArea);
    chbSubpastas->setObjectName(QStringLiteral("chbSubpastas"));
    chbSubpastas->setChecked(true);
    pasta->addWidget(btnDominioSistemas);
    pasta->addWidget(edtDir, 1);
    pasta->addWidget(btnEscolherDir);
    pasta->addWidget(chbSubpastas);
    layout->addLayout(pasta);

    chbMarcarDesmarcar = new QCheckBox(QStringLiteral("Marcar/desmarcar todos"), pnArea);
    chbMarcarDesmarcar->setObjectName(QStringLiteral("chbMarcarDesmarcar"));
    layout->addWidget(chbMarcarDesmarcar);
    ListClientes = new TCmListView(pnArea);
    ListClientes->setObjectName(QStringLiteral("ListClientes"));
    ListClientes->SetCheckboxes(true);
    // The column order is shared knowledge: Listar fills the cells by position and Importar reads
    // some back through kColCodigo, kColIndex and kColClienteId. A column inserted here needs the
    // same change in Listar and in those constants.
    ListClientes->AddColumn(QString(), 34);
    ListClientes->AddColumn(QStringLiteral("Código"), 70);
    ListClientes->AddColumn(QStringLiteral("Razão Social/Nome"), 300);
    ListClientes->AddColumn(QStringLiteral("Documento"), 140);
    ListClientes->AddColumn(QStringLiteral("Quant. Func."), 75);
    ListClientes->AddColumn(QStringLiteral("Caminho do arquivo SEFIP.RE"), 350);
    ListClientes->AddColumn(QStringLiteral("INDEX"), 0);
    ListClientes->AddColumn(QStringLiteral("CLIENTEID"), 0);
    // Hidden but needed: these cells are where Importar finds the company and the client of a row.
    ListClientes->setColumnHidden(kColIndex, true);
    ListClientes->setColumnHidden(kColClienteId, true);
    layout->addWidget(ListClientes, 3);

    pnlLog = new TCmPanel(pnArea);
    pnlLog->setObjectName(QStringLiteral("pnlLog"));
    auto *logLayout = new QVBoxLayout(pnlLog);
    logLayout->setContentsMargins(0, 0, 0, 0);
    logLayout->addWidget(new QLabel(QStringLiteral(" Log importação"), pnlLog));
    memLog = new QPlainTextEdit(pnlLog);
    memLog->setObjectName(QStringLiteral("memLog"));
    memLog->setReadOnly(true);
    logLayout->addWidget(memLog);
    layout->addWidget(pnlLog, 2);

    btnOK->setText(QStringLiteral("&Importar"));
    btnCancel->setText(QStringLiteral("&Fechar"));
    ConnectGuarded(btnOK, &QAbstractButton::clicked, this, [this] { btnOKClick(); });
    ConnectGuarded(btnCancel, &QAbstractButton::clicked, this, [this] { Close(); });
    ConnectGuarded(btnEscolherDir, &QAbstractButton::clicked, this, [this] {
        const QString pasta = QFileDialog::getExistingDirectory(this, QStringLiteral("Selecione a Pasta"), edtDir->text());
        if (pasta.isEmpty())
            return;
        edtDir->setText(QDir::toNativeSeparators(pasta));
        CarregarPasta(pasta);
        // The log belongs to an earlier run, so it makes way for the new list until Importar shows
        // it again.
        pnlLog->hide();
    });
    ConnectGuarded(btnDominioSistemas, &QAbstractButton::clicked, this, [this] { btnDominioSistemasClick(); });
    ConnectGuarded(chbMarcarDesmarcar, &QCheckBox::toggled, this, [this](bool marcar) {
        // While the flag is up OnChange leaves the button alone, so its state is worked out once
        // after the loop and not for each row.
        marcando_ = true;
        for (int i = 0; i < ListClientes->ItemCount(); ++i)
            ListClientes->SetChecked(ListClientes->Item(i), marcar);
        marcando_ = false;
        AtualizarBotaoImportar();
    });
    ListClientes->OnChange = [this](QObject *, TListItem *) {
        if (!marcando_)
            AtualizarBotaoImportar();
    };
}

TfrmImportaSEFIP::~TfrmImportaSEFIP() = default;

void TfrmImportaSEFIP::FormCreate()
{
    pnlLog->hide();
    btnOK->setEnabled(false);
    // The constructor makes both sets of controls and this shows one of them. Only the value "10"
    // selects the Domínio button; without a data module the folder controls are shown.
    const bool dominio =
        ClsDBDataModule &&
        ClsDBDataModule->GetParamFor(QStringLiteral("DIR_SISTEMA"), QString(), QStringLiteral("8")) == QStringLiteral("10");
    for (QWidget *w : {static_cast<QWidget *>(edtDir), static_cast<QWidget *>(lblDir),
                       static_cast<QWidget *>(btnEscolherDir), static_cast<QWidget *>(chbSubpastas)})
        w->setVisible(!dominio);
    btnDominioSistemas->setVisible(dominio);
}

void TfrmImportaSEFIP::FormShow()
{
    // The clients must be in memory first, because CarregarOpcoes may read the folder at once and
    // Listar matches its companies against clientes_.
    AbrirClientes();
    CarregarOpcoes();
}

void TfrmImportaSEFIP::FormClose(TCloseAction &action)
{
    GravarOpcoes();
    FecharClientes();
}

void TfrmImportaSEFIP::AbrirClientes()
{
    if (!OrvIBTransaction->DefaultDatabase() && ClsDBDataModule)
        OrvIBTransaction->SetDefaultDatabase(ClsDBDataModule->MainDatabase());
    // A transaction still open from earlier use is committed, so that the query below runs in a
    // new one.
    if (OrvIBTransaction->InTransaction())
        OrvIBTransaction->Commit();
    OrvIBTransaction->StartTransaction();
    clientes_.clear();
    TCmIBSQL st;
    st.SetDatabase(OrvIBTransaction->DefaultDatabase());
    st.SetTransaction(OrvIBTransaction);
    st.SetSQL(QStringLiteral("select ID, TIPOPESSOA, CNPJ_CPF, CI, CODIGO, NOME, IMPORTAR_DADOS, DESATIVACAO_DATA, "
                             "APONTAMENTO_UTILIZA from CLIENTE"));
    for (st.ExecQuery(); !st.Eof(); st.Next()) {
        TClienteSefip c;
        c.ID = st.FieldByName(QStringLiteral("ID")).AsInteger();
        c.TIPOPESSOA = st.FieldByName(QStringLiteral("TIPOPESSOA")).AsString();
        c.CNPJ_CPF = st.FieldByName(QStringLiteral("CNPJ_CPF")).AsString();
        c.CI = st.FieldByName(QStringLiteral("CI")).AsString();
        c.CODIGO = st.FieldByName(QStringLiteral("CODIGO")).AsString();
        c.NOME = st.FieldByName(QStringLiteral("NOME")).AsString();
        c.IMPORTAR_DADOS = st.FieldByName(QStringLiteral("IMPORTAR_DADOS")).AsString();
        // Any date counts, even one still to come. The query has no filter, so deactivated clients
        // are loaded too and carry this flag into the matching.
        c.Desativado = !st.FieldByName(QStringLiteral("DESATIVACAO_DATA")).IsNull();
        c.APONTAMENTO_UTILIZA = st.FieldByName(QStringLiteral("APONTAMENTO_UTILIZA")).AsString();
        clientes_.push_back(c);
    }
    st.Close();
}

void TfrmImportaSEFIP::FecharClientes()
{
    clientes_.clear();
    if (OrvIBTransaction->InTransaction())
        OrvIBTransaction->Commit();
}

void TfrmImportaSEFIP::CarregarOpcoes()
{
    // Any value other than "S" unticks the box, so the tick set in the constructor stays only when
    // there is no data module.
    if (ClsDBDataModule)
        chbSubpastas->setChecked(ClsDBDataModule->GetParamFor(QStringLiteral("DIR_SEFIP_IS"),
                                                              ClsDBDataModule->CmSQLGlobals()->Usuario(),
                                                              QStringLiteral("8")) == QStringLiteral("S"));
    // edtDir keeps its text while the object lives, so showing the dialog again reads the folder
    // anew. This comes after the subfolder box is set, because CarregarPasta takes its state into
    // account. A folder that no longer exists is dropped from the field.
    if (!edtDir->text().isEmpty() && QDir(edtDir->text()).exists())
        CarregarPasta(edtDir->text());
    else
        edtDir->clear();
}

void TfrmImportaSEFIP::GravarOpcoes()
{
    if (ClsDBDataModule)
        ClsDBDataModule->SetParamFor(QStringLiteral("DIR_SEFIP_IS"),
                                     chbSubpastas->isChecked() ? QStringLiteral("S") : QStringLiteral("N"),
                                     ClsDBDataModule->CmSQLGlobals()->Usuario(), QStringLiteral("8"));
}

void TfrmImportaSEFIP::NovaLeitura()
{
    // Each reading gets a new object, so companies of an earlier folder or Domínio run do not mix
    // with the new ones.
    sefip_ = std::make_unique<TSefip>();
    ListClientes->Clear();
    // The list is emptied before this step: unticking the box runs the toggled handler, which then
    // finds no rows to walk.
    chbMarcarDesmarcar->setChecked(false);
    btnOK->setEnabled(false);
}

void TfrmImportaSEFIP::FalhaNaLeitura(const QString &mensagem)
{
    // Without sefip_ Importar returns false at once, and with the list cleared no row is left
    // pointing into a reading that stopped half-way.
    sefip_.reset();
    ListClientes->Clear();
    btnOK->setEnabled(false);
    ShowMessageBox(QStringLiteral("Importação funcionário SEFIP"),
                   QStringLiteral("Nada foi carregado.\n") + mensagem, BoxIcon::Warning);
}

namespace {

// Why a folder gave no company: the files read that were of no layout (the first few).
QString PastaSemEmpresa(const QString &pasta, const QStringList &foraDoLeiaute)
{
    constexpr int kMostrados = 10;
    QString texto = QStringLiteral("Nenhuma empresa encontrada em \"%1\": não há arquivo SEFIP.RE, DIMEP (.TXT) ou "
                                   "Alterdata (.FUN) no leiaute.")
                        .arg(QDir::toNativeSeparators(pasta));
    // With 13 files, ten are named and a last line counts the other 3; with exactly ten that line
    // is left out.
    for (qsizetype i = 0; i < foraDoLeiaute.size() && i < kMostrados; ++i)
        texto += QLatin1Char('\n') + foraDoLeiaute.at(i);
    if (foraDoLeiaute.size() > kMostrados)
        texto += QStringLiteral("\nE mais %1 arquivo(s) fora do leiaute.").arg(foraDoLeiaute.size() - kMostrados);
    return texto;
}

} // namespace

void TfrmImportaSEFIP::CarregarPasta(const QString &pasta)
{
    Ampulheta ampulheta;
    NovaLeitura();
    try {
        sefip_->LerPasta(pasta, chbSubpastas->isChecked());
        Listar(false);
        // This counts companies read, not rows listed: when companies were read but none matches a
        // client, the list stays empty and this message does not appear.
        if (sefip_->QuantidadeEmpresas() == 0)
            ShowMessageBox(QStringLiteral("Importação funcionário SEFIP"), PastaSemEmpresa(pasta, sefip_->ForaDoLeiaute()),
                           BoxIcon::Warning);
    } catch (const Exception &e) {
        FalhaNaLeitura(e.Message());
    }
}

void TfrmImportaSEFIP::btnDominioSistemasClick()
{
    pnlLog->hide();
    Ampulheta ampulheta;
    NovaLeitura();
    try {
        const TLeitorDominio &leitor = LeitorDominioFuncionarios();
        // Thrown into the catch below, so an empty reader ends like a failed reading: nothing
        // listed and one warning.
        if (!leitor)
            throw Exception(QStringLiteral("A leitura do banco de dados do Domínio não está disponível."));
        // The chosen clients are read one after another into the same sefip_. An Exception at one
        // of them also discards those read before it, since FalhaNaLeitura drops the whole object.
        for (const TClienteSefip &c : clientes_)
            if (c.IMPORTAR_DADOS == QStringLiteral("1") && c.APONTAMENTO_UTILIZA == QStringLiteral("S"))
                sefip_->LerDominio(c.CODIGO, leitor);
        Listar(true);
    } catch (const Exception &e) {
        FalhaNaLeitura(e.Message());
    }
}

void TfrmImportaSEFIP::Listar(bool dominio)
{
    marcando_ = true;
    for (int i = 0; i < sefip_->QuantidadeEmpresas(); ++i) {
        // Takes effect at the first company, while the list is still empty, so the toggled handler
        // has no rows to change. When no company was read the box stays unticked, as NovaLeitura
        // left it.
        chbMarcarDesmarcar->setChecked(true);
        // Taken by reference, because the name set below has to reach sefip_ and, through it, the
        // import.
        TSefipEmpresa &empresa = sefip_->GetEmpresa(i);
        const int index = LocalizarClienteSefip(empresa, clientes_, dominio);
        // A company without a client gets no row, and so cannot be ticked or imported.
        if (index < 0)
            continue;
        const TClienteSefip &c = clientes_[size_t(index)];
        // The time-clock files and Domínio carry only the company code: the client names it.
        if (empresa.Origem == soDimep || empresa.Origem == soAlterdata || empresa.Origem == soDominio)
            empresa.Nome = c.NOME;
        // The INDEX cell holds the position in sefip_, not the row number. If companies 0, 1 and 2
        // were read and 1 has no client, the two rows carry 0 and 2. The cells start at the second
        // column, as the first one, with the check box, gets the empty text.
        TListItem *item = ListClientes->AddItem(
            QString(), {c.CODIGO, c.NOME, ClientDocumentText(c.TIPOPESSOA.toInt(), c.CNPJ_CPF),
                        QString::number(empresa.QuantidadeFuncionarios()), empresa.Arquivo, QString::number(i),
                        QString::number(c.ID)});
        ListClientes->SetChecked(item, true);
    }
    marcando_ = false;
    AtualizarBotaoImportar();
}

void TfrmImportaSEFIP::AtualizarBotaoImportar()
{
    bool algum = false;
    // Stops at the first ticked row, since one is enough to enable the button.
    for (int i = 0; i < ListClientes->ItemCount() && !algum; ++i)
        algum = ListClientes->Checked(ListClientes->Item(i));
    btnOK->setEnabled(algum);
}

bool TfrmImportaSEFIP::Importar()
{
    // Reached when nothing was read yet or the last reading failed; btnOKClick then shows its
    // warning.
    if (!sefip_)
        return false;
    Ampulheta ampulheta;
    pnlLog->show();
    // The run writes a line per employee: gathered, and all of them shown when it ends.
    TRunLog log(memLog);
    log.Clear();
    std::vector<TLinhaImportacaoSefip> linhas;
    for (int i = 0; i < ListClientes->ItemCount(); ++i) {
        TListItem *item = ListClientes->Item(i);
        if (!ListClientes->Checked(item))
            continue;
        bool ok = false;
        TLinhaImportacaoSefip linha;
        // toInt gives 0 for text that is not a number, and 0 is also the index of the first
        // company; -1 keeps the two apart. The client id below is treated the same way.
        linha.Indice = item->text(kColIndex).toInt(&ok);
        if (!ok)
            linha.Indice = -1;
        linha.ClienteId = item->text(kColClienteId).toInt(&ok);
        if (!ok)
            linha.ClienteId = -1;
        linha.Codigo = item->text(kColCodigo);
        linhas.push_back(linha);
    }
    TImportacaoSefip importacao;
    importacao.Transacao = OrvIBTransaction;
    // The callback holds `log` by reference, so it must not be called once this method has
    // returned.
    importacao.Log = [&log](const QString &texto) { log.Add(texto); };
    // Registration numbers for employees read without one: the office's own payroll system,
    // the Contmatic files or the Questor database.
    if (ClsDBDataModule && dmTarvix) {
        const QString sistema =
            ClsDBDataModule->GetParamFor(QStringLiteral("DIR_SISTEMA"), QString(), QStringLiteral("8"));
        const bool questor = sistema == QStringLiteral("11");
        // "11" selects Questor, and "1" or no value selects Contmatic. With any other value
        // CriarCodigos is not set here, and the import gets no source of numbers.
        if (questor || sistema.isEmpty() || sistema == QStringLiteral("1"))
            importacao.CriarCodigos = [questor]() -> std::unique_ptr<ICodigosNoSistema> {
                // Options are read when the factory is called, not when it is set. The Questor
                // connection is also opened only then, so a failure to connect is raised from
                // inside the import.
                TOption option;
                dmTarvix->ReadOptions(option);
                if (questor)
                    return std::make_unique<TCodigosQuestor>(option.Questor);
                return std::make_unique<TCodigosContmatic>(option.Contmatic.DIR_EXEC);
            };
    }
    const bool ok = ImportarFuncionariosSefip(*sefip_, linhas, importacao);
    // Flushed before the message box, so the lines of the run are already in the log when the
    // result is announced.
    log.Flush();
    if (ok)
        ShowMessageBox(QStringLiteral("Importação SEFIP"), QStringLiteral("Importação realizada com sucesso!"),
                       BoxIcon::Information);
    return ok;
}

void TfrmImportaSEFIP::btnOKClick()
{
    // Importar announces success itself, so only the false result is left to report here.
    if (!Importar())
        ShowMessageBox(QStringLiteral("Importação funcionário SEFIP"),
                       QStringLiteral("Atenção!\nNenhum funcionário importado da SEFIP."), BoxIcon::Warning);
}

} // namespace tarvix
