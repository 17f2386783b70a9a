#include <gtest/gtest.h>

#include <memory>

#include <QFileInfo>

#include "framework/schema/orv_db_version.h"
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

namespace {
// A program that loads one product script fewer: the same script files, another count.
class OneScriptFewer : public tarvix::TOrvDBVersionTarvix {
public:
    using TOrvDBVersionTarvix::TOrvDBVersionTarvix;
    static inline int last = 0;
    void LoadScriptLists() override
    {
        TOrvDBVersionCommon::LoadScriptLists();
        LoadScriptResources(QStringLiteral("TARVIX"), last, QStringLiteral("TARVIX"), Scripts);
    }
};

template <class T>
struct Freed {
    void operator()(T *module) const { module->Free(); }
};
} // namespace

// The template's name follows what the program loads, not only the files it could load: a
// template cached while the program ran one script fewer is not taken for today's.
TEST(OfficeTemplate, ItsNameFollowsTheScriptsTheProgramLoads)
{
    using tarvix::TClsDataModule;
    const std::unique_ptr<tarvix::TOrvDBVersionTarvix, Freed<tarvix::TOrvDBVersionTarvix>> today(
        TClsDataModule::CreateModule<tarvix::TOrvDBVersionTarvix>(nullptr, true));
    const int scripts = today->Scripts->Versions().Count();
    OneScriptFewer::last = scripts - 2;
    const std::unique_ptr<OneScriptFewer, Freed<OneScriptFewer>> older(
        TClsDataModule::CreateModule<OneScriptFewer>(nullptr, true));
    ASSERT_EQ(older->Scripts->Versions().Count() + 1, scripts);
    EXPECT_EQ(OfficeDatabase::ScriptsDigestOf(*today), OfficeDatabase::ScriptsDigest());
    EXPECT_NE(OfficeDatabase::ScriptsDigestOf(*older), OfficeDatabase::ScriptsDigest());
}
