#pragma once
// The logic behind the database windows of the upgrade and the connection: the backup
// question, the version-control window (backup through the engine's services, the ready
// test, the other attachments and ending one), the creation of a new database with the whole
// schema (database_builder.h). The windows only show what
// these give and pass the user's choices back.

#include <functional>

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "framework/schema/database_builder.h"

namespace tarvix {

class TOrvIBDatabase;

// The server login of the maintenance work (upgrade, backup, creation): the configuration's
// administrator user and password; SYSDBA without a password when no configuration is
// registered (the embedded engine asks none).
void AdminCredentials(QString *user, QString *password);

// The backup question (TClsBackupAuth): a hosted database is never backed up from here.
class TOrvBackupAuthLogic {
public:
    explicit TOrvBackupAuthLogic(bool hosted);
    static QString Caption() { return QStringLiteral("Controle de Versão Banco de Dados"); }
    static QString CheckBoxCaption()
    {
        return QStringLiteral("Sim, desejo realizar o backup da \"Base de Dados\".");
    }
    QStringList MemoLines() const;
    bool MakeBackupEnabled() const { return !hosted_; }
    bool MakeBackup() const { return makeBackup_; }
    void SetMakeBackup(bool on);
    // What the caller reads after the window closed, however it was closed.
    bool SkipBackup() const { return !makeBackup_; }

private:
    bool hosted_;
    bool makeBackup_;
};

struct TOrvAttachmentInfo {
    qint64 Id = 0;
    QString RemoteAddress; // "IP"
    QString RemoteProcess; // "Nome Aplicativo"
};

struct TOrvReadyResult {
    bool Passed = false;
    QString Message; // shown when it did not pass
    int OtherUsers = 0;
};

// The version-control window's work (TClsControlVersion) on the schema module's database.
class TOrvControlVersionLogic {
public:
    using LineCallback = std::function<void(const QString &line)>;

    TOrvControlVersionLogic(TOrvIBDatabase *database, bool skipBackup);

    TOrvIBDatabase *Database() const { return database_; }
    bool SkipBackup() const { return skipBackup_; }
    QString BackupFile() const { return backupFile_; }

    // "<database path>-yyyy-mm-dd-hh-mm.gbk", written by the server beside the database.
    static QString BackupFileName(const QString &databaseName, const QDateTime &now);
    // Backs the database up through the services manager; each output line reaches onLine.
    // Returns the backup file (also kept as BackupFile()), empty on any failure (logged).
    QString RunBackup(const LineCallback &onLine = {});
    // Attachments counted by the database (this one included) decide; with none other, a
    // backup or the choice to skip it.
    static TOrvReadyResult ReadyTest(int attachmentCount, const QString &backupFile, bool skipBackup);
    TOrvReadyResult ReadyTest() const;
    // Every attachment but this one, from the monitoring table.
    QList<TOrvAttachmentInfo> ListAttachments() const;
    // Ends another attachment; false for an id that is not a number above 0.
    bool EndAttachment(qint64 attachmentId) const;

    // The window's texts.
    static QStringList MessageLines();
    static QString EndConnectionQuestion();

private:
    QPointer<TOrvIBDatabase> database_;
    bool skipBackup_;
    QString backupFile_;
};

// The creation dialog's work (TClsCreateDataBase).
class TOrvCreateDatabaseLogic {
public:
    // The message for a missing server or file name, empty when both are there.
    static QString Validate(const QString &serverName, const QString &fileName);
    // Creates server + ":" + file with every script; message gets the text to show.
    static bool Create(const QString &serverName, const QString &fileName, QString *message);
};

} // namespace tarvix
