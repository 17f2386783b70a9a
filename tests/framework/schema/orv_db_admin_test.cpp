/*
 * Exercises the steps that surround a schema update: the question about a backup, the backup
 * itself, the test that the database is ready, the ending of other connections, and the creation
 * of a new database. The naming and ready rules are first checked as static functions on plain
 * values. Later tests run the same logic on a temporary Firebird database with real attachments,
 * where a finished backup is remembered and feeds the ready test.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include "framework/data/orv_ib_database.h"
#include "framework/schema/orv_db_admin.h"
#include "framework/schema/orv_db_version.h"
#include "support/fb_temp_database.h"
#include "support/temp_dir.h"

using namespace tarvix;
using tarvix::test::TempDatabase;
using tarvix::test::TempDir;

// With the flag set, skipping is fixed: a later SetMakeBackup(true) changes nothing. Without it
// the answer starts as yes and the user may turn it off.
TEST(DbAdmin, BackupQuestionOfAHostedDatabaseMakesNoBackup)
{
    TOrvBackupAuthLogic office(false);
    EXPECT_TRUE(office.MakeBackupEnabled());
    EXPECT_TRUE(office.MakeBackup());
    EXPECT_FALSE(office.SkipBackup());
    EXPECT_EQ(office.MemoLines().size(), 9);
    office.SetMakeBackup(false);
    EXPECT_TRUE(office.SkipBackup());

    TOrvBackupAuthLogic hosted(true);
    EXPECT_FALSE(hosted.MakeBackupEnabled());
    EXPECT_TRUE(hosted.SkipBackup());
    hosted.SetMakeBackup(true);
    EXPECT_TRUE(hosted.SkipBackup());
    EXPECT_EQ(hosted.MemoLines().size(), 3);
}

TEST(DbAdmin, BackupFileNameAndReadyTest)
{
    // The seconds are dropped from the name, so 10:05:42 gives 10-05, and two backups of one
    // database within the same minute share a name. The server part is cut off as well, port
    // included, but the colon of a drive letter must survive: localhost:C:\dados\x.gdb keeps
    // C:\dados\x.gdb.
    const QDateTime at(QDate(2024, 1, 31), QTime(10, 5, 42));
    EXPECT_EQ(TOrvControlVersionLogic::BackupFileName(QStringLiteral("localhost:C:\\dados\\x.gdb"), at),
              QStringLiteral("C:\\dados\\x.gdb-2024-01-31-10-05.gbk"));
    EXPECT_EQ(TOrvControlVersionLogic::BackupFileName(QStringLiteral("srv/3050:/data/x.fdb"), at),
              QStringLiteral("/data/x.fdb-2024-01-31-10-05.gbk"));
    EXPECT_EQ(TOrvControlVersionLogic::BackupFileName(QStringLiteral("/opt/tarvix/Dados/TARVIX.FDB"), at),
              QStringLiteral("/opt/tarvix/Dados/TARVIX.FDB-2024-01-31-10-05.gbk"));

    // The number shown is that of the other users: the count passed in includes the program's own
    // attachment, so 4 attachments report 3.
    const QString busy = QStringLiteral("Processo não pode continuar pois existem usuários conectados a Base de Dados.\r\n"
                                        "Existe(m) %1 usuário(s) conectados.");
    const QString noBackup =
        QStringLiteral("Backup não efetuado. Não será possível efetuar a atualização do banco de dados.");
    // One attachment passes with a backup file or with the skip flag. Neither helps once someone
    // else is connected: 2 attachments fail despite x.gbk, and 4 fail despite the skip.
    const struct {
        int attachments;
        const char *backup;
        bool skip;
        bool passed;
        QString message;
    } cases[] = {
        {1, "x.gbk", false, true, {}},
        {1, "", true, true, {}},
        {1, "", false, false, noBackup},
        {2, "x.gbk", false, false, busy.arg(1)},
        {4, "", true, false, busy.arg(3)},
    };
    for (const auto &c : cases) {
        const TOrvReadyResult r = TOrvControlVersionLogic::ReadyTest(c.attachments, QString::fromUtf8(c.backup), c.skip);
        EXPECT_EQ(r.Passed, c.passed) << c.attachments << c.backup << c.skip;
        EXPECT_EQ(r.Message, c.message) << c.attachments << c.backup << c.skip;
    }
}

TEST(DbAdmin, BackupAttachmentsAndEndingOne)
{
    TempDatabase temp;
    TOrvIBDatabase db;
    db.SetDatabaseName(temp.Path());
    db.SetParams(temp.Params());
    db.SetLoginPrompt(false);
    db.Open();
    // The fixture's own attachment would count as another user, so it has to go before the ready
    // test can pass. The database opened above stays connected.
    temp.Attachment().Disconnect();

    TOrvControlVersionLogic logic(&db, false);
    QStringList lines;
    const QString file = logic.RunBackup([&](const QString &line) { lines << line; });
    ASSERT_FALSE(file.isEmpty());
    EXPECT_EQ(logic.BackupFile(), file);
    EXPECT_TRUE(file.startsWith(temp.Path() + QLatin1Char('-')) && file.endsWith(QStringLiteral(".gbk"))) << qPrintable(file);
    EXPECT_GT(QFileInfo(file).size(), 0);
    EXPECT_FALSE(lines.isEmpty());
    EXPECT_TRUE(logic.ReadyTest().Passed);
    // The list leaves out the caller's own attachment, which is still open at this point.
    EXPECT_TRUE(logic.ListAttachments().isEmpty());

    FbAttachment other;
    other.Connect(temp.Path(), temp.Params());
    const TOrvReadyResult busy = logic.ReadyTest();
    EXPECT_FALSE(busy.Passed);
    EXPECT_EQ(busy.OtherUsers, 1);
    const QList<TOrvAttachmentInfo> list = logic.ListAttachments();
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list.first().Id, other.AttachmentId());

    // An id of 0 ends nothing and reports false; the attachment from the list is still there for
    // the next call.
    EXPECT_FALSE(logic.EndAttachment(0));
    EXPECT_TRUE(logic.EndAttachment(list.first().Id));
    EXPECT_TRUE(logic.ListAttachments().isEmpty());
    EXPECT_TRUE(logic.ReadyTest().Passed);

    // A database the server cannot reach leaves no backup; the ready test then asks for one.
    TOrvIBDatabase gone;
    gone.SetDatabaseName(temp.Folder() + QStringLiteral("/nao-existe.fdb"));
    TOrvControlVersionLogic failed(&gone, false);
    EXPECT_TRUE(failed.RunBackup().isEmpty());
    // One attachment rules out the busy case, so this can fail only for want of a backup file.
    EXPECT_EQ(TOrvControlVersionLogic::ReadyTest(1, failed.BackupFile(), false).Passed, false);
}

// The backup of a local database is as private as the database file itself.
TEST(DbAdmin, BackupTakesTheDatabaseFilesMode)
{
    // The second mode adds group read, which shows that the backup follows the database file
    // rather than a fixed owner-only mode.
    for (const QFileDevice::Permissions mode :
         {QFileDevice::ReadOwner | QFileDevice::WriteOwner,
          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup}) {
        TempDatabase temp;
        temp.Attachment().Disconnect();
        ASSERT_TRUE(QFile::setPermissions(temp.Path(), mode));
        TOrvIBDatabase db;
        db.SetDatabaseName(temp.Path());
        db.SetParams(temp.Params());
        db.SetLoginPrompt(false);
        db.Open();
        TOrvControlVersionLogic logic(&db, false);
        const QString file = logic.RunBackup();
        ASSERT_FALSE(file.isEmpty());
        // The expected value is read back from the file instead of taken from the loop variable,
        // because Qt also reports flags for the current user that were not in the mode set.
        EXPECT_EQ(QFileInfo(file).permissions(), QFileInfo(temp.Path()).permissions());
        EXPECT_FALSE(QFileInfo(file).permissions() & QFileDevice::ReadOther);
        db.Close();
        QFile::remove(file);
    }
}

TEST(DbAdmin, CreateDatabaseRefusesMissingNamesAndNeedsTheSchemaClass)
{
    QString message;
    EXPECT_FALSE(TOrvCreateDatabaseLogic::Create(QString(), QStringLiteral("/x.fdb"), &message));
    EXPECT_EQ(message, QStringLiteral("Digite o nome do servidor."));
    // A name made of blanks counts as missing.
    EXPECT_FALSE(TOrvCreateDatabaseLogic::Create(QStringLiteral("localhost"), QStringLiteral("  "), &message));
    EXPECT_EQ(message, QStringLiteral("Digite o nome do arquivo (*.gdb)"));

    // Without a registered schema class nothing may stay behind half-built.
    TOrvDBVersionCommonSingleton::Reset();
    TempDir dir;
    const QString path = dir.File(QStringLiteral("novo/BASE.FDB"));
    QString error;
    EXPECT_FALSE(CreateNewDatabase(path, &error));
    // The folder of this path does not exist yet either, so the text matters: it shows that the
    // missing class stopped the creation.
    EXPECT_EQ(error, QStringLiteral("OrvDBVersion Class is undefined"));
    EXPECT_FALSE(QFileInfo::exists(path));

    // Only the default file beside the program is created on its own.
    EXPECT_TRUE(EnsureEmbeddedDefaultDatabase(dir.File(QStringLiteral("outro.fdb")), &error));
    // For any other name the call returns true without creating anything, so true does not mean
    // that the file exists.
    EXPECT_FALSE(QFileInfo::exists(dir.File(QStringLiteral("outro.fdb"))));
}
