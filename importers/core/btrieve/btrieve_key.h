#pragma once
// Btrieve key segments and the order of key values by their extended types, as the engine
// sorts them: STRING/LSTRING/ZSTRING as unsigned bytes (optionally without regard to case),
// INTEGER/AUTOINCREMENT signed little-endian, UNSIGNED BINARY and LOGICAL unsigned, FLOAT as
// float/double, DATE by year, month, day, TIME by hour down to hundredths; descending segments
// reversed. Standard C++ only.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "importers/core/btrieve/btrieve_requester.h"

namespace tarvix::btrieve {

struct KeySegment {
    std::uint16_t position = 1; // 1-based offset in the record
    std::uint16_t length = 1;
    std::uint16_t flags = 0;    // KeyFlag
    std::uint8_t type = KeyString;
};

// Compares one segment's values.
int CompareKeySegment(const KeySegment &segment, const unsigned char *a, const unsigned char *b);
// Compares key values laid out as the key buffer (segment after segment), over the first
// `segmentCount` segments.
int CompareKeyValues(const std::vector<KeySegment> &segments, const unsigned char *a, const unsigned char *b,
                     std::size_t segmentCount = SIZE_MAX);

} // namespace tarvix::btrieve
