/*
 * Runs a private Firebird server process for tests, bound to loopback and working from its own
 * folder. The constructor fills that folder once with links to the installed engine, a
 * configuration and a security database, then starts the server. Start forks and executes the
 * program and polls until its port accepts connections; Crash and ShutDown end it. pid_ is
 * positive only while there is a child to reap, and a failed step leaves its reason in error_.
 */
#include "support/firebird_server.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <firebird/Interface.h>

#include <string>
#include <vector>

#include "support/loopback_port.h"
#include "support/office_database.h"

extern char **environ;

namespace tarvix::test {

namespace {

constexpr int kStartSeconds = 60; // a loaded build machine starts it slowly
// The server's shutdown ends its attachments and its threads in well under a second when all
// goes well; a loaded machine gets ample room before the server is killed instead.
constexpr int kShutDownSeconds = 10;

// Tests the port with a real connection, closed at once; a refused connection simply means not
// yet.
bool Listening(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(quint16(port));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

// nanosleep writes the time left back into ts when a signal interrupts it, so the loop sleeps only
// the remainder. 1500 ms becomes 1 s and 500000000 ns.
void Pause(long milliseconds)
{
    timespec ts{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

// The folder of the engine this process uses (where firebird.msg lives).
QString EngineRootFolder()
{
    Firebird::IConfigManager *config = Firebird::fb_get_master_interface()->getConfigManager();
    return QString::fromLocal8Bit(config->getRootDirectory());
}

QString ReadText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()).trimmed() : QString();
}

} // namespace

// Makes three starts at most. After a failed one WriteConfiguration picks another port, while the
// folder, password and security database from Prepare stay in use. The loop also stops when the
// configuration cannot be written, as a further start would have nothing valid to read.
FirebirdServer::FirebirdServer()
{
    if (!Prepare())
        return;
    // Another program may take the free port before the server binds it: then a new one.
    for (int attempt = 0; attempt < 3; ++attempt)
        if (Start() || !WriteConfiguration())
            return;
}

FirebirdServer::~FirebirdServer()
{
    Crash(); // its folder goes with it
}

FirebirdServer &FirebirdServer::Shared()
{
    static FirebirdServer server;
    return server;
}

// The first executable candidate wins, so a configured path that cannot be executed falls through
// to the installed one. An empty result makes Prepare fail.
QString FirebirdServer::ServerProgram()
{
    QStringList candidates;
    const QString configured = qEnvironmentVariable("TARVIX_FIREBIRD_SERVER");
    if (!configured.isEmpty())
        candidates << configured;
    candidates << QStringLiteral("/usr/sbin/firebird");
#ifdef TARVIX_SOURCE_DIR
    candidates << QStringLiteral(TARVIX_SOURCE_DIR "/.tools/firebird3.0-server/usr/sbin/firebird");
#endif
    for (const QString &c : candidates)
        if (QFileInfo(c).isExecutable())
            return c;
    return {};
}

QStringList FirebirdServer::Params() const
{
    return {QStringLiteral("user_name=") + User(), QStringLiteral("password=") + password_};
}

QString FirebirdServer::DataFolder() const
{
    return dir_.File(QStringLiteral("data"));
}

// The copy has to lie in the data folder, because the DatabaseAccess setting restricts the server
// to it.
QString FirebirdServer::CopyOfficeDatabase(const QString &fileName)
{
    return DatabaseName(OfficeDatabase::CopyTo(DataFolder(), fileName));
}

bool FirebirdServer::Prepare()
{
    if (ServerProgram().isEmpty()) {
        error_ = QStringLiteral("No Firebird server program (package firebird3.0-server): run scripts/setup.");
        return false;
    }
    const QDir root(dir_.Path());
    for (const char *sub : {"data", "lock", "tmp"})
        root.mkpath(QString::fromLatin1(sub));
    // A password of this run only: nothing built in reaches the server.
    const QLatin1StringView letters("0123456789abcdefghijklmnopqrstuvwxyz");
    // Letters and digits only, so the password fits between the quotes of the SQL below without
    // escaping.
    for (int i = 0; i < 16; ++i)
        password_ += letters.at(QRandomGenerator::system()->bounded(int(letters.size())));
    if (!WriteConfiguration())
        return false;
    // Everything else of the engine's folder (messages, plug-ins) as installed. The character
    // sets' module is loaded from this folder only when it really lies there, so it is copied.
    const QDir engine(EngineRootFolder());
    // These entries are not linked from the installation: firebird.conf has just been written for
    // this server, and intl is built below as a real folder.
    const QStringList own{QStringLiteral("firebird.conf"), QStringLiteral("databases.conf"),
                          QStringLiteral("fbtrace.conf"), QStringLiteral("intl")};
    for (const QString &entry : engine.entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
        if (!own.contains(entry))
            QFile::link(engine.filePath(entry), dir_.File(entry));
    const QDir intl(engine.filePath(QStringLiteral("intl")));
    root.mkpath(QStringLiteral("intl"));
    for (const QString &entry : intl.entryList(QDir::Files)) {
        const QString target = dir_.File(QStringLiteral("intl/") + entry);
        if (entry.endsWith(QLatin1String(".so")))
            QFile::copy(intl.filePath(entry), target);
        else
            QFile::link(intl.filePath(entry), target);
    }

    // The security database and its SYSDBA, made by the engine of the system's isql reading
    // this folder's configuration.
    QProcess isql;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FIREBIRD"), dir_.Path());
    env.insert(QStringLiteral("FIREBIRD_LOCK"), dir_.File(QStringLiteral("lock")));
    env.insert(QStringLiteral("FIREBIRD_TMP"), dir_.File(QStringLiteral("tmp")));
    isql.setProcessEnvironment(env);
    isql.setProcessChannelMode(QProcess::MergedChannels);
    const QString isqlProgram = QStandardPaths::findExecutable(QStringLiteral("isql-fb"));
    if (isqlProgram.isEmpty()) {
        error_ = QStringLiteral("No isql-fb (package firebird3.0-utils): run scripts/setup.");
        return false;
    }
    // The first statement creates the file that firebird.conf names as SecurityDatabase, and the
    // second adds SYSDBA to it. This works only after WriteConfiguration and with FIREBIRD
    // pointing at this folder. Both values go into one arg() call, so a percent sign in the path
    // is not taken for a placeholder.
    isql.start(isqlProgram, {QStringLiteral("-q")});
    isql.write(QStringLiteral("create database '%1' user 'SYSDBA';\n"
                              "create user SYSDBA password '%2';\n"
                              "commit;\n"
                              "exit;\n")
                   .arg(dir_.File(QStringLiteral("security3.fdb")), password_)
                   .toLocal8Bit());
    isql.closeWriteChannel();
    if (!isql.waitForFinished(kStartSeconds * 1000) || isql.exitCode() != 0) {
        error_ = QStringLiteral("The security database could not be made: ") + QString::fromLocal8Bit(isql.readAll());
        return false;
    }
    return true;
}

// Each call picks a new port and rewrites the whole file. A server reads it at launch, so the call
// belongs before Start. Port 0 counts as failure, and Start checks for it again.
bool FirebirdServer::WriteConfiguration()
{
    port_ = FreeLoopbackPort();
    QFile conf(dir_.File(QStringLiteral("firebird.conf")));
    if (port_ == 0 || !conf.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        error_ = QStringLiteral("Cannot write ") + conf.fileName();
        return false;
    }
    conf.write(QStringLiteral("RemoteServicePort = %1\n"
                              "RemoteBindAddress = 127.0.0.1\n"
                              "ServerMode = Super\n"
                              "SecurityDatabase = %2\n"
                              "AuthServer = Srp\n"
                              "UserManager = Srp\n"
                              "DatabaseAccess = Restrict %3\n"
                              "UdfAccess = None\n"
                              "ExternalFileAccess = None\n")
                   .arg(port_)
                   .arg(dir_.File(QStringLiteral("security3.fdb")), DataFolder())
                   .toLocal8Bit());
    return true;
}

// Does nothing when the server already runs. After Crash or ShutDown it starts again on the same
// port with the same password and databases, because none of these are written anew.
bool FirebirdServer::Start()
{
    if (Running())
        return true;
    if (port_ == 0) {
        if (error_.isEmpty())
            error_ = QStringLiteral("No free loopback port.");
        return false;
    }
    error_.clear();
    return Launch() && WaitUntilListening();
}

// Linux ties the parent-death signal set in the child to the thread that forked, so the thread
// calling this must live as long as the server is needed.
bool FirebirdServer::Launch()
{
    const std::string program = QFile::encodeName(ServerProgram()).toStdString();
    const std::string folder = QFile::encodeName(dir_.Path()).toStdString();
    const std::string logFile = QFile::encodeName(dir_.File(QStringLiteral("server.log"))).toStdString();
    // Everything the child needs is made before the fork: after it only system calls run.
    std::vector<std::string> envStrings;
    for (char **e = environ; *e; ++e) {
        const std::string entry(*e);
        if (entry.rfind("FIREBIRD=", 0) != 0 && entry.rfind("FIREBIRD_LOCK=", 0) != 0 &&
            entry.rfind("FIREBIRD_TMP=", 0) != 0)
            envStrings.push_back(entry);
    }
    envStrings.push_back("FIREBIRD=" + folder);
    envStrings.push_back("FIREBIRD_LOCK=" + folder + "/lock");
    envStrings.push_back("FIREBIRD_TMP=" + folder + "/tmp");
    std::vector<char *> envp;
    // The pointers are taken only once envStrings is complete: a later push_back could move the
    // strings and leave them dangling.
    for (std::string &s : envStrings)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string arg0 = program;
    char *argv[] = {arg0.data(), nullptr};

    // Appending keeps the output of earlier starts. O_CLOEXEC closes this descriptor at exec,
    // while the dup2 copies on stdout and stderr stay open.
    const int log = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        if (log >= 0)
            ::close(log);
        error_ = QStringLiteral("fork failed");
        return false;
    }
    if (pid == 0) {
        // The server must not outlive a test program that crashed or was killed.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died before prctl took effect, no signal will come; the changed parent id
        // reveals that.
        if (::getppid() != parent)
            ::_exit(127);
        if (log >= 0) {
            ::dup2(log, STDOUT_FILENO);
            ::dup2(log, STDERR_FILENO);
        }
        const int null = ::open("/dev/null", O_RDONLY);
        if (null >= 0)
            ::dup2(null, STDIN_FILENO);
        // _exit skips the exit handlers and buffered output inherited from the test program.
        // WaitUntilListening sees the early end and reports it.
        if (::chdir(folder.c_str()) != 0)
            ::_exit(127);
        ::execve(program.c_str(), argv, envp.data());
        ::_exit(127);
    }
    if (log >= 0)
        ::close(log);
    pid_ = pid;
    return true;
}

// Looks for an ended child before trying the port, so a server that fails at start is reported at
// once with its log instead of after 60 s. That waitpid reaps the child, hence pid_ is reset.
bool FirebirdServer::WaitUntilListening()
{
    const time_t deadline = ::time(nullptr) + kStartSeconds;
    while (::time(nullptr) < deadline) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            error_ = QStringLiteral("The Firebird server ended at start: ") +
                     ReadText(dir_.File(QStringLiteral("server.log")));
            return false;
        }
        if (Listening(port_))
            return true;
        Pause(20);
    }
    Crash();
    error_ = QStringLiteral("The Firebird server did not listen on port %1 in time.").arg(port_);
    return false;
}

// Kills without any shutdown work and blocks until the child is reaped. The guard matters: kill
// with 0 or -1 would signal the process group or every process it may reach. Repeated calls do
// nothing.
void FirebirdServer::Crash()
{
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
}

// Asks with SIGTERM and polls every 20 ms. waitpid returns 0 while the child runs; past the
// deadline Crash takes over and resets pid_ itself.
void FirebirdServer::ShutDown()
{
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGTERM);
    const time_t deadline = ::time(nullptr) + kShutDownSeconds;
    int status = 0;
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
        if (::time(nullptr) >= deadline) {
            std::fprintf(stderr, "The Firebird server did not end within %d s of SIGTERM; killed.\n", kShutDownSeconds);
            Crash();
            return;
        }
        Pause(20);
    }
    pid_ = -1;
}

} // namespace tarvix::test
