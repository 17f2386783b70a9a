/*
 * Stores files behind an executable and gets them back. The carrier holds the stub, the files'
 * contents end to end, a JSON index and a fixed trailer that tells where the index lies.
 * WritePayload builds this layout from front to back. Read starts from the trailer and loads only
 * the index, Find picks an entry, and CopyTo reopens the carrier to stream that entry's bytes and
 * check their digest.
 */
#include "loader/core/payload.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace tarvix::loader {

namespace {

// Exactly 16 characters, the length that kTrailerSize counts for it.
const QByteArray kTrailerMagic = QByteArrayLiteral("TARVIX-CARRIED01");
// Index offset, index length and marker: 32 bytes, with the marker starting at byte 16.
constexpr qint64 kTrailerSize = 8 + 8 + 16;
constexpr qint64 kChunk = 1 << 20;

// Lowest byte first, whatever the machine's own order: 258 becomes 02 01 and six zero bytes.
// GetU64 reads the same order.
void PutU64(QByteArray &out, quint64 value)
{
    for (int i = 0; i < 8; ++i)
        out.append(char((value >> (8 * i)) & 0xff));
}

quint64 GetU64(const QByteArray &bytes, int at)
{
    // The cast to quint8 matters where char is signed: byte 0xff would otherwise widen to a
    // negative number and set all the higher bits. The caller must supply eight bytes from `at`.
    quint64 value = 0;
    for (int i = 0; i < 8; ++i)
        value |= quint64(quint8(bytes[at + i])) << (8 * i);
    return value;
}

[[noreturn]] void Damaged(const QString &file, const QString &why)
{
    throw EPayloadDamaged(QStringLiteral("Os arquivos embutidos em \"%1\" estão danificados: %2").arg(file, why));
}

// Appends the whole of `in` to `out`, feeding the digest; returns the bytes copied.
qint64 AppendFile(QFile &in, QIODevice &out, QCryptographicHash &digest)
{
    // An empty chunk means either the end of the file or a read failure, so the error state is
    // checked after the loop.
    qint64 total = 0;
    while (true) {
        const QByteArray chunk = in.read(kChunk);
        if (chunk.isEmpty())
            break;
        digest.addData(chunk);
        if (out.write(chunk) != chunk.size())
            throw EPayloadError(QStringLiteral("Falha ao gravar: %1").arg(out.errorString()));
        total += chunk.size();
    }
    if (in.error() != QFileDevice::NoError)
        throw EPayloadError(QStringLiteral("Falha ao ler \"%1\": %2").arg(in.fileName(), in.errorString()));
    return total;
}

} // namespace

TPayload TPayload::Read(const QString &carrierFile)
{
    TPayload payload;
    payload.carrierFile_ = carrierFile;
    QFile file(carrierFile);
    if (!file.open(QIODevice::ReadOnly))
        throw EPayloadError(QStringLiteral("Não foi possível ler \"%1\": %2").arg(carrierFile, file.errorString()));
    const qint64 size = file.size();
    // A file shorter than the trailer would give a negative seek position.
    if (size < kTrailerSize || !file.seek(size - kTrailerSize))
        Damaged(carrierFile, QStringLiteral("não há índice"));
    const QByteArray trailer = file.read(kTrailerSize);
    // An executable with nothing appended normally fails here, because its last 16 bytes are not
    // the marker.
    if (trailer.size() != kTrailerSize || trailer.mid(16) != kTrailerMagic)
        Damaged(carrierFile, QStringLiteral("não há índice"));
    const quint64 indexOffset = GetU64(trailer, 0), indexLength = GetU64(trailer, 8);
    if (indexLength > quint64(size) || indexOffset > quint64(size - kTrailerSize) - indexLength ||
        !file.seek(qint64(indexOffset)))
        Damaged(carrierFile, QStringLiteral("índice fora do arquivo"));
    const QByteArray index = file.read(qint64(indexLength));
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(index, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        Damaged(carrierFile, QStringLiteral("índice ilegível"));
    for (const QJsonValue &value : doc.array()) {
        const QJsonObject item = value.toObject();
        TPayloadEntry entry;
        entry.Resource = item.value(QStringLiteral("resource")).toString();
        const QJsonArray version = item.value(QStringLiteral("version")).toArray();
        // The bound keeps a longer array from running past the four version parts. An array of any
        // other length is rejected below.
        for (int n = 0; n < 4 && n < version.size(); ++n)
            entry.Version[n] = quint16(version.at(n).toInt());
        // A missing or non-numeric field becomes -1, which the check below refuses, instead of
        // passing as a valid 0.
        entry.Offset = qint64(item.value(QStringLiteral("offset")).toDouble(-1));
        entry.Length = qint64(item.value(QStringLiteral("length")).toDouble(-1));
        entry.Sha256 = QByteArray::fromHex(item.value(QStringLiteral("sha256")).toString().toLatin1());
        // Contents lie before the index: with the index at 1000, an entry at 900 can be 100 bytes
        // long but not 101. The digest must decode to the 32 bytes of a SHA-256. One bad entry
        // rejects the whole payload.
        if (entry.Resource.isEmpty() || version.size() != 4 || entry.Offset < 0 || entry.Length < 0 ||
            entry.Offset + entry.Length > qint64(indexOffset) || entry.Sha256.size() != 32)
            Damaged(carrierFile, QStringLiteral("entrada inválida \"%1\"").arg(entry.Resource));
        payload.entries_.push_back(entry);
    }
    return payload;
}

// The pointer leads into this payload's own list, so it must not outlive the payload. If a name
// occurs twice, the first entry wins.
const TPayloadEntry *TPayload::Find(const QString &resource) const
{
    for (const TPayloadEntry &entry : entries_)
        if (entry.Resource.compare(resource, Qt::CaseInsensitive) == 0)
            return &entry;
    return nullptr;
}

// The digest is known only after the last byte, so `out` may already hold the full contents when
// this throws. The caller must discard them then, as WriteFileAtomically does with its temporary
// file.
void TPayload::CopyTo(const TPayloadEntry &entry, QIODevice &out) const
{
    QFile file(carrierFile_);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(entry.Offset))
        throw EPayloadError(QStringLiteral("Não foi possível ler \"%1\": %2").arg(carrierFile_, file.errorString()));
    QCryptographicHash digest(QCryptographicHash::Sha256);
    qint64 left = entry.Length;
    while (left > 0) {
        // The limit keeps the last read from running into the next entry: 2.5 MiB is read as 1, 1
        // and 0.5 MiB. An empty read while bytes are still due means the carrier ends too early.
        const QByteArray chunk = file.read(std::min(left, kChunk));
        if (chunk.isEmpty())
            Damaged(carrierFile_, QStringLiteral("\"%1\" está incompleto").arg(entry.Resource));
        digest.addData(chunk);
        if (out.write(chunk) != chunk.size())
            throw EPayloadError(out.errorString());
        left -= chunk.size();
    }
    if (digest.result() != entry.Sha256)
        Damaged(carrierFile_, QStringLiteral("\"%1\" não confere com o seu resumo").arg(entry.Resource));
}

void WritePayload(const QString &stub, const std::vector<TPayloadSource> &sources, const QString &outFile)
{
    // The output gets its real name only at commit, so an exception before that leaves an existing
    // file untouched.
    QSaveFile out(outFile);
    if (!out.open(QIODevice::WriteOnly))
        throw EPayloadError(QStringLiteral("Não foi possível criar \"%1\": %2").arg(outFile, out.errorString()));
    QFile stubFile(stub);
    if (!stubFile.open(QIODevice::ReadOnly))
        throw EPayloadError(QStringLiteral("Não foi possível ler \"%1\": %2").arg(stub, stubFile.errorString()));
    // AppendFile needs a digest, but the stub has no index entry to hold one.
    QCryptographicHash ignored(QCryptographicHash::Sha256);
    // Offsets count from the start of the carrier. With a stub of 1000 bytes and a first file of
    // 300, the files start at 1000 and 1300.
    qint64 offset = AppendFile(stubFile, out, ignored);
    QJsonArray index;
    for (const TPayloadSource &source : sources) {
        QFile in(source.FileName);
        if (!in.open(QIODevice::ReadOnly))
            throw EPayloadError(
                QStringLiteral("Não foi possível ler \"%1\": %2").arg(source.FileName, in.errorString()));
        QCryptographicHash digest(QCryptographicHash::Sha256);
        const qint64 length = AppendFile(in, out, digest);
        // This is the version the loader later compares with the one of the installed file.
        const TFileVersion version = ReadFileVersion(source.FileName);
        QJsonObject item;
        item.insert(QStringLiteral("resource"), source.Resource);
        item.insert(QStringLiteral("file"), QFileInfo(source.FileName).fileName());
        item.insert(QStringLiteral("version"), QJsonArray{version[0], version[1], version[2], version[3]});
        // JSON numbers are doubles, which hold whole numbers exactly up to 2 to the power 53.
        item.insert(QStringLiteral("offset"), double(offset));
        item.insert(QStringLiteral("length"), double(length));
        item.insert(QStringLiteral("sha256"), QString::fromLatin1(digest.result().toHex()));
        index.append(item);
        offset += length;
    }
    const QByteArray indexBytes = QJsonDocument(index).toJson(QJsonDocument::Compact);
    QByteArray trailer;
    // After the loop, offset is the end of the last file, which is where the index begins.
    PutU64(trailer, quint64(offset));
    PutU64(trailer, quint64(indexBytes.size()));
    trailer += kTrailerMagic;
    if (out.write(indexBytes) != indexBytes.size() || out.write(trailer) != trailer.size())
        throw EPayloadError(QStringLiteral("Falha ao gravar \"%1\": %2").arg(outFile, out.errorString()));
    if (!out.commit())
        throw EPayloadError(QStringLiteral("Falha ao gravar \"%1\": %2").arg(outFile, out.errorString()));
    // Gives the finished carrier mode 0755 so that it can be started. This follows the commit
    // because the file has its final name only then.
    QFile::setPermissions(outFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                       QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                       QFileDevice::ExeOther);
}

} // namespace tarvix::loader
