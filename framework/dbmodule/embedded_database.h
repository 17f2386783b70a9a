#pragma once
// The embedded default: with no server configured, DATABASENAME is a file in the folder
// "Dados" beside the program; the first start finds it missing and creates it with every
// upgrade script, as the new-database path does.

#include <functional>

#include <QString>

namespace tarvix {

// Whether `databaseName` names the default file beside the program (same absolute path).
bool IsDefaultEmbeddedDatabase(const QString &databaseName);

// Creates a new database file with every script of both sets; raises on failure.
using TEmbeddedDatabaseCreator = std::function<void(const QString &path)>;
// The creator used below; returns the one it replaces. The start-up binds the schema's
// new-database routine here.
TEmbeddedDatabaseCreator SetEmbeddedDatabaseCreator(TEmbeddedDatabaseCreator creator);

// When `databaseName` is the default and its file does not exist: creates the folder and the
// database through the creator, and returns true. Does nothing (false) for any other name, an
// existing file or when no creator is bound. A failure of the creation raises, and leaves no
// half-made file behind.
bool EnsureEmbeddedDefaultDatabase(const QString &databaseName);

} // namespace tarvix
