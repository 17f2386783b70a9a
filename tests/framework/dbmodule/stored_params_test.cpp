/*
 * Covers the stored parameters of the data module, kept in PARAMETROS by name, user and module.
 * SetParam and GetParam handle the general value, SetParamFor and GetParamFor add a user and a
 * module, and GetParamsFor reads several names in one call. A parameter never written reads as
 * empty, while a failed read gives the distinct ParamReadFailure text and a failed write returns
 * false. Callers therefore learn of failures from the result, and the tests check that the next
 * call still works.
 */
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include "dbmodule_fixture.h"
#include "framework/data/orv_ib_database.h"

namespace tarvix::test {
namespace {

class DbModuleParamsTest : public DbModuleTest {
protected:
    void SetUp() override
    {
        DbModuleTest::SetUp();
        CreateModule();
    }
};

TEST_F(DbModuleParamsTest, NeverWrittenReadsEmptyNotTheFailureText)
{
    // Comparing with QString() accepts null and empty strings alike, so this rules out the failure
    // text, not one kind of empty.
    EXPECT_EQ(module_->GetParam(QStringLiteral("NUNCA_GRAVADO")), QString());
    EXPECT_EQ(module_->GetParamFor(QStringLiteral("NUNCA_GRAVADO"), QString(), QStringLiteral("8")), QString());
}

TEST_F(DbModuleParamsTest, ValuesRoundTripUnchangedAndNamesIgnoreCase)
{
    // Quotes, a semicolon and a comment marker would upset a value pasted into SQL text. The empty
    // string comes last so that it has to replace a non-empty value.
    const QString values[] = {QStringLiteral("D'Ávila"), QStringLiteral("''"), QStringLiteral("a ' b ; -- c"),
                              QStringLiteral("Conceição"), QString()};
    for (const QString &value : values) {
        ASSERT_TRUE(module_->SetParam(QStringLiteral("Dir_Sistema"), value)) << value.toStdString();
        EXPECT_EQ(module_->GetParam(QStringLiteral("DIR_SISTEMA")), value);
        EXPECT_EQ(module_->GetParam(QStringLiteral("dir_sistema")), value);
    }
    // One row, stored under the upper-cased name.
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from PARAMETROS where PARAMETRO = 'DIR_SISTEMA'")).toInt(), 1);
}

TEST_F(DbModuleParamsTest, UserAndModuleKeepParametersApartAndAreUpperCased)
{
    ASSERT_TRUE(module_->SetParam(QStringLiteral("OPCAO"), QStringLiteral("geral")));
    // Same name as the general value but with module 8 and no user: it must sit beside that value,
    // not overwrite it.
    ASSERT_TRUE(module_->SetParamFor(QStringLiteral("OPCAO"), QStringLiteral("do escritório"), QString(), QStringLiteral("8")));
    ASSERT_TRUE(module_->SetParamFor(QStringLiteral("frmCad.OPCAO"), QStringLiteral("do usuário"), QStringLiteral("joana"),
                                     QStringLiteral("8")));

    EXPECT_EQ(module_->GetParam(QStringLiteral("OPCAO")), QStringLiteral("geral"));
    EXPECT_EQ(module_->GetParamFor(QStringLiteral("opcao"), QString(), QStringLiteral("8")), QStringLiteral("do escritório"));
    EXPECT_EQ(module_->GetParamFor(QStringLiteral("FRMCAD.OPCAO"), QStringLiteral("JOANA"), QStringLiteral("8")),
              QStringLiteral("do usuário"));
    // Another user gets an empty value, not the one stored for JOANA.
    EXPECT_EQ(module_->GetParamFor(QStringLiteral("FRMCAD.OPCAO"), QStringLiteral("outro"), QStringLiteral("8")), QString());
    const auto rows = Rows(QStringLiteral("select USUARIO, MODULO, ANO, MES from PARAMETROS where PARAMETRO = 'FRMCAD.OPCAO'"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0][0].toString(), QStringLiteral("JOANA"));
    EXPECT_EQ(rows[0][1].toString(), QStringLiteral("8"));
    EXPECT_EQ(rows[0][2].toInt(), 0);
    EXPECT_EQ(rows[0][3].toInt(), 0);
}

// A window's several choices read together come back in the order asked, each as it would alone;
// a read that fails part-way keeps what was read before it, gives the failure for the rest, and
// the next read works.
TEST_F(DbModuleParamsTest, SeveralReadTogetherComeInOrderAndAFailureStopsOnlyTheRest)
{
    ASSERT_TRUE(module_->SetParamFor(QStringLiteral("frmRel.SD"), QStringLiteral("1"), QStringLiteral("joana"),
                                     QStringLiteral("8")));
    ASSERT_TRUE(module_->SetParamFor(QStringLiteral("frmRel.DU"), QStringLiteral("S"), QStringLiteral("joana"),
                                     QStringLiteral("8")));
    // The middle name was never written and still takes its place as an empty string, so results
    // can be matched to names by position.
    EXPECT_EQ(module_->GetParamsFor({QStringLiteral("FRMREL.SD"), QStringLiteral("frmRel.MI"), QStringLiteral("frmrel.du")},
                                    QStringLiteral("JOANA"), QStringLiteral("8")),
              (QStringList{QStringLiteral("1"), QString(), QStringLiteral("S")}));

    const QString tooLong(21, QLatin1Char('N'));
    // The third name does have 'S' stored, yet it reports the failure because reading stopped at
    // the second. Asked for alone below, it gives 'S' again.
    EXPECT_EQ(module_->GetParamsFor({QStringLiteral("frmRel.SD"), tooLong, QStringLiteral("frmRel.DU")},
                                    QStringLiteral("joana"), QStringLiteral("8")),
              (QStringList{QStringLiteral("1"), TClsDBDataModule::ParamReadFailure(), TClsDBDataModule::ParamReadFailure()}));
    EXPECT_EQ(module_->GetParamsFor({QStringLiteral("frmRel.DU")}, QStringLiteral("joana"), QStringLiteral("8")),
              QStringList{QStringLiteral("S")});
}

TEST_F(DbModuleParamsTest, FailuresGiveCode255OrFalseAndTheNextCallWorks)
{
    // A name wider than the column fails in the procedure.
    const QString tooLong(21, QLatin1Char('N'));
    // The failure text is the single character 255, which a caller can tell from the empty string
    // of an unset parameter.
    EXPECT_EQ(module_->GetParam(tooLong), QString(QChar(0xFF)));
    EXPECT_FALSE(module_->SetParam(tooLong, QStringLiteral("x")));
    EXPECT_TRUE(module_->SetParam(QStringLiteral("DEPOIS"), QStringLiteral("ok")));
    EXPECT_EQ(module_->GetParam(QStringLiteral("DEPOIS")), QStringLiteral("ok"));

    // DEPOIS still holds "ok" in the database, so the read must report the failure instead of an
    // empty or remembered value, and neither call may throw.
    module_->dbMain()->Close();
    EXPECT_EQ(module_->GetParam(QStringLiteral("DEPOIS")), TClsDBDataModule::ParamReadFailure());
    EXPECT_FALSE(module_->SetParam(QStringLiteral("DEPOIS"), QStringLiteral("x")));
}

} // namespace
} // namespace tarvix::test
