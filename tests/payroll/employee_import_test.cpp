// Matching companies to clients, the import into FUNCIONARIO as one unit, and the window.
#include <map>

#include <QCheckBox>
#include <QDir>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include "controls/buttons/cm_button.h"
#include "controls/simple/cm_list_view.h"
#include "forms/core/form.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/data/transaction_params.h"
#include "importers/contmatic_fixture.h"
#include "importers/core/btrieve/btrieve_fixture_engine.h"
#include "importers/core/btrieve/btrieve_table.h"
#include "payroll/employees/import/codigos_contmatic.h"
#include "payroll/employees/import/codigos_questor.h"
#include "payroll/employees/import/frm_importa_sefip.h"
#include "payroll/employees/import/importa_funcionarios.h"
#include "payroll/employees/import/leitor_dominio.h"
#include "payroll/employees/import/sefip_clientes.h"
#include "payroll/employee_files.h"
#include "payroll/payroll_fixture.h"
#include "support/fb_temp_database.h"

using namespace tarvix;
using namespace tarvix::test;

TEST(EmployeeImportMatching, EachSourceFindsItsClient)
{
    // The position in this vector is the result that the cases expect, so reordering the clients
    // means renumbering the cases.
    std::vector<TClienteSefip> clientes(6);
    clientes[0].CODIGO = QStringLiteral("00000012");
    clientes[0].CNPJ_CPF = QStringLiteral("12.345.678/0001-95");
    clientes[1].CODIGO = QStringLiteral("00045");
    clientes[1].CI = QStringLiteral("21.000.00123/45"); // a CEI, found inside the inscription
    clientes[2].CODIGO = QStringLiteral("123");
    clientes[2].CI = QStringLiteral("123");            // three digits: never used
    clientes[3].CODIGO = QStringLiteral("0077");
    clientes[4].CODIGO = QStringLiteral("123456");
    clientes[5].CODIGO = QStringLiteral("0051");

    // One lookup: the source, the inscription read from the file, the flag given as third
    // argument, and the expected client index, with -1 for no match.
    struct Case {
        int origem;
        const char *inscricao;
        bool dominio;
        int cliente;
    };
    // The sources compare differently. DIMEP ignores leading zeros, so 000045 finds code 00045,
    // while Alterdata wants the code as it is written, so 51 does not find 0051. The DIMEP case
    // 123456 is refused even though client 4 has exactly that code. The two Domínio cases differ
    // only in the flag, which decides whether the code may match.
    const Case cases[] = {
        {soSefip, "12345678000195", false, 0},   // CNPJ by its digits
        {soSefip, "210000012345", false, 1},     // CEI inside the inscription
        {soSefip, "99123999", false, -1},        // the 3-digit CI does not count
        {soSefip, "", false, -1},                // no document matches no empty one
        {soDimep, "000045", false, 1},           // 45, 045, 0045, 00045
        {soDimep, "77", false, 3},
        {soDimep, "123456", false, -1},          // six significant digits: never
        {soDimep, "000000", false, -1},
        {soDimep, "12A", false, -1},
        {soAlterdata, "0051", false, 5},
        {soAlterdata, "51", false, -1},
        {soDominio, "00000012", true, 0},
        {soDominio, "00000012", false, -1},
    };
    for (const Case &c : cases) {
        TSefipEmpresa e;
        e.Origem = c.origem;
        e.Inscricao = QString::fromLatin1(c.inscricao);
        EXPECT_EQ(LocalizarClienteSefip(e, clientes, c.dominio), c.cliente) << c.origem << " " << c.inscricao;
    }
}

namespace {

// Gives each test a transaction of its own and a log that collects the lines of the import, on top
// of the payroll database of the base class.
class EmployeeImport : public PayrollTest {
protected:
    void SetUp() override
    {
        // The base comes first because Exec and module_ depend on it. Both clients must have
        // IMPORTAR_DADOS at 1, since the import refuses a client with 0, and client 12 gets the
        // digits of kCnpj so that the window can match the company in the files to it.
        PayrollTest::SetUp();
        Exec(QStringList{
            "update CLIENTE set IMPORTAR_DADOS = '1', TIPOPESSOA = 2, CNPJ_CPF = '12345678000195' where ID = 12",
            "update CLIENTE set IMPORTAR_DADOS = '1' where ID = 13",
        });
        // Created without a parent, so the fixture owns it and TearDown must delete it.
        tr_ = new TOrvIBTransaction(nullptr);
        tr_->SetDefaultDatabase(module_->MainDatabase());
        tr_->SetParams(ReadCommittedParams());
    }
    void TearDown() override
    {
        // A test that stops half-way may leave the transaction open. It is rolled back and deleted
        // before the base class takes down the database it points to.
        if (tr_->InTransaction())
            tr_->Rollback();
        delete tr_;
        PayrollTest::TearDown();
    }

    // Runs an import with no source of registration numbers, because CriarCodigos stays unset. The
    // log is cleared first, so that expectations on log_ see the lines of this run alone. Each row
    // of linhas holds the index of the company in sefip, the client's ID and the client's code.
    bool Importar(const TSefip &sefip, const std::vector<TLinhaImportacaoSefip> &linhas)
    {
        log_.clear();
        TImportacaoSefip importacao;
        importacao.Transacao = tr_;
        importacao.Log = [this](const QString &l) { log_ << l; };
        return ImportarFuncionariosSefip(sefip, linhas, importacao);
    }

    // Every call writes the same SEFIP.RE, so a second call in a test replaces the first file. A
    // test that needs two files at once has to write them itself.
    QString Sefip(const QStringList &linhas)
    {
        GravarLinhas(dir_.File(QStringLiteral("SEFIP.RE")), linhas);
        return dir_.File(QStringLiteral("SEFIP.RE"));
    }

    TOrvIBTransaction *tr_ = nullptr;
    QStringList log_;
};

} // namespace

TEST_F(EmployeeImport, SefipInsertsThenUpdatesByPisWithoutDuplicates)
{
    TSefip sefip;
    // João is spread over four records joined by his PIS: type 30 with the employment data, 14
    // with the address and two of type 32 with a leave and the return from it. Diretor differs in
    // having category 06, and Rico in having a pay of fifteen nines.
    sefip.LerSefipRE(Sefip({Sefip00(QStringLiteral("2024"), QStringLiteral("03")), Sefip10(kCnpj, QStringLiteral("PADARIA")),
                            Sefip30(QStringLiteral("12345678901"), QStringLiteral("João"), QStringLiteral("")),
                            Sefip14(QStringLiteral("12345678901"), QStringLiteral("João"), QStringLiteral("São Paulo")),
                            Sefip32(QStringLiteral("12345678901"), QStringLiteral("P1"), QStringLiteral("10/03/2020")),
                            Sefip32(QStringLiteral("12345678901"), QStringLiteral("Z1"), QStringLiteral("15/04/2020")),
                            Sefip30(QStringLiteral("55555555555"), QStringLiteral("Diretor"), QStringLiteral("9"), QStringLiteral("06")),
                            Sefip30(QStringLiteral("66666666666"), QStringLiteral("Rico"), QStringLiteral("8"), QStringLiteral("01"),
                                    QStringLiteral("999999999999999"))}));
    ASSERT_TRUE(Importar(sefip, {{0, 12, QStringLiteral("00000012")}}));
    // The count is 3 although the register gains two rows: it includes Diretor, whose category 06
    // keeps him out of FUNCIONARIO.
    EXPECT_EQ(log_, (QStringList{QStringLiteral("Importando SEFIP/DIMEP/ALTERDATA/DOMÍNIO..."), QStringLiteral("[OK]-PADARIA"),
                                 QStringLiteral("    -(3) funcionário(s) importado(s).")}));
    const QString joao = QStringLiteral(
        "select NOME, MATRICULA, CIDADE, CEP, ENDERECO_IMPORTADO, AFASTAMENTO, MOTIVO, ATUALIZACAO_COMP, ORIGEM, SALARIO "
        "from FUNCIONARIO where PIS_PASEP = '12345678901'");
    auto rows = Rows(joao);
    // His four records must end in a single row.
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0][0].toString(), QStringLiteral("JOÃO"));
    EXPECT_TRUE(rows[0][1].isNull());          // no number and no payroll system to ask
    EXPECT_EQ(rows[0][2].toString(), QStringLiteral("SÃO PAULO"));
    // The file holds 01310 and 100 in separate fields; the import joins them with a hyphen.
    EXPECT_EQ(rows[0][3].toString(), QStringLiteral("01310-100"));
    EXPECT_EQ(rows[0][4].toString(), QStringLiteral("S"));
    EXPECT_TRUE(rows[0][5].isNull() && rows[0][6].isNull()); // returned after the leave
    // The first day of the month named by the type 00 record, here year 2024 and month 03.
    EXPECT_EQ(rows[0][7].toDate(), QDate(2024, 3, 1));
    EXPECT_EQ(rows[0][8].toString(), QStringLiteral("I"));
    EXPECT_DOUBLE_EQ(rows[0][9].toDouble(), 2500.0);
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from FUNCIONARIO where PIS_PASEP = '55555555555'")).toInt(), 0);
    // The employee is kept but the absurd pay is stored as zero, so an unusable amount does not
    // cost the whole record.
    EXPECT_DOUBLE_EQ(Scalar(QStringLiteral("select SALARIO from FUNCIONARIO where PIS_PASEP = '66666666666'")).toDouble(), 0.0);
    QStringList logs = LogTexts(QStringLiteral("frmCadFuncionario"));
    // Two entries for the two inserted employees; Diretor leaves no trace here either.
    ASSERT_EQ(logs.size(), 2);
    EXPECT_TRUE(logs[0].startsWith(QStringLiteral("Inserido: Importado SEFIP/DIMEP/ALTERDATA/DOMÍNIO: |CLIENTEID >> 12|")))
        << logs[0].toStdString();

    // The same file again: the same rows, updated, logged as changes.
    const int antes = Scalar(QStringLiteral("select count(*) from FUNCIONARIO")).toInt();
    ASSERT_TRUE(Importar(sefip, {{0, 12, QStringLiteral("00000012")}}));
    // João has no registration number, so the second run can recognise him only by his PIS. A
    // match on the number alone would add a second row for him.
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from FUNCIONARIO")).toInt(), antes);
    logs = LogTexts(QStringLiteral("frmCadFuncionario"));
    // Entries 0 and 1 are the inserts of the first run, 2 and 3 the changes of the second.
    ASSERT_EQ(logs.size(), 4);
    EXPECT_TRUE(logs[2].startsWith(QStringLiteral("Modificado: ")));
}

TEST_F(EmployeeImport, AFailurePartWayLeavesTheRegisterAsItWas)
{
    // Client 12's companies import; client 13's company holds a number too long for the register.
    QStringList dimep = DimepGrupo(QStringLiteral("000012"), QStringLiteral("21"), QStringLiteral("CARLOS"));
    // The fifteen letters fill positions 7 to 21 exactly, up to where the name starts at 22. The
    // line is therefore well formed for the reader, and the failure comes only when the row is
    // written.
    dimep += DimepGrupo(QStringLiteral("000013"), QStringLiteral("ABCDEFGHIJKLMNO"), QStringLiteral("LONGO"));
    GravarLinhas(dir_.File(QStringLiteral("ponto.TXT")), dimep);
    TSefip sefip;
    sefip.LerArquivoTXT(dir_.File(QStringLiteral("ponto.TXT")));
    // The rows below refer to companies 0 and 1, so both must have been read.
    ASSERT_EQ(sefip.QuantidadeEmpresas(), 2);
    // Rows and log entries are both recorded beforehand, since the rollback has to take back the
    // two of them together.
    const auto antes = Rows(QStringLiteral("select ID, MATRICULA, NOME from FUNCIONARIO order by ID"));
    const int logsAntes = LogTexts(QStringLiteral("frmCadFuncionario")).size();

    // The order matters: client 12 goes first, so its employee has already been handled when
    // client 13 fails. A commit after each company would leave CARLOS in the register and break
    // the comparison below.
    EXPECT_FALSE(Importar(sefip, {{0, 12, QStringLiteral("00000012")}, {1, 13, QStringLiteral("00000013")}}));
    EXPECT_EQ(Rows(QStringLiteral("select ID, MATRICULA, NOME from FUNCIONARIO order by ID")), antes);
    EXPECT_EQ(LogTexts(QStringLiteral("frmCadFuncionario")).size(), logsAntes);
    EXPECT_TRUE(log_.last().startsWith(QStringLiteral("[ERRO]-Nada foi importado: "))) << log_.last().toStdString();

    // Alone, client 12's company imports, keyed by registration number, origin "M".
    EXPECT_TRUE(Importar(sefip, {{0, 12, QStringLiteral("00000012")}}));
    auto rows = Rows(QStringLiteral("select NOME, PIS_PASEP, ENDERECO_IMPORTADO, CIDADE, ORIGEM from FUNCIONARIO where MATRICULA = '21'"));
    ASSERT_EQ(rows.size(), 1);
    // A DIMEP group brings neither PIS nor address. The PIS is therefore blank, the city null and
    // ENDERECO_IMPORTADO is N, where the SEFIP employee with a type 14 record got S.
    EXPECT_EQ(rows[0], (QVariantList{QStringLiteral("CARLOS"), QString(), QStringLiteral("N"), QVariant(), QStringLiteral("M")}));
}

TEST_F(EmployeeImport, BlockedAndDeactivatedClientsAreReportedAndNothingCounts)
{
    // One client for each reason to refuse: 12 loses its permission, 13 keeps it but has a
    // deactivation date.
    Exec(QStringList{"update CLIENTE set IMPORTAR_DADOS = '0' where ID = 12",
                     "update CLIENTE set DESATIVACAO_DATA = '2024-01-01' where ID = 13"});
    TSefip sefip;
    sefip.LerSefipRE(Sefip({Sefip10(kCnpj, QStringLiteral("PADARIA")),
                            Sefip30(QStringLiteral("12345678901"), QStringLiteral("ANA"), QStringLiteral("1"))}));
    // Both rows point at company 0, so one small file serves the two refusals. With every row
    // refused the import returns false.
    EXPECT_FALSE(Importar(sefip, {{0, 12, QStringLiteral("00000012")}, {0, 13, QStringLiteral("00000013")}}));
    // The first line, the general heading, is skipped. Each refusal takes two lines, the company
    // as named in the file and then the reason.
    EXPECT_EQ(log_.mid(1), (QStringList{QStringLiteral("[FALHA]-PADARIA"), QStringLiteral("    -Cliente não tem acesso a área restrita."),
                                        QStringLiteral("[FALHA]-PADARIA"), QStringLiteral("    -Cliente está desativado.")}));
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from FUNCIONARIO where PIS_PASEP = '12345678901'")).toInt(), 0);
}

TEST_F(EmployeeImport, TheWindowLoadsAFolderListsItsClientsAndImports)
{
    // Creates both levels at once; the sub-folder stays empty until the malformed file is written
    // there.
    QDir(dir_.Path()).mkpath(QStringLiteral("arquivos/ruim"));
    const QString pasta = dir_.File(QStringLiteral("arquivos"));
    // The second company has an inscription that belongs to no client, so the list must show one
    // item for two companies.
    GravarLinhas(pasta + QStringLiteral("/SEFIP.RE"),
                 {Sefip10(kCnpj, QStringLiteral("PADARIA")), Sefip30(QStringLiteral("12345678901"), QStringLiteral("ANA"), QStringLiteral("7")),
                  Sefip10(QStringLiteral("99999999000199"), QStringLiteral("NAO CLIENTE"))});
    TFormPtr<TfrmImportaSEFIP> form(CreateForm<TfrmImportaSEFIP>(nullptr));
    form->Show();
    form->CarregarPasta(pasta);
    ASSERT_EQ(form->ListClientes->ItemCount(), 1);
    TListItem *item = form->ListClientes->Item(0);
    EXPECT_EQ(item->text(TfrmImportaSEFIP::kColCodigo), QStringLiteral("00000012"));
    // The digits are stored without punctuation, in the file as in CLIENTE; the window adds the
    // mask.
    EXPECT_EQ(item->text(TfrmImportaSEFIP::kColDocumento), QStringLiteral("12.345.678/0001-95"));
    EXPECT_EQ(item->text(TfrmImportaSEFIP::kColQuantidade), QStringLiteral("1"));
    EXPECT_TRUE(form->btnOK->isEnabled());
    // With the only item unchecked there is nothing to import, so the button must follow the check
    // mark in both directions.
    form->ListClientes->SetChecked(item, false);
    EXPECT_FALSE(form->btnOK->isEnabled());
    form->ListClientes->SetChecked(item, true);
    EXPECT_TRUE(form->btnOK->isEnabled());
    {
        // The expected box has to be set up before the click that shows it. The inner block limits
        // the script to this one step, so that later steps start with their own.
        ScriptedMessages boxes;
        boxes.Expect(QStringLiteral("Importação realizada com sucesso!"), BoxResult::Ok);
        form->btnOKClick();
    }
    EXPECT_EQ(Scalar(QStringLiteral("select NOME from FUNCIONARIO where CLIENTEID = 12 and MATRICULA = '7'")).toString(),
              QStringLiteral("ANA"));

    // A malformed file in a sub-folder: told with its line, and nothing of the load is listed.
    form->chbSubpastas->setChecked(true);
    // (a leave dated 31/02 over an earlier one)
    GravarLinhas(pasta + QStringLiteral("/ruim/SEFIP.RE"),
                 {Sefip10(kCnpj, QStringLiteral("PADARIA")), Sefip30(QStringLiteral("1"), QStringLiteral("A"), QStringLiteral("1")),
                  Sefip32(QStringLiteral("1"), QStringLiteral("P1"), QStringLiteral("10/03/2020")),
                  Sefip32(QStringLiteral("1"), QStringLiteral("P2"), QStringLiteral("31/02/2020"))});
    {
        ScriptedMessages boxes;
        // The file has a type 10, a type 30 and two type 32 records; the impossible date stands in
        // the second leave, the fourth line.
        boxes.Expect(QStringLiteral("linha 4"), BoxResult::Ok);
        form->CarregarPasta(pasta);
    }
    // The valid file in the parent folder was part of the same load, yet it is not listed either:
    // one bad file drops the whole load, along with the item listed before.
    EXPECT_EQ(form->ListClientes->ItemCount(), 0);
    EXPECT_FALSE(form->btnOK->isEnabled());

    // A folder whose files are of no layout says so, naming each file and why.
    form->chbSubpastas->setChecked(false);
    QDir(dir_.Path()).mkpath(QStringLiteral("outros"));
    // The name and its extension look like an input file, but the line has 18 characters where the
    // layout needs 820.
    GravarLinhas(dir_.File(QStringLiteral("outros/0050.FUN")), {QStringLiteral("RELATORIO DE PONTO")});
    {
        ScriptedMessages boxes;
        // The expected text starts at the end of the quoted file name, which leaves out the
        // temporary folder in front of it.
        boxes.Expect(QStringLiteral("0050.FUN\": a primeira linha não tem os 820 caracteres"), BoxResult::Ok);
        form->CarregarPasta(dir_.File(QStringLiteral("outros")));
    }
    EXPECT_EQ(form->ListClientes->ItemCount(), 0);
}

TEST_F(EmployeeImport, AQuestorOfficeTakesTheNumberOfTheLatestAdmissionForThePis)
{
    // A second database beside the payroll one, standing for the office's Questor; its FUNCIONARIO
    // table is not the one that receives the import.
    TempDatabase questor(QStringLiteral("questor.fdb"));
    // Two admissions share a PIS, written here with dots: 123.45678.90.1 has to match 12345678901
    // by its digits. The later date, 2021-06-01, makes 77 the number to take rather than 50.
    questor.Execute(QStringList{
        "create table FUNCIONARIO (CODIGOFUNCCONTR integer, PISFUNC varchar(14), DATAADM date)",
        "insert into FUNCIONARIO values (50, '123.45678.90.1', '2019-01-01')",
        "insert into FUNCIONARIO values (77, '123.45678.90.1', '2021-06-01')",
    });
    TSefip sefip;
    // Both employees come without a number, which is what makes the import ask Questor. BIA's PIS
    // is absent there.
    sefip.LerSefipRE(Sefip({Sefip10(kCnpj, QStringLiteral("PADARIA")),
                            Sefip30(QStringLiteral("12345678901"), QStringLiteral("ANA"), QString()),
                            Sefip30(QStringLiteral("99999999999"), QStringLiteral("BIA"), QString())}));
    TImportQuestor opcoes{QString(), questor.Path(), QStringLiteral("SYSDBA"), QString()};
    log_.clear();
    TImportacaoSefip importacao;
    // Built by hand instead of through Importar, because this import needs CriarCodigos.
    importacao.Transacao = tr_;
    importacao.Log = [this](const QString &l) { log_ << l; };
    // The lambda holds opcoes by reference and is called again for the next import, so changing
    // the path further down is enough to make that run fail.
    importacao.CriarCodigos = [&] { return std::make_unique<TCodigosQuestor>(opcoes); };
    ASSERT_TRUE(ImportarFuncionariosSefip(sefip, {{0, 12, QStringLiteral("00000012")}}, importacao));
    EXPECT_EQ(Scalar(QStringLiteral("select MATRICULA from FUNCIONARIO where PIS_PASEP = '12345678901'")).toString(),
              QStringLiteral("77"));
    // A PIS unknown to Questor does not stop the run; the employee is stored without a number.
    EXPECT_TRUE(Scalar(QStringLiteral("select MATRICULA from FUNCIONARIO where PIS_PASEP = '99999999999'")).isNull());

    // A Questor database that cannot be reached: nothing is written and the log says why.
    opcoes.QUESTOR_PATH = dir_.File(QStringLiteral("nao-existe.fdb"));
    // Clears what the first run wrote. Otherwise ANA's row would still be there and the count of
    // zero below could not show that the second run wrote nothing.
    Exec(QStringLiteral("delete from FUNCIONARIO where CLIENTEID = 12 and PIS_PASEP <> ''"));
    EXPECT_FALSE(ImportarFuncionariosSefip(sefip, {{0, 12, QStringLiteral("00000012")}}, importacao));
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from FUNCIONARIO where PIS_PASEP = '12345678901'")).toInt(), 0);
    EXPECT_TRUE(log_.last().startsWith(QStringLiteral("[ERRO]-"))) << log_.last().toStdString();
}

TEST_F(EmployeeImport, ADominioOfficeReadsTheClientsThatUseTheEventsAndImportsTheirEmployees)
{
    // This value selects Domínio as the office's system. It is stored before the form is created,
    // and the form then swaps the folder controls for the Domínio button.
    Store(QStringLiteral("DIR_SISTEMA"), QStringLiteral("10"));
    Exec(QStringLiteral("update CLIENTE set APONTAMENTO_UTILIZA = 'N' where ID = 13"));
    QStringList lidos;
    // Replaces the database reader: it notes each company code it is asked for and hands back one
    // employee through a lookup by column name. A column missing from the map gives an invalid
    // QVariant. The row is a local captured by reference, so its values must be read while the
    // callback runs.
    SetLeitorDominioFuncionarios([&](const QString &codigo, const std::function<void(const TDominioLinha &)> &linha) {
        lidos << codigo;
        const QVariantMap row{{"i_empregados", "0042"}, {"nome", "Rita"}, {"vinculo", "1"}, {"admissao", QDate(2022, 2, 1)}};
        linha([&](const QString &coluna) { return row.value(coluna); });
    });
    TFormPtr<TfrmImportaSEFIP> form(CreateForm<TfrmImportaSEFIP>(nullptr));
    form->Show();
    EXPECT_TRUE(form->edtDir->isHidden() && form->chbSubpastas->isHidden());
    EXPECT_FALSE(form->btnDominioSistemas->isHidden());
    form->btnDominioSistemasClick();
    // The replacement refers to the local lidos, so the real reader goes back before the first
    // ASSERT that could leave the test. The import further down then works from the employees
    // already loaded.
    SetLeitorDominioFuncionarios(&LerEmpregadosDominio);
    // Client 13 is set not to use the events, so its code must not be asked for at all.
    EXPECT_EQ(lidos, QStringList{QStringLiteral("00000012")});
    ASSERT_EQ(form->ListClientes->ItemCount(), 1);
    // The employees came from a database, so there is no file to show.
    EXPECT_TRUE(form->ListClientes->Item(0)->text(TfrmImportaSEFIP::kColArquivo).isEmpty());
    {
        ScriptedMessages boxes;
        boxes.Expect(QStringLiteral("Importação realizada com sucesso!"), BoxResult::Ok);
        form->btnOKClick();
    }
    // The code 0042 loses its leading zeros and becomes 42, and the name is put in capitals.
    EXPECT_EQ(Rows(QStringLiteral("select NOME, ORIGEM, ADMISSAO from FUNCIONARIO where CLIENTEID = 12 and MATRICULA = '42'")),
              (QList<QVariantList>{{QStringLiteral("RITA"), QStringLiteral("S"), QDate(2022, 2, 1)}}));
    // Domínio has only the company code: the log names the company by its client.
    EXPECT_TRUE(form->memLog->toPlainText().contains(QStringLiteral("[OK]-PADARIA BOA VISTA\n")))
        << form->memLog->toPlainText().toStdString();
}

TEST_F(EmployeeImport, AContmaticOfficeTakesTheNumbersOfTheCompanysFuncAndAutonomoFiles)
{
    btrieve::FixtureEngine engine;
    InstallBtrieveRequester(&engine);
    // Takes the engine out again when the test ends, also when an ASSERT leaves it early. It is
    // declared after engine and is therefore destroyed before it, so the installed pointer does
    // not outlive the object.
    struct Desinstala {
        ~Desinstala() { InstallBtrieveRequester(nullptr); }
    } desinstala;

    // Company 12 has both files; company 13's func.btr cannot be opened; company 14 has no folder.
    const QString base = dir_.File(QStringLiteral("Phoenix"));
    // The path is built from the client's code, with a folder 0 below it.
    const QString pasta12 = base + QStringLiteral("/Empresas/00000012/0");
    // Employee 102 has a dismissal date and must be passed over. Employee 103 shares a PIS with
    // self-employed 7 below, which tests which file is asked first.
    WriteContmatic(pasta12, QStringLiteral("FUNC"),
                   {Fields({{"FuncID", 101}, {"Pis", "123.45678.90-1"}}),
                    Fields({{"FuncID", 102}, {"Pis", "33333333333"}, {"DataRescisao", QDate(2023, 5, 10)}}),
                    Fields({{"FuncID", 103}, {"Pis", "44444444444"}})});
    WriteContmatic(pasta12, QStringLiteral("AUTONOMO"),
                   {Fields({{"AutoID", 7}, {"InscrInss_Numero", "444.44444.44-4"}}),
                    Fields({{"AutoID", 8}, {"InscrInss_Numero", "555.55555.55-5"}})});
    const QString pasta13 = base + QStringLiteral("/Empresas/00000013/0");
    // Number 301 exists for this PIS but cannot be reached, because the open status set next makes
    // the file fail. If it turned up in the register, the simulated error would not have worked.
    WriteContmatic(pasta13, QStringLiteral("FUNC"), {Fields({{"FuncID", 301}, {"Pis", "12345678901"}})});
    engine.SetOpenStatus((pasta13 + QStringLiteral("/func.btr")).toStdString(), btrieve::StatusPermissionError);
    Exec(QStringList{
        "update CLIENTE set TIPOPESSOA = 2, CNPJ_CPF = '13131313000113' where ID = 13",
        "insert into CLIENTE (ID, CODIGO, NOME, IMPORTAR_DADOS, TIPOPESSOA, CNPJ_CPF) "
        "values (14, '00000014', 'MERCADO', '1', 2, '14141414000114')",
    });

    // matriculaLida is the number written in the SEFIP file, empty when there is none; matricula
    // is the one expected in the register, where an invalid QVariant stands for null.
    struct Caso {
        const char *empresa;
        const char *pis;
        const char *matriculaLida;
        QVariant matricula;
    };
    // Some PIS numbers repeat across companies on purpose. 12345678901 is 101 in company 12 and
    // must not give that number to company 13, and 55555555555 is 8 in company 12 but must stay
    // null in company 14.
    const Caso casos[] = {
        {"12345678000195", "12345678901", "", QStringLiteral("101")}, // active employee, PIS with its mask
        {"12345678000195", "33333333333", "", QVariant()},            // dismissed: not used
        {"12345678000195", "44444444444", "", QStringLiteral("103")}, // employees before self-employed
        {"12345678000195", "55555555555", "", QStringLiteral("8")},   // self-employed
        {"12345678000195", "66666666666", "", QVariant()},            // in neither file
        {"12345678000195", "77777777777", "9", QStringLiteral("9")},  // the file's own number stands
        {"13131313000113", "12345678901", "", QVariant()},            // unreadable file; not company 12's
        {"14141414000114", "55555555555", "", QVariant()},            // no company folder
    };
    // The company records come first and in this order, which gives them the indexes 0, 1 and 2
    // used by linhasImportacao. The employee records name their company by its inscription.
    QStringList linhas{Sefip10(kCnpj, QStringLiteral("PADARIA")), Sefip10(QStringLiteral("13131313000113"), QStringLiteral("OFICINA")),
                       Sefip10(QStringLiteral("14141414000114"), QStringLiteral("MERCADO"))};
    for (const Caso &c : casos)
        linhas << Sefip30(QLatin1String(c.pis), QStringLiteral("NOME"), QLatin1String(c.matriculaLida), QStringLiteral("01"),
                          QStringLiteral("100000"), QLatin1String(c.empresa));
    TSefip sefip;
    sefip.LerSefipRE(Sefip(linhas));
    ASSERT_EQ(sefip.QuantidadeEmpresas(), 3);

    TImportacaoSefip importacao;
    importacao.Transacao = tr_;
    importacao.Log = [this](const QString &l) { log_ << l; };
    importacao.CriarCodigos = [&] { return std::make_unique<TCodigosContmatic>(base); };
    const std::vector<TLinhaImportacaoSefip> linhasImportacao{
        {0, 12, QStringLiteral("00000012")}, {1, 13, QStringLiteral("00000013")}, {2, 14, QStringLiteral("00000014")}};
    // Missing or unreadable payroll files leave numbers blank but do not make the import fail,
    // unlike the Questor database that could not be reached.
    ASSERT_TRUE(ImportarFuncionariosSefip(sefip, linhasImportacao, importacao));
    // Leads from the inscription to the client's ID. The query needs both client and PIS, since a
    // PIS alone can belong to rows of several companies.
    const std::map<QString, int> clientes{{"12345678000195", 12}, {"13131313000113", 13}, {"14141414000114", 14}};
    for (const Caso &c : casos)
        EXPECT_EQ(Scalar(QStringLiteral("select MATRICULA from FUNCIONARIO where CLIENTEID = %1 and PIS_PASEP = '%2'")
                             .arg(clientes.at(QLatin1String(c.empresa)))
                             .arg(QLatin1String(c.pis))),
                  c.matricula)
            << c.empresa << " " << c.pis;
    // Nothing may remain open after the run, including after the failed open for company 13.
    EXPECT_EQ(engine.OpenFileCount(), 0);

    // Each company says why some of its employees got no number; the run does not fail for it.
    const QStringList esperado{
        QStringLiteral("[OK]-PADARIA"),
        QStringLiteral("    -(6) funcionário(s) importado(s)."),
        QStringLiteral("    -(2) funcionário(s) sem matrícula no sistema de folha:"),
        QStringLiteral("     O PIS não consta de func.btr (funcionários ativos) nem de autonomo.btr (autônomos)."),
        QStringLiteral("[OK]-OFICINA"),
        QStringLiteral("    -(1) funcionário(s) importado(s)."),
        QStringLiteral("    -(1) funcionário(s) sem matrícula no sistema de folha:"),
    };
    // Guards the fixed positions read below: one heading, seven lines up to the reason heading of
    // OFICINA, its two reasons and the first two lines of MERCADO make twelve.
    ASSERT_GE(log_.size(), 12);
    // Six employees are imported and two lack a number, 33333333333 (dismissed) and 66666666666
    // (in neither file). 77777777777 is not counted among them because the SEFIP file brought its
    // number.
    EXPECT_EQ(log_.mid(1, 7), esperado) << log_.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(log_[8].startsWith(QStringLiteral("     Arquivo func.btr não pôde ser lido: "))) << log_[8].toStdString();
    // Only FUNC was written for company 13, so the second file is reported as absent and not as
    // unreadable.
    EXPECT_EQ(log_[9], QStringLiteral("     Arquivo autonomo.btr não encontrado em %1.").arg(pasta13));
    EXPECT_EQ(log_.mid(10, 2), (QStringList{QStringLiteral("[OK]-MERCADO"), QStringLiteral("    -(1) funcionário(s) importado(s).")}));
    // Searched in the joined rest of the log, so the exact line on which this reason appears is
    // left open.
    EXPECT_TRUE(log_.mid(12).join(QLatin1Char('\n')).contains(QStringLiteral("Arquivo func.btr não encontrado em ")))
        << log_.join(QLatin1Char('\n')).toStdString();

    // The window asks the Contmatic files when the office's source system is Contmatic (empty
    // DIR_SISTEMA), in the folder of the options.
    Exec(QStringLiteral("delete from FUNCIONARIO where CLIENTEID in (12, 13, 14) and PIS_PASEP <> ''"));
    // The earlier rows were deleted just above, so a number found at the end must come from the
    // window's own import.
    Store(QStringLiteral("DIR_EXEC"), base);
    QDir().mkpath(dir_.File(QStringLiteral("sefip")));
    // The same SEFIP file is moved into a folder of its own and used again, now read by the
    // window.
    QFile::rename(dir_.File(QStringLiteral("SEFIP.RE")), dir_.File(QStringLiteral("sefip/SEFIP.RE")));
    TFormPtr<TfrmImportaSEFIP> form(CreateForm<TfrmImportaSEFIP>(nullptr));
    form->Show();
    form->CarregarPasta(dir_.File(QStringLiteral("sefip")));
    ASSERT_EQ(form->ListClientes->ItemCount(), 3);
    {
        ScriptedMessages boxes;
        boxes.Expect(QStringLiteral("Importação realizada com sucesso!"), BoxResult::Ok);
        form->btnOKClick();
    }
    // No CriarCodigos is passed here, so the number 8 shows that the window set up the Contmatic
    // lookup itself from the stored options.
    EXPECT_EQ(Scalar(QStringLiteral("select MATRICULA from FUNCIONARIO where CLIENTEID = 12 and PIS_PASEP = '55555555555'")),
              QVariant(QStringLiteral("8")));
}
