#include "platform/data/record_values.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <QDateTime>

#include "platform/data/values_p.h"

namespace tarvix {

namespace {

using Block = QTypedArrayData<char16_t>;

// A record's memory: the mask of values with destructors of their own (MarkFilled), the
// variants, the text room.
constexpr std::size_t kAlignment = alignof(QVariant) > alignof(quint64) ? alignof(QVariant) : alignof(quint64);
constexpr std::size_t kMaskBytes = kAlignment;
static_assert(sizeof(QVariant) % kAlignment == 0 && kAlignment % sizeof(char16_t) == 0);
constexpr qsizetype kUnitsPerValue = qsizetype(sizeof(QVariant) / sizeof(char16_t));
// Units added so that the mask and the variants can start at their alignment whatever the
// block's data start is.
constexpr qsizetype kHeadUnits = qsizetype((kMaskBytes + kAlignment) / sizeof(char16_t));

// A slab: 64 KiB with the allocator's and the block's headers (below the size the allocator
// maps on its own, so freed slabs are reused by the next read). Records larger than an eighth
// of it get blocks of their own.
constexpr qsizetype kSlabUnits = (64 * 1024 - 64) / qsizetype(sizeof(char16_t));
constexpr std::size_t kLargestPooled = 8 * 1024;
// References a new slab holds for the records it will hand out; what is not handed out is
// dropped with the pool's own when it stops cutting the slab.
constexpr int kReserve = 1 << 20;

// Drops `count` references of `block`, freeing it with the last.
void dropReferences(QArrayData *block, int count) noexcept
{
    if (block->ref_.fetchAndSubOrdered(count) == count)
        Block::deallocate(block);
}

char *alignedStart(char16_t *data)
{
    const auto at = reinterpret_cast<std::uintptr_t>(data);
    return reinterpret_cast<char *>((at + kAlignment - 1) & ~std::uintptr_t(kAlignment - 1));
}

// Whether a timestamp keeps its value in its own word, with no private part to release: Qt
// keeps a UTC or local date and time that way, marking the word's lowest bit (a private
// part's pointer has it clear). The word is read only once a UTC timestamp and one with an
// offset from UTC (which always has a private part) have been told apart by it as expected.
bool wordMarkedInline(const QDateTime &dt) noexcept
{
    static_assert(sizeof(QDateTime) == sizeof(quintptr));
    quintptr word = 0;
    std::memcpy(&word, static_cast<const void *>(&dt), sizeof word);
    return word & 1;
}

bool keptInline(const QDateTime &dt) noexcept
{
    static const bool trusted = [] {
        const QDateTime utc(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC);
        const QDateTime offset(QDate(2026, 1, 1), QTime(12, 0), Qt::OffsetFromUTC, -3 * 3600);
        return wordMarkedInline(utc) && !wordMarkedInline(offset);
    }();
    return trusted && wordMarkedInline(dt);
}

} // namespace

void RecordPool::Clear() noexcept
{
    if (!slab_)
        return;
    dropReferences(slab_, 1 + kReserve - handedOut_);
    slab_ = nullptr;
    next_ = end_ = nullptr;
    handedOut_ = 0;
}

char *RecordPool::Take(std::size_t bytes, QArrayData *&slab)
{
    bytes = (bytes + kAlignment - 1) & ~(kAlignment - 1);
    if (bytes > kLargestPooled)
        return nullptr;
    if (!slab_ || std::size_t(end_ - next_) < bytes) {
        Clear();
        auto [header, data] = Block::allocate(kSlabUnits);
        Q_CHECK_PTR(data);
        header->ref_.storeRelaxed(1 + kReserve);
        slab_ = header;
        next_ = alignedStart(data);
        end_ = reinterpret_cast<char *>(data + kSlabUnits);
    }
    char *at = next_;
    next_ += bytes;
    ++handedOut_;
    slab = slab_;
    return at;
}

RecordValues::RecordValues(std::initializer_list<QVariant> values)
{
    Reset(values.size(), 0);
    size_type i = 0;
    for (const QVariant &v : values)
        values_[i++] = v;
}

RecordValues::RecordValues(const RecordValues &other)
{
    Reset(other.size_, 0);
    for (size_type i = 0; i < size_; ++i)
        values_[i] = other.values_[i];
}

quint64 &RecordValues::others() const noexcept
{
    return *reinterpret_cast<quint64 *>(reinterpret_cast<char *>(values_) - kMaskBytes);
}

void RecordValues::MarkFilled(quint32 ownTexts, quint64 others) noexcept
{
    if (!block_ || ownTexts >= kHasOthers)
        return;
    if (others)
        this->others() = others;
    ownTexts_ = ownTexts | (others ? kHasOthers : 0);
}

bool RecordValues::IsPlainValue(const QVariant &value) noexcept
{
    const QVariant::Private &d = value.data_ptr();
    if (!d.typeInterface())
        return true;
    if (d.is_shared)
        return false;
    switch (values::TypeId(value)) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::Bool:
    case QMetaType::QDate:
    case QMetaType::QTime: return true;
    case QMetaType::QDateTime: return keptInline(*static_cast<const QDateTime *>(value.constData()));
    default: return values::IsCurrency(value);
    }
}

void RecordValues::Release() noexcept
{
    if (!block_)
        return;
    int references = 1;
    if (ownTexts_ != kUnknown) {
        // The strings of the block are still these values': their references go at once, after
        // the values that hold something elsewhere.
        if (ownTexts_ & kHasOthers)
            for (quint64 rest = others(); rest; rest &= rest - 1)
                values_[std::countr_zero(rest)].~QVariant();
        references += int(ownTexts_ & ~kHasOthers);
    } else {
        std::destroy_n(values_, size_);
    }
    dropReferences(block_, references);
    block_ = nullptr;
    values_ = nullptr;
    size_ = 0;
    ownTexts_ = kUnknown;
}

void RecordValues::Reset(size_type count, qsizetype textChars, RecordPool *pool)
{
    Release();
    if (count == 0 && textChars == 0)
        return;
    Q_ASSERT(count < kUnknown);
    char *start = nullptr;
    QArrayData *block = nullptr;
    if (pool)
        start = pool->Take(kMaskBytes + count * sizeof(QVariant) + std::size_t(textChars) * sizeof(char16_t), block);
    if (!start) {
        auto [header, data] = Block::allocate(kHeadUnits + qsizetype(count) * kUnitsPerValue + textChars);
        Q_CHECK_PTR(data);
        start = alignedStart(data);
        block = header;
    }
    QVariant *values = reinterpret_cast<QVariant *>(start + kMaskBytes);
    for (size_type i = 0; i < count; ++i)
        new (values + i) QVariant();
    block_ = block;
    values_ = values;
    size_ = quint32(count);
}

char16_t *RecordValues::TextRoom() const noexcept
{
    return reinterpret_cast<char16_t *>(values_ + size_);
}

QString RecordValues::SharedText(char16_t *at, qsizetype length) const noexcept
{
    Q_ASSERT(block_ && at >= TextRoom());
    block_->ref();
    return QString(QString::DataPointer(static_cast<Block *>(block_), at, length));
}

void RecordValues::assign(size_type count, const QVariant &value)
{
    if (count != size_)
        Reset(count, 0);
    ownTexts_ = kUnknown;
    for (size_type i = 0; i < count; ++i)
        values_[i] = value;
}

void RecordValues::resize(size_type count)
{
    if (count == size_)
        return;
    ownTexts_ = kUnknown; // the values move out
    RecordValues resized;
    resized.Reset(count, 0);
    for (size_type i = 0; i < count && i < size_; ++i)
        resized.values_[i] = std::move(values_[i]);
    swap(resized);
}

void KeepFreedMemoryForReuse()
{
#if defined(__GLIBC__)
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
#endif
}

} // namespace tarvix
