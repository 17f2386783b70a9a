// The Domínio importer over a real PostgreSQL server standing in for the Domínio database
// (schema bethadba), reached through psqlODBC registered under the SQL Anywhere driver's name,
// with the ODBC configuration in a private folder.

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "importers/dominio/dominio_data_source.h"
#include "importers/dominio/dominio_employees.h"
#include "importers/dominio/odbc_config.h"
#include "platform/core/exceptions.h"
#include "support/postgres_server.h"
#include "support/unprivileged.h"
#include "tests/registry/support/registry_modules_fixture.h"

namespace tarvix {
namespace {

// Registered in these tests as the file of the SQL Anywhere driver, so the importer's own lookup
// leads to PostgreSQL. The path is that of Debian-style x86-64 systems.
const char *const kDominioPsqlOdbc = "/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so";

// The ODBC configuration of one test: ODBCSYSINI and ODBCINI in a private folder.
class OdbcFolder {
public:
    // unixODBC looks for odbcinst.ini and odbc.ini in the folder ODBCSYSINI names, and for the
    // user's data sources in the file ODBCINI names. The variables apply to the whole process and
    // stay set when this object is gone, so a test that uses ODBC needs a folder of its own first.
    explicit OdbcFolder(const QString &drivers)
    {
        WriteFile(QStringLiteral("odbcinst.ini"), drivers);
        qputenv("ODBCSYSINI", dir_.path().toUtf8());
        qputenv("ODBCINI", User().toUtf8());
    }
    // Just the path: the file does not exist until a data source or a test writes it.
    QString User() const { return dir_.filePath(QStringLiteral("user.ini")); }
    QString System() const { return dir_.filePath(QStringLiteral("odbc.ini")); }
    QString Path() const { return dir_.path(); }
    // Replaces the file's whole content. It returns nothing because ASSERT_TRUE can be used only
    // in a function without a result, and a failure there leaves this function, not the test that
    // called it.
    void WriteFile(const QString &name, const QString &text)
    {
        QFile file(dir_.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }
    // A missing file reads as an empty text, so a test can look for a section without checking
    // first that the file exists.
    static QString Read(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private:
    QTemporaryDir dir_;
};

// The section name is what the driver lookup searches for; the file behind it may be any driver,
// or may not exist.
QString Driver16(const QString &file) { return QStringLiteral("[SQL Anywhere 16]\nDriver=%1\n").arg(file); }

// Options for a data source called TARVIX plus the suffix. With `acesso` 2 the server is a name on
// the network, with other values it is the path of a database file. `escopo` 1 selects the user's
// file and 2 the computer's.
TImportDominio Options(const QString &sufixo, int acesso, int escopo)
{
    TImportDominio o;
    o.DOMINIO_SUFIXO = sufixo;
    o.DOMINIO_DSN = QStringLiteral("TARVIX") + sufixo;
    o.DOMINIO_TP_ASESSO = acesso;
    o.DOMINIO_SERVER = acesso == 2 ? QStringLiteral("srvdominio") : QStringLiteral("/dados/contabil.db");
    o.DOMINIO_DATABASE = QStringLiteral("contabil");
    o.DOMINIO_CONEXAO = escopo;
    return o;
}

// Runs the work and returns the message of its exception, or an empty text when it succeeds.
// Exceptions of other types pass through and fail the test.
QString Failure(const std::function<void()> &work)
{
    try {
        work();
    } catch (const Exception &e) {
        return e.Message();
    }
    return {};
}

// Covers both kinds of access and both scopes in two cases, then checks that a data source already
// present is left as it is.
TEST(DominioDataSource, WrittenOnceInTheScopesFileWithTheSpecifiedValues)
{
    OdbcFolder odbc(Driver16(QString::fromLatin1(kDominioPsqlOdbc)));
    // `expected` holds the start of the file, with %1 in the place of the driver's path. A remote
    // source names the engine and TCP/IP; a local one names the database file, and its Start is
    // empty because no engine is found for this driver.
    struct Case {
        const char *name;
        int acesso, escopo;
        const char *expected;
    } cases[] = {
        {"remote, user", 2, 1,
         "[TARVIXA]\nAutoStop=yes\nDatabaseName=contabil\nDriver=%1\nDescription=TARVIXA\nEngineName=srvdominio\n"
         "CommLinks=TCPIP{}\n"},
        {"local, computer", 1, 2,
         "[TARVIXA]\nAutoStop=yes\nDatabaseName=contabil\nDriver=%1\nDescription=TARVIXA\ntipoConexao=2\n"
         "DatabaseFile=/dados/contabil.db\nStart=\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = c.escopo == 1 ? odbc.User() : odbc.System();
        // The data source must be absent at this point, since an existing one is left alone and
        // the comparison would then prove nothing.
        QFile::remove(file);
        CriaDSNSQLAnywhere(Options(QStringLiteral("A"), c.acesso, c.escopo));
        const QString written = OdbcFolder::Read(file);
        EXPECT_TRUE(written.startsWith(QString::fromLatin1(c.expected).arg(QString::fromLatin1(kDominioPsqlOdbc))))
            << written.toStdString();
        // An existing data source is never changed, whatever the options say now.
        TImportDominio changed = Options(QStringLiteral("A"), c.acesso, c.escopo);
        // With another server in the options, a rewrite would change EngineName or DatabaseFile,
        // and the comparison of the whole file would show it.
        changed.DOMINIO_SERVER = QStringLiteral("outro");
        CriaDSNSQLAnywhere(changed);
        EXPECT_EQ(OdbcFolder::Read(file), written);
    }
    // The list of data sources, where the file has one, names the driver; an empty suffix still
    // gives "TARVIX".
    odbc.WriteFile(QStringLiteral("user.ini"), QStringLiteral("[ODBC Data Sources]\nOUTRA=x\n"));
    CriaDSNSQLAnywhere(Options(QString(), 2, 1));
    TOdbcConfig config;
    // Read through TOdbcConfig instead of as text, so the position of the entries in the file does
    // not matter here.
    EXPECT_EQ(config.Valor(TOdbcEscopo::Usuario, QStringLiteral("ODBC Data Sources"), QStringLiteral("TARVIX")),
              QStringLiteral("SQL Anywhere 16"));
    // Shows that the section itself was written too, and not just its entry in the list.
    EXPECT_EQ(config.Valor(TOdbcEscopo::Usuario, QStringLiteral("TARVIX"), QStringLiteral("EngineName")),
              QStringLiteral("srvdominio"));
    // A suffix that would change the ini file or a connection string is refused.
    EXPECT_TRUE(Failure([] { CriaDSNSQLAnywhere(Options(QStringLiteral("]"), 2, 1)); })
                    .startsWith(QStringLiteral("O nome da fonte de dados do Domínio \"TARVIX]\" é inválido")));
}

// The lookup gives the driver's registered name, its file and the command line that starts the
// local engine. The engine is sought in the installation folder the driver's path points to, so
// the test builds a small installation.
TEST(DominioDataSource, DriverLookupAndEngineStartLine)
{
    QTemporaryDir install;
    QDir(install.path()).mkpath(QStringLiteral("Bin32"));
    QDir(install.path()).mkpath(QStringLiteral("Bin64"));
    // This file is not created: its path is taken from odbcinst.ini as it stands there. The engine
    // programs, in contrast, have to exist to be chosen.
    const QString driver32 = install.filePath(QStringLiteral("Bin32/libdbodbc16.so"));
    // An empty file is enough, as the lookup tests for the engine's presence and does not run it.
    const auto touch = [](const QString &path) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    };
    touch(install.filePath(QStringLiteral("Bin32/dbeng16")));
    OdbcFolder odbc(Driver16(driver32));
    // With just the 32-bit engine present, the line names the one in the driver's own folder. The
    // path is in quotes so that a folder with spaces stays one argument.
    EXPECT_EQ(LocalizaDriverSQLAnywhere().LinhaInicio,
              QStringLiteral("\"%1\" -cl25M").arg(install.filePath(QStringLiteral("Bin32/dbeng16"))));
    // Once the 64-bit engine exists it is preferred, although the driver itself is still the
    // 32-bit one.
    touch(install.filePath(QStringLiteral("Bin64/dbeng16")));
    // Looks again instead of using the first result, which also shows that a change on disk is
    // seen by the next call.
    TDriverSQLAnywhere d = LocalizaDriverSQLAnywhere();
    EXPECT_EQ(d.Nome, QStringLiteral("SQL Anywhere 16"));
    EXPECT_EQ(d.Arquivo, driver32);
    EXPECT_EQ(d.LinhaInicio, QStringLiteral("\"%1\" -cl25M").arg(install.filePath(QStringLiteral("Bin64/dbeng16"))));

    // the 16 entry without its file: the 9.0 entry gives the file, the name stays 16
    odbc.WriteFile(QStringLiteral("odbcinst.ini"), QStringLiteral("[SQL Anywhere 16]\nDescription=x\n"
                                                                  "[Adaptive Server Anywhere 9.0]\nDriver=/opt/asa9/libdbodbc9.so\n"));
    // Name and file may thus come from different entries of odbcinst.ini.
    d = LocalizaDriverSQLAnywhere();
    EXPECT_EQ(d.Nome, QStringLiteral("SQL Anywhere 16"));
    EXPECT_EQ(d.Arquivo, QStringLiteral("/opt/asa9/libdbodbc9.so"));
    // Without an engine in reach the line is empty, not a command for a program that does not
    // exist.
    EXPECT_TRUE(d.LinhaInicio.isEmpty());
}

// In both refusals the message must say what is lacking and no data source may be left behind.
TEST(DominioDataSource, RefusedClearlyWithoutDriverOrRights)
{
    // The driver file is there but registered under its own name. The lookup goes by the
    // registered name, so for the importer SQL Anywhere is not installed.
    OdbcFolder odbc(QStringLiteral("[PostgreSQL]\nDriver=%1\n").arg(QString::fromLatin1(kDominioPsqlOdbc)));
    QString message = Failure([] { CriaDSNSQLAnywhere(Options(QStringLiteral("B"), 2, 1)); });
    EXPECT_TRUE(message.startsWith(QStringLiteral("O driver ODBC do SQL Anywhere não está instalado"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("\"SQL Anywhere 16\""))) << message.toStdString();
    // The refusal has to come before the first write, or a data source without a driver would
    // remain.
    EXPECT_FALSE(OdbcFolder::Read(odbc.User()).contains(QStringLiteral("TARVIXB")));

    // the computer's file belongs to root: an ordinary user may not write it
    odbc.WriteFile(QStringLiteral("odbcinst.ini"), Driver16(QString::fromLatin1(kDominioPsqlOdbc)));
    // A temporary folder is open to its owner alone. The other user must be able to read
    // odbcinst.ini, or the call would stop at the driver lookup and not reach the write that is
    // being tested; without the right to write, creating odbc.ini there fails.
    QFile::setPermissions(odbc.Path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                                           QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup);
    // Scope 2 is what leads to the computer's file. The message leaves the inner function through
    // the captured variable.
    test::AsUnprivilegedUser([&] { message = Failure([] { CriaDSNSQLAnywhere(Options(QStringLiteral("C"), 2, 2)); }); });
    EXPECT_TRUE(message.startsWith(QStringLiteral("Sem permissão para gravar a fonte de dados ODBC do computador em ") +
                                   odbc.System()))
        << message.toStdString();
    // No empty or partial file may be left, as a later call could take it for an existing
    // configuration.
    EXPECT_FALSE(QFile::exists(odbc.System()));
    // with the rights it is written
    CriaDSNSQLAnywhere(Options(QStringLiteral("C"), 2, 2));
    // The same options now succeed, so the refusal above came from the rights and not from the
    // values.
    EXPECT_TRUE(OdbcFolder::Read(odbc.System()).contains(QStringLiteral("[TARVIXC]")));
}

// ---- the importer over the stand-in database

const char *const kBethadba = R"(
create schema bethadba;
create table bethadba.gemunicipio (codigo_municipio integer, nome_municipio varchar(60));
create table bethadba.geempre (codi_emp integer, cgce_emp varchar(20), cpf_leg_emp varchar(20), iest_emp varchar(20),
  imun_emp varchar(20), razao_emp varchar(60), fantasia_emp varchar(60), tipo_end_emp varchar(5), ende_emp varchar(40),
  nume_emp varchar(10), comp_emp varchar(30), bair_emp varchar(40), cida_emp varchar(40), esta_emp varchar(2),
  cepe_emp varchar(10), fone_emp varchar(12), dddf_emp varchar(3), email_emp varchar(50), site_emp varchar(50),
  rleg_emp varchar(35), rg_resp_emp varchar(10), i_cnae20 varchar(20), codigo_municipio integer);
create table bethadba.fofiliais (codi_emp integer, tipo_insc integer, i_filiais integer, cgc varchar(20));
create table bethadba.foempregados (codi_emp integer, i_empregados integer, nome varchar(60));
create table bethadba.forescisoes (codi_emp integer, i_empregados integer, demissao date);
create table bethadba.efsdoimp (codi_emp integer, data_sim date, codi_imp integer, dvct_sim date, sdev_sim numeric(15,2));
create table bethadba.foguiainss (codi_emp integer, competencia date, vencimento date, valor_inss numeric(15,2),
  terceiros_guia numeric(15,2), multa numeric(15,2), total_guia numeric(15,2));
create table bethadba.focalcirrf (codi_emp integer, periodo_inicio date, periodo_fim date, codigo_rec varchar(6),
  valor numeric(15,2), vencimento date);
create table bethadba.foguia_inss_empresa_receita_bruta (codi_emp integer, competencia date, codigo_receita varchar(6),
  vencimento date, valor_total numeric(15,2));
create table bethadba.fovservicos (codi_emp integer, codigo_gps varchar(10));
insert into bethadba.gemunicipio values (3550308, 'São Paulo');
insert into bethadba.geempre values
  (101, '11.222.333/0001-81', '', '123.456', 'ccm1', 'Padaria Pão de Açúcar Ltda', 'Padaria', '33', 'das Flores', '10',
   'sala 2', 'Centro', 'x', 'sp', '01310-100', '3333-4444', '11', 'contato@padaria.com.br', 'www.padaria.com.br',
   'José da Silva', '12345', '1091-1/02', 3550308),
  (102, '11.222.333/0001-00', '123.456.789-09', '', '', 'Marcos Autônomo', '', '', 'Rua A', '1', '', '', 'Campinas',
   'SP', '13000000', '', '', '', '', '', '', '', null),
  (103, '987.654.321-00', '', '', '', 'Ana Prestadora', '', '90', 'Beco B', '', '', '', 'Santos', 'SP', '', '', '', '',
   '', '', '', '', null),
  (104, '', '', '', '', 'Empresa Zero', '', '0', 'Central', '', '', '', 'Jundiaí', 'SP', '', '', '', '', '', '', '',
   '', null);
insert into bethadba.fofiliais values (102, 3, 1, '11.111.11111/11'), (102, 3, 2, '22.222.22222/22'), (102, 1, 3, 'x');
insert into bethadba.foempregados values (7, 2, 'Beatriz'), (7, 1, 'Antonio'), (8, 1, 'Outra empresa');
insert into bethadba.forescisoes values (7, 2, '2024-03-15');
)";

// One PostgreSQL server serves the whole suite, while the application's database, the ODBC folder
// and the stored settings are new for each test. Data flows from the bethadba tables through the
// ODBC data source TARVIXT into the application's database, where the tests check it.
class DominioImporter : public test::RegistryModulesTest {
protected:
    // The rows loaded here are shared by the tests of the suite, so a test that needs other source
    // rows has to delete what is there before inserting its own.
    static void SetUpTestSuite()
    {
        pg_ = new test::PostgresServer;
        ASSERT_TRUE(pg_->Start()) << pg_->Error().toStdString();
        // PostgreSQL refuses to create a database inside a transaction block, so this is sent by
        // itself. The script then runs in the new database.
        ASSERT_TRUE(pg_->Exec(QStringLiteral("create database dominio")));
        // The script's companies stand for different rules: 101 has a valid CNPJ, 102 one with
        // wrong check digits, 103 an eleven-digit CPF in the same column and 104 no document. The
        // branch and employee rows come out of order or with a row of another kind, so a query
        // without its filter or its sorting gives a different result.
        ASSERT_TRUE(pg_->Exec(QString::fromUtf8(kBethadba), QStringLiteral("dominio"))) << pg_->Error().toStdString();
    }
    static void TearDownTestSuite()
    {
        delete pg_;
        pg_ = nullptr;
    }
    // The order matters: the base fixture for the stored settings, the ODBC folder before anything
    // is written to it, the settings before the module reads them, and the extra driver keys last.
    void SetUp() override
    {
        test::RegistryModulesTest::SetUp();
        odbc_ = std::make_unique<OdbcFolder>(Driver16(QString::fromLatin1(kDominioPsqlOdbc)));
        // The suffix makes the data source TARVIXT, the name used in the calls to Grava below.
        Store(QStringLiteral("DOMINIO_SUFIXO"), QStringLiteral("T"));
        Store(QStringLiteral("DOMINIO_TP_ASESSO"), QStringLiteral("2"));
        Store(QStringLiteral("DOMINIO_SERVER"), QStringLiteral("srvdominio"));
        Store(QStringLiteral("DOMINIO_DATABASE"), QStringLiteral("dominio"));
        Store(QStringLiteral("DOMINIO_USER"), pg_->User());
        Store(QStringLiteral("DOMINIO_PASS"), pg_->Password());
        // Scope 1 puts the data source in the user's file of the private folder.
        Store(QStringLiteral("DOMINIO_CONEXAO"), QStringLiteral("1"));
        // The data source the importer writes, completed with what psqlODBC needs to find the
        // stand-in server (an SQL Anywhere driver needs no more than the importer writes).
        TdmImportacaoDominio *module = TClsDataModule::Create<TdmImportacaoDominio>(nullptr);
        // Loads the stored settings into the module; the data source is made from them, so this
        // has to come first.
        module->ReadOptions();
        module->CriaDSNSQLAnywhere();
        module->Free();
        TOdbcConfig config;
        // These keys are added after the importer has written its section. Written earlier, they
        // would make the data source exist already, and the importer would then leave it without
        // its driver.
        config.Grava(TOdbcEscopo::Usuario, QStringLiteral("TARVIXT"), QStringLiteral("Servername"), pg_->Host());
        config.Grava(TOdbcEscopo::Usuario, QStringLiteral("TARVIXT"), QStringLiteral("Port"), QString::number(pg_->Port()));
        config.Grava(TOdbcEscopo::Usuario, QStringLiteral("TARVIXT"), QStringLiteral("Database"), QStringLiteral("dominio"));
    }
    void TearDown() override
    {
        odbc_.reset();
        test::RegistryModulesTest::TearDown();
    }
    // Runs a statement in the source database. A failure marks the test as failed but leaves just
    // this function, so the test itself goes on.
    static void Source(const QString &sql) { ASSERT_TRUE(pg_->Exec(sql, QStringLiteral("dominio"))) << pg_->Error().toStdString(); }

    // Static because it is made before the first test object exists and outlives them all.
    static test::PostgresServer *pg_;
    std::unique_ptr<OdbcFolder> odbc_;
};
test::PostgresServer *DominioImporter::pg_ = nullptr;

// Follows the order a caller has to keep: connect, set the company, open the query, read, close.
// Employee 2 was inserted before 1, and company 8 has an employee 1 of its own, so both the
// sorting and the filter are visible in the result.
TEST_F(DominioImporter, EmployeeQueryReadsACompanysEmployeesInNumberOrder)
{
    // The module is released by its Free method, so the pointer gets a deleter that calls it, even
    // if the test ends early.
    std::unique_ptr<TdmImportacaoDominio, void (*)(TdmImportacaoDominio *)> dominio(
        TClsDataModule::Create<TdmImportacaoDominio>(nullptr), [](TdmImportacaoDominio *m) { m->Free(); });
    dominio->AbreEmpregados();
    TSqlSourceQuery *q = dominio->FOEMPREGADOS();
    // AbreEmpregados prepares the query but does not open it, because the company is still to be
    // given.
    EXPECT_FALSE(q->Active());
    // The company is given as text although the column is an integer; the query has to accept it
    // in that form.
    q->Params().ParamByName(QStringLiteral("codi_emp")).SetAsString(QStringLiteral("7"));
    QStringList rows;
    // Employee 1 has no dismissal. The null date turns into an empty text, which leaves the space
    // at the end of "1 Antonio ".
    for (q->Open(); !q->Eof(); q->Next())
        rows << q->FieldByName(QStringLiteral("i_empregados"))->AsString() + QLatin1Char(' ') +
                    q->FieldByName(QStringLiteral("nome"))->AsString() + QLatin1Char(' ') +
                    q->FieldByName(QStringLiteral("demissao"))->AsDate().toString(QStringLiteral("dd/MM/yyyy"));
    EXPECT_EQ(rows, (QStringList{QStringLiteral("1 Antonio "), QStringLiteral("2 Beatriz 15/03/2024")}));
    // Closes the query but keeps the object, so `q` may still be asked for its state and used
    // again.
    dominio->FechaEmpregados();
    EXPECT_FALSE(q->Active());

    // A wrong password fails at the connection, names the source and leaves the module closed.
    Store(QStringLiteral("DOMINIO_PASS"), QStringLiteral("errada"));
    // Opening again reads the stored settings afresh, or the changed password would have no
    // effect.
    const QString message = Failure([&] { dominio->AbreEmpregados(); });
    EXPECT_TRUE(message.contains(QStringLiteral("Domínio"))) << message.toStdString();
    // Closing after a failed opening must be possible too, as a caller's clean-up does not know
    // how far the opening got.
    dominio->FechaEmpregados();
    EXPECT_FALSE(q->Active());
}

// Checks the mapping of companies to clients, both for new clients and for one already registered.
TEST_F(DominioImporter, ClientImportMapsEveryCompany)
{
    // This client has the code of company 102, so the import has to update it instead of adding a
    // second one. Its old CI and name are there to be replaced, its quota and release settings to
    // be kept.
    Exec(QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME, UTILIZA_QUOTA, CI, IMPORTAR_DADOS) values "
                        "(901, '102', 'ANTIGO', '1', 'CI ANTIGO', '0')"));
    TdmImportacaoDominio *module = TClsDataModule::Create<TdmImportacaoDominio>(nullptr);
    module->ImportaClientes();
    EXPECT_TRUE(module->Importou);
    module->Free();
    // Reads one client's columns in a fixed order. The checks below pick some by position: 6 is
    // the address, 10 the city and 20 to 22 are CI, UTILIZA_QUOTA and IMPORTAR_DADOS. A column
    // added in the middle shifts them.
    const auto row = [&](const QString &code) {
        return Rows(QStringLiteral("select TIPOPESSOA, CNPJ_CPF, IE_RG, CCM, NOME, FANTASIA, ENDERECO, NUMERO, "
                                   "COMPLEMENTO, BAIRRO, CIDADE, UF, CEP, TEL, TEL_DDD, EMAIL, PAGINA, RESP, RG_RESP, "
                                   "CAE, CI, UTILIZA_QUOTA, IMPORTAR_DADOS from CLIENTE where CODIGO = '%1'")
                        .arg(code))
            .value(0);
    };
    // A QVariant without a value stands for a column that is null in the database, which is not
    // the same as an empty text.
    const QVariant null;
    const auto s = [](const char *t) { return QVariant(QString::fromUtf8(t)); };
    // a valid CNPJ; the street type 33 and the municipality's name; every text upper-cased
    EXPECT_EQ(row(QStringLiteral("101")),
              (QVariantList{2, s("11222333000181"), s("123.456"), s("CCM1"), s("PADARIA PÃO DE AÇÚCAR LTDA"),
                            s("PADARIA"), s("RUA DAS FLORES"), s("10"), s("SALA 2"), s("CENTRO"), s("SÃO PAULO"),
                            s("SP"), s("01310100"), s("3333-4444"), s("11"), s("CONTATO@PADARIA.COM.BR"),
                            s("WWW.PADARIA.COM.BR"), s("JOSÉ DA SILVA"), s("12345"), s("1091-1/02"), null, null,
                            null})); // a new client is not released by the import
    // wrong check digits: a person with the representative's CPF and the last CEI; the existing
    // client keeps what the mapping does not name
    const QVariantList marcos = row(QStringLiteral("102"));
    // The CNPJ ending in 00 fails its check digits, so the CPF takes its place, reduced to its
    // digits.
    EXPECT_EQ(marcos.mid(0, 2), (QVariantList{1, s("12345678909")}));
    // The type is put before the street as stored, even where the street already begins with
    // "Rua".
    EXPECT_EQ(marcos[6], s("AVENIDA RUA A"));  // an empty street type is Avenida
    EXPECT_EQ(marcos[10], s("CAMPINAS"));       // no municipality: the company's city
    // Of this company's branches two have inscription type 3, and the later of them gives the CI.
    // The branch with the highest number has type 1 and is passed over.
    EXPECT_EQ(marcos.mid(20), (QVariantList{s("22.222.22222/22"), s("1"), s("0")}));
    // eleven digits: a person; the code 90 has no word
    const QVariantList ana = row(QStringLiteral("103"));
    EXPECT_EQ(ana.mid(0, 2), (QVariantList{1, s("98765432100")}));
    // An unknown code gives an empty word, but the space that would follow it stays in front of
    // the street.
    EXPECT_EQ(ana[6], s(" BECO B"));
    // The code 0 is treated like an empty one.
    EXPECT_EQ(row(QStringLiteral("104"))[6], s("AVENIDA CENTRAL"));
}

// Imports one month for two clients, with source rows chosen so that each rule for choosing,
// splitting or replacing an amount shows in the rows written.
TEST_F(DominioImporter, MovementImportReadsEachTaxOfTheMonth)
{
    // Client 802 has a CI and 801 has none, which decides the GPS code. Its company, 105, has no
    // row in geempre: the movement is found by the client's code alone.
    Exec({QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME, CNPJ_CPF, UF, CIDADE, UTILIZA_QUOTA, IMPORTAR_DADOS) "
                         "values (801, '101', 'PADARIA', '11222333000181', 'SP', 'SAO PAULO', '1', '1')"),
          QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME, CNPJ_CPF, UF, CIDADE, CI, IMPORTAR_DADOS) "
                         "values (802, '105', 'OFICINA', '11444777000161', 'SP', 'SANTOS', '123', '1')")});
    // The taxes due for client 801. IRRF, 23, has no rows in the source and must give a line in
    // the log but no amount.
    for (int tax : {4, 5, 6, 7, 11, 14, 23, 26})
        Exec(QStringLiteral("insert into CLIENTE_IMPOSTO (CLIENTEID, IMPOSTOID) values (801, %1)").arg(tax));
    Exec({QStringLiteral("insert into CLIENTE_IMPOSTO (CLIENTEID, IMPOSTOID) values (802, 14)"),
          QStringLiteral("insert into CLIENTE_IMPOSTO (CLIENTEID, IMPOSTOID) values (802, 11)")});
    // COFINS is already authorised: it is not replaced
    Exec(QStringLiteral("insert into IMPOSTO_DISPONIVEL (CLIENTEID, IMPOSTOID, MESREFERENCIA, ANOREFERENCIA, VALOR, "
                        "ORIGEM, AUTORIZADO) values (801, 5, 6, 2024, 9.99, 'I', '1')"));
    // Domínio numbers the taxes in its own way: its 7 is the IRPJ stored here as 6, and its 6 the
    // CSLL stored here as 7. Its 1 is the normal ICMS and 8 the rate difference, which is used for
    // company 101, where the normal one is 0, but not for 105, where it is 45.00. The May row and
    // the receipt code 2985 are there to be left out.
    Source(QStringLiteral(
        "delete from bethadba.efsdoimp; delete from bethadba.foguiainss; delete from bethadba.fovservicos;"
        "delete from bethadba.foguia_inss_empresa_receita_bruta;"
        "insert into bethadba.efsdoimp values (101, '2024-06-01', 4, '2024-07-25', 150.00),"
        " (101, '2024-06-01', 5, '2024-07-25', 400.00), (101, '2024-06-01', 7, '2024-07-31', 2000.00),"
        " (101, '2024-06-01', 6, '2024-07-31', 1999.99), (101, '2024-06-01', 1, '2024-07-20', 0),"
        " (101, '2024-06-01', 8, '2024-07-21', 321.00), (101, '2024-05-01', 4, '2024-06-25', 99.00),"
        " (105, '2024-06-01', 1, '2024-07-20', 45.00), (105, '2024-06-01', 8, '2024-07-21', 1.00);"
        "insert into bethadba.foguiainss values (101, '2024-06-01', '2024-07-19', -5.00, 12.34, 0, 0),"
        " (105, '2024-06-01', '2024-07-19', 0, 1.00, 0, 0);"
        "insert into bethadba.fovservicos values (101, '2100');"
        "insert into bethadba.foguia_inss_empresa_receita_bruta values (101, '2024-06-01', '2991', '2024-07-19', 77.00),"
        " (101, '2024-06-01', '2985', '2024-07-19', 55.00);"));

    TInfoImportMov info;
    info.Ano = 2024;
    info.Mes = 6;
    // Choice 3 reads all the taxes of the month; choice 1, used at the end, reads the GPS alone.
    info.Escolha = 3;
    QPlainTextEdit log;
    TdmImportacaoDominio *module = TClsDataModule::Create<TdmImportacaoDominio>(nullptr);
    module->ImportaMovimento(info, &log);
    module->Free();
    const QString text = log.toPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("=>Este imposto já está autorizado."))) << text.toStdString();
    // Comes from IRRF, which has no source row.
    EXPECT_TRUE(text.contains(QStringLiteral("=>Não existe registro para este imposto."))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Problema"))) << text.toStdString();
    // the ICMS line tells whether the rate difference stood in for a zero normal ICMS
    const QStringList lines = text.split(QLatin1Char('\n'));
    EXPECT_EQ(lines.filter(QStringLiteral("ICMS ")),
              (QStringList{QStringLiteral("        ICMS  Dif. de Aliq. =>[OK]"), QStringLiteral("        ICMS  =>[OK]")}))
        << text.toStdString();
    // IRPJ of 2000.00 in two quotas (the second with interest), CSLL of 1999.99 whole; the ICMS
    // of a rate difference; the GPS of a negative amount as 0 and, being 0, the code from the
    // client's CI (2119 without, 2216 with) rather than Domínio's 2100
    const auto s = [](const char *t) { return QVariant(QString::fromUtf8(t)); };
    // The condition leaves out the COFINS inserted beforehand. "Is distinct from" is needed
    // because a row not yet authorised may hold null there, and a plain <> would drop it. The
    // 2,000.00 become two quotas of 1,000.00, the second with 10.00 of interest, while 1,999.99
    // stays in one row without a quota.
    EXPECT_EQ(Rows(QStringLiteral("select CLIENTEID, IMPOSTOID, VALOR, trim(coalesce(QUOTA, '')), coalesce(VALOR_JUROS, 0), "
                                  "coalesce(CODIGO_SERVICO, ''), coalesce(BASE_CALCULO, 0), coalesce(OBS, '') from "
                                  "IMPOSTO_DISPONIVEL where ORIGEM = 'I' and AUTORIZADO is distinct from '1' order by "
                                  "CLIENTEID, IMPOSTOID, QUOTA")),
              (QList<QVariantList>{{801, 4, 150.0, s(""), 0.0, s(""), 0.0, s("")},
                                   {801, 6, 1000.0, s("1"), 0.0, s(""), 0.0, s("")},
                                   {801, 6, 1000.0, s("2"), 10.0, s(""), 0.0, s("")},
                                   {801, 7, 1999.99, s(""), 0.0, s(""), 0.0, s("")},
                                   {801, 11, 321.0, s(""), 0.0, s(""), 0.0, s("")},
                                   {801, 14, 0.0, s(""), 0.0, s("2119"), 12.34, s("")},
                                   {801, 26, 77.0, s(""), 0.0, s(""), 0.0, s("Contr. Prev. S/Rec. Bruta Indústria")},
                                   {802, 11, 45.0, s(""), 0.0, s(""), 0.0, s("")},
                                   {802, 14, 0.0, s(""), 0.0, s("2216"), 1.0, s("")}}));
    // the authorised COFINS is untouched
    EXPECT_EQ(Scalar(QStringLiteral("select VALOR from IMPOSTO_DISPONIVEL where IMPOSTOID = 5")).toDouble(), 9.99);

    // A part of the month reads the GPS only.
    Exec(QStringLiteral("delete from IMPOSTO_DISPONIVEL where AUTORIZADO is distinct from '1'"));
    info.Escolha = 1;
    // A new module starts without any state left from the first import; the log is the same one
    // and keeps growing.
    module = TClsDataModule::Create<TdmImportacaoDominio>(nullptr);
    module->ImportaMovimento(info, &log);
    module->Free();
    // The list joins the distinct taxes of both clients, so "14" by itself shows that nothing else
    // was written for either.
    EXPECT_EQ(Scalar(QStringLiteral("select list(distinct IMPOSTOID) from IMPOSTO_DISPONIVEL where AUTORIZADO is "
                                    "distinct from '1'")).toString(),
              QStringLiteral("14"));
}

} // namespace
} // namespace tarvix
