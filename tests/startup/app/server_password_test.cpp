// "TarvixCore --senha-servidor": the server's administrator password typed once is kept in
// "connection.ini" enciphered and read back by the next start; an empty one changes nothing.

#include <QFile>
#include <QTextStream>

#include <gtest/gtest.h>

#include "framework/config/orv_config.h"
#include "framework/system/orv_system.h"
#include "startup/app/server_password.h"
#include "startup/app/startup_config.h"
#include "support/temp_dir.h"

namespace tarvix::test {
namespace {

// Each test has its own folder, and the program path set there decides which "connection.ini" is
// read and written. The configuration is a singleton, so it is reset on both sides of a test to
// keep one test's password out of the next.
class ServerPasswordTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TOrvSystem::SetProgramFilePathForTesting(dir_.File(QStringLiteral("TarvixCore")));
        TOrvConfigSingleton::Reset();
    }
    void TearDown() override
    {
        TOrvConfigSingleton::Reset();
        TOrvSystem::SetProgramFilePathForTesting(QString());
    }
    // A start reading "connection.ini" and the command fed with `typed`.
    int Run(QString typed, QString *said)
    {
        // Dropping the configuration in memory makes the load read the file again, as a new
        // process would.
        TOrvConfigSingleton::Reset();
        QString error;
        EXPECT_TRUE(LoadStartupConfiguration(&error)) << error.toStdString();
        // The stream reads from the parameter's own copy of the text, which lives until the
        // command has returned. The output goes to the end of the caller's string, which is why
        // the test clears it between two runs.
        QTextStream in(&typed);
        QTextStream out(said);
        return StoreServerPassword(in, out);
    }
    QString StoredPassword()
    {
        // Without this reset the value could come from the object that stored it, and the test
        // would not show that the file can be read back.
        TOrvConfigSingleton::Reset();
        QString error;
        EXPECT_TRUE(LoadStartupConfiguration(&error));
        return TOrvConfigTarvixSingleton::GetInstance()->GetAdminPassword()->GetValue();
    }
    QByteArray IniBytes() const
    {
        QFile f(dir_.File(QStringLiteral("connection.ini")));
        // A file that cannot be opened gives the same empty result as an empty one.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    TempDir dir_;
};

// The first run stores a password and the second gives only a line end. The bytes of the file are
// kept after the first run and compared after the second, so a rewrite that changed even the
// enciphered form would be noticed.
TEST_F(ServerPasswordTest, TypedPasswordIsKeptEncipheredAndAnEmptyOneChangesNothing)
{
    EXPECT_TRUE(IsStoreServerPasswordCommand({QStringLiteral("TarvixCore"), QStringLiteral("--senha-servidor")}));
    EXPECT_FALSE(IsStoreServerPasswordCommand({QStringLiteral("TarvixCore")}));

    QString said;
    EXPECT_EQ(Run(QStringLiteral("Segr3do-do-servidor\n"), &said), 0);
    EXPECT_TRUE(said.contains(QStringLiteral("Senha do administrador gravada"))) << said.toStdString();
    // The command's answer must not repeat the typed password on the screen.
    EXPECT_FALSE(said.contains(QStringLiteral("Segr3do")));
    const QByteArray ini = IniBytes();
    EXPECT_TRUE(ini.contains("ADMIN_PASSWORD=")) << ini.constData();
    // The key is present but the typed text is not; the next check then shows that the stored form
    // still leads back to the whole password.
    EXPECT_FALSE(ini.contains("Segr3do"));
    EXPECT_EQ(StoredPassword(), QStringLiteral("Segr3do-do-servidor"));

    said.clear();
    // A lone line end is an empty password: the command answers 1 instead of 0 and says that none
    // was given.
    EXPECT_EQ(Run(QStringLiteral("\n"), &said), 1);
    EXPECT_TRUE(said.contains(QStringLiteral("Nenhuma senha informada"))) << said.toStdString();
    EXPECT_EQ(IniBytes(), ini);
}

} // namespace
} // namespace tarvix::test
