// Creating, attaching, database information and backup through the services manager.
#include <QFileInfo>
#include <gtest/gtest.h>

#include "platform/fb/fb_attachment.h"
#include "platform/fb/fb_error.h"
#include "platform/fb/fb_services.h"
#include "platform/fb/fb_statement.h"
#include "platform/fb/fb_transaction.h"
#include "support/fb_temp_database.h"
#include "support/temp_dir.h"

namespace tarvix {
namespace {

// Runs a query in a transaction of its own and returns the first column of the first row, or an
// empty string when there is no row. The text is trimmed because system tables pad their names
// with blanks. The statement is declared after the transaction, so it is destroyed before it.
QString ScalarText(FbAttachment &attachment, const QString &sql)
{
    FbTransaction tr(&attachment, {"read_committed", "rec_version", "nowait"});
    tr.Start();
    FbStatement st(&tr);
    st.Prepare(sql);
    st.Execute();
    return st.Fetch() ? st.AsString(0).trimmed() : QString();
}

TEST(FbAttachment, CreateDatabaseGivesWin1252DatabaseAndConnects)
{
    test::TempDir dir;
    const QString path = dir.File("nova base d'água.fdb"); // apostrophe and accents in the name
    FbAttachment att;
    att.CreateDatabase(path, "SYSDBA", "masterkey", 4096);
    ASSERT_TRUE(att.Connected());
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(att.DatabaseName(), path);
    EXPECT_EQ(att.Charset(), QStringLiteral("WIN1252"));
    // This is the default character set stored in the database; the query on MON$ATTACHMENTS below
    // asks for the one this connection uses, which can differ.
    EXPECT_EQ(ScalarText(att, "select RDB$CHARACTER_SET_NAME from RDB$DATABASE"), QStringLiteral("WIN1252"));
    EXPECT_EQ(ScalarText(att, "select MON$PAGE_SIZE from MON$DATABASE"), QStringLiteral("4096"));
    EXPECT_EQ(ScalarText(att, "select C.RDB$CHARACTER_SET_NAME from MON$ATTACHMENTS A join RDB$CHARACTER_SETS C "
                              "on C.RDB$CHARACTER_SET_ID = A.MON$CHARACTER_SET_ID "
                              "where A.MON$ATTACHMENT_ID = current_connection"),
              QStringLiteral("WIN1252")) << "the attachment talks WIN1252";
    EXPECT_FALSE(qgetenv("FIREBIRD_LOCK").isEmpty());

    // The refusal must leave the open connection alone, since DropDatabase needs it next.
    EXPECT_THROW(att.CreateDatabase(path, "SYSDBA", "x"), EDatabaseError) << "already connected";
    // Dropping both ends the attachment and removes the file.
    att.DropDatabase();
    EXPECT_FALSE(att.Connected());
    EXPECT_FALSE(QFileInfo::exists(path));

    FbAttachment again;
    try {
        again.Connect(path);
        // FAIL returns from the test and throws nothing, so the handler below sees only errors
        // from Connect.
        FAIL() << "the database was dropped";
    } catch (const EFbError &e) {
        EXPECT_TRUE(e.Message().contains(QFileInfo(path).fileName()) || e.Message().contains("I/O"))
            << e.what();
    }
    EXPECT_FALSE(again.Connected());
}

TEST(FbAttachment, UnknownParameterIsRefusedBeforeAttaching)
{
    test::TempDatabase db;
    FbAttachment att;
    // The misspelt name must raise an error and not be skipped, or the connection would go on
    // without the password the caller meant to give.
    EXPECT_THROW(att.Connect(db.Path(), {"user_name=SYSDBA", "pasword=x"}), EDatabaseError);
    EXPECT_FALSE(att.Connected());
    // Names are accepted in either case and with the isc_dpb_ prefix, and an empty entry is
    // ignored.
    att.Connect(db.Path(), {"USER_NAME=SYSDBA", "isc_dpb_password=masterkey", "lc_ctype=win1252",
                            "sql_dialect=3", ""});
    EXPECT_TRUE(att.Connected());
}

TEST(FbAttachment, DatabaseInfoListsOneEntryPerAttachment)
{
    test::TempDatabase db;
    EXPECT_EQ(db.Attachment().UserNames(), QStringList({"SYSDBA"}));
    {
        // The inner scope ends this second attachment, so the count can be seen going from 1 to 2
        // and back. Both belong to the same user, and the list must not merge them.
        FbAttachment second;
        second.Connect(db.Path(), db.Params());
        EXPECT_EQ(db.Attachment().UserNames().size(), 2);
        EXPECT_NE(second.AttachmentId(), db.Attachment().AttachmentId());
        EXPECT_EQ(ScalarText(second, "select current_connection from RDB$DATABASE"),
                  QString::number(second.AttachmentId()));
    }
    EXPECT_EQ(db.Attachment().UserNames().size(), 1);
    EXPECT_TRUE(db.Attachment().ServerVersion().contains("Firebird 3")) << db.Attachment().ServerVersion().toStdString();
}

TEST(FbServices, SplitDatabaseName)
{
    // A single letter before the colon is a drive and not a host, so C:\dados\x.gdb has no host,
    // while localhost:C:\dados\x.gdb is split at its first colon. A port written after a slash
    // stays with the host.
    const struct {
        const char *name, *host, *path;
    } cases[] = {
        {"/dados/x.fdb", "", "/dados/x.fdb"},
        {"localhost:C:\\dados\\x.gdb", "localhost", "C:\\dados\\x.gdb"},
        {"C:\\dados\\x.gdb", "", "C:\\dados\\x.gdb"},
        {"srv/3051:/var/db/x.fdb", "srv/3051", "/var/db/x.fdb"},
    };
    for (const auto &c : cases) {
        QString host, path;
        FbServices::SplitDatabaseName(c.name, &host, &path);
        EXPECT_EQ(host, QString(c.host)) << c.name;
        EXPECT_EQ(path, QString(c.path)) << c.name;
    }
}

TEST(FbServices, BackupAndRestoreThroughTheEmbeddedServiceManager)
{
    test::TempDatabase db;
    db.Execute({"create table T (NOME varchar(20))", "insert into T values ('Conceição')"});
    const QString backup = db.Folder() + "/copia.gbk";
    QStringList lines;
    FbServices services("SYSDBA", "masterkey");
    // The callback receives the service's output line by line. The lines are read right after the
    // call, so Backup has to return only when the output is complete; the closing message checked
    // below shows that the end arrived.
    services.Backup(db.Path(), backup, [&](const QString &line) { lines << line; });
    ASSERT_TRUE(QFileInfo(backup).size() > 0);
    EXPECT_GT(lines.size(), 5);
    EXPECT_TRUE(lines.join('\n').contains("closing file, committing, and finishing")) << lines.join('\n').toStdString();

    const QString restored = db.Folder() + "/restaurada.fdb";
    services.Restore(backup, restored, false);
    FbAttachment att;
    att.Connect(restored, db.Params());
    // The accented name must come through backup and restore unchanged.
    EXPECT_EQ(ScalarText(att, "select NOME from T"), QStringLiteral("Conceição"));
    att.DropDatabase();
}

TEST(FbServices, FailedBackupIsReported)
{
    test::TempDir dir;
    FbServices services("SYSDBA", "masterkey");
    // The first failure comes from a missing database file, the second from a host that cannot be
    // reached, as names under .invalid do not resolve. Both must surface as the same exception
    // type.
    EXPECT_THROW(services.Backup(dir.File("nao-existe.fdb"), dir.File("x.gbk")), EFbError);
    EXPECT_THROW(services.Backup("host-que-nao-existe.invalid:/x.fdb", dir.File("x.gbk")), EFbError);
}

} // namespace
} // namespace tarvix
