// SQL literals of values, and the unique-key and matching-row checks with bound values.
#include <gtest/gtest.h>

#include "framework/data/cm_dataset.h"
#include "framework/data/sql_values.h"
#include "office_db_fixture.h"
#include "platform/core/exceptions.h"
#include "support/message_script.h"

namespace tarvix {
namespace {

// The number picks the literal's form. Kind 0 quotes text and doubles apostrophes, 1 passes whole
// numbers, 2 turns the decimal comma into a point, 3 swaps day and month, and 4 fills in missing
// seconds. An empty value stays an empty string for kind 0 but becomes NULL for kinds 1 and 2.
// Kind 7 gives 0 whatever the text says.
TEST(FormatValueSql, LiteralsByKind)
{
    struct Case {
        const char *value;
        int kind;
        const char *literal;
    } cases[] = {
        {"abc", 0, "'abc'"},
        {"D'Ávila", 0, "'D''Ávila'"},
        {"", 0, "''"},
        {"", 1, "NULL"},
        {"42", 1, "42"},
        {"-7", 1, "-7"},
        {"1234,56", 2, "1234.56"},
        {"", 2, "NULL"},
        {"10", 2, "10"},
        {"31/01/2024", 3, "'01/31/2024'"},
        {"9:05", 4, "'09:05:00'"},
        {"23:59:58", 4, "'23:59:58'"},
        {"qualquer", 7, "0"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormatValueSql(QString::fromUtf8(c.value), c.kind), QString::fromUtf8(c.literal))
            << c.value << " kind " << c.kind;
}

// Values that cannot be read are refused, not repaired. "1.234,56" fails although "1234,56" passes
// above, because the thousands point is not accepted, and 31/04/2024 fails because April has 30
// days. The caller gets EAbort after the user has already seen the box.
TEST(FormatValueSql, AnUnreadableValueShowsItsBoxAndAbortsSilently)
{
    struct Case {
        const char *value;
        int kind;
        const char *box;
    } cases[] = {
        {"12a", 1, "Valor inválido"},
        {"1.234,56", 2, "Valor inválido"},
        {"abc", 2, "Valor inválido"},
        {"31/04/2024", 3, "Data inválida"},
        {"25:00", 4, "Hora inválida"},
    };
    for (const Case &c : cases) {
        // A new script for each row keeps the count of shown boxes at one per value.
        test::ScriptedMessages boxes;
        // The answer has to be queued before the call, since the box opens inside FormatValueSql.
        boxes.Expect(QString::fromUtf8(c.box), BoxResult::Ok);
        EXPECT_THROW(FormatValueSql(QString::fromUtf8(c.value), c.kind), EAbort) << c.value;
        boxes.VerifyAllShown();
        ASSERT_EQ(boxes.Shown().size(), 1);
        EXPECT_EQ(boxes.Shown()[0].Buttons, BoxButtons::Ok);
    }
}

// The field's class takes the place of the kind number, so the same text rules are reached through
// a field object that belongs to no data set.
TEST(FieldValueSql, ByTheFieldsType)
{
    TStringField text;
    EXPECT_EQ(FieldValueSql(&text, "O'Neil"), QStringLiteral("'O''Neil'"));
    TIntegerField integer;
    EXPECT_EQ(FieldValueSql(&integer, ""), QStringLiteral("NULL"));
    TFloatField number;
    EXPECT_EQ(FieldValueSql(&number, "0,5"), QStringLiteral("0.5"));
    TDateField date;
    // 1 February: day 01 and month 02 change places in the literal.
    EXPECT_EQ(FieldValueSql(&date, "01/02/2023"), QStringLiteral("'02/01/2023'"));
    TDateTimeField stamp;
    EXPECT_EQ(FieldValueSql(&stamp, "01/02/2023 10:20:30"), QStringLiteral("'02/01/2023 10:20:30'"));
    TBooleanField flag;
    EXPECT_EQ(FieldValueSql(&flag, "True"), QStringLiteral("0"));
    test::ScriptedMessages boxes;
    boxes.Expect("Data e hora inválida", BoxResult::Ok);
    EXPECT_THROW(FieldValueSql(&stamp, "ontem"), EAbort);
}

// Each test starts with the data set open on the single row with ID 2, in the fixture's
// transaction. Database, transaction and SQL must be set before Open, so they follow the base
// SetUp.
class RowChecksTest : public test::OfficeDbTest {
protected:
    void SetUp() override
    {
        OfficeDbTest::SetUp();
        clientes.SetDatabase(&database);
        clientes.SetTransaction(&tr);
        clientes.SetSelectSQL("select * from CLIENTE where ID = 2");
        clientes.SetInsertSQL("insert into CLIENTE (ID) values (:ID)");
        clientes.SetTableName("CLIENTE");
        clientes.Open();
    }
    TCmDataSet clientes;
};

TEST_F(RowChecksTest, UniqueKeysCompareTheCurrentRecordWithBoundValues)
{
    // Calling the check without declared keys is an error and not a "no duplicate" answer.
    EXPECT_THROW(CheckUniqueKeys(&clientes), EDatabaseError); // no keys

    // Each string is one key and a semicolon joins the fields of a compound key: CODIGO alone,
    // then NOME and CNPJ_CPF together.
    clientes.SetUniqueKeys({"CODIGO", "NOME;CNPJ_CPF"});
    EXPECT_TRUE(CheckUniqueKeys(&clientes)); // the stored record counts itself
    clientes.Edit();
    // In edit state the record's own stored row is left out, so unchanged values do not clash with
    // themselves.
    EXPECT_FALSE(CheckUniqueKeys(&clientes)) << "the record being saved is not another holding its values";
    clientes.Cancel();

    clientes.Append();
    clientes.FieldByName("CODIGO")->SetAsString("Z99");
    // NOME with an apostrophe and CNPJ_CPF empty (is null) matches Bruno's row
    clientes.FieldByName("NOME")->SetAsString("Bruno D'Ávila");
    EXPECT_TRUE(CheckUniqueKeys(&clientes));
    // The value is bound, so the whole text is compared as a name and matches no row. The count at
    // the end confirms that the delete in it never ran.
    clientes.FieldByName("NOME")->SetAsString("Bruno D'Ávila'); delete from CLIENTE; --");
    EXPECT_FALSE(CheckUniqueKeys(&clientes));
    // NOME still holds the text that matched nothing, so this result comes from CODIGO alone: one
    // clashing key is enough.
    clientes.FieldByName("CODIGO")->SetAsString(" A01 "); // trimmed as the literal would be
    EXPECT_TRUE(CheckUniqueKeys(&clientes));
    clientes.Cancel();
    EXPECT_EQ(Scalar("select count(*) from CLIENTE").toInt(), 3);
}

TEST_F(RowChecksTest, CountMatchingRowsWithNullsAndSeveralFields)
{
    EXPECT_TRUE(CountMatchingRows(&tr, "CLIENTE", "CODIGO", QStringLiteral("A01")));
    EXPECT_FALSE(CountMatchingRows(&tr, "CLIENTE", "CODIGO", QStringLiteral("X")));
    // An invalid QVariant has to be compared with "is null", because an equality with null is
    // never true in SQL.
    EXPECT_TRUE(CountMatchingRows(&tr, "CLIENTE", "NOME;NASC", QVariantList{QStringLiteral("Bruno D'Ávila"), QVariant()}));
    EXPECT_FALSE(CountMatchingRows(&tr, "CLIENTE", "NOME;NASC", QVariantList{QStringLiteral("Ana"), QVariant()}));
    EXPECT_TRUE(CountMatchingRows(&tr, "CLIENTE", "ID;ATIVO", QVariantList{3, QStringLiteral("S")}));

    try {
        // One value against two fields is refused before any match is reported. The message is
        // checked as well, which is why this uses try and not EXPECT_THROW.
        CountMatchingRows(&tr, "CLIENTE", "ID;ATIVO", 3);
        FAIL() << "a single value for two fields must raise";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Number of fields not equal to the number of values."));
    }
    EXPECT_THROW(CountMatchingRows(&tr, "CLIENTE", "ID;ATIVO", QVariantList{3}), Exception);
    // The table name is part of the statement and cannot be bound like a value, so a name with
    // extra SQL raises.
    EXPECT_THROW(CountMatchingRows(&tr, "CLIENTE where 1=1 --", "ID", 3), EDatabaseError);
}

TEST_F(RowChecksTest, RecordExistsInTableTakesTheDataSetsCurrentValues)
{
    TCmDataSet impostos;
    impostos.SetDatabase(&database);
    impostos.SetTransaction(&tr);
    impostos.SetSelectSQL("select * from IMPOSTO order by ID");
    impostos.Open();
    // The first list names fields of the data set and the last one fields of the table: CLIENTEID
    // of the current IMPOSTO row is looked up in CLIENTE.ID.
    EXPECT_TRUE(RecordExistsInTable(&impostos, "CLIENTEID", "CLIENTE", "ID"));
    EXPECT_FALSE(RecordExistsInTable(&impostos, "DESCRICAO", "CLIENTE", "NOME"));
    // Both lists must have the same length; here there are two fields against one.
    EXPECT_THROW(RecordExistsInTable(&impostos, "CLIENTEID;ID", "CLIENTE", "ID"), Exception);
}

TEST_F(RowChecksTest, ChangeTextListsVisibleChangedFields)
{
    EXPECT_EQ(DataSetChangeText(nullptr, " x"), QString());
    clientes.Edit();
    EXPECT_EQ(DataSetChangeText(&clientes, " Cliente"), QString());
    clientes.FieldByName("NOME")->SetAsString("Bruno");
    clientes.FieldByName("VALOR")->SetAsString("30,5");
    // CODIGO is changed too, but being hidden it must not appear in the text.
    clientes.FieldByName("CODIGO")->SetVisible(false);
    clientes.FieldByName("CODIGO")->SetAsString("Q");
    clientes.FieldByName("NOME")->SetDisplayLabel("Nome");
    // Each change reads label:old>>new, separated by bars. NOME shows its display label, while
    // VALOR, which was given none here, shows the field name. Numbers keep the decimal comma.
    EXPECT_EQ(DataSetChangeText(&clientes, " Cliente"),
              QStringLiteral("Modificado: Cliente|Nome:Bruno D'Ávila>>Bruno|VALOR:20,25>>30,5."));
    clientes.Cancel();
    clientes.Append();
    // An inserted record has no old values to compare, so only the insertion is reported.
    EXPECT_EQ(DataSetChangeText(&clientes, " Cliente"), QStringLiteral("Registro Inserido. Cliente."));
    clientes.Cancel();
}

} // namespace
} // namespace tarvix
