#pragma once
// The attachment store over a copy of a new office database (every upgrade script applied),
// with the connection module logged in as ADMIN in module 8, a host whose limits and expiry
// option the test sets, and a portal sender that records the forms and answers as told.

#include <functional>
#include <memory>

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <gtest/gtest.h>

#include "framework/dbmodule/cm_db_data_module.h"
#include "registry/attachments/attachment_store.h"
#include "support/message_script.h"
#include "support/office_fixture.h"
#include "support/temp_dir.h"

namespace tarvix::test {

using TFormFields = QList<QPair<QString, QString>>;

class FakePortalDeleter : public IPortalFileDeleter {
public:
    QByteArray PostForm(const QString &url, const TFormFields &fields) override
    {
        Urls << url;
        Forms << fields;
        if (Failure)
            throw Exception(QStringLiteral("Falha de conexão com o portal."));
        return Reply;
    }
    QByteArray Reply;
    bool Failure = false;
    QStringList Urls;
    QList<TFormFields> Forms;
};

class FakeStoreHost : public IAttachmentStoreHost {
public:
    int GetTaxAttachmentLimit() override { return TaxLimit; }
    int GetFileAttachmentLimit() override { return FileLimit; }
    int AttachmentExpiryOption() override { return ExpiryOption; }
    IPortalFileDeleter *PortalFileDeleter() override { return Deleter; }
    int TaxLimit = 1536000;
    int FileLimit = 1536000;
    int ExpiryOption = 0;
    IPortalFileDeleter *Deleter = nullptr;
};

class AttachmentStoreTest : public OfficeFormTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A file of the test folder with the bytes.
    QString WriteFile(const QString &name, const QByteArray &bytes);
    // Stores the file in the main transaction and commits.
    TInfoAnexo Store(const QString &path, bool isTax = true);
    // The logged-in user.
    int UserId() const;
    // Names in the private temporary folder that the store may have left behind.
    QStringList StrayTempFiles() const;

    FakeStoreHost host_;
    FakePortalDeleter portal_;
    std::unique_ptr<TAttachmentStore> store_;
};

// Bytes of every value, in an order that packs poorly.
QByteArray SampleBytes(int size, quint32 seed = 7);
// The output of the system's gzip -dc over the bytes, or the empty array when it refused them.
QByteArray SystemGunzip(const QByteArray &gzip, int *exitCode = nullptr);

} // namespace tarvix::test
