#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "btrieve_sample.h"
#include "importers/core/btrieve/btrieve_fixture_engine.h"
#include "importers/core/btrieve/btrieve_table.h"
#include "platform/core/exceptions.h"

using namespace tarvix;

namespace {

TBtrieveLayout SampleLayout()
{
    return {QStringLiteral("AMOSTRA"),
            {{QStringLiteral("Mes"), TBtrieveFieldKind::Text, 0, 2},
             {QStringLiteral("Numero"), TBtrieveFieldKind::Int16, 2, 2},
             {QStringLiteral("Codigo"), TBtrieveFieldKind::Text, 4, 4},
             {QStringLiteral("Texto"), TBtrieveFieldKind::Text, 8, 12}}};
}

class BtrieveTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(btrieve::WriteFixtureFile(dir.filePath(QStringLiteral("Amostra.BTR")).toStdString(),
                                              test::SampleFixture()));
        InstallBtrieveRequester(&engine);
        table.SetDatabaseName(dir.path());
        table.SetTableName(QStringLiteral("amostra.btr"));
        table.SetLayout(SampleLayout());
    }
    void TearDown() override
    {
        table.Close();
        InstallBtrieveRequester(nullptr);
    }
    QStringList Column(const char *field)
    {
        QStringList values;
        for (table.First(); !table.Eof(); table.Next())
            values << table.FieldByName(QString::fromLatin1(field))->AsString();
        return values;
    }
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
    table.SetIndexName(QStringLiteral("0 - xaveMes"));
    table.Open();
    EXPECT_EQ(Column("Mes"), (QStringList{"01", "02", "03", "12"}));

    table.SetIndexName(QStringLiteral("1"));
    EXPECT_EQ(Column("Numero"), (QStringList{"-5", "-5", "7", "300"}));
    table.SetRange({-5}, {-5});
    EXPECT_EQ(Column("Mes"), (QStringList{"01", "02"}));
    table.SetRange({7}, {300});
    EXPECT_EQ(Column("Codigo"), (QStringList{"BBBB", "CCCC"}));
    table.SetRange({-5, QStringLiteral("AAAA")}, {7});
    EXPECT_EQ(Column("Mes"), (QStringList{"01", "02", "03"}));
    table.CancelRange();
    EXPECT_EQ(Column("Mes").size(), 4);

    table.SetIndexNumber(0);
    ASSERT_TRUE(table.FindKey({QStringLiteral("03")}));
    EXPECT_EQ(table.FieldByName(QStringLiteral("Texto"))->AsString(), QStringLiteral("marco"));
    EXPECT_EQ(table.FieldByName(QStringLiteral("Numero"))->AsInteger(), 7);
    table.Next();
    EXPECT_EQ(table.FieldByName(QStringLiteral("Mes"))->AsString(), QStringLiteral("12"));
    EXPECT_FALSE(table.FindKey({QStringLiteral("05")}));
    EXPECT_TRUE(table.IsEmpty());
}

TEST_F(BtrieveTableTest, DateKeysTakeTheDateAsText)
{
    btrieve::FixtureFile file;
    file.recordLength = 12;
    file.keys.push_back({{{5, 4, 0, btrieve::KeyDate}}});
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
    engine.SetOpenStatus(dir.filePath(QStringLiteral("Amostra.BTR")).toStdString(), 0);

    TBtrieveLayout wide = SampleLayout();
    wide.Fields.push_back({QStringLiteral("Extra"), TBtrieveFieldKind::Float, 16, 8});
    table.SetLayout(wide);
    EXPECT_TRUE(OpenFailure().startsWith(QStringLiteral("O layout AMOSTRA não corresponde ao arquivo Btrieve")));
    EXPECT_EQ(engine.OpenFileCount(), 0); // the file opened for the check was closed again

    table.SetLayout(SampleLayout());
    table.SetIndexNumber(4);
    EXPECT_TRUE(OpenFailure().contains(QStringLiteral("(status 6)")));

    // Without an installed engine and without a client library in "connection.ini".
    InstallBtrieveRequester(nullptr);
    table.SetIndexNumber(0);
    EXPECT_TRUE(OpenFailure().startsWith(QStringLiteral("Não há cliente Btrieve configurado")));
}
