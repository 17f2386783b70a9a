#pragma once
// What the Windows loader did with the COM server, done for libRecbridge.so: the library is
// loaded to check that it is the channel library (it exports the factory function), and only
// then is its path recorded for the current user (framework/library/recbridge_registration.h).

#include <QString>

namespace tarvix::loader {

// Whether the recorded path is exactly `path`.
bool ServidorCOMRegistrado(const QString &path);

// Loads `path`; when it cannot be loaded or lacks the factory, nothing is recorded and nothing
// is shown (the next start tries again). A failure to record shows
// "Não foi possível registrar "<path>" no sistema". True when the path was recorded.
bool RegistrarServidorCOM(const QString &path);

} // namespace tarvix::loader
