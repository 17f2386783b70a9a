/*
 * Does the maintenance work behind the database windows: backing up, checking that nobody else is
 * connected, ending another attachment and creating a database. The control object remembers the
 * file of its last successful backup. RunBackup sets that name and ReadyTest reads it, so the
 * backup comes before the test unless the user chose to skip it. Backup failures are logged and
 * show up as an empty file name, while errors of the attachment queries reach the caller.
 */
#include "framework/schema/orv_db_admin.h"

#include <QDeadlineTimer>
#include <QThread>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "framework/config/orv_config.h"
#include "framework/data/orv_ib_database.h"
#include "framework/data/transaction_params.h"
#include "framework/log/orv_log.h"
#include "framework/schema/database_builder.h"
#include "framework/log/orv_unit_log.h"
#include "framework/schema/orv_db_version.h"
#include "platform/core/exception_message.h"
#include "platform/fb/fb_attachment.h"
#include "platform/fb/fb_services.h"
#include "platform/fb/fb_statement.h"
#include "platform/fb/fb_transaction.h"

namespace tarvix {

namespace {

const TOrvUnitLog adminLog(QStringLiteral("orv_db_admin"));

// An empty host from the splitter means the path belongs to this machine, so RunBackup may read
// and change file modes there.
bool IsLocalPath(const QString &databaseName)
{
    QString host, path;
    FbServices::SplitDatabaseName(databaseName, &host, &path);
    return host.isEmpty();
}

// The process's file-creation mask for one scope.
class FileCreationMask {
public:
    // The mask belongs to the whole process, so files created by other threads while this object
    // lives get it too; keep the scope short. The destructor restores the old mask even when an
    // exception leaves the scope.
    explicit FileCreationMask(mode_t mask) : previous_(::umask(mask)) {}
    ~FileCreationMask() { ::umask(previous_); }
    FileCreationMask(const FileCreationMask &) = delete;
    FileCreationMask &operator=(const FileCreationMask &) = delete;

private:
    mode_t previous_;
};

// Gives one file the permission bits of another and throws if either call fails. Inside RunBackup
// that exception turns the whole backup into a failed one, although the file has been written.
void CopyFileMode(const QString &from, const QString &to)
{
    // st_mode also carries the file type, which the 07777 mask removes: 0100660 becomes 0660.
    struct stat st {};
    if (::stat(QFile::encodeName(from).constData(), &st) != 0 ||
        ::chmod(QFile::encodeName(to).constData(), st.st_mode & 07777) != 0)
        throw Exception(QStringLiteral("Não foi possível restringir o acesso ao backup %1.").arg(to));
}

} // namespace

void AdminCredentials(QString *user, QString *password)
{
    *user = QStringLiteral("SYSDBA");
    // Both results are set before the configuration is touched, so a lookup that throws still
    // leaves a usable login.
    password->clear();
    try {
        auto config = TOrvConfigTarvixSingleton::GetInstance();
        // A blank configured user keeps the default; the password is taken as typed, spaces
        // included.
        const QString u = config->GetAdminUser()->GetValue();
        if (!u.trimmed().isEmpty())
            *user = u.trimmed();
        *password = config->GetAdminPassword()->GetValue();
    } catch (...) {
        // No product configuration registered: the embedded engine needs no password.
    }
}

// --- backup question ---------------------------------------------------------------------------

TOrvBackupAuthLogic::TOrvBackupAuthLogic(bool hosted) : hosted_(hosted), makeBackup_(!hosted) {}

void TOrvBackupAuthLogic::SetMakeBackup(bool on)
{
    // For a hosted database the constructor's false stands, whatever the window passes in, so
    // SkipBackup() stays true.
    if (!hosted_)
        makeBackup_ = on;
}

QStringList TOrvBackupAuthLogic::MemoLines() const
{
    QStringList lines{
        QStringLiteral("Com o objetivo de obter o máximo proveito desta nova versão, será necessário atualizar sua \"Base de "),
        QStringLiteral("Dados\"."),
        QString(),
    };
    // The remaining lines explain the backup choice, which a hosted database does not have.
    if (hosted_)
        return lines;
    lines << QStringLiteral("Para prosseguirmos com esta atualização é de supra importância realizar um backup de sua \"Base de ")
          << QStringLiteral("Dados\".") << QString()
          << QStringLiteral("Caso sua empresa mantém rotinas apropriadas para backup e tiver plena certeza que foram realizadas com ")
          << QStringLiteral("êxito, você poderá seguir direto para a atualização da \"Base de Dados\" desautorizando o backup abaixo.")
          << QStringLiteral(" ");
    return lines;
}

// --- version control ---------------------------------------------------------------------------

TOrvControlVersionLogic::TOrvControlVersionLogic(TOrvIBDatabase *database, bool skipBackup)
    : database_(database), skipBackup_(skipBackup)
{
}

QStringList TOrvControlVersionLogic::MessageLines()
{
    return {QStringLiteral("Para continuar a executar o programa é necessário atualizar a "),
            QStringLiteral("base de dados, certifique-se que não tenha nenhum usuário "),
            QStringLiteral("utilizando o sistema ou conectado a base dados. Para atualizar "),
            QStringLiteral("clique no botão \"Atualizar\".")};
}

QString TOrvControlVersionLogic::EndConnectionQuestion()
{
    return QStringLiteral("Atenção!\nEsse encerramento é realizado sem o consentimento do usuário.\n"
                          "Se possível, peça ao usuário que encerre as aplicações da Dravemont.\n\n"
                          "Deseja realmente encerrar a conexão sem consentimento deste usuário?");
}

// The host is dropped because the server writes the file on its own disk. For "srv:/data/a.gdb" at
// 14:07 the name starts with "/data/a.gdb-" and ends with "-14-07.gbk". The name is exact to the
// minute, so two backups within one minute share it.
QString TOrvControlVersionLogic::BackupFileName(const QString &databaseName, const QDateTime &now)
{
    QString host, path;
    FbServices::SplitDatabaseName(databaseName.trimmed(), &host, &path);
    return path + QLatin1Char('-') + now.toString(QStringLiteral("yyyy-MM-dd-hh-mm")) + QStringLiteral(".gbk");
}

QString TOrvControlVersionLogic::RunBackup(const LineCallback &onLine)
{
    // Cleared first, so that a failed second attempt does not leave the earlier file name behind
    // to satisfy ReadyTest.
    backupFile_.clear();
    if (!database_)
        return {};
    const QString name = database_->DatabaseName();
    const QString file = BackupFileName(name, QDateTime::currentDateTime());
    try {
        QString user, password;
        AdminCredentials(&user, &password);
        FbServices services(user, password);
        if (IsLocalPath(name)) {
            // The copy holds all the database holds: it is made unreadable to others from its
            // first byte and then takes the database file's own mode.
            const FileCreationMask privateFiles(077);
            services.Backup(name, file, onLine);
            // Runs after the backup because the file must exist by then. chmod ignores the
            // creation mask, so the mask still in force does not narrow the copied mode.
            CopyFileMode(name, file);
        } else {
            services.Backup(name, file, onLine);
        }
        // Reached only when the backup, and for a local database the mode change too, went
        // through.
        backupFile_ = file;
    } catch (const std::exception &e) {
        adminLog.Write(kLogError, QStringLiteral("RunBackup"), name + QStringLiteral(": ") + ExceptionMessage(e));
    }
    return backupFile_;
}

TOrvReadyResult TOrvControlVersionLogic::ReadyTest(int attachmentCount, const QString &backupFile, bool skipBackup)
{
    TOrvReadyResult r;
    r.OtherUsers = qMax(0, attachmentCount - 1);
    // Other users block the upgrade before the backup is even considered. A count of 3 gives
    // OtherUsers 2, and the message names 2; a count of 0 is held at 0 rather than -1.
    if (attachmentCount > 1) {
        r.Message = QStringLiteral("Processo não pode continuar pois existem usuários conectados a Base de Dados.\r\n"
                                   "Existe(m) %1 usuário(s) conectados.")
                        .arg(attachmentCount - 1);
        return r;
    }
    if (!backupFile.isEmpty() || skipBackup) {
        r.Passed = true;
        return r;
    }
    r.Message = QStringLiteral("Backup não efetuado. Não será possível efetuar a atualização do banco de dados.");
    return r;
}

TOrvReadyResult TOrvControlVersionLogic::ReadyTest() const
{
    // Without a connection the count stays 0, so the answer depends on the backup alone.
    int count = 0;
    if (database_ && database_->Connected())
        count = int(database_->Attachment().UserNames().size());
    return ReadyTest(count, backupFile_, skipBackup_);
}

QList<TOrvAttachmentInfo> TOrvControlVersionLogic::ListAttachments() const
{
    QList<TOrvAttachmentInfo> list;
    if (!database_ || !database_->Connected())
        return list;
    // Firebird freezes its monitoring tables at their first read within a transaction, so each
    // call starts a new one to see the current attachments.
    FbTransaction tr(&database_->Attachment(), ReadCommittedParams());
    tr.Start();
    FbStatement st(&tr);
    // The engine's own attachments (garbage collector, cache writer) are not users.
    st.Prepare(QStringLiteral("select * from MON$ATTACHMENTS where MON$ATTACHMENT_ID <> current_connection"
                              " and coalesce(MON$SYSTEM_FLAG, 0) = 0"));
    st.Execute();
    const int id = st.ColumnIndex(QStringLiteral("MON$ATTACHMENT_ID"));
    const int address = st.ColumnIndex(QStringLiteral("MON$REMOTE_ADDRESS"));
    const int process = st.ColumnIndex(QStringLiteral("MON$REMOTE_PROCESS"));
    while (st.Fetch()) {
        TOrvAttachmentInfo info;
        info.Id = st.AsInt64(id);
        // The address and the process name can be null, and the list then shows them as empty
        // text.
        info.RemoteAddress = st.IsNull(address) ? QString() : st.AsString(address).trimmed();
        info.RemoteProcess = st.IsNull(process) ? QString() : st.AsString(process).trimmed();
        list.append(info);
    }
    st.Close();
    tr.Commit();
    return list;
}

bool TOrvControlVersionLogic::EndAttachment(qint64 attachmentId) const
{
    if (attachmentId <= 0 || !database_ || !database_->Connected())
        return false;
    FbTransaction tr(&database_->Attachment(), ReadCommittedParams());
    tr.Start();
    FbStatement st(&tr);
    // Deleting a row of this table makes Firebird end that attachment. The parameter is only named
    // like the engine's CURRENT_CONNECTION; it carries the id of the attachment to end.
    st.Prepare(QStringLiteral("delete from MON$ATTACHMENTS where MON$ATTACHMENT_ID = :CURRENT_CONNECTION"));
    st.SetInt64(QStringLiteral("CURRENT_CONNECTION"), attachmentId);
    // Counted before the delete runs, as the wait below needs the old number to compare with.
    const int before = int(database_->Attachment().UserNames().size());
    st.Execute();
    tr.Commit();
    // On a server the ended attachment goes away a moment after the commit: wait for the
    // engine to stop counting it (a few seconds at most), so that the count the window shows
    // next is the one after the ending.
    const QDeadlineTimer deadline(5000);
    // With 3 before, the loop ends once 2 are counted or the time is up; with 1 before there is
    // nothing to wait for. True is returned either way: it tells that the delete was committed,
    // not that the count fell.
    while (!deadline.hasExpired() && int(database_->Attachment().UserNames().size()) >= before && before > 1)
        QThread::msleep(20);
    adminLog.Write(kLogWarning, QStringLiteral("EndAttachment"),
             QStringLiteral("Conexão %1 encerrada em %2").arg(attachmentId).arg(database_->DatabaseName()));
    return true;
}

// --- creation ----------------------------------------------------------------------------------

QString TOrvCreateDatabaseLogic::Validate(const QString &serverName, const QString &fileName)
{
    // The server is checked first, so when both are blank the user is asked for the server.
    if (serverName.trimmed().isEmpty())
        return QStringLiteral("Digite o nome do servidor.");
    if (fileName.trimmed().isEmpty())
        return QStringLiteral("Digite o nome do arquivo (*.gdb)");
    return {};
}

bool TOrvCreateDatabaseLogic::Create(const QString &serverName, const QString &fileName, QString *message)
{
    const QString invalid = Validate(serverName, fileName);
    if (!invalid.isEmpty()) {
        *message = invalid;
        return false;
    }
    QString error;
    // The trimmed parts are joined as "srv:/data/new.gdb", so the name passed on has a server part
    // in every case.
    if (CreateNewDatabase(serverName.trimmed() + QLatin1Char(':') + fileName.trimmed(), &error)) {
        *message = QStringLiteral("Banco de Dados criado com sucesso.");
        return true;
    }
    *message = QStringLiteral("Não foi possível criar o banco de dados. Tente novamente.\r"
                              "Caso o problema persistir contate o fabricante do software.");
    if (!error.isEmpty())
        *message += QStringLiteral("\r\r") + error;
    return false;
}

} // namespace tarvix
