/*
 * Creates a schema-built database, classifies the state of an existing one, and repairs or
 * replaces what an interrupted build left behind. A probe sorts the name into a condition, and
 * each entry point picks from it whether to build, finish, rebuild, refuse or leave the database
 * to the caller's connection. Local files are built under a temporary name while a lock file is
 * held, then renamed; server databases are built under their final name, so a mark in the database
 * comment tells an unfinished one. The schema singleton runs the scripts, and its callbacks are
 * swapped out during a run and put back afterwards. Process-wide statics hold the progress
 * observer and the names whose lock a start guard already owns.
 */
#include "framework/schema/database_builder.h"
#include "platform/core/exception_message.h"

#include <cstdio>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSet>

#include "framework/config/orv_config.h"
#include "framework/data/orv_ib_database.h"
#include "framework/log/log_files.h"
#include "framework/log/orv_log.h"
#include "framework/schema/orv_db_admin.h"
#include "framework/schema/orv_db_version.h"
#include "platform/fb/fb_attachment.h"
#include "platform/fb/fb_error.h"
#include "platform/fb/fb_services.h"
#include "platform/fb/fb_statement.h"
#include "platform/fb/fb_transaction.h"

namespace tarvix {

namespace {

// Stored as the database comment during a build and compared by ProbeDatabase after trimming and a
// cast to 200 characters. It must therefore stay short, without outer blanks, and without
// apostrophes, since SetMark puts it inside a quoted SQL literal. If the text changes, databases
// left half-built under the old text are no longer recognised by their mark.
const QString kConstructionMark = QStringLiteral("Tarvix: banco de dados em construção");
// How long a start waits for another one building the same local database, and after how
// long without a change a builder's lock counts as abandoned.
constexpr int kBuildLockWaitMs = 10 * 60 * 1000;
// 900 000 ms against a wait of 600 000 ms: a start that begins waiting as soon as the lock is
// taken gives up before the lock can count as stale by age.
constexpr int kBuildLockStaleMs = 15 * 60 * 1000;

// The default databases whose build lock this process holds for a whole start.
QSet<QString> &HeldStartLocks()
{
    // Entries are matched as exact strings, so the guard and BuildLocal must both use the trimmed
    // name.
    static QSet<QString> names;
    return names;
}
// Engine codes of a file that is not, or no longer, a readable database: not a valid
// database, internal consistency check (such as "cannot find tip page"), database corrupt.
constexpr qint64 kBadDbFormat = 335544323;
constexpr qint64 kBugCheck = 335544333;
constexpr qint64 kDbCorrupt = 335544335;

TDatabaseBuildObserver &Observer()
{
    static TDatabaseBuildObserver observer;
    return observer;
}

// Reports progress to the observer, or does nothing when none is set. An exception the observer
// throws at the "criado" step lands in BuildInPlace's handler and drops the new database.
void Step(const QString &step)
{
    if (Observer())
        Observer()(step);
}

void Log(quint8 level, const QString &text)
{
    TOrvLogSingleton::GetInstance()->LogText(QStringLiteral("database_builder"), QStringLiteral("NewDatabase"), level,
                                             text);
}

// Connection parameters in "key=value" form for FbAttachment::Connect. The password entry is left
// out altogether when it is empty, rather than sent as an empty value.
QStringList AdminParams()
{
    QString user, password;
    AdminCredentials(&user, &password);
    QStringList params{QStringLiteral("user_name=") + user};
    if (!password.isEmpty())
        params.append(QStringLiteral("password=") + password);
    return params;
}

// Runs one statement in a transaction of its own and commits it, so the effect is durable before
// the caller goes on. SetMark relies on this: the mark has to be in the database before the first
// script starts.
void Execute(FbAttachment &attachment, const QString &sql)
{
    FbTransaction tr(&attachment);
    tr.Start();
    FbStatement st(&tr);
    st.Prepare(sql);
    st.Execute();
    tr.Commit();
}

// Returns the first column of the first row, trimmed. No row and a null value both give an empty
// string, which the callers' toInt() turns into 0.
QString Scalar(FbTransaction &tr, const QString &sql, const QString &name = {}, const QString &number = {})
{
    FbStatement st(&tr);
    st.Prepare(sql);
    // A null name, not merely an empty one, means the statement has no parameters; otherwise the
    // SQL must contain both :S and :N.
    if (!name.isNull()) {
        st.SetString(QStringLiteral("S"), name);
        st.SetString(QStringLiteral("N"), number);
    }
    st.Execute();
    QString value;
    if (st.Fetch() && !st.IsNull(0))
        value = st.AsString(0).trimmed();
    st.Close();
    return value;
}

// Removing the mark sets the comment to null, which Scalar reads back as an empty string and so
// never as the mark.
void SetMark(FbAttachment &attachment, bool on)
{
    // The text is a constant of ours: COMMENT takes no parameter.
    Execute(attachment, on ? QStringLiteral("comment on database is '%1'").arg(kConstructionMark)
                           : QStringLiteral("comment on database is null"));
}

// The last script of the registered schema class: its VERSAO row completes a database.
TOrvSQLScriptVersion LastScript()
{
    TCmScriptsSQL list;
    TOrvDBVersionCommonSingleton::GetInstance()->BuildScriptList(&list);
    if (list.Versions().Count() == 0)
        throw Exception(QStringLiteral("Nenhum script de banco de dados registrado."));
    TOrvSQLScriptVersion last;
    // The list is destroyed on return, so the entry is assigned to a local object first. With
    // three scripts registered, this takes index 2.
    last.Assign(list.Versions().Items(list.Versions().Count() - 1));
    return last;
}

bool IsDamaged(const QString &name, const std::exception &e)
{
    // Engine codes decide first, for local and server names alike. The size test below needs a
    // file visible from here, so it covers local names only: 1023 bytes counts as damaged, 1024
    // does not.
    if (const auto *fb = dynamic_cast<const EFbError *>(&e))
        if (fb->HasGdsCode(kBadDbFormat) || fb->HasGdsCode(kBugCheck) || fb->HasGdsCode(kDbCorrupt))
            return true;
    // A file cut short before its first page was written.
    return !IsServerDatabaseName(name) && QFileInfo::exists(name) && QFileInfo(name).size() < 1024;
}

// Creates `name` with the construction mark, runs every script and removes the mark. On a
// failure the database is dropped again.
void BuildInPlace(const QString &name)
{
    QString user, password;
    AdminCredentials(&user, &password);
    TOrvDBVersionCommon *schema = TOrvDBVersionCommonSingleton::GetInstance();
    // Set only once CreateDatabase has succeeded. When creation fails because a database of that
    // name already exists, the handler must not drop it, since it is not this call's.
    bool created = false;
    try {
        {
            FbAttachment attachment;
            attachment.CreateDatabase(name, user, password, 4096);
            created = true;
            // Marked before any script runs, so a process that dies from here on leaves a database
            // that ProbeDatabase reports as HalfMade, even if VERSAO already exists in it.
            SetMark(attachment, true);
            // RunAllScripts is given only the name, so this attachment is closed first and a new
            // one is opened afterwards to clear the mark.
            attachment.Disconnect();
        }
        Step(QStringLiteral("criado"));
        // The schema object is a shared singleton, so its earlier callback is put back on both the
        // normal and the failing path.
        auto previous = schema->OnScriptRun;
        schema->OnScriptRun = [](const TOrvSQLScriptVersion &) { Step(QStringLiteral("script")); };
        try {
            schema->RunAllScripts(name);
        } catch (...) {
            schema->OnScriptRun = previous;
            throw;
        }
        schema->OnScriptRun = previous;
        FbAttachment attachment;
        attachment.Connect(name, AdminParams());
        SetMark(attachment, false);
        attachment.Disconnect();
    } catch (const std::exception &) {
        // Covers the whole build, the final clearing of the mark included: a database whose mark
        // could not be removed is dropped as well.
        if (created) {
            try {
                FbAttachment attachment;
                attachment.Connect(name, AdminParams());
                attachment.DropDatabase();
            } catch (const std::exception &drop) {
                Log(kLogError, QStringLiteral("Banco incompleto não removido: ") + ExceptionMessage(drop));
            }
        }
        // The inner handler has ended by now, so this rethrows the original build error; a failed
        // drop is only logged and does not replace it.
        throw;
    }
}

// Builds under "<name>.novo" beside the final name and renames it into place, holding the
// lock file "<name>.lock" meanwhile: of two starts at the same moment one builds, the other
// waits for it and then finds the database there. A lock left by a process that died is taken
// over. False when the database was there once the lock was taken (another start built it).
bool BuildLocal(const QString &name)
{
    const QDir folder = QFileInfo(name).absoluteDir();
    if (!folder.exists() && !QDir().mkpath(folder.absolutePath()))
        throw Exception(QStringLiteral("Não foi possível criar a pasta %1.").arg(folder.absolutePath()));
    // A second QLockFile on the same path does not succeed while the first is held, even within
    // one process. Without the HeldStartLocks test, a start whose guard owns the lock would wait
    // for itself until the timeout. In that case this object stays unlocked, and its destructor
    // leaves the guard's lock file alone.
    QLockFile lock(name + QStringLiteral(".lock"));
    // Building takes seconds; a live builder's lock is never taken away from it sooner.
    lock.setStaleLockTime(kBuildLockStaleMs);
    // This start may already hold it, for its whole preparation (TDatabaseStartGuard).
    if (!HeldStartLocks().contains(name) && !lock.tryLock(0)) {
        // The first attempt does not wait, so the observer hears of the delay before the long wait
        // begins.
        Step(QStringLiteral("aguardando"));
        if (!lock.tryLock(kBuildLockWaitMs))
            throw Exception(QStringLiteral("Outro início do programa está criando o banco de dados %1 e não terminou "
                                           "a tempo. Tente novamente.")
                                .arg(name));
    }
    // Looked at only under the lock: the start that held it before may have just renamed its
    // finished file into place. The test also keeps the rename below from replacing an existing
    // database.
    if (QFileInfo::exists(name))
        return false;
    const QString building = name + QStringLiteral(".novo");
    QFile::remove(building); // left by a start that was interrupted
    try {
        BuildInPlace(building);
    } catch (...) {
        // BuildInPlace normally drops its own database; this clears the file when that drop
        // failed.
        QFile::remove(building);
        throw;
    }
    Step(QStringLiteral("pronto"));
    // Both names are in the same folder, so this is a plain rename, done after BuildInPlace has
    // closed its attachments. The final name thus only ever receives a database with every script
    // run and the mark removed.
    if (std::rename(QFile::encodeName(building).constData(), QFile::encodeName(name).constData()) != 0) {
        QFile::remove(building);
        throw Exception(QStringLiteral("Não foi possível colocar o banco de dados novo em %1.").arg(name));
    }
    return true;
}

// Moves a half-made or unreadable local file out of the way; nothing is deleted.
void SetAside(const QString &name)
{
    // The suffix ends in 14 digits, year down to second, so "x.fdb" becomes "x.fdb.incompleto-"
    // plus the digits, and files set aside at different seconds keep separate names.
    const QString aside =
        name + QStringLiteral(".incompleto-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss"));
    if (std::rename(QFile::encodeName(name).constData(), QFile::encodeName(aside).constData()) != 0)
        throw Exception(QStringLiteral("O banco de dados \"%1\" está incompleto e não pôde ser substituído. "
                                       "Remova-o e tente novamente.")
                            .arg(name));
    Log(kLogWarning, QStringLiteral("Banco de dados incompleto guardado como %1").arg(aside));
}

// Runs the scripts the database lacks, without the upgrade's questions: it never held data.
void Finish(const QString &name)
{
    TOrvDBVersionCommon *schema = TOrvDBVersionCommonSingleton::GetInstance();
    auto ask = std::move(schema->OnAskBackup);
    auto confirm = std::move(schema->OnConfirmUpgrade);
    // A moved-from std::function holds an unspecified value, so both callbacks are emptied
    // explicitly; otherwise a question could still be asked.
    schema->OnAskBackup = nullptr;
    schema->OnConfirmUpgrade = nullptr;
    QString message;
    const bool ok = schema->CheckDatabaseVersion(name, message);
    schema->OnAskBackup = std::move(ask);
    schema->OnConfirmUpgrade = std::move(confirm);
    // The version check reports failure by its result, not necessarily with a text, so the
    // schema's last error stands in for an empty message.
    if (!ok)
        throw Exception(message.isEmpty() ? schema->LastError() : message);
}

void Rebuild(const QString &name)
{
    // Dropping needs a working connection, so callers must not send a damaged server database
    // here. A local file only has to be renamed, which works even when the engine cannot open it.
    if (IsServerDatabaseName(name)) {
        {
            FbAttachment attachment;
            attachment.Connect(name, AdminParams());
            attachment.DropDatabase();
        }
        BuildInPlace(name);
    } else {
        SetAside(name);
        // The result is ignored because false means another start built the database in between,
        // which serves equally well.
        BuildLocal(name);
    }
    Log(kLogWarning, QStringLiteral("Banco de dados incompleto refeito: ") + name);
}

QString DamagedMessage(const QString &name)
{
    QString host, path;
    FbServices::SplitDatabaseName(name, &host, &path);
    if (!host.isEmpty())
        return QStringLiteral("O banco de dados \"%1\" no servidor \"%2\" está incompleto ou danificado e não pode ser "
                              "aberto. Remova o arquivo \"%1\" no servidor e tente novamente.")
            .arg(path, host);
    return QStringLiteral("O banco de dados \"%1\" está incompleto ou danificado e não pode ser aberto. "
                          "Remova o arquivo \"%1\" e tente novamente.")
        .arg(name);
}

// Always returns false, so callers can log, fill the error and leave in one statement. The log
// line carries the name in front; the caller's text does not, and a null error pointer is
// accepted.
bool Fail(QString *error, const QString &name, const QString &text)
{
    Log(kLogError, name + QStringLiteral(": ") + text);
    if (error)
        *error = text;
    return false;
}

} // namespace

// A name counts as a server's when SplitDatabaseName finds a host in it. This choice decides
// whether file checks, lock files and renames apply at all.
bool IsServerDatabaseName(const QString &databaseName)
{
    QString host, path;
    FbServices::SplitDatabaseName(databaseName.trimmed(), &host, &path);
    return !host.isEmpty();
}

// Replaces the observer for the whole process; an empty one switches the reports off.
void SetDatabaseBuildObserver(TDatabaseBuildObserver observer) { Observer() = std::move(observer); }

TDatabaseProbe ProbeDatabase(const QString &databaseName)
{
    const QString name = databaseName.trimmed();
    TDatabaseProbe probe;
    // Only a local file can be looked up from here, so a server name never comes back through this
    // exit; a file missing on a server shows up as a connection error below.
    if (!IsServerDatabaseName(name) && !QFileInfo::exists(name))
        return probe;
    FbAttachment attachment;
    try {
        attachment.Connect(name, AdminParams());
    } catch (const std::exception &e) {
        // Only connection errors become a condition. An error in the queries further down leaves
        // as an exception, which callers have to catch.
        probe.Condition = IsDamaged(name, e) ? TDatabaseCondition::Damaged : TDatabaseCondition::Unreachable;
        probe.Detail = ExceptionMessage(e);
        if (const auto *fb = dynamic_cast<const EFbError *>(&e)) {
            probe.Codes = fb->GdsCodes();
            probe.SystemCodes = fb->SystemCodes();
        }
        return probe;
    }
    // A read-only snapshot: every query below sees the same state, even if another connection is
    // changing the schema.
    FbTransaction tr(&attachment, {QStringLiteral("read"), QStringLiteral("concurrency")});
    tr.Start();
    // RDB$DESCRIPTION is a text blob; the cast turns it into a plain string for the comparison
    // with the mark.
    const QString mark = Scalar(tr, QStringLiteral("select cast(RDB$DESCRIPTION as varchar(200)) from RDB$DATABASE"));
    const int tables = Scalar(tr, QStringLiteral("select count(*) from RDB$RELATIONS where coalesce(RDB$SYSTEM_FLAG, 0) = 0")).toInt();
    const bool versao =
        Scalar(tr, QStringLiteral("select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = 'VERSAO'")).toInt() > 0;
    // The mark is tested before VERSAO, because an interrupted run may or may not have created
    // that table. With no mark, 0 user tables gives HalfMade, 12 tables without VERSAO give
    // Foreign, and 12 with it go on to the script check.
    if (mark == kConstructionMark || tables == 0) {
        probe.Condition = TDatabaseCondition::HalfMade;
    } else if (!versao) {
        probe.Condition = TDatabaseCondition::Foreign;
    } else {
        // Only the row of the last registered script is looked for, not the whole series.
        // LastScript throws when no script is registered, and that exception reaches the caller.
        const TOrvSQLScriptVersion last = LastScript();
        const bool complete = Scalar(tr, QStringLiteral("select count(*) from VERSAO where SCRIPT = :S and NUMERO = :N"),
                                     last.Name, last.Version)
                                  .toInt() > 0;
        probe.Condition = complete ? TDatabaseCondition::Complete : TDatabaseCondition::Incomplete;
    }
    tr.Commit();
    attachment.Disconnect();
    return probe;
}

namespace {

// The texts a Linux or Windows server's system gives for a file or a path that does not exist.
bool SaysNoSuchFile(const QString &engineText)
{
    static const char16_t *const kTexts[] = {
        u"No such file or directory",
        u"cannot find the file specified",
        u"cannot find the path specified",
        u"não pode encontrar o arquivo especificado",
        u"não pode encontrar o caminho especificado",
    };
    // Matches by substring and without regard to case, because the text passed in is a whole
    // engine message around the system's words.
    for (const char16_t *text : kTexts)
        if (engineText.contains(QString::fromUtf16(text), Qt::CaseInsensitive))
            return true;
    return false;
}

} // namespace

// Turns a failed connection into a message for the user by probing the database afresh. The
// probe's condition and codes choose the sentence; engineText serves only as the detail.
QString DescribeConnectionFailure(const QString &databaseName, const QString &engineText)
{
    const QString name = databaseName.trimmed();
    if (name.isEmpty())
        return QStringLiteral("Nenhum banco de dados foi informado.");
    // A query that fails after connecting counts as Unreachable with no codes, so it ends in the
    // general "could not be opened" sentence.
    TDatabaseProbe probe;
    try {
        probe = ProbeDatabase(name);
    } catch (const std::exception &e) {
        probe.Condition = TDatabaseCondition::Unreachable;
        probe.Detail = ExceptionMessage(e);
    }
    QString detail = engineText.isEmpty() ? probe.Detail : engineText;
    QString reason;
    switch (probe.Condition) {
    case TDatabaseCondition::Missing:
        reason = QStringLiteral("O arquivo do banco de dados \"%1\" não existe.").arg(name);
        break;
    case TDatabaseCondition::Damaged:
    case TDatabaseCondition::HalfMade:
        reason = DamagedMessage(name);
        break;
    case TDatabaseCondition::Foreign:
        reason = QStringLiteral("O arquivo \"%1\" não é um banco de dados deste programa.").arg(name);
        break;
    case TDatabaseCondition::Unreachable: {
        constexpr qint64 kNetwork = 335544721, kLogin = 335544472, kIo = 335544344;
        // The I/O error of a file that another engine instance holds locked: another program
        // has the embedded database open.
        constexpr qint64 kAlreadyOpened = 335545107;
        QString host, path;
        FbServices::SplitDatabaseName(name, &host, &path);
        // The order matters: a file held by another program is also an I/O error, so this test has
        // to come before the kIo ones, and within those the missing-file test comes before the
        // general permission message.
        if (probe.Codes.contains(kAlreadyOpened))
            reason = QStringLiteral("O banco de dados \"%1\" já está aberto por outro programa. Feche o outro "
                                    "programa que o usa e tente novamente.")
                         .arg(path);
        else if (probe.Codes.contains(kNetwork))
            reason = QStringLiteral("O servidor \"%1\" não foi encontrado ou não responde.").arg(host);
        else if (probe.Codes.contains(kLogin))
            reason = QStringLiteral("O servidor recusou o usuário ou a senha de administrador configurados.");
        // The file or a folder of its path is not there: the system says so, by its number
        // locally (2: no such file; 3: no such path on Windows) and in its own words from a
        // server, which sends its system's text instead of the number.
        else if (probe.Codes.contains(kIo) && (probe.SystemCodes.contains(2) || probe.SystemCodes.contains(3) ||
                                               SaysNoSuchFile(probe.Detail)))
            reason = host.isEmpty()
                         ? QStringLiteral("O arquivo do banco de dados \"%1\" não existe.").arg(path)
                         : QStringLiteral("O arquivo do banco de dados \"%1\" não existe no servidor \"%2\": confira o "
                                          "caminho informado.")
                               .arg(path, host);
        else if (probe.Codes.contains(kIo))
            reason = QStringLiteral("O arquivo \"%1\" não pôde ser aberto: verifique as permissões do arquivo e da "
                                    "pasta.")
                         .arg(path);
        else
            reason = QStringLiteral("O banco de dados \"%1\" não pôde ser aberto.").arg(name);
        break;
    }
    // The probe could connect although the caller could not use the database, so no cause is
    // claimed and the detail has to explain it.
    case TDatabaseCondition::Incomplete:
    case TDatabaseCondition::Complete:
        reason = QStringLiteral("O banco de dados \"%1\" não pôde ser usado.").arg(name);
        break;
    }
    // The detail is skipped when the sentence already contains it, so the same text is not shown
    // twice.
    if (!detail.isEmpty() && !reason.contains(detail))
        reason += QStringLiteral("\r\nDetalhe: ") + detail.trimmed();
    return reason;
}

// Builds a database on request and refuses to touch a complete or foreign one. Returns false with
// the text in error, and lets no std::exception out.
bool CreateNewDatabase(const QString &databaseName, QString *error)
{
    const QString name = databaseName.trimmed();
    try {
        TOrvDBVersionCommonSingleton::GetInstance(); // no schema class, nothing to build
        const bool server = IsServerDatabaseName(name);
        QString createError;
        if (server) {
            // Whether a file exists on the server cannot be seen beforehand, so creation is simply
            // tried and the probe runs only after a failure. BuildInPlace drops nothing it did not
            // create, so the probe then sees what was there before.
            try {
                BuildInPlace(name);
                Log(kLogMessage, QStringLiteral("Banco de dados criado: ") + name);
                return true;
            } catch (const std::exception &e) {
                createError = ExceptionMessage(e); // the file may be there already: see what it is
            }
        }
        const TDatabaseProbe probe = ProbeDatabase(name);
        switch (probe.Condition) {
        case TDatabaseCondition::Missing:
            BuildLocal(name);
            break;
        case TDatabaseCondition::HalfMade:
            Rebuild(name);
            break;
        case TDatabaseCondition::Damaged:
            // On a server the file cannot be renamed, and dropping it would need the connection
            // that has just failed, so the user is asked to remove it.
            if (server)
                return Fail(error, name, DamagedMessage(name));
            Rebuild(name);
            break;
        case TDatabaseCondition::Incomplete:
            Finish(name);
            break;
        case TDatabaseCondition::Complete:
            return Fail(error, name, QStringLiteral("O banco de dados \"%1\" já existe.").arg(name));
        case TDatabaseCondition::Foreign:
            return Fail(error, name,
                        QStringLiteral("O arquivo \"%1\" já existe e não é um banco de dados deste programa.").arg(name));
        case TDatabaseCondition::Unreachable:
            // For a server the creation error came first and says more than the probe's. For
            // example, a build that failed and dropped its database makes the probe fail too,
            // merely because nothing is left there.
            return Fail(error, name, createError.isEmpty() ? probe.Detail : createError);
        }
        Log(kLogMessage, QStringLiteral("Banco de dados criado: ") + name);
        return true;
    } catch (const std::exception &e) {
        return Fail(error, name, ExceptionMessage(e));
    }
}

namespace {

// Compares cleaned paths, so "/a/b/../x.fdb" equals "/a/x.fdb". The cleaning is textual: symbolic
// links are not resolved, and letter case counts.
bool IsDefaultDatabaseName(const QString &name)
{
    return !IsServerDatabaseName(name) &&
           QDir::cleanPath(name) == QDir::cleanPath(TOrvConfigBases::DefaultDatabaseName());
}

} // namespace

// Returns an empty string when there is nothing to report, which includes any database other than
// the default one. It changes nothing on disk.
QString EmbeddedDefaultDatabaseProblem(const QString &configuredName)
{
    const QString name = configuredName.trimmed();
    if (!IsDefaultDatabaseName(name))
        return {};
    const QFileInfo file(name);
    bool writable = false;
    if (file.exists()) {
        writable = UserMayWrite(file.absoluteFilePath());
    } else {
        // the nearest folder that exists must take the new folders and file
        QFileInfo folder(file.absolutePath());
        // Climbs until a folder exists or the root is reached. For "/opt/app/dados/x.fdb" with
        // only "/opt" present, it passes "/opt/app/dados" and "/opt/app" and tests "/opt".
        while (!folder.exists() && !folder.isRoot())
            folder = QFileInfo(folder.absolutePath());
        writable = UserMayWrite(folder.absoluteFilePath());
    }
    if (writable)
        return {};
    return QStringLiteral("O banco de dados padrão fica na pasta do programa (\"%1\"), que este usuário não pode "
                          "gravar. Para usar o programa, dê a este usuário permissão de gravação nessa pasta, ou "
                          "configure um banco de dados em um servidor.")
        .arg(QDir::toNativeSeparators(file.absolutePath()));
}

// Creates the default file if it is absent. Returns true for any other database and for a file
// that already exists, whose contents are not examined here.
bool EnsureEmbeddedDefaultDatabase(const QString &configuredName, QString *error)
{
    const QString name = configuredName.trimmed();
    if (!IsDefaultDatabaseName(name) || QFileInfo::exists(name))
        return true;
    try {
        // False means another start finished the file first; that is still success, but the
        // creation is not logged as this start's.
        if (BuildLocal(name))
            Log(kLogMessage, QStringLiteral("Banco de dados criado: ") + name);
        return true;
    } catch (const std::exception &e) {
        return Fail(error, name, ExceptionMessage(e));
    }
}

// Ties the name entered in HeldStartLocks to the lock itself. QLockFile cannot be copied, so it is
// constructed in place and the object lives on the heap; destroying it releases the lock file.
struct TDatabaseStartGuard::Held {
    QString name;
    QLockFile lock;
    explicit Held(const QString &n) : name(n), lock(n + QStringLiteral(".lock")) {}
};

// Takes the same "<name>.lock" file that BuildLocal uses and keeps it for the guard's lifetime.
// Failing to get it is not an error here: held_ stays empty, and BuildLocal then tries for the
// lock itself.
TDatabaseStartGuard::TDatabaseStartGuard(const QString &databaseName)
{
    const QString name = databaseName.trimmed();
    // A second guard for the same name does nothing, and with held_ empty its destructor leaves
    // the first guard's entry in place.
    if (!IsDefaultDatabaseName(name) || HeldStartLocks().contains(name))
        return;
    const QDir folder = QFileInfo(name).absoluteDir();
    if (!folder.exists() && !QDir().mkpath(folder.absolutePath()))
        return; // the build then says why
    auto held = std::make_unique<Held>(name);
    held->lock.setStaleLockTime(kBuildLockStaleMs);
    if (!held->lock.tryLock(0)) {
        Step(QStringLiteral("aguardando"));
        if (!held->lock.tryLock(kBuildLockWaitMs))
            return;
    }
    // Entered only once the lock is really owned, because BuildLocal skips its own locking for
    // every name in this set.
    HeldStartLocks().insert(name);
    held_ = std::move(held);
}

TDatabaseStartGuard::~TDatabaseStartGuard()
{
    // The name goes first and the lock file after it, since held_ is destroyed only when this body
    // has ended. The set therefore never names a lock that has already been released.
    if (held_)
        HeldStartLocks().remove(held_->name);
}

// Run before connecting. True means the caller may go on and try the connection, not that the
// database is usable; false means a failure already logged and put into error.
bool PrepareDatabaseForConnection(const QString &databaseName, QString *error)
{
    const QString name = databaseName.trimmed();
    const bool isDefault = IsDefaultDatabaseName(name);
    try {
        // Without a registered schema class there are no scripts to build from or to compare with,
        // so the database is not even probed.
        if (TOrvDBVersionCommonSingleton::RegisteredClass().isEmpty())
            return true;
        const TDatabaseProbe probe = ProbeDatabase(name);
        switch (probe.Condition) {
        case TDatabaseCondition::Missing:
            if (isDefault && BuildLocal(name))
                Log(kLogMessage, QStringLiteral("Banco de dados criado: ") + name);
            return true; // elsewhere the connection says the file is not there
        // Applies to every name, not just the default: a marked or table-less database is dropped
        // and rebuilt on a server, and moved aside and rebuilt locally.
        case TDatabaseCondition::HalfMade:
            Rebuild(name);
            return true;
        case TDatabaseCondition::Damaged:
            // Only the default file is replaced without asking, and even then the damaged one is
            // kept under another name by SetAside.
            if (!isDefault)
                return Fail(error, name, DamagedMessage(name));
            Rebuild(name);
            return true;
        case TDatabaseCondition::Foreign:
            // Only the program ever creates the default file: without VERSAO it is half-made.
            if (isDefault)
                Rebuild(name);
            return true;
        // Left to later steps: the connection reports its own error, and missing scripts are not
        // run here.
        case TDatabaseCondition::Unreachable:
        case TDatabaseCondition::Incomplete:
        case TDatabaseCondition::Complete:
            return true;
        }
        return true;
    } catch (const std::exception &e) {
        return Fail(error, name,
                    QStringLiteral("Não foi possível criar o banco de dados \"%1\".\r\n%2").arg(name, ExceptionMessage(e)));
    }
}

} // namespace tarvix
