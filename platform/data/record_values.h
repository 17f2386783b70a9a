#pragma once
// One record's values as a data set keeps them: data columns in FieldDefs order, then
// calculated and lookup fields.
//
// The records a data set reads are cut from its RecordPool's slabs, one after the other, so
// that reading a record costs no allocation of its own; a slab goes when its last record has
// gone. Records made any other way have a block each. Either way a record behaves as a vector
// of variants: its values are ordinary QVariants (texts ordinary QStrings), and a value taken
// out of a record owns what it holds.
//
// A back end reading a long result may pack a record instead (ResetPacked and the Pack
// functions): numbers, dates and timestamps as plain values of eight bytes and texts as the
// source's bytes, about a third of the memory of as many variants, with nothing to release one
// by one. A packed value becomes a QVariant as it is read: through Peek or Value (the current
// record's fields, Locate, the grids) for that reader alone, the record staying packed; through
// any accessor that hands out the record's own variants (operator[], data(), begin()) the whole
// record turns into variants once, for good.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>

#include <QDate>
#include <QString>
#include <QVariant>

#include "platform/core/currency.h"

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
    // Clear, and the next read starts again with small slabs: for a data set whose records are
    // all gone (closed or emptied), so that a small one opened many times never moves on to
    // large pages.
    void Restart() noexcept
    {
        Clear();
        slabBytes_ = 0;
    }

private:
    friend class RecordValues;
    char *Take(std::size_t bytes, RecordBlock *&slab);

    RecordBlock *slab_ = nullptr;
    char *next_ = nullptr;
    char *end_ = nullptr;
    int handedOut_ = 0;         // references of the slab given to records, out of its reserve
    std::size_t slabBytes_ = 0; // of every slab so far: a long read moves on to large slabs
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
        : block_(std::exchange(other.block_, nullptr)), memory_(std::exchange(other.memory_, nullptr)),
          size_(std::exchange(other.size_, 0)), packed_(std::exchange(other.packed_, false))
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
        std::swap(memory_, other.memory_);
        std::swap(size_, other.size_);
        std::swap(packed_, other.packed_);
    }

    size_type size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    // The record's own variants (a packed record turns into variants first).
    const QVariant *data() const { return Variants(); }
    QVariant *data() { return Variants(); }
    const_iterator begin() const { return data(); }
    const_iterator end() const { return data() + size_; }
    iterator begin() { return data(); }
    iterator end() { return data() + size_; }
    const QVariant &operator[](size_type i) const
    {
        Q_ASSERT(i < size_);
        return Variants()[i];
    }
    QVariant &operator[](size_type i)
    {
        Q_ASSERT(i < size_);
        return Variants()[i];
    }
    // Value i for a reader that uses it at once: a packed value is made into `scratch` (the
    // record stays packed), anything else is the record's own variant.
    const QVariant &Peek(size_type i, QVariant &scratch) const
    {
        Q_ASSERT(i < size_);
        if (Q_LIKELY(!packed_))
            return static_cast<const QVariant *>(memory_)[i];
        scratch = Unpacked(i);
        return scratch;
    }
    // Whether value i is null, without making a packed value into a variant.
    bool IsNull(size_type i) const
    {
        Q_ASSERT(i < size_);
        return packed_ ? Kinds()[i] == Kind::Null : static_cast<const QVariant *>(memory_)[i].isNull();
    }
    // Value i into `out` when it is a packed text (decoded for this reader alone); false for
    // any other value.
    bool PackedText(size_type i, QString &out) const
    {
        Q_ASSERT(i < size_);
        if (!packed_ || (Kinds()[i] != Kind::Win1252Text && Kinds()[i] != Kind::Utf8Text))
            return false;
        out = DecodedText(i);
        return true;
    }
    // A copy of value i; the record stays as it is.
    QVariant Value(size_type i) const
    {
        Q_ASSERT(i < size_);
        return packed_ ? Unpacked(i) : static_cast<const QVariant *>(memory_)[i];
    }

    // Keeps the first values and adds nulls up to `count`.
    void resize(size_type count);
    void clear() noexcept { RecordValues().swap(*this); }
    // `count` copies of `value`.
    void assign(size_type count, const QVariant &value);

    // Makes this record `count` null values, cut from `pool` (a block of its own without one,
    // and for a record too large for a slab).
    void Reset(size_type count, RecordPool *pool = nullptr);

    // Makes this record `count` packed nulls with room for `textBytes` bytes of texts, cut from
    // `pool` as Reset cuts it; returns where that room starts. The Pack functions then set values
    // (each at most once; a text's bytes must lie in that room).
    char *ResetPacked(size_type count, RecordPool *pool, size_type textBytes);
    void PackInt(size_type i, int value) { Pack(i, Kind::Int, quint64(qint64(value))); }
    void PackLongLong(size_type i, qint64 value) { Pack(i, Kind::LongLong, quint64(value)); }
    void PackDouble(size_type i, double value);
    void PackCurrency(size_type i, Currency value) { Pack(i, Kind::Currency, quint64(value.Raw())); }
    void PackDate(size_type i, qint64 julianDay) { Pack(i, Kind::Date, quint64(julianDay)); }
    // A UTC timestamp: its day and milliseconds since midnight.
    void PackTimestamp(size_type i, qint64 julianDay, int msecsOfDay)
    {
        Pack(i, Kind::Timestamp, (quint64(julianDay) << 32) | quint32(msecsOfDay));
    }
    // A text as the source's bytes, Windows-1252 or UTF-8, decoded as it is read.
    void PackText(size_type i, const char *bytes, qsizetype size, bool utf8);

private:
    enum class Kind : quint8 { Null, Int, LongLong, Double, Currency, Date, Timestamp, Win1252Text, Utf8Text };

    // A packed record's memory: size_ payloads of eight bytes, size_ kinds, then the texts'
    // bytes (a text's payload is its offset there and its length).
    quint64 *Payloads() const { return static_cast<quint64 *>(memory_); }
    Kind *Kinds() const { return reinterpret_cast<Kind *>(Payloads() + size_); }
    const char *Texts() const { return reinterpret_cast<const char *>(Kinds() + size_); }
    void Pack(size_type i, Kind kind, quint64 payload)
    {
        Q_ASSERT(packed_ && i < size_);
        Payloads()[i] = payload;
        Kinds()[i] = kind;
    }
    QVariant Unpacked(size_type i) const;
    QString DecodedText(size_type i) const;
    QVariant *Variants() const
    {
        if (Q_UNLIKELY(packed_))
            Unpack();
        return static_cast<QVariant *>(memory_);
    }
    // Turns a packed record into variants (in a block of its own).
    void Unpack() const;
    char *Allocate(std::size_t bytes, RecordPool *pool);
    void Release() noexcept;

    // Mutable: a packed record turns into variants the first time its own variants are asked for.
    mutable RecordBlock *block_ = nullptr;
    mutable void *memory_ = nullptr; // the variants, or the packed values
    mutable quint32 size_ = 0;
    mutable bool packed_ = false;
};

inline void swap(RecordValues &a, RecordValues &b) noexcept { a.swap(b); }

} // namespace tarvix
