// Named parameters, statement types, rows affected, errors, the trace hook and the records
// the cached data sets keep.
#include <gtest/gtest.h>

#include "platform/data/record_values.h"
#include "platform/fb/fb_error.h"
#include "platform/fb/fb_sql_params_p.h"
#include "platform/fb/fb_statement.h"
#include "platform/fb/fb_trace.h"
#include "platform/fb/fb_transaction.h"
#include "support/fb_temp_database.h"

namespace tarvix {
namespace {

TEST(FbSqlParams, ColonsOutsideLiteralsBecomeMarkers)
{
    // names holds each distinct parameter once, spelt as first written; markers holds, for every
    // question mark in order, its index in names.
    struct Case {
        const char *sql;
        const char *expected;
        QStringList names;
        std::vector<int> markers;
    };
    // In the first case :A, :b and :a give the names A and b and the markers 0, 1, 0, because
    // names match without regard to case. Colons in literals, quoted identifiers, comments and
    // array bounds stay as they are, and a plain question mark gets an empty name. A procedure
    // body is left alone altogether, while an execute block is converted only in its header,
    // before AS.
    const Case cases[] = {
        {"select * from T where A = :A and B = :b or A = :a", "select * from T where A = ? and B = ? or A = ?",
         {"A", "b"}, {0, 1, 0}},
        {"select ':X', 'it''s :Y' from T where C = :C", "select ':X', 'it''s :Y' from T where C = ?", {"C"}, {0}},
        {"select \"weird:col\" from T where D = :D_1", "select \"weird:col\" from T where D = ?", {"D_1"}, {0}},
        {"select 1 -- :NOT here\nfrom T where E = :E", "select 1 -- :NOT here\nfrom T where E = ?", {"E"}, {0}},
        {"select /* :NOR :here */ 1 from T where F = ?", "select /* :NOR :here */ 1 from T where F = ?", {""}, {0}},
        {"select q'{a :Q 'b}' from T where G=:G", "select q'{a :Q 'b}' from T where G=?", {"G"}, {0}},
        {"select A[1:2] from T", "select A[1:2] from T", {}, {}},
        {"select 'unterminated :X", "select 'unterminated :X", {}, {}},
        {"create or alter procedure P as declare V int; begin select 1 from T into :V; end",
         "create or alter procedure P as declare V int; begin select 1 from T into :V; end", {}, {}},
        {"/* c */ execute block (X int = :X) returns (Y int) as begin Y = :X; suspend; end",
         "/* c */ execute block (X int = ?) returns (Y int) as begin Y = :X; suspend; end", {"X"}, {0}},
        {"select ALIAS_AS from T where A = :AS_", "select ALIAS_AS from T where A = ?", {"AS_"}, {0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql);
        const fb::ParsedSql parsed = fb::ParseSqlParams(QString::fromUtf8(c.sql));
        EXPECT_EQ(parsed.sql, QString::fromUtf8(c.expected));
        EXPECT_EQ(parsed.names, c.names);
        EXPECT_EQ(parsed.markers, c.markers);
    }
}

// Gives every test its own temporary database with a small table, a generator and two procedures,
// plus a started transaction. DOBRO returns a single row without suspend, LISTA returns two rows
// through suspend, so both ways of reading a procedure can be tested. The tests run their
// statements in tr and use db.Execute for extra tables.
class FbStatementTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db.Execute({"create table T (ID integer not null primary key, NOME varchar(30), VALOR numeric(15,2))",
                    "create generator GEN_T",
                    "create procedure DOBRO (X integer) returns (Y integer, TEXTO varchar(20)) as "
                    "begin Y = X * 2; TEXTO = 'dobro: ' || X; end",
                    "create procedure LISTA returns (N integer) as "
                    "begin N = 1; suspend; N = 2; suspend; end"});
        // Started after the schema exists, so the statements of the tests can use the tables and
        // procedures at once.
        tr.Start();
    }

    // Adds a row inside tr without committing it; statements of the same transaction see it. VALOR
    // stays null.
    void Insert(int id, const QString &nome)
    {
        FbStatement st(&tr);
        st.Prepare("insert into T (ID, NOME) values (:ID, :NOME)");
        st.SetInt64("ID", id);
        st.SetString("NOME", nome);
        st.Execute();
    }

    // Must be declared before tr: members are built in this order and destroyed in reverse, and tr
    // holds a pointer to the attachment of db.
    test::TempDatabase db;
    FbTransaction tr{&db.Attachment(), {"read_committed", "rec_version", "nowait"}};
};

TEST_F(FbStatementTest, RepeatedNamesAndColonsInLiteralsRunAgainstTheEngine)
{
    Insert(1, "a:b");
    Insert(2, "x");
    FbStatement st(&tr);
    // Only three of the five colons are parameters: :ID, :nome and :id, which make two distinct
    // names. The one in the literal and the one in the comment must reach the engine untouched.
    st.Prepare("select ID, NOME, ':ID' as LIT from T /* :NOME */ where ID = :ID or (NOME = :nome and ID <> :id)");
    EXPECT_EQ(st.ParamNames(), QStringList({"ID", "nome"})) << "as first written";
    EXPECT_EQ(st.ParamIndex("Nome"), 1);
    // One call fills both places where the name occurs. With ID 2 and the name a:b, row 2 matches
    // by its ID and row 1 by its name together with ID <> 2, so both rows come back.
    st.SetInt64("ID", 2);
    st.SetString("NOME", "a:b");
    st.Execute();
    QStringList seen;
    while (st.Fetch())
        seen << st.AsString(1) + st.AsString(2);
    EXPECT_EQ(seen.size(), 2);
    EXPECT_TRUE(seen.contains("a:b:ID"));
    EXPECT_TRUE(seen.contains("x:ID"));
    // For a select the count is that of the rows, read here after all of them have been fetched.
    EXPECT_EQ(st.RowsAffected(), 2);

    EXPECT_THROW(st.SetInt64("NADA", 1), EDatabaseError);
    // Indexes start at 0, so with two parameters 2 is already out of range.
    EXPECT_THROW(st.SetInt64(2, 1), EDatabaseError);
}

TEST_F(FbStatementTest, ParamsKeepTheirValuesAcrossExecutions)
{
    FbStatement st(&tr);
    st.Prepare("insert into T (ID, NOME) values (:ID, :NOME)");
    // Set once before the loop: Execute must not clear the parameters, or the second and third
    // rows would lose their name and the count below would be 1.
    st.SetString("NOME", "mesmo");
    for (int id = 1; id <= 3; ++id) {
        st.SetInt64("ID", id);
        st.Execute();
    }
    FbStatement count(&tr);
    count.Prepare("select count(*) from T where NOME = 'mesmo'");
    count.Execute();
    ASSERT_TRUE(count.Fetch());
    EXPECT_EQ(count.AsInt64(0), 3);
}

TEST_F(FbStatementTest, RowsAffectedPerStatementType)
{
    for (int id = 1; id <= 5; ++id)
        Insert(id, "n");
    struct Case {
        const char *sql;
        FbStatementType type;
        qint64 rows;
    };
    // The cases build on each other and must keep their order. Of the five rows, the update
    // touches 3, 4 and 5; the delete then leaves four, and the insert copies those four under IDs
    // 12 to 15. A count of 0 means that no row was touched, -1 that the statement has no row
    // count.
    const Case cases[] = {
        {"update T set NOME = 'u' where ID > 2", FbStatementType::Update, 3},
        {"update T set NOME = 'u' where ID > 100", FbStatementType::Update, 0},
        {"delete from T where ID = 1", FbStatementType::Delete, 1},
        {"insert into T (ID) select ID + 10 from T", FbStatementType::Insert, 4},
        {"execute procedure DOBRO 3", FbStatementType::ExecProcedure, 0},
        {"set generator GEN_T to 5", FbStatementType::SetGenerator, -1},
        {"create table U (A integer)", FbStatementType::Ddl, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql);
        FbStatement st(&tr);
        st.Prepare(c.sql);
        EXPECT_EQ(st.StatementType(), c.type);
        st.Execute();
        EXPECT_EQ(st.RowsAffected(), c.rows);
    }
}

TEST_F(FbStatementTest, StatementTypesOfSelects)
{
    const std::pair<const char *, FbStatementType> cases[] = {
        {"select * from T", FbStatementType::Select},
        {"select * from T for update", FbStatementType::SelectForUpdate},
        {"select * from LISTA", FbStatementType::Select},
        {"commit", FbStatementType::Commit},
        {"rollback", FbStatementType::Rollback},
        {"set transaction", FbStatementType::StartTransaction},
        {"savepoint S1", FbStatementType::Savepoint},
    };
    for (const auto &[sql, type] : cases) {
        // The statements are prepared but not executed, so commit and rollback do not end the
        // transaction the following cases still need.
        FbStatement st(&tr);
        st.Prepare(sql);
        EXPECT_EQ(st.StatementType(), type) << sql;
    }
}

TEST_F(FbStatementTest, ExecuteProcedureHandsItsRowToOneFetch)
{
    FbStatement st(&tr);
    st.Prepare("execute procedure DOBRO :X");
    st.SetInt64("X", 21);
    st.Execute();
    // The procedure's single row is there without a Fetch. The first Fetch hands out that same
    // row, so a usual fetch loop sees it exactly once, and the second reports the end.
    EXPECT_EQ(st.AsInt64(st.ColumnIndex("Y")), 42) << "readable right after Execute";
    ASSERT_TRUE(st.Fetch());
    EXPECT_EQ(st.AsString(1), QStringLiteral("dobro: 21"));
    EXPECT_FALSE(st.Fetch());

    FbStatement list(&tr);
    // A procedure read through select behaves like a table: each suspend yields one row, and Eof
    // is set once a Fetch has found no more.
    list.Prepare("select N from LISTA");
    list.Execute();
    QList<qint64> values;
    while (list.Fetch())
        values << list.AsInt64(0);
    EXPECT_EQ(values, QList<qint64>({1, 2}));
    EXPECT_TRUE(list.Eof());
}

TEST_F(FbStatementTest, EngineErrorsArriveAsEFbErrorWithFirebirdText)
{
    Insert(1, "a");
    FbStatement st(&tr);
    try {
        st.Prepare("select NAO_EXISTE from T");
        // Reached only if the engine accepts the unknown column; FAIL ends the test by returning.
        FAIL();
    } catch (const EFbError &e) {
        // SQLCODE -206 is the engine's code for an unknown column; the duplicate key further down
        // gives -803.
        EXPECT_EQ(e.SqlCode(), -206);
        EXPECT_NE(e.GdsCode(), 0);
        EXPECT_TRUE(e.Message().contains("Column unknown")) << e.what();
        EXPECT_TRUE(e.Message().contains("NAO_EXISTE")) << e.what();
        EXPECT_FALSE(e.IsLockConflict());
        // The detail carries the SQL text as well, so an error can be traced to its statement.
        EXPECT_TRUE(e.Detail().contains("select NAO_EXISTE from T"));
    }
    // A failed Prepare leaves the object unprepared but usable: the same one is prepared again
    // next.
    EXPECT_FALSE(st.Prepared());

    st.Prepare("insert into T (ID, NOME) values (:ID, 'b')");
    st.SetInt64("ID", 1);
    try {
        st.Execute();
        FAIL();
    } catch (const EFbError &e) {
        EXPECT_EQ(e.SqlCode(), -803);
        EXPECT_TRUE(e.Detail().contains("PRIMARY or UNIQUE KEY", Qt::CaseInsensitive)) << e.what();
        EXPECT_EQ(e.ClassName(), QStringLiteral("EFbError"));
    }
    // The statement and transaction stay usable after an engine error.
    st.SetInt64("ID", 2);
    // Only the ID is changed since the refused attempt, with no new Prepare and no rollback in
    // between.
    st.Execute();
    EXPECT_EQ(st.RowsAffected(), 1);
}

// A unique or primary key that refuses a value reaches the user as a Portuguese sentence naming
// each column of the key with the value refused; the engine's lines stay in the detail.
TEST_F(FbStatementTest, ADuplicateKeyIsToldInPortugueseWithItsFieldsAndValues)
{
    db.Execute(QStringLiteral("create table U (A integer, B varchar(60), constraint UNQ_U unique (A, B))"));
    Insert(1, "a");
    // The apostrophe and the comma inside the name would mislead code that cuts the engine's list
    // of key values at such characters. The sentence must show the name whole.
    const QString name = QStringLiteral("D'Ávila, Conceição & Filhos");
    {
        FbStatement st(&tr);
        st.Prepare("insert into U (A, B) values (7, :B)");
        st.SetString("B", name);
        st.Execute();
    }
    // The caller's labels name the columns in place of their own names.
    const TColumnLabels labels = [](const QString &table, const QString &column) {
        return table == u"U" && column == u"A" ? QStringLiteral("Ano") : QString();
    };
    struct Case {
        const char *sql;
        QString sentence, labelled;
        // The expected key may leave things open: an empty constraint or an empty column value is
        // not compared. The primary key of T has no name in its declaration, so the engine picks
        // one the test cannot state in advance.
        TDuplicateKey key;
    } cases[] = {
        {"insert into T (ID, NOME) values (1, 'b')",
         QStringLiteral("Não foi possível gravar: já existe um registro com o campo ID igual a 1. O valor não pode se "
                        "repetir; nada foi gravado."),
         QStringLiteral("Não foi possível gravar: já existe um registro com o campo ID igual a 1. O valor não pode se "
                        "repetir; nada foi gravado."),
         {QString(), QStringLiteral("T"), {{QStringLiteral("ID"), QStringLiteral("1")}}}},
        {"insert into U (A, B) values (7, :B)",
         QStringLiteral("Não foi possível gravar: já existe um registro com os campos A igual a 7 e B igual a \"%1\". "
                        "O valor não pode se repetir; nada foi gravado.")
             .arg(name),
         QStringLiteral("Não foi possível gravar: já existe um registro com os campos Ano igual a 7 e B igual a "
                        "\"%1\". O valor não pode se repetir; nada foi gravado.")
             .arg(name),
         {QStringLiteral("UNQ_U"), QStringLiteral("U"),
          {{QStringLiteral("A"), QStringLiteral("7")}, {QStringLiteral("B"), QString()}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql);
        FbStatement st(&tr);
        st.Prepare(c.sql);
        // The first case has no parameter B, and setting an unknown name throws.
        if (st.ParamNames().contains(QStringLiteral("B")))
            st.SetString("B", name);
        try {
            st.Execute();
            ADD_FAILURE() << "stored";
        } catch (const EFbError &e) {
            EXPECT_TRUE(e.IsDuplicateKey());
            EXPECT_EQ(e.Message(), c.sentence);
            // NamingColumns gives back an error with the labels put in; its detail must equal the
            // original one, so only the sentence changes.
            EXPECT_EQ(e.NamingColumns(labels).Message(), c.labelled);
            EXPECT_EQ(e.NamingColumns(labels).Detail(), e.Detail());
            EXPECT_TRUE(e.Detail().contains(QStringLiteral("violation of PRIMARY or UNIQUE KEY"))) << e.Detail().toStdString();
            EXPECT_EQ(e.DuplicateKey().Table, c.key.Table);
            if (!c.key.Constraint.isEmpty()) {
                EXPECT_EQ(e.DuplicateKey().Constraint, c.key.Constraint);
            }
            // An assertion that ends the test on a mismatch, because the loop below indexes both
            // lists with the same counter.
            ASSERT_EQ(e.DuplicateKey().Columns.size(), c.key.Columns.size());
            for (int i = 0; i < c.key.Columns.size(); ++i) {
                EXPECT_EQ(e.DuplicateKey().Columns[i].first, c.key.Columns[i].first);
                if (!c.key.Columns[i].second.isEmpty()) { // a text as the engine quotes it: the sentence shows it
                    EXPECT_EQ(e.DuplicateKey().Columns[i].second, c.key.Columns[i].second);
                }
            }
        }
    }
}

// Every other refusal a user can meet reads as a Portuguese sentence naming what holds the record
// or what refused the value, the office's tables by the titles the user knows and never by their
// own names: a refused deletion names every kind of record that still uses the record, with how
// many, but not one a cascade takes along; the columns go by the caller's labels where it gives
// them. The engine's lines stay in the detail and the statement changed nothing.
TEST_F(FbStatementTest, RefusalsOfTheEngineAreToldInPortugueseNamingWhatHoldsTheRecord)
{
    // The foreign keys differ in their cascades on purpose. VENCIMENTO_CAE follows a changed group
    // code but blocks a deletion, CLIENTE_EVENTO goes along with a deletion but blocks a changed
    // code, and CLIENTE blocks both. OUTRA and FILHA have no title the user knows.
    db.Execute({"create table GRUPO_CAE (CODIGO_GRUPO_CAE integer not null primary key, NOME varchar(10) not null)",
                "create table VENCIMENTO_CAE (ID integer not null primary key, CODIGO_GRUPO_CAE integer, DIA integer "
                "check (DIA between 1 and 31), constraint FK_VENCIMENTO_CAE_GRUPO foreign key (CODIGO_GRUPO_CAE) "
                "references GRUPO_CAE (CODIGO_GRUPO_CAE) on update cascade)",
                // Two keys of one table to the group: a row that holds it by both is counted once.
                "create table CLIENTE (ID integer not null primary key, GRUPO integer references GRUPO_CAE, GRUPO2 "
                "integer references GRUPO_CAE)",
                "create table CLIENTE_EVENTO (ID integer, GRUPO integer references GRUPO_CAE on delete cascade)",
                "create table OUTRA (A integer not null, B varchar(20) not null, constraint PK_OUTRA primary key (A, B))",
                "create table FILHA (ID integer, A integer, B varchar(20), constraint FK_FILHA_OUTRA foreign key (A, B) "
                "references OUTRA (A, B))",
                "create exception E_RECUSA 'Site recusado pelo escritório'",
                "create trigger GRUPO_CAE_RECUSA for GRUPO_CAE before update as begin if (new.NOME = 'recusar') then "
                "exception E_RECUSA; end"});
    // Group 5 is held by clients 1 and 2, client 1 by both of its keys, which makes two records
    // and not three. Group 6 is held by client 3 alone. The key text of OUTRA contains an
    // apostrophe and a comma, so the two rows of FILHA can be counted only if the value is handled
    // whole.
    db.Execute({"insert into GRUPO_CAE values (5, 'CENTRO')", "insert into GRUPO_CAE values (6, 'NORTE')",
                "insert into VENCIMENTO_CAE values (1, 5, 10)", "insert into CLIENTE values (1, 5, 5)",
                "insert into CLIENTE values (2, null, 5)", "insert into CLIENTE values (3, 6, null)",
                "insert into CLIENTE_EVENTO values (1, 5)", "insert into OUTRA values (1, 'D''Ávila, Filhos')",
                "insert into FILHA values (1, 1, 'D''Ávila, Filhos')", "insert into FILHA values (2, 1, 'D''Ávila, Filhos')"});
    // Labels depend on the table as well as the column: CODIGO_GRUPO_CAE has one in VENCIMENTO_CAE
    // but none in GRUPO_CAE.
    const TColumnLabels labels = [](const QString &table, const QString &column) {
        if (table == u"VENCIMENTO_CAE" && column == u"CODIGO_GRUPO_CAE")
            return QStringLiteral("Cód. Grupo CAE");
        return table == u"GRUPO_CAE" && column == u"NOME" ? QStringLiteral("Descrição") : QString();
    };
    // The sentences are compared as beginnings. An empty labelled sentence means that the labels
    // change nothing, and the plain sentence is expected again.
    struct Case {
        const char *sql;
        QString sentence, labelled; // labelled: the sentence with the caller's labels, when it differs
        bool foreignKey;
        const char *engine; // a line the detail keeps
    } cases[] = {
        {"delete from GRUPO_CAE where CODIGO_GRUPO_CAE = 5",
         QStringLiteral("O registro não pode ser excluído: ele é usado em Clientes (2 registros) e em Vencimentos dos "
                        "Grupos CAE (1 registro). Exclua ou altere esses registros antes; nada foi excluído."),
         {}, true, "Foreign key references are present"},
        {"delete from GRUPO_CAE where CODIGO_GRUPO_CAE = 6",
         QStringLiteral("O registro não pode ser excluído: ele é usado em Clientes (1 registro). Exclua ou altere esses "
                        "registros antes; nada foi excluído."),
         {}, true, "Foreign key references are present"},
        // The due dates follow a changed code; the clients and their events hold it.
        {"update GRUPO_CAE set CODIGO_GRUPO_CAE = 7 where CODIGO_GRUPO_CAE = 5",
         QStringLiteral("O registro não pode ser alterado: ele é usado em Clientes (2 registros) e em Eventos dos "
                        "clientes (1 registro). Exclua ou altere esses registros antes; nada foi gravado."),
         {}, true, "Foreign key references are present"},
        {"delete from OUTRA",
         QStringLiteral("O registro não pode ser excluído: ele é usado em outros registros (2 registros). Exclua ou "
                        "altere esses registros antes; nada foi excluído."),
         {}, true, "FK_FILHA_OUTRA"},
        {"insert into VENCIMENTO_CAE values (2, 7, 10)",
         QStringLiteral("Não foi possível gravar em Vencimentos dos Grupos CAE: CODIGO_GRUPO_CAE igual a 7 não "
                        "corresponde a nenhum registro cadastrado; ele pode ter sido excluído em outra estação de "
                        "trabalho. Nada foi gravado."),
         QStringLiteral("Não foi possível gravar em Vencimentos dos Grupos CAE: Cód. Grupo CAE igual a 7 não "
                        "corresponde a nenhum registro cadastrado; ele pode ter sido excluído em outra estação de "
                        "trabalho. Nada foi gravado."),
         true, "reference target does not exist"},
        {"update GRUPO_CAE set NOME = null",
         QStringLiteral("Não foi possível gravar: o campo NOME de Grupos CAE não pode ficar vazio. Nada foi gravado."),
         QStringLiteral("Não foi possível gravar: o campo Descrição de Grupos CAE não pode ficar vazio. Nada foi "
                        "gravado."),
         false, "validation error"},
        {"insert into OUTRA (A) values (2)",
         QStringLiteral("Não foi possível gravar: o campo B não pode ficar vazio. Nada foi gravado."), {}, false,
         "validation error"},
        {"update VENCIMENTO_CAE set DIA = 40",
         QStringLiteral("Não foi possível gravar: um valor de Vencimentos dos Grupos CAE não atende à regra INTEG_"), {},
         false, "CHECK constraint"},
        {"update GRUPO_CAE set NOME = 'recusar'",
         QStringLiteral("O banco de dados recusou a gravação: Site recusado pelo escritório (E_RECUSA). Nada foi gravado."),
         {}, false, "exception"},
        {"update GRUPO_CAE set NOME = 'CENTRO DA CIDADE'",
         QStringLiteral("Não foi possível gravar: um texto tem 16 caracteres e o seu campo aceita 10. Nada foi gravado."),
         {}, false, "string right truncation"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql);
        FbStatement st(&tr);
        st.Prepare(QString::fromUtf8(c.sql));
        try {
            // Each statement is refused as a whole, and the transaction goes on to the next case
            // without a rollback.
            st.Execute();
            ADD_FAILURE() << "the statement passed";
        } catch (const EFbError &e) {
            // Only the beginning is compared because the unnamed check gets a number after INTEG_
            // from the engine, which depends on what was created before it.
            EXPECT_TRUE(e.Message().startsWith(c.sentence)) << e.Message().toStdString();
            const QString labelled = e.NamingColumns(labels).Message();
            EXPECT_TRUE(labelled.startsWith(c.labelled.isEmpty() ? c.sentence : c.labelled)) << labelled.toStdString();
            // The word for table must not appear, even where a table has no title: OUTRA is then
            // left out of the sentence, and FILHA becomes other records.
            EXPECT_FALSE(e.Message().contains(QStringLiteral("tabela"))) << e.Message().toStdString();
            // Both directions of a foreign key count: a parent record still in use and a child
            // that points to no parent.
            EXPECT_EQ(e.IsForeignKeyViolation(), c.foreignKey);
            EXPECT_FALSE(e.IsDuplicateKey());
            EXPECT_TRUE(e.Detail().contains(QLatin1String(c.engine))) << e.Detail().toStdString();
        }
    }
    FbStatement count(&tr);
    // Reads back in one row whether the refused statements left anything behind: two groups with
    // their old names, one due date still on day 10 and group 5, one row in OUTRA, two in FILHA
    // and one event, which the refused deletion must not have cascaded away.
    count.Prepare("select (select count(*) from GRUPO_CAE where NOME in ('CENTRO', 'NORTE')), (select count(*) from "
                  "VENCIMENTO_CAE where DIA = 10 and CODIGO_GRUPO_CAE = 5), (select count(*) from OUTRA), (select "
                  "count(*) from FILHA), (select count(*) from CLIENTE_EVENTO) from RDB$DATABASE");
    count.Execute();
    ASSERT_TRUE(count.Fetch());
    // The groups at index 0 and FILHA at index 3 have two rows, the other three counts are 1.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(count.AsInt64(i), i == 0 || i == 3 ? 2 : 1) << i;
}

TEST_F(FbStatementTest, PsqlVariablesAreNotParameters)
{
    FbStatement st(&tr);
    // Only :X in the header is a parameter. In the body :V and :X are variables of the block, so
    // the result is 7 + 1 = 8.
    st.Prepare("execute block (X integer = :X) returns (R integer) as declare variable V integer = 7; "
               "begin R = :V + :X; suspend; end");
    EXPECT_EQ(st.ParamNames(), QStringList({"X"}));
    st.SetInt64("X", 1);
    st.Execute();
    ASSERT_TRUE(st.Fetch());
    EXPECT_EQ(st.AsInt64(0), 8);

    // The same object takes a new statement, and the old parameter is gone. Here :N receives a
    // value inside the procedure, so nothing has to be set before Execute.
    st.Prepare("create procedure P returns (N integer) as begin select count(*) from T into :N; suspend; end");
    EXPECT_EQ(st.ParamCount(), 0);
    st.Execute();
}

TEST_F(FbStatementTest, ParamCheckOffLeavesPsqlAlone)
{
    FbStatement st(&tr);
    // With the check off the text is not searched for names, so :V reaches the engine as written.
    st.SetParamCheck(false);
    st.Prepare("execute block returns (R integer) as declare variable V integer = 7; "
               "begin R = :V + 1; suspend; end");
    EXPECT_EQ(st.ParamCount(), 0);
    st.Execute();
    ASSERT_TRUE(st.Fetch());
    EXPECT_EQ(st.AsInt64(0), 8);

    // The setting still holds for this second Prepare. A question mark is a parameter even so; it
    // has no name and is set by its index, giving 41 + 1 = 42.
    st.Prepare("select cast(? as integer) + 1 from RDB$DATABASE");
    ASSERT_EQ(st.ParamCount(), 1);
    st.SetInt64(0, 41);
    st.Execute();
    ASSERT_TRUE(st.Fetch());
    EXPECT_EQ(st.AsInt64(0), 42);
}

TEST_F(FbStatementTest, TraceHookSeesEveryExecuteWithSecretsMasked)
{
    db.Execute("create table U (ID integer, SENHA_EXP varchar(20), CHAVE varchar(20), NOME varchar(20))");
    QStringList sqls;
    QList<QStringList> params;
    // The hook is set through a free function and not on a statement, so it sees both st and bad.
    // It captures local lists by reference and must be removed before they go out of scope.
    SetFbTraceHook([&](const QString &sql, const QStringList &texts) {
        sqls << sql;
        params << texts;
    });
    FbStatement st(&tr);
    // :chave is written in lower case but set as CHAVE below. The trace must show the spelling of
    // the SQL and still recognise the name as one to mask.
    st.Prepare("insert into U values (:ID, :SENHA_EXP, :chave, :NOME)");
    st.SetInt64("ID", 7);
    st.SetString("SENHA_EXP", "segredo1");
    st.SetString("CHAVE", "segredo2");
    st.SetString("NOME", "Zé");
    st.Execute();
    FbStatement bad(&tr);
    // The literal contains the word password and doubled quotes, while the value to hide is in the
    // parameter. The condition is false and no row comes back, but the execution is traced all the
    // same.
    bad.Prepare("select 1 from RDB$DATABASE where 'password ''x''' = :MyPassword");
    bad.SetString("MyPassword", "segredo3");
    bad.Execute();
    // An empty function switches the trace off. The next Execute repeats the insert with the
    // values kept from before, and the count of 2 shows that it was not recorded.
    SetFbTraceHook({});
    st.Execute(); // not seen any more

    ASSERT_EQ(sqls.size(), 2);
    EXPECT_EQ(sqls[0], st.Sql());
    // Masking goes by the parameter's name: ID and NOME show their values, while SENHA_EXP and
    // chave show five asterisks whatever the length of the value.
    EXPECT_EQ(params[0], QStringList({"ID = 7", "SENHA_EXP = *****", "chave = *****", "NOME = Zé"}));
    EXPECT_EQ(params[1], QStringList({"MyPassword = *****"}));
    for (const QStringList &p : params)
        EXPECT_FALSE(p.join(' ').contains("segredo"));
    // In plain SQL only the literal after the word password is replaced; the first name keeps its
    // text.
    EXPECT_EQ(MaskSecretsInSql("alter user X password 'abc' firstname 'a'"),
              QStringLiteral("alter user X password '*****' firstname 'a'"));
}

} // namespace
} // namespace tarvix

namespace tarvix {
namespace {

// A record the cached data sets keep (packed where every value is of a kind a packed record
// holds, variants otherwise, and when calculated values follow the columns) reads as the row
// ReadRow reads: same types, same values, texts at full length with accents, nulls and empty
// texts.
TEST_F(FbStatementTest, ANewRecordReadsAsTheRowItWasReadFrom)
{
    db.Execute(QStringList{"create table K (ID integer not null primary key, PEQ smallint, GRANDE bigint, VALOR numeric(15,2), "
                "MIUDO numeric(18,6), TAXA double precision, DIA date, HORA time, MOMENTO timestamp, "
                "NOME varchar(60), SIGLA char(3), OBS blob sub_type text)"});
    tr.Commit();
    tr.Start();
    // Fills the 60 characters of NOME completely, so a text cut even by one character would show.
    // The accents, the euro sign and the curly quotes must survive the conversion to the
    // database's character set.
    const QString full = QString::fromUtf8("Razão Social Ação € Comércio “Irmãos” Ótica São João Ltda çÇ").leftJustified(60, u'á');
    {
        FbStatement ins(&tr);
        ins.Prepare("insert into K (ID, PEQ, GRANDE, VALOR, MIUDO, TAXA, DIA, HORA, MOMENTO, NOME, SIGLA, OBS) "
                    "values (:ID, :PEQ, :GRANDE, :VALOR, :MIUDO, :TAXA, :DIA, :HORA, :MOMENTO, :NOME, :SIGLA, :OBS)");
        for (int id = 1; id <= 4; ++id) {
            // Parameters keep their values between executions, so everything but the ID at index 0
            // is cleared first. Otherwise row 2 would repeat the values of row 1, and row 4 would
            // take MIUDO, HORA and OBS from row 3.
            for (int p = 1; p < 12; ++p)
                ins.SetNull(p);
            ins.SetInt64("ID", id);
            // Row 2 stays null in every column except its key.
            if (id != 2) {
                ins.SetInt64("PEQ", -7 * id);
                // Nine billion does not fit in 32 bits, so a column read too narrow would show at
                // once.
                ins.SetInt64("GRANDE", 9000000000LL * id);
                ins.SetCurrency("VALOR", Currency::FromDouble(-12.34 * id));
                ins.SetDouble("TAXA", id / 7.0);
                // Row 1 falls on 31 December 1899 and row 4 on 3 January 1900, which puts dates on
                // both sides of the turn of the year.
                ins.SetDate("DIA", QDate(1899, 12, 30).addDays(id));
                // Starts from a leap day with milliseconds just before midnight: row 1 becomes 1
                // March 2024, 23:59:59.123.
                ins.SetDateTime("MOMENTO", QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59, 123), Qt::UTC).addDays(id));
                ins.SetString("NOME", id == 4 ? QString() : full);
                ins.SetString("SIGLA", id == 4 ? QString() : QStringLiteral("SP"));
            }
            if (id == 3) { // values no packed record holds
                ins.SetDouble("MIUDO", 1.000001);
                ins.SetString("HORA", QStringLiteral("08:30:00"));
                ins.SetString("OBS", QStringLiteral("Observação"));
            }
            ins.Execute();
        }
        // Row 4's texts empty, not null.
        FbStatement upd(&tr);
        upd.Prepare("update K set NOME = '', SIGLA = '' where ID = 4");
        upd.Execute();
    }
    FbStatement st(&tr);
    st.Prepare("select * from K order by ID");
    st.Execute();
    const int columns = 12;
    // Lives outside the loop because all the records are read through the same pool. Each record
    // is declared further in, so it is destroyed before the pool.
    RecordPool pool;
    int rows = 0;
    while (st.Fetch()) {
        ++rows;
        std::vector<QVariant> row(columns);
        // The plain row is the reference for both records below. ReadRow and ReadNewRecord read
        // the same fetched row, so reading must not move to the next one.
        st.ReadRow(row.data(), columns);
        // The first width covers just the columns; the second leaves two places free behind them,
        // where a record has to keep the columns equally intact.
        for (const int width : {columns, columns + 2}) { // + 2: calculated values after the columns
            RecordValues record;
            st.ReadNewRecord(record, pool, width, columns);
            ASSERT_EQ(record.size(), size_t(width));
            for (int c = 0; c < columns; ++c) {
                SCOPED_TRACE(testing::Message() << "row " << rows << " column " << c << " width " << width);
                const QVariant got = record.Value(size_t(c));
                EXPECT_EQ(record.IsNull(size_t(c)), row[size_t(c)].isNull());
                // Compared apart from the value because variants holding different number types
                // can still be equal: an int 7 equals a 64-bit 7.
                EXPECT_EQ(got.metaType(), row[size_t(c)].metaType());
                EXPECT_EQ(got, row[size_t(c)]);
                if (row[size_t(c)].typeId() == QMetaType::QString) {
                    // An empty and a null QString compare as equal, so the comparison above would
                    // not notice an empty text that turned into a null one.
                    EXPECT_FALSE(got.toString().isNull());
                }
            }
            if (width > columns) {
                // No column supplies the places after the last one; they hold an invalid variant
                // until something is calculated for them.
                EXPECT_FALSE(record.Value(size_t(width - 1)).isValid());
            }
        }
        if (rows == 1) {
            // Checks the reference itself against the text that was written. If both readers cut
            // the name in the same way, comparing them with each other would prove nothing.
            EXPECT_EQ(row[9].toString(), full);
        }
        if (rows == 4) {
            // SIGLA is a char(3), so the engine pads its empty text with blanks to three
            // characters, and the padding is kept.
            EXPECT_EQ(row[10].toString(), QStringLiteral("   "));
        }
    }
    // Guards against a loop that ends early or does not run at all, which would leave the checks
    // above without effect.
    EXPECT_EQ(rows, 4);
}

} // namespace
} // namespace tarvix
