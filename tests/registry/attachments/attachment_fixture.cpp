/*
 * Sets up the attachment store anew for each test and gives the tests their way of feeding it.
 * WriteFile puts bytes in a file of the test folder, Store passes that path to the store and
 * commits, and the TInfoAnexo it returns identifies the stored row. SampleBytes and SystemGunzip
 * work without the fixture.
 */
#include "attachment_fixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>

#include "framework/config/orv_config.h"
#include "framework/data/cm_sql_globals.h"
#include "framework/data/orv_ib_database.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/schema/orv_db_version.h"
#include "framework/system/orv_system.h"
#include "framework/util/orvutils.h"
#include "platform/fb/fb_attachment.h"
#include "platform/fb/fb_statement.h"
#include "platform/fb/fb_transaction.h"

namespace tarvix::test {

void AttachmentStoreTest::SetUp()
{
    OfficeFormTest::SetUp();
    store_ = std::make_unique<TAttachmentStore>(&host_, module_);
}

void AttachmentStoreTest::TearDown()
{
    // The store was given host_ and module_ by pointer, so it goes before the base teardown.
    store_.reset();
    OfficeFormTest::TearDown();
}

QString AttachmentStoreTest::WriteFile(const QString &name, const QByteArray &bytes)
{
    const QString path = dir_.File(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

TInfoAnexo AttachmentStoreTest::Store(const QString &path, bool isTax)
{
    TInfoAnexo info;
    store_->AddAttachment(UserId(), path, info, isTax, QDate(2025, 1, 31),
                          module_->trMain());
    module_->trMain()->Commit();
    return info;
}

int AttachmentStoreTest::UserId() const
{
    return module_->CmSQLGlobals()->UsuarioID();
}

QStringList AttachmentStoreTest::StrayTempFiles() const
{
    return QDir(GetTempFolder()).entryList({QStringLiteral("tvx*"), QStringLiteral("*.gz")}, QDir::Files);
}

QByteArray SampleBytes(int size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    // The first 256 bytes count from 0 to 255 and ignore the seed: a size of 10 gives 0 to 9 for
    // any seed.
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i < 256 ? i : int(random.bounded(256)));
    return bytes;
}

QByteArray SystemGunzip(const QByteArray &gzip, int *exitCode)
{
    QProcess gunzip;
    gunzip.start(QStringLiteral("gzip"), {QStringLiteral("-dc")});
    gunzip.waitForStarted();
    gunzip.write(gzip);
    // gzip reads until its input ends; with the channel open it would keep waiting.
    gunzip.closeWriteChannel();
    gunzip.waitForFinished();
    if (exitCode)
        *exitCode = gunzip.exitCode();
    return gunzip.exitCode() == 0 ? gunzip.readAllStandardOutput() : QByteArray();
}

} // namespace tarvix::test
