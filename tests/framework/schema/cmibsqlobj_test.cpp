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
        for (TOrvIBTransaction *t : {&def, &ddl}) {
            t->SetParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")});
            t->SetDefaultAction(TARollback);
            t->SetDefaultDatabase(&db);
        }
        db.Open();
        runner.SetDatabase(&db);
        runner.SetDefaultTransIDX(int(db.Transactions().indexOf(&def)));
        runner.SetDDLTransIDX(int(db.Transactions().indexOf(&ddl)));
    }

    void Run(const QString &script)
    {
        runner.SetQuery(script.split(QLatin1Char('\n')));
        runner.ExecuteScript();
    }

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
        FbAttachment other;
        other.Connect(temp.Path(), temp.Params());
        FbTransaction tr(&other, {QStringLiteral("read_committed"), QStringLiteral("rec_version"),
                                  QStringLiteral("nowait")});
        tr.Start();
        FbStatement st(&tr);
        st.Prepare(sql);
        st.Execute();
        QStringList values;
        while (st.Fetch())
            values.append(st.AsString(0).trimmed());
        tr.Commit();
        return values.join(QLatin1Char('|'));
    }

    QString TableExists(const char *table)
    {
        return Seen(QStringLiteral("select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = '%1'")
                        .arg(QString::fromLatin1(table)));
    }

    TempDatabase temp;
    TOrvIBDatabase db;
    TOrvIBTransaction def, ddl;
    TCmIBSQLObj runner;
};

} // namespace

TEST_F(ScriptRun, DdlCommitsAtOnceDataWaitsForCommit)
{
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
    EXPECT_TRUE(ddl.InTransaction());
    EXPECT_EQ(TableExists("U"), QStringLiteral("0"));
    Run(QStringLiteral("commit;"));
    EXPECT_EQ(TableExists("U"), QStringLiteral("1"));
}

TEST_F(ScriptRun, FailuresStopTheRunAndCarryTheStatement)
{
    Run(QStringLiteral("create table T (ID integer not null primary key);"));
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
    const EISQLException e = RunFailing(QStringLiteral("create table T (X integer);\n/* never closed\n"));
    EXPECT_EQ(e.Message(), QStringLiteral("Unable to parse script"));
    EXPECT_EQ(e.Kind(), EISQLException::kParse);
    EXPECT_EQ(TableExists("T"), QStringLiteral("0"));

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
    runner.SetInputFolder(temp.Folder());
    Run(QStringLiteral("input Extra.sql;"));
    EXPECT_EQ(Seen(QStringLiteral("select X from EXTRA")), QStringLiteral("7"));

    const EISQLException e = RunFailing(QStringLiteral("input Missing.sql;"));
    EXPECT_EQ(e.Code(), EISQLException::kCodeFile);
    EXPECT_EQ(e.Kind(), EISQLException::kInputFile);
    EXPECT_EQ(e.Data(), QStringLiteral("Missing.sql"));
}

TEST_F(ScriptRun, RestrictedModeRunsOnlyTheAllowedFormsWithBoundValues)
{
    Run(QStringLiteral("create table ANEXO (ID integer not null primary key, QTD integer, NOME varchar(40));\n"
                       "insert into ANEXO values (1, 0, 'a');\ninsert into ANEXO values (2, 0, 'b');\ncommit;"));
    runner.SetAllowedForms({{TSqlVerb::Update, QStringLiteral("ANEXO"), {QStringLiteral("QTD"), QStringLiteral("NOME")},
                             {QStringLiteral("ID")}}});
    ASSERT_TRUE(runner.Restricted());
    QStringList logged;
    auto log = TOrvLogSingleton::GetInstance();
    log->SetEventSink([&](const QString &, TOrvEventType, const QString &text) { logged << text; });

    for (const char *script : {
             "update ANEXO set QTD = 5 where ID = 1;\ncreate table X (A integer);",
             "update ANEXO set QTD = 5 where ID = 1;\ndelete from ANEXO where ID = 2;",
             "update ANEXO set QTD = 5 where ID = 1;\nupdate USUARIO set SENHA = '' where ID = 1;",
             "input /etc/passwd;",
             "connect 'outro.fdb' user 'SYSDBA' password 'x';",
             "set autoddl off;",
             "update ANEXO set QTD = 5;",
         }) {
        const EISQLException e = RunFailing(QString::fromUtf8(script));
        EXPECT_EQ(e.Kind(), EISQLException::kRefused) << script;
    }
    log->SetEventSink({});
    EXPECT_EQ(Seen(QStringLiteral("select QTD from ANEXO order by ID")), QStringLiteral("0|0"));
    EXPECT_FALSE(def.InTransaction());
    const QString all = logged.join(QLatin1Char('\n'));
    EXPECT_TRUE(all.contains(QStringLiteral("Comando recusado em script externo")) && all.contains(QStringLiteral("/etc/passwd")))
        << qPrintable(all);

    Run(QStringLiteral("/* <--%FIM%--> */\n"
                       "update ANEXO set QTD = 3, NOME = 'D''Ávila; x' where ID = 2;\n"
                       "commit work;"));
    EXPECT_EQ(Seen(QStringLiteral("select QTD || ' ' || NOME from ANEXO where ID = 2")),
              QStringLiteral("3 D'Ávila; x"));
}
