#pragma once
// A small Btrieve fixture shared by the engine and channel tests: 20-byte records with
//   key 0: the month, text of 2 bytes at position 1 (unique)
//   key 1: a signed 16-bit number at position 3 and a 4-byte text at position 5 (duplicates)

#include <cstdint>
#include <string>

#include "importers/core/btrieve/btrieve_fixture_engine.h"

namespace tarvix::test {

inline std::string SampleRecord(const std::string &month, std::int16_t number, const std::string &code,
                                const std::string &text)
{
    std::string record = month.substr(0, 2);
    record.push_back(char(std::uint16_t(number) & 0xFF));
    record.push_back(char(std::uint16_t(number) >> 8));
    record += (code + "    ").substr(0, 4);
    record += (text + std::string(12, ' ')).substr(0, 12);
    return record;
}

inline btrieve::FixtureFile SampleFixture()
{
    btrieve::FixtureFile file;
    file.recordLength = 20;
    file.keys.push_back({{{1, 2, 0, btrieve::KeyString}}});
    file.keys.push_back({{{3, 2, btrieve::KeyFlagDuplicates, btrieve::KeyInteger},
                          {5, 4, btrieve::KeyFlagDuplicates, btrieve::KeyString}}});
    file.records = {SampleRecord("01", -5, "AAAA", "janeiro"), SampleRecord("03", 7, "BBBB", "marco"),
                    SampleRecord("02", -5, "AAAA", "fevereiro"), SampleRecord("12", 300, "CCCC", "dezembro")};
    return file;
}

} // namespace tarvix::test
