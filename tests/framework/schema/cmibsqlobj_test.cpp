/*
 * Runs SQL scripts through TCmIBSQLObj on a temporary Firebird database and checks the result from
 * a second connection, which sees only committed work. The first fixture gives the runner two
 * transactions, one for data and one for definitions, and tests when each is committed. The second
 * restricts the same runner to a short list of statement forms and gathers what it logs. There a
 * script is checked whole before anything runs, works in a transaction apart from the caller's,
 * and leaves nothing behind when it fails.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "framework/data/orv_ib_database.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/log/orv_log.h"
#include "framework/schema/cmibsqlobj.h"
#include "platform/fb/fb_statement.h"
#include "platform/fb/fb_transaction.h"
#include "support/fb_temp_database.h"

using namespace tarvix;
using tarvix::test::TempDatabase;

namespace {

// A database with the two named transactions of the upgrade and a runner set up on them.
class ScriptRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        db.SetDatabaseName(temp.Path());
        db.SetParams(temp.Params());
        db.SetLoginPrompt(false);
        // Read committed lets the data transaction use a table as soon as the other one has
        // committed it. With nowait a lock conflict fails at once instead of hanging the test.
        for (TOrvIBTransaction *t : {&def, &ddl}) {
            t->SetParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")});
            t->SetDefaultAction(TARollback);
            t->SetDefaultDatabase(&db);
        }
        db.Open();
        runner.SetDatabase(&db);
        // The runner knows its transactions by their position in the database's list, so they must
        // be attached through SetDefaultDatabase before indexOf can find them.
        runner.SetDefaultTransIDX(int(db.Transactions().indexOf(&def)));
        runner.SetDDLTransIDX(int(db.Transactions().indexOf(&ddl)));
    }

    // Runs one script, handed over as lines. Work left pending in def or ddl stays open after the
    // call, so a later Run can commit it.
    void Run(const QString &script)
    {
        runner.SetQuery(script.split(QLatin1Char('\n')));
        runner.ExecuteScript();
    }

    // Gives back a copy of the exception so a test can check its fields. When nothing is thrown it
    // records a failure and returns an empty exception, so the checks after it still run and
    // report.
    EISQLException RunFailing(const QString &script)
    {
        try {
            Run(script);
        } catch (const EISQLException &e) {
            return e;
        }
        ADD_FAILURE() << "no error for: " << script.toStdString();
        return EISQLException({}, 0, -1, {});
    }

    // What another attachment sees: only committed work.
    QString Seen(const QString &sql)
    {
        // A separate attachment is needed: the runner's own connection would also show its
        // uncommitted changes.
        FbAttachment other;
        other.Connect(temp.Path(), temp.Params());
        FbTransaction tr(&other, {QStringLiteral("read_committed"), QStringLiteral("rec_version"),
                                  QStringLiteral("nowait")});
        tr.Start();
        FbStatement st(&tr);
        st.Prepare(sql);
        st.Execute();
        QStringList values;
        // Reads only the first column and trims it, then joins the rows with "|": the values 10
        // and 11 give "10|11", and no rows give an empty text.
        while (st.Fetch())
            values.append(st.AsString(0).trimmed());
        tr.Commit();
        return values.join(QLatin1Char('|'));
    }

    // Answers "1" or "0" as text. Firebird stores unquoted names in upper case, so the name must
    // be passed that way.
    QString TableExists(const char *table)
    {
        return Seen(QStringLiteral("select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = '%1'")
                        .arg(QString::fromLatin1(table)));
    }

    // Members are destroyed in reverse order: the runner and the transactions go before the
    // database they use, and the temporary file goes last.
    TempDatabase temp;
    TOrvIBDatabase db;
    TOrvIBTransaction def, ddl;
    TCmIBSQLObj runner;
};

} // namespace

TEST_F(ScriptRun, DdlCommitsAtOnceDataWaitsForCommit)
{
    // The semicolon inside the quoted text must not end the statement. The insert also depends on
    // the new table being committed already, since it runs in the other transaction.
    Run(QStringLiteral("create table T (ID integer not null primary key, NOME varchar(30));\n"
                       "insert into T values (1, 'um; dois');"));
    EXPECT_EQ(runner.Statements(), 1);
    EXPECT_EQ(TableExists("T"), QStringLiteral("1"));
    EXPECT_EQ(Seen(QStringLiteral("select count(*) from T")), QStringLiteral("0"));
    EXPECT_TRUE(def.InTransaction());
    def.Commit();
    EXPECT_EQ(Seen(QStringLiteral("select NOME from T")), QStringLiteral("um; dois"));

    Run(QStringLiteral("insert into T values (2, 'dois');\ncommit work;"));
    EXPECT_FALSE(def.InTransaction());
    EXPECT_EQ(Seen(QStringLiteral("select count(*) from T")), QStringLiteral("2"));

    Run(QStringLiteral("insert into T values (3, 'tres');\nrollback;"));
    EXPECT_EQ(Seen(QStringLiteral("select count(*) from T")), QStringLiteral("2"));
}

TEST_F(ScriptRun, ProcedureBodyUnderAnotherTerminator)
{
    // While the terminator is "^", the semicolons in the body are part of the procedure. The line
    // that restores ";" must itself still end in "^". P(10) then inserts 10 and 10 + 1.
    Run(QStringLiteral("create table T (ID integer);\n"
                       "set TERM ^ ;\n"
                       "create procedure P (N integer) as\n"
                       "begin\n"
                       "  insert into T values (:N);\n"
                       "  insert into T values (:N + 1);\n"
                       "end^\n"
                       "commit^\n"
                       "set TERM ; ^\n"
                       "execute procedure P(10);\n"
                       "commit work;"));
    EXPECT_EQ(Seen(QStringLiteral("select ID from T order by ID")), QStringLiteral("10|11"));
}

TEST_F(ScriptRun, AutoDdlOffKeepsDefinitionsUntilCommit)
{
    Run(QStringLiteral("set autoddl off;\ncreate table U (X integer);"));
    EXPECT_FALSE(runner.AutoDDL());
    // The definition exists only inside the open transaction, so the second connection does not
    // find the table yet.
    EXPECT_TRUE(ddl.InTransaction());
    EXPECT_EQ(TableExists("U"), QStringLiteral("0"));
    // A commit in a later script ends the definition transaction too, not just the one for data.
    Run(QStringLiteral("commit;"));
    EXPECT_EQ(TableExists("U"), QStringLiteral("1"));
}

TEST_F(ScriptRun, FailuresStopTheRunAndCarryTheStatement)
{
    Run(QStringLiteral("create table T (ID integer not null primary key);"));
    // The kind tells which sort of statement failed: 9 for the create table, 10 for the insert.
    // The data is the statement as written, without its terminator. The last case needs another
    // terminator because its block contains semicolons.
    const struct {
        const char *script;
        int kind;
        const char *data;
    } cases[] = {
        {"create table A (X integer);\ncreate table A (X integer);\ncreate table B (X integer);", 9,
         "create table A (X integer)"},
        {"insert into T values (1);\ninsert into T values (1);", 10, "insert into T values (1)"},
        {"select * from NAO_EXISTE;", 6, "select * from NAO_EXISTE"},
        {"set term ^ ;\nexecute block as declare X integer; begin X = 1 / 0; end^", 11,
         "execute block as declare X integer; begin X = 1 / 0; end"},
    };
    for (const auto &c : cases) {
        const EISQLException e = RunFailing(QString::fromUtf8(c.script));
        EXPECT_EQ(e.Kind(), c.kind) << c.script;
        EXPECT_EQ(e.Code(), EISQLException::kCodeStatement) << c.script;
        EXPECT_EQ(e.Data(), QString::fromUtf8(c.data)) << c.script;
        EXPECT_FALSE(e.Message().isEmpty()) << c.script;
    }
    // The first A stayed committed; nothing after the failure ran.
    EXPECT_EQ(TableExists("A"), QStringLiteral("1"));
    EXPECT_EQ(TableExists("B"), QStringLiteral("0"));
    // The failed insert's first row is the caller's to commit or roll back.
    def.Rollback();
    EXPECT_EQ(Seen(QStringLiteral("select count(*) from T")), QStringLiteral("0"));
}

TEST_F(ScriptRun, UnparsableScriptRunsNothing)
{
    // The first statement is complete and valid, yet it does not run: the script is parsed to the
    // end before anything is executed.
    const EISQLException e = RunFailing(QStringLiteral("create table T (X integer);\n/* never closed\n"));
    EXPECT_EQ(e.Message(), QStringLiteral("Unable to parse script"));
    EXPECT_EQ(e.Kind(), EISQLException::kParse);
    EXPECT_EQ(TableExists("T"), QStringLiteral("0"));

    // A closed connection is reported as an error of the same exception type, so callers need only
    // one handler.
    db.Close();
    const EISQLException closed = RunFailing(QStringLiteral("create table T (X integer);"));
    EXPECT_EQ(closed.Message(), QStringLiteral("No active connection"));
    EXPECT_EQ(closed.Kind(), EISQLException::kPrepare);
}

TEST_F(ScriptRun, InputRunsANestedScriptFromTheFolder)
{
    QFile file(temp.Folder() + QStringLiteral("/Extra.sql"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("create table EXTRA (X integer);\ninsert into EXTRA values (7);\ncommit;\n");
    file.close();
    // Relative names in INPUT are looked up in this folder. The nested script has its own commit,
    // which is why its row is visible afterwards.
    runner.SetInputFolder(temp.Folder());
    Run(QStringLiteral("input Extra.sql;"));
    EXPECT_EQ(Seen(QStringLiteral("select X from EXTRA")), QStringLiteral("7"));

    const EISQLException e = RunFailing(QStringLiteral("input Missing.sql;"));
    EXPECT_EQ(e.Code(), EISQLException::kCodeFile);
    EXPECT_EQ(e.Kind(), EISQLException::kInputFile);
    // The error carries the name as the script wrote it, not the full path that was tried.
    EXPECT_EQ(e.Data(), QStringLiteral("Missing.sql"));
}

namespace {

// A restricted runner over ANEXO (rows 1 and 2) and ITEM, keyed on EMPRESA and ID.
class RestrictedRun : public ScriptRun {
protected:
    void SetUp() override
    {
        // The tables must be made before the forms are set, since a restricted runner would refuse
        // "create table". The commit makes the rows visible to the transaction in which restricted
        // scripts run.
        ScriptRun::SetUp();
        Run(QStringLiteral("create table ANEXO (ID integer not null primary key, QTD integer, NOME varchar(40));\n"
                           "create table ITEM (EMPRESA integer not null, ID integer not null, primary key (EMPRESA, ID));\n"
                           "insert into ANEXO values (1, 0, 'a');\ninsert into ANEXO values (2, 0, 'b');\n"
                           "insert into ITEM values (1, 1);\ninsert into ITEM values (1, 2);\n"
                           "insert into ITEM values (2, 1);\ncommit;"));
        // Each form names the verb, the table, the columns that may be written and the key columns
        // that must be given. Deleting from ITEM writes no column but needs both EMPRESA and ID,
        // so one statement can reach at most one row.
        runner.SetAllowedForms({
            {TSqlVerb::Update, QStringLiteral("ANEXO"), {QStringLiteral("QTD"), QStringLiteral("NOME")}, {QStringLiteral("ID")}},
            {TSqlVerb::Insert, QStringLiteral("ANEXO"), {QStringLiteral("QTD"), QStringLiteral("NOME")}, {QStringLiteral("ID")}},
            {TSqlVerb::Delete, QStringLiteral("ITEM"), {}, {QStringLiteral("EMPRESA"), QStringLiteral("ID")}},
        });
        TOrvLogSingleton::GetInstance()->SetEventSink(
            [this](const QString &, TOrvEventType, const QString &text) { logged << text; });
    }
    // The sink holds a pointer to this fixture, while the log singleton lives on, so it must be
    // removed before the fixture goes.
    void TearDown() override { TOrvLogSingleton::GetInstance()->SetEventSink({}); }

    // Quantities in ID order: "0|8" means row 1 holds 0 and row 2 holds 8.
    QString Quantities() { return Seen(QStringLiteral("select QTD from ANEXO order by ID")); }
    QString Logged() const { return logged.join(QLatin1Char('\n')); }

    QStringList logged;
};

} // namespace

TEST_F(RestrictedRun, ScriptsWithARefusedStatementRunNothingAndEveryRefusalIsReported)
{
    ASSERT_TRUE(runner.Restricted());
    // Where a valid update stands beside the refused statement, the final "0|0" proves that it did
    // not run either. The condition "ID = 1 and ID = 1" has as many parts as the key has columns
    // but names only one of them, so counting conditions would not be enough.
    const struct {
        const char *script;
        const char *reason; // part of the first refusal's reason
    } cases[] = {
        {"update ANEXO set QTD = 5 where ID = 1;\ncreate table X (A integer);", "tipo de comando"},
        {"update ANEXO set QTD = 5 where ID = 1;\ndelete from ANEXO where ID = 2;", "tabela ANEXO"},
        {"update ANEXO set QTD = 5 where ID = 1;\nupdate USUARIO set SENHA = '' where ID = 1;", "tabela USUARIO"},
        {"input /etc/passwd;", "não permitido"},
        {"connect 'outro.fdb' user 'SYSDBA' password 'x';", "tipo de comando"},
        {"set sql dialect 1;\nupdate ANEXO set QTD = 5 where ID = 1;", "dialeto SQL 1"},
        {"update ANEXO set QTD = 5;", "sem WHERE"},
        {"delete from ITEM where EMPRESA = 1;", "chave ID não informada"},
        {"delete from ITEM where ID = 1 and ID = 1;", "mais de uma vez"},
        {"update ANEXO set QTD = 5 where ID = 1 /* ;\ndelete from ITEM where EMPRESA = 1 and ID = 1 */;",
         "comentário com outro comando"},
        {"update ANEXO set QTD = 5 where ID = 1;\n/* sem fim\nupdate ANEXO set QTD = 6 where ID = 2;", "comentário não fechado"},
    };
    for (const auto &c : cases) {
        logged.clear();
        const EISQLException e = RunFailing(QString::fromUtf8(c.script));
        EXPECT_EQ(e.Kind(), EISQLException::kRefused) << c.script;
        ASSERT_FALSE(runner.Refusals().isEmpty()) << c.script;
        EXPECT_TRUE(runner.Refusals().first().Reason.contains(QString::fromUtf8(c.reason)))
            << c.script << " -> " << runner.Refusals().first().Reason.toStdString();
        // The caller's message, the refusal list and the log must agree, so the same reason is
        // looked for in all three.
        EXPECT_TRUE(e.Message().contains(runner.Refusals().first().Reason)) << e.Message().toStdString();
        EXPECT_TRUE(Logged().contains(runner.Refusals().first().Reason)) << c.script;
    }
    EXPECT_EQ(Quantities(), QStringLiteral("0|0"));
    EXPECT_EQ(Seen(QStringLiteral("select count(*) from ITEM")), QStringLiteral("3"));
    // A refused script does not even open the caller's transaction.
    EXPECT_FALSE(def.InTransaction());

    // Every refused statement of a script is listed and logged, not only the first.
    logged.clear();
    // The first of the three statements is allowed, so two refusals are expected: the drop, and
    // the update for its column SENHA, which is not in the form.
    RunFailing(QStringLiteral("update ANEXO set QTD = 5 where ID = 1;\ndrop table ANEXO;\n"
                              "update ANEXO set SENHA = 'x' where ID = 2;"));
    ASSERT_EQ(runner.Refusals().size(), 2);
    EXPECT_EQ(runner.Refusals().at(0).Statement, QStringLiteral("drop table ANEXO"));
    EXPECT_TRUE(Logged().contains(QStringLiteral("drop table ANEXO")) && Logged().contains(QStringLiteral("SENHA")))
        << qPrintable(Logged());
}

// A script of many refused statements logs the first few of them and a count of the rest,
// while the run still lists every one.
TEST_F(RestrictedRun, ManyRefusalsLogTheFirstFewAndACount)
{
    QString script = QStringLiteral("update ANEXO set QTD = 5 where ID = 1;\n");
    // The statements are numbered from 0, so each one can be told apart in the log.
    for (int i = 0; i < 1000; ++i)
        script += QStringLiteral("update CLIENTE set NOME = 'n%1' where ID = 1;\n").arg(i);
    RunFailing(script);
    EXPECT_EQ(runner.Refusals().size(), 1000);
    const QString text = Logged();
    EXPECT_EQ(text.count(QStringLiteral("Comando recusado")), TCmIBSQLObj::kLoggedRefusals) << qPrintable(text);
    // With a limit of k, the logged statements are n0 to n(k-1). The closing quote is part of the
    // search, as n1 would otherwise also match n10.
    EXPECT_TRUE(text.contains(QStringLiteral("'n%1'").arg(TCmIBSQLObj::kLoggedRefusals - 1))) << qPrintable(text);
    EXPECT_FALSE(text.contains(QStringLiteral("'n%1'").arg(TCmIBSQLObj::kLoggedRefusals)));
    EXPECT_TRUE(text.contains(QStringLiteral("Mais %1 comando(s) recusado(s)").arg(1000 - TCmIBSQLObj::kLoggedRefusals)))
        << qPrintable(text);
    EXPECT_EQ(Quantities(), QStringLiteral("0|0"));
}

// Each statement of a received script is decoded on its own: a Windows-1252 byte in one changes
// no UTF-8 accent in another. A statement with both cannot be read without changing a value:
// the file is refused whole and the log names the statement. A character the database has no
// form for is stored as "?", and the log names the statement and the characters.
TEST_F(RestrictedRun, EachStatementIsDecodedOnItsOwnAndNoValueChangesSilently)
{
    test::TempDir dir;
    // Writes raw bytes, so a test can mix encodings in one file. A \x escape takes every hex digit
    // that follows, so a literal must be split where the next letter is one, as before the "d" in
    // a script further down. The log is cleared so that each file is judged alone.
    const auto runFile = [&](const QByteArray &bytes) {
        QFile file(dir.File(QStringLiteral("script.sql")));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        logged.clear();
        runner.ExecuteScriptFile(file.fileName());
    };
    const auto names = [&] { return Seen(QStringLiteral("select NOME from ANEXO order by ID")); };

    // UTF-8 before and after a statement in the Windows code page, over two lines too
    runFile("update ANEXO set NOME = 'a\xC3\xA7\xC3\xA3o' where ID = 1;\n"
            "update ANEXO set NOME = 'cora\xE7\xE3o\nS\xC3O' where ID = 2;\n"
            "update ANEXO set QTD = 1, NOME = 'Jos\xC3\xA9' where ID = 1;\ncommit;\n");
    // In the second statement the byte C3 is followed by the letter O, which cannot continue a
    // UTF-8 character, so that statement alone is read as Windows-1252. The third statement then
    // overwrites row 1, leaving "José" there.
    EXPECT_TRUE(runner.Refusals().isEmpty());
    // The line break inside the literal is no text a field takes: left out, as typing leaves it, and said.
    EXPECT_EQ(names(), QStringLiteral("José|coraçãoSÃO"));
    EXPECT_FALSE(Logged().contains(QStringLiteral("trocado"))) << qPrintable(Logged());
    // The file has a bare line feed, yet 13 and 10 are both reported: the lines of a statement are
    // joined again with CR and LF.
    EXPECT_EQ(runner.ChangedValues(),
              QStringList{QStringLiteral("ANEXO (ID 2), NOME: gravado sem os caracteres de controle 13 e 10.")});

    // UTF-8 and Windows-1252 in one statement: nothing of the file runs
    try {
        // C3 A7 and C3 A3 are UTF-8 pairs, while the single E3 before "o" is valid only in
        // Windows-1252. Either reading would damage one of the names.
        runFile("update ANEXO set QTD = 7 where ID = 1;\n"
                "update ANEXO set NOME = 'Concei\xC3\xA7\xC3\xA3o e Jo\xE3o' where ID = 2;\n");
        ADD_FAILURE() << "the script ran";
    } catch (const EISQLException &e) {
        EXPECT_EQ(e.Kind(), EISQLException::kRefused);
        EXPECT_TRUE(e.Message().contains(QStringLiteral("UTF-8"))) << e.Message().toStdString();
    }
    // The 1 comes from the previous file; a 7 would mean that the valid first statement had run.
    EXPECT_EQ(Quantities(), QStringLiteral("1|0"));
    EXPECT_EQ(names(), QStringLiteral("José|coraçãoSÃO"));
    EXPECT_TRUE(Logged().contains(QStringLiteral("Comando recusado em script externo (o comando tem acentos em UTF-8 ao "
                                                 "lado de caracteres do Windows-1252")) &&
                Logged().contains(QStringLiteral("update ANEXO set NOME = 'Concei")))
        << qPrintable(Logged());

    // characters the database cannot store: stored as "?", each statement and its characters logged
    runFile("update ANEXO set NOME = 'Caf\xC3\xA9 \xF0\x9F\x98\x80 \xC5\x81\xC3\xB3" "d\xC5\xBA' where ID = 1;\n"
            "update ANEXO set QTD = 2 where ID = 2;\n"
            "update ANEXO set NOME = 'borda \xE2\x95\xAC' where ID = 2;\ncommit;\n");
    // The "ó" exists in Windows-1252 and is kept, while the letters on both sides of it are
    // replaced.
    EXPECT_EQ(names(), QStringLiteral("Café ?? ?ód?|borda ?")); // the emoji is two code units
    EXPECT_EQ(Quantities(), QStringLiteral("1|2"));
    // The log lists each character once with its code point, so the emoji appears once although it
    // is stored as two question marks.
    EXPECT_TRUE(Logged().contains(QStringLiteral("o(s) caractere(s) \"\U0001F600\" (U+1F600), \"Ł\" (U+0141), \"ź\" "
                                                 "(U+017A) trocado(s) por \"?\", que o banco de dados (WIN1252) não "
                                                 "guarda: update ANEXO set NOME = 'Café")))
        << qPrintable(Logged());
    EXPECT_TRUE(Logged().contains(QStringLiteral("\"╬\" (U+256C) trocado(s) por \"?\", que o banco de dados (WIN1252) não "
                                                 "guarda: update ANEXO set NOME = 'borda")))
        << qPrintable(Logged());
    // One entry for each statement that lost characters; the update of QTD between them adds none.
    EXPECT_EQ(Logged().count(QStringLiteral("trocado(s)")), 2) << qPrintable(Logged());
}

TEST_F(RestrictedRun, AllowedFormsRunWithBoundValuesAndHeaderLinesChangeNothing)
{
    // These header lines are accepted but have no effect: AutoDDL is still on at the end, although
    // the script turns it off. The doubled quote is stored as one, and the semicolon inside the
    // literal does not split the statement.
    Run(QStringLiteral("SET NAMES WIN1252;\nSET SQL DIALECT 3;\nSET AUTODDL OFF;\n"
                       "/* <--%FIM%--> */\n"
                       "update ANEXO set QTD = 3, NOME = 'D''Ávila; x' where ID = 2;\n"
                       "delete from ITEM where EMPRESA = 1 and ID = 2;\n"
                       "commit work;"));
    EXPECT_TRUE(runner.Refusals().isEmpty());
    EXPECT_EQ(Seen(QStringLiteral("select QTD || ' ' || NOME from ANEXO where ID = 2")), QStringLiteral("3 D'Ávila; x"));
    // Row 2-1 shares EMPRESA or ID with neither part of the deleted key, but 1-1 shares EMPRESA,
    // so its survival shows that both conditions were applied.
    EXPECT_EQ(Seen(QStringLiteral("select EMPRESA || '-' || ID from ITEM order by EMPRESA, ID")),
              QStringLiteral("1-1|2-1"));
    EXPECT_TRUE(runner.AutoDDL());
}

TEST_F(RestrictedRun, RunsInATransactionOfItsOwnThatTheCallersWorkNeverShares)
{
    // The caller has work pending in its default transaction.
    def.StartTransaction();
    // Prepared directly on the handle of def, so this insert does not pass through the runner or
    // its allowed forms.
    FbStatement pending(&def.Handle());
    pending.Prepare(QStringLiteral("insert into ANEXO (ID, QTD, NOME) values (9, 9, 'pendente')"));
    pending.Execute();

    // A script without COMMIT is committed whole; its ROLLBACK discards only its own work.
    Run(QStringLiteral("update ANEXO set QTD = 7 where ID = 1;\nrollback;\nupdate ANEXO set QTD = 8 where ID = 2;"));
    // The first update is undone by the ROLLBACK in the script, and the second is committed when
    // the script ends.
    EXPECT_EQ(Quantities(), QStringLiteral("0|8"));
    Run(QStringLiteral("update ANEXO set QTD = 4 where ID = 1;\ncommit;"));
    EXPECT_EQ(Quantities(), QStringLiteral("4|8"));

    // The caller's work stayed pending through both scripts, and is still the caller's to end.
    ASSERT_TRUE(def.InTransaction());
    EXPECT_EQ(Seen(QStringLiteral("select count(*) from ANEXO where ID = 9")), QStringLiteral("0"));
    def.Rollback();
    // Row 9 is gone while "4|8" remains, which proves that the scripts were committed apart from
    // the caller's transaction.
    EXPECT_EQ(Seen(QStringLiteral("select count(*) from ANEXO")), QStringLiteral("2"));
    EXPECT_EQ(Quantities(), QStringLiteral("4|8"));
}

TEST_F(RestrictedRun, AFailurePartWayLeavesNothingOfTheScriptAndIsLogged)
{
    // The insert repeats the primary key 2 and fails. The COMMIT before it must not have made the
    // first update permanent, so row 1 is still 0 afterwards.
    const EISQLException e =
        RunFailing(QStringLiteral("update ANEXO set QTD = 5 where ID = 1;\ncommit;\n"
                                  "insert into ANEXO (ID, QTD) values (2, 1);\nupdate ANEXO set QTD = 6 where ID = 2;"));
    EXPECT_EQ(e.Kind(), EISQLException::kDml);
    EXPECT_EQ(e.Data(), QStringLiteral("insert into ANEXO (ID, QTD) values (2, 1)"));
    // The insert matches an allowed form, so it is an error raised while running, not a refusal,
    // and the list stays empty.
    EXPECT_TRUE(runner.Refusals().isEmpty());
    EXPECT_EQ(Quantities(), QStringLiteral("0|0"));
    EXPECT_TRUE(Logged().contains(QStringLiteral("Erro em script externo")) &&
                Logged().contains(QStringLiteral("values (2, 1)")))
        << qPrintable(Logged());

    // Without a connection the script fails, reported and logged, rather than passing.
    logged.clear();
    db.Close();
    EXPECT_EQ(RunFailing(QStringLiteral("update ANEXO set QTD = 5 where ID = 1;")).Kind(), EISQLException::kPrepare);
    EXPECT_TRUE(Logged().contains(QStringLiteral("Erro em script externo"))) << qPrintable(Logged());
}

// A received script file is UTF-8 when all of it is, else the Windows code page, whatever falls
// at the edge of the blocks it is read in (1 MB): blank lines move the accent there.
TEST_F(RestrictedRun, ScriptFilesAreReadAsUtf8OrWindows1252WhereverTheAccentFalls)
{
    // Must match the size of the blocks the runner reads, or the accents below no longer fall on
    // an edge.
    constexpr qsizetype kBlock = 1024 * 1024;
    const QByteArray head = "update ANEXO set NOME = 'a";
    const QByteArray tail = "b' where ID = 1;\ncommit;\n";
    const struct {
        const char *name;
        QByteArray accent;
        qsizetype accentAt; // the offset of the accent's first byte; -1: at the start
    } cases[] = {
        {"UTF-8", "\xC3\xA7", -1},
        {"Windows-1252", "\xE7", -1},
        {"UTF-8 split over the block edge", "\xC3\xA7", kBlock - 1},
        {"Windows-1252 as the block's last byte", "\xE7", kBlock - 1},
        {"Windows-1252 as the next block's first byte", "\xE7", kBlock},
    };
    test::TempDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the plain value back first; otherwise a file that changed nothing would pass on the
        // "açb" left by the case before it.
        Run(QStringLiteral("update ANEXO set NOME = 'a' where ID = 1;\ncommit;"));
        // The text before the accent is 26 bytes long, so for offset 1048575 it takes 1048549 line
        // feeds. The first byte of a UTF-8 accent then ends one block and its second byte starts
        // the next.
        const qsizetype blanks = c.accentAt < 0 ? 0 : c.accentAt - head.size();
        QFile file(dir.File(QStringLiteral("script.sql")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray(blanks, '\n') + head + c.accent + tail);
        file.close();
        runner.ExecuteScriptFile(file.fileName());
        EXPECT_TRUE(runner.Refusals().isEmpty());
        // Both encodings must arrive as the same text, so one expected value serves every case.
        EXPECT_EQ(Seen(QStringLiteral("select NOME from ANEXO where ID = 1")), QStringLiteral("açb"));
    }
}
