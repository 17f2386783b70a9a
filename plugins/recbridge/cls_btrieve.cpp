/*
 * Runs Btrieve operations for up to 64 channels, each with its own position block, and sends them
 * all through one requester function. The data buffer, key buffer and data length are shared by
 * the whole object, so each operation refills them before its call and copies out what it needs
 * before the next. A blank position block marks a free channel. Opening a file selects its channel
 * and reads its statistics, which later reads use to cut the record. Btrieve statuses and bad
 * channels end in ErrCode with a result of RECBRIDGE_OK; other results mean the call itself could
 * not be carried out.
 */
#include "plugins/recbridge/cls_btrieve.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "importers/core/btrieve/btrieve_status.h"

namespace recbridge {

namespace {

constexpr std::uint16_t kOpOpen = 0, kOpClose = 1, kOpStat = 15, kOpUnlock = 27, kOpReset = 28;
constexpr std::uint16_t kWorkingDataLength = 4088;
// A 16-byte file header plus 16 bytes for each key segment: with segments 0 to 118 that is 16 +
// 119 * 16 = 1920 bytes.
constexpr std::uint16_t kStatLength = 16 + kSegmentCount * 16;

// Little-endian and signed: bytes 34 12 (hex) give 4660, FF FF gives -1.
std::int16_t I16(const std::uint8_t *p) { return std::int16_t(std::uint16_t(p[0] | (p[1] << 8))); }
std::int32_t I32(const std::uint8_t *p)
{
    // Each byte is widened to unsigned before the shift, so a high bit in the fourth byte does not
    // overflow an int.
    return std::int32_t(std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
                        (std::uint32_t(p[3]) << 24));
}

// `text` padded with blanks or cut to the buffer's size.
template <std::size_t N>
void FillPadded(std::array<std::uint8_t, N> &buffer, const std::string &text)
{
    // Blanks go in first, so nothing of the previous operation's content stays behind a shorter
    // text.
    buffer.fill(' ');
    std::memcpy(buffer.data(), text.data(), std::min(N, text.size()));
}

bool IsBlank(const std::string &text)
{
    // An empty text counts as blank. The unsigned type keeps accented bytes (128 and up) from
    // comparing as negative and passing for blanks.
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return c <= ' '; });
}

} // namespace

ClsBtrieve::ClsBtrieve(TarvixBtrCall call, void *context) : call_(call), context_(context)
{
    blocks_.fill(BlankBlock());
}

ClsBtrieve::~ClsBtrieve()
{
    // One reset frees all channels in a single call. Otherwise free channels are closed too, and
    // their statuses are ignored.
    if (resetOnClose_) {
        BReset();
        return;
    }
    for (std::int16_t channel = 0; channel < kChannelCount; ++channel)
        BClose(channel);
}

ClsBtrieve::Block ClsBtrieve::BlankBlock()
{
    Block block;
    block.fill(' ');
    return block;
}

bool ClsBtrieve::IsFree(const Block &block)
{
    // Zero bytes count as blank here, so an all-zero block is free as well.
    return std::all_of(block.begin(), block.end(), [](std::uint8_t c) { return c <= ' '; });
}

void ClsBtrieve::SetStatus(std::int16_t code)
{
    errCode_ = code;
    errDescription_ = tarvix::btrieve::StatusText(code);
}

// The only way to the requester. dataLength_ is read and overwritten by the call, so callers set
// it each time. Without a requester, status and ErrCode stay as they were.
std::int32_t ClsBtrieve::Call(std::uint16_t operation, Block &block, std::int16_t keyNumber, std::int16_t &status)
{
    if (!call_)
        return RECBRIDGE_E_NO_REQUESTER;
    status = call_(context_, operation, block.data(), data_.data(), &dataLength_, key_.data(),
                   std::uint8_t(key_.size()), std::int8_t(keyNumber));
    SetStatus(status);
    return RECBRIDGE_OK;
}

// ---- properties

std::int16_t ClsBtrieve::TamanhoRegistro() const { return HasSelection() ? statistics_[selected_].recordLength : -1; }
// These values are a snapshot from the channel's last successful BEstatistica; reading records
// does not refresh them.
std::int16_t ClsBtrieve::TamanhoPagina() const { return HasSelection() ? statistics_[selected_].pageSize : -1; }
std::int16_t ClsBtrieve::NumeroIndices() const { return HasSelection() ? statistics_[selected_].indexes : -1; }
std::int32_t ClsBtrieve::TotalRegistros() const { return HasSelection() ? statistics_[selected_].records : -1; }
std::int16_t ClsBtrieve::FlagsArquivo() const { return HasSelection() ? statistics_[selected_].flags : -1; }
std::int16_t ClsBtrieve::UnusedPagesArquivo() const
{
    return HasSelection() ? statistics_[selected_].unusedPages : -1;
}

std::int32_t ClsBtrieve::Chave(SegmentValue what, std::int16_t segment, std::int32_t &value) const
{
    // Tested before the segment range: with no channel selected, even segment 200 gives -1 and
    // RECBRIDGE_OK.
    if (!HasSelection()) {
        value = -1;
        return RECBRIDGE_OK;
    }
    if (segment < 0 || segment >= kSegmentCount)
        return RECBRIDGE_E_SUBSCRIPT;
    const Segment &s = statistics_[selected_].segments[std::size_t(segment)];
    switch (what) {
    case SegmentValue::Posicao: value = s.position; break;
    case SegmentValue::Tamanho: value = s.length; break;
    case SegmentValue::Flags: value = s.flags; break;
    case SegmentValue::TotalRegs: value = s.unique; break;
    case SegmentValue::Numero: value = s.keyNumber; break;
    }
    return RECBRIDGE_OK;
}

void ClsBtrieve::SetBSelect(std::int16_t channel)
{
    // A channel out of range is ignored without an error, and the previous selection stays.
    if (channel >= 0 && channel < kChannelCount)
        selected_ = channel;
}

std::int16_t ClsBtrieve::ProximoCanalAberto() const
{
    // Gives the lowest channel whose block is free: with 0 and 1 in use and 2 free, the result is
    // 2. When all are taken it is -1.
    for (std::int16_t channel = 0; channel < kChannelCount; ++channel) {
        if (IsFree(blocks_[std::size_t(channel)]))
            return channel;
    }
    return -1;
}

// ---- methods

std::int32_t ClsBtrieve::BOpen(const std::string &arquivo, std::int16_t canal, const std::string &owner,
                               std::int32_t modo)
{
    if (canal < 0 || canal >= kChannelCount) {
        SetStatus(RECBRIDGE_ERR_CHANNEL);
        return RECBRIDGE_OK;
    }
    // A channel still in use is closed first, since its block is about to be overwritten.
    if (!IsFree(blocks_[std::size_t(canal)])) {
        if (const std::int32_t result = BClose(canal))
            return result;
    }
    FillPadded(key_, arquivo);
    data_.fill(0);
    if (!owner.empty()) {
        // The owner name is cut to leave at least one zero byte from the fill above behind it.
        const std::size_t n = std::min(owner.size(), data_.size() - 1);
        std::memcpy(data_.data(), owner.data(), n);
        dataLength_ = std::uint16_t(n);
    } else {
        std::fill_n(data_.begin(), 255, std::uint8_t(' '));
        dataLength_ = 255;
    }
    Block &block = blocks_[std::size_t(canal)];
    block = BlankBlock();
    std::int16_t status = 0;
    // For an open, the key buffer carries the file name and the key number carries the open mode.
    if (const std::int32_t result = Call(kOpOpen, block, std::int16_t(modo), status))
        return result;
    if (status != 0)
        return RECBRIDGE_OK;
    // BEstatistica works on the selected channel, so the selection must come first. A failed open
    // leaves the earlier selection in place.
    selected_ = canal;
    return BEstatistica();
}

std::int32_t ClsBtrieve::BClose(std::int16_t canal)
{
    if (canal < 0 || canal >= kChannelCount) {
        SetStatus(RECBRIDGE_ERR_CHANNEL);
        return RECBRIDGE_OK;
    }
    key_.fill(' ');
    data_.fill(0);
    dataLength_ = 255;
    Block &block = blocks_[std::size_t(canal)];
    std::int16_t status = 0;
    if (const std::int32_t result = Call(kOpClose, block, 0, status))
        return result;
    // If the close fails, the block is kept and the channel still counts as in use.
    if (status == 0)
        block = BlankBlock();
    return RECBRIDGE_OK;
}

std::int32_t ClsBtrieve::BUnlock(std::int16_t canal)
{
    if (canal < 0 || canal >= kChannelCount) {
        SetStatus(RECBRIDGE_ERR_CHANNEL);
        return RECBRIDGE_OK;
    }
    data_.fill(0);
    std::fill_n(data_.begin(), 255, std::uint8_t(' '));
    dataLength_ = 255;
    key_.fill(' ');
    std::int16_t status = 0;
    return Call(kOpUnlock, blocks_[std::size_t(canal)], 0, status);
}

std::int32_t ClsBtrieve::BReset()
{
    dataLength_ = 255;
    key_.fill(' ');
    data_.fill(0);
    Block working = BlankBlock();
    std::int16_t status = 0;
    if (const std::int32_t result = Call(kOpReset, working, 0, status))
        return result;
    // A successful reset ends every open file of the object, so all channels become free together.
    if (status == 0)
        blocks_.fill(BlankBlock());
    return RECBRIDGE_OK;
}

std::int32_t ClsBtrieve::BGet(std::int32_t operacao, std::string &buffer, std::string &key, std::int16_t numChave,
                              std::int32_t wait)
{
    if (!HasSelection()) {
        SetStatus(RECBRIDGE_ERR_CHANNEL);
        return RECBRIDGE_OK;
    }
    // The call works on a copy, so a failed read leaves the channel's stored position untouched.
    Block working = blocks_[std::size_t(selected_)];
    FillPadded(key_, key);
    FillPadded(data_, buffer);
    dataLength_ = kWorkingDataLength;
    // The lock bias is added to the operation: 6 (get next) + 200 (single, no wait) = 206. The
    // 64-bit sum cannot overflow before the range test.
    const std::int64_t operation = std::int64_t(operacao) + wait;
    if (operation < std::numeric_limits<std::int16_t>::min() || operation > std::numeric_limits<std::int16_t>::max())
        return RECBRIDGE_E_OVERFLOW;
    std::int16_t status = 0;
    if (const std::int32_t result = Call(std::uint16_t(std::int16_t(operation)), working, numChave, status))
        return result;
    if (status != 0) {
        buffer.clear();
        return RECBRIDGE_OK;
    }
    // Stored before the length test, so the position has moved on even when
    // RECBRIDGE_E_RECORD_LENGTH is returned.
    blocks_[std::size_t(selected_)] = working;
    const std::int16_t recordLength = statistics_[std::size_t(selected_)].recordLength;
    if (recordLength < 0)
        return RECBRIDGE_E_RECORD_LENGTH;
    // The record is cut to the length from the statistics, not to the one the requester returned,
    // and never beyond the data buffer.
    buffer.assign(reinterpret_cast<const char *>(data_.data()), std::min<std::size_t>(recordLength, data_.size()));
    key.assign(reinterpret_cast<const char *>(key_.data()), key_.size());
    return RECBRIDGE_OK;
}

std::int32_t ClsBtrieve::BOwnerFile(std::int32_t opc, const std::string &owner, std::int32_t modo)
{
    if (IsBlank(owner)) {
        SetStatus(RECBRIDGE_ERR_OWNER);
        return RECBRIDGE_OK;
    }
    if (!HasSelection()) {
        SetStatus(RECBRIDGE_ERR_CHANNEL);
        return RECBRIDGE_OK;
    }
    Block working = blocks_[std::size_t(selected_)];
    // The name is cut so that its zero still fits in the key buffer: "ABC" becomes 4 bytes, a name
    // of 300 becomes 254 plus the zero.
    const std::string withZero = owner.substr(0, key_.size() - 1) + '\0';
    FillPadded(key_, withZero);
    data_.fill(0);
    std::memcpy(data_.data(), withZero.data(), withZero.size());
    dataLength_ = std::uint16_t(withZero.size());
    std::int16_t status = 0;
    // The owner name travels in both the key and the data buffer, and the key number carries the
    // access kind.
    if (const std::int32_t result = Call(std::uint16_t(opc), working, std::int16_t(modo), status))
        return result;
    if (status == 0)
        blocks_[std::size_t(selected_)] = working;
    return RECBRIDGE_OK;
}

std::int32_t ClsBtrieve::BEstatistica()
{
    if (!HasSelection()) {
        SetStatus(RECBRIDGE_ERR_CHANNEL);
        return RECBRIDGE_OK;
    }
    // The zeros matter: segments that the reply does not fill are decoded below as zeros, not as
    // remains of an earlier record.
    data_.fill(0);
    dataLength_ = kStatLength;
    key_.fill(' ');
    std::int16_t status = 0;
    if (const std::int32_t result = Call(kOpStat, blocks_[std::size_t(selected_)], 0, status))
        return result;
    if (status != 0)
        return RECBRIDGE_OK;
    Statistics &s = statistics_[std::size_t(selected_)];
    const std::uint8_t *p = data_.data();
    s.recordLength = I16(p);
    s.pageSize = I16(p + 2);
    s.indexes = I16(p + 4);
    s.records = I32(p + 6);
    s.flags = I16(p + 10);
    s.unusedPages = I16(p + 14);
    for (int i = 0; i < kSegmentCount; ++i) {
        // Segment i starts at 16 + 16 * i: segment 2 is at byte 48 and its key number at byte 62.
        // The last one, 118, ends exactly at kStatLength.
        const std::uint8_t *q = p + 16 + i * 16;
        Segment &segment = s.segments[std::size_t(i)];
        segment.position = I16(q);
        segment.length = I16(q + 2);
        segment.flags = I16(q + 4);
        segment.unique = I32(q + 6);
        segment.keyNumber = q[14];
    }
    return RECBRIDGE_OK;
}

} // namespace recbridge
