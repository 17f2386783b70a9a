#pragma once
// The files the loader carries and the rules by which it writes them into the program folder,
// in the order in which they are examined.

#include <QString>
#include <span>

namespace tarvix::loader {

enum class TResourceType { DllFile = 1, ExeFile = 2 };

// 0: write when missing or older; 1: only when missing; 2: only when present and older.
enum class TWriteMode { MissingOrOlder = 0, OnlyMissing = 1, OnlyReplace = 2 };

struct TCarriedFile {
    const char *Resource; // payload resource name (matched without regard to case)
    TResourceType Type;
    const char *SubFolder; // below the program folder; empty for the folder itself
    const char *FileName;
    TWriteMode Mode;
    bool RegistersRecbridge; // the channel library: its path is recorded for the user
};

std::span<const TCarriedFile> CarriedFiles();

// Whether a file is written: `expected` and `present` are padded version texts, compared
// character by character (numerically while every number stays below 100000).
bool ShouldWrite(TWriteMode mode, bool exists, const QString &expected, const QString &present);

} // namespace tarvix::loader
