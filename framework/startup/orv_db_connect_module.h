#pragma once
// Connecting the main database at start-up: the configured name, tried again through the
// failure handler (the server dialog) until it connects or the user gives up, with the
// schema check and upgrade before each connection. The windows reach it only through the
// events below, bound by the application data module.

#include <functional>

#include <QString>

#include "framework/data/cls_data_module.h"

namespace tarvix {

class TOrvIBDatabase;

class TOrvDBConnectModule : public TClsDataModule {
    Q_OBJECT
public:
    explicit TOrvDBConnectModule(QObject *owner = nullptr, bool autoSetup = true);

    // dbMain of the connection module.
    TOrvIBDatabase *MainDatabase() const;

    std::function<void()> OnBeforeConnect;
    std::function<void()> OnAfterConnect;
    // Asked after each failed attempt: may change the name; retry false ends the attempts.
    std::function<void(QString &databaseName, bool &retry)> OnConnectFailed;

    // Connects with DATABASENAME of "connection.ini", trying again through OnConnectFailed.
    bool ConnectWithRetry(QString &message);
    // Switches the main connection to `name` after the schema check; on success the name is
    // written to "connection.ini". Any error leaves the old connection as it was.
    bool ConnectDatabase(const QString &name, QString &message);
    // The schema check of the registered schema class on `name` (upgrading it if needed).
    bool RunSchemaCheck(const QString &name, QString &message);
    // Why the last ConnectDatabase failed, in words for the user; empty after a success.
    QString LastConnectFailure() const { return lastFailure_; }

private:
    QString lastFailure_;
};

// The one instance, without owner, made on first use; it lives until the process ends.
TOrvDBConnectModule *DBConnectModuleInstance();
// Frees the instance (tests).
void ResetDBConnectModuleInstance();

} // namespace tarvix
