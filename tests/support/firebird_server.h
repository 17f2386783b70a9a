#pragma once
// A Firebird server from the system's packages, run from a private folder as an office's
// server would be: its own firebird.conf (loopback only, a free port), its own security
// database with a SYSDBA password chosen here, its own lock and temporary folders. Starting
// it takes a few seconds, so a test program shares one (Shared()), started on first use and
// stopped when the program ends; the server also dies with the test process (parent-death
// signal), so no process is ever left behind.
//
// Tests reach it only through "host/port:path" names, never through the embedded engine: a
// database file is opened by one engine at a time.

#include <QString>
#include <QStringList>
#include <sys/types.h>

#include "support/temp_dir.h"

namespace tarvix::test {

class FirebirdServer {
public:
    // Prepares the folder and the security database and starts the server; Error() tells why
    // when it is not running afterwards.
    FirebirdServer();
    ~FirebirdServer();
    FirebirdServer(const FirebirdServer &) = delete;
    FirebirdServer &operator=(const FirebirdServer &) = delete;

    // The test program's server, started on first use.
    static FirebirdServer &Shared();
    // The server program: TARVIX_FIREBIRD_SERVER, the installed package's, or the one
    // scripts/setup unpacked into the source tree; empty when there is none.
    static QString ServerProgram();

    // Starts the server again on the same port and folder (after Crash or ShutDown); false with
    // Error().
    bool Start();
    // The server dies at once (a crash, a machine switched off): SIGKILL, its attachments die
    // with it.
    void Crash();
    // The server's own orderly stop (an administrator stopping or restarting the service): its
    // shutdown on SIGTERM, which ends its attachments. A server that has not ended within a few
    // seconds is killed and the wait says so on the test's output, so a restart never holds a
    // test for minutes.
    void ShutDown();
    bool Running() const { return pid_ > 0; }
    QString Error() const { return error_; }

    int Port() const { return port_; }
    QString Host() const { return QStringLiteral("127.0.0.1/%1").arg(port_); }
    QString User() const { return QStringLiteral("SYSDBA"); }
    QString Password() const { return password_; }
    // "user_name=SYSDBA", "password=..." for FbAttachment::Connect.
    QStringList Params() const;
    // A folder the server keeps databases in (each test takes names of its own there).
    QString DataFolder() const;
    // "127.0.0.1/<port>:<path>" for a path on the server.
    QString DatabaseName(const QString &path) const { return Host() + QLatin1Char(':') + path; }
    // A copy of the office-database template in the data folder, as a server name.
    QString CopyOfficeDatabase(const QString &fileName);

private:
    bool Prepare();
    // firebird.conf on a port free right now.
    bool WriteConfiguration();
    bool Launch();
    bool WaitUntilListening();

    TempDir dir_;
    QString password_;
    QString error_;
    int port_ = 0;
    pid_t pid_ = -1;
};

} // namespace tarvix::test
