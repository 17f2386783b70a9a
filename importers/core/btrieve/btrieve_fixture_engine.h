#pragma once
// A small Btrieve engine of ours over files of our own format, answering the requester's read
// operations with the statuses of a real engine. It stands in for the vendor's engine where
// none can run (the tests); fixture files carry their key definitions, as Btrieve files do.
//
// File format (little-endian):
//   "TVXBTR01", u16 record length, u16 page size, u16 number of keys, u16 number of segments,
//   u32 number of records, u16 file flags, u16 unused pages          (24 bytes)
//   one 16-byte key segment description per segment, laid out as in the Stat buffer
//     (position 1-based, length, flags, 4 bytes unused here, extended type, 3 bytes,
//      key number, 1 byte); a segment with KeyFlagSegmented goes on in the next one
//   the records, each of the record length
//
// The engine reads a file whole when it is opened (fixtures are small) and never writes it.
// Operations: open, close, stat, get equal/next/previous/greater/greater-or-equal/less/
// less-or-equal/first/last, get position, get direct, step first/last/next/previous, the key-
// only gets (+50), unlock, reset, set and clear owner; lock biases are accepted and ignored.
// Standard C++ only: the test requester library compiles it as well.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "importers/core/btrieve/btrieve_key.h"
#include "importers/core/btrieve/btrieve_requester.h"

namespace tarvix::btrieve {

using FixtureSegment = KeySegment;

struct FixtureKey {
    std::vector<KeySegment> segments; // KeyFlagSegmented is set by the writer where needed
};

struct FixtureFile {
    std::uint16_t recordLength = 0;
    std::uint16_t pageSize = 4096;
    std::uint16_t fileFlags = 0;
    std::uint16_t unusedPages = 0;
    std::vector<FixtureKey> keys;
    std::vector<std::string> records; // each padded with blanks to the record length
};

// Writes `file` at `path`; false (with the reason in `error`) when the definition does not fit
// the format (a segment outside the record, a record longer than the record length, ...).
bool WriteFixtureFile(const std::string &path, const FixtureFile &file, std::string *error = nullptr);
// Reads a fixture file's bytes: StatusOk, StatusNotBtrieveFile (no header) or StatusIoError
// (a header that does not agree with the rest of the file).
std::int16_t ParseFixtureFile(const std::string &bytes, FixtureFile &out);

class FixtureEngine : public IRequester {
public:
    FixtureEngine();
    ~FixtureEngine() override;

    std::int16_t Call(std::uint16_t operation, void *positionBlock, void *dataBuffer, std::uint16_t *dataLength,
                      void *keyBuffer, std::uint8_t keyLength, std::int8_t keyNumber) override;

    // Opens of `path` answer `status` from now on (a locked file, a permission error, an
    // inactive engine); 0 takes it back.
    void SetOpenStatus(const std::string &path, std::int16_t status);
    // Files open now.
    int OpenFileCount() const;

private:
    struct OpenFile;
    struct Cursor;
    std::int16_t Open(void *positionBlock, void *dataBuffer, std::uint16_t *dataLength, const void *keyBuffer,
                      std::uint8_t keyLength);
    OpenFile *FileOf(const void *positionBlock);

    std::map<std::int32_t, std::unique_ptr<OpenFile>> files_;
    std::map<std::string, std::int16_t> openStatus_;
    std::int32_t nextHandle_ = 1;
};

} // namespace tarvix::btrieve
