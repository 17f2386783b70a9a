#pragma once
// The start-up pieces on an office database kept by a real Firebird server, reached as
// "host/port:path" as an office's workstations reach theirs: the test program's shared server
// (tests/support/firebird_server.h), "connection.ini" with its administrator password, the
// program folder and the per-user registry in a private folder, the product's schema class and
// the connection module. Every suite deriving from it is named FirebirdServer...: each such
// suite is a ctest entry of its own, started before the short ones, whose process starts its
// own server on first use.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <gtest/gtest.h>

#include "support/firebird_server.h"
#include "support/temp_dir.h"

namespace tarvix::test {

class FirebirdServerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    FirebirdServer &Server() { return FirebirdServer::Shared(); }
    // A copy of the office database on the server, named after the running test.
    QString NewOfficeDatabase(const QString &suffix = {});
    // A path on the server for a database named after the running test.
    QString ServerPath(const QString &suffix) const;

    // Writes "connection.ini" as the program does (the password enciphered) and reads it back.
    void SetConnection(const QString &databaseName, const QString &adminPassword);
    QString IniText() const;

    // Another workstation's look at the database: its own attachment, committed work only.
    void Exec(const QStringList &statements);
    void Exec(const QString &sql) { Exec(QStringList{sql}); }
    QVariant Scalar(const QString &sql);
    QList<QVariantList> Rows(const QString &sql);

    TempDir dir_;
    QString dbName_; // the server name of this test's office database
};

} // namespace tarvix::test
