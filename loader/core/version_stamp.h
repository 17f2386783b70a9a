#pragma once
// File versions of the carried files: the four numbers of a binary's ".tarvix_version" stamp,
// and their text forms ("%u.%u.%u.%u", or padded "%5.5u.%5.5u.%5.5u.%5.5u").

#include <QString>
#include <array>
#include <cstdint>

namespace tarvix::loader {

using TFileVersion = std::array<std::uint16_t, 4>;

// The stamp of an ELF file (32 or 64 bits, little-endian); 0.0.0.0 when the file is missing,
// is not ELF, has no stamp or cannot be read.
TFileVersion ReadFileVersion(const QString &fileName);

QString FormatVersion(const TFileVersion &version, bool padded);
// FormatVersion of ReadFileVersion.
QString FileVersionText(const QString &fileName, bool padded);

} // namespace tarvix::loader
