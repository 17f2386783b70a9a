#pragma once
// One start of the loader: each carried file is examined in table order and written when due,
// then the main program is started with the loader's arguments and the loader ends.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

#include "loader/core/carried_files.h"
#include "loader/core/payload.h"
#include "loader/core/start_log.h"

namespace tarvix::loader {

// Starts `program` detached with `arguments`, in `workingFolder`; false when it could not start.
using TProgramStarter =
    std::function<bool(const QString &program, const QStringList &arguments, const QString &workingFolder)>;

struct TLoaderContext {
    TStartLogPlace Place; // program folder, loader file name, computer name
    std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };
    TProgramStarter Start;
    QString WorkingFolder; // the main program's; the loader's current folder
};

class TLoader {
public:
    TLoader(TLoaderContext context, TPayload payload);

    // Examines one file; false when the loader must end (the message was shown).
    bool ExtrairArquivo(const TCarriedFile &file);

    // The whole start: 0 when the main program was started, 1 when the loader stopped first.
    int Run(const QStringList &arguments);

    static const QString kMainProgram; // "TarvixCore"

private:
    void Log(const QString &text, const QString &fileName);
    // True when it tried the registration.
    bool AfterSave(const TCarriedFile &file, const QString &target);
    void AfterCheck(const TCarriedFile &file, const QString &target, bool registeredNow);

    TLoaderContext context_;
    TPayload payload_;
};

// The real start: QProcess::startDetached with the argument list as given.
bool StartDetached(const QString &program, const QStringList &arguments, const QString &workingFolder);

} // namespace tarvix::loader
