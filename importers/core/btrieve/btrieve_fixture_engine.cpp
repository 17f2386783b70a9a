/*
 * Serves Btrieve read operations from small self-describing files, with no vendor engine involved.
 * WriteFixtureFile lays a definition out as header, segments and records, and ParseFixtureFile
 * turns those bytes back into a definition. FixtureEngine::Call is the single entry: an open
 * parses the whole file, sorts the record numbers per key and writes a handle into the caller's
 * position block, which later operations on the file must hand back. Reads first settle on a
 * record number, then share one tail that fills the key buffer, moves the position and copies the
 * record.
 */
#include "importers/core/btrieve/btrieve_fixture_engine.h"

#include "importers/core/btrieve/btrieve_key.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

namespace tarvix::btrieve {

namespace {

constexpr char kFixtureMagic[8] = {'T', 'V', 'X', 'B', 'T', 'R', '0', '1'};
constexpr std::size_t kFixtureHeaderSize = 24;
constexpr std::size_t kFixtureSegmentSize = 16;
constexpr char kBlockMark[4] = {'T', 'V', 'X', 'H'};

std::uint16_t GetU16(const unsigned char *p) { return std::uint16_t(p[0] | (p[1] << 8)); }
std::uint32_t GetU32(const unsigned char *p)
{
    // Each byte is widened before its shift, because a top byte of 0x80 or more moved 24 places as
    // an int would run into the sign bit.
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}
void PutU16(std::string &out, std::uint16_t v)
{
    out.push_back(char(v & 0xFF));
    out.push_back(char(v >> 8));
}
void PutU32(std::string &out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(char((v >> (8 * i)) & 0xFF));
}
void SetU16(unsigned char *p, std::uint16_t v)
{
    p[0] = v & 0xFF;
    p[1] = v >> 8;
}
void SetU32(unsigned char *p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = (v >> (8 * i)) & 0xFF;
}

int KeyLength(const FixtureKey &key)
{
    int length = 0;
    for (const FixtureSegment &s : key.segments)
        length += s.length;
    return length;
}

// Joins the key's segments in order, without separators. Positions are 1-based: segments (1,
// length 2) and (5, length 3) of "AB--123" give "AB123". The record must have its full length,
// since a start beyond its end makes append throw.
std::string KeyOfRecord(const FixtureKey &key, const std::string &record)
{
    std::string value;
    for (const FixtureSegment &s : key.segments)
        value.append(record, s.position - 1, s.length);
    return value;
}

const unsigned char *Bytes(const std::string &s) { return reinterpret_cast<const unsigned char *>(s.data()); }

} // namespace

bool WriteFixtureFile(const std::string &path, const FixtureFile &file, std::string *error)
{
    auto fail = [error](const std::string &why) {
        if (error)
            *error = why;
        return false;
    };
    if (file.recordLength == 0)
        return fail("record length 0");
    std::size_t segmentCount = 0;
    for (const FixtureKey &key : file.keys) {
        if (key.segments.empty())
            return fail("a key without segments");
        if (KeyLength(key) > 255)
            return fail("a key longer than 255 bytes");
        for (const FixtureSegment &s : key.segments) {
            // The last byte used is position + length - 1: with a record length of 10, position 8
            // and length 3 fit, length 4 does not.
            if (s.position == 0 || s.length == 0 || s.position + s.length - 1 > file.recordLength)
                return fail("a segment outside the record");
        }
        segmentCount += key.segments.size();
    }
    if (segmentCount > std::size_t(kStatSegmentCount))
        return fail("more than 119 segments");

    std::string out(kFixtureMagic, sizeof kFixtureMagic);
    PutU16(out, file.recordLength);
    PutU16(out, file.pageSize);
    PutU16(out, std::uint16_t(file.keys.size()));
    PutU16(out, std::uint16_t(segmentCount));
    PutU32(out, std::uint32_t(file.records.size()));
    PutU16(out, file.fileFlags);
    PutU16(out, file.unusedPages);
    for (std::size_t k = 0; k < file.keys.size(); ++k) {
        const auto &segments = file.keys[k].segments;
        for (std::size_t i = 0; i < segments.size(); ++i) {
            // The chaining flag comes from the segment's place, not from the caller: it is set on
            // all but the last segment of a key. ParseFixtureFile relies on it to tell where a key
            // ends.
            std::uint16_t flags = segments[i].flags & ~KeyFlagSegmented;
            if (i + 1 < segments.size())
                flags |= KeyFlagSegmented;
            PutU16(out, segments[i].position);
            PutU16(out, segments[i].length);
            PutU16(out, flags | KeyFlagExtendedType);
            PutU32(out, 0);
            out.push_back(char(segments[i].type));
            out.append(3, '\0');
            out.push_back(char(k));
            out.push_back('\0');
        }
    }
    for (const std::string &record : file.records) {
        if (record.size() > file.recordLength)
            return fail("a record longer than the record length");
        out += record;
        out.append(file.recordLength - record.size(), ' ');
    }
    // Everything is checked and built in memory before the file is opened, so a refused definition
    // neither creates a file nor empties an existing one.
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return fail(std::strerror(errno));
    const bool written = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    // Closed even after a short write, and its result counts because buffered bytes may reach the
    // disk only here.
    const bool closed = std::fclose(f) == 0;
    return written && closed ? true : fail("write failed");
}

// Builds into a local and moves it to out at the end, so out keeps its old content on failure.
std::int16_t ParseFixtureFile(const std::string &bytes, FixtureFile &out)
{
    if (bytes.size() < kFixtureHeaderSize || std::memcmp(bytes.data(), kFixtureMagic, sizeof kFixtureMagic) != 0)
        return StatusNotBtrieveFile;
    const unsigned char *p = Bytes(bytes);
    FixtureFile file;
    file.recordLength = GetU16(p + 8);
    file.pageSize = GetU16(p + 10);
    const std::uint16_t keyCount = GetU16(p + 12);
    const std::uint16_t segmentCount = GetU16(p + 14);
    const std::uint32_t recordCount = GetU32(p + 16);
    file.fileFlags = GetU16(p + 20);
    file.unusedPages = GetU16(p + 22);
    if (file.recordLength == 0 || segmentCount > kStatSegmentCount || keyCount > segmentCount)
        return StatusIoError;
    // The size must match exactly, so truncated files and trailing bytes are both refused. One
    // segment and 3 records of 10 bytes need 24 + 16 + 30 = 70 bytes. The 64-bit sum keeps a huge
    // record count from wrapping.
    const std::uint64_t expected = kFixtureHeaderSize + std::uint64_t(segmentCount) * kFixtureSegmentSize +
                                   std::uint64_t(recordCount) * file.recordLength;
    if (bytes.size() != expected)
        return StatusIoError;

    // Segments gather here until one without KeyFlagSegmented closes the key; the key number
    // stored at byte 14 is not read.
    FixtureKey current;
    for (std::uint16_t i = 0; i < segmentCount; ++i) {
        const unsigned char *s = p + kFixtureHeaderSize + i * kFixtureSegmentSize;
        FixtureSegment segment;
        segment.position = GetU16(s);
        segment.length = GetU16(s + 2);
        segment.flags = GetU16(s + 4);
        segment.type = s[10];
        if (segment.position == 0 || segment.length == 0 ||
            segment.position + segment.length - 1 > file.recordLength)
            return StatusIoError;
        current.segments.push_back(segment);
        if (!(segment.flags & KeyFlagSegmented)) {
            file.keys.push_back(std::move(current));
            current = FixtureKey();
        }
    }
    // Segments left over mean the last one promised a continuation that the file does not hold.
    if (!current.segments.empty() || file.keys.size() != keyCount)
        return StatusIoError;
    for (const FixtureKey &key : file.keys) {
        if (KeyLength(key) > 255)
            return StatusIoError;
    }
    const std::size_t recordsAt = kFixtureHeaderSize + std::size_t(segmentCount) * kFixtureSegmentSize;
    file.records.reserve(recordCount);
    for (std::uint32_t r = 0; r < recordCount; ++r)
        file.records.push_back(bytes.substr(recordsAt + std::size_t(r) * file.recordLength, file.recordLength));
    out = std::move(file);
    return StatusOk;
}

// State of one open: two opens of the same path get separate copies and positions. The orders are
// built once, which holds because the records do not change afterwards.
struct FixtureEngine::OpenFile {
    FixtureFile file;
    std::vector<std::vector<int>> order; // per key, record numbers in key order
    int current = -1;                    // record number of the current record, -1 none
    int keyPath = -1;                    // key the position was established on, -1 physical
};

FixtureEngine::FixtureEngine() = default;
// Defined here because destroying the map's unique_ptrs needs the complete OpenFile, which the
// header only declares.
FixtureEngine::~FixtureEngine() = default;

// Open looks the path up after cutting it at a NUL and dropping trailing blanks, so register it in
// that trimmed form.
void FixtureEngine::SetOpenStatus(const std::string &path, std::int16_t status)
{
    if (status == 0)
        openStatus_.erase(path);
    else
        openStatus_[path] = status;
}

int FixtureEngine::OpenFileCount() const { return int(files_.size()); }

// The mark is tested before the handle is read; a zeroed block, or a handle already closed, yields
// null, which Call answers with StatusFileNotOpen.
FixtureEngine::OpenFile *FixtureEngine::FileOf(const void *positionBlock)
{
    const auto *block = static_cast<const unsigned char *>(positionBlock);
    if (!block || std::memcmp(block, kBlockMark, sizeof kBlockMark) != 0)
        return nullptr;
    const auto it = files_.find(std::int32_t(GetU32(block + 4)));
    return it == files_.end() ? nullptr : it->second.get();
}

std::int16_t FixtureEngine::Open(void *positionBlock, void *dataBuffer, std::uint16_t *dataLength,
                                 const void *keyBuffer, std::uint8_t keyLength)
{
    if (!keyBuffer || !positionBlock)
        return StatusInvalidOperation;
    std::string path(static_cast<const char *>(keyBuffer), keyLength);
    path = path.substr(0, path.find('\0'));
    while (!path.empty() && path.back() == ' ')
        path.pop_back();
    if (path.empty())
        return StatusInvalidFileName;
    // Checked before the disk is touched, so a set status applies even to a path that does not
    // exist.
    if (const auto it = openStatus_.find(path); it != openStatus_.end())
        return it->second;

    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (!f)
        return errno == ENOENT || errno == ENOTDIR ? StatusFileNotFound
               : errno == EACCES || errno == EPERM ? StatusPermissionError
                                                    : StatusIoError;
    std::string bytes;
    char chunk[65536];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        bytes.append(chunk, n);
    // The error flag belongs to the stream and must be read before fclose ends it.
    const bool readError = std::ferror(f) != 0;
    std::fclose(f);
    if (readError)
        return StatusIoError;

    auto open = std::make_unique<OpenFile>();
    if (const std::int16_t status = ParseFixtureFile(bytes, open->file))
        return status;
    for (const FixtureKey &key : open->file.keys) {
        std::vector<std::string> values;
        values.reserve(open->file.records.size());
        for (const std::string &record : open->file.records)
            values.push_back(KeyOfRecord(key, record));
        std::vector<int> order(open->file.records.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = int(i);
        // Sorts record numbers, not records. Being stable, it keeps duplicates in file order: keys
        // B, A, B in records 0, 1, 2 give the order 1, 0, 2.
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return CompareKeyValues(key.segments, Bytes(values[a]), Bytes(values[b])) < 0;
        });
        open->order.push_back(std::move(order));
    }
    // Handles count up and are not reused, even after a reset, so an old position block does not
    // reach a file opened later.
    const std::int32_t handle = nextHandle_++;
    files_[handle] = std::move(open);
    auto *block = static_cast<unsigned char *>(positionBlock);
    std::memset(block, 0, kPositionBlockSize);
    std::memcpy(block, kBlockMark, sizeof kBlockMark);
    SetU32(block + 4, std::uint32_t(handle));
    return StatusOk;
}

std::int16_t FixtureEngine::Call(std::uint16_t operation, void *positionBlock, void *dataBuffer,
                                 std::uint16_t *dataLength, void *keyBuffer, std::uint8_t keyLength,
                                 std::int8_t keyNumber)
{
    // Open and reset come before the block lookup: open has no marked block yet, and reset drops
    // all files whatever block is passed.
    if (operation == OpOpen)
        return Open(positionBlock, dataBuffer, dataLength, keyBuffer, keyLength);
    if (operation == OpReset) {
        files_.clear();
        return StatusOk;
    }
    OpenFile *open = FileOf(positionBlock);
    if (!open)
        return StatusFileNotOpen;
    FixtureFile &file = open->file;

    switch (operation) {
    case OpClose: {
        auto *block = static_cast<unsigned char *>(positionBlock);
        files_.erase(std::int32_t(GetU32(block + 4)));
        // Zeroing the block removes the mark, so a second close answers StatusFileNotOpen.
        std::memset(block, 0, kPositionBlockSize);
        return StatusOk;
    }
    case OpUnlock:
    case OpSetOwner:
    case OpClearOwner:
        return StatusOk;
    case OpStat: {
        std::size_t segmentCount = 0;
        for (const FixtureKey &key : file.keys)
            segmentCount += key.segments.size();
        // 16 bytes for the file and 16 per segment: two segments need 48. At the 119-segment limit
        // this is 1920, well within the 16-bit length.
        const std::size_t needed = 16 + segmentCount * 16;
        if (!dataLength || !dataBuffer || *dataLength < needed)
            return StatusDataBufferTooShort;
        auto *out = static_cast<unsigned char *>(dataBuffer);
        std::memset(out, 0, needed);
        SetU16(out, file.recordLength);
        SetU16(out + 2, file.pageSize);
        SetU16(out + 4, std::uint16_t(file.keys.size()));
        SetU32(out + 6, std::uint32_t(file.records.size()));
        SetU16(out + 10, file.fileFlags);
        SetU16(out + 14, file.unusedPages);
        unsigned char *s = out + 16;
        for (std::size_t k = 0; k < file.keys.size(); ++k) {
            std::set<std::string> distinct;
            for (const std::string &record : file.records)
                distinct.insert(KeyOfRecord(file.keys[k], record));
            const auto &segments = file.keys[k].segments;
            for (std::size_t i = 0; i < segments.size(); ++i, s += 16) {
                SetU16(s, segments[i].position);
                SetU16(s + 2, segments[i].length);
                SetU16(s + 4, segments[i].flags);
                SetU32(s + 6, std::uint32_t(distinct.size()));
                s[10] = segments[i].type;
                s[14] = std::uint8_t(k);
            }
        }
        *dataLength = std::uint16_t(needed);
        return StatusOk;
    }
    default:
        break;
    }

    // The reads: strip the lock bias, then the key-only bias.
    if (operation >= 500)
        return StatusInvalidOperation;
    // Lock biases are whole hundreds and drop out in the remainder: 156 becomes 56, then 6 once
    // the key-only bias of 50 is taken off.
    int op = operation % 100;
    const bool keyOnly = op >= OpGetKeyBias + OpGetEqual && op <= OpGetKeyBias + OpGetLast;
    if (keyOnly)
        op -= OpGetKeyBias;

    const bool physical = op == OpStepNext || op == OpStepFirst || op == OpStepLast || op == OpStepPrevious ||
                          op == OpGetPosition;
    const int recordCount = int(file.records.size());
    // No failure before the shared tail changes the stored position, so the caller may go on from
    // the record it had.
    int found = -1;          // record number found
    int keyPath = open->keyPath;

    if (physical) {
        switch (op) {
        case OpGetPosition:
            if (open->current < 0)
                return StatusInvalidPositioning;
            if (!dataLength || !dataBuffer || *dataLength < 4)
                return StatusDataBufferTooShort;
            // Record numbers plus one serve as addresses, leaving 0 as invalid; get direct takes
            // the same value back.
            SetU32(static_cast<unsigned char *>(dataBuffer), std::uint32_t(open->current + 1));
            *dataLength = 4;
            return StatusOk;
        case OpStepFirst:
            if (recordCount == 0)
                return StatusEndOfFile;
            found = 0;
            break;
        case OpStepLast:
            if (recordCount == 0)
                return StatusEndOfFile;
            found = recordCount - 1;
            break;
        case OpStepNext:
        case OpStepPrevious:
            if (open->current < 0)
                return StatusInvalidPositioning;
            found = open->current + (op == OpStepNext ? 1 : -1);
            if (found < 0 || found >= recordCount)
                return StatusEndOfFile;
            break;
        }
        // A step drops the key path, so a get next or previous after it answers
        // StatusDifferentKeyNumber until another read sets one.
        keyPath = -1;
    } else if (op == OpGetDirect) {
        if (!dataLength || !dataBuffer || *dataLength < 4)
            return StatusDataBufferTooShort;
        const std::uint32_t position = GetU32(static_cast<const unsigned char *>(dataBuffer));
        if (position == 0 || position > std::uint32_t(recordCount))
            return StatusInvalidRecordAddress;
        found = int(position) - 1;
        keyPath = keyNumber >= 0 && keyNumber < int(file.keys.size()) ? keyNumber : -1;
    } else {
        if (op < OpGetEqual || op > OpGetLast)
            return StatusInvalidOperation;
        if (keyNumber < 0 || keyNumber >= int(file.keys.size()))
            return StatusInvalidKeyNumber;
        const FixtureKey &key = file.keys[std::size_t(keyNumber)];
        const std::vector<int> &order = open->order[std::size_t(keyNumber)];
        const int keyLen = KeyLength(key);
        const int size = int(order.size());
        if (op == OpGetNext || op == OpGetPrevious) {
            if (open->current < 0)
                return StatusInvalidPositioning;
            if (open->keyPath != keyNumber)
                return StatusDifferentKeyNumber;
            // Each order holds every record number, so the search finds the current one. With
            // order 1, 0, 2 and current 0, at is 1 and get next lands on record 2.
            const int at = int(std::find(order.begin(), order.end(), open->current) - order.begin());
            const int next = at + (op == OpGetNext ? 1 : -1);
            if (next < 0 || next >= size)
                return StatusEndOfFile;
            found = order[std::size_t(next)];
        } else if (op == OpGetFirst || op == OpGetLast) {
            if (size == 0)
                return StatusEndOfFile;
            found = order[op == OpGetFirst ? 0 : std::size_t(size - 1)];
        } else {
            // The whole key is required: all segments are compared, so a shorter buffer would be
            // read past its end.
            if (!keyBuffer || keyLength < keyLen)
                return StatusKeyBufferTooShort;
            const auto *wanted = static_cast<const unsigned char *>(keyBuffer);
            auto cmp = [&](int record) {
                // The key built here is a temporary that lives until the comparison returns, so
                // Bytes may point into it.
                return CompareKeyValues(key.segments, Bytes(KeyOfRecord(key, file.records[std::size_t(record)])), wanted);
            };
            switch (op) {
            case OpGetEqual:
                // Scanning from the front finds the first duplicate: with keys B, A, B, a get
                // equal for B gives record 0.
                for (int r : order)
                    if (cmp(r) == 0) { found = r; break; }
                if (found < 0)
                    return StatusKeyNotFound;
                break;
            case OpGetGreater:
            case OpGetGreaterOrEqual:
                for (int r : order) {
                    const int c = cmp(r);
                    if (c > 0 || (c == 0 && op == OpGetGreaterOrEqual)) { found = r; break; }
                }
                if (found < 0)
                    return StatusEndOfFile;
                break;
            case OpGetLess:
            case OpGetLessOrEqual:
                // Scanning from the back finds the nearest lower key and its last duplicate:
                // less-or-equal B in the same data gives record 2, less than B gives record 1.
                for (auto it = order.rbegin(); it != order.rend(); ++it) {
                    const int c = cmp(*it);
                    if (c < 0 || (c == 0 && op == OpGetLessOrEqual)) { found = *it; break; }
                }
                if (found < 0)
                    return StatusEndOfFile;
                break;
            default:
                return StatusInvalidOperation;
            }
        }
        keyPath = keyNumber;
    }

    const std::string &record = file.records[std::size_t(found)];
    // This check precedes the position change, so a key buffer that is too short leaves the
    // position where it was. A null key buffer is accepted here and just not filled.
    if (keyPath >= 0 && keyBuffer) {
        const std::string keyValue = KeyOfRecord(file.keys[std::size_t(keyPath)], record);
        if (keyLength < keyValue.size())
            return StatusKeyBufferTooShort;
        std::memcpy(keyBuffer, keyValue.data(), keyValue.size());
    }
    open->current = found;
    open->keyPath = keyPath;
    if (keyOnly) {
        if (dataLength)
            *dataLength = 0;
        return StatusOk;
    }
    if (!dataLength || !dataBuffer)
        return StatusDataBufferTooShort;
    // A buffer too small still gets what fits, and the position has already moved: with room for
    // 10 of 40 bytes, 10 are copied, dataLength is 10 and a following get next goes on after this
    // record.
    const std::size_t room = *dataLength;
    std::memcpy(dataBuffer, record.data(), std::min(room, record.size()));
    if (room < record.size()) {
        *dataLength = std::uint16_t(room);
        return StatusDataBufferTooShort;
    }
    *dataLength = std::uint16_t(record.size());
    return StatusOk;
}

} // namespace tarvix::btrieve
