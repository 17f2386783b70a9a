#pragma once
// A connection module on a copy of a database built by the program's own scripts (the
// ADMIN user without password in module 8, the routines), with the program folder, the
// configuration and the per-user registry in a private folder.

#include <QString>
#include <QStringList>
#include <QVariant>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace tarvix::test {

class StartupDbTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    void Exec(const QStringList &statements);
    void Exec(const QString &sql) { Exec(QStringList{sql}); }
    QVariant Scalar(const QString &sql);
    // A user of module 8 (supervised by ADMIN) with this password ("" for none).
    int AddUser(const QString &name, const QString &password, bool deactivated = false, int supervisorId = 1,
                bool inModule8 = true);
    QString IniText() const;

    TempDir dir_;
    QString dbPath_;
};

} // namespace tarvix::test
