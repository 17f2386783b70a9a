// The filter's select text and bound values, and the criteria in words.
#include <QStringList>
#include <gtest/gtest.h>

#include "forms/search/sql_filter.h"
#include "platform/core/exceptions.h"
#include "platform/data/memorydata.h"

namespace tarvix {
namespace {

// Compares, character by character, the select text that BuildFilteredSelect makes from a select
// and a list of criteria, then the values it binds, and checks the Portuguese wording given by
// FilterDescription. No select is run: the table has no rows and only lends its field definitions,
// from which names and types are looked up. Spaces, parentheses and the line break before a
// trailing clause are therefore part of what is expected.
class SqlFilter : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The field type decides how typed text is read: CODIGO binds a qint64, VALOR a double
        // with a decimal comma ("1.000,25" gives 1000.25) and NASC a date with the day first
        // ("01/02/2020" is 1 February).
        table.FieldDefs().Add("NOMECLIENTE", ftString, 60);
        table.FieldDefs().Add("CODIGO", ftInteger);
        table.FieldDefs().Add("VALOR", ftFloat);
        table.FieldDefs().Add("NASC", ftDate);
        table.Open();
    }
    // Makes a criterion whose first member is true, so that it takes part in the select. The case
    // for a criterion not added builds its TFieldFilter by hand to pass false.
    static TFieldFilter F(const QString &field, int kind, QStringList values)
    {
        return {true, field, kind, values};
    }
    TOrvMemoryData table;
};

TEST_F(SqlFilter, ConditionsBindEveryValueAndUseTheSelectListExpression)
{
    struct Case {
        const char *name;
        QString select;
        QList<TFieldFilter> filters;
        QString expected;
        QVariantList values;
    };
    // NOMECLIENTE is only an alias here, and a WHERE clause cannot refer to an alias of its own
    // select list. The condition has to repeat the expression behind it, C.NOME.
    const QString base = QStringLiteral("SELECT C.NOME AS NOMECLIENTE, C.CODIGO, VALOR, NASC FROM CLIENTE C");
    // Several values of "different" join with AND, since with OR any number would differ from 1 or
    // from 2 and pass. An existing condition gets its own parentheses because AND binds tighter
    // than OR: without them, rows with ATIVO = 'S' would escape the new criterion. For "contains",
    // % and _ in the value are escaped before it is wrapped, so 50% becomes %50\%% and matches a
    // real percent sign. A union is wrapped whole, so that the criterion reaches both halves, and
    // its order by moves outside.
    const QList<Case> cases = {
        {"equal, two values, alias expression", base, {F("NOMECLIENTE", FilterEqual, {"Ana", "O'Hara"})},
         base + " WHERE ( (C.NOME) = :TVX_F1 OR (C.NOME) = :TVX_F2 )", {"Ana", "O'Hara"}},
        {"different, qualified column", base, {F("CODIGO", FilterNotEqual, {"1", "2"})},
         base + " WHERE ( (C.CODIGO) <> :TVX_F1 AND (C.CODIGO) <> :TVX_F2 )", {qint64(1), qint64(2)}},
        {"range with both bounds, decimal comma", base, {F("VALOR", FilterRange, {"1,5", "1.000,25"})},
         base + " WHERE ( VALOR >= :TVX_F1 AND VALOR <= :TVX_F2 )", {1.5, 1000.25}},
        {"range with the lower bound only", base, {F("NASC", FilterRange, {"01/02/2020", ""})},
         base + " WHERE ( NASC >= :TVX_F1 )", {QDate(2020, 2, 1)}},
        {"range with both bounds empty adds nothing", base, {F("VALOR", FilterRange, {"", ""})}, base, {}},
        {"contains escapes the pattern and joins with OR", base,
         {F("NOMECLIENTE", FilterContains, {"50%", "a_b"})},
         base + " WHERE ( LOWER((C.NOME)) LIKE :TVX_F1 ESCAPE '\\' OR LOWER((C.NOME)) LIKE :TVX_F2 ESCAPE '\\' )",
         {"%50\\%%", "%a\\_b%"}},
        {"contains on a number compares its text", base, {F("CODIGO", FilterContains, {"12"})},
         base + " WHERE ( LOWER(CAST((C.CODIGO) AS VARCHAR(40))) LIKE :TVX_F1 ESCAPE '\\' )", {"%12%"}},
        {"two criteria join with AND", base,
         {F("CODIGO", FilterEqual, {"7"}), F("NOMECLIENTE", FilterContains, {"x"})},
         base + " WHERE ( (C.CODIGO) = :TVX_F1 ) AND ( LOWER((C.NOME)) LIKE :TVX_F2 ESCAPE '\\' )", {qint64(7), "%x%"}},
        {"an existing condition keeps its OR inside parentheses",
         "select * from CLIENTE where ATIVO = 'S' or ID = :ID order by NOME",
         {F("CODIGO", FilterEqual, {"3"})},
         "select * from CLIENTE WHERE (ATIVO = 'S' or ID = :ID) AND ( CODIGO = :TVX_F1 )\norder by NOME", {qint64(3)}},
        {"grouping stays after the conditions; text and literals keep their case",
         "select NOMECLIENTE, count(*) from X where Y = 'abc' group by NOMECLIENTE",
         {F("NOMECLIENTE", FilterEqual, {"z"})},
         "select NOMECLIENTE, count(*) from X WHERE (Y = 'abc') AND ( NOMECLIENTE = :TVX_F1 )\ngroup by NOMECLIENTE",
         {"z"}},
        {"keywords inside strings, comments and subqueries are not the select's",
         "select (select max(V) from T where T.ORDER_ID = 1) as CODIGO, 'WHERE' as NOMECLIENTE from Z /* where */",
         {F("CODIGO", FilterEqual, {"5"})},
         "select (select max(V) from T where T.ORDER_ID = 1) as CODIGO, 'WHERE' as NOMECLIENTE from Z /* where */"
         " WHERE ( ((select max(V) from T where T.ORDER_ID = 1)) = :TVX_F1 )",
         {qint64(5)}},
        {"a union becomes a derived table", "select CODIGO from A union select CODIGO from B order by 1",
         {F("CODIGO", FilterEqual, {"1"})},
         "SELECT * FROM (select CODIGO from A union select CODIGO from B) TVX_FILTRO WHERE ( TVX_FILTRO.CODIGO = "
         ":TVX_F1 ) order by 1",
         {qint64(1)}},
        {"a criterion not added is left out", base, {TFieldFilter{false, "CODIGO", FilterEqual, {"1"}}}, base, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TFilteredSelect r = BuildFilteredSelect(c.select, c.filters, &table);
        EXPECT_EQ(r.SelectText.toStdString(), c.expected.toStdString());
        // Only the values are gathered, in the order of their parameters; the parameter names are
        // already checked as part of the text.
        QVariantList values;
        for (const auto &p : r.Params)
            values << p.second;
        EXPECT_EQ(values, c.values);
    }
}

TEST_F(SqlFilter, ParameterNumbersGoOnAfterAnEarlierFilter)
{
    // The first result is fed back in as the select. Using TVX_F1 again would tie both criteria to
    // one value, so numbering goes on from the names found in the text. Params then lists TVX_F2
    // alone: the value of TVX_F1 has to be kept from the first call.
    const QString once = BuildFilteredSelect("select * from Z", {F("CODIGO", FilterEqual, {"1"})}, &table).SelectText;
    const TFilteredSelect twice = BuildFilteredSelect(once, {F("CODIGO", FilterEqual, {"2"})}, &table);
    EXPECT_EQ(twice.SelectText, "select * from Z WHERE (( CODIGO = :TVX_F1 )) AND ( CODIGO = :TVX_F2 )");
    ASSERT_EQ(twice.Params.size(), 1);
    EXPECT_EQ(twice.Params[0].first, "TVX_F2");
}

TEST_F(SqlFilter, ValuesThatDoNotReadAsTheFieldTypeAreRefusedWithTheirMessage)
{
    struct Case {
        const char *field;
        const char *value;
        const char *message;
    };
    // Each value fails for its own reason: letters in an integer, two decimal commas in one
    // number, and a day that February 2020, with 29 days, does not have.
    for (const Case &c : {Case{"CODIGO", "abc", "Valor inválido"}, Case{"VALOR", "1,2,3", "Valor inválido"},
                          Case{"NASC", "31/02/2020", "Data inválida"}}) {
        SCOPED_TRACE(c.field);
        try {
            BuildFilteredSelect("select * from Z", {F(c.field, FilterEqual, {c.value})}, &table);
            ADD_FAILURE() << "accepted";
        } catch (const EConvertError &e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.message));
        }
    }
    // A field the table does not know raises a different exception from a value that cannot be
    // read.
    EXPECT_THROW(BuildFilteredSelect("select * from Z", {F("NADA", FilterEqual, {"1"})}, &table), EDatabaseError);
}

TEST_F(SqlFilter, CriteriaInWords)
{
    // The joining word follows the SQL: "ou" where equal values join with OR, "e" where different
    // ones join with AND. A range names only the bounds it has, and one with neither gives an
    // empty text, just as it adds no condition to the select.
    EXPECT_EQ(FilterDescription(F("A", FilterEqual, {"1", "2"}), "Código"), "Código igual a 1 ou 2");
    EXPECT_EQ(FilterDescription(F("A", FilterNotEqual, {"1", "2"}), "Código"), "Código diferente de 1 e 2");
    EXPECT_EQ(FilterDescription(F("A", FilterRange, {"1", "9"}), "Valor"), "Valor maior que 1 e menor que 9");
    EXPECT_EQ(FilterDescription(F("A", FilterRange, {"1", ""}), "Valor"), "Valor maior que 1");
    EXPECT_EQ(FilterDescription(F("A", FilterRange, {"", ""}), "Valor"), "");
    EXPECT_EQ(FilterDescription(F("A", FilterContains, {"an", "jo"}), "Nome"), "Nome contém an ou jo");
}

} // namespace
} // namespace tarvix
