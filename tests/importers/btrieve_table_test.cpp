/*
 * Exercises TBtrieveTable end to end against an in-process FixtureEngine, on small files written
 * to a temporary folder. The fixture writes the sample file, installs the engine as the Btrieve
 * requester and gives the table its folder, file name and layout; a test then picks an index,
 * opens the table and reads fields at the cursor. Settings made early in a test still hold later
 * in it, so the order of its steps matters. Layouts, key definitions and record bytes are written
 * separately and have to agree.
 */
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "btrieve_sample.h"
#include "importers/core/btrieve/btrieve_fixture_engine.h"
#include "importers/core/btrieve/btrieve_record.h"
#include "importers/core/btrieve/btrieve_table.h"
#include "platform/core/exceptions.h"

using namespace tarvix;

namespace {

// Offsets here count from 0, while the key positions in SampleFixture count from 1: Numero at
// offset 2 is the key segment at position 3. The last field ends at 8 + 12 = 20, the fixture's
// record length.
TBtrieveLayout SampleLayout()
{
    return {QStringLiteral("AMOSTRA"),
            {{QStringLiteral("Mes"), TBtrieveFieldKind::Text, 0, 2},
             {QStringLiteral("Numero"), TBtrieveFieldKind::Int16, 2, 2},
             {QStringLiteral("Codigo"), TBtrieveFieldKind::Text, 4, 4},
             {QStringLiteral("Texto"), TBtrieveFieldKind::Text, 8, 12}}};
}

// Members are destroyed in reverse order, so the table goes before the engine, and the engine
// before the folder that holds its files.
class BtrieveTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Written as "Amostra.BTR" but asked for as "amostra.btr", so on a case-sensitive file
        // system opening it also needs a lookup that ignores case.
        ASSERT_TRUE(btrieve::WriteFixtureFile(dir.filePath(QStringLiteral("Amostra.BTR")).toStdString(),
                                              test::SampleFixture()));
        InstallBtrieveRequester(&engine);
        table.SetDatabaseName(dir.path());
        table.SetTableName(QStringLiteral("amostra.btr"));
        table.SetLayout(SampleLayout());
    }
    void TearDown() override
    {
        // The table is closed while the engine is still installed, and the pointer to the engine
        // is withdrawn before that member is destroyed.
        table.Close();
        InstallBtrieveRequester(nullptr);
    }
    // Needs an open table. The walk follows the current index and range, so the result shows both
    // order and selection. It leaves the cursor at the end, and callers must position it again
    // before reading a field.
    QStringList Column(const char *field)
    {
        QStringList values;
        for (table.First(); !table.Eof(); table.Next())
            values << table.FieldByName(QString::fromLatin1(field))->AsString();
        return values;
    }
    // Closing first lets a test call this again after an open that worked. A successful open gives
    // an empty string, which matches no expected message.
    QString OpenFailure()
    {
        try {
            table.Close();
            table.Open();
        } catch (const Exception &error) {
            return error.Message();
        }
        return {};
    }

    QTemporaryDir dir;
    btrieve::FixtureEngine engine;
    TBtrieveTable table;
};

} // namespace

TEST_F(BtrieveTableTest, WalksAKeyWithRangesAndFindsKeys)
{
    // The leading number picks the key. The file holds the months as 01, 03, 02, 12, so sorted
    // output shows that key 0 is really used.
    table.SetIndexName(QStringLiteral("0 - xaveMes"));
    table.Open();
    EXPECT_EQ(Column("Mes"), (QStringList{"01", "02", "03", "12"}));

    table.SetIndexName(QStringLiteral("1"));
    // Key 1 compares signed numbers: read as unsigned, -5 would be 65531 and come after 300.
    EXPECT_EQ(Column("Numero"), (QStringList{"-5", "-5", "7", "300"}));
    // One value for a two-segment key bounds the first segment alone, so both -5 records match
    // whatever their code.
    table.SetRange({-5}, {-5});
    EXPECT_EQ(Column("Mes"), (QStringList{"01", "02"}));
    table.SetRange({7}, {300});
    EXPECT_EQ(Column("Codigo"), (QStringList{"BBBB", "CCCC"}));
    // The two ends may give different numbers of segments: the start is (-5, "AAAA"), the end
    // takes in all of 7 and leaves out 300.
    table.SetRange({-5, QStringLiteral("AAAA")}, {7});
    EXPECT_EQ(Column("Mes"), (QStringList{"01", "02", "03"}));
    table.CancelRange();
    EXPECT_EQ(Column("Mes").size(), 4);

    table.SetIndexNumber(0);
    ASSERT_TRUE(table.FindKey({QStringLiteral("03")}));
    EXPECT_EQ(table.FieldByName(QStringLiteral("Texto"))->AsString(), QStringLiteral("marco"));
    EXPECT_EQ(table.FieldByName(QStringLiteral("Numero"))->AsInteger(), 7);
    // Next goes on in key order from the record found: after 03 comes 12, although 02 follows it
    // in the file.
    table.Next();
    EXPECT_EQ(table.FieldByName(QStringLiteral("Mes"))->AsString(), QStringLiteral("12"));
    // A key that is not there gives false and also leaves the table empty, not on a neighbouring
    // record.
    EXPECT_FALSE(table.FindKey({QStringLiteral("05")}));
    EXPECT_TRUE(table.IsEmpty());
}

TEST_F(BtrieveTableTest, DateKeysTakeTheDateAsText)
{
    btrieve::FixtureFile file;
    file.recordLength = 12;
    file.keys.push_back({{{5, 4, 0, btrieve::KeyDate}}});
    // A date is stored as a day byte, a month byte and a 16-bit year, low byte first: 2024 becomes
    // 232 and 7, as 7 * 256 + 232 = 2024. The text "COMP" fills offsets 0 to 3, which puts the key
    // at position 5.
    auto record = [](int day, int month, int year, const char *value) {
        std::string r = std::string("COMP") + char(day) + char(month) + char(year & 0xFF) + char(year >> 8);
        return r + std::string(value).substr(0, 4);
    };
    file.records = {record(1, 2, 2024, "FEV "), record(1, 1, 2024, "JAN "), record(1, 12, 2023, "DEZ ")};
    ASSERT_TRUE(btrieve::WriteFixtureFile(dir.filePath(QStringLiteral("recempti.btr")).toStdString(), file));
    table.SetTableName(QStringLiteral("RECEMPTI.BTR"));
    table.SetLayout({QStringLiteral("RECEMPTI"),
                     {{QStringLiteral("Competencia"), TBtrieveFieldKind::Date, 4, 4},
                      {QStringLiteral("Valor"), TBtrieveFieldKind::Text, 8, 4}}});
    table.Open();
    // Chronological order: comparing the stored bytes from left to right would put December 2023
    // last.
    EXPECT_EQ(Column("Valor"), (QStringList{"DEZ", "JAN", "FEV"}));
    ASSERT_TRUE(table.FindKey({QStringLiteral("01/01/2024")}));
    EXPECT_EQ(table.FieldByName(QStringLiteral("Competencia"))->AsDateTime().date(), QDate(2024, 1, 1));
}

TEST_F(BtrieveTableTest, FilesThatCannotBeReadGiveOneLineNamingThem)
{
    table.SetTableName(QStringLiteral("falta.btr"));
    EXPECT_EQ(OpenFailure(), QStringLiteral("Não foi possível abrir o arquivo Btrieve \"falta.btr\": O arquivo "
                                            "especificado não existe (status 12)."));
    table.SetTableName(QStringLiteral("Amostra.BTR"));
    engine.SetOpenStatus(dir.filePath(QStringLiteral("Amostra.BTR")).toStdString(), 85);
    EXPECT_EQ(OpenFailure(), QStringLiteral("Não foi possível abrir o arquivo Btrieve \"Amostra.BTR\": O arquivo "
                                            "está travado (status 85)."));
    // Status 0 takes the forced failure away, so that the next cases get past the open.
    engine.SetOpenStatus(dir.filePath(QStringLiteral("Amostra.BTR")).toStdString(), 0);

    TBtrieveLayout wide = SampleLayout();
    // This field ends at 16 + 8 = 24, beyond the 20-byte record.
    wide.Fields.push_back({QStringLiteral("Extra"), TBtrieveFieldKind::Float, 16, 8});
    table.SetLayout(wide);
    EXPECT_TRUE(OpenFailure().startsWith(QStringLiteral("O layout AMOSTRA não corresponde ao arquivo Btrieve")));
    EXPECT_EQ(engine.OpenFileCount(), 0); // the file opened for the check was closed again

    table.SetLayout(SampleLayout());
    // The file has keys 0 and 1, so key 4 fails even with the right layout restored.
    table.SetIndexNumber(4);
    EXPECT_TRUE(OpenFailure().contains(QStringLiteral("(status 6)")));

    // Without an installed engine and without a client library in "connection.ini".
    InstallBtrieveRequester(nullptr);
    // A valid index again, so that the missing requester is what makes the open fail.
    table.SetIndexNumber(0);
    EXPECT_TRUE(OpenFailure().startsWith(QStringLiteral("Não há cliente Btrieve configurado")));
}

// Records written from a layout read back through the same layout (how importer tests build
// their fixture files).
TEST_F(BtrieveTableTest, RecordsEncodedFromALayoutReadBack)
{
    const TBtrieveLayout layout{QStringLiteral("FUNC"),
                                {{QStringLiteral("FuncID"), TBtrieveFieldKind::Int32, 0, 4},
                                 {QStringLiteral("Pis"), TBtrieveFieldKind::Text, 4, 15},
                                 {QStringLiteral("DataRescisao"), TBtrieveFieldKind::Date, 19, 4},
                                 {QStringLiteral("Salario"), TBtrieveFieldKind::Float, 23, 8},
                                 {QStringLiteral("Ativo"), TBtrieveFieldKind::Logical, 31, 1},
                                 {QStringLiteral("Tipo"), TBtrieveFieldKind::Int16, 32, 2}}};
    btrieve::FixtureFile file;
    file.recordLength = 40;
    file.keys.push_back({{{1, 4, 0, btrieve::KeyAutoIncrement}}});
    // The second record gives its key as "funcid", so names match without regard to case, and it
    // leaves out the date, which must read back as null.
    file.records = {EncodeBtrieveRecord(layout, 40,
                                        {{QStringLiteral("FuncID"), 2}, {QStringLiteral("Pis"), QStringLiteral("123.4567.890-1")},
                                         {QStringLiteral("DataRescisao"), QDate(2024, 3, 15)},
                                         {QStringLiteral("Salario"), 2500.75}, {QStringLiteral("Ativo"), true},
                                         {QStringLiteral("Tipo"), -3}}),
                    EncodeBtrieveRecord(layout, 40, {{QStringLiteral("funcid"), 1}, {QStringLiteral("Pis"), QStringLiteral("Conceição")}})};
    ASSERT_TRUE(btrieve::WriteFixtureFile(dir.filePath(QStringLiteral("func.btr")).toStdString(), file));
    table.SetTableName(QStringLiteral("FUNC.BTR"));
    table.SetLayout(layout);
    table.Open();
    // The cursor starts on the lowest key, so the record written second comes first.
    EXPECT_EQ(table.FieldByName(QStringLiteral("FuncID"))->AsInteger(), 1);
    EXPECT_EQ(table.FieldByName(QStringLiteral("Pis"))->AsString(), QStringLiteral("Conceição"));
    EXPECT_TRUE(table.FieldByName(QStringLiteral("DataRescisao"))->IsNull());
    table.Next();
    EXPECT_EQ(table.FieldByName(QStringLiteral("Pis"))->AsString(), QStringLiteral("123.4567.890-1"));
    EXPECT_EQ(table.FieldByName(QStringLiteral("DataRescisao"))->AsDateTime().date(), QDate(2024, 3, 15));
    EXPECT_DOUBLE_EQ(table.FieldByName(QStringLiteral("Salario"))->AsFloat(), 2500.75);
    EXPECT_TRUE(table.FieldByName(QStringLiteral("Ativo"))->AsBoolean());
    EXPECT_EQ(table.FieldByName(QStringLiteral("Tipo"))->AsInteger(), -3);
    EXPECT_THROW(EncodeBtrieveRecord(layout, 40, {{QStringLiteral("Nada"), 1}}), Exception);
    // Salario ends at 23 + 8 = 31 and cannot fit into 20 bytes.
    EXPECT_THROW(EncodeBtrieveRecord(layout, 20, {{QStringLiteral("Salario"), 1.0}}), Exception);
}
