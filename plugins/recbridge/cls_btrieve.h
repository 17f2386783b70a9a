#pragma once
// clsBtrieve: 64 channels over one Btrieve requester, each owning a position block (128
// bytes; all blanks is a free channel) and the statistics of its file from its last Stat.
// Every member returns RECBRIDGE_OK or a failure code of tarvix_btrieve.h; Btrieve statuses
// and the object's own refusals (9006, 9010) land in ErrCode/ErrDescription instead.
// Position blocks stay raw bytes end to end.

#include <array>
#include <cstdint>
#include <string>

#include "plugins/include/tarvix_btrieve.h"

namespace recbridge {

constexpr int kChannelCount = 64;
constexpr int kSegmentCount = 119;

class ClsBtrieve {
public:
    // `call` may be null: every operation that needs the requester then fails.
    ClsBtrieve(TarvixBtrCall call, void *context);
    // Resets or closes every channel (AtivaBResetAoFechar), ignoring errors.
    ~ClsBtrieve();
    ClsBtrieve(const ClsBtrieve &) = delete;
    ClsBtrieve &operator=(const ClsBtrieve &) = delete;

    // ---- properties of the selected channel (-1 when none is selected)
    std::int16_t TamanhoRegistro() const;
    std::int16_t TamanhoPagina() const;
    std::int16_t NumeroIndices() const;
    std::int32_t TotalRegistros() const;
    std::int16_t FlagsArquivo() const;
    std::int16_t UnusedPagesArquivo() const;
    enum class SegmentValue { Posicao, Tamanho, Flags, TotalRegs, Numero };
    std::int32_t Chave(SegmentValue what, std::int16_t segment, std::int32_t &value) const;
    void SetBSelect(std::int16_t channel);
    std::int16_t BSelect() const { return selected_; }
    std::int16_t ErrCode() const { return errCode_; }
    const std::string &ErrDescription() const { return errDescription_; }
    static std::int16_t NumeroMaximoCanais() { return kChannelCount - 1; }
    void SetAtivaBResetAoFechar(bool value) { resetOnClose_ = value; }

    // ---- methods
    std::int32_t BOpen(const std::string &arquivo, std::int16_t canal, const std::string &owner, std::int32_t modo);
    std::int32_t BClose(std::int16_t canal);
    std::int32_t BUnlock(std::int16_t canal);
    std::int32_t BReset();
    // `buffer` and `key` are in and out (bytes).
    std::int32_t BGet(std::int32_t operacao, std::string &buffer, std::string &key, std::int16_t numChave,
                      std::int32_t wait);
    std::int32_t BOwnerFile(std::int32_t opc, const std::string &owner, std::int32_t modo);
    std::int32_t BEstatistica();
    std::int16_t ProximoCanalAberto() const;

private:
    using Block = std::array<std::uint8_t, 128>;
    struct Segment {
        std::int16_t position = 0, length = 0, flags = 0;
        std::int32_t unique = 0;
        std::uint8_t keyNumber = 0;
    };
    struct Statistics {
        std::int16_t recordLength = 0, pageSize = 0, indexes = 0, flags = 0, unusedPages = 0;
        std::int32_t records = 0;
        std::array<Segment, kSegmentCount> segments{};
    };

    std::int32_t Call(std::uint16_t operation, Block &block, std::int16_t keyNumber, std::int16_t &status);
    void SetStatus(std::int16_t code);
    bool HasSelection() const { return selected_ >= 0 && selected_ < kChannelCount; }
    static bool IsFree(const Block &block);
    static Block BlankBlock();

    TarvixBtrCall call_;
    void *context_;
    std::array<Block, kChannelCount> blocks_;
    std::array<Statistics, kChannelCount> statistics_{};
    std::int16_t selected_ = -1;
    std::int16_t errCode_ = 0;
    std::string errDescription_;
    bool resetOnClose_ = false;
    // The buffers of the next call.
    std::array<std::uint8_t, 4096> data_{};
    std::array<std::uint8_t, 255> key_{};
    std::uint16_t dataLength_ = 0;
};

} // namespace recbridge
