// The schema tests read VERSAO: the product row, and the companion row at a minimum version
// compared as stored text.
#include <gtest/gtest.h>

#include "framework/data/schema_version_tests.h"
#include "office_db_fixture.h"

namespace tarvix {
namespace {

class SchemaVersionTestsTest : public test::OfficeDbTest {
protected:
    void SetUp() override
    {
        OfficeDbTest::SetUp();
        db.Execute({"create table VERSAO (ID integer not null primary key, SCRIPT varchar(30), NUMERO varchar(10))",
                    "insert into VERSAO values (1, 'COMMON.SQL', '1.10')"});
    }
};

TEST_F(SchemaVersionTestsTest, ProductRowAndCompanionMinimum)
{
    tr.StartTransaction();
    EXPECT_FALSE(ExisteVersaoBanco8(&database, &tr)); // only row 1
    EXPECT_FALSE(VersaoBancoMinima(&database, &tr));
    tr.Commit();

    db.Execute({"insert into VERSAO values (8, 'TARVIX.SQL', '1.45')",
                "insert into VERSAO values (2, 'OUTRO.SQL', '1.06')"});
    tr.StartTransaction();
    EXPECT_TRUE(ExisteVersaoBanco8(&database, &tr));
    EXPECT_TRUE(VersaoBancoMinima(&database, &tr));
    EXPECT_TRUE(VersaoBancoMinima(&database, &tr, QStringLiteral("1.06")));
    EXPECT_TRUE(VersaoBancoMinima(&database, &tr, QStringLiteral("1.05")));
    // Compared as text: the stored "1.06" stands below "1.6".
    EXPECT_FALSE(VersaoBancoMinima(&database, &tr, QStringLiteral("1.6")));
    EXPECT_FALSE(VersaoBancoMinima(&database, &tr, QStringLiteral("1.07")));
    tr.Commit();
}

} // namespace
} // namespace tarvix
