#pragma once
// The production Btrieve requester: the vendor's Btrieve client library for Linux, loaded by
// the absolute path set in "connection.ini" ([BTRIEVE] BIBLIOTECA) and called through its
// BTRCALL export. Without that setting, or with a library that cannot be loaded, the caller
// gets a Portuguese message that says so.

#include <memory>

#include <QString>

#include "importers/core/btrieve/btrieve_requester.h"

namespace tarvix {

class TOrvLibrary;

// The path from "connection.ini"; empty when not set.
QString BtrieveClientLibrarySetting();

class TBtrieveLibraryRequester : public btrieve::IRequester {
public:
    // Loads the library at `path` (absolute) and finds BTRCALL; raises Exception otherwise.
    explicit TBtrieveLibraryRequester(const QString &path);
    ~TBtrieveLibraryRequester() override;

    std::int16_t Call(std::uint16_t operation, void *positionBlock, void *dataBuffer, std::uint16_t *dataLength,
                      void *keyBuffer, std::uint8_t keyLength, std::int8_t keyNumber) override;

private:
    std::unique_ptr<TOrvLibrary> library_;
    using Entry = std::int16_t (*)(std::uint16_t, void *, void *, std::uint32_t *, void *, std::uint8_t, std::int8_t);
    Entry entry_ = nullptr;
};

// The requester of the setting; raises Exception with the reason when there is none.
std::unique_ptr<btrieve::IRequester> CreateBtrieveRequester();

} // namespace tarvix
