/*
 * Maps a table's language-driver byte to a code page number and decodes the table's text from that
 * page. The number goes to the decoder's constructor, which opens an iconv descriptor unless the
 * page is 1252. Decode then chooses its path by whether that descriptor exists: byte 0xC9 gives
 * 1251 and goes through iconv, while 0x03 gives 1252 and does not.
 */
#include "importers/core/sources/dbf_code_page.h"

#include <iconv.h>

#include <vector>

#include "platform/core/win1252.h"

namespace tarvix {

int DbfCodePageOfLanguageDriver(unsigned char driver)
{
    switch (driver) {
    case 0x01: case 0x09: case 0x0B: case 0x0D: case 0x0F: case 0x11: case 0x15: case 0x18: case 0x19: case 0x1B:
        return 437;
    case 0x02: case 0x0A: case 0x0E: case 0x10: case 0x12: case 0x14: case 0x16: case 0x1A: case 0x1D: case 0x25:
    case 0x37:
        return 850;
    case 0x1F: case 0x22: case 0x23: case 0x40: case 0x64:
        return 852;
    case 0x24:
        return 860;
    case 0x08: case 0x17: case 0x66:
        return 865;
    case 0x26: case 0x65:
        return 866;
    case 0xC8:
        return 1250;
    case 0xC9:
        return 1251;
    case 0x03: case 0x57: case 0x58: case 0x59:
        return 1252;
    case 0xCB:
        return 1253;
    case 0xCA:
        return 1254;
    default:
        return 0;
    }
}

TDbfTextDecoder::TDbfTextDecoder(int codePage) : codePage_(codePage)
{
    if (codePage_ == 0)
        codePage_ = 1252;
    if (codePage_ == 1252)
        return;
    const QByteArray name = "CP" + QByteArray::number(codePage_);
    iconv_t cd = ::iconv_open("UTF-8", name.constData());
    // iconv_open reports failure as -1, not null. Resetting the page keeps CodePage() in step with
    // what Decode really does.
    if (cd == iconv_t(-1)) {
        codePage_ = 1252;
        return;
    }
    iconv_ = cd;
}

TDbfTextDecoder::~TDbfTextDecoder()
{
    if (iconv_)
        ::iconv_close(static_cast<iconv_t>(iconv_));
}

QString TDbfTextDecoder::Decode(const char *data, qsizetype size) const
{
    if (!iconv_)
        return FromWin1252(data, size);
    // The descriptor is shared by all calls, so its state is reset first; calls on one decoder
    // must not overlap.
    auto cd = static_cast<iconv_t>(iconv_);
    ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // A UTF-8 character takes at most four bytes, so 10 input bytes get room for 44.
    std::vector<char> out(size_t(size) * 4 + 4);
    char *in = const_cast<char *>(data);
    size_t inLeft = size_t(size);
    char *outPtr = out.data();
    size_t outLeft = out.size();
    while (inLeft > 0) {
        // On failure iconv leaves the pointers and counts at the byte it could not convert, so
        // decoding can resume from there.
        if (::iconv(cd, &in, &inLeft, &outPtr, &outLeft) == size_t(-1)) {
            // A byte the page does not define: shown as '?', the rest still decoded.
            if (outLeft == 0)
                break;
            *outPtr++ = '?';
            --outLeft;
            // Without skipping the byte, iconv would stop at it again each time and fill the
            // output with '?'.
            ++in;
            --inLeft;
        }
    }
    return QString::fromUtf8(out.data(), outPtr - out.data());
}

} // namespace tarvix
