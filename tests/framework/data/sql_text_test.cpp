// ORDER BY taken from OrderByFields, the COUNT rewrite, parameter names and the parts of a plain
// modify statement.
#include <gtest/gtest.h>

#include "framework/data/modify_statement.h"
#include "framework/data/sql_text.h"

namespace tarvix {
namespace {

struct OrderByCase {
    const char *select;
    const char *entry;
    const char *resolved;
};

TEST(OrderBy, ResolvesEntriesAgainstTheSelectText)
{
    const OrderByCase cases[] = {
        // an alias after the table name replaces the qualifier
        {"select * from CLIENTE C where C.ID > 0", "CLIENTE.NOME", "C.NOME"},
        // WHERE is reserved: no alias, the table name stays
        {"select * from CLIENTE where ID > 0", "CLIENTE.NOME", "CLIENTE.NOME"},
        {"select * from CLIENTE order by ID", "CLIENTE.NOME desc", "CLIENTE.NOME desc"},
        // a column position with a direction is used unchanged
        {"select * from CLIENTE C", "2 desc", "2 desc"},
        {"select * from CLIENTE C", "1", "1"},
        // a qualifier on a line of its own is not found and stays as written
        {"select * from CLIENTE\nC where 1=1", "CLIENTE.NOME", "CLIENTE.NOME"},
        // quotes come off the qualifier and the field; a quoted table followed by its alias
        {"select * from \"CLIENTE\" C", "\"CLIENTE\".\"NOME\"", "C.NOME"},
        // joins: the alias of the qualifier's own table
        {"select I.*, C.NOME from IMPOSTO I left join CLIENTE CL on CL.ID = I.CLIENTEID", "CLIENTE.NOME", "CL.NOME"},
        // an entry without qualifier takes the first word that can be a table
        {"select * from CLIENTE C", "NOME", "CLIENTE.NOME"},
        // a comma right after the alias ends it
        {"select * from CLIENTE C, IMPOSTO I", "CLIENTE.NOME", "C.NOME"},
        // a column alias ending in the table's name is not the table
        {"select C.NOME as NOME_CLIENTE from CLIENTE C", "CLIENTE.NOME", "C.NOME"},
        {"select I.ID, C.NOME NOME_CLIENTE from IMPOSTO I join CLIENTE C on C.ID = I.CLIENTEID", "CLIENTE.NOME",
         "C.NOME"},
        // the table written in another case is the same table
        {"select * from cliente c", "CLIENTE.NOME", "c.NOME"},
    };
    for (const OrderByCase &c : cases)
        EXPECT_EQ(ResolveOrderByEntry(QString::fromUtf8(c.select), QString::fromUtf8(c.entry)),
                  QString::fromUtf8(c.resolved))
            << c.select << " / " << c.entry;
}

TEST(OrderBy, ReservedWordsAreTheFortyThreeOfTheList)
{
    EXPECT_EQ(OrderByReservedWords().size(), 43);
    EXPECT_EQ(OrderByReservedWords().count(QStringLiteral("LEFT")), 2);
    for (const char *w : {"WHERE", "JOIN", "ON", "INNER", "COUNT", "SUSPEND", "DEC"})
        EXPECT_TRUE(OrderByReservedWords().contains(QString::fromLatin1(w))) << w;
}

TEST(OrderBy, ReplacesTheOrderByOfTheSelect)
{
    EXPECT_EQ(OrderedSelectText("select * from CLIENTE C Order By C.ID  ", "CLIENTE.NOME;2 desc"),
              QStringLiteral("select * from CLIENTE C order by C.NOME, 2 desc"));
    EXPECT_EQ(OrderedSelectText("select * from CLIENTE C\n", "CLIENTE.CODIGO"),
              QStringLiteral("select * from CLIENTE C order by C.CODIGO"));
}

TEST(CountRewrite, NeededOnlyForACountOutsideACast)
{
    struct Case {
        const char *sql;
        bool needed;
    } cases[] = {
        {"select count(*) from CLIENTE", true},
        {"select COUNT (ID) as N from CLIENTE", true},
        {"select cast(count(*) as integer) from CLIENTE", false},
        {"select cast( count(*) as integer), count(ID) from CLIENTE", true},
        {"select ID from CLIENTE", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(NeedsCountRewrite(QString::fromLatin1(c.sql)), c.needed) << c.sql;
}

TEST(CountRewrite, WrapsEveryCountInACast)
{
    EXPECT_EQ(RewriteCount("select count(*) from CLIENTE"),
              QStringLiteral("select CAST( count ( * ) as INTEGER ) from CLIENTE"));
    EXPECT_EQ(RewriteCount("select Count (ID), count(X) from T"),
              QStringLiteral("select CAST( Count  ( ID ) as INTEGER ), CAST( count ( X ) as INTEGER ) from T"));
}

TEST(SqlParamNames, DistinctNamesOutsideLiteralsAndComments)
{
    EXPECT_EQ(SqlParamNames("select * from T where A = :A and B = :b and C = ':X' and D = :a -- :Y\n"
                            "and \"E:F\" = /* :Z */ :NEW_ID"),
              QStringList({"A", "b", "NEW_ID"}));
}

TEST(PlainIdentifier, AcceptsNamesAndRefusesAnythingElse)
{
    for (const char *ok : {"GETPARAMS", "gen_cliente_id", "A1$"})
        EXPECT_TRUE(IsPlainIdentifier(QString::fromLatin1(ok))) << ok;
    for (const char *bad : {"", "1A", "X; drop table T", "A B", "\"Q\"", "A-B"})
        EXPECT_FALSE(IsPlainIdentifier(QString::fromLatin1(bad))) << bad;
}


TEST(ModifyStatement, TakesPlainDeletesApartAndLeavesOtherShapesAlone)
{
    const struct {
        const char *sql;
        const char *table;  // nullptr: not taken apart
        const char *where;
    } cases[] = {
        {"delete from EVENTO_FOLHA where ID = :OLD_ID", "EVENTO_FOLHA", "ID = :OLD_ID"},
        {"delete from grupo_cae\nwhere codigo_grupo_cae = :OLD_CODIGO_GRUPO_CAE or x = 'order'", "grupo_cae",
         "codigo_grupo_cae = :OLD_CODIGO_GRUPO_CAE or x = 'order'"},
        {"delete from T where ID = :ROWS", "T", "ID = :ROWS"},
        {"delete from CLIENTE C where C.ID = :OLD_ID", nullptr, nullptr},
        {"delete from CLIENTE", nullptr, nullptr},
        {"delete from CLIENTE where ID = :OLD_ID returning NOME", nullptr, nullptr},
        {"delete from CLIENTE where ID = :OLD_ID rows 1", nullptr, nullptr},
        {"delete from \"Cliente\" where ID = :OLD_ID", nullptr, nullptr},
    };
    for (const auto &c : cases) {
        const std::optional<TDeleteStatement> parsed = ParseDeleteStatement(QString::fromUtf8(c.sql));
        ASSERT_EQ(parsed.has_value(), c.table != nullptr) << c.sql;
        if (!parsed)
            continue;
        EXPECT_EQ(parsed->Table, QString::fromUtf8(c.table)) << c.sql;
        EXPECT_EQ(parsed->Where, QString::fromUtf8(c.where)) << c.sql;
    }
    EXPECT_EQ(ParseDeleteStatement(QStringLiteral("delete from T where A = 1 or B = 2"))
                  ->Text({QStringLiteral("C is not distinct from :OLD_C")}),
              QStringLiteral("delete from T where (A = 1 or B = 2) and C is not distinct from :OLD_C"));
}

TEST(ModifyStatement, TakesPlainUpdatesApartAndLeavesOtherShapesAlone)
{
    struct Case {
        const char *sql;
        const char *table;   // nullptr: not taken apart
        const char *columns; // "COLUMN=expression" joined by "|"
        const char *where;
    } cases[] = {
        {"update CLIENTE set NOME = :NOME, CIDADE = :CIDADE where ID = :OLD_ID", "CLIENTE", "NOME=:NOME|CIDADE=:CIDADE",
         "ID = :OLD_ID"},
        // Commas and "=" inside calls, literals and parentheses, a WHERE inside a sub-select,
        // a parameter named like a keyword, lower case and line breaks.
        {"update local\nset obs = coalesce(:OBS, 'a, b = c'), n = (select max(x) from t where y = 1),\n"
         "w = :WHERE\nwhere id = :OLD_ID and tipo = 'where'",
         "local", "obs=coalesce(:OBS, 'a, b = c')|n=(select max(x) from t where y = 1)|w=:WHERE",
         "id = :OLD_ID and tipo = 'where'"},
        {"update CLIENTE C set NOME = :NOME where ID = :OLD_ID", nullptr, "", ""},
        {"update CLIENTE set NOME = :NOME", nullptr, "", ""},
        {"update CLIENTE set NOME = :NOME where ID = :OLD_ID returning NOME", nullptr, "", ""},
        {"update CLIENTE set C.NOME = :NOME where ID = :OLD_ID", nullptr, "", ""},
        {"execute procedure GRAVA_CLIENTE(:ID, :NOME)", nullptr, "", ""},
        {"update \"Cliente\" set NOME = :NOME where ID = :OLD_ID", nullptr, "", ""},
    };
    for (const Case &c : cases) {
        const std::optional<TModifyStatement> parsed = ParseModifyStatement(QString::fromUtf8(c.sql));
        if (!c.table) {
            EXPECT_FALSE(parsed.has_value()) << c.sql;
            continue;
        }
        ASSERT_TRUE(parsed.has_value()) << c.sql;
        EXPECT_EQ(parsed->Table, QString::fromUtf8(c.table)) << c.sql;
        QStringList columns;
        for (const TModifyAssignment &a : parsed->Assignments)
            columns << a.Column + QLatin1Char('=') + a.Expression;
        EXPECT_EQ(columns.join(QLatin1Char('|')), QString::fromUtf8(c.columns)) << c.sql;
        EXPECT_EQ(parsed->Where, QString::fromUtf8(c.where)) << c.sql;
    }
    // Put together again with the columns kept and the conditions added.
    const std::optional<TModifyStatement> parsed =
        ParseModifyStatement(QStringLiteral("update CLIENTE set NOME = :NOME, CIDADE = :CIDADE where ID = :OLD_ID"));
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->Text({parsed->Assignments.value(1)}, {QStringLiteral("CIDADE is not distinct from :OLD_CIDADE")}),
              QStringLiteral("update CLIENTE set CIDADE = :CIDADE where (ID = :OLD_ID) and CIDADE is not distinct from "
                             ":OLD_CIDADE"));
}

} // namespace
} // namespace tarvix
