#pragma once
// A connection module on a copy of the office-database template (every upgrade script applied), with
// the logged-in user ADMIN in module 8, for data modules and windows over real tables.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <gtest/gtest.h>

#include "framework/dbmodule/cm_db_data_module.h"
#include "support/message_script.h"
#include "support/temp_dir.h"

namespace tarvix::test {

class OfficeFormTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs the statements in one committed transaction on a separate attachment.
    void Exec(const QStringList &statements);
    void Exec(const QString &sql) { Exec(QStringList{sql}); }
    QList<QVariantList> Rows(const QString &sql);
    QVariant Scalar(const QString &sql);
    // Writes an office option (module "8", no user) through the connection module.
    void Store(const QString &name, const QString &value);
    // The stored text of an office option, as it is at rest.
    QString Raw(const QString &name);
    // USUARIO_LOG.LOG of the rows of a form name, oldest first.
    QStringList LogTexts(const QString &formName);

    TempDir dir_;
    QString dbPath_;
    TClsDBDataModule *module_ = nullptr;
};

} // namespace tarvix::test
