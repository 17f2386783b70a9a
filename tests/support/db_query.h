#pragma once
// Reading and writing a test database on an attachment of its own, as another workstation
// would: what the code under test committed is visible, what it holds uncommitted is not.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace tarvix::test {

// Runs the statements in one committed transaction (SYSDBA, parameters unchecked: DDL and
// fixture rows). `params` attach (a server's login); empty: the office template's.
void ExecuteOn(const QString &databasePath, const QStringList &statements, const QStringList &params = {});
// Every row of the query; a null column is an invalid QVariant.
QList<QVariantList> QueryRows(const QString &databasePath, const QString &sql, const QStringList &params = {});
// The first column of the first row; invalid when there is no row or the value is null.
QVariant QueryScalar(const QString &databasePath, const QString &sql, const QStringList &params = {});

} // namespace tarvix::test
