#include "platform/data/record_values.h"

#include <cstdint>
#include <memory>
#include <new>

namespace tarvix {

// The block's header; the block's memory follows it, aligned for the variants.
class alignas(alignof(std::max_align_t)) RecordBlock {
public:
    static RecordBlock *Allocate(std::size_t bytes, int references)
    {
        void *memory = ::operator new(sizeof(RecordBlock) + bytes);
        return new (memory) RecordBlock(references);
    }
    char *Data() noexcept { return reinterpret_cast<char *>(this + 1); }
    // Drops `count` references, freeing the block with the last.
    void Drop(int count) noexcept
    {
        if (references_.fetch_sub(count, std::memory_order_acq_rel) == count) {
            this->~RecordBlock();
            ::operator delete(static_cast<void *>(this));
        }
    }

private:
    explicit RecordBlock(int references) noexcept : references_(references) {}
    std::atomic<int> references_;
};

namespace {

static_assert(alignof(RecordBlock) % alignof(QVariant) == 0 && sizeof(RecordBlock) % alignof(QVariant) == 0);

// A slab: 64 KiB with the allocator's and the block's headers (below the size the allocator
// maps on its own, so that freed slabs are reused by the next read). Records larger than an
// eighth of it get blocks of their own.
constexpr std::size_t kSlabBytes = 64 * 1024 - 64;
constexpr std::size_t kLargestPooled = 8 * 1024;
// References a new slab holds for the records it will hand out; what is not handed out is
// dropped with the pool's own when it stops cutting the slab (one atomic step per slab rather
// than one per record).
constexpr int kReserve = 1 << 20;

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
        slab_ = RecordBlock::Allocate(kSlabBytes, 1 + kReserve);
        next_ = slab_->Data();
        end_ = next_ + kSlabBytes;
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
    size_type i = 0;
    for (const QVariant &v : values)
        values_[i++] = v;
}

RecordValues::RecordValues(const RecordValues &other)
{
    Reset(other.size_);
    for (size_type i = 0; i < size_; ++i)
        values_[i] = other.values_[i];
}

void RecordValues::Release() noexcept
{
    if (!block_)
        return;
    std::destroy_n(values_, size_);
    block_->Drop(1);
    block_ = nullptr;
    values_ = nullptr;
    size_ = 0;
}

void RecordValues::Reset(size_type count, RecordPool *pool)
{
    Release();
    if (count == 0)
        return;
    const std::size_t bytes = count * sizeof(QVariant);
    char *start = nullptr;
    RecordBlock *block = nullptr;
    if (pool)
        start = pool->Take(bytes, block);
    if (!start) {
        block = RecordBlock::Allocate(bytes, 1);
        start = block->Data();
    }
    auto *values = reinterpret_cast<QVariant *>(start);
    std::uninitialized_default_construct_n(values, count);
    block_ = block;
    values_ = values;
    size_ = count;
}

void RecordValues::assign(size_type count, const QVariant &value)
{
    if (count != size_)
        Reset(count);
    for (size_type i = 0; i < count; ++i)
        values_[i] = value;
}

void RecordValues::resize(size_type count)
{
    if (count == size_)
        return;
    RecordValues resized;
    resized.Reset(count);
    for (size_type i = 0; i < count && i < size_; ++i)
        resized.values_[i] = std::move(values_[i]);
    swap(resized);
}

} // namespace tarvix
