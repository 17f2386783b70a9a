// The client data module: clients' documents shown and stored by person kind, the nested
// active-clients filter, the postal address fallback and the telephone text.

#include <gtest/gtest.h>

#include "framework/data/cm_dataset.h"
#include "platform/data/fields.h"
#include "platform/data/memorydata.h"
#include "registry/core/dm_common.h"
#include "support/office_fixture.h"

namespace tarvix::test {
namespace {

// Exercises the text rules for client documents, telephones and addresses, then the common data
// module's client lookup and register. The first two tests need no database: they append rows to
// an in-memory table and pass one field to a formatter, which finds the person kind or the other
// parts of the text in the same row. The remaining tests share a fixture that inserts three
// clients, starts a transaction, creates the module and opens its lookup. They depend on the
// lookup's cursor, so a client has to be located before its fields are read or the filter is
// switched on.
TEST(ClientDocument, ShownAndStoredByPersonKind)
{
    TOrvMemoryData table;
    table.FieldDefs().Add(QStringLiteral("TIPOPESSOA"), ftSmallint);
    table.FieldDefs().Add(QStringLiteral("CNPJ_CPF"), ftString, 20);
    table.Open();
    // The kind selects the mask. Kind 1 keeps eleven digits, so 1234567890123 is cut to
    // 12345678901 before it is punctuated; kind 2 fed only punctuation ends up empty; kind 3
    // passes text through untouched; and a null kind leaves the digits without a mask.
    struct Case {
        QVariant kind;
        const char *stored, *shown, *edited;
    } cases[] = {
        {1, "12345678901", "123.456.789-01", "12345678901"},
        {1, "1234567890123", "123.456.789-01", "12345678901"},
        {2, "12345678000195", "12.345.678/0001-95", "12345678000195"},
        {3, "AB-99 X", "AB-99 X", "AB-99 X"},
        {QVariant(), "12345678901", "12345678901", "12345678901"},
        {1, "", "", ""},
        {2, "--", "", ""},
        // Alphanumeric CNPJ: letters in the first twelve places, shown in the numeric places.
        {2, "12ABC34501DE35", "12.ABC.345/01DE-35", "12ABC34501DE35"},
    };
    // The row just posted stays current, so the formatter reads the kind that belongs to this
    // document.
    for (const Case &c : cases) {
        table.Append();
        table.FieldByName(QStringLiteral("TIPOPESSOA"))->SetValue(c.kind);
        table.FieldByName(QStringLiteral("CNPJ_CPF"))->SetAsString(QLatin1String(c.stored));
        table.Post();
        TField *doc = table.FieldByName(QStringLiteral("CNPJ_CPF"));
        // The flag picks the form: true gives the punctuated text for display, false the bare text
        // for editing.
        EXPECT_EQ(ClientDocumentText(doc, true), QLatin1String(c.shown)) << c.stored;
        EXPECT_EQ(ClientDocumentText(doc, false), QLatin1String(c.edited)) << c.stored;
    }
    // The reverse direction, from typed text to stored text. Kind 2 loses its punctuation and has
    // its letters raised to capitals, kind 3 is kept literally, and kind 0 is refused with a false
    // result. The output is compared only when the call accepts the text.
    struct Typed {
        int kind;
        const char *typed, *stored;
        bool stores;
    } typed[] = {{1, "123.456.789-01", "12345678901", true},
                 {2, "12.345.678/0001-95", "12345678000195", true},
                 {2, "12.abc.345/01de-35", "12ABC34501DE35", true},
                 {3, "ext 12/3", "ext 12/3", true},
                 {0, "123.456.789-01", "", false}};
    for (const Typed &t : typed) {
        QString stored;
        EXPECT_EQ(ClientDocumentToStore(t.kind, QLatin1String(t.typed), stored), t.stores) << t.typed;
        if (t.stores) {
            EXPECT_EQ(stored, QLatin1String(t.stored));
        }
    }
    // A leading blank is part of the three-character code and survives, while a trailing one is
    // dropped, so "011 " becomes "011".
    EXPECT_EQ(AlignDDD(QStringLiteral(" 11")), QStringLiteral(" 11"));
    EXPECT_EQ(AlignDDD(QStringLiteral("011 ")), QStringLiteral("011"));
}

TEST(ClientTexts, TelephoneAndAddressLines)
{
    TOrvMemoryData table;
    // The formatters below receive only TEL or ENDERECO and look up the companion columns by name,
    // so the table has to define all five.
    for (const char *name : {"TEL", "TEL_DDD", "ENDERECO", "NUMERO", "COMPLEMENTO"})
        table.FieldDefs().Add(QLatin1String(name), ftString, 40);
    table.Open();
    // Each separator appears only with its part: a blank number drops the comma, an empty
    // complement drops the dash. A telephone without digits, such as "sem", leaves just "(11) "
    // with its closing space.
    struct Case {
        const char *ddd, *tel, *phone;
        const char *street, *number, *complement, *address;
    } cases[] = {
        {"", "3333-4444", "3333-4444", " Rua A ", "10", "", "Rua A, 10"},
        {"11", "sem", "(11) ", "Rua B", " ", "fundos", "Rua B - fundos"},
        {" 11", "3333-4444", "(11) 3333-4444", "Av. C", "1", "ap 2", "Av. C, 1 - ap 2"},
    };
    for (const Case &c : cases) {
        table.Append();
        table.FieldByName(QStringLiteral("TEL_DDD"))->SetAsString(QLatin1String(c.ddd));
        table.FieldByName(QStringLiteral("TEL"))->SetAsString(QLatin1String(c.tel));
        table.FieldByName(QStringLiteral("ENDERECO"))->SetAsString(QLatin1String(c.street));
        table.FieldByName(QStringLiteral("NUMERO"))->SetAsString(QLatin1String(c.number));
        table.FieldByName(QStringLiteral("COMPLEMENTO"))->SetAsString(QLatin1String(c.complement));
        table.Post();
        EXPECT_EQ(TdmCommon::FormatTelefone(table.FieldByName(QStringLiteral("TEL"))), QLatin1String(c.phone));
        EXPECT_EQ(TdmCommon::FormatEndereco(table.FieldByName(QStringLiteral("ENDERECO"))), QLatin1String(c.address));
    }
    // The key is passed by reference. A refused key is set to zero when the flag is false and left
    // alone when it is true; the result is false both times.
    QChar key(QLatin1Char('a'));
    EXPECT_FALSE(TdmCommon::DigitKeyOnly(key, false));
    EXPECT_EQ(key, QChar(0));
    key = QLatin1Char('a');
    EXPECT_FALSE(TdmCommon::DigitKeyOnly(key, true));
    EXPECT_EQ(key, QLatin1Char('a'));
    // Character 8 is backspace, which has to get through even a filter that accepts only letters.
    key = QChar(8);
    EXPECT_TRUE(TdmCommon::LetterKeyOnly(key, false));
}

// Client 1 is active, client 2 is deactivated but has a postal street, and client 3 is deactivated
// without one. The tests rely on these differences.
class DmCommonTest : public OfficeFormTest {
protected:
    void SetUp() override
    {
        OfficeFormTest::SetUp();
        Exec({QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME, TIPOPESSOA, ENDERECO, NUMERO, CEP, PST_CEP) values "
                             "(1, '00000001', 'ATIVA', 1, 'Rua Um', '10', '01000-000', '09999-999')"),
              QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME, TIPOPESSOA, DESATIVACAO_DATA, PST_ENDERECO, "
                             "PST_CEP) values (2, '00000002', 'BAIXADA', 2, '2024-01-10', 'Caixa Postal 5', '')"),
              QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME, TIPOPESSOA, DESATIVACAO_DATA) values "
                             "(3, '00000003', 'CESSADA', 2, '2023-05-02')")});
        module_->trMain()->StartTransaction();
        // Created after the rows and the transaction are in place, so the lookup opened next finds
        // all three clients.
        common_ = TClsDataModule::Create<TdmCommon>(nullptr);
        common_->CLIENTE_LKP->Open();
    }
    void TearDown() override
    {
        // The module goes first because it was created on top of what the base fixture set up.
        common_->Free();
        OfficeFormTest::TearDown();
    }
    // Walks the lookup from first to last and leaves the cursor at the end, so a test that needs a
    // current client must locate it after this call.
    QStringList Visible()
    {
        QStringList names;
        TCmDataSet *lkp = common_->CLIENTE_LKP;
        for (lkp->First(); !lkp->Eof(); lkp->Next())
            names << lkp->FieldByName(QStringLiteral("NOME"))->AsString();
        return names;
    }

    TdmCommon *common_ = nullptr;
};

// The filter is a counter, not a switch: each true adds one, each false takes one away, and the
// filter is on only while the count is above zero. Two windows can therefore ask for it
// independently.
TEST_F(DmCommonTest, ActiveClientsFilterNestsAndKeepsTheCurrentClient)
{
    EXPECT_TRUE(common_->HasProductSchema());
    EXPECT_EQ(Visible(), (QStringList{QStringLiteral("ATIVA"), QStringLiteral("BAIXADA"), QStringLiteral("CESSADA")}));
    // Client 2 must be current before the filter comes on, since the current client is the one
    // exempt from hiding.
    ASSERT_TRUE(common_->CLIENTE_LKP->LocateByID(2));
    common_->SetActiveClientsOnly(true); // first window
    common_->SetActiveClientsOnly(true); // second window
    // the deactivated client on screen stays; the other deactivated one is hidden
    EXPECT_EQ(Visible(), (QStringList{QStringLiteral("ATIVA"), QStringLiteral("BAIXADA")}));
    // The count drops from 2 to 1, so the other window still has its filter.
    common_->SetActiveClientsOnly(false);
    EXPECT_TRUE(common_->ActiveClientsOnly());
    common_->SetActiveClientsOnly(false);
    EXPECT_FALSE(common_->ActiveClientsOnly());
    EXPECT_EQ(Visible().size(), 3);
    // An extra pop leaves the counter below zero: the next push does not turn the filter on.
    common_->SetActiveClientsOnly(false);
    common_->SetActiveClientsOnly(true);
    EXPECT_FALSE(common_->ActiveClientsOnly());
    // The count went from 0 to -1 and back to 0, which is not above zero.
    EXPECT_EQ(common_->ActiveClientsCounter(), 0);
}

// The postal street decides for the whole group of fields. Client 1 has none, so its own PST_CEP
// 09999-999 is passed over and the main 01000-000 is shown, which keeps parts of two addresses
// from being mixed.
TEST_F(DmCommonTest, PostalFieldsFallBackToTheMainAddress)
{
    TCmDataSet *lkp = common_->CLIENTE_LKP;
    ASSERT_TRUE(lkp->LocateByID(1)); // only PST_CEP filled: the main address, CEP included
    EXPECT_EQ(lkp->FieldByName(QStringLiteral("PST_ENDERECO"))->DisplayText(), QStringLiteral("Rua Um"));
    EXPECT_EQ(lkp->FieldByName(QStringLiteral("PST_NUMERO"))->DisplayText(), QStringLiteral("10"));
    EXPECT_EQ(lkp->FieldByName(QStringLiteral("PST_CEP"))->DisplayText(), QStringLiteral("01000-000"));
    ASSERT_TRUE(lkp->LocateByID(2));
    EXPECT_EQ(lkp->FieldByName(QStringLiteral("PST_ENDERECO"))->DisplayText(), QStringLiteral("Caixa Postal 5"));
    EXPECT_TRUE(lkp->FieldByName(QStringLiteral("PST_CEP"))->DisplayText().isEmpty());
}

// SetText takes the text as a user would type it and runs the field's conversion, while
// DisplayText runs the opposite one. The SQL at the end checks what really reached the columns.
TEST_F(DmCommonTest, ClientRegisterStoresDocumentsDDDAndTrimmedCode)
{
    TCmDataSet *clients = common_->CLIENTE;
    clients->Open();
    ASSERT_TRUE(clients->LocateByID(1));
    EXPECT_EQ(clients->FieldByName(QStringLiteral("CNPJ_CPF"))->DisplayText(), QString());
    clients->Edit();
    // Client 1 is of kind 1, so the punctuation is removed on the way in and put back for display.
    clients->FieldByName(QStringLiteral("CNPJ_CPF"))->SetText(QStringLiteral("123.456.789-01"));
    clients->FieldByName(QStringLiteral("TEL_DDD"))->SetText(QStringLiteral("11"));
    // Set as a plain value with blanks on both sides; the row is stored with "000001".
    clients->FieldByName(QStringLiteral("CODIGO"))->SetAsString(QStringLiteral(" 000001 "));
    clients->Post();
    EXPECT_EQ(clients->FieldByName(QStringLiteral("CNPJ_CPF"))->DisplayText(), QStringLiteral("123.456.789-01"));
    module_->trMain()->Commit();
    const auto row = Rows(QStringLiteral("select CNPJ_CPF, TEL_DDD, CODIGO from CLIENTE where ID = 1"));
    ASSERT_EQ(row.size(), 1);
    EXPECT_EQ(row.first().at(0).toString(), QStringLiteral("12345678901"));
    // The two typed digits are padded on the left to the three-character form.
    EXPECT_EQ(row.first().at(1).toString(), QStringLiteral(" 11"));
    EXPECT_EQ(row.first().at(2).toString(), QStringLiteral("000001"));
}

} // namespace
} // namespace tarvix::test
