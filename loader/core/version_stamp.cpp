#include "loader/core/version_stamp.h"

#include <QFile>

#include <cstring>

#include "loader/core/version_stamp_layout.h"

namespace tarvix::loader {

namespace {

// One section header, whatever the ELF class: only what the search needs.
struct ElfSection {
    quint32 name = 0;
    quint64 offset = 0;
    quint64 size = 0;
};

template <class T>
bool ReadLE(const QByteArray &bytes, qint64 at, T &out)
{
    // Bytes are put together lowest first, whatever the machine's own order: 0x34 0x12 gives
    // 0x1234. `out` stays untouched when the value would run past the end.
    if (at < 0 || at + qint64(sizeof(T)) > bytes.size())
        return false;
    T value = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
        value |= T(quint8(bytes[int(at + i)])) << (8 * i);
    out = value;
    return true;
}

bool ReadAt(QFile &file, quint64 offset, quint64 size, QByteArray &out)
{
    // Sizes come from the file itself, so a block above 16 MiB (1 << 24 bytes) is refused before
    // memory is taken for it. A short read also counts as failure.
    if (size > (1u << 24) || !file.seek(qint64(offset)))
        return false;
    out = file.read(qint64(size));
    return quint64(out.size()) == size;
}

bool ReadSectionHeader(QFile &file, bool is64, quint64 tableOffset, quint16 entrySize, quint16 index,
                       ElfSection &out)
{
    QByteArray entry;
    // Entries lie `entrySize` bytes apart, which may be more than the fields read here need.
    if (!ReadAt(file, tableOffset + quint64(entrySize) * index, entrySize, entry))
        return false;
    if (is64) {
        return ReadLE(entry, 0, out.name) && ReadLE(entry, 24, out.offset) && ReadLE(entry, 32, out.size);
    }
    quint32 offset = 0, size = 0;
    if (!ReadLE(entry, 0, out.name) || !ReadLE(entry, 16, offset) || !ReadLE(entry, 20, size))
        return false;
    out.offset = offset;
    out.size = size;
    return true;
}

bool FindStamp(QFile &file, TFileVersion &version)
{
    const QByteArray ident = file.read(64);
    // A 32-bit ELF header has 52 bytes and a 64-bit one 64; a 64-bit file cut between the two
    // fails later in ReadLE. The literal is split because "\x7fE" would be read as one longer hex
    // escape.
    if (ident.size() < 52 || !ident.startsWith("\x7f" "ELF") || ident[5] != 1 /* little-endian */)
        return false;
    const bool is64 = ident[4] == 2;
    quint64 tableOffset = 0;
    quint16 entrySize = 0, count = 0, namesIndex = 0;
    if (is64) {
        if (!ReadLE(ident, 40, tableOffset) || !ReadLE(ident, 58, entrySize) || !ReadLE(ident, 60, count) ||
            !ReadLE(ident, 62, namesIndex))
            return false;
    } else {
        quint32 offset32 = 0;
        if (!ReadLE(ident, 32, offset32) || !ReadLE(ident, 46, entrySize) || !ReadLE(ident, 48, count) ||
            !ReadLE(ident, 50, namesIndex))
            return false;
        tableOffset = offset32;
    }
    // An index below `count` also rules out a file with no sections.
    if (entrySize < (is64 ? 64 : 40) || namesIndex >= count)
        return false;
    ElfSection names;
    QByteArray nameTable;
    if (!ReadSectionHeader(file, is64, tableOffset, entrySize, namesIndex, names) ||
        !ReadAt(file, names.offset, names.size, nameTable))
        return false;
    const QByteArray wanted = TARVIX_VERSION_STAMP_SECTION;
    for (quint16 i = 0; i < count; ++i) {
        ElfSection section;
        if (!ReadSectionHeader(file, is64, tableOffset, entrySize, i, section))
            return false;
        // A name offset past the table skips that section only. Inside the table, the NUL that
        // QByteArray keeps after its data stops the comparison.
        if (section.name >= quint32(nameTable.size()))
            continue;
        if (qstrcmp(nameTable.constData() + section.name, wanted.constData()) != 0)
            continue;
        QByteArray stamp;
        if (section.size < sizeof(tarvix_version_stamp) ||
            !ReadAt(file, section.offset, sizeof(tarvix_version_stamp), stamp))
            return false;
        // The size of the magic is 8 with its NUL, so the four numbers start at byte 8, two bytes
        // each.
        if (std::memcmp(stamp.constData(), TARVIX_VERSION_STAMP_MAGIC, sizeof(TARVIX_VERSION_STAMP_MAGIC)) != 0)
            return false;
        for (int n = 0; n < 4; ++n)
            if (!ReadLE(stamp, 8 + 2 * n, version[n]))
                return false;
        return true;
    }
    return false;
}

} // namespace

TFileVersion ReadFileVersion(const QString &fileName)
{
    TFileVersion version{0, 0, 0, 0};
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return version;
    if (!FindStamp(file, version))
        version = {0, 0, 0, 0};
    return version;
}

QString FormatVersion(const TFileVersion &version, bool padded)
{
    QString text;
    for (int n = 0; n < 4; ++n) {
        if (n > 0)
            text += QLatin1Char('.');
        text += padded ? QStringLiteral("%1").arg(version[n], 5, 10, QLatin1Char('0')) : QString::number(version[n]);
    }
    return text;
}

QString FileVersionText(const QString &fileName, bool padded)
{
    return FormatVersion(ReadFileVersion(fileName), padded);
}

} // namespace tarvix::loader
