/*
 * Exercises a registry kept on disk, where a key path becomes folders and an .ini file below a
 * root folder. Keys and values are found in any case, and a value written through one object is
 * read through another opened later.
 */
#include <QFile>
#include <gtest/gtest.h>

#include "platform/registry/registry.h"
#include "support/temp_dir.h"

using namespace tarvix;

// The root folder is static, shared by all TRegistry objects, so it is set before each test body
// and replaced afterwards. dir_ is destroyed only after TearDown.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override { TRegistry::SetRootFolder(dir_.Path()); }
    void TearDown() override { TRegistry::SetRootFolder(QString()); }
    test::TempDir dir_;
};

TEST_F(RegistryTest, RemembersTheLastLoginUnderTheKeyPathIgnoringCase)
{
    {
        TRegistry reg;
        EXPECT_FALSE(reg.OpenKey(QStringLiteral("\\Software\\Dravemont\\Servers"), false));
        ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\Software\\Dravemont\\Servers"), true));
        reg.WriteString(QStringLiteral("USER"), QStringLiteral("MARIA"));
        reg.WriteBool(QStringLiteral("REMEMBER"), true);
        reg.WriteString(QStringLiteral("user"), QStringLiteral("JOSE")); // same value, other case
    }
    EXPECT_TRUE(QFile::exists(dir_.File(QStringLiteral("Software/Dravemont/Servers.ini"))));

    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly(QStringLiteral("software\\DRAVEMONT\\servers\\")));
    EXPECT_EQ(reg.CurrentPath(), QStringLiteral("Software/Dravemont/Servers"));
    // Names come back sorted, not in the order written, and rewriting as "user" kept the first
    // spelling, USER.
    EXPECT_EQ(reg.GetValueNames(), (QStringList{QStringLiteral("REMEMBER"), QStringLiteral("USER")}));
    EXPECT_EQ(reg.ReadString(QStringLiteral("User")), QStringLiteral("JOSE"));
    EXPECT_TRUE(reg.ReadBool(QStringLiteral("remember")));
    EXPECT_FALSE(reg.ValueExists(QStringLiteral("PASSWORD")));
    EXPECT_THROW(reg.ReadString(QStringLiteral("PASSWORD")), ERegistryException);
    EXPECT_THROW(reg.WriteString(QStringLiteral("X"), QStringLiteral("1")), ERegistryException);
}

TEST_F(RegistryTest, RefusesKeysThatLeaveTheRootAndDeletesKeys)
{
    TRegistry reg;
    EXPECT_THROW(reg.OpenKey(QStringLiteral("\\Software\\..\\..\\etc"), true), ERegistryException);
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\Software\\A\\B"), true));
    reg.WriteInteger(QStringLiteral("N"), 42);
    EXPECT_EQ(reg.ReadInteger(QStringLiteral("n")), 42);
    // The parent counts as a key although only B was opened.
    EXPECT_TRUE(reg.KeyExists(QStringLiteral("\\software\\a")));
    EXPECT_TRUE(reg.DeleteKey(QStringLiteral("\\Software\\A")));
    EXPECT_FALSE(reg.KeyExists(QStringLiteral("\\Software\\A\\B")));
    // reg still has the deleted key open; reading from it raises instead of returning 42.
    EXPECT_THROW(reg.ReadString(QStringLiteral("N")), ERegistryException);
}
