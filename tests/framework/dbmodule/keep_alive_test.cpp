#include <QDeadlineTimer>
#include <QFile>
#include <QString>
#include <QTest>

#include <gtest/gtest.h>

#include "dbmodule_fixture.h"
#include "framework/config/orv_config.h"
#include "framework/data/cm_timer.h"
#include "framework/data/orv_ib_database.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/schema/orv_db_version.h"
#include "framework/system/orv_system.h"
#include "platform/fb/fb_attachment.h"

namespace tarvix::test {
namespace {

TEST(DbModuleHostedTest, FbADigitAndMoreCountsAsHosted)
{
    const struct {
        const char *name;
        bool hosted;
    } cases[] = {
        {"fb1:/dados/x.fdb", true}, {"FB3:c:\\x.gdb", true}, {"fb12.hosted.net:/x", true}, {"fb1:", true},
        {"FB:/dados/x.fdb", false}, {"FBX1:/x", false}, {"fb1", false}, {"xfb1:/x", false},
        {"localhost:/x.fdb", false}, {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TClsDBDataModule::IsHostedDatabaseName(QString::fromLatin1(c.name)), c.hosted) << c.name;
}

class DbModuleKeepAliveTest : public DbModuleTest {
protected:
    void SetMinutes(int minutes) { TOrvConfigTarvixSingleton::GetInstance()->GetMsgKeepAlive()->SetValue(minutes); }
    void SetConfiguredName(const QString &name) { TOrvConfigTarvixSingleton::GetInstance()->GetDatabaseName()->SetValue(name); }

    // Ends dbMain's attachment from another one, as a server that went down would, and lets the
    // connection find out (its handle let go). A busy engine's list of attachments may leave it
    // out for a while (its delete then finds nothing): asked again until the attachment refuses.
    void CutMainConnection()
    {
        const qint64 id = module_->dbMain()->Attachment().AttachmentId();
        for (QDeadlineTimer patience(30000); module_->dbMain()->ProbeConnection(); QTest::qWait(20)) {
            if (patience.hasExpired()) {
                ADD_FAILURE() << "attachment " << id << " still answers";
                return;
            }
            Exec(QStringLiteral("delete from MON$ATTACHMENTS where MON$ATTACHMENT_ID = %1").arg(id));
        }
    }
    // The server away: the database no longer where it was. The embedded engine may still hold
    // it open under its name a moment after the cut (and a new connection would find it there):
    // waits until a new connection fails.
    void MoveDatabaseAway(const QString &path, const QString &away)
    {
        ASSERT_TRUE(QFile::rename(path, away));
        for (QDeadlineTimer patience(30000);; QTest::qWait(20)) {
            try {
                Scalar(QStringLiteral("select 1 from RDB$DATABASE"));
            } catch (const std::exception &) {
                return;
            }
            ASSERT_FALSE(patience.hasExpired()) << "the engine still opens " << path.toStdString();
        }
    }
};

TEST_F(DbModuleKeepAliveTest, IntervalComesFromTheMinutesOrTheHostedServer)
{
    const struct {
        int minutes;
        const char *configured;
        bool enabled;
        int interval;
    } cases[] = {
        {0, "/local/x.fdb", false, 0}, {5, "/local/x.fdb", true, 300000}, {0, "fb1:/x.fdb", true, 60000},
        {2, "fb1:/x.fdb", true, 120000},
    };
    for (const auto &c : cases) {
        SetMinutes(c.minutes);
        SetConfiguredName(QString::fromLatin1(c.configured));
        CreateModule(false);
        EXPECT_EQ(module_->TimeKeepAlive()->Enabled(), c.enabled) << c.minutes << c.configured;
        if (c.enabled) {
            EXPECT_EQ(module_->TimeKeepAlive()->Interval(), c.interval);
        }
        EXPECT_EQ(module_->IsHostedDatabase(), QByteArray(c.configured).startsWith("fb1"));
        DestroyModule();
    }
}

TEST_F(DbModuleKeepAliveTest, ServerDownShowsOneErrorAtATimeNotOnePerTick)
{
    CreateModule();
    int boxes = 0;
    module_->OnError = [&](const std::exception &, const QList<TLogErrorDataBase> &) {
        ++boxes;
        // The box's modal loop lets the timer tick again meanwhile.
        module_->KeepAliveTick();
        module_->KeepAliveTick();
    };
    module_->KeepAliveTick();
    EXPECT_EQ(boxes, 0);
    EXPECT_FALSE(module_->trKeepAlive()->InTransaction()); // committed at the end

    // A dropped link to a server that is still there is taken up again without a word.
    CutMainConnection();
    module_->KeepAliveTick();
    EXPECT_EQ(boxes, 0);

    // The server away: the connection cannot be made again (the file is no longer where it
    // was) and the outage is said once, not once per tick.
    const QString path = module_->dbMain()->DatabaseName();
    const QString away = path + QStringLiteral(".fora");
    CutMainConnection();
    ASSERT_NO_FATAL_FAILURE(MoveDatabaseAway(path, away));
    for (int tick = 0; tick < 5; ++tick)
        module_->KeepAliveTick();
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(module_->DatabaseErrors().size(), 1);

    // Back again: the next outage is reported again.
    ASSERT_TRUE(QFile::rename(away, path));
    module_->dbMain()->Close();
    module_->dbMain()->Open();
    module_->KeepAliveTick();
    CutMainConnection();
    ASSERT_NO_FATAL_FAILURE(MoveDatabaseAway(path, away));
    for (int tick = 0; tick < 5; ++tick)
        module_->KeepAliveTick();
    EXPECT_EQ(boxes, 2);
    ASSERT_TRUE(QFile::rename(away, path));
}

TEST_F(DbModuleKeepAliveTest, ConnectingToTheMissingEmbeddedDefaultCreatesIt)
{
    RegisterDBVersionClass<TOrvDBVersionCommon>();
    const QString defaultName = TOrvConfigBases::DefaultDatabaseName();
    ASSERT_TRUE(defaultName.startsWith(dir_.Path()));
    ASSERT_FALSE(QFile::exists(defaultName));

    CreateModule(false);
    module_->dbMain()->SetDatabaseName(defaultName);
    module_->dbMain()->Open();
    EXPECT_TRUE(module_->dbMain()->Connected());
    EXPECT_TRUE(QFile::exists(defaultName));
    // The schema is there: the stored parameters work at once.
    EXPECT_TRUE(module_->SetParam(QStringLiteral("PRIMEIRO"), QStringLiteral("1")));
    EXPECT_EQ(module_->GetParam(QStringLiteral("PRIMEIRO")), QStringLiteral("1"));
    module_->dbMain()->Close();
    module_->dbMain()->Open(); // exists now: opened as it is
    EXPECT_EQ(module_->GetParam(QStringLiteral("PRIMEIRO")), QStringLiteral("1"));
    DestroyModule();
    TOrvDBVersionCommonSingleton::Reset();
}

} // namespace
} // namespace tarvix::test
