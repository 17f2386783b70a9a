#pragma once
// New office databases come into place whole or not at all. A local one is built under a
// temporary name beside its final name and renamed once its last script ran, under a lock
// file that makes a second start at the same moment wait and then open the result. A database on a
// server, which the client can neither rename nor protect, carries a construction mark (the
// database's description) from its creation until its last script ran. A database found
// half-made (the mark, no table at all, a file the engine cannot open) is rebuilt or refused
// with its name, never trusted.

#include <functional>
#include <memory>

#include <QList>
#include <QString>

namespace tarvix {

enum class TDatabaseCondition {
    Missing,     // a local file that does not exist
    Unreachable, // the engine could not attach for another reason (rights, host, lock)
    Damaged,     // the engine cannot read the file as a database
    HalfMade,    // the construction mark, or no table at all
    Foreign,     // tables, but no VERSAO: not one of ours
    Incomplete,  // VERSAO without the last script's row: scripts to run
    Complete,    // the last script's row is there
};

struct TDatabaseProbe {
    TDatabaseCondition Condition = TDatabaseCondition::Missing;
    QString Detail;       // the engine's text when it could not attach
    QList<qint64> Codes;  // and its codes
    QList<qint64> SystemCodes;  // the operating system's error numbers (the server's)
};

// What the database under `name` is, without changing it.
TDatabaseProbe ProbeDatabase(const QString &name);

// Told of each step of a build: "aguardando" when another start holds the build of the same
// local file and this one waits for it, "criado" once the empty database exists, "script"
// after each script, "pronto" right before the database comes into place under its name.
using TDatabaseBuildObserver = std::function<void(const QString &step)>;
void SetDatabaseBuildObserver(TDatabaseBuildObserver observer);

// A new database with page size 4096 and every script of the registered schema class, for the
// creation dialog. An existing half-made one is rebuilt, an incomplete one finished; a complete
// or foreign one is left alone and refused. False with the error text on failure; nothing
// half-made stays under the name.
bool CreateNewDatabase(const QString &databaseName, QString *error = nullptr);

// Run before a name is connected. The default file beside the program is created when
// missing, and set aside and built anew when half-made or unreadable. Elsewhere a half-made
// database is rebuilt, and one the engine cannot read is refused naming the file to remove.
// False with the error text when the name cannot be used.
bool PrepareDatabaseForConnection(const QString &databaseName, QString *error = nullptr);

// The default file beside the program is built when it does not exist (every connection of
// the main database asks); false with the error text when that failed.
bool EnsureEmbeddedDefaultDatabase(const QString &configuredName, QString *error = nullptr);
// The default file beside the program needs a folder this user may write (to create it) or a
// file this user may write (to use it): otherwise the plain reason for the user, else empty.
// Other databases give empty.
QString EmbeddedDefaultDatabaseProblem(const QString &configuredName);

// Why `databaseName` cannot be used, in words for the user, with the engine's own text as
// detail (`engineText` when given, else what a new attempt to attach says).
QString DescribeConnectionFailure(const QString &databaseName, const QString &engineText = {});

// Held while a start prepares, checks and opens the default database beside the program: a
// second start of the same program folder waits for it (observer step "aguardando"), so it
// cannot take the file between this start's build and this start's check. Nothing for other
// names. A wait that does not end in time leaves it unheld; the open then says why it failed.
class TDatabaseStartGuard {
public:
    explicit TDatabaseStartGuard(const QString &databaseName);
    ~TDatabaseStartGuard();
    TDatabaseStartGuard(const TDatabaseStartGuard &) = delete;
    TDatabaseStartGuard &operator=(const TDatabaseStartGuard &) = delete;

private:
    struct Held;
    std::unique_ptr<Held> held_;
};

// True for a name with a server part ("host:path").
bool IsServerDatabaseName(const QString &databaseName);

} // namespace tarvix
