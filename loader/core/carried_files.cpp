#include "loader/core/carried_files.h"

namespace tarvix::loader {

namespace {
// Plug-in libraries live where the main program loads them by absolute path: beside it, and the
// PostgreSQL importer library in "LibPostGreSQL/" below it.
constexpr TCarriedFile kCarriedFiles[] = {
    {"TARVIXCORE_dll", TResourceType::ExeFile, "", "TarvixCore", TWriteMode::MissingOrOlder, false},
    {"IMPORDEX_DLL", TResourceType::DllFile, "", "libImpordex.so", TWriteMode::MissingOrOlder, false},
    {"RECBRIDGE_DLL", TResourceType::DllFile, "", "libRecbridge.so", TWriteMode::MissingOrOlder, true},
    {"VENDREL_DLL", TResourceType::DllFile, "LibPostGreSQL", "libVendrel.so", TWriteMode::MissingOrOlder, false},
};
} // namespace

std::span<const TCarriedFile> CarriedFiles() { return kCarriedFiles; }

bool ShouldWrite(TWriteMode mode, bool exists, const QString &expected, const QString &present)
{
    if (exists)
        return mode != TWriteMode::OnlyMissing && expected.compare(present, Qt::CaseSensitive) > 0;
    return mode != TWriteMode::OnlyReplace;
}

} // namespace tarvix::loader
