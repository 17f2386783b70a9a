#include "portal/export/export_stream.h"

#include <QCryptographicHash>
#include <QDateTime>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include <zlib.h>

#include "framework/system/worker_threads.h"
#include "framework/util/orvexception.h"
#include "platform/core/win1252.h"
#include "portal/export/key_slots.h"

namespace tarvix {

namespace {

// Row batches already formatted, kept for the reader's next ones: fresh memory costs a page
// fault per page on first use, on the reading thread.
constexpr size_t kSpares = 4;

struct StreamMessage {
    enum Kind { Begin, Restart, Rows, End, Finish } kind;
    QByteArray data;
    QString digest;
    std::unique_ptr<TExportRowFormatter> formatter;
    QList<QStringList> *kept = nullptr;
    bool inKeyOrder = false;
};

} // namespace

struct TExportStream::Impl {
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<StreamMessage> queue;
    // Row batches already formatted, their memory kept for the caller's next ones.
    std::vector<QByteArray> spares;
    bool stopping = false;
    TWorkerThread worker;
    std::exception_ptr failure;
    Result result;

    // Two compressor states: the one in use and, while a section may still be left out, the
    // copy taken at its start.
    z_stream streams[2]{};
    int current = 0;
    bool streamOpen = false;
    bool checkpoint = false;
    gz_header header{};
    QByteArray name;
    qsizetype packedUsed = 0;
    // A batch's records (CR ends), and the same with CR LF ends on their way to the compressor.
    QByteArray records;
    QByteArray lines;

    // The section being written.
    QCryptographicHash md5{QCryptographicHash::Md5};
    QByteArray head;
    QString leaveOut;
    std::unique_ptr<TExportRowFormatter> formatter;
    QList<QStringList> *kept = nullptr;
    int count = 0;
    bool headWritten = false;
    // A section whose rows come in any order and are written in the order of their first
    // column: its records are kept while they come in that order, and written as they come;
    // once one comes out of order, what was written goes back and each record takes its slot
    // by key as it comes (compressed in runs as these fill), or, keys too sparse for slots,
    // the records are sorted at the section's end.
    enum class Order { Written, Slots, Sorted };
    bool inKeyOrder = false;
    Order order = Order::Written;
    TKeySlots keySlots;
    std::vector<TExportRecordKey> batchKeys;
    qsizetype packedAtStart = 0;

    ~Impl()
    {
        if (streamOpen)
            deflateEnd(&streams[current]);
        if (checkpoint)
            deflateEnd(&streams[1 - current]);
    }

    void Push(StreamMessage message)
    {
        {
            std::lock_guard lock(mutex);
            queue.push_back(std::move(message));
        }
        ready.notify_one();
    }

    void Run(TExportGzipStrategy strategy, const QString &firstLine)
    {
        try {
            Start(strategy, firstLine);
            std::deque<StreamMessage> batch;
            for (;;) {
                {
                    std::unique_lock lock(mutex);
                    ready.wait(lock, [this] { return stopping || !queue.empty(); });
                    if (stopping) {
                        // The file was not finished: a Finish still to come raises this.
                        failure = std::make_exception_ptr(
                            EOrvException(QStringLiteral("Exportação interrompida: o programa está sendo encerrado.")));
                        return;
                    }
                    batch.swap(queue);
                }
                for (StreamMessage &message : batch)
                    if (Handle(message))
                        return;
                batch.clear();
            }
        } catch (...) {
            failure = std::current_exception();
        }
    }

    // True once the file is finished.
    bool Handle(StreamMessage &message)
    {
        switch (message.kind) {
        case StreamMessage::Begin:
            md5.reset();
            head = std::move(message.data);
            leaveOut = message.digest;
            formatter = std::move(message.formatter);
            kept = message.kept;
            inKeyOrder = message.inKeyOrder;
            order = Order::Written;
            if (inKeyOrder)
                keySlots.Clear();
            count = 0;
            headWritten = false;
            packedAtStart = packedUsed;
            if (!leaveOut.isEmpty() || inKeyOrder) {
                if (deflateCopy(&streams[1 - current], &streams[current]) != Z_OK)
                    Fail();
                checkpoint = true;
            }
            return false;
        case StreamMessage::Restart:
            // The section is read again: back to its start, with the new query's formatter.
            if (order == Order::Written)
                Rewind();
            formatter = std::move(message.formatter);
            inKeyOrder = message.inKeyOrder;
            order = Order::Written;
            if (inKeyOrder)
                keySlots.Clear();
            count = 0;
            return false;
        case StreamMessage::Rows:
            records.resize(0);
            batchKeys.clear();
            count += formatter->Format(message.data, records, kept, inKeyOrder ? &batchKeys : nullptr);
            message.data.resize(0); // keeps its memory
            {
                std::lock_guard lock(mutex);
                if (spares.size() < kSpares)
                    spares.push_back(std::move(message.data));
            }
            if (inKeyOrder)
                KeepInKeyOrder();
            if (order == Order::Written)
                WriteRecords(records);
            return false;
        case StreamMessage::End: {
            if (order == Order::Sorted)
                WriteSorted();
            if (order == Order::Slots)
                DigestSlots();
            const QString digest = QString::fromLatin1(md5.result().toHex());
            const bool drop = !leaveOut.isEmpty() && digest == leaveOut;
            if (order == Order::Slots && !drop)
                SpliceSlots();
            if (checkpoint) {
                // Either back to the state of the section's start, or that copy is not needed.
                const int other = 1 - current;
                deflateEnd(&streams[drop ? current : other]);
                if (drop)
                    current = other;
                checkpoint = false;
            }
            if (drop)
                packedUsed = packedAtStart;
            result.Digests << digest;
            result.LeftOut << drop;
            result.Counts << count;
            formatter.reset();
            if (inKeyOrder)
                keySlots.Clear();
            return false;
        }
        case StreamMessage::Finish:
            Deflate(nullptr, 0, Z_FINISH);
            deflateEnd(&streams[current]);
            streamOpen = false;
            result.Packed.resize(packedUsed);
            return true;
        }
        return false;
    }

    // The section's head before its first record, then the records: into the digest and,
    // with CR LF line ends, the compressor.
    void WriteRecords(const QByteArray &text)
    {
        if (text.isEmpty())
            return;
        if (!headWritten) {
            headWritten = true;
            md5.addData(head);
            AppendLines(head);
        }
        md5.addData(text);
        AppendLines(text);
    }

    // Keeps the batch's records and their keys; the first one out of order sends the section
    // back to its start, its records to their slots from then on (or to be sorted at its end).
    void KeepInKeyOrder()
    {
        QByteArray &kept = keySlots.Records();
        std::vector<TExportRecordKey> &keys = keySlots.Keys();
        const qsizetype base = kept.size();
        size_t from = keys.size();
        if (order == Order::Written) {
            const qint64 *last = keys.empty() ? nullptr : &keys.back().Key;
            for (const TExportRecordKey &k : batchKeys) {
                if (last && k.Key < *last) {
                    Rewind();
                    order = Order::Slots;
                    from = 0;
                    break;
                }
                last = &k.Key;
            }
        }
        for (TExportRecordKey &k : batchKeys) {
            k.Start += base;
            keys.push_back(k);
        }
        kept.append(records);
        if (order == Order::Slots && !keySlots.Place(from))
            order = Order::Sorted;
    }

    // The section's head and its records in key order, into the digest.
    void DigestSlots()
    {
        md5.addData(head);
        keySlots.ForEachText([this](QByteArrayView text) { md5.addData(text); });
    }

    // The head through the compressor, flushed to a byte's end; then the records' pieces, the
    // gzip trailer's CRC-32 and length told what they hold.
    void SpliceSlots()
    {
        AppendLines(head);
        Deflate(nullptr, 0, Z_SYNC_FLUSH);
        uLong crc = crc32(0, nullptr, 0);
        qint64 length = 0;
        keySlots.AppendDeflated(result.Packed, packedUsed, crc, length);
        z_stream &s = streams[current];
        s.adler = crc32_combine(s.adler, crc, z_off_t(length));
        s.total_in += uLong(length);
    }

    // Back to the section's start: nothing of it digested, the compressor as it was (and its
    // copy kept again, for a section still to be left out), the compressed bytes cut back.
    void Rewind()
    {
        md5.reset();
        headWritten = false;
        deflateEnd(&streams[current]);
        current = 1 - current;
        if (deflateCopy(&streams[1 - current], &streams[current]) != Z_OK)
            Fail();
        packedUsed = packedAtStart;
    }

    void WriteSorted()
    {
        std::vector<TExportRecordKey> &keys = keySlots.Keys();
        const QByteArray &sectionRecords = keySlots.Records();
        std::stable_sort(keys.begin(), keys.end(),
                         [](const TExportRecordKey &a, const TExportRecordKey &b) { return a.Key < b.Key; });
        QByteArray sorted;
        sorted.reserve(64 * 1024 + 4096);
        for (const TExportRecordKey &k : keys) {
            sorted.append(sectionRecords.constData() + k.Start, k.Size);
            if (sorted.size() >= 64 * 1024) {
                WriteRecords(sorted);
                sorted.resize(0);
            }
        }
        WriteRecords(sorted);
    }

    [[noreturn]] static void Fail()
    {
        RaiseOrvError(QStringLiteral("Não foi possível comprimir o arquivo de exportação."));
    }

    // On this thread, while the caller opens its first table: the compressor's tables and the
    // file's first pages are fresh memory.
    void Start(TExportGzipStrategy strategy, const QString &firstLine)
    {
        Open(strategy);
        // Room for the compressed file up front: pages untouched cost nothing, and growing it
        // later would copy what is already written.
        result.Packed.resize(1024 * 1024);
        const QByteArray first = ToWin1252(firstLine) + "\r\n";
        Deflate(first.constData(), first.size(), Z_NO_FLUSH);
    }

    void Open(TExportGzipStrategy strategy)
    {
        z_stream &s = streams[current];
        const int zStrategy = strategy == TExportGzipStrategy::HuffmanOnly ? Z_HUFFMAN_ONLY : Z_DEFAULT_STRATEGY;
        if (deflateInit2(&s, 6, Z_DEFLATED, 15 + 16, 8, zStrategy) != Z_OK)
            RaiseOrvError(QStringLiteral("Não foi possível iniciar a compressão do arquivo de exportação."));
        streamOpen = true;
        header.os = 3;
        header.time = uLong(QDateTime::currentSecsSinceEpoch());
        if (!name.isEmpty())
            header.name = reinterpret_cast<Bytef *>(name.data());
        deflateSetHeader(&s, &header);
    }

    void Deflate(const char *data, qsizetype size, int flush)
    {
        z_stream &s = streams[current];
        s.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
        s.avail_in = uInt(size);
        QByteArray &packed = result.Packed;
        for (;;) {
            if (packed.size() - packedUsed < 16 * 1024)
                packed.resize(std::max<qsizetype>(packed.size() * 2, packedUsed + 256 * 1024));
            s.next_out = reinterpret_cast<Bytef *>(packed.data() + packedUsed);
            s.avail_out = uInt(packed.size() - packedUsed);
            const int rc = deflate(&s, flush);
            packedUsed = packed.size() - qsizetype(s.avail_out);
            if (rc == Z_STREAM_ERROR)
                Fail();
            if (flush == Z_FINISH ? rc == Z_STREAM_END : s.avail_in == 0 && s.avail_out != 0)
                return;
        }
    }

    // Compresses CR-ended text with CR LF line ends.
    void AppendLines(const QByteArray &text)
    {
        if (lines.size() < 2 * text.size())
            lines.resize(2 * text.size());
        const char *end = CopyWithLineEnds(lines.data(), text, "\r\n");
        Deflate(lines.constData(), end - lines.constData(), Z_NO_FLUSH);
    }
};

TExportStream::TExportStream(const QString &firstLine, const QString &fileName, TExportGzipStrategy strategy)
    : d_(std::make_unique<Impl>())
{
    d_->name = ToWin1252(fileName);
    Impl *impl = d_.get();
    d_->worker = TWorkerThread(
        QStringLiteral("Compactação do arquivo de exportação"),
        [impl, strategy, firstLine] { impl->Run(strategy, firstLine); }, [impl] {
        {
            std::lock_guard lock(impl->mutex);
            impl->stopping = true;
        }
        impl->ready.notify_one();
    });
}

TExportStream::~TExportStream()
{
    // Before the state the thread works on goes; what was handed over is dropped.
    d_->worker.RequestStop();
    d_->worker.Join();
}

void TExportStream::BeginSection(const QByteArray &head, const QString &leaveOutIfDigest,
                                 std::unique_ptr<TExportRowFormatter> formatter, QList<QStringList> *kept,
                                 bool inKeyOrder)
{
    d_->Push({StreamMessage::Begin, head, leaveOutIfDigest, std::move(formatter), kept, inKeyOrder});
}

void TExportStream::RestartSection(std::unique_ptr<TExportRowFormatter> formatter, bool inKeyOrder)
{
    d_->Push({StreamMessage::Restart, QByteArray(), QString(), std::move(formatter), nullptr, inKeyOrder});
}

void TExportStream::Rows(QByteArray rows)
{
    if (!rows.isEmpty())
        d_->Push({StreamMessage::Rows, std::move(rows), QString(), nullptr, nullptr, false});
}

QByteArray TExportStream::SpareRows()
{
    std::lock_guard lock(d_->mutex);
    if (d_->spares.empty())
        return QByteArray();
    QByteArray spare = std::move(d_->spares.back());
    d_->spares.pop_back();
    return spare;
}

void TExportStream::EndSection()
{
    d_->Push({StreamMessage::End, QByteArray(), QString(), nullptr, nullptr, false});
}

TExportStream::Result TExportStream::Finish()
{
    d_->Push({StreamMessage::Finish, QByteArray(), QString(), nullptr, nullptr, false});
    d_->worker.Join();
    if (d_->failure)
        std::rethrow_exception(d_->failure);
    return std::move(d_->result);
}

} // namespace tarvix
