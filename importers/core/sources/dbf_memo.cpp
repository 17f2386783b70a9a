/*
 * Reads memo texts, by block number, from the file that accompanies a DBF table. The constructor
 * opens the file and takes the block size from the header, whose layout depends on the kind. Read
 * turns a block number into a file offset, then finds the end of the text by a terminator for
 * DBase3 or by a stored length for the others. Texts are returned as raw bytes, still in the
 * table's code page. Inconsistent data ends in Damaged, which throws.
 */
#include "importers/core/sources/dbf_memo.h"

#include <QFileInfo>

#include "platform/core/exceptions.h"

namespace tarvix {

namespace {

constexpr qint64 kMaxMemoSize = 64 * 1024 * 1024;

quint32 BigEndian32(const char *p)
{
    // Read as unsigned, because a plain char of 0x80 or more may be negative and would spread its
    // sign into the higher bits.
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    return (quint32(u[0]) << 24) | (quint32(u[1]) << 16) | (quint32(u[2]) << 8) | quint32(u[3]);
}

quint32 LittleEndian32(const char *p)
{
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    return quint32(u[0]) | (quint32(u[1]) << 8) | (quint32(u[2]) << 16) | (quint32(u[3]) << 24);
}

} // namespace

TDbfMemoFile::TDbfMemoFile(const QString &path, Kind kind) : file_(path), kind_(kind)
{
    if (!file_.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Não foi possível abrir o arquivo de memorandos \"%1\": sem permissão de "
                                       "leitura ou em uso por outro programa.")
                            .arg(QFileInfo(path).fileName()));
    const QByteArray header = file_.read(512);
    if (kind_ == Kind::FoxPro) {
        if (header.size() < 8)
            Damaged(QStringLiteral("cabeçalho incompleto"));
        // Big-endian here, unlike the dBASE IV field below: bytes 00 40 give 64.
        blockSize_ = (quint32(quint8(header[6])) << 8) | quint8(header[7]);
        if (blockSize_ == 0)
            blockSize_ = 64; // FoxPro's default block size
    } else if (kind_ == Kind::DBase4) {
        if (header.size() < 22)
            Damaged(QStringLiteral("cabeçalho incompleto"));
        blockSize_ = quint32(quint8(header[20])) | (quint32(quint8(header[21])) << 8);
        if (blockSize_ < 64)
            blockSize_ = 512;
    }
}

// Never returns; callers rely on this and go on without a return of their own.
void TDbfMemoFile::Damaged(const QString &why) const
{
    throw Exception(QStringLiteral("O arquivo de memorandos \"%1\" está danificado (%2).")
                        .arg(QFileInfo(file_.fileName()).fileName(), why));
}

QByteArray TDbfMemoFile::Read(quint32 block)
{
    // Block 0 holds the file header, so as a reference it means there is no memo.
    if (block == 0)
        return {};
    // Widened before multiplying: block 10000000 of 512 bytes lies at 5120000000, beyond 32 bits.
    const qint64 at = qint64(block) * blockSize_;
    if (at >= file_.size() || !file_.seek(at))
        Damaged(QStringLiteral("o bloco %1 está fora do arquivo").arg(block));
    // This kind stores no length: the text runs over as many blocks as needed up to the first 0x1A
    // byte.
    if (kind_ == Kind::DBase3) {
        QByteArray text;
        while (text.size() < kMaxMemoSize) {
            const QByteArray chunk = file_.read(512);
            if (chunk.isEmpty())
                break;
            const int end = chunk.indexOf('\x1A');
            if (end >= 0) {
                text += chunk.left(end);
                return text;
            }
            text += chunk;
        }
        // Reached when the file ends or the size limit is met before a terminator.
        Damaged(QStringLiteral("o memorando do bloco %1 não termina").arg(block));
    }
    const QByteArray head = file_.read(8);
    if (head.size() < 8)
        Damaged(QStringLiteral("o bloco %1 está incompleto").arg(block));
    qint64 length;
    if (kind_ == Kind::FoxPro) {
        // The length follows a four-byte field that is not examined, and counts the text alone.
        length = BigEndian32(head.constData() + 4);
    } else {
        if (quint8(head[0]) != 0xFF || quint8(head[1]) != 0xFF)
            Damaged(QStringLiteral("o bloco %1 não começa um memorando").arg(block));
        // The length counts the block's own 8-byte header.
        length = qint64(LittleEndian32(head.constData() + 4)) - 8;
    }
    // Checked before reading, so a corrupt length cannot cause a huge allocation. A dBASE IV
    // length of 5 arrives here as -3 and is refused; a memo ending exactly at the end of the file
    // is accepted.
    if (length < 0 || length > kMaxMemoSize || at + 8 + length > file_.size())
        Damaged(QStringLiteral("o memorando do bloco %1 ultrapassa o fim do arquivo").arg(block));
    return file_.read(length);
}

} // namespace tarvix
