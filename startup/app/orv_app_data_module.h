#pragma once
// The glue of the start-up between the framework and the windows: it turns the connection
// module's errors and refusals into dialogs, asks for another server when the connection
// fails, asks the backup question and shows the version-control window of the schema
// upgrade, holds the application's placement storage, and runs StartApplication
// (connection, schema check and login).

#include <exception>
#include <functional>

#include <QList>
#include <QPointer>
#include <QString>

#include "framework/data/cls_data_module.h"
#include "framework/dbmodule/error_logs.h"
#include "startup/dbdialogs/db_dialogs.h"

namespace tarvix {

class TClsLoginServer;
class TOrvAppIniFileStorage;
class TOrvIBDatabase;

class TOrvAppDataModule : public TClsDataModule {
    Q_OBJECT
public:
    explicit TOrvAppDataModule(QObject *owner = nullptr, bool autoSetup = true);
    ~TOrvAppDataModule() override;

    TOrvAppIniFileStorage *OrvIniStorage() const { return iniStorage_; }
    TClsLoginServer *ServerForm() const { return serverForm_; }
    bool FirstAttempt() const { return firstAttempt_; }

    // The login step; ExecuteLogin by default (tests replace it).
    std::function<bool()> LoginStep;

    // Connection, schema check and login; false (and the application told to end without
    // its main window) when the connection or the login failed.
    bool StartApplication();

    // ---- handlers
    void ShowError(const std::exception &error, const QList<TLogErrorDataBase> &databaseErrors);
    void ShowNoPermission(const QString &routine, const QString &supervisor);
    void CreateServerForm();
    void FreeServerForm();
    void AskServer(QString &name, bool &retry);
    void AskBackup(bool hosted, bool &skipBackup);
    void ShowVersionControl(TOrvIBDatabase *database, bool skipBackup, bool &proceed);

    // Whether StartApplication stopped the application.
    bool Stopped() const { return stopped_; }

    void SetupDataSets() override;

private:
    TOrvAppIniFileStorage *iniStorage_ = nullptr;
    QPointer<TClsLoginServer> serverForm_;
    bool firstAttempt_ = true;
    bool stopped_ = false;
};

// The one instance, owned by the application; "OrvAppDataModule Singleton is still
// initializing" when asked for while it is being made.
TOrvAppDataModule *AppDataModuleInstance();
// Frees the instance (tests).
void ResetAppDataModuleInstance();

} // namespace tarvix
