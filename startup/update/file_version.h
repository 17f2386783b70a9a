#pragma once
// Versions of program files and their comparison.
//
// A file's version is its fixed version block: the Windows VS_FIXEDFILEINFO record (signature
// 0xFEEF04BD, structure version 1.0, then the file version as two 32-bit words), found by
// scanning the file. Windows programs carry it in their resources; the programs built here carry
// the same block (see ProgramVersionBlock), so one reader serves both.

#include <optional>

#include <QByteArray>
#include <QString>

namespace tarvix {

struct TFileVersion {
    int Major = 0, Minor = 0, Release = 0, Build = 0;
    // "a.b.c.d"
    QString ToString() const;
};

// The version of the file, or nothing when it is missing, unreadable or carries no block.
std::optional<TFileVersion> ReadFileVersion(const QString &fileName);

// The fixed version block for a version, as a program file carries it (also used by tests to
// write fixture programs).
QByteArray FixedVersionBlock(const TFileVersion &version);
// This program's own block, kept in the binary so that the update check can read it back.
const char *ProgramVersionBlock();
// This program's own version, as built.
TFileVersion ProgramVersion();

// "a.b.c.d" split into four integers (DividirVersao): three times, while the text holds a ".",
// the part before it is read (0 when not a number) and removed with the "."; a part with no "."
// left is 0 and the text stays; what remains is the fourth part. So "1.5" gives 1, 0, 0, 5.
TFileVersion DividirVersao(const QString &version);
// The fixed-width text "%4.4d.%4.4d.%4.4d.%4.4d" that versions are compared by.
QString FixedWidthVersion(const QString &version);
// True when `version` is older than `required` (its fixed-width text is less).
bool IsVersionOlder(const QString &version, const QString &required);

} // namespace tarvix
