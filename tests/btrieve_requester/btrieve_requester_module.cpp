// A Btrieve client library for the tests: exports BTRCALL as the vendor's clients do, answered
// by the fixture engine. The channel library and the production requester bind it by path.

#include <cstdint>

#include "importers/core/btrieve/btrieve_fixture_engine.h"

namespace {

tarvix::btrieve::FixtureEngine &Engine()
{
    static tarvix::btrieve::FixtureEngine engine;
    return engine;
}

} // namespace

extern "C" __attribute__((visibility("default"))) std::int16_t BTRCALL(std::uint16_t operation, void *positionBlock,
                                                                       void *dataBuffer, std::uint32_t *dataLength,
                                                                       void *keyBuffer, std::uint8_t keyLength,
                                                                       std::int8_t keyNumber)
{
    std::uint16_t length = dataLength ? std::uint16_t(*dataLength) : 0;
    const std::int16_t status =
        Engine().Call(operation, positionBlock, dataBuffer, &length, keyBuffer, keyLength, keyNumber);
    if (dataLength)
        *dataLength = length;
    return status;
}
