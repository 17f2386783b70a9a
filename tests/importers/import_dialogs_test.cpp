// The importer family's run loops through the two import dialogs, over a real office database:
// a test member of the family stands for a source system.

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <QTextBlock>
#include <time.h>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

#include "controls/buttons/cm_button.h"
#include "controls/grid/cm_dbgrid.h"
#include "controls/simple/cm_radio_group.h"
#include "controls/simple/orv_date_edit.h"
#include "forms/core/form.h"
#include "framework/util/orvexception.h"
#include "importers/core/family/importer_family.h"
#include "importers/clientonly/client_only_importer.h"
#include "importers/importers_windows.h"
#include "importers/windows/frm_importar_cliente.h"
#include "importers/windows/frm_importar_movimento.h"
#include "importers/windows/import_run_panel.h"
#include "platform/data/memorydata.h"
#include "registry/core/importer_systems.h"
#include "registry/core/movement_import.h"
#include "framework/log/orv_log.h"
#include "platform/core/win1252.h"
#include "support/message_script.h"
#include "support/temp_dir.h"
#include "tests/importers/dbf_writer.h"
#include "tests/registry/support/registry_modules_fixture.h"

#include <QLabel>
#include <QLineEdit>

namespace tarvix {
namespace {

// What the test member reads from its "source".
struct Fonte {
    std::vector<TClienteOrigem> clientes;
    QString falhaLeitura;  // raised by LeClientes when set
    // per client code and tax id: the value, or an exception to raise
    std::function<void(const TClienteMovimento &, const TImpostoCliente &, TMovimentoImposto &)> imposto;
};
Fonte gFonte;

class TdmImportacaoTeste : public TImportador {
public:
    using TImportador::TImportador;

protected:
    std::vector<TClienteOrigem> LeClientes() override
    {
        if (!gFonte.falhaLeitura.isEmpty())
            RaiseOrvError(gFonte.falhaLeitura);
        return gFonte.clientes;
    }
    bool LeImposto(const TInfoImportMov &info, const TClienteMovimento &cliente, const TImpostoCliente &imposto,
                   TMovimentoImposto &m) override
    {
        m.VENCIMENTO = QDate(info.Ano, info.Mes, 1).addMonths(1).addDays(19);
        m.VALOR = Currency::FromDouble(100 + imposto.IMPOSTOID);
        if (gFonte.imposto)
            gFonte.imposto(cliente, imposto, m);
        return true;
    }
};

class ImportDialogs : public test::RegistryModulesTest {
protected:
    void SetUp() override
    {
        test::RegistryModulesTest::SetUp();
        gFonte = Fonte();
        RegisterImportador(QStringLiteral("TdmImportacao"),
                           [](QObject *owner) -> TImportador * { return TClsDataModule::Create<TdmImportacaoTeste>(owner); }, true);
        Exec({QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME, CNPJ_CPF, IMPORTAR_DADOS) values "
                             "(701, 'ALFA', 'ALFA LTDA', '11222333000181', '1')"),
              QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME, CNPJ_CPF, IMPORTAR_DADOS) values "
                             "(702, 'BETA', 'BETA ME', '44555666000199', '1')"),
              QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME, CNPJ_CPF, IMPORTAR_DADOS) values "
                             "(703, 'GAMA', 'GAMA SA', '77888999000100', '0')"),
              QStringLiteral("insert into CLIENTE_IMPOSTO (CLIENTEID, IMPOSTOID) values (701, 4)"),
              QStringLiteral("insert into CLIENTE_IMPOSTO (CLIENTEID, IMPOSTOID) values (701, 5)"),
              QStringLiteral("insert into CLIENTE_IMPOSTO (CLIENTEID, IMPOSTOID) values (702, 4)")});
        pis_ = Scalar(QStringLiteral("select trim(TITULO) from IMPOSTO where ID = 4")).toString();
        cofins_ = Scalar(QStringLiteral("select trim(TITULO) from IMPOSTO where ID = 5")).toString();
    }
    void TearDown() override
    {
        UnregisterImportador(QStringLiteral("TdmImportacao"));
        test::RegistryModulesTest::TearDown();
    }
    int Imported() { return Scalar(QStringLiteral("select count(*) from IMPOSTO_DISPONIVEL where ORIGEM = 'I'")).toInt(); }
    QStringList ListaCodigos(TfrmImportarCliente *form)
    {
        QStringList codes;
        for (form->CLIENTE->First(); !form->CLIENTE->Eof(); form->CLIENTE->Next())
            codes << form->CLIENTE->FieldByName(QStringLiteral("CODIGO"))->AsString();
        return codes;
    }
    // Runs the movement dialog's import for "Todos" of June 2024 and answers its end message.
    QStringList RunMovimento(TfrmImportarMovimento *form, test::ScriptedMessages &boxes)
    {
        form->edtDataRef->SetDate(QDate(2024, 6, 10));
        form->rgOpcao->SetItemIndex(0);
        form->rgOpcaoClick();
        boxes.Expect(QStringLiteral("Processo terminado."), BoxResult::Ok);
        form->btnOKClick();
        return form->memLog->toPlainText().split(QLatin1Char('\n'));
    }
    QString pis_, cofins_;
    test::TempDir dir_;
};

TEST_F(ImportDialogs, ClientImportListsWrittenClientsAndLogsTheRun)
{
    test::ScriptedMessages boxes;
    TFormPtr<TfrmImportarCliente> form(CreateForm<TfrmImportarCliente>(nullptr));
    form->show();
    ASSERT_EQ(frmImportarCliente, form.get());
    gFonte.clientes = {{QStringLiteral("BETA"), QStringLiteral("BETA COMERCIO ME"), {{QStringLiteral("UF"), QStringLiteral("SP")}}},
                       {QStringLiteral("DELTA"), QStringLiteral("DELTA SERVICOS"), {{QStringLiteral("CNPJ_CPF"), QStringLiteral("12345678000195")}}}};
    std::vector<int> steps;
    // the run's own small window is up while the run lasts
    const auto janelas = [] {
        QList<QWidget *> found;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->windowTitle() == QStringLiteral("Importando Cadastro de Clientes"))
                found << w;
        return found;
    };
    form->pnlProgresso->OnProgresso = [&](int pos, int max) {
        steps.push_back(pos);
        EXPECT_EQ(max, 2);
        const QList<QWidget *> shown = janelas();
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown[0]->isVisible());
        EXPECT_EQ(shown[0]->size(), QSize(200, 60));
        EXPECT_FALSE(shown[0]->windowFlags() & (Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint));
    };
    boxes.Expect(QStringLiteral("Processo terminado."), BoxResult::Ok);
    form->btnOKClick();
    EXPECT_EQ(steps, (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(janelas().isEmpty());
    EXPECT_EQ(ListaCodigos(form.get()), (QStringList{QStringLiteral("BETA"), QStringLiteral("DELTA")}));
    EXPECT_EQ(form->lblAfetados->text(), QStringLiteral("2 registro(s) afetado(s)."));
    EXPECT_FALSE(form->imgOk->isHidden());
    EXPECT_EQ(Rows(QStringLiteral("select CODIGO, NOME, UF, CNPJ_CPF, IMPORTAR_DADOS from CLIENTE where CODIGO in "
                                  "('BETA', 'DELTA') order by CODIGO")),
              (QList<QVariantList>{{QStringLiteral("BETA"), QStringLiteral("BETA COMERCIO ME"), QStringLiteral("SP"),
                                    QStringLiteral("44555666000199"), QStringLiteral("1")},
                                   // a new client is not released by the import
                                   {QStringLiteral("DELTA"), QStringLiteral("DELTA SERVICOS"), QVariant(),
                                    QStringLiteral("12345678000195"), QVariant()}}));
    // the code as read: empty (the log keeps the text without its trailing blank)
    EXPECT_EQ(LogTexts(QStringLiteral("frmImportarCliente")), QStringList{QStringLiteral("Importa Clientes do Sistema:")});

    // A second run lists only its own clients, and of those only the changed ones; every client
    // written has its "(importação)" row in the user log, an unchanged one too.
    gFonte.clientes = {{QStringLiteral("ALFA"), QStringLiteral("ALFA LTDA ME"), {}},
                       {QStringLiteral("BETA"), QStringLiteral("BETA COMERCIO ME"), {{QStringLiteral("UF"), QStringLiteral("SP")}}}};
    form->pnlProgresso->OnProgresso = nullptr;
    boxes.Expect(QStringLiteral("Processo terminado."), BoxResult::Ok);
    form->btnOKClick();
    EXPECT_EQ(ListaCodigos(form.get()), QStringList{QStringLiteral("ALFA")});
    EXPECT_EQ(form->lblAfetados->text(), QStringLiteral("1 registro(s) afetado(s)."));
    const QStringList audit = LogTexts(QStringLiteral("frmCadCliente"));
    ASSERT_EQ(audit.size(), 4);
    EXPECT_EQ(audit.mid(0, 3), (QStringList{QStringLiteral("Modificado:(importação)|NOME:BETA ME>>BETA COMERCIO ME|UF:>>SP."),
                                           QStringLiteral("Registro Inserido.(importação)."),
                                           QStringLiteral("Modificado:(importação)|NOME:ALFA LTDA>>ALFA LTDA ME.")}));
    EXPECT_EQ(audit[3], QStringLiteral("(Mensagem não especificada)")); // BETA unchanged
    EXPECT_EQ(Scalar(QStringLiteral("select list(TABLEID) from (select TABLEID from USUARIO_LOG where FORMNAME = "
                                    "'frmCadCliente' order by ID)")).toString(),
              QStringLiteral("702,%1,701,702").arg(Scalar(QStringLiteral("select ID from CLIENTE where CODIGO = 'DELTA'")).toInt()));

    // An empty source writes nothing: the import failed and no history row is added.
    gFonte.clientes.clear();
    boxes.Expect(QStringLiteral("Não foi possível importar o cadastro"), BoxResult::Ok);
    form->btnOKClick();
    EXPECT_EQ(form->lblAfetados->text(), QStringLiteral("0 registro(s) afetado(s)."));
    EXPECT_TRUE(form->imgOk->isHidden());
    EXPECT_EQ(LogTexts(QStringLiteral("frmImportarCliente")).size(), 2);
    boxes.VerifyAllShown();
}

// A source of 2,000 clients: the list takes the imported clients as the run processes its
// events, never a model reset for each client, and ends with every one of them.
TEST_F(ImportDialogs, ClientImportListTakesItsRowsWhenTheRunLooksUp)
{
    constexpr int kClientes = 2000;
    test::ScriptedMessages boxes;
    TFormPtr<TfrmImportarCliente> form(CreateForm<TfrmImportarCliente>(nullptr));
    form->show();
    for (int i = 1; i <= kClientes; ++i)
        gFonte.clientes.push_back({QStringLiteral("N%1").arg(i), QStringLiteral("CLIENTE NÚMERO %1").arg(i), {}});
    int resets = 0;
    QObject::connect(form->DBCtrlGrid1->model(), &QAbstractItemModel::modelReset, [&resets] { ++resets; });
    boxes.Expect(QStringLiteral("Processo terminado."), BoxResult::Ok);
    QElapsedTimer run;
    run.start();
    form->btnOKClick();
    const qint64 ms = run.elapsed();
    EXPECT_EQ(form->CLIENTE->RecordCount(), kClientes);
    EXPECT_EQ(form->DBCtrlGrid1->model()->rowCount() > 0, true);
    EXPECT_EQ(form->lblAfetados->text(), QStringLiteral("%1 registro(s) afetado(s).").arg(kClientes));
    // at most one for each look the run took at its events (at most every 50 ms), two for the
    // clearing (the list closed and opened again), one at the end of the run and one spare
    EXPECT_LE(resets, ms / TImportRunPanel::kEventIntervalMs + 4) << ms << " ms";
    EXPECT_LT(resets, kClientes / 4) << ms << " ms";
    boxes.VerifyAllShown();
}

TEST_F(ImportDialogs, ClientImportFailureOrCancelRollsTheWholeRunBack)
{
    test::ScriptedMessages boxes;
    TFormPtr<TfrmImportarCliente> form(CreateForm<TfrmImportarCliente>(nullptr));
    form->show();
    const auto source = [] {
        gFonte.clientes = {{QStringLiteral("EPSI"), QStringLiteral("EPSILON"), {}},
                           {QStringLiteral("ZETA"), QStringLiteral("ZETA"), {}},
                           {QStringLiteral("CODIGO_LONGO"), QStringLiteral("ETA"), {}}};
    };
    source();
    // the third client is refused: the two before it leave no trace, in the database or the list
    boxes.Expect(QStringLiteral("Não foi possível importar o cadastro"), BoxResult::Ok);
    EXPECT_THROW(form->btnOKClick(), Exception);
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from CLIENTE where CODIGO in ('EPSI', 'ZETA')")).toInt(), 0);
    EXPECT_EQ(form->CLIENTE->RecordCount(), 0);
    EXPECT_EQ(form->lblAfetados->text(), QStringLiteral("0 registro(s) afetado(s)."));

    // a source that cannot be read; the run's window goes with the failure
    gFonte.falhaLeitura = QStringLiteral("O arquivo \"clientes.dbf\" está danificado.");
    boxes.Expect(QStringLiteral("Não foi possível importar o cadastro"), BoxResult::Ok);
    EXPECT_THROW(form->btnOKClick(), Exception);
    gFonte.falhaLeitura.clear();
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_NE(w->windowTitle(), QStringLiteral("Importando Cadastro de Clientes"));

    // the user cancels after the first client
    source();
    form->pnlProgresso->OnProgresso = [&](int pos, int) {
        if (pos == 1)
            form->pnlProgresso->btnCancelar->click();
    };
    boxes.Expect(QStringLiteral("Não foi possível importar o cadastro"), BoxResult::Ok);
    form->btnOKClick();
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from CLIENTE where CODIGO = 'EPSI'")).toInt(), 0);
    EXPECT_EQ(form->CLIENTE->RecordCount(), 0);
    EXPECT_TRUE(LogTexts(QStringLiteral("frmImportarCliente")).isEmpty());
    EXPECT_TRUE(form->pnlProgresso->isHidden());
    boxes.VerifyAllShown();
}

TEST_F(ImportDialogs, ClientImportCutsWideTextsAndNamesAClientTheDatabaseRefuses)
{
    test::ScriptedMessages boxes;
    TFormPtr<TfrmImportarCliente> form(CreateForm<TfrmImportarCliente>(nullptr));
    form->show();
    const QString rg = QStringLiteral("123.456.789.012.345-678"); // 23 characters for IE_RG's 20
    gFonte.clientes = {{QStringLiteral("BETA"), QStringLiteral("BETA ME"), {{QStringLiteral("TEL"), QStringLiteral("(11) 3214-5678")}}},
                       {QStringLiteral("DELTA"), QStringLiteral("DELTA SERVICOS"),
                        {{QStringLiteral("IE_RG"), rg}, {QStringLiteral("UF"), QStringLiteral("SP")}}}};
    boxes.Expect(QStringLiteral("Processo terminado."), BoxResult::Ok);
    form->btnOKClick();
    EXPECT_EQ(Rows(QStringLiteral("select CODIGO, TEL, IE_RG from CLIENTE where CODIGO in ('BETA', 'DELTA') order by CODIGO")),
              (QList<QVariantList>{{QStringLiteral("BETA"), QStringLiteral("(11) 3214-56"), QVariant()}, // TEL: 12
                                   {QStringLiteral("DELTA"), QVariant(), rg.left(20)}}));
    EXPECT_EQ(LogTexts(QStringLiteral("frmCadCliente")),
              (QStringList{QStringLiteral("Modificado:(importação)|TEL:>>(11) 3214-56. Cortado ao tamanho da coluna|TEL:\"(11) 3214-5678\"."),
                           QStringLiteral("Registro Inserido.(importação). Cortado ao tamanho da coluna|IE_RG:\"%1\".").arg(rg)}));

    // a value the database refuses for another reason: the whole run goes back and the
    // message names the client and the column, never the engine's own text
    Exec(QStringLiteral("create exception E_UF_TESTE 'UF recusada'"));
    Exec(QStringLiteral("create trigger TG_UF_TESTE for CLIENTE before insert or update as begin "
                        "if (new.UF = 'XX') then exception E_UF_TESTE; end"));
    gFonte.clientes = {{QStringLiteral("EPSI"), QStringLiteral("EPSILON"), {}},
                       {QStringLiteral("ZETA"), QStringLiteral("ZETA"),
                        {{QStringLiteral("CIDADE"), QStringLiteral("LONDRES")}, {QStringLiteral("UF"), QStringLiteral("XX")}}}};
    boxes.Expect(QStringLiteral("Não foi possível importar o cadastro"), BoxResult::Ok);
    try {
        form->btnOKClick();
        ADD_FAILURE() << "the refused client must fail the run";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Não foi possível gravar o cliente ZETA: o valor \"XX\" da coluna UF não foi aceito."));
    }
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from CLIENTE where CODIGO in ('EPSI', 'ZETA')")).toInt(), 0);
    boxes.VerifyAllShown();
}

// A dBASE client file of 2,000 records (every text at its field's length, accents, upper case,
// a deleted record among them) imported by clicking "Importar": every client is written and
// listed. A record the import refuses fails the whole run, and the log names the file, the
// record, the field and the reason beside the window's message.
TEST_F(ImportDialogs, ADbaseClientFileOfTwoThousandRecordsImportsAndARefusalIsLoggedWithItsCause)
{
    RegisterClientOnlyImporters();
    QStringList logged;
    TOrvLogSingleton::GetInstance()->SetEventSink([&](const QString &, TOrvEventType, const QString &text) { logged << text; });
    struct Unsink {
        ~Unsink() { TOrvLogSingleton::GetInstance()->SetEventSink({}); }
    } unsink;
    const QList<test::DbfField> fields{
        {"APELIDO", 'C', 10},  {"CLIENTE", 'C', 8},    {"CGC_CEI", 'C', 2},  {"CGC", 'C', 18},      {"RESP_CPF", 'C', 14},
        {"INSCR_EST", 'C', 15}, {"INSCR_MUN", 'C', 15}, {"NOME", 'C', 40},    {"FANTASIA", 'C', 40}, {"TIPOLOGR", 'C', 5},
        {"LOGR", 'C', 30},     {"NO_LOGR", 'C', 6},    {"COMPLLOGR", 'C', 10}, {"BAIRRO", 'C', 20}, {"CIDADE", 'C', 20},
        {"ESTADO", 'C', 2},    {"CEP", 'C', 8},        {"TELEFONE", 'C', 16}, {"FAX", 'C', 16},     {"CNAE", 'C', 10},
        {"RESP_NOME", 'C', 30}, {"RESP_CI", 'C', 10},  {"RESP_EMAIL", 'C', 40}};
    // a value at its field's full length (Windows-1252 bytes)
    const auto full = [](const QString &text, int length) { return ToWin1252(text.leftJustified(length, QChar(u'Ç'), true)); };
    const auto record = [&](int i, const QString &apelido) {
        const QString n = QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0'));
        return test::DbfRow{{ToWin1252(apelido), ToWin1252(QStringLiteral("Z%1").arg(i, 7, 10, QLatin1Char('0'))), "1",
                             "11.222.333/0001-81", "123.456.789-09", full(QStringLiteral("123.456.789.012"), 15),
                             full(QStringLiteral("9.876.543-") + n, 15), full(QStringLiteral("AÇÃO COMÉRCIO ÚNICO ") + n, 40),
                             full(QStringLiteral("PÃO E LEITE ") + n, 40), "AVEN.", full(QStringLiteral("BRIGADEIRO LUÍS ANTÔNIO"), 30),
                             "1234-A", full(QStringLiteral("CONJ. 12"), 10), full(QStringLiteral("BELA VISTA"), 20),
                             full(QStringLiteral("SÃO JOSÉ DOS CAMPOS"), 20), "SP", "12245000", "(12)3333-4444   ",
                             "(12)3333-5555   ", "4711-0/01 ", full(QStringLiteral("JOSÉ DA CONCEIÇÃO"), 30),
                             full(QStringLiteral("12.345.678"), 10), full(QStringLiteral("JOSE@PADARIA.COM.BR"), 40)},
                            i == 7};
    };
    const auto write = [&](const QString &refusedCode) {
        QList<test::DbfRow> rows;
        for (int i = 1; i <= 2001; ++i)
            rows << record(i, i == 1500 ? refusedCode : i % 2 ? QStringLiteral("ÁGIL") + QString::number(i).rightJustified(4, QLatin1Char('0')) : QString());
        return test::WriteBytes(dir_.File(QStringLiteral("CLIENTES.DBF")), test::BuildDbf(0x03, 0x03, fields, rows));
    };
    ASSERT_TRUE(write(QString()));
    Store(QStringLiteral("DIR_SISTEMA"), QStringLiteral("6"));
    Store(QStringLiteral("MASTERMAQ_CLIENTES"), dir_.Path());
    test::ScriptedMessages boxes;
    TFormPtr<TfrmImportarCliente> form(CreateForm<TfrmImportarCliente>(nullptr));
    form->show();
    boxes.Expect(QStringLiteral("Processo terminado."), BoxResult::Ok);
    QTest::mouseClick(form->btnOK, Qt::LeftButton);
    boxes.VerifyAllShown();
    EXPECT_EQ(form->lblAfetados->text(), QStringLiteral("2000 registro(s) afetado(s)."));
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from CLIENTE where CODIGO starting with 'ÁGIL' or CODIGO starting "
                                    "with 'Z000'")).toInt(),
              2000);
    EXPECT_EQ(Rows(QStringLiteral("select NOME, CIDADE, TEL_DDD, TEL from CLIENTE where CODIGO = 'ÁGIL1999'")),
              (QList<QVariantList>{{QStringLiteral("AÇÃO COMÉRCIO ÚNICO 001999").leftJustified(40, QChar(u'Ç')),
                                    QStringLiteral("SÃO JOSÉ DOS CAMPOSÇ"), QStringLiteral("12"),
                                    QStringLiteral("3333-4444")}}));
    EXPECT_TRUE(logged.filter(QStringLiteral("Não foi possível importar")).isEmpty()) << qPrintable(logged.join(QLatin1Char('\n')));

    // a code of nine characters in record 1500: nothing of the run stays, the log says where
    Exec(QStringLiteral("delete from CLIENTE where CODIGO starting with 'ÁGIL' or CODIGO starting with 'Z000'"));
    ASSERT_TRUE(write(QStringLiteral("ÁGIL12345")));
    boxes.Expect(QStringLiteral("Não foi possível importar o cadastro"), BoxResult::Ok);
    EXPECT_THROW(form->btnOKClick(), Exception);
    boxes.VerifyAllShown();
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from CLIENTE where CODIGO starting with 'ÁGIL' or CODIGO starting "
                                    "with 'Z000'")).toInt(),
              0);
    const QString expected =
        QStringLiteral("Não foi possível importar o cadastro de clientes (sistema Mastermaq): Arquivo \"%1\", registro "
                       "1500: Código de cliente inválido na origem: \"ÁGIL12345\" (o campo CODIGO do cliente tem de 1 a 8 "
                       "caracteres).")
            .arg(QDir::toNativeSeparators(dir_.File(QStringLiteral("CLIENTES.DBF"))));
    EXPECT_EQ(logged.filter(expected).size(), 1) << qPrintable(logged.join(QLatin1Char('\n')));
}

TEST_F(ImportDialogs, ClientImportChoiceBySourceSystem)
{
    struct Case {
        const char *dir, *asplan, *banco;
        const char *library; // the first box about the absent library; null: nothing shown
    };
    const Case cases[] = {
        {"9", "1", "3", nullptr},                                                  // Alterdata with an unknown bank
        {"01", "1", "0", nullptr},                                                 // codes compared exactly
        {"2", "2", "0", "Não foi possível encontrar a biblioteca \"libImpordex.so\""}, // library absent
        // libVendrel.so is looked for only in LibPostGreSQL/, absent here
        {"9", "1", "1", "Não foi possível carregar a biblioteca \"libVendrel.so\""},
    };
    TFormPtr<TfrmImportarCliente> form(CreateForm<TfrmImportarCliente>(nullptr));
    form->show();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dir);
        Store(QStringLiteral("DIR_SISTEMA"), QLatin1String(c.dir));
        Store(QStringLiteral("DIR_TIPO_ASPLAN"), QLatin1String(c.asplan));
        Store(QStringLiteral("ALTERDATA_BANCO"), QLatin1String(c.banco));
        test::ScriptedMessages boxes;
        if (c.library) {
            boxes.Expect(QString::fromUtf8(c.library), BoxResult::Ok);
            boxes.Expect(QStringLiteral("Não foi possível importar o cadastro"), BoxResult::Ok);
        }
        form->btnOKClick();
        EXPECT_EQ(boxes.Shown().size(), c.library ? 2 : 0);
    }
    EXPECT_TRUE(LogTexts(QStringLiteral("frmImportarCliente")).isEmpty());
    const TClientImportChoice asplan = ChooseClientImporter(QStringLiteral("2"), 7, 0);
    EXPECT_EQ(asplan.Importer, QStringLiteral("TdmImportacaoAsplan"));
    EXPECT_EQ(ChooseClientImporter(QString(), 1, 0).Importer, QStringLiteral("TdmImportacao"));
}

// The one table of source systems: every system with an importer reaches it, registered as the
// program registers its importers, for clients and (where the table says) for movement too.
TEST(ImporterSystemTable, EverySystemReachesTheImporterOfItsRow)
{
    RegisterImportersWindows();
    QStringList codes;
    for (const TImporterSystem &s : ImporterSystems()) {
        SCOPED_TRACE(s.Code);
        const QString code = QLatin1String(s.Code);
        EXPECT_FALSE(codes.contains(code));
        codes << code;
        const TClientImportChoice clients = ChooseClientImporter(code, 1, 0);
        const TMovementImportChoice movement = ChooseMovementImporter(code, 1, 0);
        if (!s.Importer) {
            EXPECT_FALSE(s.Clients || s.Movement);
            continue;
        }
        const QString importer = QLatin1String(s.Importer);
        EXPECT_TRUE(IsImportadorRegistered(importer));
        EXPECT_EQ(IsMovementImporterRegistered(importer), s.Movement);
        EXPECT_EQ(clients.kind == TClientImportChoice::Module && clients.Importer == importer, s.Clients);
        EXPECT_EQ(clients.SourceName, QString::fromUtf8(s.SourceName));
        EXPECT_EQ(movement.kind == TMovementImportChoice::Module && movement.Importer == importer, s.Movement);
        EXPECT_EQ(movement.OwnedByMainModule, s.OwnedByMain);
    }
    // Asplan and Alterdata are chosen by their own options
    EXPECT_EQ(ChooseClientImporter(QStringLiteral("2"), 1, 0).Importer, QStringLiteral("TdmImportacaoAsplan"));
    EXPECT_EQ(ChooseMovementImporter(QStringLiteral("2"), 1, 0).Importer, QStringLiteral("TdmImportacaoAsplan"));
}

TEST_F(ImportDialogs, MovementRunLogsEachTaxAndSavesAtTheEnd)
{
    test::ScriptedMessages boxes;
    TFormPtr<TfrmImportarMovimento> form(CreateForm<TfrmImportarMovimento>(nullptr));
    form->show();
    form->edtApelido->setText(QStringLiteral("ALFA"));
    gFonte.imposto = [](const TClienteMovimento &c, const TImpostoCliente &i, TMovimentoImposto &) {
        if (c.CODIGO == QLatin1String("ALFA") && i.IMPOSTOID == 5)
            RaiseOrvError(QStringLiteral("valor ilegível"));
    };
    const QStringList log = RunMovimento(form.get(), boxes);
    EXPECT_EQ(log, (QStringList{QStringLiteral("ANO[2024] MES[6]"), QStringLiteral("Importando empresa ALFA..."),
                                QStringLiteral("        ") + pis_ + QStringLiteral("=>[OK]"),
                                QStringLiteral("        [ERRO]") + cofins_ + QStringLiteral("=>valor ilegível"),
                                QStringLiteral("Importando empresa BETA..."),
                                QStringLiteral("        ") + pis_ + QStringLiteral("=>[OK]"),
                                // "Todos" is every client, released for import or not
                                QStringLiteral("Importando empresa GAMA...")}));
    EXPECT_EQ(Rows(QStringLiteral("select CLIENTEID, IMPOSTOID, MESREFERENCIA, ANOREFERENCIA, VALOR from "
                                  "IMPOSTO_DISPONIVEL where ORIGEM = 'I' order by CLIENTEID")),
              (QList<QVariantList>{{701, 4, 6, 2024, 104.0}, {702, 4, 6, 2024, 104.0}}));
    boxes.VerifyAllShown();
}

// A run of 2,000 clients in its window (its save made to last by a trigger) costs the window's thread at most 2.5 times the processor
// time of the same run with no window (processor time, so that a busy machine does not count);
// a timer of that thread keeps firing all through it, with never more than 200 ms of processor
// time between two ticks; the log shows its lines while the run goes on, and every line in order
// at the end.
TEST_F(ImportDialogs, ALongRunInItsWindowShowsEveryLineInOrderAndKeepsTheWindowResponsive)
{
    constexpr int kClients = 2000;
    Exec(QStringLiteral("execute block as declare variable i integer = 1; begin while (i <= %1) do begin "
                        "insert into CLIENTE (ID, CODIGO, NOME, CNPJ_CPF, IMPORTAR_DADOS) values (10000 + :i, "
                        "'C' || lpad(:i, 5, '0'), 'Comércio de Peças Ação ' || :i, null, '1'); "
                        "insert into CLIENTE_IMPOSTO (CLIENTEID, IMPOSTOID) values (10000 + :i, 4); "
                        "i = i + 1; end end")
             .arg(kClients));
    // an office database whose trigger makes each saved row cost a little: the save lasts
    Exec(QStringLiteral("create trigger TG_TESTE_LENTO for IMPOSTO_DISPONIVEL before insert as "
                        "declare variable i integer = 0; begin while (i < 2000) do i = i + 1; end"));
    test::ScriptedMessages boxes;
    TFormPtr<TfrmImportarMovimento> form(CreateForm<TfrmImportarMovimento>(nullptr));
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    form->edtApelido->setText(QStringLiteral("ALFA"));
    form->edtDataRef->SetDate(QDate(2024, 6, 10));
    form->rgOpcao->SetItemIndex(0);
    form->rgOpcaoClick();
    form->memLog->setPlainText(QStringLiteral("Comércio de Peças Ação"));
    form->grab(); // the window's first painting (fonts, glyphs) is not the run's

    const auto threadCpuMs = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1000 + double(t.tv_nsec) / 1e6;
    };
    // the same run with no window, its rows then dropped
    double bare = threadCpuMs();
    {
        TInfoImportMov info;
        info.Ano = 2024;
        info.Mes = 6;
        info.Escolha = 3;
        std::unique_ptr<TImportador> importer(CreateImportador(QStringLiteral("TdmImportacao"), nullptr));
        importer->ImportaMovimento(info, nullptr);
    }
    bare = threadCpuMs() - bare;
    ASSERT_EQ(Imported(), 2 + 1 + kClients);
    Exec(QStringLiteral("delete from IMPOSTO_DISPONIVEL where ORIGEM = 'I'"));
    std::vector<double> ticks;
    int linesShownMidRun = 0;
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ticks.push_back(threadCpuMs());
        if (form->pnlProgresso->Running())
            linesShownMidRun = std::max(linesShownMidRun, form->memLog->document()->blockCount());
    });
    timer.start();
    boxes.Expect(QStringLiteral("Processo terminado."), BoxResult::Ok);
    double inWindow = threadCpuMs();
    QTest::mouseClick(form->btnOK, Qt::LeftButton);
    inWindow = threadCpuMs() - inWindow;
    timer.stop();
    boxes.VerifyAllShown();

    ASSERT_GE(ticks.size(), 3u) << "in window " << inWindow << " ms, bare " << bare << " ms, imported " << Imported();
    double longest = 0;
    for (size_t i = 1; i < ticks.size(); ++i)
        longest = std::max(longest, ticks[i] - ticks[i - 1]);
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer build runs unoptimised and checks every access: the same work takes several
    // times the processor time, so its bound is for holds, not for this build's speed.
    constexpr double kLongestHoldMs = 1000.0;
#else
    constexpr double kLongestHoldMs = 200.0;
#endif
    EXPECT_LE(longest, kLongestHoldMs) << ticks.size() << " ticks";
    EXPECT_GT(linesShownMidRun, 1);
    EXPECT_LE(inWindow, 2.5 * bare) << "in the window " << inWindow << " ms, with no window " << bare << " ms";

    QStringList want{QStringLiteral("ANO[2024] MES[6]"), QStringLiteral("Importando empresa ALFA..."),
                     QStringLiteral("        ") + pis_ + QStringLiteral("=>[OK]"),
                     QStringLiteral("        ") + cofins_ + QStringLiteral("=>[OK]"),
                     QStringLiteral("Importando empresa BETA..."), QStringLiteral("        ") + pis_ + QStringLiteral("=>[OK]")};
    for (int i = 1; i <= kClients; ++i)
        want << QStringLiteral("Importando empresa C%1...").arg(i, 5, 10, QLatin1Char('0'))
             << QStringLiteral("        ") + pis_ + QStringLiteral("=>[OK]");
    want << QStringLiteral("Importando empresa GAMA...");
    const QStringList log = form->memLog->toPlainText().split(QLatin1Char('\n'));
    EXPECT_EQ(log.size(), want.size());
    EXPECT_TRUE(log == want) << "first difference at line "
                             << std::distance(log.begin(), std::mismatch(log.begin(), log.end(), want.begin(), want.end()).first);
    EXPECT_EQ(Imported(), 2 + 1 + kClients);
}

TEST_F(ImportDialogs, IndividualRunBringsTheBranchesOfAConsolidatingHeadOffice)
{
    // ALFA consolidates; ALFA-2 is its branch, ALFA-3 a branch not released for import and
    // deactivated: consolidation still brings it into the head office
    Exec({QStringLiteral("update CLIENTE set CONSOLIDAR_MAT_FIL = 'S', TIPOPESSOA = 2 where ID = 701"),
          QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME, CNPJ_CPF, IMPORTAR_DADOS) values "
                         "(704, 'ALFA-2', 'ALFA FILIAL', '11222333000262', '1')"),
          QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME, CNPJ_CPF, IMPORTAR_DADOS) values "
                         "(705, 'ALFA-3', 'ALFA FILIAL 3', '11222333000343', '0')"),
          QStringLiteral("update CLIENTE set DESATIVACAO_DATA = '2023-01-31' where ID = 705"),
          QStringLiteral("insert into CLIENTE_IMPOSTO (CLIENTEID, IMPOSTOID) values (704, 4)"),
          QStringLiteral("insert into CLIENTE_IMPOSTO (CLIENTEID, IMPOSTOID) values (705, 4)")});
    gFonte.imposto = [](const TClienteMovimento &c, const TImpostoCliente &, TMovimentoImposto &m) {
        if (c.CODIGO == QLatin1String("ALFA-2"))
            m.VALOR = Currency::FromDouble(50);
    };
    TInfoImportMov info;
    info.Ano = 2024;
    info.Mes = 6;
    info.Escolha = 3;
    info.Individual = true;
    info.Codigo = QStringLiteral("ALFA");
    QPlainTextEdit log;
    std::unique_ptr<TImportador> importer(CreateImportador(QStringLiteral("TdmImportacao"), nullptr));
    importer->ImportaMovimento(info, &log);
    EXPECT_EQ(log.toPlainText().split(QLatin1Char('\n')).filter(QStringLiteral("Importando")),
              (QStringList{QStringLiteral("Importando empresa ALFA..."), QStringLiteral("Importando empresa ALFA-2..."),
                           QStringLiteral("Importando empresa ALFA-3...")}));
    // the branches' PIS is added into the head office's
    EXPECT_EQ(Rows(QStringLiteral("select CLIENTEID, IMPOSTOID, VALOR from IMPOSTO_DISPONIVEL where ORIGEM = 'I' "
                                  "order by CLIENTEID, IMPOSTOID")),
              (QList<QVariantList>{{701, 4, 258.0}, {701, 5, 105.0}}));

    // a head office without a CNPJ root brings nobody
    Exec(QStringLiteral("update CLIENTE set CNPJ_CPF = null where ID = 701"));
    importer.reset(CreateImportador(QStringLiteral("TdmImportacao"), nullptr));
    importer->ImportaMovimento(info, &log);
    EXPECT_EQ(log.toPlainText().split(QLatin1Char('\n')).filter(QStringLiteral("Importando")),
              QStringList{QStringLiteral("Importando empresa ALFA...")});
}

TEST_F(ImportDialogs, AClientThatCannotBeReadGetsItsLineAndTheRunGoesOn)
{
    // the month has no column of taxes due: each client's tax query fails on its own
    TInfoImportMov info;
    info.Ano = 2024;
    info.Mes = 13;
    QPlainTextEdit log;
    std::unique_ptr<TImportador> importer(CreateImportador(QStringLiteral("TdmImportacao"), nullptr));
    importer->ImportaMovimento(info, &log);
    const QString falha = QStringLiteral("          Mês de referência inválido: 13.");
    EXPECT_EQ(log.toPlainText().split(QLatin1Char('\n')),
              (QStringList{QStringLiteral("ANO[2024] MES[13]"), QStringLiteral("Importando empresa ALFA..."), falha,
                           QStringLiteral("Importando empresa BETA..."), falha,
                           QStringLiteral("Importando empresa GAMA..."), falha}));
    // the run itself ended: its history row is there
    EXPECT_EQ(LogTexts(QStringLiteral("frmImportarMovimento")).size(), 1);
}

TEST_F(ImportDialogs, MovementFailureOrCancelLeavesNothing)
{
    test::ScriptedMessages boxes;
    TFormPtr<TfrmImportarMovimento> form(CreateForm<TfrmImportarMovimento>(nullptr));
    form->show();
    form->edtApelido->setText(QStringLiteral("ALFA"));
    // the database refuses BETA's item: ALFA's items, written before it, go too
    Exec(QStringLiteral("create exception E_TESTE_RECUSA 'recusado'"));
    Exec(QStringLiteral("create trigger TG_TESTE_RECUSA for IMPOSTO_DISPONIVEL before insert as begin "
                        "if (new.CLIENTEID = 702) then exception E_TESTE_RECUSA; end"));
    QStringList log = RunMovimento(form.get(), boxes);
    // the engine's lines follow the failure line
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const QString &line) {
        return line.startsWith(QStringLiteral("     Problema na Importação=>")) && line.contains(QStringLiteral("BETA"));
    })) << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Imported(), 0);

    // a cancel at the second client
    Exec(QStringLiteral("drop trigger TG_TESTE_RECUSA"));
    std::vector<int> steps;
    form->pnlProgresso->OnProgresso = [&](int pos, int max) {
        EXPECT_EQ(max, 3); // every client, GAMA too
        steps.push_back(pos);
        if (pos == 1)
            form->pnlProgresso->btnCancelar->click();
    };
    log = RunMovimento(form.get(), boxes);
    EXPECT_EQ(steps, (std::vector<int>{0, 1}));
    EXPECT_EQ(log.last(), QStringLiteral("     Problema na Importação=>Importação cancelada pelo usuário."));
    EXPECT_EQ(Imported(), 0);
    boxes.VerifyAllShown();
}

TEST_F(ImportDialogs, MovementDialogChecksTheChosenClient)
{
    test::ScriptedMessages boxes;
    TFormPtr<TfrmImportarMovimento> form(CreateForm<TfrmImportarMovimento>(nullptr));
    form->show();
    EXPECT_EQ(form->rgEscolha->ItemIndex(), 2);
    EXPECT_EQ(form->edtDataRef->Date(), QDate::currentDate());
    struct Case {
        const char *code, *box;
    };
    for (const Case &c : {Case{"NADA", "Escolha uma empresa"}, Case{"GAMA", "não está liberada"}}) {
        form->edtApelido->setText(QLatin1String(c.code));
        boxes.Expect(QString::fromUtf8(c.box), BoxResult::Ok);
        form->btnOKClick();
    }
    EXPECT_TRUE(form->memLog->toPlainText().isEmpty());
    EXPECT_EQ(Imported(), 0);

    // the reference date and the chosen client come back on the next opening
    form->edtApelido->setText(QStringLiteral("BETA"));
    form->LocalizaCliente();
    form->edtDataRef->SetDate(QDate(2023, 11, 5));
    form->Close();
    TFormPtr<TfrmImportarMovimento> again(CreateForm<TfrmImportarMovimento>(nullptr));
    again->show();
    EXPECT_EQ(again->edtDataRef->Date(), QDate(2023, 11, 5));
    EXPECT_EQ(again->edtApelido->text(), QStringLiteral("BETA"));
    EXPECT_EQ(again->CmPanel2->text(), QStringLiteral("BETA ME"));
    boxes.VerifyAllShown();
}

} // namespace
} // namespace tarvix
