#pragma once
// The Btrieve requester as the importers see it: one call shaped like the Btrieve API's
// (operation, 128-byte position block, data buffer and length, key buffer and length, key
// number → status). Production binds the vendor's client library (btrieve_library_requester.h);
// tests use the fixture engine (btrieve_fixture_engine.h). Standard C++ only.

#include <cstdint>

namespace tarvix::btrieve {

// Operation codes (a lock bias of 100 to 400 may be added to the get and step codes; a get
// code + 50 returns the key only).
enum Operation : std::uint16_t {
    OpOpen = 0,
    OpClose = 1,
    OpGetEqual = 5,
    OpGetNext = 6,
    OpGetPrevious = 7,
    OpGetGreater = 8,
    OpGetGreaterOrEqual = 9,
    OpGetLess = 10,
    OpGetLessOrEqual = 11,
    OpGetFirst = 12,
    OpGetLast = 13,
    OpStat = 15,
    OpGetPosition = 22,
    OpGetDirect = 23,
    OpStepNext = 24,
    OpUnlock = 27,
    OpReset = 28,
    OpSetOwner = 29,
    OpClearOwner = 30,
    OpStepFirst = 33,
    OpStepLast = 34,
    OpStepPrevious = 35,
    OpGetKeyBias = 50,
};

// The statuses the layers above test for.
enum Status : std::int16_t {
    StatusOk = 0,
    StatusInvalidOperation = 1,
    StatusIoError = 2,
    StatusFileNotOpen = 3,
    StatusKeyNotFound = 4,
    StatusInvalidKeyNumber = 6,
    StatusDifferentKeyNumber = 7,
    StatusInvalidPositioning = 8,
    StatusEndOfFile = 9,
    StatusInvalidFileName = 11,
    StatusFileNotFound = 12,
    StatusInactive = 20,
    StatusKeyBufferTooShort = 21,
    StatusDataBufferTooShort = 22,
    StatusNotBtrieveFile = 30,
    StatusInvalidRecordAddress = 43,
    StatusPermissionError = 94,
};

constexpr int kPositionBlockSize = 128;
constexpr int kStatSegmentCount = 119;
constexpr int kStatBufferSize = 16 + kStatSegmentCount * 16; // 1920

// Extended key types of a key segment.
enum KeyType : std::uint8_t {
    KeyString = 0,
    KeyInteger = 1,
    KeyFloat = 2,
    KeyDate = 3,
    KeyTime = 4,
    KeyLogical = 7,
    KeyLString = 10,
    KeyZString = 11,
    KeyUnsignedBinary = 14,
    KeyAutoIncrement = 15,
};

// Key segment flags.
enum KeyFlag : std::uint16_t {
    KeyFlagDuplicates = 0x0001,
    KeyFlagModifiable = 0x0002,
    KeyFlagSegmented = 0x0010, // the key goes on in the next segment
    KeyFlagDescending = 0x0040,
    KeyFlagExtendedType = 0x0100,
    KeyFlagCaseInsensitive = 0x0400,
};

class IRequester {
public:
    virtual ~IRequester() = default;
    virtual std::int16_t Call(std::uint16_t operation, void *positionBlock, void *dataBuffer,
                              std::uint16_t *dataLength, void *keyBuffer, std::uint8_t keyLength,
                              std::int8_t keyNumber) = 0;
};

} // namespace tarvix::btrieve
