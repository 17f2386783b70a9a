/*
 * Runs a disposable PostgreSQL cluster by driving the installed command-line programs. Start finds
 * them, writes the password file, calls initdb and then pg_ctl; Exec and Stop rely on the folder,
 * port and program path it leaves in the members, so Exec needs a successful Start. These programs
 * all go through Run, which sets their environment, switches from root to nobody and records a
 * failure in error_. The destructor stops the server before the members, and with them the
 * temporary folder, are destroyed.
 */
#include "postgres_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include "support/loopback_port.h"

namespace tarvix::test {

namespace {

// The newest installed server's programs ("/usr/lib/postgresql/<version>/bin").
QString PostgresBinFolder()
{
    QDir root(QStringLiteral("/usr/lib/postgresql"));
    QStringList versions = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Compared as numbers, newest first: as text "9" would come before "16". A name that is not a
    // whole number counts as 0 and sorts last.
    std::sort(versions.begin(), versions.end(), [](const QString &a, const QString &b) { return a.toInt() > b.toInt(); });
    for (const QString &version : versions) {
        const QString bin = root.filePath(version + QStringLiteral("/bin"));
        // A version folder can exist without the server programs, so the search goes on to the
        // next older one.
        if (QFile::exists(bin + QStringLiteral("/initdb")))
            return bin;
    }
    return {};
}

bool RunningAsRoot() { return ::geteuid() == 0; }

} // namespace

PostgresServer::PostgresServer() = default;

PostgresServer::~PostgresServer()
{
    Stop();
}

bool PostgresServer::Run(const QString &program, const QStringList &arguments, QString *output)
{
    QProcess process;
    // The directory inherited from the test may be closed to nobody; dir_ is handed to that user
    // in Start.
    process.setWorkingDirectory(dir_.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), dir_.path());
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    env.remove(QStringLiteral("PGPASSWORD"));
    process.setProcessEnvironment(env);
    // With stderr merged in, the text copied to error_ below includes the program's own error
    // messages.
    process.setProcessChannelMode(QProcess::MergedChannels);
    const QString path = bin_ + QLatin1Char('/') + program;
    if (RunningAsRoot())
        process.start(QStringLiteral("runuser"), QStringList{QStringLiteral("-u"), QStringLiteral("nobody"),
                                                             QStringLiteral("--"), path} + arguments);
    else
        process.start(path, arguments);
    // The 120 seconds exceed the 60 that pg_ctl is given with -t, so a slow server start is
    // reported by pg_ctl itself before this limit is reached.
    if (!process.waitForStarted(30000) || !process.waitForFinished(120000)) {
        error_ = program + QStringLiteral(": não terminou");
        process.kill();
        process.waitForFinished();
        return false;
    }
    const QString text = QString::fromLocal8Bit(process.readAll());
    if (output)
        *output = text;
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        error_ = program + QStringLiteral(": ") + text.trimmed();
        return false;
    }
    return true;
}

bool PostgresServer::Start()
{
    if (running_)
        return true;
    bin_ = PostgresBinFolder();
    if (bin_.isEmpty()) {
        error_ = QStringLiteral("PostgreSQL não está instalado (scripts/setup instala o pacote postgresql)");
        return false;
    }
    if (!dir_.isValid()) {
        error_ = QStringLiteral("pasta temporária");
        return false;
    }
    data_ = dir_.filePath(QStringLiteral("data"));
    const QString passwordFile = dir_.filePath(QStringLiteral("pw"));
    {
        // The inner scope closes the file, which flushes the password to disk before initdb reads
        // it.
        QFile pw(passwordFile);
        if (!pw.open(QIODevice::WriteOnly) || pw.write(Password().toUtf8() + '\n') < 0) {
            error_ = QStringLiteral("arquivo de senha");
            return false;
        }
    }
    ::chmod(QFile::encodeName(passwordFile).constData(), 0600);
    if (RunningAsRoot()) {
        const passwd *nobody = ::getpwnam("nobody");
        if (!nobody) {
            error_ = QStringLiteral("o usuário nobody não existe");
            return false;
        }
        // The temporary folder and the 0600 password file are open to their owner only, so without
        // the chown nobody could neither create the cluster nor read the password.
        for (const QString &path : {dir_.path(), passwordFile}) {
            if (::chown(QFile::encodeName(path).constData(), nobody->pw_uid, nobody->pw_gid) != 0) {
                error_ = QStringLiteral("chown ") + path;
                return false;
            }
        }
    }
    // TCP logins need the password, while the local socket is set to trust, which lets Exec
    // connect without one. Skipping the sync to disk only matters after a system crash, and this
    // cluster does not outlive the test.
    if (!Run(QStringLiteral("initdb"),
             {QStringLiteral("-D"), data_, QStringLiteral("-U"), User(), QStringLiteral("--pwfile=") + passwordFile,
              QStringLiteral("--auth-host=scram-sha-256"), QStringLiteral("--auth-local=trust"), QStringLiteral("-E"),
              QStringLiteral("UTF8"), QStringLiteral("--no-locale"), QStringLiteral("--no-sync")}))
        return false;
    // Another process can take the port between FreeLoopbackPort closing it and the server binding
    // it, so each of up to three attempts asks for a new one.
    for (int attempt = 0; attempt < 3 && !running_; ++attempt) {
        port_ = FreeLoopbackPort();
        // -k puts the server's socket in dir_, where Exec looks for it.
        const QString options = QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off")
                                    .arg(port_)
                                    .arg(dir_.path());
        running_ = Run(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), data_, QStringLiteral("-l"),
                                                  dir_.filePath(QStringLiteral("server.log")), QStringLiteral("-w"),
                                                  QStringLiteral("-t"), QStringLiteral("60"), QStringLiteral("-o"),
                                                  options, QStringLiteral("start")});
    }
    return running_;
}

void PostgresServer::Stop()
{
    if (!running_)
        return;
    // Immediate mode skips the shutdown checkpoint and does not wait for clients; the data folder
    // is discarded, so no recovery follows.
    Run(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), data_, QStringLiteral("-m"), QStringLiteral("immediate"),
                                   QStringLiteral("-w"), QStringLiteral("stop")});
    running_ = false;
}

bool PostgresServer::Exec(const QString &sql, const QString &database)
{
    // A -h value that starts with a slash is a socket folder to psql, so this takes the trust
    // route. -X keeps a personal psqlrc from changing the result.
    return Run(QStringLiteral("psql"), {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"),
                                        QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-h"), dir_.path(),
                                        QStringLiteral("-p"), QString::number(port_), QStringLiteral("-U"), User(),
                                        QStringLiteral("-d"), database, QStringLiteral("-c"), sql});
}

} // namespace tarvix::test
