#pragma once
// Where libRecbridge.so is registered for the current user: the value "RECBRIDGE.DLL" of the
// key "\Software\Dravemont\Servers" holds the library's absolute path. The loader records it
// after writing or finding the library; the importers load the channel library from there.

#include <QString>

namespace tarvix {

// The recorded path, empty when none is recorded or the key cannot be opened.
QString RegisteredRecbridgePath();
// Records the path exactly as given; raises ERegistryException when it cannot be written.
void RecordRecbridgePath(const QString &path);

} // namespace tarvix
