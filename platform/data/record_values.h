#pragma once
// One record's values as a data set keeps them: data columns in FieldDefs order, then
// calculated and lookup fields.
//
// The records a data set reads are cut from its RecordPool's slabs of 64 KiB, one after the
// other, so that reading a record costs no allocation of its own; a slab goes when its last
// record has gone. Records made any other way have a block each. Either way a record behaves
// as a vector of variants: its values are ordinary QVariants (texts ordinary QStrings), and a
// value taken out of a record owns what it holds.

#include <atomic>
#include <cstddef>
#include <initializer_list>
#include <utility>

#include <QVariant>

namespace tarvix {

class RecordValues;

// A counted block of memory: a slab records are cut from, or one record's own block.
class RecordBlock;

// The slabs a data set's new records are cut from. A slab holds a reference for each record
// in it, and the pool one while it is the slab being cut.
class RecordPool {
public:
    RecordPool() = default;
    RecordPool(const RecordPool &) = delete;
    RecordPool &operator=(const RecordPool &) = delete;
    ~RecordPool() { Clear(); }
    // Lets go of the slab being cut; the records cut from it keep it.
    void Clear() noexcept;

private:
    friend class RecordValues;
    char *Take(std::size_t bytes, RecordBlock *&slab);

    RecordBlock *slab_ = nullptr;
    char *next_ = nullptr;
    char *end_ = nullptr;
    int handedOut_ = 0; // references of the slab given to records, out of its reserve
};

class RecordValues {
public:
    using value_type = QVariant;
    using size_type = std::size_t;
    using reference = QVariant &;
    using const_reference = const QVariant &;
    using iterator = QVariant *;
    using const_iterator = const QVariant *;

    RecordValues() noexcept = default;
    explicit RecordValues(size_type count) { Reset(count); }
    RecordValues(std::initializer_list<QVariant> values);
    RecordValues(const RecordValues &other);
    RecordValues(RecordValues &&other) noexcept
        : block_(std::exchange(other.block_, nullptr)), values_(std::exchange(other.values_, nullptr)),
          size_(std::exchange(other.size_, 0))
    {
    }
    RecordValues &operator=(const RecordValues &other)
    {
        if (this != &other) {
            RecordValues copy(other);
            swap(copy);
        }
        return *this;
    }
    RecordValues &operator=(RecordValues &&other) noexcept
    {
        RecordValues moved(std::move(other));
        swap(moved);
        return *this;
    }
    ~RecordValues() { Release(); }

    void swap(RecordValues &other) noexcept
    {
        std::swap(block_, other.block_);
        std::swap(values_, other.values_);
        std::swap(size_, other.size_);
    }

    size_type size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    const QVariant *data() const noexcept { return values_; }
    QVariant *data() noexcept { return values_; }
    const_iterator begin() const noexcept { return values_; }
    const_iterator end() const noexcept { return values_ + size_; }
    iterator begin() noexcept { return values_; }
    iterator end() noexcept { return values_ + size_; }
    const QVariant &operator[](size_type i) const noexcept
    {
        Q_ASSERT(i < size_);
        return values_[i];
    }
    QVariant &operator[](size_type i) noexcept
    {
        Q_ASSERT(i < size_);
        return values_[i];
    }

    // Keeps the first values and adds nulls up to `count`.
    void resize(size_type count);
    void clear() noexcept { RecordValues().swap(*this); }
    // `count` copies of `value`.
    void assign(size_type count, const QVariant &value);

    // Makes this record `count` null values, cut from `pool` (a block of its own without one,
    // and for a record too large for a slab).
    void Reset(size_type count, RecordPool *pool = nullptr);

private:
    void Release() noexcept;

    RecordBlock *block_ = nullptr;
    QVariant *values_ = nullptr;
    size_type size_ = 0;
};

inline void swap(RecordValues &a, RecordValues &b) noexcept { a.swap(b); }

} // namespace tarvix
