#include "platform/data/record_values.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include <QDateTime>
#include <QTime>

#include "platform/core/win1252_p.h"
#include "platform/data/large_pages.h"

namespace tarvix {

// The block's header; the block's memory follows it, aligned for the variants. A block is
// taken from the heap, or, for a large slab, in large pages.
class alignas(alignof(std::max_align_t)) RecordBlock {
public:
    static RecordBlock *Allocate(std::size_t bytes, int references)
    {
        void *memory = ::operator new(sizeof(RecordBlock) + bytes);
        return new (memory) RecordBlock(references, 0);
    }
    // A block of `pages` bytes (whole large pages), header included.
    static RecordBlock *AllocateLarge(std::size_t pages, int references)
    {
        return new (AllocateLargePages(pages)) RecordBlock(references, pages);
    }
    char *Data() noexcept { return reinterpret_cast<char *>(this + 1); }
    // Drops `count` references, freeing the block with the last.
    void Drop(int count) noexcept
    {
        if (references_.fetch_sub(count, std::memory_order_acq_rel) == count) {
            const std::size_t pages = pages_;
            this->~RecordBlock();
            if (pages)
                FreeLargePages(this, pages);
            else
                ::operator delete(static_cast<void *>(this));
        }
    }

private:
    RecordBlock(int references, std::size_t pages) noexcept : references_(references), pages_(pages) {}
    std::atomic<int> references_;
    std::size_t pages_; // 0: from the heap
};

namespace {

static_assert(alignof(RecordBlock) % alignof(QVariant) == 0 && sizeof(RecordBlock) % alignof(QVariant) == 0);

// Slabs: 64 KiB with the allocator's and the block's headers (below the size the allocator
// maps on its own) for a data set's first MiB of records, then runs of large pages as large as
// all the slabs before them, from 2 to 32 MiB: a small data set holds little, and a long read
// maps its records 2 MiB at a time with few mappings (each mapping and unmapping costs a
// flush of the processor's address cache, dear on a virtual machine). Pages of a run that no
// record reaches are never touched, so they cost no memory. Records larger than an eighth of a
// small slab get blocks of their own.
constexpr std::size_t kSlabBytes = 64 * 1024 - 64;
constexpr std::size_t kSmallSlabsUpTo = std::size_t(1) << 20;
constexpr std::size_t kLargestRun = std::size_t(32) << 20;
constexpr std::size_t kLargestPooled = 8 * 1024;
// References a new slab holds for the records it will hand out; what is not handed out is
// dropped with the pool's own when it stops cutting the slab (one atomic step per slab rather
// than one per record).
constexpr int kReserve = 1 << 20;

constexpr std::size_t RoundedForValues(std::size_t bytes)
{
    return (bytes + alignof(QVariant) - 1) / alignof(QVariant) * alignof(QVariant);
}

} // namespace

void RecordPool::Clear() noexcept
{
    if (!slab_)
        return;
    slab_->Drop(1 + kReserve - handedOut_);
    slab_ = nullptr;
    next_ = end_ = nullptr;
    handedOut_ = 0;
}

char *RecordPool::Take(std::size_t bytes, RecordBlock *&slab)
{
    if (bytes > kLargestPooled)
        return nullptr;
    if (!slab_ || std::size_t(end_ - next_) < bytes || handedOut_ == kReserve) {
        Clear();
        std::size_t room = kSlabBytes;
        if (slabBytes_ < kSmallSlabsUpTo) {
            slab_ = RecordBlock::Allocate(kSlabBytes, 1 + kReserve);
        } else {
            const std::size_t run =
                std::min(kLargestRun, std::max(kLargePageBytes, slabBytes_ / kLargePageBytes * kLargePageBytes));
            slab_ = RecordBlock::AllocateLarge(run, 1 + kReserve);
            room = run - sizeof(RecordBlock);
        }
        slabBytes_ += room;
        next_ = slab_->Data();
        end_ = next_ + room;
    }
    char *at = next_;
    next_ += bytes;
    ++handedOut_;
    slab = slab_;
    return at;
}

RecordValues::RecordValues(std::initializer_list<QVariant> values)
{
    Reset(values.size());
    auto *cells = static_cast<QVariant *>(memory_);
    size_type i = 0;
    for (const QVariant &v : values)
        cells[i++] = v;
}

RecordValues::RecordValues(const RecordValues &other)
{
    Reset(other.size_);
    auto *cells = static_cast<QVariant *>(memory_);
    for (size_type i = 0; i < size_; ++i)
        cells[i] = other.Value(i);
}

void RecordValues::Release() noexcept
{
    if (!block_)
        return;
    if (!packed_)
        std::destroy_n(static_cast<QVariant *>(memory_), size_);
    block_->Drop(1);
    block_ = nullptr;
    memory_ = nullptr;
    size_ = 0;
    packed_ = false;
}

char *RecordValues::Allocate(std::size_t bytes, RecordPool *pool)
{
    Release();
    char *start = nullptr;
    RecordBlock *block = nullptr;
    if (pool)
        start = pool->Take(bytes, block);
    if (!start) {
        block = RecordBlock::Allocate(bytes, 1);
        start = block->Data();
    }
    block_ = block;
    return start;
}

void RecordValues::Reset(size_type count, RecordPool *pool)
{
    if (count == 0) {
        Release();
        return;
    }
    auto *cells = reinterpret_cast<QVariant *>(Allocate(count * sizeof(QVariant), pool));
    std::uninitialized_default_construct_n(cells, count);
    memory_ = cells;
    size_ = quint32(count);
}

char *RecordValues::ResetPacked(size_type count, RecordPool *pool, size_type textBytes)
{
    if (count == 0) {
        Release();
        return nullptr;
    }
    const std::size_t textsAt = count * (sizeof(quint64) + sizeof(Kind));
    char *start = Allocate(RoundedForValues(textsAt + textBytes), pool);
    memory_ = start;
    size_ = quint32(count);
    packed_ = true;
    // Every value null until packed.
    std::fill_n(Kinds(), count, Kind::Null);
    return start + textsAt;
}

void RecordValues::PackDouble(size_type i, double value)
{
    quint64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    Pack(i, Kind::Double, bits);
}

void RecordValues::PackText(size_type i, const char *bytes, qsizetype size, bool utf8)
{
    const std::ptrdiff_t offset = bytes - Texts();
    Q_ASSERT(offset >= 0 && size >= 0);
    Pack(i, utf8 ? Kind::Utf8Text : Kind::Win1252Text, (quint64(offset) << 32) | quint32(size));
}

QVariant RecordValues::Unpacked(size_type i) const
{
    const quint64 payload = Payloads()[i];
    switch (Kinds()[i]) {
    case Kind::Null: break;
    case Kind::Int: return QVariant(int(qint64(payload)));
    case Kind::LongLong: return QVariant(qlonglong(payload));
    case Kind::Double: {
        double value = 0;
        std::memcpy(&value, &payload, sizeof value);
        return QVariant(value);
    }
    case Kind::Currency: return QVariant::fromValue(Currency::FromRaw(qint64(payload)));
    case Kind::Date: return QVariant(QDate::fromJulianDay(qint64(payload)));
    case Kind::Timestamp:
        return QVariant(QDateTime(QDate::fromJulianDay(qint64(payload) >> 32),
                                  QTime::fromMSecsSinceStartOfDay(int(quint32(payload))), Qt::UTC));
    case Kind::Win1252Text:
    case Kind::Utf8Text: return QVariant(DecodedText(i));
    }
    return QVariant();
}

QString RecordValues::DecodedText(size_type i) const
{
    const quint64 payload = Payloads()[i];
    const char *bytes = Texts() + (payload >> 32);
    const auto size = qsizetype(quint32(payload));
    if (Kinds()[i] == Kind::Utf8Text)
        return QString::fromUtf8(bytes, size);
    // Never a null text, even an empty one.
    QString text(size, Qt::Uninitialized);
    FromWin1252(bytes, size, reinterpret_cast<char16_t *>(text.data()));
    return text;
}

void RecordValues::Unpack() const
{
    RecordValues variants;
    variants.Reset(size_);
    auto *cells = static_cast<QVariant *>(variants.memory_);
    for (size_type i = 0; i < size_; ++i)
        cells[i] = Unpacked(i);
    // The members are mutable, so that a const look at the record can do this.
    std::swap(block_, variants.block_);
    std::swap(memory_, variants.memory_);
    std::swap(packed_, variants.packed_);
}

void RecordValues::assign(size_type count, const QVariant &value)
{
    // `value` may be one of this record's own values.
    const QVariant copy = value;
    if (count != size_ || packed_)
        Reset(count);
    auto *cells = static_cast<QVariant *>(memory_);
    for (size_type i = 0; i < count; ++i)
        cells[i] = copy;
}

void RecordValues::resize(size_type count)
{
    if (count == size_)
        return;
    RecordValues resized;
    resized.Reset(count);
    auto *cells = static_cast<QVariant *>(resized.memory_);
    for (size_type i = 0; i < count && i < size_; ++i)
        cells[i] = packed_ ? Unpacked(i) : std::move(static_cast<QVariant *>(memory_)[i]);
    swap(resized);
}

} // namespace tarvix
