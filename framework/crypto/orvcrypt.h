#pragma once
// TOrvCrypt: RC5 enciphering of short texts with a key shared by every installation,
// rendered as printable text, plus MD5 digests in the same text forms. The shared key makes
// this an obfuscation, not a protection: secrets are kept elsewhere.

#include <QByteArray>
#include <QString>

namespace tarvix {

// The key every new TOrvCrypt starts with. Configurable ("connection.ini"), the built-in
// 64 bytes by default; an empty text restores the built-in key. The key is a byte string:
// the text is taken as Windows-1252. A key longer than 256 bytes raises.
QString DefaultCipherKey();
void SetDefaultCipherKey(const QString &key);

// The text forms of cipher texts and digests; any other value counts as Hex.
enum TOrvCryptFormat : quint8 { cfHex = 0, cfHexLower = 1, cfMime32 = 2, cfMime64 = 3 };

class TOrvCrypt {
public:
    static constexpr const char *kInvalidText = "<#invalid encrypted string#>";

    TOrvCrypt();

    QString HashText(const QString &text) const;
    // Raises when the file cannot be read.
    QString HashFile(const QString &fileName) const;

    QByteArray GetKey() const { return key_; }
    void SetKey(const QByteArray &key) { key_ = key; }
    quint8 GetFormat() const { return format_; }
    void SetFormat(quint8 format) { format_ = format; }

    QString GetCipherText() const { return cipherText_; }
    // Deciphers at once; a text that does not decode or decipher gives kInvalidText.
    void SetCipherText(const QString &cipherText);
    QByteArray GetPlainText() const { return plainText_; }
    // Enciphers at once into CipherText.
    void SetPlainText(const QByteArray &plainText);

private:
    QByteArray key_;
    quint8 format_ = cfHex;
    QByteArray plainText_;
    QString cipherText_;
};

// Texts through the default key and the Hex form, the text taken as Windows-1252.
QString EncryptText(const QString &plainText);
QString DecryptText(const QString &cipherText);

// The pieces under TOrvCrypt: RC5-32 in the feedback mode described in orvcrypt.cpp, one block
// (8 bytes, for known-answer checks), and the text forms.
QByteArray RC5Encipher(const QByteArray &key, const QByteArray &data);
QByteArray RC5Decipher(const QByteArray &key, const QByteArray &data);
QByteArray RC5EncryptBlock(const QByteArray &key, const QByteArray &block, int rounds = 12);
QString EncodeCipherText(const QByteArray &bytes, quint8 format);
bool DecodeCipherText(const QString &text, quint8 format, QByteArray &out);

} // namespace tarvix
