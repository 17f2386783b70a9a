#include <QCoreApplication>
#include <QFile>

#include <gtest/gtest.h>

#include "framework/system/orv_system.h"
#include "startup/support/startup_fixtures.h"
#include "startup/update/file_version.h"
#include "support/temp_dir.h"

namespace tarvix {
namespace {

TEST(FileVersion, DividirVersaoAndFixedWidthText)
{
    struct Case {
        const char *text;
        const char *fixed;
    } cases[] = {
        {"1.0.0.12", "0001.0000.0000.0012"},
        {"1.5", "0001.0000.0000.0005"}, // the parts without a dot are 0, the rest is the fourth
        {"1.2.3", "0001.0002.0000.0003"},
        {"a.b.c.d", "0000.0000.0000.0000"},
        {"", "0000.0000.0000.0000"},
        {"10.x.3.4", "0010.0000.0003.0004"},
        {"1.0.0.100", "0001.0000.0000.0100"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FixedWidthVersion(QString::fromLatin1(c.text)), QString::fromLatin1(c.fixed)) << c.text;
}

TEST(FileVersion, ComparedByFixedWidthNotAsPlainText)
{
    // As plain texts "1.0.0.100" < "1.0.0.91"; by version it is newer.
    EXPECT_FALSE(IsVersionOlder(QStringLiteral("1.0.0.100"), QStringLiteral("1.0.0.91")));
    EXPECT_TRUE(IsVersionOlder(QStringLiteral("1.0.0.11"), QStringLiteral("1.0.0.12")));
    EXPECT_FALSE(IsVersionOlder(QStringLiteral("1.0.0.12"), QStringLiteral("1.0.0.12")));
    EXPECT_TRUE(IsVersionOlder(QStringLiteral("0.9.9.9"), QStringLiteral("1.0.0.0")));
}

TEST(FileVersion, ReadsTheBlockOnItsBoundaryOnly)
{
    test::TempDir dir;
    const QString good = dir.Path() + "/good.exe";
    test::WriteVersionedProgram(good, QStringLiteral("2.3.4.5"));
    auto v = ReadFileVersion(good);
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(v->ToString(), QStringLiteral("2.3.4.5"));

    // The same bytes off a 32-bit boundary are not a version record.
    const QString odd = dir.Path() + "/odd.exe";
    QFile f(odd);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("MZ!");
    f.write(FixedVersionBlock(test::Version(QStringLiteral("2.3.4.5"))));
    f.close();
    EXPECT_FALSE(ReadFileVersion(odd).has_value());

    const QString none = dir.Path() + "/none.exe";
    QFile n(none);
    ASSERT_TRUE(n.open(QIODevice::WriteOnly));
    n.write(QByteArray(200, 'x'));
    n.close();
    EXPECT_FALSE(ReadFileVersion(none).has_value());
    EXPECT_FALSE(ReadFileVersion(dir.Path() + "/missing.exe").has_value());
}

TEST(FileVersion, ProgramsBuiltHereCarryTheirOwnVersion)
{
    // This test program links the block like TarvixCore does; the scan must find it and not a
    // stray copy of the signature in the reader's code.
    ASSERT_NE(ProgramVersionBlock(), nullptr);
    const auto v = ReadFileVersion(QCoreApplication::applicationFilePath());
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(v->ToString(), TOrvSystemSingleton::GetInstance()->GetFileVersion().ToString());
}

} // namespace
} // namespace tarvix
