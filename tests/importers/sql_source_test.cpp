// The SQL source layers against real peers: a PostgreSQL server started by the test (through
// QPSQL and through psqlODBC with a DSN-less string) and an embedded Firebird file.

#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "framework/data/cm_query.h"
#include "framework/data/orv_ib_database.h"
#include "framework/data/orv_ib_transaction.h"
#include "importers/core/sources/firebird_source.h"
#include "importers/core/sources/sql_source.h"
#include "platform/core/currency.h"
#include "platform/core/exceptions.h"
#include "support/fb_temp_database.h"
#include "support/postgres_server.h"

using namespace tarvix;

namespace {

// Checks that the importers' SQL source classes give the same answers whichever driver sits below
// them. One helper fills a PostgreSQL database, another runs the same query and checks on any open
// connection, and a third turns a failed open into its message so that tests can look for a leaked
// password. Further tests cover the quoting of ODBC strings, a Firebird source with its own
// transaction, and ODBC through SQLite. The ODBC tests need the driver libraries at fixed Linux
// paths and redirect the ODBC settings before they connect.
const char *const kPsqlOdbcDriver = "/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so";

// A source system's database: companies with the column types importers read.
void CreateSourceDatabase(test::PostgresServer &pg)
{
    // PostgreSQL refuses to create a database inside a transaction block, so this is a call of its
    // own. The tables then go into the new database, named in the second argument below. A failed
    // ASSERT leaves only this helper, not the calling test.
    ASSERT_TRUE(pg.Exec(QStringLiteral("create database glandata"))) << pg.Error().toStdString();
    ASSERT_TRUE(pg.Exec(QStringLiteral(
                            "create table empresa (codigo varchar(6), nome varchar(60), valor numeric(15,2), "
                            "aliq numeric(7,4), inicio date, ativo boolean, qtde integer, grande bigint);"
                            "insert into empresa values ('000123', 'Padaria São João', 1234.56, 0.0325, '2024-01-31', "
                            "true, 42, 9000000000), ('000124', 'Ótica Ângulo', -0.05, null, null, false, null, null);"),
                        QStringLiteral("glandata")))
        << pg.Error().toStdString();
}

// The query every back end must answer alike: a bound value, a cast and a literal with a colon.
void ExpectCompanies(TSqlSourceConnection &source)
{
    TSqlSourceQuery q;
    q.SetConnection(&source);
    // Three uses of the colon meet here: a parameter, a cast and plain text inside quotes. Only
    // :CODIGO may count as a parameter, which the check for exactly one confirms.
    q.SetSQL(QStringLiteral("select codigo, nome, valor, aliq, inicio, ativo, qtde, grande, 'a:b' as lit, "
                            "qtde::text as qtde_texto from empresa where codigo >= :CODIGO order by codigo"));
    ASSERT_EQ(q.Params().Count(), 1);
    // The name is given in lower case although the statement has :CODIGO, so parameters must be
    // found regardless of case. The fields below are read in upper case from columns named in
    // lower case.
    q.Params().ParamByName(QStringLiteral("codigo")).SetAsString(QStringLiteral("000123"));
    q.Open();
    EXPECT_EQ(q.RecordCount(), 2);
    q.First();
    EXPECT_EQ(q.FieldByName(QStringLiteral("CODIGO"))->AsString(), QStringLiteral("000123"));
    EXPECT_EQ(q.FieldByName(QStringLiteral("NOME"))->AsString(), QStringLiteral("Padaria São João"));
    // Currency keeps four decimals as a whole number: 1234.56 is 12345600, the rate 0.0325 is 325,
    // and -0.05 in the second row is -500.
    EXPECT_EQ(q.FieldByName(QStringLiteral("VALOR"))->AsCurrency(), Currency::FromRaw(12345600));
    EXPECT_EQ(q.FieldByName(QStringLiteral("ALIQ"))->AsCurrency(), Currency::FromRaw(325));
    EXPECT_EQ(q.FieldByName(QStringLiteral("INICIO"))->AsDateTime().date(), QDate(2024, 1, 31));
    EXPECT_TRUE(q.FieldByName(QStringLiteral("ATIVO"))->AsBoolean());
    EXPECT_EQ(q.FieldByName(QStringLiteral("QTDE"))->AsInteger(), 42);
    // Nine billion does not fit in 32 bits, so a driver or field that narrows the value would fail
    // here.
    EXPECT_EQ(q.FieldByName(QStringLiteral("GRANDE"))->AsLargeInt(), Q_INT64_C(9000000000));
    EXPECT_EQ(q.FieldByName(QStringLiteral("LIT"))->AsString(), QStringLiteral("a:b"));
    EXPECT_EQ(q.FieldByName(QStringLiteral("QTDE_TEXTO"))->AsString(), QStringLiteral("42"));
    q.Next();
    EXPECT_EQ(q.FieldByName(QStringLiteral("NOME"))->AsString(), QStringLiteral("Ótica Ângulo"));
    EXPECT_EQ(q.FieldByName(QStringLiteral("VALOR"))->AsCurrency(), Currency::FromRaw(-500));
    // A null must stay recognisable as null and not turn into a zero or a default date.
    EXPECT_TRUE(q.FieldByName(QStringLiteral("ALIQ"))->IsNull());
    EXPECT_TRUE(q.FieldByName(QStringLiteral("INICIO"))->IsNull());

    // A value never changes the statement.
    q.Close();
    // Taken as text, the value sorts after both codes and finds nothing. Pasted into the
    // statement, its condition '1'='1' would return every row.
    q.Params().ParamByName(QStringLiteral("CODIGO")).SetAsString(QStringLiteral("z' or '1'='1"));
    q.Open();
    EXPECT_TRUE(q.IsEmpty());
}

// Returns the message of the failed open, or an empty string when nothing was thrown. A check that
// the password is absent also passes on an empty string, so each one needs a check for expected
// text beside it. Exceptions of other types pass through and fail the test.
QString OpenFailure(const std::function<void()> &open)
{
    try {
        open();
    } catch (const Exception &error) {
        return error.Message();
    }
    return {};
}

} // namespace

// Each driver gets a block of its own, so the first connection is gone before the second is opened
// on the same data. The refusals come last and share one connection object, which must remain
// usable after a failed attempt.
TEST(SqlSources, PostgreSQLAndOdbcAgainstARealServer)
{
    test::PostgresServer pg;
    ASSERT_TRUE(pg.Start()) << pg.Error().toStdString();
    CreateSourceDatabase(pg);

    {
        SCOPED_TRACE("QPSQL");
        TSqlSourceConnection source(QStringLiteral("GlanData"));
        source.OpenPostgreSQL({pg.Host(), pg.Port(), QStringLiteral("glandata"), pg.User()}, pg.Password());
        EXPECT_TRUE(source.Connected());
        ExpectCompanies(source);
    }
    {
        SCOPED_TRACE("ODBC");
        QTemporaryDir odbcConfig; // no system or user data source takes part
        // These variables apply to the whole process and have to be set before the ODBC connection
        // is opened. The temporary folder is declared before the connection and so outlives it.
        qputenv("ODBCSYSINI", odbcConfig.path().toUtf8());
        qputenv("ODBCINI", odbcConfig.filePath(QStringLiteral("odbc.ini")).toUtf8());
        TSqlSourceConnection source(QStringLiteral("Domínio"));
        // The password is a separate argument, because a PWD among the pairs is refused, as the
        // last check of this test shows.
        source.OpenOdbc({{QStringLiteral("Driver"), QString::fromLatin1(kPsqlOdbcDriver)},
                         {QStringLiteral("Server"), pg.Host()},
                         {QStringLiteral("Port"), QString::number(pg.Port())},
                         {QStringLiteral("Database"), QStringLiteral("glandata")},
                         {QStringLiteral("UID"), pg.User()}},
                        pg.Password()); // holds ';', '{', '}' and '=': only quoting lets it through
        ExpectCompanies(source);
    }

    // Refusals: a wrong password names the source and never shows the password; the password
    // never rides in the connection pairs.
    const QString wrong = QStringLiteral("errada;PWD=x");
    TSqlSourceConnection source(QStringLiteral("GlanData"));
    const QString pgMessage = OpenFailure(
        [&] { source.OpenPostgreSQL({pg.Host(), pg.Port(), QStringLiteral("glandata"), pg.User()}, wrong); });
    EXPECT_TRUE(pgMessage.startsWith(QStringLiteral("Não foi possível conectar ao banco de dados do sistema GlanData")))
        << pgMessage.toStdString();
    EXPECT_FALSE(pgMessage.contains(wrong));
    EXPECT_FALSE(source.Connected());
    const QString odbcMessage = OpenFailure([&] {
        source.OpenOdbc({{QStringLiteral("Driver"), QString::fromLatin1(kPsqlOdbcDriver)},
                         {QStringLiteral("Server"), pg.Host()},
                         {QStringLiteral("Port"), QString::number(pg.Port())},
                         {QStringLiteral("Database"), QStringLiteral("glandata")},
                         {QStringLiteral("UID"), pg.User()}},
                        wrong);
    });
    // The ODBC message identifies the source by the kind of connection and the database name, not
    // by the full connection string.
    EXPECT_TRUE(odbcMessage.contains(QStringLiteral("ODBC glandata"))) << odbcMessage.toStdString();
    EXPECT_FALSE(odbcMessage.contains(wrong));
    EXPECT_EQ(OpenFailure([&] { source.OpenOdbc({{QStringLiteral("PWD"), pg.Password()}}, QString()); }),
              QStringLiteral("A senha da fonte ODBC é informada à parte, nunca na linha de conexão."));
}

TEST(SqlSources, OdbcConnectionStringsQuoteEveryValue)
{
    // Braces are added only where a value needs them: for a semicolon, an equals sign, a closing
    // brace or a leading blank. Blanks inside a value and backslashes stay bare. A closing brace
    // is doubled, so x}y becomes {x}}y}.
    const struct {
        QList<QPair<QString, QString>> pairs;
        QString expected;
    } cases[] = {
        {{{"Driver", "PostgreSQL Unicode"}, {"Server", "srv"}}, "Driver=PostgreSQL Unicode;Server=srv"},
        {{{"PWD", "a;b"}}, "PWD={a;b}"},
        {{{"PWD", "x}y"}}, "PWD={x}}y}"},
        {{{"PWD", "k=v"}}, "PWD={k=v}"},
        {{{"UID", " lead"}}, "UID={ lead}"},
        {{{"Database", "C:\\Dados\\Contab"}}, "Database=C:\\Dados\\Contab"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(OdbcConnectionString(c.pairs), c.expected) << c.expected.toStdString();
    // Keys are refused instead of quoted. An empty key, or one with a separator or a brace, throws
    // before any string is returned.
    for (const QString &key : {QStringLiteral(""), QStringLiteral("A=B"), QStringLiteral("A;B"), QStringLiteral("{A}")})
        EXPECT_THROW(OdbcConnectionString({{key, QStringLiteral("v")}}), Exception) << key.toStdString();
}

TEST(SqlSources, FirebirdSourceAsASecondAttachment)
{
    test::TempDatabase file(QStringLiteral("SUPER.FDB"));
    file.Execute({QStringLiteral("create table EMPRESAS (CODIGO varchar(6), NOME varchar(60), "
                                 "VALOR numeric(15,2))"),
                  QStringLiteral("insert into EMPRESAS values ('000123', 'Padaria São João', 1234.56)")});

    TOrvIBDatabase source;
    TOrvIBTransaction read;
    // Connects the database and sets up the read transaction in one call. The query below has to
    // be given both, because it reads through this transaction.
    ConnectFirebirdSource(source, read, {QString(), file.Path(), QStringLiteral("SYSDBA")}, QStringLiteral("masterkey"));
    // The password must not remain in the connection parameters, where later code could show or
    // log it.
    EXPECT_FALSE(source.Params().join(QLatin1Char(' ')).contains(QStringLiteral("masterkey")));
    TCmQuery q;
    q.SetDatabase(&source);
    q.SetTransaction(&read);
    q.SetSQL(QStringLiteral("select CODIGO, NOME, VALOR from EMPRESAS where CODIGO = :CODIGO"));
    q.Params().ParamByName(QStringLiteral("CODIGO")).SetAsString(QStringLiteral("000123"));
    q.Open();
    EXPECT_EQ(q.FieldByName(QStringLiteral("NOME"))->AsString(), QStringLiteral("Padaria São João"));
    EXPECT_EQ(q.FieldByName(QStringLiteral("VALOR"))->AsCurrency(), Currency::FromRaw(12345600));
    // The query is closed before its transaction and connection are taken away. The same two
    // objects are then used again for the failed attempt below.
    q.Close();
    DisconnectFirebirdSource(source, read);
    EXPECT_FALSE(source.Connected());

    const QString missing = QDir(file.Folder()).filePath(QStringLiteral("NAO_EXISTE.FDB"));
    const QString message = OpenFailure([&] {
        ConnectFirebirdSource(source, read, {QString(), missing, QStringLiteral("SYSDBA")}, QStringLiteral("segredo"));
    });
    EXPECT_TRUE(message.startsWith(QStringLiteral("Não foi possível conectar ao banco de dados \"%1\"").arg(missing)))
        << message.toStdString();
    EXPECT_FALSE(message.contains(QStringLiteral("segredo")));
    // With a server, the name is the server, a colon and the path, and the colon of the Windows
    // drive stays as it is.
    EXPECT_EQ(FirebirdSourceDatabaseName({QStringLiteral("srv"), QStringLiteral("C:\\DADOS\\X.FDB"), {}}),
              QStringLiteral("srv:C:\\DADOS\\X.FDB"));
}

// The SQLite ODBC driver stands in for the source drivers that do not exist on Linux: the same
// DSN-less path with another driver.
TEST(SqlSources, OdbcThroughTheSQLiteDriver)
{
    QTemporaryDir dir;
    qputenv("ODBCSYSINI", dir.path().toUtf8());
    qputenv("ODBCINI", dir.filePath(QStringLiteral("odbc.ini")).toUtf8());
    const QString driver = QStringLiteral("/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so");
    const QString file = dir.filePath(QStringLiteral("folhamatic.db"));
    {
        // The fixture, written through a connection of the test's own.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), QStringLiteral("sqlite-fixture"));
        // The fixture uses the same string builder as the importers, but a plain Qt connection, so
        // the class under test only has to read. The inner block ends the query and the connection
        // object before removeDatabase, which Qt requires.
        db.setDatabaseName(OdbcConnectionString({{QStringLiteral("Driver"), driver}, {QStringLiteral("Database"), file}}));
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("create table EMPRESA (CODIGO varchar(6), NOME varchar(60))"))) << q.lastError().text().toStdString();
        ASSERT_TRUE(q.exec(QStringLiteral("insert into EMPRESA values ('000001', 'Fortes & Cia')")));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("sqlite-fixture"));

    TSqlSourceConnection source(QStringLiteral("Folhamatic"));
    source.OpenOdbc({{QStringLiteral("Driver"), driver}, {QStringLiteral("Database"), file}}, QString());
    TSqlSourceQuery q;
    q.SetConnection(&source);
    q.SetSQL(QStringLiteral("select CODIGO, NOME from EMPRESA where CODIGO = :CODIGO"));
    q.Params().ParamByName(QStringLiteral("CODIGO")).SetAsString(QStringLiteral("000001"));
    q.Open();
    // Fatal, because the field read below needs a current row. The ampersand in the name has to
    // arrive unchanged.
    ASSERT_FALSE(q.IsEmpty());
    EXPECT_EQ(q.FieldByName(QStringLiteral("NOME"))->AsString(), QStringLiteral("Fortes & Cia"));
}
