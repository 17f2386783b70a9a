#pragma once
// A real PostgreSQL server for a test, from Debian's postgresql packages: initdb and pg_ctl
// into a private temporary folder, listening on a free loopback port (and a socket in that
// folder), password login for TCP. initdb and the server refuse to run as root, so when the
// test runs as root the cluster belongs to, and runs as, the unprivileged user "nobody".
// The server is stopped and its folder removed when the object goes.
//
//     tarvix::test::PostgresServer pg;
//     ASSERT_TRUE(pg.Start()) << pg.Error();
//     pg.Exec("create table t (a int)");          // as the cluster's owner, through psql
//     ... connect to 127.0.0.1:pg.Port() as pg.User() with pg.Password()

#include <QString>
#include <QTemporaryDir>

namespace tarvix::test {

class PostgresServer {
public:
    PostgresServer();
    ~PostgresServer();
    PostgresServer(const PostgresServer &) = delete;
    PostgresServer &operator=(const PostgresServer &) = delete;

    // Creates the cluster and starts it; false with the reason in Error().
    bool Start();
    void Stop();

    QString Host() const { return QStringLiteral("127.0.0.1"); }
    int Port() const { return port_; }
    QString User() const { return QStringLiteral("tarvix"); }
    // A test password with the characters connection strings must quote.
    QString Password() const { return QStringLiteral("s3nh@;de}{teste="); }
    QString Error() const { return error_; }

    // Runs SQL through psql in database `database` as the cluster's owner; false (with Error())
    // when psql fails.
    bool Exec(const QString &sql, const QString &database = QStringLiteral("postgres"));

private:
    bool Run(const QString &program, const QStringList &arguments, QString *output = nullptr);

    QTemporaryDir dir_;
    QString data_;
    QString bin_;
    int port_ = 0;
    bool running_ = false;
    QString error_;
};

} // namespace tarvix::test
