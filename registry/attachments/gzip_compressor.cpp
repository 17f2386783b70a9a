/*
 * Packs and unpacks gzip data by pumping it through zlib in fixed chunks, between a Reader that
 * supplies input and a Sink that takes output. The two loops, deflateAll and inflateAll, know
 * nothing about where bytes come from, so the file methods and the in-memory methods share them
 * and differ only in the reader and sink they pass. File work goes through fileToFile, which puts
 * the destination in place only after the whole run has succeeded. Failures anywhere surface as
 * Exception, after the zlib state has been released.
 */
#include "registry/attachments/gzip_compressor.h"

#include <cstring>
#include <functional>

#include <QFile>
#include <QSaveFile>

#include <zlib.h>

#include "platform/core/exceptions.h"

namespace tarvix {
namespace {

constexpr qsizetype kChunk = 64 * 1024;

using Sink = std::function<void(const char *data, qsizetype size)>;
// Fills buffer; returns the bytes read, 0 at the end.
using Reader = std::function<qsizetype(char *buffer, qsizetype size)>;

// zlib may leave msg null, so the detail then carries only the code.
[[noreturn]] void raiseZlib(const QString &what, int code, const char *msg)
{
    throw Exception(what, QStringLiteral("zlib %1: %2").arg(code).arg(QString::fromLatin1(msg ? msg : "")));
}

int zlibStrategy(TGzipStrategy strategy)
{
    switch (strategy) {
    case TGzipStrategy::Filtered: return Z_FILTERED;
    case TGzipStrategy::HuffmanOnly: return Z_HUFFMAN_ONLY;
    case TGzipStrategy::Standard: break;
    }
    return Z_DEFAULT_STRATEGY;
}

// A Reader result of 0 is what switches to Z_FINISH, so a reader must not return 0 before its real
// end. Empty input still yields a complete gzip member with no content.
void deflateAll(int level, TGzipStrategy strategy, const Reader &read, const Sink &sink)
{
    const QString failure = QStringLiteral("Não foi possível compactar o arquivo.");
    z_stream zs;
    // Zeroed allocator fields make zlib use its own memory functions.
    std::memset(&zs, 0, sizeof zs);
    // 15 is the largest window (32 KB); adding 16 asks for a gzip wrapper instead of a zlib one.
    int rc = deflateInit2(&zs, level, Z_DEFLATED, 15 + 16, 8, zlibStrategy(strategy));
    if (rc != Z_OK)
        raiseZlib(failure, rc, zs.msg);
    // No name, comment or extra field; no time stamp, operating system unknown.
    gz_header header;
    // zlib keeps a pointer to this struct and reads it during deflate, so it must live as long as
    // the stream does.
    std::memset(&header, 0, sizeof header);
    header.os = 255;
    rc = deflateSetHeader(&zs, &header);
    if (rc != Z_OK) {
        deflateEnd(&zs);
        raiseZlib(failure, rc, zs.msg);
    }
    QByteArray in(kChunk, Qt::Uninitialized), out(kChunk, Qt::Uninitialized);
    try {
        int flush = Z_NO_FLUSH;
        do {
            const qsizetype got = read(in.data(), in.size());
            flush = got == 0 ? Z_FINISH : Z_NO_FLUSH;
            zs.next_in = reinterpret_cast<Bytef *>(in.data());
            zs.avail_in = uInt(got);
            // A full output buffer means deflate may hold more, so it runs again before new input
            // overwrites the old.
            do {
                zs.next_out = reinterpret_cast<Bytef *>(out.data());
                zs.avail_out = uInt(out.size());
                rc = deflate(&zs, flush);
                // Z_BUF_ERROR is let through: it only says there was nothing left to do, as when
                // the previous call filled the buffer exactly.
                if (rc == Z_STREAM_ERROR)
                    raiseZlib(failure, rc, zs.msg);
                sink(out.constData(), out.size() - qsizetype(zs.avail_out));
            } while (zs.avail_out == 0);
        } while (flush != Z_FINISH);
    } catch (...) {
        deflateEnd(&zs);
        throw;
    }
    deflateEnd(&zs);
}

// Accepts several gzip members in a row and joins their contents. Output reaches the sink before
// the member's checksum has been checked, so a caller must discard what it received when this
// raises.
void inflateAll(const Reader &read, const Sink &sink)
{
    const QString failure = QStringLiteral("O arquivo compactado está danificado e não pôde ser descompactado.");
    z_stream zs;
    std::memset(&zs, 0, sizeof zs);
    int rc = inflateInit2(&zs, 15 + 16);
    if (rc != Z_OK)
        raiseZlib(failure, rc, zs.msg);
    QByteArray in(kChunk, Qt::Uninitialized), out(kChunk, Qt::Uninitialized);
    bool ended = false;   // the last member was complete
    bool anyInput = false;
    bool pending = false; // the last call filled the output: more may come without input
    try {
        for (;;) {
            // New input is read only when the old is used up and no output waits. If one chunk
            // expands to 200 KB, three calls fill the 64 KB buffer and keep pending set; the
            // fourth gives 8 KB and clears it.
            if (zs.avail_in == 0 && !pending) {
                const qsizetype got = read(in.data(), in.size());
                if (got == 0)
                    break;
                anyInput = true;
                zs.next_in = reinterpret_cast<Bytef *>(in.data());
                zs.avail_in = uInt(got);
            }
            if (ended) {
                // Another member follows the one that ended.
                rc = inflateReset(&zs);
                if (rc != Z_OK)
                    raiseZlib(failure, rc, zs.msg);
                ended = false;
            }
            zs.next_out = reinterpret_cast<Bytef *>(out.data());
            zs.avail_out = uInt(out.size());
            rc = inflate(&zs, Z_NO_FLUSH);
            if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
                raiseZlib(failure, rc, zs.msg);
            sink(out.constData(), out.size() - qsizetype(zs.avail_out));
            pending = rc != Z_STREAM_END && zs.avail_out == 0;
            // Z_BUF_ERROR with no input left just means that more must be read; with input left,
            // inflate is stuck and the data is unusable.
            if (rc == Z_STREAM_END)
                ended = true;
            else if (rc == Z_BUF_ERROR && zs.avail_in != 0)
                raiseZlib(failure, rc, zs.msg);
        }
        // ended starts false, so empty input fails here just like a member cut short.
        if (!ended || !anyInput)
            raiseZlib(failure, Z_DATA_ERROR, "truncated");
    } catch (...) {
        inflateEnd(&zs);
        throw;
    }
    inflateEnd(&zs);
}

// The reader holds a reference to file, which must outlive it. A read error raises, since passing
// it on as 0 would look like a normal end.
Reader fileReader(QFile &file)
{
    return [&file](char *buffer, qsizetype size) {
        const qint64 got = file.read(buffer, size);
        if (got < 0)
            throw Exception(QStringLiteral("Não foi possível ler o arquivo \"%1\".").arg(file.fileName()),
                            file.errorString());
        return qsizetype(got);
    };
}

// The caller owns pos and must keep it and bytes alive. 100000 bytes are handed out as 65536,
// 34464 and then 0.
Reader bytesReader(const QByteArray &bytes, qsizetype &pos)
{
    return [&bytes, &pos](char *buffer, qsizetype size) {
        const qsizetype n = qMin(size, bytes.size() - pos);
        std::memcpy(buffer, bytes.constData() + pos, size_t(n));
        pos += n;
        return n;
    };
}

// Runs work from the file `from` into the file `to`, committed only when all went well.
void fileToFile(const QString &from, const QString &to, const std::function<void(const Reader &, const Sink &)> &work)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Não foi possível ler o arquivo \"%1\".").arg(from), in.errorString());
    // QSaveFile writes to a temporary file. If work throws, commit is never reached and an
    // existing destination stays as it was.
    QSaveFile out(to);
    if (!out.open(QIODevice::WriteOnly))
        throw Exception(QStringLiteral("Não foi possível gravar o arquivo \"%1\".").arg(to), out.errorString());
    const Sink sink = [&out, &to](const char *data, qsizetype size) {
        if (size > 0 && out.write(data, size) != size)
            throw Exception(QStringLiteral("Não foi possível gravar o arquivo \"%1\".").arg(to), out.errorString());
    };
    work(fileReader(in), sink);
    if (!out.commit())
        throw Exception(QStringLiteral("Não foi possível gravar o arquivo \"%1\".").arg(to), out.errorString());
}

} // namespace

// Whole megabytes are shown as such: 10485760 gives "10 MB", while 1500000 gives "1500000 bytes".
QString GzipTooLargeText(qint64 maxBytes)
{
    const QString size = maxBytes >= 1024 * 1024 && maxBytes % (1024 * 1024) == 0
                             ? QStringLiteral("%1 MB").arg(maxBytes / (1024 * 1024))
                             : QStringLiteral("%1 bytes").arg(maxBytes);
    return QStringLiteral("O conteúdo descompactado excede o limite de %1 e foi descartado.").arg(size);
}

void TGzipCompressor::CompressFile() const
{
    fileToFile(source_, destination_,
               [this](const Reader &read, const Sink &sink) { deflateAll(level_, strategy_, read, sink); });
}

// A maxOutput_ of 0 or less means no limit.
void TGzipCompressor::DecompressFile() const
{
    const qint64 max = maxOutput_;
    fileToFile(source_, destination_, [max](const Reader &read, const Sink &sink) {
        qint64 written = 0;
        inflateAll(read, [&](const char *data, qsizetype size) {
            // Counted before writing, so the chunk that crosses the limit never reaches the file,
            // and the exception drops the earlier ones.
            written += size;
            if (max > 0 && written > max)
                throw Exception(GzipTooLargeText(max));
            sink(data, size);
        });
    });
}

QByteArray TGzipCompressor::Compress(const QByteArray &data) const
{
    QByteArray out;
    qsizetype pos = 0;
    deflateAll(level_, strategy_, bytesReader(data, pos),
               [&out](const char *d, qsizetype n) { out.append(d, n); });
    return out;
}

// Has no size limit: the whole unpacked content is held in memory.
QByteArray TGzipCompressor::Decompress(const QByteArray &gzip)
{
    QByteArray out;
    qsizetype pos = 0;
    inflateAll(bytesReader(gzip, pos), [&out](const char *d, qsizetype n) { out.append(d, n); });
    return out;
}

// Unlike in DecompressFile, a maxBytes of 0 is a real limit here and rejects any content. Exactly
// maxBytes still passes.
QByteArray TGzipCompressor::Decompress(const QByteArray &gzip, qsizetype maxBytes)
{
    QByteArray out;
    qsizetype pos = 0;
    inflateAll(bytesReader(gzip, pos), [&out, maxBytes](const char *d, qsizetype n) {
        if (out.size() + n > maxBytes)
            throw Exception(GzipTooLargeText(maxBytes));
        out.append(d, n);
    });
    return out;
}

} // namespace tarvix
