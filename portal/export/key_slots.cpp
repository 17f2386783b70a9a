/*
 * Puts records that arrive in any key order into key order by giving each key a slot, without a
 * sort. After Clear, the caller appends records and keys and calls Place, which fills the slots
 * and, once a run of them is full, gathers and deflates its text. At the end ForEachText walks the
 * runs in key order, gathering those with gaps, and AppendDeflated deflates these and joins the
 * pieces. The buffers pass from one export to the next through a mutex-guarded holder, which a
 * timer empties when idle.
 */
#include "portal/export/key_slots.h"

#include <QCoreApplication>
#include <QtGlobal>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>

#include <zlib.h>

#include "framework/app/guarded_slots.h"
#include "framework/util/orvexception.h"

namespace tarvix {

namespace {

// The state of one run of kChunk slots. A start of -1 means that step is still to be done: Gather
// sets the text fields, Compress the rest. Offsets are kept instead of pointers because the
// buffers can move when they grow.
struct Chunk {
    qint64 filled = 0;
    qsizetype textStart = -1, textSize = 0;   // in TKeySlotsMemory::text
    qsizetype pieceStart = -1, pieceSize = 0; // in TKeySlotsMemory::pieces
    uLong crc = 0;                            // of the text with CR LF ends
    qint64 length = 0;
};

// Keys spread wider than this never take places, whatever their count.
constexpr qint64 kWidestSpan = qint64(1) << 22;
// Memory kept for the next export at most, and for how long without one.
constexpr qsizetype kKeptAtMost = 64 * 1024 * 1024;
constexpr auto kKeptIdle = std::chrono::minutes(2);

// Division rounded down, where C++ rounds towards zero. A key 10 below the origin gives -10 / 1024
// = 0 with a remainder, so the result becomes -1; left at 0, the key would get a negative slot in
// the origin's run.
qint64 FloorDiv(qint64 a, qint64 b)
{
    const qint64 q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

[[noreturn]] void Fail()
{
    RaiseOrvError(QStringLiteral("Não foi possível comprimir o arquivo de exportação."));
}

} // namespace

// Everything a section in key order needs, kept warm from one export to the next: on this
// kind of machine a first touch of fresh pages costs as much as the work done in them.
struct TKeySlotsMemory {
    QByteArray records;
    std::vector<TExportRecordKey> keys;
    std::vector<quint32> places; // index in `keys` + 1; 0: no record
    std::vector<Chunk> chunks;
    QByteArray text, lines, pieces;
    qsizetype textUsed = 0, piecesUsed = 0;
    z_stream piece{};
    // Set once deflateInit2 has succeeded; from then on the compressor is reset for each piece and
    // ended with this memory.
    bool pieceOpen = false;

    ~TKeySlotsMemory()
    {
        if (pieceOpen)
            deflateEnd(&piece);
    }
    qsizetype Bytes() const
    {
        return records.capacity() + text.capacity() + lines.capacity() + pieces.capacity() +
               qsizetype(keys.capacity() * sizeof(TExportRecordKey) + places.capacity() * sizeof(quint32) +
                         chunks.capacity() * sizeof(Chunk));
    }
};

namespace {

// The memory between exports. Once none has taken it for a while, the application's thread
// gives it back (a timer there, armed by the first export that keeps memory): no thread of its
// own waits for that, nor holds up the program's end.
struct KeptMemory {
    std::mutex mutex;
    std::unique_ptr<TKeySlotsMemory> memory;
    std::chrono::steady_clock::time_point since;
    // True while a release timer is pending, so that memory given back meanwhile does not start a
    // second one.
    bool armed = false;
};

KeptMemory &Kept()
{
    static KeptMemory kept;
    return kept;
}

// On the application's thread: gives the memory back when idle long enough, else waits again.
void ArmRelease(std::chrono::milliseconds after)
{
    QCoreApplication *application = QCoreApplication::instance();
    if (!application)
        return;
    SingleShotGuarded(int(after.count()), application, [] {
        KeptMemory &kept = Kept();
        // Declared outside the lock's block, so that the buffers are freed after the mutex is
        // released.
        std::unique_ptr<TKeySlotsMemory> freed;
        std::chrono::milliseconds left{0};
        {
            std::lock_guard lock(kept.mutex);
            const auto idle = std::chrono::steady_clock::now() - kept.since;
            if (!kept.memory || idle >= kKeptIdle) {
                freed = std::move(kept.memory);
                kept.armed = false;
                return;
            }
            // The memory was used again after the timer was set. If it came back 30 seconds ago,
            // 90 seconds are left; the cast drops fractions of a millisecond, and the added one
            // keeps the timer from firing just short of the limit.
            left = std::chrono::duration_cast<std::chrono::milliseconds>(kKeptIdle - idle) + std::chrono::milliseconds(1);
        }
        ArmRelease(left);
    });
}

std::unique_ptr<TKeySlotsMemory> TakeMemory()
{
    KeptMemory &kept = Kept();
    std::unique_ptr<TKeySlotsMemory> memory;
    {
        std::lock_guard lock(kept.mutex);
        memory = std::move(kept.memory);
    }
    return memory ? std::move(memory) : std::make_unique<TKeySlotsMemory>();
}

// Takes ownership: memory that is over the limit, or that finds another export's already kept, is
// freed on return.
void GiveMemory(std::unique_ptr<TKeySlotsMemory> memory)
{
    if (!memory || memory->Bytes() > kKeptAtMost)
        return;
    KeptMemory &kept = Kept();
    {
        std::lock_guard lock(kept.mutex);
        if (kept.memory)
            return; // another export's, given back first
        kept.memory = std::move(memory);
        kept.since = std::chrono::steady_clock::now();
        if (kept.armed)
            return;
        kept.armed = true;
    }
    // The timer is made on the application's thread, whichever thread the export ran on.
    if (QCoreApplication *application = QCoreApplication::instance())
        InvokeGuarded(application, [] { ArmRelease(std::chrono::duration_cast<std::chrono::milliseconds>(kKeptIdle)); });
}

} // namespace

// The fixed allowance lets a section start sparse, while few rows are known. With 1000 rows the
// span may reach 4 * 1000 + 65536 = 69536; above 1032192 rows kWidestSpan becomes the tighter
// limit.
bool TKeySlots::Fit(qint64 span, qint64 rows)
{
    return span <= kWidestSpan && span <= 4 * rows + 65536;
}

TKeySlots::TKeySlots() = default;

TKeySlots::~TKeySlots()
{
    GiveMemory(std::move(m_));
}

QByteArray &TKeySlots::Records()
{
    return m_->records;
}

std::vector<TExportRecordKey> &TKeySlots::Keys()
{
    return m_->keys;
}

// The origin and the key range are not reset here: with any_ false, Place sets them from the first
// key.
void TKeySlots::Clear()
{
    if (!m_)
        m_ = TakeMemory();
    m_->records.resize(0); // keeps its memory
    m_->keys.clear();
    m_->places.clear();
    m_->chunks.clear();
    m_->textUsed = 0;
    m_->piecesUsed = 0;
    any_ = false;
    rows_ = 0;
}

// Grows the slots at whichever end `chunk` lies, by at least the present count, so that regrowth
// stays rare. With runs 0 to 3 present, run -1 adds four in front and lowChunk_ becomes -4; an
// index into the chunks worked out before the call would then be off by four.
void TKeySlots::MakeRoom(qint64 chunk)
{
    const qint64 count = qint64(m_->chunks.size());
    if (chunk < lowChunk_) {
        const qint64 add = std::max(lowChunk_ - chunk, count);
        m_->chunks.insert(m_->chunks.begin(), size_t(add), Chunk());
        m_->places.insert(m_->places.begin(), size_t(add * kChunk), 0);
        lowChunk_ -= add;
    } else if (chunk >= lowChunk_ + count) {
        const qint64 add = std::max(chunk - lowChunk_ - count + 1, count);
        m_->chunks.resize(size_t(count + add));
        m_->places.resize(size_t((count + add) * kChunk), 0);
    }
}

// Records and keys are left untouched, so after a false return the caller can still order them
// another way.
bool TKeySlots::Place(size_t from)
{
    const std::vector<TExportRecordKey> &keys = m_->keys;
    for (size_t i = from; i < keys.size(); ++i) {
        const qint64 key = keys[i].Key;
        if (!any_) {
            any_ = true;
            origin_ = lowKey_ = highKey_ = key;
            lowChunk_ = 0;
            m_->chunks.assign(1, Chunk());
            m_->places.assign(size_t(kChunk), 0);
        }
        lowKey_ = std::min(lowKey_, key);
        highKey_ = std::max(highKey_, key);
        ++rows_;
        // Tested before MakeRoom, so that a far-off key is refused before the slots grow to reach
        // it.
        if (!Fit(highKey_ - lowKey_ + 1, rows_))
            return false;
        const qint64 chunk = FloorDiv(key - origin_, kChunk);
        MakeRoom(chunk);
        // With origin 5000 and key 4990 the run is -1 and the place in it -10 + 1024 = 1014;
        // subtracting lowChunk_ turns the run number into an index from zero.
        quint32 &slot = m_->places[size_t((chunk - lowChunk_) * kChunk + (key - origin_ - chunk * kChunk))];
        if (slot != 0)
            return false; // a repeated key
        slot = quint32(i + 1);
        const qsizetype at = qsizetype(chunk - lowChunk_);
        if (++m_->chunks[size_t(at)].filled == kChunk) {
            Gather(at);
            Compress(at);
        }
    }
    return true;
}

// The chunk's records in key order, after the texts of the chunks gathered before it.
void TKeySlots::Gather(qsizetype at)
{
    Chunk &chunk = m_->chunks[size_t(at)];
    QByteArray &text = m_->text;
    qsizetype used = m_->textUsed;
    const quint32 *slot = m_->places.data() + at * kChunk;
    for (qint64 k = 0; k < kChunk; ++k) {
        if (!slot[k])
            continue;
        const TExportRecordKey &record = m_->keys[slot[k] - 1];
        if (text.size() - used < record.Size)
            text.resize(std::max<qsizetype>(2 * text.size(), used + record.Size + 256 * 1024));
        std::memcpy(text.data() + used, m_->records.constData() + record.Start, size_t(record.Size));
        used += record.Size;
    }
    chunk.textStart = m_->textUsed;
    chunk.textSize = used - m_->textUsed;
    m_->textUsed = used;
}

void TKeySlots::Compress(qsizetype at)
{
    Chunk &chunk = m_->chunks[size_t(at)];
    z_stream &s = m_->piece;
    if (!m_->pieceOpen) {
        // Window bits of -15 give raw deflate without zlib's header and trailer, so that the
        // pieces can be joined inside one gzip stream.
        if (deflateInit2(&s, 6, Z_DEFLATED, -15, 8, Z_HUFFMAN_ONLY) != Z_OK)
            Fail();
        m_->pieceOpen = true;
    } else if (deflateReset(&s) != Z_OK) {
        Fail();
    }
    QByteArray &lines = m_->lines;
    if (lines.size() < 2 * chunk.textSize)
        lines.resize(2 * chunk.textSize);
    const char *end = CopyWithLineEnds(lines.data(), QByteArrayView(m_->text.constData() + chunk.textStart, chunk.textSize),
                                       "\r\n");
    chunk.length = end - lines.constData();
    chunk.crc = crc32(0, reinterpret_cast<const Bytef *>(lines.constData()), uInt(chunk.length));
    QByteArray &pieces = m_->pieces;
    const qsizetype room = qsizetype(deflateBound(&s, uLong(chunk.length))) + 64;
    if (pieces.size() - m_->piecesUsed < room)
        pieces.resize(std::max<qsizetype>(2 * pieces.size(), m_->piecesUsed + room + 256 * 1024));
    s.next_in = reinterpret_cast<Bytef *>(lines.data());
    s.avail_in = uInt(chunk.length);
    s.next_out = reinterpret_cast<Bytef *>(pieces.data() + m_->piecesUsed);
    s.avail_out = uInt(pieces.size() - m_->piecesUsed);
    // zlib may still hold output when it returns with no space left, so a full buffer counts as a
    // failure even on Z_OK.
    if (deflate(&s, Z_SYNC_FLUSH) != Z_OK || s.avail_in != 0 || s.avail_out == 0)
        Fail();
    chunk.pieceStart = m_->piecesUsed;
    chunk.pieceSize = pieces.size() - m_->piecesUsed - qsizetype(s.avail_out);
    m_->piecesUsed += chunk.pieceSize;
}

void TKeySlots::ForEachGathered(const std::function<void(qsizetype)> &take)
{
    // Index order is key order, though the texts themselves lie in the order their runs were
    // gathered.
    for (size_t at = 0; at < m_->chunks.size(); ++at) {
        if (m_->chunks[at].filled == 0)
            continue;
        if (m_->chunks[at].textStart < 0)
            Gather(qsizetype(at));
        take(qsizetype(at));
    }
}

void TKeySlots::ForEachText(const std::function<void(QByteArrayView)> &take)
{
    ForEachGathered([&](qsizetype at) {
        const Chunk &chunk = m_->chunks[size_t(at)];
        // The view holds for this call only: gathering the next run may move the text buffer.
        take(QByteArrayView(m_->text.constData() + chunk.textStart, chunk.textSize));
    });
}

void TKeySlots::AppendDeflated(QByteArray &packed, qsizetype &used, unsigned long &crc, qint64 &length)
{
    ForEachGathered([&](qsizetype at) {
        if (m_->chunks[size_t(at)].pieceStart < 0)
            Compress(at);
        const Chunk &chunk = m_->chunks[size_t(at)];
        if (packed.size() - used < chunk.pieceSize)
            packed.resize(std::max<qsizetype>(2 * packed.size(), used + chunk.pieceSize + 256 * 1024));
        std::memcpy(packed.data() + used, m_->pieces.constData() + chunk.pieceStart, size_t(chunk.pieceSize));
        used += chunk.pieceSize;
        // Combines the checksums using the piece's length, so text compressed earlier need not be
        // read again.
        crc = crc32_combine(crc, chunk.crc, z_off_t(chunk.length));
        length += chunk.length;
    });
}

} // namespace tarvix
