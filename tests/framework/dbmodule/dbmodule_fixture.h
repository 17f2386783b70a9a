#pragma once
// A connection module on a copy of the office database (the stored parameters, users,
// routines and the user log), with the program folder and the configuration pointed at a
// private folder.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

#include <gtest/gtest.h>

#include "framework/dbmodule/cm_db_data_module.h"
#include "support/temp_dir.h"

namespace tarvix::test {

class DbModuleTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Makes the module (configuration as set before) and connects dbMain to the database.
    void CreateModule(bool connect = true);
    void DestroyModule();

    // Runs the statements in one committed transaction on a separate attachment.
    void Exec(const QStringList &statements);
    void Exec(const QString &sql) { Exec(QStringList{sql}); }
    // The first column of the first row of a query on a separate attachment (null: invalid).
    QVariant Scalar(const QString &sql);
    QList<QVariantList> Rows(const QString &sql);

    TempDir dir_;
    QString dbPath_;
    TClsDBDataModule *module_ = nullptr;
};

} // namespace tarvix::test
