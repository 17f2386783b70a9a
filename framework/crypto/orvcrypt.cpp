/*
 * Enciphers and deciphers bytes with RC5 in a feedback mode, and writes cipher texts and MD5
 * digests as hexadecimal, Base32 or Base64 text. Plain text passes through Windows-1252 bytes,
 * runMode and EncodeCipherText; the way back decodes first and then deciphers. The process-wide
 * default key is shared state behind a mutex. A TOrvCrypt copies that key when it is built, so
 * SetDefaultCipherKey must come before the objects meant to use the new key.
 */
#include "framework/crypto/orvcrypt.h"

#include <array>
#include <cstring>
#include <vector>

#include <QFile>
#include <QMutex>
#include <QMutexLocker>

#include "framework/crypto/md5.h"
#include "platform/core/exceptions.h"
#include "platform/core/win1252.h"

namespace tarvix {
namespace {

// Counted in bytes of the converted key, not in characters of the text it came from.
constexpr int kMaxKeyBytes = 256;

constexpr unsigned char kBuiltInKey[64] = {
    0x69, 0xa2, 0x75, 0xa8, 0xfb, 0x53, 0xa3, 0xbe, 0x71, 0x66, 0x1b, 0x99, 0x20, 0x98, 0x22, 0x0b,
    0x1e, 0xf8, 0x7a, 0x80, 0x78, 0x43, 0x2b, 0xa2, 0xd7, 0xc3, 0xb6, 0xa7, 0x93, 0x7d, 0x57, 0x8e,
    0x9d, 0x25, 0x44, 0x87, 0x89, 0x8d, 0x71, 0xff, 0xf6, 0x87, 0x50, 0x6d, 0x15, 0x4a, 0xc7, 0x85,
    0xfe, 0x44, 0xb9, 0x92, 0xf2, 0x5e, 0x53, 0xd0, 0x7a, 0xa0, 0xe0, 0xc1, 0x44, 0x12, 0xf8, 0x8f,
};

QByteArray builtInKey()
{
    return QByteArray(reinterpret_cast<const char *>(kBuiltInKey), sizeof kBuiltInKey);
}

QMutex &keyMutex()
{
    static QMutex m;
    return m;
}

// Hands out a reference to the shared key, so the caller must hold keyMutex for as long as it uses
// it.
QByteArray &defaultKey()
{
    static QByteArray key = builtInKey();
    return key;
}

void checkKeySize(const QByteArray &key)
{
    if (key.size() > kMaxKeyBytes)
        throw Exception(QStringLiteral("Keymaterial is too large for use (Security Issue)"));
}

// RC5 with 32-bit words and 8-byte blocks; the schedule is wiped when the object goes.
class RC5 {
public:
    // Expands the key into 2 * (rounds + 1) words, 26 for 12 rounds: two for the start of a block
    // and two for each round. A round count of zero or less means 12.
    RC5(const QByteArray &key, int rounds = 12)
    {
        checkKeySize(key);
        rounds_ = rounds <= 0 ? 12 : rounds;
        const int t = 2 * (rounds_ + 1);
        s_.assign(size_t(t), 0);
        // Key length in words, rounded up: 5 bytes take 2 words. An empty key still gets one zero
        // word, without which the modulo by c below would divide by zero.
        const int c = qMax<int>(1, int((key.size() + 3) / 4));
        std::vector<quint32> l(size_t(c), 0);
        // Going from the last byte down puts the first byte lowest in its word: 01 02 03 04
        // becomes 0x04030201.
        for (qsizetype i = key.size() - 1; i >= 0; --i)
            l[size_t(i / 4)] = (l[size_t(i / 4)] << 8) + quint8(key[i]);
        s_[0] = 0xB7E15163u;
        for (int i = 1; i < t; ++i)
            s_[size_t(i)] = s_[size_t(i - 1)] + 0x9E3779B9u;
        quint32 a = 0, b = 0;
        int i = 0, j = 0;
        // Three passes over the longer of the two tables, while the shorter one wraps round: a
        // 64-byte key has 16 words against 26, so 78 steps.
        for (int k = 0; k < 3 * qMax(t, c); ++k) {
            a = s_[size_t(i)] = rotl(s_[size_t(i)] + a + b, 3);
            b = l[size_t(j)] = rotl(l[size_t(j)] + a + b, a + b);
            i = (i + 1) % t;
            j = (j + 1) % c;
        }
        // The mixed key words are no longer needed once the schedule stands; the schedule itself
        // is wiped by the destructor.
        wipe(l.data(), l.size());
    }
    ~RC5() { wipe(s_.data(), s_.size()); }
    RC5(const RC5 &) = delete;
    RC5 &operator=(const RC5 &) = delete;

    void Encrypt(quint8 *block) const
    {
        quint32 a = load(block) + s_[0];
        quint32 b = load(block + 4) + s_[1];
        for (int i = 1; i <= rounds_; ++i) {
            a = rotl(a ^ b, b) + s_[size_t(2 * i)];
            b = rotl(b ^ a, a) + s_[size_t(2 * i + 1)];
        }
        store(block, a);
        store(block + 4, b);
    }

    // Undoes Encrypt in place, last round first. Within a round b comes before a, because Encrypt
    // computed b last, from the new a.
    void Decrypt(quint8 *block) const
    {
        quint32 a = load(block);
        quint32 b = load(block + 4);
        for (int i = rounds_; i >= 1; --i) {
            b = rotr(b - s_[size_t(2 * i + 1)], a) ^ a;
            a = rotr(a - s_[size_t(2 * i)], b) ^ b;
        }
        store(block, a - s_[0]);
        store(block + 4, b - s_[1]);
    }

private:
    // The amount counts modulo 32, and zero is handled apart because shifting a 32-bit value by 32
    // is undefined.
    static quint32 rotl(quint32 x, quint32 n) { n &= 31; return n ? (x << n) | (x >> (32 - n)) : x; }
    static quint32 rotr(quint32 x, quint32 n) { n &= 31; return n ? (x >> n) | (x << (32 - n)) : x; }
    // Lowest byte first, whatever the machine's byte order. The top byte is widened to unsigned
    // before the shift, since 0x80 or more would not fit a signed int.
    static quint32 load(const quint8 *p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (quint32(p[3]) << 24); }
    static void store(quint8 *p, quint32 v)
    {
        p[0] = quint8(v);
        p[1] = quint8(v >> 8);
        p[2] = quint8(v >> 16);
        p[3] = quint8(v >> 24);
    }
    static void wipe(quint32 *p, size_t n)
    {
        // Writing through volatile keeps the compiler from dropping stores to memory that is about
        // to be freed.
        volatile quint32 *v = p;
        for (size_t i = 0; i < n; ++i)
            v[i] = 0;
    }

    int rounds_ = 12;
    std::vector<quint32> s_;
};

// The feedback mode: F starts as the all-0xFF block enciphered once. A full block becomes
// E(P xor F) and F := C xor F; a shorter tail is xored byte by byte with the first byte of
// E(F), F shifting one byte left each time and taking C into its last byte. The cipher text
// has the plain text's length.
QByteArray runMode(const QByteArray &key, const QByteArray &data, bool encipher)
{
    RC5 rc5(key);
    std::array<quint8, 8> f;
    f.fill(0xFF);
    rc5.Encrypt(f.data());
    QByteArray out(data.size(), Qt::Uninitialized);
    const auto *in = reinterpret_cast<const quint8 *>(data.constData());
    auto *o = reinterpret_cast<quint8 *>(out.data());
    // Bytes covered by whole blocks: 20 bytes give 16 here and leave a tail of 4.
    const qsizetype full = data.size() / 8 * 8;
    for (qsizetype pos = 0; pos < full; pos += 8) {
        std::array<quint8, 8> block;
        if (encipher) {
            for (int k = 0; k < 8; ++k)
                block[k] = in[pos + k] ^ f[k];
            rc5.Encrypt(block.data());
            for (int k = 0; k < 8; ++k) {
                o[pos + k] = block[k];
                f[k] ^= block[k];
            }
        } else {
            std::memcpy(block.data(), in + pos, 8);
            rc5.Decrypt(block.data());
            for (int k = 0; k < 8; ++k) {
                o[pos + k] = block[k] ^ f[k];
                // F takes in the cipher text, which is the input here and the output when
                // enciphering, so both directions step through the same F.
                f[k] ^= in[pos + k];
            }
        }
    }
    for (qsizetype pos = full; pos < data.size(); ++pos) {
        // A copy is enciphered because F itself must survive to be shifted below. The tail uses
        // Encrypt in both directions, as xoring with the same byte undoes itself.
        std::array<quint8, 8> b = f;
        rc5.Encrypt(b.data());
        const quint8 c = encipher ? quint8(in[pos] ^ b[0]) : in[pos];
        o[pos] = in[pos] ^ b[0];
        // The ranges overlap, hence memmove. It leaves f[7] as it was, so the cipher byte is xored
        // into the old last byte rather than replacing it.
        std::memmove(f.data(), f.data() + 1, 7);
        f[7] ^= c;
    }
    f.fill(0);
    return out;
}

const char kBase32[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";

// Takes five bits at a time from the top and writes no "=" padding. The byte 0xFF gives 31, "7",
// then its last three bits filled up with zeros give 28, "4": "74".
QString toBase32(const QByteArray &bytes)
{
    QString out;
    quint32 buffer = 0;
    int bits = 0;
    for (char ch : bytes) {
        buffer = (buffer << 8) | quint8(ch);
        bits += 8;
        while (bits >= 5) {
            out += QLatin1Char(kBase32[(buffer >> (bits - 5)) & 31]);
            bits -= 5;
        }
    }
    if (bits > 0)
        out += QLatin1Char(kBase32[(buffer << (5 - bits)) & 31]);
    return out;
}

bool fromBase32(QString text, QByteArray &out)
{
    while (text.endsWith(QLatin1Char('=')))
        text.chop(1);
    // Whole bytes leave 0, 2, 4, 5 or 7 characters after the groups of eight, so the other
    // remainders cannot be a complete text.
    const qsizetype rest = text.size() % 8;
    if (rest == 1 || rest == 3 || rest == 6)
        return false;
    out.clear();
    quint32 buffer = 0;
    int bits = 0;
    for (QChar ch : text) {
        // strchr also finds the terminating zero, so a null character would count as a hit without
        // the test of *hit below. Lower case is accepted.
        const char *hit = ch.unicode() < 128 ? std::strchr(kBase32, ch.toUpper().toLatin1()) : nullptr;
        if (!hit || !*hit)
            return false;
        // Old bits run off the top of the 32-bit buffer; fewer than eight are pending before each
        // character, so none still needed is lost.
        buffer = (buffer << 5) | quint32(hit - kBase32);
        bits += 5;
        if (bits >= 8) {
            out += char((buffer >> (bits - 8)) & 0xFF);
            bits -= 8;
        }
    }
    return true;
}

QString encodeDigest(const TMD5Digest &digest, quint8 format)
{
    return EncodeCipherText(QByteArray(reinterpret_cast<const char *>(digest.data()), qsizetype(digest.size())), format);
}

} // namespace

QString DefaultCipherKey()
{
    QMutexLocker lock(&keyMutex());
    return FromWin1252(defaultKey());
}

void SetDefaultCipherKey(const QString &key)
{
    QByteArray bytes = key.isEmpty() ? builtInKey() : ToWin1252(key);
    // Checked before the key is replaced, so an oversized key raises and leaves the previous
    // default in force.
    checkKeySize(bytes);
    QMutexLocker lock(&keyMutex());
    defaultKey() = bytes;
}

QByteArray RC5Encipher(const QByteArray &key, const QByteArray &data)
{
    return runMode(key, data, true);
}

QByteArray RC5Decipher(const QByteArray &key, const QByteArray &data)
{
    return runMode(key, data, false);
}

// Enciphers one bare block without the feedback mode. A shorter block is filled up with zeros, and
// bytes past the eighth are ignored.
QByteArray RC5EncryptBlock(const QByteArray &key, const QByteArray &block, int rounds)
{
    RC5 rc5(key, rounds);
    std::array<quint8, 8> b{};
    std::memcpy(b.data(), block.constData(), size_t(qMin<qsizetype>(8, block.size())));
    rc5.Encrypt(b.data());
    return QByteArray(reinterpret_cast<const char *>(b.data()), 8);
}

QString EncodeCipherText(const QByteArray &bytes, quint8 format)
{
    switch (format) {
    case cfHexLower:
        return QString::fromLatin1(bytes.toHex());
    case cfMime32:
        return toBase32(bytes);
    case cfMime64:
        return QString::fromLatin1(bytes.toBase64());
    // A format not named above is written as upper-case hexadecimal, and DecodeCipherText likewise
    // reads it as hexadecimal in either case.
    default:
        return QString::fromLatin1(bytes.toHex().toUpper());
    }
}

bool DecodeCipherText(const QString &text, quint8 format, QByteArray &out)
{
    switch (format) {
    case cfMime32:
        return fromBase32(text, out);
    case cfMime64: {
        QString clean = text;
        // Line breaks are taken out first because the strict decoding below would reject them.
        clean.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
        for (QChar ch : clean)
            if (ch.unicode() > 127)
                return false;
        auto result = QByteArray::fromBase64Encoding(clean.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!result)
            return false;
        out = *result;
        return true;
    }
    default: {
        if (text.size() % 2 != 0)
            return false;
        // fromHex skips characters that are not hexadecimal digits instead of failing, so they
        // must be refused here.
        for (QChar ch : text)
            if (!((ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) || (ch >= QLatin1Char('a') && ch <= QLatin1Char('f'))
                  || (ch >= QLatin1Char('A') && ch <= QLatin1Char('F'))))
                return false;
        out = QByteArray::fromHex(text.toLatin1());
        return true;
    }
    }
}

TOrvCrypt::TOrvCrypt()
{
    QMutexLocker lock(&keyMutex());
    key_ = defaultKey();
}

QString TOrvCrypt::HashText(const QString &text) const
{
    return encodeDigest(MD5String(text), format_);
}

QString TOrvCrypt::HashFile(const QString &fileName) const
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Não foi possível abrir o arquivo \"%1\".").arg(fileName), file.errorString());
    TMD5Context context;
    while (!file.atEnd()) {
        // Reading in pieces of 64 KiB keeps memory use independent of the file's size. An empty
        // piece with an error set is a failed read, not the end of the file.
        const QByteArray chunk = file.read(64 * 1024);
        if (chunk.isEmpty() && file.error() != QFileDevice::NoError)
            throw Exception(QStringLiteral("Não foi possível ler o arquivo \"%1\".").arg(fileName), file.errorString());
        MD5Update(context, chunk.constData(), chunk.size());
    }
    return encodeDigest(MD5Final(context), format_);
}

// Text that does not decode raises nothing to the caller: the plain text becomes kInvalidText.
// Text that decodes is deciphered without a check of the result, so another key gives other bytes,
// not that marker.
void TOrvCrypt::SetCipherText(const QString &cipherText)
{
    cipherText_ = cipherText;
    try {
        QByteArray bytes;
        if (!DecodeCipherText(cipherText, format_, bytes))
            throw Exception(QStringLiteral("invalid cipher text"));
        plainText_ = RC5Decipher(key_, bytes);
    } catch (const Exception &) {
        plainText_ = QByteArray(kInvalidText);
    }
}

void TOrvCrypt::SetPlainText(const QByteArray &plainText)
{
    plainText_ = plainText;
    cipherText_ = EncodeCipherText(RC5Encipher(key_, plainText), format_);
}

// Builds a new TOrvCrypt for each call and so uses the default key of that moment; DecryptText
// gives the text back only while the same key is set.
QString EncryptText(const QString &plainText)
{
    TOrvCrypt crypt;
    crypt.SetPlainText(ToWin1252(plainText));
    return crypt.GetCipherText();
}

QString DecryptText(const QString &cipherText)
{
    TOrvCrypt crypt;
    crypt.SetCipherText(cipherText);
    return FromWin1252(crypt.GetPlainText());
}

} // namespace tarvix
