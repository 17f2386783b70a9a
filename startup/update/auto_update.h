#pragma once
// The update check: once per start the main window asks the maker's update service, on a
// low-priority thread, whether a newer version of this program exists. When one does and the
// updater "Auto.exe" is in the program folder, the user is asked; on Yes the updater starts and
// the program ends so that the updater can replace its files.
//
// The service replies with an XML list: under the root one element per program, each with the
// children "codigo" (module number), "versao" ("a.b.c.d") and "executavel" (the program's
// file name in the installation folder).

#include <atomic>
#include <functional>
#include <memory>

#include <QString>
#include <QThread>

#include "framework/http/http_client.h"

class QWidget;

namespace tarvix {

inline const QString kUpdaterFileName = QStringLiteral("Auto.exe");

// One entry of the update list.
struct TUpdateListItem {
    int Codigo = 0;
    QString Versao;
    QString Executavel;
};
// The list's entries in document order; raises EOrvException when the reply is not XML.
QList<TUpdateListItem> ParseUpdateList(const QByteArray &reply);

// The update address: base + "/autoupdate/autoupdate.php?date=" + yyyymmddhhnnss.
QString UpdateAddressFor(const QString &serviceBase, const QDateTime &when);

class TCmAutoUpdateWarning {
public:
    TCmAutoUpdateWarning();

    QString UpdateAddress;
    int Module = 8;
    THttpProxySettings Proxy;
    // Success of the last request.
    bool Success = false;
    // The caller's update-started flag.
    std::shared_ptr<std::atomic<bool>> UpdateStarted;
    // The folder of "Auto.exe" and of the programs in the list, with a trailing "/".
    QString ProgramFolder;
    // Starts the updater; ExecutarComoAdmin by default. True once started.
    std::function<bool(const QString &updater)> StartUpdater;

    void CheckForUpdate();
    // True when the file exists in the program folder and its version is older than `version`.
    bool IsUpdateNewer(const QString &fileName, const QString &version) const;

    // The connect time-out of the request.
    static constexpr int kConnectTimeoutMs = 180;
};

// The update thread: runs the caller's work at low priority and frees itself when done. Its
// end handler runs on the user-interface thread: when the update-started flag is set, the
// program is told to end.
class TThreadAutoUpdate : public QThread {
    Q_OBJECT
public:
    // Starts the thread. `terminate` ends the program (QCoreApplication::exit when empty).
    // The flag is shared so that the thread may outlive the window that started it; the work
    // must not touch that window either.
    TThreadAutoUpdate(std::shared_ptr<std::atomic<bool>> updateStarted, std::function<void()> work,
                      std::function<void()> terminate = {});

signals:
    // On the user-interface thread, after the end handler.
    void Done();

protected:
    void run() override;

private:
    void Finished();

    std::shared_ptr<std::atomic<bool>> updateStarted_;
    std::function<void()> work_;
    std::function<void()> terminate_;
};

} // namespace tarvix
