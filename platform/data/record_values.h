#pragma once
// One record's values as a data set keeps them: data columns in FieldDefs order, then
// calculated and lookup fields.
//
// A record lives in a string block (a reference-counted block of UTF-16 units): its variants,
// then room for its texts. A back end that knows the record's texts before it fills the
// record (the office database's cursor) decodes them into that room, each string sharing the
// block (a reference each), so reading a record costs no allocation of its own. The records a
// data set reads are cut from its RecordPool's slabs of 64 KiB, one after the other; a slab
// goes when its last record and the last string of it have gone. A string that outlives its
// record keeps its slab, and one changed while others share it is copied out, as any shared
// string is. Records made any other way have a block each, without text room, and behave as a
// vector of variants.

#include <cstddef>
#include <initializer_list>
#include <utility>

#include <QString>
#include <QVariant>

namespace tarvix {

class RecordValues;

// The slabs a data set's new records are cut from. A slab holds a reference for each record
// and string in it, and the pool one while it is the slab being cut.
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
    char *Take(std::size_t bytes, QArrayData *&slab);

    QArrayData *slab_ = nullptr;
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
    explicit RecordValues(size_type count) { Reset(count, 0); }
    RecordValues(std::initializer_list<QVariant> values);
    RecordValues(const RecordValues &other);
    RecordValues(RecordValues &&other) noexcept
        : block_(std::exchange(other.block_, nullptr)), values_(std::exchange(other.values_, nullptr)),
          size_(std::exchange(other.size_, 0)), ownTexts_(std::exchange(other.ownTexts_, kUnknown))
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
        std::swap(ownTexts_, other.ownTexts_);
    }

    size_type size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    const QVariant *data() const noexcept { return values_; }
    const_iterator begin() const noexcept { return values_; }
    const_iterator end() const noexcept { return values_ + size_; }
    const QVariant &operator[](size_type i) const noexcept
    {
        Q_ASSERT(i < size_);
        return values_[i];
    }
    // Access that may change values forgets what MarkFilled recorded.
    QVariant *data() noexcept
    {
        ownTexts_ = kUnknown;
        return values_;
    }
    iterator begin() noexcept { return data(); }
    iterator end() noexcept { return data() + size_; }
    QVariant &operator[](size_type i) noexcept
    {
        Q_ASSERT(i < size_);
        ownTexts_ = kUnknown;
        return values_[i];
    }

    // Keeps the first values and adds nulls up to `count` (the text room is not kept).
    void resize(size_type count);
    void clear() noexcept { RecordValues().swap(*this); }
    // `count` copies of `value`.
    void assign(size_type count, const QVariant &value);

    // Makes this record `count` null values with room for `textChars` UTF-16 units of text,
    // cut from `pool` (a block of its own without one).
    void Reset(size_type count, qsizetype textChars, RecordPool *pool = nullptr);
    // The start of the text room.
    char16_t *TextRoom() const noexcept;
    // A string of `length` units at `at` in the text room, sharing the record's block; the
    // caller has written its units and the '\0' after them.
    QString SharedText(char16_t *at, qsizetype length) const noexcept;
    // Called by the back end that has just filled the record: `ownTexts` of its values are
    // SharedText strings, and the values with a destructor of their own (anything but null,
    // numbers, dates, times, money, booleans and those strings) are the slots in `others`
    // (bit i for slot i). Releasing the record then destroys only those and drops the
    // references of its strings at once, as long as no value was reached for change since;
    // otherwise it destroys every value, as any record does.
    void MarkFilled(quint32 ownTexts, quint64 others) noexcept;
    // Whether a value needs no destructor call (see MarkFilled).
    static bool IsPlainValue(const QVariant &value) noexcept;

private:
    static constexpr quint32 kUnknown = ~quint32(0);
    static constexpr quint32 kHasOthers = quint32(1) << 31; // in ownTexts_: the mask has bits
    void Release() noexcept;
    quint64 &others() const noexcept;

    QArrayData *block_ = nullptr;
    QVariant *values_ = nullptr;
    quint32 size_ = 0;
    quint32 ownTexts_ = kUnknown;
};

inline void swap(RecordValues &a, RecordValues &b) noexcept { a.swap(b); }

// Asks the C library to keep up to 256 MiB of freed memory for the process's next allocations
// instead of handing what lies above 128 KiB back to the system at once (its own bound grows
// to 64 MiB at most): a window that closes a large data set and reads one again then writes
// its records into memory already mapped, rather than having every page mapped and cleared
// anew. The program calls it first thing; so do the benchmarks, which time its code.
void KeepFreedMemoryForReuse();

} // namespace tarvix
