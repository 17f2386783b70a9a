// The GlanData and Alterdata importers against a real PostgreSQL server started for these tests
// (Alterdata also through psqlODBC with a DSN-less connection string), over a real office
// database.

#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "framework/library/orv_library.h"
#include "importers/alterdata/dm_importacao_alterdata.h"
#include "plugins/include/tarvix_import_plugin.h"
#include "importers/glandata/dm_importacao_glandata.h"
#include "registry/core/options.h"
#include "support/postgres_server.h"
#include "taxes/calendar/due_dates.h"
#include "tests/registry/support/registry_modules_fixture.h"

namespace tarvix {
namespace {

// Checks the GlanData and Alterdata importers against a PostgreSQL server that the tests start
// themselves, plus the text parsing they rest on. A case fills source tables, stores the options
// that lead to them, runs an importer and compares the office's tables and the run's log with
// figures worked out by hand or by the calendar. The shared fixture owns the server and empties
// the source tables before a case; its two subclasses add the options of their own system.
// Alterdata is run directly, through ODBC and as a loaded library that reports back through C
// callbacks.
const char *const kPsqlOdbc = "/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so";

// One server for every case of this file; each case writes its own rows.
test::PostgresServer *gPg = nullptr;

// Joins an office database with the PostgreSQL sources and holds the helpers that both importers'
// tests use. The server lives as long as a suite, the office's rows and the options are set for
// each case.
class PostgresImporters : public test::RegistryModulesTest {
protected:
    // googletest calls this once for each suite whose fixture inherits it, so PostgresImporters,
    // GlanData and Alterdata each get a server of their own, deleted before the next suite begins.
    // Tables are made here once; rows are the business of the cases.
    static void SetUpTestSuite()
    {
        gPg = new test::PostgresServer;
        // A failed start leaves gPg set, not null, so that SetUp can still ask it for the error
        // and fail each case with that text.
        if (!gPg->Start())
            return;
        // PostgreSQL refuses "create database" inside a transaction, and statements sent together
        // form one, so each database is created by a call of its own.
        gPg->Exec(QStringLiteral("create database glandata"));
        gPg->Exec(QStringLiteral("create database alterdata"));
        // The tables write the same month in two ways: competeinverte as year and month (202406),
        // competencia as month and year (062024). A row seeded in the wrong form is not found by
        // its reader, so look at the column before adding one.
        gPg->Exec(QStringLiteral(
                      "create table empresas (empresa integer, exercicio integer, municipio integer, cnpj varchar(20), "
                      "cpftitular varchar(20), inscrest varchar(20), inscrmun varchar(20), razaosocial varchar(50), "
                      "nomefantasia varchar(50), tipologradouro varchar(10), logradouro varchar(29), numero varchar(10), "
                      "complemento varchar(30), bairro varchar(40), estado char(2), cep varchar(9), telefone varchar(12), "
                      "ddd varchar(3), email varchar(60), homepage varchar(60), nometitular varchar(35), "
                      "rgtitular varchar(10), cnae varchar(20));"
                      "create table municipios (municipio integer, nome varchar(40));"
                      "create table acumulados (empresa integer, competeinverte varchar(6), valorpis numeric(15,2), "
                      "valorcofins numeric(15,2), vlrconsocial numeric(15,2), vlrimposimples numeric(15,2), "
                      "outrasirf numeric(15,2), vlrirretido numeric(15,2), valorirpj numeric(15,2));"
                      "create table deducoes (empresa integer, competencia varchar(6), pisretidocum numeric(15,2), "
                      "finretidocum numeric(15,2), csllretido numeric(15,2));"
                      "create table apuracaoimpostos (empresa integer, competencia varchar(6), irpjrecolher numeric(15,2));"
                      "create table guiasiss (empresa integer, competencia varchar(6), codservico varchar(12), "
                      "aliquotaiss numeric(7,2), valorpagariss numeric(15,2), valorbaseiss numeric(15,2));"
                      "create table guiasinss (empresa integer, competeinverte varchar(6), departamento integer, "
                      "vlrseguromes numeric(15,2), vlrempresames numeric(15,2), inssretido numeric(15,2), "
                      "vlrdeducoesmes numeric(15,2), vlrterceirosmes numeric(15,2));"
                      "create table empresacompetencias (empresa integer, competeinverte varchar(6), "
                      "codigopagtogps varchar(6), regimepagamento varchar(1));"
                      "create table encargosfolha (empresa integer, competencia varchar(6), "
                      "irfrecolherfuncionario numeric(15,2), irfrecolherprolabore numeric(15,2));"
                      "create table apontamentosempresa (empresa integer, competencia varchar(6), datapagtoir date);"
                      "create table giaicms (empresa integer, competeinverte varchar(6), vlricmsrecolher numeric(15,2));"
                      "create table outrosipi (empresa integer, competeinverte varchar(6), vlripirecolher03 numeric(15,2));"
                      "create table apuracaoimpostosinss (empresa integer, competencia varchar(6), darfinss varchar(6), "
                      "inssrecolher numeric(15,2));"),
                  QStringLiteral("glandata"));
        // PostgreSQL folds unquoted names to lower case, so CdEmpresa is stored as cdempresa. In
        // wguias a guide is two rows joined by idmovguias: mov has the company, the period and the
        // due date, while darf, gps or garesp has the code and the amounts.
        gPg->Exec(QStringLiteral(
                      "create schema wphd; create schema wguias;"
                      "create table wphd.empresa (CdEmpresa varchar(8), NrCGC varchar(20), NrInscrEstadual varchar(20), "
                      "NrInscrMunicipal varchar(20), NmEmpresa varchar(50), NmFantasia varchar(50), DsEndereco varchar(80), "
                      "endereco_complemento varchar(30), NmBairro varchar(40), NmCidade varchar(40), CdUF char(2), "
                      "NrCEP varchar(9), NrTelefone varchar(20), NrFax varchar(20), nmEmail varchar(60), CdCNAE varchar(20));"
                      "create table wguias.mov (idmovguias varchar(10), idempresa varchar(8), dtapuracaofinal date, "
                      "dtvencimento date, vlapagar numeric(15,2));"
                      "create table wguias.darf (idmovguias varchar(10), cdreceita varchar(6), vlprincipal numeric(15,2));"
                      "create table wguias.gps (idmovguias varchar(10), cdpagamento varchar(6), referencia varchar(7), "
                      "vlinss numeric(15,2), vlentidades numeric(15,2), vltotal numeric(15,2));"
                      "create table wguias.garesp (idmovguias varchar(10), cdreceita varchar(6), vltotal numeric(15,2));"),
                  QStringLiteral("alterdata"));
    }
    // Runs after the last case of each suite. The pointer is cleared with the server, so that
    // nothing can reach a deleted one between two suites.
    static void TearDownTestSuite()
    {
        delete gPg;
        gPg = nullptr;
    }
    void SetUp() override
    {
        // A fatal failure here makes googletest skip the body of the case, though TearDown still
        // runs. Both the port and the error text are checked, so a server that has a port but
        // reports an error fails too.
        ASSERT_TRUE(gPg->Port() > 0 && gPg->Error().isEmpty()) << gPg->Error().toStdString();
        test::RegistryModulesTest::SetUp();
        // The due dates written in the tests count on an empty list of holidays; a holiday on one
        // of those days would move it.
        DefineFeriados({});
        // every case starts from empty source tables
        gPg->Exec(QStringLiteral("do $$ declare t record; begin for t in select tablename from pg_tables where "
                                 "schemaname = 'public' loop execute 'delete from ' || t.tablename; end loop; end $$"),
                  QStringLiteral("glandata"));
        // These tables are named one by one, because the loop above covers just the public schema
        // of glandata. A new Alterdata table has to be added here, or its rows pass from one case
        // to the next.
        gPg->Exec(QStringLiteral("delete from wphd.empresa; delete from wguias.mov; delete from wguias.darf; "
                                 "delete from wguias.gps; delete from wguias.garesp"),
                  QStringLiteral("alterdata"));
    }
    void TearDown() override
    {
        // The reverse of SetUp: the calendar is released while the office of the base fixture
        // still stands.
        LiberaFeriados();
        test::RegistryModulesTest::TearDown();
    }
    // An option may be kept under several parameters or in another form than its plain value.
    // StoredOptionValues gives the pairs to store, and a test that wrote the plain value itself
    // could store something the importer does not read back.
    void StoreOption(const QString &name, const QString &value)
    {
        for (const auto &[parameter, stored] : StoredOptionValues(name, value))
            Store(parameter, stored);
    }
    // The assertion ends this helper, not the test that calls it: a statement that fails is
    // reported with the server's error, and the case goes on with the rows it has.
    void Source(const QString &database, const QString &sql)
    {
        ASSERT_TRUE(gPg->Exec(sql, database)) << gPg->Error().toStdString();
    }
    // Runs the client import of importer T. The module is freed on both paths and the exception
    // goes on with its own type, so that a caller can expect the failure or read its message.
    template <class T>
    void ImportaClientes()
    {
        T *importer = TClsDataModule::Create<T>(nullptr);
        try {
            importer->ImportaClientes();
        } catch (...) {
            importer->Free();
            throw;
        }
        importer->Free();
    }
    // Imports June 2024 for one client and gives back the log by lines. The first two lines name
    // the month and the company, which is why callers take mid(2) to see the taxes. An escolha of
    // 3 takes the whole month; with 1 just the GPS is read. The log belongs to this method, so its
    // text outlives the importer.
    template <class T>
    QStringList ImportaMovimento(const QString &codigo, int escolha = 3)
    {
        TInfoImportMov info;
        info.Mes = 6;
        info.Ano = 2024;
        info.Escolha = escolha;
        info.Individual = true;
        info.Codigo = codigo;
        QPlainTextEdit log;
        T *importer = TClsDataModule::Create<T>(nullptr);
        importer->ImportaMovimento(info, &log);
        importer->Free();
        return log.toPlainText().split(QLatin1Char('\n'));
    }
    // The client's taxes, due every month.
    void Taxes(int clienteId, const QList<int> &ids)
    {
        // The revenue code is made from the ID, R4 for tax 4, and the DARF rows of the Alterdata
        // tests refer to it. "Update or insert" lets a tax that the office already has be
        // rewritten instead of clashing on its ID. The twelve months set to '1' make it due in
        // June as in any other month.
        for (int id : ids) {
            Exec(QStringLiteral("update or insert into IMPOSTO (ID, TITULO, GRUPO, GUIA, CODIGO_RECEITA, MES1, MES2, MES3, "
                                "MES4, MES5, MES6, MES7, MES8, MES9, MES10, MES11, MES12) values (%1, 'IMPOSTO %1', 1, 1, "
                                "'R%1', '1', '1', '1', '1', '1', '1', '1', '1', '1', '1', '1', '1') matching (ID)")
                     .arg(id));
            Exec(QStringLiteral("insert into CLIENTE_IMPOSTO (CLIENTEID, IMPOSTOID) values (%1, %2)").arg(clienteId).arg(id));
        }
    }
    // The tests address these columns by position: 0 tax, 1 quota, 2 value, 3 due date, 4 period,
    // 5 withheld, 6 base, 7 service code, 8 interest, 9 note. Add new columns at the end. ORIGEM =
    // 'I' leaves out taxes that were not imported, and the coalesce lets an absent quota or
    // service code compare as an empty text.
    QList<QVariantList> Imported()
    {
        return Rows(QStringLiteral(
            "select IMPOSTOID, trim(coalesce(QUOTA, '')), VALOR, VENCIMENTO, PERIODO_APURACAO, RETIDO_FONTE, "
            "BASE_CALCULO, trim(coalesce(CODIGO_SERVICO, '')), VALOR_JUROS, OBS from IMPOSTO_DISPONIVEL "
            "where ORIGEM = 'I' order by IMPOSTOID, QUOTA"));
    }
    // The column order gives the keys of ExpectColumns, counted from 0: 4 is CNPJ_CPF, 13 is CEP,
    // 22 is CAE. The codes go into the SQL as they come, so the caller passes them quoted and
    // separated by commas.
    QList<QVariantList> ClientRows(const QString &codes)
    {
        return Rows(QStringLiteral("select CODIGO, NOME, FANTASIA, TIPOPESSOA, CNPJ_CPF, IE_RG, CCM, ENDERECO, NUMERO, "
                                   "COMPLEMENTO, BAIRRO, CIDADE, UF, CEP, trim(TEL_DDD), TEL, trim(FAX_DDD), FAX, EMAIL, "
                                   "PAGINA, RESP, RG_RESP, CAE from CLIENTE where CODIGO in (%1) order by CODIGO")
                        .arg(codes));
    }
};

// Compares just the columns listed in expected. A null, an empty text and a position beyond the
// row all read as "", so an expected "" does not tell them apart.
void ExpectColumns(const QVariantList &row, const QMap<int, QString> &expected)
{
    for (auto it = expected.begin(); it != expected.end(); ++it)
        EXPECT_EQ(row.value(it.key()).toString().trimmed(), it.value()) << "column " << it.key();
}

TEST_F(PostgresImporters, ServerAndPortOfGlanData)
{
    // The port falls back to PostgreSQL's 5432 when it is absent, empty or not a number. An empty
    // host is kept as it is: ":5433" gives "" and 5433.
    const struct {
        const char *text;
        const char *host;
        int port;
    } cases[] = {{"h", "h", 5432}, {"h:5433", "h", 5433}, {"h:", "h", 5432}, {"h:x", "h", 5432}, {":5433", "", 5433}};
    for (const auto &c : cases) {
        const TPostgreSQLSourceParams p = GlanDataServidor(QString::fromLatin1(c.text));
        EXPECT_EQ(p.Host, QString::fromLatin1(c.host)) << c.text;
        EXPECT_EQ(p.Port, c.port) << c.text;
    }
}

// Points the GlanData options at the suite's server. The base SetUp goes first because the options
// are stored in the office it opens.
class GlanData : public PostgresImporters {
protected:
    void SetUp() override
    {
        PostgresImporters::SetUp();
        // Server and port share one option in the form "host:port" that GlanDataServidor takes
        // apart; GLANDATA_PATH holds the name of the database.
        StoreOption(QStringLiteral("GLANDATA_SERVER"), gPg->Host() + QLatin1Char(':') + QString::number(gPg->Port()));
        StoreOption(QStringLiteral("GLANDATA_PATH"), QStringLiteral("glandata"));
        StoreOption(QStringLiteral("GLANDATA_USER"), gPg->User());
        StoreOption(QStringLiteral("GLANDATA_PASS"), gPg->Password());
    }
};

TEST_F(GlanData, ClientImportOfTheServersYear)
{
    // The year comes from the server's clock, as the import reads the companies of the server's
    // current year; a fixed year would make the test fail with the next one. Company 18 is a year
    // older and must be left out.
    Source(QStringLiteral("glandata"),
           QStringLiteral(
               "insert into municipios values (1, 'São Paulo');"
               "insert into empresas values (15, extract(year from current_date), 1, '11.222.333/0001-81', '', "
               "'110.042.490.114', '12345', 'Padaria São João', 'Pão & Cia', 'av.', 'paulista', '1000', 'sala 1', "
               "'bela vista', 'sp', '01310100', '3333-4444', '011', 'a@b.com', 'www.padaria.com.br', 'josé titular', "
               "'12.345-x', '4711302');"
               "insert into empresas values (16, extract(year from current_date), 1, '123.456.789-09', '987.654.321-00', "
               "'', '', 'ação & cia', '', 'rua', 'x', '', '', '', 'SP', '01310-100', '', '', '', '', '', '', '');"
               "insert into empresas values (17, extract(year from current_date), null, '', '', '', '', 'curto', '', "
               "'', '', '', '', '', '', '0131', '', '', '', '', '', '', '');"
               "insert into empresas values (18, extract(year from current_date) - 1, 1, '', '', '', '', 'outro ano', "
               "'', '', '', '', '', '', '', '', '', '', '', '', '', '', '');"));
    ImportaClientes<TdmImportacaoGlanData>();
    const auto rows = ClientRows(QStringLiteral("'15', '16', '17', '18'"));
    ASSERT_EQ(rows.size(), 3); // the company of another year is not read
    // Company 15 shows the conversions: capitals that keep their accents, street type and name
    // joined as "AV. PAULISTA", the document reduced to digits, 01310100 written as 01310-100, and
    // the town's name looked up in municipios by its number.
    ExpectColumns(rows[0], {{1, "PADARIA SÃO JOÃO"}, {2, "PÃO & CIA"}, {3, "2"}, {4, "11222333000181"},
                            {5, "110.042.490.114"}, {6, "12345"}, {7, "AV. PAULISTA"}, {8, "1000"}, {9, "SALA 1"},
                            {10, "BELA VISTA"}, {11, "SÃO PAULO"}, {12, "SP"}, {13, "01310-100"}, {14, "011"},
                            {15, "3333-4444"}, {18, "A@B.COM"}, {19, "WWW.PADARIA.COM.BR"}, {20, "JOSÉ TITULAR"},
                            {21, "12.345-X"}, {22, "4711302"}});
    // a CPF in cnpj: a person, the document from cpftitular; a postcode with its hyphen stays as it is
    ExpectColumns(rows[1], {{1, "AÇÃO & CIA"}, {3, "1"}, {4, "98765432100"}, {13, "01310-100"}});
    // A postcode of four digits is neither padded nor given a hyphen, and a company without a
    // municipio is still imported, with an empty town.
    ExpectColumns(rows[2], {{13, "0131"}, {11, ""}});

    // Importing the same source twice must leave every column of every client as it was, so the
    // whole table is compared and not a choice of columns.
    const auto before = Rows(QStringLiteral("select * from CLIENTE order by ID"));
    ImportaClientes<TdmImportacaoGlanData>();
    EXPECT_EQ(Rows(QStringLiteral("select * from CLIENTE order by ID")), before);

    // a wrong password fails the run and leaves the register as it was
    StoreOption(QStringLiteral("GLANDATA_PASS"), QStringLiteral("errada"));
    // The source is changed first, so that a run that read it in spite of the wrong password would
    // show as a changed name in the register.
    Source(QStringLiteral("glandata"), QStringLiteral("update empresas set razaosocial = 'mudou'"));
    EXPECT_THROW(ImportaClientes<TdmImportacaoGlanData>(), std::exception);
    EXPECT_EQ(Rows(QStringLiteral("select * from CLIENTE order by ID")), before);
}

TEST_F(GlanData, MonthsFiguresBecomeImportedTaxes)
{
    // The ISS group gives the client's ISS its due date: day 31 of the month after, with DIA_UTIL
    // 2, is expected below as 30/07/2024.
    Exec({QStringLiteral("insert into GRUPO_ISS (CODIGO_GRUPO_ISS, DESCRICAO, DIA_VENCIMENTO, MES_VENCIMENTO, DIA_UTIL) "
                         "values (7, 'ISS SP', 31, 1, 2)"),
          QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME, CNPJ_CPF, UF, CIDADE, UTILIZA_QUOTA, CODIGO_GRUPO_ISS, "
                         "IMPORTAR_DADOS) values (901, '15', 'PADARIA', '11222333000181', 'SP', 'SAO PAULO', '1', 7, '1')")});
    Taxes(901, {4, 6, 7, 13, 14, 21, 23});
    // The figures behind the expected rows: PIS 1000 - 100 = 900; CSLL 1500 less the quarter's 10
    // + 20 + 30 = 1440; ISS 100 + 50 = 150 on a base of 5000 + 2500 = 7500, with no row for
    // service 01.02, whose value is 0; GPS 100 + 200 + 30 - 400 = -70, stored as 0; anticipated
    // IRPJ 800 - 50 - 25 = 725. Company 99 and the GPS row of department 1 carry 9999.00, so that
    // reading either one would show at once.
    Source(QStringLiteral("glandata"),
           QStringLiteral(
               "insert into acumulados values (15, '202406', 1000.00, 0, 1500.00, 0, 50.00, 25.00, 800.00);"
               "insert into acumulados values (99, '202406', 9999.00, 9999.00, 9999.00, 0, 0, 0, 9999.00);"
               "insert into deducoes values (15, '042024', 0, 0, 10.00), (15, '052024', 0, 0, 20.00), "
               "(15, '062024', 100.00, 0, 30.00);"
               "insert into apuracaoimpostos values (15, '062024', 2000.00);"
               "insert into guiasiss values (15, '062024', '01.01', 2.00, 100.00, 5000.00), "
               "(15, '062024', '01.01', 2.00, 50.00, 2500.00), (15, '062024', '01.02', 5.00, 0, 0);"
               "insert into guiasinss values (15, '202406', null, 100.00, 200.00, 400.00, 0, 30.00), "
               "(15, '202406', 1, 9999.00, 0, 0, 0, 0);"
               "insert into empresacompetencias values (15, '202406', '2100', 'C');"
               "insert into encargosfolha values (15, '062024', 321.00, 0);"));
    const QStringList log = ImportaMovimento<TdmImportacaoGlanData>(QStringLiteral("15"));
    // The whole log is compared, so the order of the taxes counts too: it follows their IDs, 4, 6,
    // 7, 13, 14, 21 and 23.
    EXPECT_EQ(log, (QStringList{"ANO[2024] MES[6]", "Importando empresa 15...", "        PIS=>[OK]",
                                "        IRPJ Trimestral=>[OK]", "        ContrSoc Trimestral=>[OK]", "        ISS=>[OK]",
                                "        GPS=>[OK]", "        IRPJ Antecipado=>[OK]", "        IRRF S/ SALÁRIO=>[OK]"}));
    const auto rows = Imported();
    const QDate fim(2024, 6, 30);
    // IMPOSTOID, QUOTA, VALOR, VENCIMENTO, PERIODO, RETIDO, BASE, CODIGO_SERVICO, JUROS
    const QList<QVariantList> expected{
        {4, "", 900.0, QDate(2024, 7, 25), fim, 100.0, 0.0, "", 0.0},
        {6, "1", 1000.0, QDate(2024, 7, 31), fim, 0.0, 0.0, "", 0.0},
        {6, "2", 1000.0, QDate(2024, 8, 30), fim, 0.0, 0.0, "", 10.0}, // 31/08/2024 is a Saturday
        {7, "", 1440.0, QDate(2024, 7, 31), fim, 60.0, 0.0, "", 0.0},  // the quarter's withheld CSLL
        {13, "", 150.0, QDate(2024, 7, 30), fim, 0.0, 7500.0, "01.01", 0.0},
        {14, "", 0.0, QDate(2024, 7, 19), fim, 0.0, 30.0, "2119", 0.0}, // negative: 0, and the code without CEI
        {21, "", 725.0, QDate(2024, 7, 31), fim, 75.0, 0.0, "", 0.0},
        {23, "", 321.0, QDate(2024, 7, 19), fim, 0.0, 0.0, "", 0.0},
    };
    // The loops index rows by the positions of expected, so a different count has to end the test
    // here.
    ASSERT_EQ(rows.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        for (int c = 0; c < expected[i].size(); ++c) {
            SCOPED_TRACE(QStringLiteral("tax %1 column %2").arg(expected[i][0].toInt()).arg(c).toStdString());
            // The type of the expected value picks the comparison: numbers as doubles, dates as
            // dates, and the rest, the tax's ID included, as text. Write an amount as 900.0 and
            // not 900, or it is compared as text.
            if (expected[i][c].typeId() == QMetaType::Double)
                EXPECT_DOUBLE_EQ(rows[i][c].toDouble(), expected[i][c].toDouble());
            else if (expected[i][c].typeId() == QMetaType::QDate)
                EXPECT_EQ(rows[i][c].toDate(), expected[i][c].toDate());
            else
                EXPECT_EQ(rows[i][c].toString(), expected[i][c].toString());
        }
    // Row 6 is the anticipated IRPJ, as IRPJ's two quotas take rows 1 and 2. June falls in the
    // second quarter, hence the "2o Trimestre" of its note.
    EXPECT_EQ(rows[6][9].toString(), QStringLiteral("[Junho]-Antecipação do imposto do 2o Trimestre de 2024"));

    // the same month again changes nothing; only the GPS reads a part of the month
    ImportaMovimento<TdmImportacaoGlanData>(QStringLiteral("15"));
    // The ten columns of Imported are compared, the notes too; a second run that added rows
    // instead of replacing them would differ in their count.
    EXPECT_EQ(Imported(), rows);
    EXPECT_EQ(ImportaMovimento<TdmImportacaoGlanData>(QStringLiteral("15"), 1).mid(2), QStringList{"        GPS=>[OK]"});
}

// The readers the case above does not reach: COFINS, Simples, ICMS (by the client's ICMS group),
// monthly IPI, the anticipated CSLL, the IRRF on pro-labore and the two contributions on gross
// revenue (by their revenue codes), each from its own GlanData table and column.
TEST_F(GlanData, TheOtherReadersOfTheMonth)
{
    // The ICMS group plays the part that the ISS group has in the case above: day 31 with DIA_UTIL
    // 2 gives 30/07/2024 for tax 11.
    Exec({QStringLiteral("insert into GRUPO_CAE (CODIGO_GRUPO_CAE, DESCRICAO, DIA_VENCIMENTO, MES_VENCIMENTO, DIA_UTIL) "
                         "values (5, 'ICMS SP', 31, 1, 2)"),
          QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME, CNPJ_CPF, UF, CIDADE, CODIGO_GRUPO_CAE, IMPORTAR_DADOS) "
                         "values (901, '15', 'PADARIA', '11222333000181', 'SP', 'SAO PAULO', 5, '1')")});
    Taxes(901, {5, 10, 11, 12, 22, 24, 25, 26});
    // The May rows of 7777.00, the ICMS of company 16 and the payroll's 999.00 are there to be
    // passed over. Of the rest, COFINS is 3000 - 200 = 2800 and the anticipated CSLL 900 - 40 =
    // 860. Codes 2985 and 2991 separate taxes 25 and 26, which share one table.
    Source(QStringLiteral("glandata"),
           QStringLiteral(
               "insert into acumulados values (15, '202406', 0, 3000.00, 900.00, 450.00, 0, 0, 0);"
               "insert into acumulados values (15, '202405', 0, 7777.00, 7777.00, 7777.00, 0, 0, 0);"
               "insert into deducoes values (15, '062024', 0, 200.00, 40.00);"
               "insert into giaicms values (15, '202406', 1234.56), (16, '202406', 99.00);"
               "insert into outrosipi values (15, '202406', 77.70);"
               "insert into empresacompetencias values (15, '202406', '2100', 'C');"
               "insert into encargosfolha values (15, '062024', 999.00, 55.00);"
               "insert into apuracaoimpostosinss values (15, '062024', '2985', 111.11), (15, '062024', '2991', 222.22);"));
    const QStringList log = ImportaMovimento<TdmImportacaoGlanData>(QStringLiteral("15"));
    // The errors are looked for before the count of OK lines, so that a failure prints the log
    // with the tax that was refused.
    EXPECT_TRUE(log.filter(QStringLiteral("[ERRO]")).isEmpty()) << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(log.filter(QStringLiteral("=>[OK]")).size(), 8) << log.join(QLatin1Char('\n')).toStdString();
    // The calendar's functions depend on state and town, so these must match the client seeded
    // above. The expected dates come from the same functions that the importers' calendar offers:
    // this case checks which date a tax gets, not how the date is worked out.
    TInfoImportMov sp;
    sp.UF = QStringLiteral("SP");
    sp.Cidade = QStringLiteral("SAO PAULO");
    const QDate fim(2024, 6, 30);
    // IMPOSTOID, VALOR, VENCIMENTO, PERIODO, RETIDO
    const QList<QVariantList> expected{
        {5, 2800.0, VencimentoCOFINS(2024, 6, sp), fim, 200.0},
        {10, 450.0, VencimentoSimples(2024, 6, sp), fim, 0.0},
        {11, 1234.56, QDate(2024, 7, 30), QDate(), 0.0}, // the ICMS group's date, no period
        {12, 77.70, VencimentoIPIMensal(2024, 6, sp), fim, 0.0},
        {22, 860.0, VencimentoCSLLAntecipado(2024, 6, sp), fim, 40.0},
        {24, 55.0, VencimentoIRRFProLabore(2024, 6, sp, true), fim, 0.0},
        {25, 111.11, VencimentoContribuicaoReceitaBruta(2024, 6, sp), fim, 0.0},
        {26, 222.22, VencimentoContribuicaoReceitaBruta(2024, 6, sp), fim, 0.0},
    };
    const auto rows = Imported();
    ASSERT_EQ(rows.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i][0].toInt());
        EXPECT_EQ(rows[i][0].toInt(), expected[i][0].toInt());
        EXPECT_DOUBLE_EQ(rows[i][2].toDouble(), expected[i][1].toDouble());
        // Two invalid dates compare equal, so without this check a calendar that gave no date
        // would agree with a row that has none.
        EXPECT_TRUE(expected[i][2].toDate().isValid());
        EXPECT_EQ(rows[i][3].toDate(), expected[i][2].toDate());
        // Tax 11 is stored without a period: the null reads as an invalid date, which equals the
        // QDate() in its expected row.
        EXPECT_EQ(rows[i][4].toDate(), expected[i][3].toDate());
        EXPECT_DOUBLE_EQ(rows[i][5].toDouble(), expected[i][4].toDouble());
    }
}

// Adds the choice between the ways to reach an Alterdata database, and one month of guides that
// the movement tests and the library test share.
class Alterdata : public PostgresImporters {
protected:
    // Stores the options for one kind of source: 1 goes straight to PostgreSQL, 2 through ODBC,
    // and 0 is NexusDB, which the importer refuses. ALTERDATA_DIR changes its meaning with the
    // kind: the name of the database for 1, a whole connection string otherwise.
    void Kind(int banco)
    {
        StoreOption(QStringLiteral("ALTERDATA_BANCO"), QString::number(banco));
        StoreOption(QStringLiteral("ALTERDATA_USER"), gPg->User());
        StoreOption(QStringLiteral("ALTERDATA_PASS"), gPg->Password());
        if (banco == 1) {
            StoreOption(QStringLiteral("ALTERDATA_SERVER"), gPg->Host());
            StoreOption(QStringLiteral("ALTERDATA_PORT"), QString::number(gPg->Port()));
            StoreOption(QStringLiteral("ALTERDATA_DIR"), QStringLiteral("alterdata"));
        } else {
            // unixODBC looks for its settings where these variables point. The folder is empty, so
            // the machine's own drivers and data sources play no part, and the connection string
            // names the driver by the path of its file.
            qputenv("ODBCSYSINI", odbc_.path().toUtf8());
            qputenv("ODBCINI", odbc_.filePath(QStringLiteral("odbc.ini")).toUtf8());
            StoreOption(QStringLiteral("ALTERDATA_DIR"),
                        QStringLiteral("Driver={%1};Server=127.0.0.1;Port=%2;Database=alterdata")
                            .arg(QString::fromLatin1(kPsqlOdbc))
                            .arg(gPg->Port()));
        }
    }
    // Client 15 (outside São Paulo, quotas on) with PIS, COFINS, CSLL, ICMS and GPS, and its guides.
    void MovementFixture()
    {
        Exec(QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME, CNPJ_CPF, UF, CIDADE, UTILIZA_QUOTA, IMPORTAR_DADOS) "
                            "values (901, '15', 'PADARIA', '11222333000181', 'RJ', 'RIO DE JANEIRO', '1', '1')"));
        Taxes(901, {4, 5, 7, 11, 14});
        // A blank COD_REC_NOVO counts as none: PIS is still found by the tax's own code R4. COFINS
        // has 2172 there, and no guide carries R5, so it can be found by that client's code alone.
        Exec(QStringLiteral("update CLIENTE_IMPOSTO set COD_REC_NOVO = '  ' where IMPOSTOID = 4"));
        Exec(QStringLiteral("update CLIENTE_IMPOSTO set COD_REC_NOVO = '2172' where IMPOSTOID = 5"));
        // Guide 6 has PIS's code but is of May, and its 999.00 must not be read. Guide 2 has a mov
        // row and no amounts in any other table. Since vlapagar is 0 throughout, each expected
        // value has to come from darf, gps or garesp.
        Source(QStringLiteral("alterdata"),
               QStringLiteral(
                   "insert into wguias.mov values ('1', '15', '2024-06-30', '2024-07-25', 0), "
                   "('2', '15', '2024-06-30', '2024-07-26', 0), ('3', '15', '2024-06-30', '2024-07-25', 0), "
                   "('4', '15', '2024-06-30', '2024-07-19', 0), ('5', '15', '2024-06-30', '2024-07-12', 0), "
                   "('6', '15', '2024-05-31', '2024-06-25', 0), ('7', '15', '2024-06-30', '2024-07-31', 0);"
                   "insert into wguias.darf values ('1', 'R4', 150.10), ('6', 'R4', 999.00), ('3', '2172', 690.00), "
                   "('7', 'R7', 2500.00);"
                   "insert into wguias.gps values ('4', '2100', '06/2024', -5.00, 40.00, 35.00);"
                   "insert into wguias.garesp values ('5', '046-2', 980.55);"));
    }
    QTemporaryDir odbc_;
};

TEST_F(Alterdata, ClientImportOverPostgreSQLAndOdbc)
{
    // Three companies for three decisions: 15 has each field filled, 16 has a CPF and an address
    // without a number, 17 has a document of twelve digits and an address that ends in a comma.
    Source(QStringLiteral("alterdata"),
           QStringLiteral(
               "insert into wphd.empresa values ('15', '11.222.333/0001-81', '110', '12345', 'Padaria São João', "
               "'pão & cia', 'Av. Paulista , 1000 , fundos', 'sala 1', 'bela vista', 'são paulo', 'sp', '01310100', "
               "'(011) 3333-4444', '11 98765-4321', 'a@b.com', '4711302');"
               "insert into wphd.empresa values ('16', '123.456.789-09', '', '', 'José', '', 'Rua Sem Número', '', '', "
               "'', '', '', '3333-4444', '', '', '');"
               "insert into wphd.empresa values ('17', '123456789012', '', '', 'Doze', '', 'Rua Só Vírgula,', '', '', "
               "'', '', '', '', '', '', '');"));
    for (int banco : {1, 2}) {
        SCOPED_TRACE(banco);
        // The clients go before each kind, so that the second one has to insert them itself and
        // cannot pass on what the first one left.
        Exec(QStringLiteral("delete from CLIENTE where CODIGO in ('15', '16', '17')"));
        Kind(banco);
        ImportaClientes<TdmImportacaoAlterdata>();
        const auto rows = ClientRows(QStringLiteral("'15', '16', '17'"));
        ASSERT_EQ(rows.size(), 3);
        // The address is cut at its commas and trimmed, giving the street and 1000. The last eight
        // digits of a telephone are its number and those before them the area code: 11987654321
        // gives 119 and 87654321. Unlike GlanData's, the postcode gets no hyphen.
        ExpectColumns(rows[0], {{1, "PADARIA SÃO JOÃO"}, {2, "PÃO & CIA"}, {3, "2"}, {4, "11222333000181"},
                                {7, "AV. PAULISTA"}, {8, "1000"}, {11, "SÃO PAULO"}, {13, "01310100"}, {14, "11"},
                                {15, "33334444"}, {16, "119"}, {17, "87654321"}, {22, "4711302"}});
        // The digits decide the type of person: eleven, formatted or not, make 16 a person (1),
        // while the twelve of company 17 make it a company (2).
        ExpectColumns(rows[1], {{3, "1"}, {7, "RUA SEM NÚMERO"}, {8, ""}, {14, ""}, {15, "33334444"}});
        ExpectColumns(rows[2], {{3, "2"}, {7, "RUA SÓ VÍRGULA"}, {8, ""}});
        const auto before = Rows(QStringLiteral("select * from CLIENTE order by ID"));
        ImportaClientes<TdmImportacaoAlterdata>();
        EXPECT_EQ(Rows(QStringLiteral("select * from CLIENTE order by ID")), before);
    }

    // NexusDB: nothing can be read, and the user is told so
    Kind(0);
    // The text of the message matters here as well as the throw, so the exception is caught by
    // hand; ADD_FAILURE covers a run that ends without one.
    try {
        ImportaClientes<TdmImportacaoAlterdata>();
        ADD_FAILURE() << "kind 0 must refuse";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("NexusDB"))) << e.Message().toStdString();
    }
}

TEST_F(Alterdata, GuidesOfTheMonthOverBothKindsAndTheNexusDbRefusal)
{
    MovementFixture();
    const QDate fim(2024, 6, 30);
    for (int banco : {1, 2}) {
        SCOPED_TRACE(banco);
        // Both kinds start from an empty table, so the rows compared below are the work of the
        // current one.
        Exec(QStringLiteral("delete from IMPOSTO_DISPONIVEL"));
        Kind(banco);
        const QStringList log = ImportaMovimento<TdmImportacaoAlterdata>(QStringLiteral("15"));
        // the GARE of a client outside São Paulo is refused on PostgreSQL only
        EXPECT_EQ(log, (QStringList{"ANO[2024] MES[6]", "Importando empresa 15...", "        PIS=>[OK]",
                                    "        COFINS=>[OK]", "        ContrSoc Trimestral=>[OK]",
                                    banco == 1 ? "        [ERRO]ICMS=>Não existe registro para este imposto."
                                               : "        ICMS=>[OK]",
                                    "        GPS=>[OK]"}));
        // PIS has guide 1's 150.10, and CSLL's 2500.00 is split into two quotas of 1250.00. The
        // GPS has -5.00 in vlinss and is stored as 0, though the guide's total is 35.00.
        QList<QVariantList> expected{
            {4, "", 150.10, QDate(2024, 7, 25), fim},
            {5, "", 690.00, QDate(2024, 7, 25), fim},          // by the client's own receipt code
            {7, "1", 1250.00, QDate(2024, 7, 31), fim},        // the calendar's dates, not the DARF's
            {7, "2", 1250.00, QDate(2024, 8, 30), fim},
            {14, "", 0.0, QDate(2024, 7, 19), fim},
        };
        // Position 4 keeps the list in the order of Imported: ICMS (11) comes after the two quotas
        // of tax 7 and before the GPS (14).
        if (banco == 2)
            expected.insert(4, {11, "", 980.55, QDate(2024, 7, 12), QDate()});
        const auto rows = Imported();
        ASSERT_EQ(rows.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(rows[i][0].toInt(), expected[i][0].toInt());
            EXPECT_EQ(rows[i][1].toString(), expected[i][1].toString());
            EXPECT_DOUBLE_EQ(rows[i][2].toDouble(), expected[i][2].toDouble());
            EXPECT_EQ(rows[i][3].toDate(), expected[i][3].toDate());
            EXPECT_EQ(rows[i][4].toDate(), expected[i][4].toDate());
        }
        // the same month again changes nothing
        ImportaMovimento<TdmImportacaoAlterdata>(QStringLiteral("15"));
        // The second run uses the same kind, and replacing its own rows must give the same ten
        // columns.
        EXPECT_EQ(Imported(), rows);
    }

    // a missing PIS guide shows the statement; a code with a quote reads nothing and breaks nothing
    Source(QStringLiteral("alterdata"), QStringLiteral("delete from wguias.darf where cdreceita = 'R4'"));
    // The quote is doubled for this statement's SQL and single in the code given to the import
    // below. The kind is still 2 from the loop, so the statement in the log is the one sent
    // through ODBC.
    Exec(QStringLiteral("update CLIENTE set CODIGO = '15''x' where ID = 901"));
    QStringList log = ImportaMovimento<TdmImportacaoAlterdata>(QStringLiteral("15'x"));
    // value() gives an empty text for a line that is not there, so a log that is too short fails
    // the comparison instead of ending the program.
    EXPECT_EQ(log.value(2), QStringLiteral("        [ERRO]PIS=>Não existe registro para este imposto."));
    EXPECT_TRUE(log.value(3).startsWith(QStringLiteral("SQL: select wm.idmovguias")));

    // NexusDB: every due tax is refused; with a part of the month only the GPS line is written
    Kind(0);
    log = ImportaMovimento<TdmImportacaoAlterdata>(QStringLiteral("15'x"));
    const QString nexus = QStringLiteral("=>Base de Dados NexusDB não existe possibilidade de importação de impostos.");
    EXPECT_EQ(log.mid(2), (QStringList{"        [ERRO]PIS" + nexus, "        [ERRO]COFINS" + nexus,
                                       "        [ERRO]ContrSoc Trimestral" + nexus, "        [ERRO]ICMS" + nexus,
                                       "        [ERRO]GPS" + nexus}));
    // Dropping the first two lines leaves a single one, which shows that the four other taxes are
    // not even tried.
    EXPECT_EQ(ImportaMovimento<TdmImportacaoAlterdata>(QStringLiteral("15'x"), 1).mid(2),
              QStringList{"        [ERRO]GPS" + nexus});
}

// What a library call reports back to its host.
struct LibraryCallResult {
    // Filled by the three callbacks below through the context pointer of the call, so each call
    // can have a result of its own.
    QStringList log;
    QList<QMap<QString, QString>> rows;
};

// The callbacks have C linkage because the library takes them as plain function pointers. The
// context must be the address of a LibraryCallResult, as the cast does not check it.
extern "C" void VendrelTestLogClear(void *context) { static_cast<LibraryCallResult *>(context)->log.clear(); }
extern "C" void VendrelTestLogLine(void *context, const char *line)
{
    static_cast<LibraryCallResult *>(context)->log << QString::fromUtf8(line);
}
// Names and values are parallel arrays of count entries. They are copied into QStrings, so nothing
// points into the library's memory after it is released.
extern "C" void VendrelTestRow(void *context, const char *const *names, const char *const *values, int32_t count)
{
    QMap<QString, QString> row;
    for (int i = 0; i < count; ++i)
        row.insert(QString::fromUtf8(names[i]), QString::fromUtf8(values[i]));
    static_cast<LibraryCallResult *>(context)->rows << row;
}

// Drives the importer as a host program does: load the library, call an entry by its name, take
// the log and the rows through callbacks. Everything it needs comes in the call's options, so no
// Alterdata option is stored in the office here.
TEST_F(Alterdata, TheLibraryImportsFromPostgreSQLWithTheHostsValues)
{
    Source(QStringLiteral("alterdata"),
           QStringLiteral("insert into wphd.empresa values ('15', '11.222.333/0001-81', '', '', 'Padaria São João', '', "
                          "'Av. Paulista, 1000', '', '', '', 'RJ', '', '', '', '', ''), ('16', '', '', '', 'Outra', '', "
                          "'', '', '', '', '', '', '', '', '', '')"));
    // This seeds client 15 as PADARIA in the office before the first call, so the register import
    // changes that client and inserts company 16.
    MovementFixture();
    const QString folder = QStringLiteral(TARVIX_VENDREL_DIR);
    // The refusals at the end of the test change entries 0 (the office's database) and 3 (the
    // kind) by position, so keep the order. The list also owns the bytes that the options point
    // to.
    QList<QPair<QByteArray, QByteArray>> values{
        {"OFFICE_DATABASE", dbPath_.toUtf8()},
        {"OFFICE_USER", "SYSDBA"},
        {"OFFICE_PASSWORD", "masterkey"},
        {"ALTERDATA_BANCO", "1"},
        {"ALTERDATA_SERVER", gPg->Host().toUtf8()},
        {"ALTERDATA_DIR", "alterdata"},
        {"ALTERDATA_USER", gPg->User().toUtf8()},
        {"ALTERDATA_PASS", gPg->Password().toUtf8()},
        {"ALTERDATA_PORT", QByteArray::number(gPg->Port())},
    };
    const auto call = [&](const char *entry, LibraryCallResult &result, QString &error) {
        // Built again for each call: the entries are bare pointers into values, and changing a
        // value may move its bytes.
        std::vector<TarvixImportOption> options;
        for (const auto &[name, value] : values)
            options.push_back({name.constData(), value.constData()});
        // The buffer is the host's and starts with zeros, so it reads as an empty text when the
        // library writes no error, and it can still be read after the library is released.
        char text[1024] = {0};
        TarvixImportCall c{};
        // The structure starts zeroed and carries its own size, by which a library can tell the
        // layout that its host was built with.
        c.StructSize = sizeof(TarvixImportCall);
        c.UsuarioID = 1;
        c.ModuloID = 8;
        c.Info = {6, 2024, 3, 1, 0, "15", "RJ", "RIO DE JANEIRO", 0};
        c.Options = options.data();
        c.OptionCount = int32_t(options.size());
        c.Context = &result;
        c.LogClear = &VendrelTestLogClear;
        c.LogLine = &VendrelTestLogLine;
        c.ResultRow = &VendrelTestRow;
        c.ErrorText = text;
        c.ErrorTextSize = int32_t(sizeof(text));
        TOrvLibrary library(folder, QStringLiteral("libVendrel.so"));
        library.Load();
        // Both entries take the same call structure, so one function type serves for the clients
        // and for the movement. A result of 0 means success.
        const int32_t r = library.FindProc<TarvixImportMovementFunction>(QString::fromLatin1(entry), true)(&c);
        // The library is released before the results are looked at, so a check that passes does
        // not depend on its still being loaded.
        library.UnloadAll();
        error = QString::fromUtf8(text);
        return r;
    };

    // loaded, run and released twice in one process (the library stays mapped: -z nodelete)
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        LibraryCallResult clients;
        QString error;
        ASSERT_EQ(call("ImportarCliente", clients, error), 0) << error.toStdString();
        // the host's list has the clients the run changed: none the second time
        ASSERT_EQ(clients.rows.size(), round == 0 ? 2 : 0);
        if (round == 0) {
            EXPECT_EQ(clients.rows[0].value("CODIGO"), QStringLiteral("15"));
            EXPECT_EQ(clients.rows[0].value("NOME"), QStringLiteral("PADARIA SÃO JOÃO"));
        }
        // The street alone is stored here, the 1000 after the comma being the number. It must hold
        // in the second round too, when no client is reported as changed.
        EXPECT_EQ(Scalar(QStringLiteral("select ENDERECO from CLIENTE where CODIGO = '15'")).toString(),
                  QStringLiteral("AV. PAULISTA"));

        LibraryCallResult movement;
        ASSERT_EQ(call("ImportaAlterData_Movimento", movement, error), 0) << error.toStdString();
        EXPECT_EQ(movement.log.value(0), QStringLiteral("ANO[2024] MES[6]"));
        EXPECT_TRUE(movement.log.contains(QStringLiteral("        PIS=>[OK]"))) << movement.log.join('\n').toStdString();
        EXPECT_TRUE(movement.log.contains(QStringLiteral("        [ERRO]ICMS=>Não existe registro para este imposto.")));
        // PIS, COFINS, two quotas of CSLL and the GPS make five rows. ICMS is missing because a
        // GARE of a client in RJ is refused on PostgreSQL.
        ASSERT_EQ(movement.rows.size(), 5);
        EXPECT_EQ(movement.rows[0].value("IMPOSTO_ID"), QStringLiteral("4"));
        EXPECT_EQ(movement.rows[0].value("VENCIMENTO"), QStringLiteral("25/07/2024"));
        // Still five after the second round: the run replaces the month's rows, where adding them
        // would give ten.
        EXPECT_EQ(Scalar(QStringLiteral("select count(*) from IMPOSTO_DISPONIVEL where ORIGEM = 'I'")).toInt(), 5);
    }
    // the library writes its own user-log rows for what the first run changed (its log keeps
    // no empty text: the unchanged clients of the second run leave none)
    const QStringList audit = LogTexts(QStringLiteral("frmCadCliente"));
    // One text for each client that the first round touched: 15 modified, with its old and new
    // name, and then 16 inserted.
    ASSERT_EQ(audit.size(), 2) << audit.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(audit[0].startsWith(QStringLiteral("Modificado:(importação)|NOME:PADARIA>>PADARIA SÃO JOÃO|")))
        << audit[0].toStdString();
    EXPECT_EQ(audit[1], QStringLiteral("Registro Inserido.(importação)."));
    // and its own history row
    EXPECT_EQ(LogTexts(QStringLiteral("frmImportarMovimento")).value(0),
              QStringLiteral("Importa Movimentos Empresa: 15 | Ref.: 6/2024"));

    // another kind is refused and writes nothing; a missing office database is an error, not a crash
    values[3].second = "2";
    // Both refused calls share this result, as just their return codes and error texts are
    // checked.
    LibraryCallResult refused;
    QString error;
    EXPECT_NE(call("ImportarCliente", refused, error), 0);
    EXPECT_TRUE(error.contains(QStringLiteral("PostgreSQL"))) << error.toStdString();
    values[0].second = "/nao/existe.fdb";
    EXPECT_NE(call("ImportaAlterData_Movimento", refused, error), 0);
    // The message names the file that could not be opened, so that the host's user can tell which
    // setting is wrong.
    EXPECT_TRUE(error.contains(QStringLiteral("/nao/existe.fdb"))) << error.toStdString();
    // An error text may be shown or logged by the host, so it must not carry the source's
    // password.
    EXPECT_FALSE(error.contains(gPg->Password()));
}

// These functions turn text into text, so this is a plain TEST that starts neither a server nor an
// office.
TEST(AlterdataMapping, TelephonesAddressesAndConnectionStrings)
{
    // Of the digits, the last eight are the number and the rest the area code without its leading
    // zero: 01133334444 gives 11 and 33334444. With eight digits or fewer there is no area code,
    // so 1234567 stays whole.
    const struct {
        const char *text, *ddd, *numero;
    } phones[] = {{"(011) 3333-4444", "11", "33334444"}, {"3333-4444", "", "33334444"},
                  {"11 98765-4321", "119", "87654321"}, {"", "", ""}, {"1234567", "", "1234567"}};
    for (const auto &p : phones) {
        QString ddd, numero;
        SeparaTelefone(QString::fromUtf8(p.text), ddd, numero);
        EXPECT_EQ(ddd, QString::fromUtf8(p.ddd)) << p.text;
        EXPECT_EQ(numero, QString::fromUtf8(p.numero)) << p.text;
    }
    // The number is what stands between the first comma and the second; "fundos" after it is
    // dropped, and a comma with nothing behind it gives an empty number.
    const struct {
        const char *text, *endereco, *numero;
    } addresses[] = {{"Rua A, 10, fundos", "Rua A", "10"}, {"Rua A", "Rua A", ""}, {"Rua A,", "Rua A", ""}};
    for (const auto &a : addresses) {
        QString endereco, numero;
        SeparaEndereco(QString::fromUtf8(a.text), endereco, numero);
        EXPECT_EQ(endereco, QString::fromUtf8(a.endereco)) << a.text;
        EXPECT_EQ(numero, QString::fromUtf8(a.numero)) << a.text;
    }
    // Inside braces a semicolon belongs to the value and a doubled closing brace stands for one,
    // so {a;b}}c} is read as a;b}c.
    EXPECT_EQ(OdbcPairsFromString(QStringLiteral("Driver={SQL Server};Server=srv;Database={a;b}}c}")),
              (QList<QPair<QString, QString>>{{"Driver", "SQL Server"}, {"Server", "srv"}, {"Database", "a;b}c"}}));
    // A part without an equals sign and a brace that is not closed are errors, not pairs to be
    // skipped, so a mistyped connection string is reported instead of half used.
    EXPECT_THROW(OdbcPairsFromString(QStringLiteral("sem igual")), Exception);
    EXPECT_THROW(OdbcPairsFromString(QStringLiteral("Driver={aberto")), Exception);
}

} // namespace
} // namespace tarvix
