#pragma once
// One call of an importer library's export, seen from inside the library: the host's options,
// log and result rows behind the C interface of plugins/include/tarvix_import_plugin.h.
//
//     int32_t ImportaAlgo_Movimento(const TarvixImportCall *call)
//     {
//         return tarvix::plugin::RunExport(call, [](const tarvix::plugin::TPluginCall &c) { ... });
//     }
//
// RunExport is the boundary: no exception leaves it; a failure comes back as 1 with its
// Portuguese message in the host's ErrorText.

#include <cstdint>
#include <functional>

#include <QList>
#include <QPair>
#include <QString>

#include "plugins/include/tarvix_import_plugin.h"
#include "registry/core/movement_import.h"

namespace tarvix::plugin {

class TPluginCall {
public:
    explicit TPluginCall(const TarvixImportCall &call) : call_(call) {}

    int UsuarioID() const { return call_.UsuarioID; }
    int ModuloID() const { return call_.ModuloID; }
    // The host's option of that name (exact), empty when it passed none.
    QString Option(const QString &name) const;
    bool HasOption(const QString &name) const;
    // The start record, its texts copied.
    TInfoImportMov Info() const;

    void LogClear() const;
    void LogLine(const QString &line) const;
    // Whether the host wants result rows (client rows or imported taxes).
    bool WantsRows() const { return call_.ResultRow != nullptr; }
    // One row of named values; nothing when the host wants none.
    void ResultRow(const QList<QPair<QString, QString>> &columns) const;

private:
    const TarvixImportCall &call_;
};

// Runs `body` for the call; 0 when it returned, 1 when it raised (the message in ErrorText,
// cut to its size on a character boundary), 2 when the call itself is unusable.
int32_t RunExport(const TarvixImportCall *call, const std::function<void(const TPluginCall &)> &body);

} // namespace tarvix::plugin
