// The Prosoft importer against real peers: each Prosoft data source is a schema of one
// PostgreSQL database reached through psqlODBC (the data source's search path), so that the
// group database's tables and the qualified names between databases read as Prosoft has them;
// the Btrieve files are fixture files read through libRecbridge.so over the fixture engine.

#include <QDir>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "importers/core/btrieve/btrieve_fixture_engine.h"
#include "importers/core/btrieve/recbridge_channel.h"
#include "importers/prosoft/dm_importacao_prosoft.h"
#include "support/temp_dir.h"
#include "support/postgres_server.h"
#include "tests/importers/log_batches.h"
#include "tests/registry/support/registry_modules_fixture.h"

namespace tarvix {
namespace {

// The absolute path goes into the connection string as Driver, so the driver manager can load
// psqlODBC without an entry in odbcinst.ini.
const char *const kProsoftOdbcDriver = "/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so";

// One PostgreSQL server serves the whole suite, while the options, the folder and the two hooks
// are set again before each test. The connection hook turns a Prosoft data source name into a
// schema of that server, and the channel hook puts the fixture engine behind the Btrieve reads. A
// test seeds clients and files, runs an importer, and then compares the log, the tables and the
// audit texts.
class ProsoftImporterTest : public test::RegistryModulesTest {
protected:
    // A server that does not start, or a statement that fails, leaves ok_ false; SetUp then fails
    // each test with the server's error text.
    static void SetUpTestSuite()
    {
        odbcConfig_ = new QTemporaryDir; // no system or user data source takes part
        // The variables have to be set before the first ODBC connection. The odbc.ini named here
        // is never created, so the pairs given in SetUp must describe the whole connection.
        qputenv("ODBCSYSINI", odbcConfig_->path().toUtf8());
        qputenv("ODBCINI", odbcConfig_->filePath(QStringLiteral("odbc.ini")).toUtf8());
        pg_ = new test::PostgresServer;
        if (!pg_->Start())
            return;
        // CREATE DATABASE is a call of its own because PostgreSQL refuses it inside a transaction
        // block, and the rest must run in the new database. The rows are chosen for their edges:
        // client 1000 is mostly nulls, group 07 has no CNAE rows, and the guide table guia099924
        // carries the client 0999 and the year 24 in its name. Its April row of 999.00 must stay
        // out of a run for May.
        ok_ = pg_->Exec(QStringLiteral("create database prosoft")) &&
              pg_->Exec(QStringLiteral(
                            "create schema fproemp00; create schema fproemp07;"
                            "create table fproemp00.prg_empresa_btr (codigobtr varchar(4), cnpjcpf varchar(18), "
                            "  razsoc varchar(60), apelido varchar(40), inscest varchar(20), inscmun varchar(20), "
                            "  tipolograd varchar(10), logradouro varchar(60), numero varchar(10), complemento varchar(30), "
                            "  bairro varchar(40), municipio varchar(40), uf varchar(2), cep varchar(9), tel varchar(12), "
                            "  telddd varchar(3), fax varchar(12), faxddd varchar(3), email varchar(50), "
                            "  homepage varchar(50), rlegnome varchar(40));"
                            "create table fproemp00.prg_cnae2007 (id integer, codigo varchar(10));"
                            "create table fproemp00.prg_empresa_compl (codigo varchar(4), fk_cnae_id integer);"
                            "create table fproemp07.prg_empresa_btr (like fproemp00.prg_empresa_btr);"
                            "create table fproemp07.prg_cnae2007 (like fproemp00.prg_cnae2007);"
                            "create table fproemp07.prg_empresa_compl (like fproemp00.prg_empresa_compl);"
                            "insert into fproemp00.prg_empresa_btr values "
                            "  ('0999', '12.345.678/0001-95', 'Padaria São João ltda', 'padaria', '111.222', '3344', "
                            "   'Rua', 'das Flores', '10', 'sala 2', 'centro', 'São Paulo', 'sp', '1310100', '33334444', "
                            "   '11', '33335555', '11', 'contato@padaria.com.br', 'www.padaria.com.br', 'joão'),"
                            "  ('1000', '123.456.789-09', 'José da Silva', null, null, null, null, 'Av. Brasil', '5', "
                            "   null, null, 'Rio de Janeiro', 'RJ', null, null, null, null, null, null, null, null);"
                            "insert into fproemp00.prg_cnae2007 values (1, '6920601'), (2, '4721102');"
                            "insert into fproemp00.prg_empresa_compl values ('0999', 2);"
                            "insert into fproemp07.prg_empresa_btr (codigobtr, cnpjcpf, razsoc, uf) values "
                            "  ('0001', '98765432000198', 'Ótica Ângulo', 'MG');"
                            "create table fproemp00.guireceita (id integer, codigo varchar(20));"
                            "insert into fproemp00.guireceita values (1, '1401'), (2, '0107');"
                            "create schema fproemp000999;"
                            "create table fproemp000999.guia099924 (imporig integer, subper integer, refer date, "
                            "  vencto date, pend numeric(15,2), devido numeric(15,2), bascalc numeric(15,2), "
                            "  aliq numeric(7,4), fk_guir_id integer);"
                            "insert into fproemp000999.guia099924 values "
                            "  (1, 1, '2024-05-01', '2024-06-10', 0, 321.00, 0, 0, null),"
                            "  (1, 1, '2024-04-01', '2024-05-10', 0, 999.00, 0, 0, null),"
                            "  (8, 1, '2024-05-01', '2024-06-15', 0, 50.00, 1000.00, 5.0000, 1),"
                            "  (8, 1, '2024-05-01', '2024-06-15', 0, 20.00, 1000.00, 2.0000, 2);"),
                        QStringLiteral("prosoft"));
    }
    // The hooks are set through free functions and outlast the test objects, so both are emptied
    // here. The connection hook reads pg_ when it is called, so no importer may connect once the
    // server is deleted.
    static void TearDownTestSuite()
    {
        SetCanalBtrieveProsoft({});
        delete pg_;
        delete odbcConfig_;
        SetConexaoProsoft({});
    }
    void SetUp() override
    {
        // This check comes first because the lines below ask pg_ for its user and password. A
        // fatal failure in SetUp also keeps the test body from running.
        ASSERT_TRUE(ok_) << pg_->Error().toStdString();
        test::RegistryModulesTest::SetUp();
        // Drive F and a group code make the data source name: F with 00 gives FPROEMP00.
        Store(QStringLiteral("PROSOFT_DATABASE"), QStringLiteral("F"));
        Store(QStringLiteral("PROSOFT_EMP0"), QStringLiteral("00"));
        Store(QStringLiteral("PROSOFT_EMP1"), QStringLiteral("  ")); // a gap in the list of groups
        // This group comes after the blank entry, so client 070001 arrives only if the reader
        // passes over the gap instead of stopping at it.
        Store(QStringLiteral("PROSOFT_EMP2"), QStringLiteral("07"));
        Store(QStringLiteral("PROSOFT_USER"), pg_->User());
        Store(QStringLiteral("PROSOFT_PASS"), pg_->Password());
        // ConnSettings is SQL that the driver runs on connecting. For FPROEMP00 it sets the search
        // path to fproemp00, the schema's name as created, so that an unqualified prg_empresa_btr
        // is found in that group. The password is not among the pairs.
        SetConexaoProsoft([](const TImportProsoft &options, const QString &dsn) {
            return QList<QPair<QString, QString>>{
                {QStringLiteral("Driver"), QString::fromLatin1(kProsoftOdbcDriver)},
                {QStringLiteral("Server"), pg_->Host()},
                {QStringLiteral("Port"), QString::number(pg_->Port())},
                {QStringLiteral("Database"), QStringLiteral("prosoft")},
                {QStringLiteral("UID"), options.PROSOFT_USER},
                {QStringLiteral("ConnSettings"), QStringLiteral("set search_path to ") + dsn.toLower()}};
        });
        Store(QStringLiteral("PROSOFT_PASTA"), dir_.Path());
        // The engine is static so that it outlives the call of the hook and is still there while
        // the returned channel works over it.
        SetCanalBtrieveProsoft([] {
            static btrieve::FixtureEngine engine;
            return std::make_unique<TRecbridgeChannel>(engine, QStringLiteral(TARVIX_RECBRIDGE_DIR));
        });
    }
    // The client's file of `tipo` for 2024 with one record a month: `campos` are (position, text).
    void WriteBtrieve(const QString &tipo, const QList<QPair<int, QList<QPair<int, QByteArray>>>> &meses)
    {
        btrieve::FixtureFile file;
        // The length must cover the highest field a test writes: an 11-character amount at
        // position 769 ends at 779.
        file.recordLength = 800;
        // The file's one key is the two-character month at the start of the record, which is how a
        // reader finds its month.
        file.keys.push_back({{{1, 2, 0, btrieve::KeyString}}});
        for (const auto &[mes, campos] : meses) {
            std::string record(800, ' ');
            // Month 5 is stored as "05"; without the leading zero a search by the two-digit key
            // would miss it.
            record.replace(0, 2, QByteArray::number(mes).rightJustified(2, '0').toStdString());
            // Positions count from 1 and string offsets from 0, hence the minus one. As many
            // characters are replaced as are written, so the record stays 800 long as long as the
            // field ends by position 800.
            for (const auto &[posicao, texto] : campos)
                record.replace(size_t(posicao - 1), size_t(texto.size()), texto.toStdString());
            file.records.push_back(record);
        }
        // The group code is in the folder and the client's four digits are in the file name: tax
        // type PI of client 000999 is PROEMP00/IRJM2024/IRJPI0999.BTR.
        const QString folder = dir_.File(QStringLiteral("PROEMP00/IRJM2024"));
        QDir().mkpath(folder);
        // A fatal assertion leaves this helper alone, not the calling test, which would go on
        // without the file.
        ASSERT_TRUE(btrieve::WriteFixtureFile((folder + QStringLiteral("/IRJ") + tipo + QStringLiteral("0999.BTR")).toStdString(), file));
    }
    // Runs the import for one month of 2024 and returns the log line by line, so a test can
    // compare the whole course of a run. The default choice 3 lets the Prosoft readers run; choice
    // 1 does not.
    QStringList RunMovement(int mes = 5, int escolha = 3)
    {
        TInfoImportMov info;
        info.Mes = mes;
        info.Ano = 2024;
        info.Escolha = escolha;
        QPlainTextEdit log;
        // The batch check is attached before the import starts and evaluated after it ends, so it
        // sees the run from its first line.
        const test::LogBatches batches(&log);
        Importer()->ImportaMovimento(info, &log);
        batches.ExpectBatched();
        return log.toPlainText().split(QLatin1Char('\n'));
    }
    // Client 961 (000999, São Paulo, quotas) with taxes `impostos`, every month on.
    void ClienteComImpostos(const QList<int> &impostos)
    {
        QStringList months;
        for (int m = 1; m <= 12; ++m)
            months << QStringLiteral("MES%1 = '1'").arg(m);
        // The update has no where clause, so the twelve month flags go on for the whole table of
        // taxes. Client 962 carries the code without its group, 0999, and has tax 4; it is the
        // client that must get no log line and no amount.
        Exec({QStringLiteral("update IMPOSTO set ") + months.join(QStringLiteral(", ")),
              QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME, CNPJ_CPF, TIPOPESSOA, UF, CIDADE, UTILIZA_QUOTA) values "
                             "(961, '000999', 'PADARIA', '12345678000195', 2, 'SP', 'SAO PAULO', '1')"),
              QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME, CNPJ_CPF, TIPOPESSOA, UF, CIDADE) values "
                             "(962, '0999', 'CODIGO CURTO', '12345678000276', 2, 'SP', 'SAO PAULO')"),
              QStringLiteral("insert into CLIENTE_IMPOSTO (CLIENTEID, IMPOSTOID) values (962, 4)")});
        for (const int id : impostos)
            Exec(QStringLiteral("insert into CLIENTE_IMPOSTO (CLIENTEID, IMPOSTOID) values (961, %1)").arg(id));
    }
    // Stored as PROSOFT_PASTA and filled by WriteBtrieve. GoogleTest makes a new fixture object
    // per test, so a file written by one test is not found by the next.
    test::TempDir dir_;
    // Each call makes a new data module owned by the returned pointer, so a second import in the
    // same test starts without the state of the first.
    std::unique_ptr<TdmImportacaoProsoft> Importer()
    {
        return std::unique_ptr<TdmImportacaoProsoft>(TClsDataModule::Create<TdmImportacaoProsoft>(nullptr));
    }
    // Joins the values of a row with a bar so that a whole result can be compared as text. Values
    // are trimmed and a null becomes empty text, so null and blank look alike in the expected
    // lines.
    static QStringList Lines(const QList<QVariantList> &rows)
    {
        QStringList lines;
        for (const QVariantList &row : rows) {
            QStringList values;
            for (const QVariant &v : row)
                values << v.toString().trimmed();
            lines << values.join(QLatin1Char('|'));
        }
        return lines;
    }

    // Plain pointers, so that the server and the folder end in TearDownTestSuite and not with the
    // static objects at process exit.
    static inline test::PostgresServer *pg_ = nullptr;
    static inline QTemporaryDir *odbcConfig_ = nullptr;
    static inline bool ok_ = false;
};

TEST_F(ProsoftImporterTest, ClientImportReadsEveryGroupAndTouchesOnlyProsoftsColumns)
{
    // Client 1000 of group 00 already exists under its full code 001000, with values in columns
    // that Prosoft does not supply.
    Exec(QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME, OBSERVACOES, SIMPLES) values (951, '001000', 'ANTIGO', "
                        "'anotação do escritório', 'S')"));
    auto importer = Importer();
    importer->ImportaClientes();
    EXPECT_TRUE(importer->Importou);
    // The code is the group followed by the client: 07 and 0001 give 070001. Texts come out in
    // capitals and document numbers as bare digits; 14 digits go with TIPOPESSOA 2 and 11 with 1.
    // The CEP 1310100 is filled to 01310-100 and a null one becomes 00000-000. The CAE follows the
    // link row of client 0999 to CNAE id 2, which is 4721102.
    EXPECT_EQ(Lines(Rows(QStringLiteral(
                  "select CODIGO, NOME, FANTASIA, TIPOPESSOA, CNPJ_CPF, IE_RG, CCM, ENDERECO, NUMERO, COMPLEMENTO, BAIRRO, "
                  "CIDADE, UF, CEP, TEL_DDD, TEL, FAX_DDD, FAX, EMAIL, PAGINA, RESP, CAE from CLIENTE "
                  "where CODIGO in ('000999', '001000', '070001') order by CODIGO"))),
              (QStringList{
                  QStringLiteral("000999|PADARIA SÃO JOÃO LTDA|PADARIA|2|12345678000195|111.222|3344|RUA DAS FLORES|10|"
                                 "SALA 2|CENTRO|SÃO PAULO|SP|01310-100|11|33334444|11|33335555|CONTATO@PADARIA.COM.BR|"
                                 "WWW.PADARIA.COM.BR|JOÃO|4721102"),
                  QStringLiteral("001000|JOSÉ DA SILVA||1|12345678909|||AV. BRASIL|5|||RIO DE JANEIRO|RJ|00000-000||||||||"),
                  QStringLiteral("070001|ÓTICA ÂNGULO||2|98765432000198||||||||MG|00000-000||||||||")}));
    // the office's own columns of an existing client stay as they were
    EXPECT_EQ(Lines(Rows(QStringLiteral("select ID, OBSERVACOES, SIMPLES from CLIENTE where CODIGO = '001000'"))),
              QStringList{QStringLiteral("951|anotação do escritório|S")});
    const QStringList audits = LogTexts(QStringLiteral("frmCadCliente"));
    // Fatal, because the lines below index the list. The three entries are one per client, two
    // inserted and one modified.
    ASSERT_EQ(audits.size(), 3);
    EXPECT_EQ(audits.first(), QStringLiteral("Registro Inserido.(importação)."));
    EXPECT_TRUE(audits[1].startsWith(QStringLiteral("Modificado:(importação)|NOME:ANTIGO>>JOSÉ DA SILVA")))
        << audits[1].toStdString();

    // a second run changes nothing and says so
    Importer()->ImportaClientes();
    // Three clients in two runs make six entries, so an unchanged client is logged as well. The
    // count of clients stays at three because the second run finds them by their code.
    EXPECT_EQ(LogTexts(QStringLiteral("frmCadCliente")).size(), 6);
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from CLIENTE where CODIGO in ('000999', '001000', '070001')")).toInt(), 3);
}

TEST_F(ProsoftImporterTest, AGroupThatCannotBeReadRollsTheWholeImportBack)
{
    // PostgreSQL accepts a search path to a schema that does not exist, so it is the reading of
    // the tables that fails for this group and not the connecting.
    Store(QStringLiteral("PROSOFT_EMP3"), QStringLiteral("08")); // no such database
    auto importer = Importer();
    try {
        importer->ImportaClientes();
        FAIL() << "the import went through";
    } catch (const Exception &e) {
        // The error text may reach a user or a log, so the password of the connection must not be
        // in it.
        EXPECT_FALSE(e.Message().contains(pg_->Password()));
    }
    EXPECT_FALSE(importer->Importou);
    // Both clients belong to groups that can be read; finding neither shows that the groups are
    // not saved one by one.
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from CLIENTE where CODIGO in ('000999', '070001')")).toInt(), 0);
}

TEST_F(ProsoftImporterTest, DataSourceNamesComeFromOneDriveLetterAndAPlainCode)
{
    TImportProsoft o;
    // The drive may be typed in lower case with colon and backslash; the name keeps the letter
    // alone, as a capital.
    o.PROSOFT_DATABASE = QStringLiteral("f:\\");
    EXPECT_EQ(NomeFonteProsoft(o, QStringLiteral("00")), QStringLiteral("FPROEMP00"));
    EXPECT_EQ(NomeFonteProsoft(o, QStringLiteral("000999")), QStringLiteral("FPROEMP000999"));
    // The two codes accepted above have two and six digits. "00 999" has six characters but one is
    // a blank, and the last two carry signs that must not get into a data source name.
    for (const char *codigo : {"0", "000", "00 999", "00;x", "00'--"})
        EXPECT_THROW(NomeFonteProsoft(o, QString::fromLatin1(codigo)), Exception) << codigo;
    // The options are filled by position and the third member is PROSOFT_DATABASE, so a new member
    // placed before it would shift these cases.
    for (const char *drive : {"", "1", "/mnt/prosoft"})
        EXPECT_THROW(NomeFonteProsoft({QString(), QString(), QString::fromLatin1(drive)}, QStringLiteral("00")), Exception)
            << drive;
    const auto pares = ConexaoPervasive({QString(), QStringLiteral("servidor"), o.PROSOFT_DATABASE,
                                         QStringLiteral("Pervasive ODBC Client Interface"), QStringLiteral("master"),
                                         QStringLiteral("segredo")},
                                        QStringLiteral("FPROEMP00"));
    // The port is joined to the server's name with a dot: servidor becomes servidor.1583.
    EXPECT_TRUE(pares.contains({QStringLiteral("ServerName"), QStringLiteral("servidor.1583")}));
    EXPECT_TRUE(pares.contains({QStringLiteral("ServerDSN"), QStringLiteral("FPROEMP00")}));
    for (const auto &[key, value] : pares)
        EXPECT_NE(value, QStringLiteral("segredo")) << key.toStdString(); // the password is given at connect time only
}

TEST_F(ProsoftImporterTest, MovementReadsTheBtrieveFilesAndTheGuideTables)
{
    ClienteComImpostos({4, 6, 7, 10, 11, 12, 13, 21});
    // Amounts are digits with the last two as cents, so 98765 is 987.65. In the PJ file the
    // advance payment is read at position 329 and the quarterly amount at 769; May's 9999.99 there
    // must not show up in the result.
    WriteBtrieve(QStringLiteral("PI"), {{5, {{373, "0000000000098765"}}}});
    // IRPJ: only the quarter's last month counts; CSLL: the months found are summed
    WriteBtrieve(QStringLiteral("PJ"), {{5, {{329, "00000012345"}, {769, "00000999999"}}}, {6, {{769, "00000250000"}}}});
    // 600.00 for April and 900.00 for May give the expected 1500; June has no record, and that is
    // not an error.
    WriteBtrieve(QStringLiteral("CS"), {{4, {{186, "00000060000"}}}, {5, {{186, "00000090000"}}}});
    const QStringList log = RunMovement();
    const QString semSimples = dir_.File(QStringLiteral("PROEMP00/IRJM2024/IRJSI0999.BTR"));
    // The lines follow the tax ids. Simples has no file and IPI has no guide row, and neither
    // failure keeps the taxes after it from being read.
    EXPECT_EQ(log, (QStringList{QStringLiteral("ANO[2024] MES[5]"), QStringLiteral("Importando empresa 000999..."),
                                QStringLiteral("        PIS=>[OK]"), QStringLiteral("        IRPJ Trimestral=>[OK]"),
                                QStringLiteral("        ContrSoc Trimestral=>[OK]"),
                                QStringLiteral("        [ERRO]Simples=>Arquivo: ") + semSimples + QStringLiteral(" não existe."),
                                QStringLiteral("        ICMS=>[OK]"),
                                QStringLiteral("        [ERRO]IPI=>Não existe valores do imposto nessa data."),
                                QStringLiteral("        ISS=>[OK]"), QStringLiteral("        IRPJ Antecipado=>[OK]")}));
    // Taxes 10 and 12 failed and so have no row. ISS gives one row per guide, its service code
    // found through guireceita: id 2 is 0107 and id 1 is 1401. 30 June 2024 is a Sunday, so the
    // dates at the end of that month are expected on Friday the 28th.
    EXPECT_EQ(Lines(Rows(QStringLiteral(
                  "select IMPOSTOID, QUOTA, VALOR, VALOR_JUROS, BASE_CALCULO, ALIQUOTA, CODIGO_SERVICO, VENCIMENTO, "
                  "PERIODO_APURACAO, PAGAR_ATRASADO_ATE, OBS from IMPOSTO_DISPONIVEL where CLIENTEID = 961 and "
                  "ORIGEM = 'I' order by IMPOSTOID, QUOTA, CODIGO_SERVICO"))),
              (QStringList{
                  QStringLiteral("4||987.65|0|0|0||2024-06-25|2024-05-31||"),
                  // 2500.00 in two quotas, the second with 1% interest and the next month's due date
                  QStringLiteral("6|1|1250|0|0|0||2024-06-28|2024-05-31||"),
                  QStringLiteral("6|2|1250|12.5|0|0||2024-07-31|2024-05-31||"),
                  QStringLiteral("7||1500|0|0|0||2024-06-28|2024-05-31||"),
                  QStringLiteral("11||321|0|0|0||2024-06-10|2024-05-31||"),
                  QStringLiteral("13||20|0|1000|2|0107|2024-06-15|2024-05-31||"),
                  QStringLiteral("13||50|0|1000|5|1401|2024-06-15|2024-05-31||"),
                  QStringLiteral("21||123.45|0|0|0||2024-07-31|2024-06-30|2024-06-28|"
                                 "[Maio]-Antecipação do imposto do 2o Trimestre de 2024")}));
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from IMPOSTO_DISPONIVEL where CLIENTEID = 962")).toInt(), 0);
}

TEST_F(ProsoftImporterTest, ChoicesAndFailuresOfTheMovementRun)
{
    ClienteComImpostos({4, 21});
    // not the whole month: no Prosoft reader runs
    EXPECT_EQ(RunMovement(5, 1), (QStringList{QStringLiteral("ANO[2024] MES[5]"),
                                              QStringLiteral("Importando empresa 000999...")}));
    // a month without a record and a channel that cannot be made are the reader's errors
    WriteBtrieve(QStringLiteral("PI"), {{4, {{373, "1"}}}});
    // The hook throws in place of making a channel. PIS has its file and gets as far as the
    // channel, while the advance payment stops earlier at its missing file, so the two log lines
    // also fix the order of these checks.
    SetCanalBtrieveProsoft([]() -> std::unique_ptr<TRecbridgeChannel> { throw Exception(QStringLiteral("Sem Btrieve.")); });
    QStringList log = RunMovement();
    EXPECT_EQ(log.mid(2), (QStringList{QStringLiteral("        [ERRO]PIS=>Sem Btrieve."),
                                       QStringLiteral("        [ERRO]IRPJ Antecipado=>Arquivo: ") +
                                           dir_.File(QStringLiteral("PROEMP00/IRJM2024/IRJPJ0999.BTR")) +
                                           QStringLiteral(" não existe.")}));
    // Gives the rest of the test a working channel again. The file holds April alone, so the next
    // run opens it and finds no record for May.
    SetCanalBtrieveProsoft([] {
        static btrieve::FixtureEngine engine;
        return std::make_unique<TRecbridgeChannel>(engine, QStringLiteral(TARVIX_RECBRIDGE_DIR));
    });
    log = RunMovement();
    EXPECT_EQ(log.value(2), QStringLiteral("        [ERRO]PIS=>Registro do imposto não encontrado."));
    // a month out of range ends the run and saves nothing
    log = RunMovement(13);
    // Fatal, because the next line reads the second entry; no client line may follow the refused
    // month.
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log[1], QStringLiteral("     Problema na Importação=>Referência inválida: 13/2024."));
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from IMPOSTO_DISPONIVEL where CLIENTEID = 961")).toInt(), 0);
    // Four runs have been made and three audit entries are expected, so one run leaves none.
    EXPECT_TRUE(LogTexts(QStringLiteral("frmImportarMovimento")).size() == 3);
}

} // namespace
} // namespace tarvix
