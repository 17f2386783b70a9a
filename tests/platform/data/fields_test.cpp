#include <gtest/gtest.h>

#include "tests/platform/data/data_fixture.h"

using namespace tarvix;
using namespace tarvix::testing;

namespace {

// One row of every kind the office database has.
struct AllKinds : ::testing::Test {
    TOrvMemoryData t;
    void SetUp() override
    {
        t.FieldDefs().Add("S", ftString, 5);
        t.FieldDefs().Add("SI", ftSmallint);
        t.FieldDefs().Add("I", ftInteger);
        t.FieldDefs().Add("L", ftLargeint);
        t.FieldDefs().Add("N", ftBCD, 2);
        t.FieldDefs().Add("F", ftFloat);
        t.FieldDefs().Add("D", ftDate);
        t.FieldDefs().Add("T", ftTime);
        t.FieldDefs().Add("DT", ftDateTime);
        t.FieldDefs().Add("M", ftMemo);
        t.FieldDefs().Add("B", ftBlob);
        t.Open();
        t.Append();
    }
    TField *f(const char *name) { return t.FieldByName(QString::fromLatin1(name)); }
};

} // namespace

TEST_F(AllKinds, TextConversionInBrazilianFormats)
{
    struct Case { const char *field; const char *input; const char *asString; const char *display; } cases[] = {
        {"S", "abcdefg", "abcde", "abcde"},                 // cut to the column's size
        {"SI", "-32768", "-32768", "-32768"},
        {"I", " 42 ", "42", "42"},
        {"L", "9000000000", "9000000000", "9000000000"},
        {"N", "1.234,567", "1234,57", "1234,57"},           // rounded to the scale
        {"F", "0,1", "0,1", "0,1"},
        {"D", "05/03/2024", "05/03/2024", "05/03/2024"},
        {"T", "14:07", "14:07:00", "14:07:00"},
        {"DT", "05/03/2024 14:07:09", "05/03/2024 14:07:09", "05/03/2024 14:07:09"},
        {"DT", "05/03/2024", "05/03/2024", "05/03/2024"},
        {"M", "linha 1\nlinha 2", "linha 1\nlinha 2", "linha 1\nlinha 2"},
        {"I", "", "", ""},                                  // empty text clears
        {"S", "", "", ""},
    };
    for (const Case &c : cases) {
        f(c.field)->SetAsString(QString::fromUtf8(c.input));
        EXPECT_EQ(f(c.field)->AsString(), QString::fromUtf8(c.asString)) << c.field << " " << c.input;
        EXPECT_EQ(f(c.field)->DisplayText(), QString::fromUtf8(c.display)) << c.field << " " << c.input;
    }
    EXPECT_TRUE(f("S")->IsNull()) << "empty text is stored as null";
    EXPECT_TRUE(f("I")->IsNull());
}

TEST_F(AllKinds, FormatsAndTypedAccess)
{
    f("N")->SetAsString("1234,5");
    EXPECT_EQ(f("N")->AsCurrency().Raw(), 12345000);
    f("N")->SetDisplayFormat("#,##0.00");
    EXPECT_EQ(f("N")->DisplayText(), "1.234,50");
    EXPECT_EQ(f("N")->Text(), "1234,5") << "edit text ignores the display format";
    f("N")->SetAsFloat(0.125);
    EXPECT_EQ(f("N")->AsString(), "0,13");

    f("D")->SetAsDate(QDate(2024, 3, 5));
    f("D")->SetDisplayFormat("mmmm/yyyy");
    EXPECT_EQ(f("D")->DisplayText(), QStringLiteral("Março/2024"));
    EXPECT_EQ(f("D")->Text(), "05/03/2024");
    EXPECT_DOUBLE_EQ(f("D")->AsFloat(), 45356.0);

    f("I")->SetAsFloat(2.6);
    EXPECT_EQ(f("I")->AsInteger(), 3);
    f("I")->SetValue(QStringLiteral("17"));
    EXPECT_EQ(f("I")->Value().metaType().id(), QMetaType::Int);

    f("B")->SetAsBytes(QByteArray("\x00\x01\xff", 3));
    EXPECT_EQ(f("B")->AsBytes().size(), 3);
    EXPECT_EQ(f("B")->DisplayText(), "(BLOB)");
    EXPECT_TRUE(f("B")->IsBlob());

    EXPECT_EQ(f("F")->Alignment(), Qt::AlignRight);
    EXPECT_EQ(f("S")->Alignment(), Qt::AlignLeft);
}

TEST_F(AllKinds, BadInputRaisesAPortugueseErrorAndKeepsTheValue)
{
    f("I")->SetAsInteger(5);
    f("D")->SetAsDate(QDate(2024, 1, 1));
    struct Case { const char *field; const char *input; const char *message; } cases[] = {
        {"I", "abc", "'abc' não é um valor válido para o campo 'I'"},
        {"I", "1.5", "'1.5' não é um valor válido para o campo 'I'"},
        {"N", "12,3x", "'12,3x' não é um valor válido para o campo 'N'"},
        {"D", "31/02/2024", "'31/02/2024' não é uma data válida"},
        {"T", "25:00", "'25:00' não é uma hora válida"},
    };
    for (const Case &c : cases) {
        const QVariant before = f(c.field)->Value();
        try {
            f(c.field)->SetAsString(QString::fromUtf8(c.input));
            ADD_FAILURE() << "no error for " << c.input;
        } catch (const EConvertError &e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.message));
        }
        EXPECT_EQ(f(c.field)->Value(), before) << c.field;
    }
    EXPECT_THROW(f("SI")->SetAsInteger(40000), EDatabaseError);
    EXPECT_THROW(f("I")->SetAsLargeInt(5000000000LL), EDatabaseError);
    EXPECT_EQ(f("I")->AsInteger(), 5);
}

TEST(Fields, WritingOutsideEditAndReadOnlyFieldsAreRefused)
{
    TOrvMemoryData t;
    FillClients(t);
    try {
        t.FieldByName("NOME")->SetAsString("x");
        FAIL();
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("O conjunto de dados não está em modo de edição ou inclusão"));
    }
    t.FieldByName("ID")->SetReadOnly(true);
    t.Edit();
    EXPECT_THROW(t.FieldByName("ID")->SetAsInteger(9), EDatabaseError);
    try {
        t.FieldByName("NADA");
        FAIL();
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Campo 'NADA' não encontrado"));
    }
    EXPECT_EQ(t.FindField("nome"), t.FieldByName("NOME"));
}

TEST(Fields, OldAndNewValuesDuringEditAndInsert)
{
    TOrvMemoryData t;
    FillClients(t);
    TField *nome = t.FieldByName("NOME");
    t.Edit();
    nome->SetAsString("Trocado");
    EXPECT_EQ(nome->OldValue().toString(), "Padaria Sol");
    EXPECT_EQ(nome->NewValue().toString(), "Trocado");
    t.Post();
    EXPECT_EQ(nome->OldValue().toString(), "Trocado");
    t.Append();
    EXPECT_FALSE(nome->OldValue().isValid());
    t.Cancel();
}

TEST(Fields, RequiredValidateAndChangeEvents)
{
    TOrvMemoryData t;
    FillClients(t);
    TField *nome = t.FieldByName("NOME");
    nome->SetRequired(true);
    nome->SetDisplayLabel("Razão social");
    QStringList seen;
    TDataSource src;
    src.SetDataSet(&t);
    RecordingLink link(&seen);
    link.SetDataSource(&src);
    t.Append();
    t.FieldByName("ID")->SetAsInteger(9);
    seen.clear();
    try {
        t.Post();
        FAIL();
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("O campo 'Razão social' deve ter um valor"));
    }
    EXPECT_TRUE(seen.contains("FocusControl:NOME"));
    EXPECT_EQ(t.State(), dsInsert) << "nothing is lost";

    nome->OnValidate = [](TField *f) {
        if (f->AsString().startsWith("X"))
            throw EDatabaseError("Nome inválido");
    };
    int changes = 0;
    nome->OnChange = [&](TField *) { ++changes; };
    nome->SetAsString("Bom");
    EXPECT_THROW(nome->SetAsString("Xuxa"), EDatabaseError);
    EXPECT_EQ(nome->AsString(), "Bom");
    EXPECT_EQ(changes, 1);
    t.Post();
    EXPECT_EQ(t.RecordCount(), 6);
}

TEST(Fields, CalculatedAndLookupFields)
{
    TOrvMemoryData cities;
    cities.FieldDefs().Add("COD", ftInteger);
    cities.FieldDefs().Add("CIDADE", ftString, 30);
    cities.Open();
    for (auto [cod, nome] : {std::pair{1, "Recife"}, std::pair{2, "Natal"}}) {
        cities.Append();
        cities.FieldByName("COD")->SetAsInteger(cod);
        cities.FieldByName("CIDADE")->SetAsString(nome);
        cities.Post();
    }

    TOrvMemoryData t;
    auto *id = new TIntegerField(&t);
    id->SetFieldName("ID");
    id->SetDataSet(&t);
    auto *cod = new TIntegerField(&t);
    cod->SetFieldName("COD");
    cod->SetDataSet(&t);
    auto *dobro = new TIntegerField(&t);
    dobro->SetFieldName("DOBRO");
    dobro->SetFieldKind(fkCalculated);
    dobro->SetDataSet(&t);
    auto *cidade = new TStringField(&t);
    cidade->SetFieldName("CIDADE");
    cidade->SetFieldKind(fkLookup);
    cidade->SetLookupDataSet(&cities);
    cidade->SetKeyFields("COD");
    cidade->SetLookupKeyFields("COD");
    cidade->SetLookupResultField("CIDADE");
    cidade->SetDataSet(&t);
    t.OnCalcFields = [&](TDataSet *ds) {
        EXPECT_EQ(ds->State(), dsCalcFields);
        dobro->SetAsInteger(id->AsInteger() * 2);
    };
    t.Open();
    t.Append();
    id->SetAsInteger(21);
    cod->SetAsInteger(2);
    EXPECT_EQ(dobro->AsInteger(), 42) << "recalculated as the record is typed";
    EXPECT_EQ(cidade->AsString(), "Natal");
    EXPECT_THROW(dobro->SetAsInteger(1), EDatabaseError);
    t.Post();
    t.Append();
    id->SetAsInteger(5);
    cod->SetAsInteger(1);
    t.Post();
    EXPECT_EQ(t.DisplayTextAt(0, dobro->Index()), "42");
    EXPECT_EQ(t.DisplayTextAt(0, cidade->Index()), "Natal");
    EXPECT_EQ(t.DisplayTextAt(1, cidade->Index()), "Recife");
    EXPECT_TRUE(t.Locate("DOBRO", 10));
    EXPECT_EQ(id->AsInteger(), 5);
}

TEST(Fields, GetTextAndSetTextEvents)
{
    TOrvMemoryData t;
    FillClients(t);
    TField *id = t.FieldByName("ID");
    id->OnGetText = [](TField *f, QString &text, bool display) {
        text = (display ? QStringLiteral("#") : QString()) + QString::number(f->AsInteger());
    };
    id->OnSetText = [](TField *f, const QString &text) { f->SetAsInteger(QString(text).remove('#').toInt()); };
    EXPECT_EQ(id->DisplayText(), "#1");
    EXPECT_EQ(id->Text(), "1");
    EXPECT_EQ(t.DisplayTextAt(3, id->Index()), "#4") << "grids read other rows through the same text";
    EXPECT_EQ(t.RecNo(), 1);
    t.Edit();
    id->SetText("#77");
    EXPECT_EQ(id->AsInteger(), 77);
}

// Values that come in already in a field's storage type are stored as they are, still rounded,
// cut, range-checked and typed as the field stores them.
TEST_F(AllKinds, TypedValuesAreStoredInTheFieldsOwnForm)
{
    const QDateTime moment(QDate(2024, 3, 5), QTime(14, 7, 9, 250), Qt::UTC);
    struct Case {
        const char *field;
        QVariant input, stored;
    } cases[] = {
        {"N", QVariant::fromValue(Currency::FromRaw(12345)), QVariant::fromValue(Currency::FromRaw(12300))},
        {"N", QVariant::fromValue(Currency::FromRaw(-12350)), QVariant::fromValue(Currency::FromRaw(-12400))},
        {"N", QVariant::fromValue(Currency::FromDouble(1.5)), QVariant::fromValue(Currency::FromDouble(1.5))},
        {"S", QStringLiteral("abc"), QStringLiteral("abc")},
        {"S", QStringLiteral("abcdefg"), QStringLiteral("abcde")},
        {"S", QString(""), QVariant()},
        {"I", QVariant(qlonglong(7)), QVariant(7)},
        {"SI", QVariant(-32768), QVariant(-32768)},
        {"L", QVariant(7), QVariant(qlonglong(7))},
        {"F", QVariant(0.25), QVariant(0.25)},
        {"D", QVariant(QDate(2024, 2, 29)), QVariant(QDate(2024, 2, 29))},
        {"DT", QVariant(moment), QVariant(moment)},
    };
    for (const Case &c : cases) {
        f(c.field)->SetValue(c.input);
        const QVariant got = f(c.field)->Value();
        EXPECT_EQ(got.metaType(), c.stored.metaType()) << c.field << " " << c.input.toString().toStdString();
        EXPECT_EQ(got, c.stored) << c.field << " " << c.input.toString().toStdString();
    }
    EXPECT_THROW(f("SI")->SetValue(QVariant(32768)), EDatabaseError);
    EXPECT_THROW(f("I")->SetValue(QVariant(qlonglong(1) << 40)), EDatabaseError);
    EXPECT_THROW(f("DT")->SetValue(QVariant(QDateTime())), EConvertError);
    EXPECT_EQ(f("DT")->AsDateTime(), moment) << "a refused value leaves the one before";
}
