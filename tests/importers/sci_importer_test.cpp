// The SCI importer against an embedded Firebird file shaped like SCI's database, over a real
// office database: the client import (latest reference, responsible partner, postcode and
// document rules) and the month's guides as imported taxes.

#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include "importers/sci/dm_importacao_sci.h"
#include "registry/core/options.h"
#include "support/fb_temp_database.h"
#include "taxes/calendar/due_dates.h"
#include "tests/registry/support/registry_modules_fixture.h"

namespace tarvix {
namespace {

// Runs the SCI importer end to end against a throwaway Firebird file and compares what reaches the
// office tables CLIENTE and IMPOSTO_DISPONIVEL. The base fixture creates empty source tables and
// stores the connection options, each test adds the source rows it needs, and the helpers run one
// import and return its log or its rows. SciMovement builds on this with taxes, clients and one
// month of guides. The order matters: the source file must exist before its path is stored, and
// the options must be stored before an importer runs.
class SciImporter : public test::RegistryModulesTest {
protected:
    void SetUp() override
    {
        test::RegistryModulesTest::SetUp();
        // With an empty holiday list only weekends can move a due date, so the expected dates do
        // not depend on a holiday calendar. TearDown undoes this with LiberaFeriados.
        DefineFeriados({});
        source_ = std::make_unique<test::TempDatabase>(QStringLiteral("SCI.FDB"));
        // Column order counts here. Rows for these tables, except those of TDARFPADRAO, are
        // inserted without a column list, so adding or moving a column means changing each
        // positional insert as well.
        source_->Execute({
            QStringLiteral("create table TEMPRESAS (BDCODEMP integer, BDCODCLI integer, BDCNPJEMP varchar(20), "
                           "BDIE varchar(20), BDAPELIDO varchar(30))"),
            QStringLiteral("create table TEMPRESAS_REF (BDCODEMP integer, BDREFEMP integer, BDIEEMP varchar(20), "
                           "BDNOMEMP varchar(60), BDLOGREMP varchar(10), BDENDEMP varchar(40), BDNUMEMP varchar(10), "
                           "BDCOMPLEMP varchar(30), BDBAIEMP varchar(30), BDCEPEMP varchar(12), BDCODCID integer, "
                           "BDDDDEMP varchar(5), BDFONEEMP varchar(15), BDEMAILEMP varchar(60), BDIMEMP varchar(20), "
                           "BDNOMFANEMP varchar(60), BDCODCNAE integer)"),
            QStringLiteral("create table TCNAE (BDCODCNAE integer, BDCLASSIFICACAO varchar(12))"),
            QStringLiteral("create table TCIDADE (BDCODCID integer, BDNOMCID varchar(40), BDCODUF integer)"),
            QStringLiteral("create table TUF (BDCODUF integer, BDSIGLAUF char(2))"),
            QStringLiteral("create table EMPRESAS_TSOC_REF (BDCODEMP integer, BDCODSOC integer, BDREFSOC integer, "
                           "BDNOMSOC varchar(35))"),
            QStringLiteral("create table EMPRESAS_TSOC (BDCODEMP integer, BDCODSOC integer, BDRGSOC varchar(10), "
                           "BDQUALIFICACAOSOC integer, BDRESPONSAVELSOC varchar(5), BDDATASAISOC date)"),
            QStringLiteral("create table TDARFPADRAO (BDCODEMP integer, BDCHAVEDARF integer, BDREFERENCIA varchar(6), "
                           "BDPERIODO varchar(10), BDDATAVCTO date, BDQUOTA integer, BDVALOR numeric(15,2), "
                           "BDTOTAL numeric(15,2), BDVLRIMPORIGINAL numeric(15,2), BDCODREC varchar(6), "
                           "BDCOMPENSACAO varchar(5), BDCODIMP integer, BDVLROUTENTIDADE numeric(15,2), "
                           "BDOBS varchar(400))"),
            QStringLiteral("create table TEMISSAOIMPOSTO (BDCODEMP integer, BDCHAVEDARF integer, BDCAMPO varchar(20), "
                           "BDVALUE varchar(20))"),
        });
        StoreOption(QStringLiteral("SCI_SERVER"), QString());
        // The path is stored per test because the file is created anew each time. The failure
        // tests later overwrite this one option with a file that does not exist.
        StoreOption(QStringLiteral("SCI_PATH"), source_->Path());
        StoreOption(QStringLiteral("SCI_USER"), QStringLiteral("SYSDBA"));
        // The client failure test looks for this same text in the error message, so a change here
        // has to be repeated there or that check stops proving anything.
        StoreOption(QStringLiteral("SCI_PASS"), QStringLiteral("masterkey"));
    }
    // Goes through SetUp backwards: the source file is released first, then the holiday list, and
    // the base fixture closes last.
    void TearDown() override
    {
        source_.reset();
        LiberaFeriados();
        test::RegistryModulesTest::TearDown();
    }
    // An option may be stored as several parameter and value pairs, or in another form than the
    // plain value. Going through StoredOptionValues gives the database whatever form it produces
    // for the option, and each pair is then stored in turn.
    void StoreOption(const QString &name, const QString &value)
    {
        for (const auto &[parameter, stored] : StoredOptionValues(name, value))
            Store(parameter, stored);
    }
    // The importer is created without an owner, so it has to be freed by hand. The failure test
    // builds its own importer instead, because it reads Importou after the exception.
    void ImportaClientes()
    {
        TdmImportacaoSCI *importer = TClsDataModule::Create<TdmImportacaoSCI>(nullptr);
        importer->ImportaClientes();
        importer->Free();
    }
    QStringList ImportaMovimento(int mes, int ano, const QString &codigo, int escolha = 3)
    {
        TInfoImportMov info;
        info.Mes = mes;
        info.Ano = ano;
        info.Escolha = escolha;
        info.Individual = true;
        info.Codigo = codigo;
        QPlainTextEdit log;
        TdmImportacaoSCI *importer = TClsDataModule::Create<TdmImportacaoSCI>(nullptr);
        importer->ImportaMovimento(info, &log);
        importer->Free();
        return log.toPlainText().split(QLatin1Char('\n'));
    }
    // The tests address these columns by position: 0 tax, 1 amount, 2 due date, 3 period, 4
    // calculation base, 5 service code, 6 notes. Rows are ordered by tax and not filtered by
    // client, so a position is only unambiguous while one client has been imported.
    QList<QVariantList> Imported()
    {
        return Rows(QStringLiteral(
            "select IMPOSTOID, VALOR, VENCIMENTO, PERIODO_APURACAO, BASE_CALCULO, trim(CODIGO_SERVICO), OBS "
            "from IMPOSTO_DISPONIVEL where ORIGEM = 'I' order by IMPOSTOID"));
    }
    // Owns the source file for one test. Tests write to it through Execute, also between two
    // imports.
    std::unique_ptr<test::TempDatabase> source_;
};

// Three companies cover the document rules: 15 with a CNPJ, 16 with a CPF and 17 with none.
// Company 15 also has two references and three partners, so a wrong choice of either shows up as a
// wrong name in the result.
TEST_F(SciImporter, ClientImportMapsTheLatestReferenceAndTheResponsiblePartner)
{
    // Rows hang together by company code, and partners by company and partner number. For company
    // 15, reference 2 must win over 1. Partner 3 is the one expected, with the name from its own
    // reference 2 and the RG from EMPRESAS_TSOC.
    source_->Execute({
        QStringLiteral("insert into TUF values (35, 'SP')"),
        QStringLiteral("insert into TCIDADE values (1, 'São Paulo', 35)"),
        QStringLiteral("insert into TCNAE values (7, '4711-3/02')"),
        QStringLiteral("insert into TEMPRESAS values (15, 1, '11.222.333/0001-81', '', 'ALFA')"),
        QStringLiteral("insert into TEMPRESAS values (16, 2, '123.456.789-09', '', 'BETA')"),
        QStringLiteral("insert into TEMPRESAS values (17, 3, '', '', 'GAMA')"),
        // two references of company 15: the later one is the company as it is now
        QStringLiteral("insert into TEMPRESAS_REF values (15, 1, '111', 'Padaria Antiga', 'Rua', 'Velha', '1', '', "
                       "'Centro', '01001000', 1, '11', '3333-0000', 'a@b.com', '9', 'Antiga', 7)"),
        QStringLiteral("insert into TEMPRESAS_REF values (15, 2, '110.042.490.114', 'Padaria São João Ltda', 'Av.', "
                       "'Paulista', '1000', 'sala 1', 'Bela Vista', '1310-100', 1, '(011)', ' 3333-4444 ', "
                       "'contato@padaria.com.br', '12345', 'Pão & Cia', 7)"),
        QStringLiteral("insert into TEMPRESAS_REF values (16, 1, '', 'josé da silva', 'rua', 'ação', '', '', '', "
                       "'', 1, '', '', '', '', '', null)"),
        QStringLiteral("insert into TEMPRESAS_REF values (17, 1, '', 'Gama', '', '', '', '', '', '1234567890', "
                       "null, '', '', '', '', '', null)"),
        // partners of 15: one departed, one of another qualification, one valid (its older reference
        // had another name)
        QStringLiteral("insert into EMPRESAS_TSOC values (15, 1, 'RG1', 2, 'TRUE', '2020-01-01')"),
        QStringLiteral("insert into EMPRESAS_TSOC_REF values (15, 1, 1, 'Saído Sócio')"),
        QStringLiteral("insert into EMPRESAS_TSOC values (15, 2, 'RG2', 5, 'TRUE', null)"),
        QStringLiteral("insert into EMPRESAS_TSOC_REF values (15, 2, 1, 'Outro Sócio')"),
        QStringLiteral("insert into EMPRESAS_TSOC values (15, 3, '12.345-x', 16, 'TRUE', null)"),
        QStringLiteral("insert into EMPRESAS_TSOC_REF values (15, 3, 1, 'Nome Antigo')"),
        QStringLiteral("insert into EMPRESAS_TSOC_REF values (15, 3, 2, 'Maria Sócia')"),
    });
    // an existing client whose code differs only by leading zeros stays as it is
    Exec(QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME, IMPORTAR_DADOS) values (801, '0015', 'OUTRO', '1')"));

    ImportaClientes();
    const auto rows = Rows(QStringLiteral(
        "select CODIGO, NOME, FANTASIA, TIPOPESSOA, CNPJ_CPF, IE_RG, CCM, ENDERECO, NUMERO, COMPLEMENTO, BAIRRO, "
        "CIDADE, UF, CEP, EMAIL, CAE, TEL, trim(TEL_DDD), RESP, RG_RESP from CLIENTE where CODIGO in ('15', '16', '17') "
        "order by CODIGO"));
    // Three rows show that company 15 got a client of its own although '0015' already exists:
    // codes are compared as text, not as numbers. The check is fatal because the lines below index
    // into the rows.
    ASSERT_EQ(rows.size(), 3);
    // Values stand in the order of the select above. The CNPJ is reduced to its digits while the
    // state registration keeps its dots. The seven-digit postcode 1310-100 is padded on the left
    // to 01310-100, '(011)' loses its brackets, and 'Av.' and 'Paulista' are joined into one
    // address. Most text is upper-cased, but the partner's name stays as written.
    const QStringList alfa{"15", "PADARIA SÃO JOÃO LTDA", "PÃO & CIA", "2", "11222333000181", "110.042.490.114",
                           "12345", "AV. PAULISTA", "1000", "SALA 1", "BELA VISTA", "SÃO PAULO", "SP", "01310-100",
                           "CONTATO@PADARIA.COM.BR", "4711-3/02", "3333-4444", "011", "Maria Sócia", "12.345-x"};
    // Trimming lets a column padded with blanks compare equal. The number in the failure message
    // counts from 0 in the order of the select.
    for (int i = 0; i < alfa.size(); ++i)
        EXPECT_EQ(rows[0][i].toString().trimmed(), alfa[i]) << "column " << i;
    // a CPF is a person; accents are kept when upper-casing; no partner leaves RESP empty
    EXPECT_EQ(rows[1][1].toString(), QStringLiteral("JOSÉ DA SILVA"));
    EXPECT_EQ(rows[1][3].toString().trimmed(), QStringLiteral("1"));
    // Punctuation is removed from a CPF just as from a CNPJ: 123.456.789-09 is stored as its 11
    // digits.
    EXPECT_EQ(rows[1][4].toString(), QStringLiteral("12345678909"));
    EXPECT_EQ(rows[1][7].toString(), QStringLiteral("RUA AÇÃO"));
    // A company without a postcode gets a masked zero value here, not a blank one.
    EXPECT_EQ(rows[1][13].toString(), QStringLiteral("00000-000"));
    EXPECT_TRUE(rows[1][18].toString().isEmpty());
    // a long postcode keeps its first 8 digits; no document is a person too
    EXPECT_EQ(rows[2][13].toString(), QStringLiteral("12345-678"));
    EXPECT_EQ(rows[2][3].toString().trimmed(), QStringLiteral("1"));
    EXPECT_EQ(Scalar(QStringLiteral("select NOME from CLIENTE where CODIGO = '0015'")).toString(), QStringLiteral("OUTRO"));

    // the same register again changes nothing
    const auto before = Rows(QStringLiteral("select * from CLIENTE order by ID"));
    ImportaClientes();
    // Comparing whole rows by ID also covers the columns the earlier select leaves out, and would
    // reveal a duplicate client or one that was deleted and inserted again.
    EXPECT_EQ(Rows(QStringLiteral("select * from CLIENTE order by ID")), before);
}

// Covers two failures: a source that opens but lacks a table, and a source that cannot be opened.
// In both the exception reaches the caller, who still owns the importer and has to free it.
TEST_F(SciImporter, ClientImportFailureLeavesNothingAndNamesTheDatabase)
{
    source_->Execute(QStringLiteral("insert into TEMPRESAS values (15, 1, '', '', '')"));
    // Company 15 is in the source by now, so there is something that could have been stored.
    // Without the city table the import fails, and the count below proves that no client 15 was
    // left behind.
    source_->Execute(QStringLiteral("drop table TCIDADE"));
    TdmImportacaoSCI *importer = TClsDataModule::Create<TdmImportacaoSCI>(nullptr);
    EXPECT_THROW(importer->ImportaClientes(), std::exception);
    EXPECT_FALSE(importer->Importou);
    importer->Free();
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from CLIENTE where CODIGO = '15'")).toInt(), 0);

    // The folder is real and only the file is missing, so the failure comes from opening the
    // database. A new importer is created after the option has changed.
    StoreOption(QStringLiteral("SCI_PATH"), source_->Folder() + QStringLiteral("/NAO_EXISTE.FDB"));
    importer = TClsDataModule::Create<TdmImportacaoSCI>(nullptr);
    try {
        importer->ImportaClientes();
        // ADD_FAILURE records the failure without leaving the function or throwing, so the
        // importer is still freed below.
        ADD_FAILURE() << "a missing database must fail";
    } catch (const Exception &e) {
        // The message has to say which database could not be opened, but must not repeat the
        // stored password.
        EXPECT_TRUE(e.Message().contains(QStringLiteral("NAO_EXISTE.FDB"))) << e.Message().toStdString();
        EXPECT_FALSE(e.Message().contains(QStringLiteral("masterkey")));
    }
    importer->Free();
}

// Adds what a monthly import needs on both sides: in the office database the taxes, two clients
// and their tax subscriptions, and in the source the guides of June 2024. Tests change single rows
// of this set, so new rows here can alter logs and totals in several of them.
class SciMovement : public SciImporter {
protected:
    void SetUp() override
    {
        SciImporter::SetUp();
        // the taxes SCI reads, due every month, under known titles
        const int ids[] = {4, 6, 8, 10, 11, 12, 14, 17, 23, 27};
        // Update or insert lets this work whether or not the office database already holds the
        // tax, and arg(id) fills both places marked %1. The titles set here differ from the names
        // in the import log, so the log does not take its names from TITULO.
        for (int id : ids)
            Exec(QStringLiteral("update or insert into IMPOSTO (ID, TITULO, GRUPO, GUIA, MES1, MES2, MES3, MES4, MES5, "
                                "MES6, MES7, MES8, MES9, MES10, MES11, MES12) values (%1, 'IMPOSTO %1', 1, 1, "
                                "'1', '1', '1', '1', '1', '1', '1', '1', '1', '1', '1', '1') matching (ID)")
                     .arg(id));
        // Tax 17 is the one not due in June. Client 901 is subscribed to it all the same, and it
        // must be absent from the imported rows.
        Exec(QStringLiteral("update IMPOSTO set MES6 = '0' where ID = 17"));
        // CODIGO is what ties a client to BDCODEMP in the source: '15' to company 15 and '16' to
        // company 16. Only client 902 has a CI number, which the GPS code rule needs.
        Exec({QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME, CNPJ_CPF, UF, CIDADE, IMPORTAR_DADOS) values "
                             "(901, '15', 'PADARIA', '11222333000181', 'SP', 'SAO PAULO', '1')"),
              QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME, CNPJ_CPF, CI, IMPORTAR_DADOS) values "
                             "(902, '16', 'OBRA', '44555666000199', '123456789012', '1')")});
        // The subscriptions decide which taxes are tried for a client. Client 901 gets the whole
        // list, so taxes without a guide show up as errors in its log, while client 902 has only
        // the GPS and its log has a single tax line.
        for (int id : ids)
            Exec(QStringLiteral("insert into CLIENTE_IMPOSTO (CLIENTEID, IMPOSTOID) values (901, %1)").arg(id));
        Exec(QStringLiteral("insert into CLIENTE_IMPOSTO (CLIENTEID, IMPOSTOID) values (902, 14)"));
        // Longer than the 240 characters the imported notes keep, yet short enough for the 400 of
        // the source column, so any cut happens in the importer.
        const QString obs = QString(300, QLatin1Char('x'));
        // BDREFERENCIA holds year and month, and BDCODIMP tells which tax a guide belongs to.
        // Several codes can lead to one tax: 5 and 7 both end up as the GPS, tax 14.
        // TEMISSAOIMPOSTO adds the payment code through company and guide key. Guide 7 has neither
        // date nor amount and yields no imported row.
        source_->Execute({
            // June 2024 of company 15
            QStringLiteral("insert into TDARFPADRAO (BDCODEMP, BDCHAVEDARF, BDREFERENCIA, BDDATAVCTO, BDVALOR, BDCODIMP) "
                           "values (15, 1, '202406', '2024-07-25', 150.10, 141)"),
            QStringLiteral("insert into TDARFPADRAO (BDCODEMP, BDCHAVEDARF, BDREFERENCIA, BDDATAVCTO, BDVALOR, BDCODIMP) "
                           "values (15, 2, '202406', '2024-07-31', 2500.00, 44)"),
            QStringLiteral("insert into TDARFPADRAO (BDCODEMP, BDCHAVEDARF, BDREFERENCIA, BDDATAVCTO, BDVALOR, BDCODIMP) "
                           "values (15, 3, '202406', '2024-07-12', 980.55, 77)"),
            QStringLiteral("insert into TDARFPADRAO (BDCODEMP, BDCHAVEDARF, BDREFERENCIA, BDDATAVCTO, BDVALOR, BDCODIMP, "
                           "BDVLROUTENTIDADE) values (15, 4, '202406', '2024-07-19', 1234.56, 5, 321.00)"),
            QStringLiteral("insert into TEMISSAOIMPOSTO values (15, 4, 'bdCODREC', '2100')"),
            QStringLiteral("insert into TDARFPADRAO (BDCODEMP, BDCHAVEDARF, BDREFERENCIA, BDDATAVCTO, BDVALOR, BDCODIMP) "
                           "values (15, 5, '202406', '2024-07-19', 12345.67, 18)"),
            QStringLiteral("insert into TDARFPADRAO (BDCODEMP, BDCHAVEDARF, BDREFERENCIA, BDDATAVCTO, BDVALOR, BDCODIMP, "
                           "BDOBS) values (15, 6, '202406', '2024-07-09', 77.00, 103, '%1')").arg(obs),
            QStringLiteral("insert into TDARFPADRAO (BDCODEMP, BDCHAVEDARF, BDREFERENCIA, BDDATAVCTO, BDVALOR, BDCODIMP) "
                           "values (15, 7, '202406', null, null, 57)"),
            // another month and another company never take part
            QStringLiteral("insert into TDARFPADRAO (BDCODEMP, BDCHAVEDARF, BDREFERENCIA, BDDATAVCTO, BDVALOR, BDCODIMP) "
                           "values (15, 8, '202405', '2024-06-25', 999.99, 66)"),
            QStringLiteral("insert into TDARFPADRAO (BDCODEMP, BDCHAVEDARF, BDREFERENCIA, BDDATAVCTO, BDVALOR, BDCODIMP) "
                           "values (99, 9, '202406', '2024-07-25', 999.99, 66)"),
            // company 16: a GPS with a negative INSS amount
            QStringLiteral("insert into TDARFPADRAO (BDCODEMP, BDCHAVEDARF, BDREFERENCIA, BDDATAVCTO, BDVALOR, BDCODIMP, "
                           "BDVLROUTENTIDADE) values (16, 10, '202406', '2024-07-19', -10.00, 7, 50.00)"),
            QStringLiteral("insert into TEMISSAOIMPOSTO values (16, 10, 'bdCODREC', '2100')"),
        });
    }
};

// Follows one full month for company 15 from the log to the stored rows, then repeats it to show
// that a second import leaves the same result.
TEST_F(SciMovement, GuidesOfTheMonthBecomeImportedTaxes)
{
    const QStringList log = ImportaMovimento(6, 2024, QStringLiteral("15"));
    // A subscribed tax without a guide gets an error line and the run goes on to the next one. The
    // whole list is compared, so the order of the taxes and the indentation count too.
    EXPECT_EQ(log, (QStringList{
                       "ANO[2024] MES[6]",
                       "Importando empresa 15...",
                       "        PIS=>[OK]",
                       "        IRPJ=>[OK]",
                       "        [ERRO]IRPJ - Lucro Real=>Não existe registro para este imposto.",
                       "        ICMS=>[OK]",
                       "        [ERRO]IPI Mensal=>Não existe registro para este imposto.",
                       "        GPS=>[OK]",
                       "        IRRF S/ SALÁRIO=>[OK]",
                       "        ICMS Substituição Tributária=>[OK]",
                   }));
    const auto rows = Imported();
    // Fatal, because the checks below address rows by position. The six rows are guides 1 to 6.
    ASSERT_EQ(rows.size(), 6);
    const QDate fim(2024, 6, 30);
    // Must stay sorted by tax number, because entry i is compared with row i of a result ordered
    // by IMPOSTOID. The empty date in the last entry means that this tax is stored without an
    // assessment period.
    const struct {
        int id;
        double valor;
        QDate vencimento;
        QDate periodo;
    } expected[] = {
        {4, 150.10, QDate(2024, 7, 25), fim},    // the rule's date, not the guide's
        {6, 2500.00, QDate(2024, 7, 31), fim},
        {11, 980.55, QDate(2024, 7, 12), fim},   // the guide's date
        {14, 1234.56, QDate(2024, 7, 19), fim},
        {23, 12345.67, QDate(2024, 7, 19), fim}, // 20/07/2024 is a Saturday
        {27, 77.00, QDate(2024, 7, 9), QDate()},
    };
    for (size_t i = 0; i < std::size(expected); ++i) {
        // Adds the tax number to any failure inside the loop, since the loop index alone would not
        // tell which tax was wrong.
        SCOPED_TRACE(expected[i].id);
        EXPECT_EQ(rows[int(i)][0].toInt(), expected[i].id);
        EXPECT_DOUBLE_EQ(rows[int(i)][1].toDouble(), expected[i].valor);
        EXPECT_EQ(rows[int(i)][2].toDate(), expected[i].vencimento);
        EXPECT_EQ(rows[int(i)][3].toDate(), expected[i].periodo);
    }
    // Row 3 is the GPS, tax 14. Its base is the amount for other entities, 321.00, and not the
    // guide's 1234.56. The code 2100 on the next line comes from TEMISSAOIMPOSTO.
    EXPECT_DOUBLE_EQ(rows[3][4].toDouble(), 321.00);
    EXPECT_EQ(rows[3][5].toString(), QStringLiteral("2100"));
    // Row 4 is tax 23. Its note repeats the month with two digits and the amount in Brazilian
    // format, so 12345.67 becomes 12.345,67.
    EXPECT_EQ(rows[4][6].toString(), QStringLiteral(" /IRRF Sal.(06/2024):R$12.345,67"));
    // The limit of 240 includes the heading. Heading and carriage return take 29 characters, which
    // leaves room for 211 of the 300 from the guide.
    EXPECT_EQ(rows[5][6].toString().size(), 240);
    EXPECT_TRUE(rows[5][6].toString().startsWith(QStringLiteral("ICMS-Substituição Tributária\rxxx")));
    // One run for one company writes a single history entry. The month has no leading zero here,
    // unlike in the note above.
    EXPECT_EQ(LogTexts(QStringLiteral("frmImportarMovimento")),
              QStringList{QStringLiteral("Importa Movimentos Empresa: 15 | Ref.: 6/2024")});

    // the same month again changes nothing
    ImportaMovimento(6, 2024, QStringLiteral("15"));
    // The comparison includes the notes and amounts, so text appended twice or a sum added again
    // would fail here.
    EXPECT_EQ(Imported(), rows);
}

// Only company 15 is asked for, yet company 17 is imported as well, because the head office is
// marked for consolidation. Both CNPJs begin with 11222333 and go on with 0001 and 0002.
TEST_F(SciMovement, AConsolidatingHeadOfficeBringsItsBranchWhoseFiguresJoinItsOwn)
{
    Exec({QStringLiteral("update CLIENTE set CONSOLIDAR_MAT_FIL = 'S', TIPOPESSOA = 2 where ID = 901"),
          QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME, CNPJ_CPF, UF, CIDADE, IMPORTAR_DADOS) values "
                         "(903, '17', 'PADARIA FILIAL', '11222333000262', 'SP', 'SANTOS', '1')"),
          QStringLiteral("insert into CLIENTE_IMPOSTO (CLIENTEID, IMPOSTOID) values (903, 4)")});
    // the branch's own guide
    source_->Execute(QStringLiteral("insert into TDARFPADRAO (BDCODEMP, BDCHAVEDARF, BDREFERENCIA, BDDATAVCTO, BDVALOR, "
                                    "BDCODIMP) values (17, 11, '202406', '2024-07-25', 49.90, 34)"));
    const QStringList log = ImportaMovimento(6, 2024, QStringLiteral("15"));
    EXPECT_EQ(log.filter(QStringLiteral("Importando")),
              (QStringList{QStringLiteral("Importando empresa 15..."), QStringLiteral("Importando empresa 17...")}));
    // The branch comes after the head office and is subscribed to tax 4 only, so its PIS line ends
    // the log. Its guide has code 34 where the head office has 141, and both lead to the same tax.
    EXPECT_EQ(log.last(), QStringLiteral("        PIS=>[OK]"));
    // 150.10 of the head office and 49.90 of the branch make 200.00, stored once under client 901.
    // There is no row for client 903.
    EXPECT_EQ(Rows(QStringLiteral("select CLIENTEID, VALOR from IMPOSTO_DISPONIVEL where IMPOSTOID = 4")),
              (QList<QVariantList>{{901, 200.0}}));
}

TEST_F(SciMovement, PeriodChoiceGpsCodeAndAuthorisedTaxes)
{
    // only the GPS and the ICMS-ST read a part of the month
    QStringList log = ImportaMovimento(6, 2024, QStringLiteral("15"), 1);
    EXPECT_EQ(log.mid(2), (QStringList{"        GPS=>[OK]", "        ICMS Substituição Tributária=>[OK]"}));

    // a negative INSS amount is 0, and the code comes from the client's CEI
    log = ImportaMovimento(6, 2024, QStringLiteral("16"));
    EXPECT_EQ(log.mid(2), QStringList{"        GPS=>[OK]"});
    // The amount -10.00 is stored as 0, and with an amount of 0 the code 2100 from the source is
    // replaced. Client 902 has a CEI, so it becomes 2216.
    EXPECT_EQ(Rows(QStringLiteral("select VALOR, trim(CODIGO_SERVICO) from IMPOSTO_DISPONIVEL where CLIENTEID = 902")),
              (QList<QVariantList>{{0.0, QStringLiteral("2216")}}));
    // The same rule called directly: a zero amount without a CEI gives 2119, while an amount above
    // zero keeps 2100 even when there is a CEI.
    EXPECT_EQ(TdmImportacaoSCI::CodigoPagamentoGPS(Currency(), QStringLiteral("2100"), QString()), QStringLiteral("2119"));
    EXPECT_EQ(TdmImportacaoSCI::CodigoPagamentoGPS(Currency::FromDouble(1), QStringLiteral("2100"), QStringLiteral("1")),
              QStringLiteral("2100"));

    // an authorised row is never changed
    ImportaMovimento(6, 2024, QStringLiteral("15"));
    Exec({QStringLiteral("update IMPOSTO_DISPONIVEL set AUTORIZADO = '1', PROTOCOLOID = null where IMPOSTOID = 4"),
          QStringLiteral("update IMPOSTO_DISPONIVEL set AUTORIZADO = '1' where IMPOSTOID = 14")});
    // Every guide of company 15 now differs from what was imported, so an overwrite would show:
    // the PIS would fall from 150.10 to 1.00. Without this change an untouched row and a rewritten
    // one would look alike.
    source_->Execute(QStringLiteral("update TDARFPADRAO set BDVALOR = 1.00 where BDCODEMP = 15"));
    log = ImportaMovimento(6, 2024, QStringLiteral("15"));
    EXPECT_TRUE(log.contains(QStringLiteral("        [ERRO]PIS=>Este imposto já está autorizado.")));
    EXPECT_EQ(Scalar(QStringLiteral("select VALOR from IMPOSTO_DISPONIVEL where IMPOSTOID = 4")).toDouble(), 150.10);
}

// Unlike the client import, the monthly import does not let a connection failure reach the caller.
// It reports it in the log, and neither taxes nor a history entry are kept.
TEST_F(SciMovement, AFailingRunWritesTheProblemLineAndKeepsNothing)
{
    StoreOption(QStringLiteral("SCI_PATH"), source_->Folder() + QStringLiteral("/NAO_EXISTE.FDB"));
    const QStringList log = ImportaMovimento(6, 2024, QStringLiteral("15"));
    // The size is checked first because the next line reads log[1]. On failure the whole log is
    // printed.
    ASSERT_GE(log.size(), 2) << log.join('\n').toStdString();
    EXPECT_TRUE(log[1].startsWith(QStringLiteral("     Problema na Importação=>Não foi possível conectar")));
    EXPECT_TRUE(Imported().isEmpty());
    EXPECT_TRUE(LogTexts(QStringLiteral("frmImportarMovimento")).isEmpty());
}

} // namespace
} // namespace tarvix
