#include <gtest/gtest.h>

#include <QFileInfo>

#include "support/db_query.h"
#include "support/office_database.h"
#include "support/temp_dir.h"

using tarvix::test::ExecuteOn;
using tarvix::test::OfficeDatabase;
using tarvix::test::QueryScalar;
using tarvix::test::TempDir;

// Every office test starts from the same schema: what one copy changes, neither another copy
// nor the cached template sees, and the template carries the scripts' digest in its name.
TEST(OfficeTemplate, CopiesAreIndependentOfEachOtherAndOfTheTemplate)
{
    OfficeDatabase first;
    TempDir other;
    const QString second = OfficeDatabase::CopyTo(other.Path(), QStringLiteral("second.fdb"));
    const QString adminModule =
        QStringLiteral("select count(*) from USUARIO_MODULO m join USUARIO u on u.ID = m.USUARIOID "
                       "where upper(u.USUARIO) = 'ADMIN' and m.MODULOID = 8");
    ASSERT_EQ(QueryScalar(first.Path(), adminModule).toInt(), 1);

    ExecuteOn(first.Path(), {QStringLiteral("delete from USUARIO_MODULO")});

    EXPECT_EQ(QueryScalar(first.Path(), adminModule).toInt(), 0);
    EXPECT_EQ(QueryScalar(second, adminModule).toInt(), 1);
    EXPECT_EQ(QueryScalar(OfficeDatabase().Path(), adminModule).toInt(), 1);
    EXPECT_TRUE(QFileInfo(OfficeDatabase::TemplatePath()).fileName().contains(OfficeDatabase::ScriptsDigest()));

    // A fresh copy over a used one starts clean again.
    ExecuteOn(second, {QStringLiteral("delete from USUARIO_MODULO")});
    EXPECT_EQ(OfficeDatabase::CopyTo(other.Path(), QStringLiteral("second.fdb")), second);
    EXPECT_EQ(QueryScalar(second, adminModule).toInt(), 1);
}
