#pragma once
// A section's records that come in any order, put in the order of their key (the select's first
// column: IDs from a generator, nearly dense) as they come: each record takes the slot of its
// key, and each run of kChunk keys found full (it can take no more: keys are unique) is made
// into its text and compressed at once, as a raw Huffman-only deflate piece ended by a sync
// flush. At the section's end only the digest over the text in key order and the pieces of the
// runs with gaps remain; the pieces are spliced into the file's gzip stream in key order (a
// sync-flushed stream may be followed by any deflate blocks, and Huffman-only blocks never
// refer back).
//
// Keys too sparse for slots, or repeated, do not fit: the caller then orders the section
// another way. The memory is kept from one export to the next, bounded, and given back once
// no export has used it for a while.

#include <QByteArray>
#include <QByteArrayView>

#include <functional>
#include <memory>
#include <vector>

#include "portal/export/export_file.h"

namespace tarvix {

struct TKeySlotsMemory;

class TKeySlots {
public:
    // Keys of one run compressed together.
    static constexpr qint64 kChunk = 1024;
    // Whether `rows` keys spread over `span` values (largest − smallest + 1) fit slots.
    static bool Fit(qint64 span, qint64 rows);

    TKeySlots();
    ~TKeySlots(); // gives the memory back for the next export
    TKeySlots(const TKeySlots &) = delete;
    TKeySlots &operator=(const TKeySlots &) = delete;

    // The section's records as kept (CR ends) and their keys, appended by the caller: whatever
    // way the section is ordered in the end, these are its records.
    QByteArray &Records();
    std::vector<TExportRecordKey> &Keys();
    // Empties the records and the slots for a new section (the memory stays); before any other
    // call (the memory is taken then).
    void Clear();
    // Puts the records of `Keys()[from..]` in their slots; false, with the slots no longer
    // usable, when their keys do not fit.
    bool Place(size_t from);
    // At the section's end, the records in key order (CR ends), in blocks.
    void ForEachText(const std::function<void(QByteArrayView)> &take);
    // The same text with CR LF ends, deflated: appended to `packed` from `used` (advanced), with
    // its CRC-32 and length. After ForEachText.
    void AppendDeflated(QByteArray &packed, qsizetype &used, unsigned long &crc, qint64 &length);

private:
    void MakeRoom(qint64 chunk);
    void Gather(qsizetype chunk);
    void Compress(qsizetype chunk);
    // Each chunk holding records, in key order, its text gathered.
    void ForEachGathered(const std::function<void(qsizetype)> &take);

    std::unique_ptr<TKeySlotsMemory> m_;
    bool any_ = false;
    qint64 origin_ = 0;  // the first key: chunk c holds origin_ + c·kChunk onwards
    qint64 lowChunk_ = 0; // the chunk of slot 0
    qint64 lowKey_ = 0, highKey_ = 0, rows_ = 0;
};

} // namespace tarvix
