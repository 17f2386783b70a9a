/*
 * Turns isql script text into runnable pieces and checks each stage against fixed tables of cases.
 * A script is cut into statements at the terminator in force, each statement is classed as a
 * command of the tool or as SQL for the server, and the create database and connect commands have
 * their own parsers for the name and clauses. Nothing here opens a database: the input is literal
 * text and the results are strings, lists and enum values, so the tests can run in any order.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include "framework/schema/isql_script.h"

using namespace tarvix;

namespace {

// Cutting at the line feed alone leaves a carriage return on the end of each Windows line, so that
// case hands the splitter "commit;\r" and shows that it copes with the stray character.
QStringList Lines(const char *text)
{
    return QString::fromUtf8(text).split(QLatin1Char('\n'));
}

} // namespace

// Statements come back without their terminator, and their lines are joined with CR LF whatever
// the script used. Blank lines vanish inside a statement but stay inside a literal, where they are
// data: 'x\n\ny' becomes 'x\r\n\r\ny'. Comments between statements go, while those within one
// stay.
TEST(IsqlSplit, DialectCases)
{
    // In the round trip, "set TERM ^ ;" is still closed by the old terminator. From then on the
    // semicolons of the procedure body are plain text and "end^" closes it, until "set TERM ; ^",
    // itself closed by ^, restores the semicolon. The set term lines never show up among the
    // expected statements.
    const struct {
        const char *name;
        const char *script;
        QStringList statements;
    } cases[] = {
        {"one per line", "create table A (X integer);\ninsert into A values (1);",
         {"create table A (X integer)", "insert into A values (1)"}},
        {"two on one line", "insert into A values (1); insert into A values (2);",
         {"insert into A values (1)", "insert into A values (2)"}},
        {"blank lines dropped inside a statement", "create table A (\n\n  X integer\n\n);",
         {"create table A (\r\n  X integer\r\n)"}},
        {"comment between statements dropped", "/* head */\ncommit;\n/* one\n two */\ncommit;",
         {"commit", "commit"}},
        {"text after a closing comment on the same line kept", "/* a */ commit;\n/* b\n c */ insert into A values (1);",
         {"commit", "insert into A values (1)"}},
        {"inner trailing comments stay in the statement",
         "create table A (\n  X integer, /* not null */\n  Y integer /* not null */\n);",
         {"create table A (\r\n  X integer, /* not null */\r\n  Y integer /* not null */\r\n)"}},
        {"terminator inside a comment", "insert into A values (1) /* ; not here */;", {"insert into A values (1) /* ; not here */"}},
        {"terminator inside a literal", "insert into A values ('a;b');\ninsert into A values ('c');",
         {"insert into A values ('a;b')", "insert into A values ('c')"}},
        {"doubled quote inside a literal", "insert into A values ('it''s; ok');", {"insert into A values ('it''s; ok')"}},
        {"literal over lines keeps its blank line", "insert into A values ('x\n\ny');", {"insert into A values ('x\r\n\r\ny')"}},
        {"quoted name with a terminator", "select \"A;B\" from T;", {"select \"A;B\" from T"}},
        {"line comment", "-- leading ; comment\ncommit; -- trailing ; comment\ncommit;", {"commit", "commit"}},
        {"trailing blanks after the terminator", "create table A (\n  X integer\n);   \ncommit;",
         {"create table A (\r\n  X integer\r\n)", "commit"}},
        {"script ends without a terminator", "insert into A\n values (1)", {"insert into A\r\n values (1)"}},
        {"set term round trip with a body",
         "set TERM ^ ;\ncreate procedure P as\ndeclare variable V integer;\nbegin\n  V = 1;\nend^\nset TERM ; ^\ncommit work;",
         {"create procedure P as\r\ndeclare variable V integer;\r\nbegin\r\n  V = 1;\r\nend", "commit work"}},
        {"commit under the other terminator", "SET TERM ^;\ncommit^\nSET TERM ;^", {"commit"}},
        {"terminator of several characters", "set term !! ;\nexecute block as begin end!!\nset term ; !!\ncommit;",
         {"execute block as begin end", "commit"}},
        {"windows line ends", "commit;\r\ninsert into A values (1);\r", {"commit", "insert into A values (1)"}},
    };
    for (const auto &c : cases) {
        QStringList got;
        // A failed split ends the test, because the list compared next would mean nothing.
        ASSERT_TRUE(SplitIsqlStatements(Lines(c.script), &got)) << c.name;
        EXPECT_EQ(got, c.statements) << c.name << "\n" << got.join(QStringLiteral("|")).toStdString();
    }
}

// Failure is all or nothing: the first script has a complete commit before its open comment, yet
// not even that statement may come back. In "set term ;" the semicolon closes the command itself,
// so no new terminator is left to switch to.
TEST(IsqlSplit, UnclosedCommentLiteralOrEmptyTerminatorFails)
{
    for (const char *script : {"commit;\n/* never closed\ncommit;", "insert into A values (1 /* open;\n",
                               "insert into A values ('open);\ncommit;", "set term ;\ncommit;"}) {
        // The list starts with an entry so that the emptiness check proves the splitter cleared
        // it, not merely that it added nothing.
        QStringList got{QStringLiteral("left over")};
        EXPECT_FALSE(SplitIsqlStatements(Lines(script), &got)) << script;
        EXPECT_TRUE(got.isEmpty()) << script;
    }
}

// The first word alone does not decide the kind: "set stats on" is a switch of the tool and is
// ignored, while "set statistics index" and "set generator" are SQL. A command without a kind of
// its own, such as output, is classed as SQL too.
TEST(IsqlClassify, CommandsOfTheTool)
{
    const struct {
        const char *statement;
        TIsqlCommandKind kind;
        const char *argument;
        bool on;
    } cases[] = {
        {"SHOW TABLES", TIsqlCommandKind::Ignored, "", true},
        {"exit", TIsqlCommandKind::Ignored, "", true},
        {"set list on", TIsqlCommandKind::Ignored, "", true},
        {"set stats on", TIsqlCommandKind::Ignored, "", true},
        {"set statistics index IX_A", TIsqlCommandKind::Sql, "", true},
        {"set generator G to 5", TIsqlCommandKind::Sql, "", true},
        {"input Scripts/Extra.sql", TIsqlCommandKind::Input, "Scripts/Extra.sql", true},
        {"IN 'x.sql'", TIsqlCommandKind::Input, "x.sql", true},
        {"insert into A values (1)", TIsqlCommandKind::Sql, "", true},
        {"output x.txt", TIsqlCommandKind::Sql, "", true},
        {"set names WIN1252", TIsqlCommandKind::SetNames, "WIN1252", true},
        {"SET SQL DIALECT 1", TIsqlCommandKind::SetDialect, "1", true},
        {"set autoddl off", TIsqlCommandKind::SetAutoDDL, "", false},
        {"SET AUTO OFF", TIsqlCommandKind::SetAutoDDL, "", false},
        {"SET AUTODDL ON", TIsqlCommandKind::SetAutoDDL, "", true},
        {"SET AUTODDL", TIsqlCommandKind::SetAutoDDL, "", true},
    };
    for (const auto &c : cases) {
        const TIsqlCommand cmd = ClassifyIsqlCommand(QString::fromUtf8(c.statement));
        EXPECT_EQ(cmd.Kind, c.kind) << c.statement;
        // Only these three kinds are held to an argument; the empty text in the other rows is
        // filler and is not compared. Quotes round the argument are removed, so 'x.sql' gives
        // x.sql.
        if (c.kind == TIsqlCommandKind::Input || c.kind == TIsqlCommandKind::SetNames ||
            c.kind == TIsqlCommandKind::SetDialect) {
            EXPECT_EQ(cmd.Argument, QString::fromUtf8(c.argument)) << c.statement;
        }
        // The switch is compared for this kind alone. The bare "SET AUTODDL" row expects on, the
        // same as with the word ON.
        if (c.kind == TIsqlCommandKind::SetAutoDDL) {
            EXPECT_EQ(cmd.On, c.on) << c.statement;
        }
    }
}

TEST(IsqlClassify, CreateDatabaseAndConnectClauses)
{
    QString name, params;
    ASSERT_TRUE(ParseIsqlCreateDatabase(
        QStringLiteral("CREATE DATABASE 'srv:/data/a.fdb' USER \"SYSDBA\" PAGE_SIZE 4096"), &name, &params));
    EXPECT_EQ(name, QStringLiteral("srv:/data/a.fdb"));
    // The clauses after the name come back as one text with its leading blank, and the user name
    // changes from double to single quotes.
    EXPECT_EQ(params, QStringLiteral(" USER 'SYSDBA' PAGE_SIZE 4096"));
    ASSERT_TRUE(ParseIsqlCreateDatabase(QStringLiteral("create schema \"/tmp/b.fdb\""), &name, &params));
    EXPECT_EQ(name, QStringLiteral("/tmp/b.fdb"));
    // The name must be quoted, in either style, and the quote must be closed; connect below is
    // looser and takes a bare path.
    EXPECT_FALSE(ParseIsqlCreateDatabase(QStringLiteral("create database /tmp/b.fdb"), &name, &params));
    EXPECT_FALSE(ParseIsqlCreateDatabase(QStringLiteral("create database '/tmp/b.fdb"), &name, &params));

    QStringList lines;
    ASSERT_TRUE(ParseIsqlConnect(
        QStringLiteral("CONNECT 'srv:/d.fdb' USER 'SYSDBA' PASSWORD \"x y\" ROLE 'R' CACHE 100"), &name, &lines));
    EXPECT_EQ(name, QStringLiteral("srv:/d.fdb"));
    // Each clause becomes one NAME=value line in the order written. User and password lose their
    // quotes, the role keeps them, and CACHE turns into NUM_BUFFERS.
    EXPECT_EQ(lines, (QStringList{QStringLiteral("USER_NAME=SYSDBA"), QStringLiteral("PASSWORD=x y"),
                                   QStringLiteral("SQL_ROLE_NAME='R'"), QStringLiteral("NUM_BUFFERS=100")}));
    // The list still holds four lines from the call above, and exactly three are expected now, so
    // the parser has to replace the contents rather than append.
    ASSERT_TRUE(ParseIsqlConnect(QStringLiteral("connect /d.fdb user SYSDBA role 'R' cache 50"), &name, &lines));
    EXPECT_EQ(name, QStringLiteral("/d.fdb"));
    EXPECT_EQ(lines, (QStringList{QStringLiteral("USER_NAME=SYSDBA"), QStringLiteral("SQL_ROLE_NAME='R'"),
                                   QStringLiteral("NUM_BUFFERS=50")}));
    EXPECT_FALSE(ParseIsqlConnect(QStringLiteral("connect 'open.fdb user x"), &name, &lines));
}
