// The office options: every stored option read into TOption with its default and rules, the
// passwords enciphered at rest and never written to the user action log, and a failed read
// reported instead of turned into a value.

#include <functional>
#include <map>

#include <gtest/gtest.h>

#include "framework/util/orvexception.h"
#include "registry/core/dm_common.h"
#include "registry/core/dm_tarvix.h"
#include "registry/core/options.h"
#include "registry/options/options_store.h"
#include "registry/support/registry_modules_fixture.h"

namespace tarvix::test {
namespace {

using OptionsTest = RegistryModulesTest;

// Each case stores a few parameters, reads the whole record and checks the fields concerned;
// parameters that are not stored take their defaults.
TEST_F(OptionsTest, StoredParametersFillTheRecordWithTheirRules)
{
    // The letter changes exactly at character 100, where the text is split over two parameters, so
    // a lost, repeated or swapped half would show in the comparison.
    const QString dir150 = QString(100, QLatin1Char('a')) + QString(50, QLatin1Char('b'));
    struct Case {
        const char *what;
        std::map<QString, QString> stored;
        std::function<void(const TOption &)> check;
    };
    const Case cases[] = {
        {"defaults when nothing is stored", {}, [](const TOption &o) {
             // Defaults are not all zero or empty: several fields start from a fixed number or
             // name that the code using them can rely on.
             EXPECT_EQ(o.Asplan.DIR_TIPO_ASPLAN, 1);
             EXPECT_EQ(o.Prosoft.PROSOFT_PROEMP, QStringLiteral("PROEMP"));
             EXPECT_EQ(o.Prosoft.PROSOFT_EMP_COUNT, 0);
             EXPECT_EQ(o.Alterdata.ALTERDATA_BANCO, 0);
             EXPECT_EQ(o.Dominio.DOMINIO_DSN, QStringLiteral("TARVIX"));
             EXPECT_EQ(o.Dominio.DOMINIO_TP_ASESSO, 2);
             EXPECT_EQ(o.Dominio.DOMINIO_CONEXAO, 1);
             EXPECT_EQ(o.ANEXO_EXPIRA, 0);
             EXPECT_FALSE(o.Proxy.USA_PROXY);
             EXPECT_TRUE(o.Exportacao.CHAVE_EXP.isEmpty());
             EXPECT_TRUE(o.Exportacao.SENHA_EXP.isEmpty());
         }},
        {"integers that are no numbers, or out of range, take the default",
         {{"DIR_TIPO_ASPLAN", "x"}, {"ALTERDATA_BANCO", "abc"}, {"DOMINIO_TP_ASESSO", "?"}, {"PROXY_PORTA", "80a"}},
         [](const TOption &o) {
             EXPECT_EQ(o.Asplan.DIR_TIPO_ASPLAN, 1);
             EXPECT_EQ(o.Alterdata.ALTERDATA_BANCO, 0);
             EXPECT_EQ(o.Dominio.DOMINIO_TP_ASESSO, 2);
             // The whole text has to be a number: "80a" gives 0, not 80.
             EXPECT_EQ(o.Proxy.PROXY_PORTA, 0);
         }},
        {"numbers are kept; DIR_TIPO_ASPLAN only 1 or 2",
         {{"DIR_TIPO_ASPLAN", "3"}, {"ALTERDATA_BANCO", "5"}, {"PROXY_PORTA", "3128"}, {"ANEXO_EXPIRA", "4"}},
         [](const TOption &o) {
             // 3 is a valid number but outside the two accepted values, so it falls back to 1.
             // ALTERDATA_BANCO has no such restriction here and keeps its 5.
             EXPECT_EQ(o.Asplan.DIR_TIPO_ASPLAN, 1);
             EXPECT_EQ(o.Alterdata.ALTERDATA_BANCO, 5);
             EXPECT_EQ(o.Proxy.PROXY_PORTA, 3128);
             EXPECT_EQ(o.ANEXO_EXPIRA, 4);
         }},
        {"DIR_TIPO_ASPLAN 2", {{"DIR_TIPO_ASPLAN", "2"}}, [](const TOption &o) { EXPECT_EQ(o.Asplan.DIR_TIPO_ASPLAN, 2); }},
        {"Booleans are true only for T",
         {{"GPS_CONT", "t"}, {"USA_PROXY", "T"}, {"PROXY_AUTH", "S"}},
         [](const TOption &o) {
             // Both a small "t" and "S" read as false.
             EXPECT_FALSE(o.Contmatic.GPS_CONT);
             EXPECT_TRUE(o.Proxy.USA_PROXY);
             EXPECT_FALSE(o.Proxy.PROXY_AUTH);
         }},
        {"split texts are joined; texts are taken untrimmed",
         {{"ALTERDATA_DIR", dir150.left(100)}, {"ALTERDATA_DIR2", dir150.mid(100)}, {"DIR_EXEC", " C:\\CONT "},
          {"USA_REC_FIN", "T"}, {"PROSOFT_DATABASE", "P:\\"}, {"DOMINIO_SUFIXO", "_X"}},
         [dir150](const TOption &o) {
             EXPECT_EQ(o.Alterdata.ALTERDATA_DIR, dir150);
             EXPECT_EQ(o.Contmatic.DIR_EXEC, QStringLiteral(" C:\\CONT "));
             // This option is text in the record, so it keeps the letter T and is not turned into
             // a Boolean.
             EXPECT_EQ(o.Contmatic.USA_REC_FIN, QStringLiteral("T"));
             // The stored folder is put in front of the fixed name: "P:\" and "PROEMP" are joined
             // with no separator added. The DSN below works the other way round, with the stored
             // suffix after "TARVIX".
             EXPECT_EQ(o.Prosoft.PROSOFT_PROEMP, QStringLiteral("P:\\PROEMP"));
             EXPECT_EQ(o.Dominio.DOMINIO_DSN, QStringLiteral("TARVIX_X"));
         }},
        {"Prosoft companies keep their gaps",
         {{"PROSOFT_EMP0", "01"}, {"PROSOFT_EMP1", "  "}, {"PROSOFT_EMP2", "07"}},
         [](const TOption &o) {
             // The count is the last filled position plus one, here 2 + 1 = 3, and not the number
             // of filled entries. The blank entry keeps its place as an empty text, so later
             // companies do not change position.
             EXPECT_EQ(o.Prosoft.PROSOFT_EMP_COUNT, 3);
             EXPECT_EQ(o.Prosoft.PROSOFT_EMP[0], QStringLiteral("01"));
             EXPECT_TRUE(o.Prosoft.PROSOFT_EMP[1].isEmpty());
             EXPECT_EQ(o.Prosoft.PROSOFT_EMP[2], QStringLiteral("07"));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Parameters left by the previous case would hide the defaults that this one expects.
        Exec(QStringLiteral("delete from PARAMETROS where MODULO = '8'"));
        for (const auto &[name, value] : c.stored)
            Store(name, value);
        // A new record for each case, so no field can pass with a value read earlier.
        TOption option;
        tarvix_->ReadOptions(option);
        c.check(option);
    }
}

// Follows passwords through writing, the raw column, reading back and the action log. WriteLogged
// returns true only when it changed something.
TEST_F(OptionsTest, PasswordsAreEncipheredAtRestAndNeverLogged)
{
    TOptionsStore store(module_);
    // 73 characters ending in accented letters: long enough to test a lengthy cipher text, and
    // able to show whether characters outside ASCII survive the round trip.
    const QString longPassword = QString(70, QLatin1Char('k')) + QStringLiteral("ção");
    EXPECT_TRUE(store.WriteLogged(QStringLiteral("SENHA_EXP"), QStringLiteral("s3cr3t-portal")));
    EXPECT_TRUE(store.WriteLogged(QStringLiteral("ALTERDATA_PASS"), longPassword));
    EXPECT_TRUE(store.WriteLogged(QStringLiteral("CHAVE_EXP"), QStringLiteral("https://portal.example")));
    // The same value again writes and logs nothing.
    EXPECT_FALSE(store.WriteLogged(QStringLiteral("SENHA_EXP"), QStringLiteral("s3cr3t-portal")));

    const QString atRest = Raw(QStringLiteral("SENHA_EXP"));
    EXPECT_FALSE(atRest.contains(QStringLiteral("s3cr3t")));
    // The prefix is what tells cipher text from plain text when a password is read; the end of
    // this test depends on it.
    EXPECT_TRUE(atRest.startsWith(QStringLiteral("RC5:")));
    // The two parts are joined before the search, so a readable run that crosses the split would
    // be found as well.
    EXPECT_FALSE((Raw(QStringLiteral("ALTERDATA_PASS")) + Raw(QStringLiteral("ALTERDATA_PASS2"))).contains(QStringLiteral("kkkk")));

    TOption option;
    tarvix_->ReadOptions(option);
    EXPECT_EQ(option.Exportacao.SENHA_EXP, QStringLiteral("s3cr3t-portal"));
    EXPECT_EQ(option.Alterdata.ALTERDATA_PASS, longPassword);
    EXPECT_TRUE(TdmTarvix::IsWebExportConfigured(option));

    const QStringList log = LogTexts(QStringLiteral("frmOpcoes"));
    // Four writes but three lines, because the repeated value is not logged.
    ASSERT_EQ(log.size(), 3);
    // A password's line names only the parameter, while an ordinary option's line also gives the
    // old and new values.
    EXPECT_EQ(log.at(0), QStringLiteral("Parametro: \"SENHA_EXP\" alterado (senha)."));
    EXPECT_EQ(log.at(2), QStringLiteral("Parametro: \"CHAVE_EXP\" alterado de \"\" para \"https://portal.example\"."));
    for (const QString &line : log)
        EXPECT_FALSE(line.contains(QStringLiteral("s3cr3t")) || line.contains(QStringLiteral("kkkk"))) << line.toStdString();

    // A password stored before passwords were enciphered is still read as it stands.
    Store(QStringLiteral("PROXY_PASS"), QStringLiteral("antiga"));
    // Without the prefix the text is taken as the password itself.
    tarvix_->ReadOptions(option);
    EXPECT_EQ(option.Proxy.PROXY_PASS, QStringLiteral("antiga"));
    // A cipher text that does not decipher is reported, not used.
    Store(QStringLiteral("PROXY_PASS"), QStringLiteral("RC5:zz"));
    // The prefix is present but the rest cannot be deciphered, so the whole read raises instead of
    // returning the raw text as a password.
    EXPECT_THROW(tarvix_->ReadOptions(option), EOrvException);
}

// Runs without a database: the reader is passed in as a function, and the splitting rules are
// called directly.
TEST(OptionValues, FailedReadsAndValuesThatCannotFitAreReportedBeforeAnythingIsKept)
{
    // A failed read (the connection module's marker) never becomes a value.
    TOption option;
    // Stands in for the parameter table: it returns the failure marker for one name and empty
    // text, meaning not stored, for the others.
    const auto failing = [](const QString &name) {
        return name == QLatin1String("SENHA_EXP") ? TClsDBDataModule::ParamReadFailure() : QString();
    };
    try {
        ReadOptionsFrom(option, failing);
        FAIL() << "no error";
    } catch (const EOrvException &e) {
        // The message must name the parameter that failed, so that the user can tell which one it
        // was.
        EXPECT_TRUE(e.Message().contains(QStringLiteral("SENHA_EXP")));
    }
    EXPECT_FALSE(TdmTarvix::IsWebExportConfigured(option));

    // Split texts take 200 characters; a longer one is refused instead of cut.
    const auto pairs = StoredOptionValues(QStringLiteral("FORTES_LINHA"), QString(150, QLatin1Char('x')));
    ASSERT_EQ(pairs.size(), 2);
    EXPECT_EQ(pairs.at(0).second.size(), 100);
    EXPECT_EQ(pairs.at(1).first, QStringLiteral("FORTES_LINHA2"));
    EXPECT_EQ(pairs.at(1).second.size(), 50);
    // 230 is over the 200 that two parts can hold, and 101 is one more than the single part of
    // DIR_EXEC takes. The password is refused at 120 characters.
    EXPECT_THROW(StoredOptionValues(QStringLiteral("ALTERDATA_DIR"), QString(230, QLatin1Char('x'))), EOrvException);
    EXPECT_THROW(StoredOptionValues(QStringLiteral("DIR_EXEC"), QString(101, QLatin1Char('x'))), EOrvException);
    EXPECT_THROW(StoredOptionValues(QStringLiteral("SENHA_EXP"), QString(120, QLatin1Char('x'))), EOrvException);
}

} // namespace
} // namespace tarvix::test
