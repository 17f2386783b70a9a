#include "startup/update/file_version.h"

#include <cstring>

#include <QFile>
#include <QtEndian>

namespace tarvix {

namespace {

constexpr quint32 kSignature = 0xFEEF04BDu;
constexpr quint32 kStructVersion = 0x00010000u;
constexpr int kBlockSize = 52; // VS_FIXEDFILEINFO: thirteen 32-bit words

QByteArray MakeBlock(quint32 ms, quint32 ls)
{
    QByteArray block(kBlockSize, '\0');
    auto put = [&block](int word, quint32 value) { qToLittleEndian(value, block.data() + 4 * word); };
    put(0, kSignature);
    put(1, kStructVersion);
    put(2, ms); // file version
    put(3, ls);
    put(4, ms); // product version
    put(5, ls);
    put(6, 0x3F); // flags mask
    put(8, 0x00040004u); // VOS_NT_WINDOWS32
    put(9, 1);           // VFT_APP
    return block;
}

// The search pattern is assembled at run time so that this code does not carry it as one
// constant that a scan of this very program would find before the real block.
QByteArray SearchPattern()
{
    static volatile quint8 mask = 0x5A;
    QByteArray pattern(8, '\0');
    const quint8 masked[8] = {0xBD ^ 0x5A, 0x04 ^ 0x5A, 0xEF ^ 0x5A, 0xFE ^ 0x5A,
                              0x00 ^ 0x5A, 0x00 ^ 0x5A, 0x01 ^ 0x5A, 0x00 ^ 0x5A};
    for (int i = 0; i < 8; ++i)
        pattern[i] = char(masked[i] ^ mask);
    return pattern;
}

} // namespace

// The block that the program files built here carry, like the version resource of a Windows
// program. `used` keeps it even though nothing but a scan of the file reads it.
__attribute__((used)) static const unsigned char kProgramBlock[kBlockSize] = {
    0xBD, 0x04, 0xEF, 0xFE, 0x00, 0x00, 0x01, 0x00,
    // file version MS (minor, major) and LS (build, release), little-endian 16-bit halves
    TARVIX_VERSION_MINOR & 0xFF, (TARVIX_VERSION_MINOR >> 8) & 0xFF,
    TARVIX_VERSION_MAJOR & 0xFF, (TARVIX_VERSION_MAJOR >> 8) & 0xFF,
    TARVIX_VERSION_BUILD & 0xFF, (TARVIX_VERSION_BUILD >> 8) & 0xFF,
    TARVIX_VERSION_PATCH & 0xFF, (TARVIX_VERSION_PATCH >> 8) & 0xFF,
    TARVIX_VERSION_MINOR & 0xFF, (TARVIX_VERSION_MINOR >> 8) & 0xFF,
    TARVIX_VERSION_MAJOR & 0xFF, (TARVIX_VERSION_MAJOR >> 8) & 0xFF,
    TARVIX_VERSION_BUILD & 0xFF, (TARVIX_VERSION_BUILD >> 8) & 0xFF,
    TARVIX_VERSION_PATCH & 0xFF, (TARVIX_VERSION_PATCH >> 8) & 0xFF,
    0x3F, 0, 0, 0, 0, 0, 0, 0, 0x04, 0, 0x04, 0, 0x01, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

const char *ProgramVersionBlock() { return reinterpret_cast<const char *>(kProgramBlock); }

TFileVersion ProgramVersion()
{
    return TFileVersion{TARVIX_VERSION_MAJOR, TARVIX_VERSION_MINOR, TARVIX_VERSION_PATCH, TARVIX_VERSION_BUILD};
}

QString TFileVersion::ToString() const
{
    return QStringLiteral("%1.%2.%3.%4").arg(Major).arg(Minor).arg(Release).arg(Build);
}

QByteArray FixedVersionBlock(const TFileVersion &v)
{
    return MakeBlock((quint32(quint16(v.Major)) << 16) | quint16(v.Minor),
                     (quint32(quint16(v.Release)) << 16) | quint16(v.Build));
}

std::optional<TFileVersion> ReadFileVersion(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const qint64 size = file.size();
    if (size < kBlockSize)
        return std::nullopt;
    const uchar *data = file.map(0, size);
    QByteArray copy;
    if (!data) { // not mappable (a pipe, a special file): read it instead
        copy = file.readAll();
        data = reinterpret_cast<const uchar *>(copy.constData());
    }
    const QByteArray pattern = SearchPattern();
    const QByteArrayView haystack(reinterpret_cast<const char *>(data), size);
    for (qsizetype at = haystack.indexOf(pattern); at >= 0; at = haystack.indexOf(pattern, at + 1)) {
        // The record sits on a 32-bit boundary of its resource.
        if (at % 4 != 0 || at + kBlockSize > size)
            continue;
        const quint32 ms = qFromLittleEndian<quint32>(data + at + 8);
        const quint32 ls = qFromLittleEndian<quint32>(data + at + 12);
        TFileVersion v;
        v.Major = int(ms >> 16);
        v.Minor = int(ms & 0xFFFF);
        v.Release = int(ls >> 16);
        v.Build = int(ls & 0xFFFF);
        return v;
    }
    return std::nullopt;
}

TFileVersion DividirVersao(const QString &version)
{
    QString text = version;
    int parts[3] = {0, 0, 0};
    for (int &part : parts) {
        const qsizetype dot = text.indexOf(QLatin1Char('.'));
        if (dot < 0)
            continue;
        bool ok = false;
        const int value = text.left(dot).trimmed().toInt(&ok);
        part = ok ? value : 0;
        text.remove(0, dot + 1);
    }
    bool ok = false;
    const int last = text.trimmed().toInt(&ok);
    return TFileVersion{parts[0], parts[1], parts[2], ok ? last : 0};
}

QString FixedWidthVersion(const QString &version)
{
    const TFileVersion v = DividirVersao(version);
    return QString::asprintf("%4.4d.%4.4d.%4.4d.%4.4d", v.Major, v.Minor, v.Release, v.Build);
}

bool IsVersionOlder(const QString &version, const QString &required)
{
    return FixedWidthVersion(version) < FixedWidthVersion(required);
}

} // namespace tarvix
