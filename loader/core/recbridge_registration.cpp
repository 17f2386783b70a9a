/*
 * Compares the recorded path of the channel library with a given one, and records a new path only
 * once the library has been loaded and its factory found.
 */
#include "loader/core/recbridge_registration.h"

#include <QFile>

#include <dlfcn.h>

#include "framework/library/recbridge_registration.h"
#include "framework/ui/orvmessage.h"
#include "platform/core/exceptions.h"

namespace tarvix::loader {

bool ServidorCOMRegistrado(const QString &path)
{
    try {
        return RegisteredRecbridgePath() == path;
    } catch (const Exception &) {
        return false;
    }
}

bool RegistrarServidorCOM(const QString &path)
{
    // RTLD_NOW makes a library with unresolved functions fail here rather than at a later call,
    // and RTLD_LOCAL keeps its symbols out of later lookups.
    void *handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return false;
    bool recorded = false;
    if (::dlsym(handle, "Recbridge_Create")) {
        try {
            RecordRecbridgePath(path);
            recorded = true;
        } catch (const Exception &) {
            OrvMessageFmt(QStringLiteral("Não foi possível registrar \"%s\" no sistema"), {path}, mkWarning);
        }
    }
    ::dlclose(handle);
    return recorded;
}

} // namespace tarvix::loader
