/*
 * Pins the digest and cipher code to published answers, then builds on them: the RC5 block
 * function is checked against known vectors first and afterwards serves to work out what the
 * feedback mode must give. TOrvCrypt is tested above that, as cipher bytes written in several text
 * forms and read back by a second object. The default cipher key is state shared by new TOrvCrypt
 * objects and by EncryptText and DecryptText, so a test that changes it has to put the built-in
 * key back before it ends.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "framework/crypto/md5.h"
#include "framework/crypto/orvcrypt.h"
#include "platform/core/exceptions.h"
#include "support/temp_dir.h"

using namespace tarvix;

TEST(MD5, RfcSuiteAndWindows1252Texts)
{
    const struct {
        QString text;
        const char *hex;
    } cases[] = {
        {QString(), "D41D8CD98F00B204E9800998ECF8427E"},
        {QStringLiteral("a"), "0CC175B9C0F1B6A831C399E269772661"},
        {QStringLiteral("abc"), "900150983CD24FB0D6963F7D28E17F72"},
        {QStringLiteral("message digest"), "F96B697D7CB7938D525A2F31AAF161D0"},
        {QStringLiteral("abcdefghijklmnopqrstuvwxyz"), "C3FCD3D76192E4007DFB496CCA67E13B"},
        {QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"),
         "D174AB98D277D9F5A5611C2C9F419D9F"},
        {QStringLiteral("1234567890").repeated(8), "57EDF4A22BE3C955AC49DA2E2107B67A"},
        // Accented letters are digested as one Windows-1252 byte each, not as UTF-8.
        {QStringLiteral("ação"), "AE4A7803202641A834921DAD2D15BB2C"},
        {QStringLiteral("João123"), "B88FB2F926A9F4F3AE15731AD763C757"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MD5DigestToHex(MD5String(c.text)), QLatin1String(c.hex)) << c.text.toStdString();
}

TEST(MD5, IncrementalUpdatesMatchOneBufferAndFinalResets)
{
    // 280 bytes, fed in 40 pieces of 7. As 7 does not divide 64, the tenth piece gives one byte to
    // the first block and six to the second, so the context must carry part of a block between
    // calls.
    const QByteArray text = QByteArray("message digest").repeated(20); // crosses 64-byte blocks
    TMD5Context context;
    MD5Init(context);
    for (qsizetype pos = 0; pos < text.size(); pos += 7)
        MD5Update(context, text.constData() + pos, qMin<qsizetype>(7, text.size() - pos));
    EXPECT_EQ(MD5Final(context), MD5Bytes(text));
    // No MD5Init comes between the two finals: the second gives the digest of no input, which
    // shows that the first left the context ready for a new text.
    EXPECT_EQ(MD5DigestToHex(MD5Final(context)), QStringLiteral("D41D8CD98F00B204E9800998ECF8427E"));
}

TEST(RC5, KnownAnswerBlocks)
{
    // RC5-32/12/16 vectors of the cipher's published description.
    const struct {
        const char *key, *plain, *cipher;
    } cases[] = {
        {"00000000000000000000000000000000", "0000000000000000", "21a5dbee154b8f6d"},
        {"915f4619be41b2516355a50110a9ce91", "21a5dbee154b8f6d", "f7c013ac5b2b8952"},
        {"783348e75aeb0f2fd7b169bb8dc16787", "f7c013ac5b2b8952", "2f42b3b70369fc92"},
        {"dc49db1375a5584f6485b413b5f12baf", "2f42b3b70369fc92", "65c178b284d197cc"},
        {"5269f149d41ba0152497574d7f153125", "65c178b284d197cc", "eb44e415da319824"},
    };
    // From the second row on, the plain block is the cipher block of the row before. The expected
    // text is lower case because toHex writes it so.
    for (const auto &c : cases)
        EXPECT_EQ(RC5EncryptBlock(QByteArray::fromHex(c.key), QByteArray::fromHex(c.plain)).toHex(),
                  QByteArray(c.cipher));
}

TEST(RC5, FeedbackModeStartsFromTheEncipheredFillerBlock)
{
    const QByteArray key("chave de teste");
    const QByteArray plain("ABCDEFGH");
    // The starting vector is the enciphered block of eight 0xFF bytes. A full first block is xored
    // with it and then enciphered.
    const QByteArray f0 = RC5EncryptBlock(key, QByteArray(8, char(0xFF)));
    QByteArray x(8, 0);
    for (int i = 0; i < 8; ++i)
        x[i] = char(plain[i] ^ f0[i]);
    EXPECT_EQ(RC5Encipher(key, plain), RC5EncryptBlock(key, x));
    // A one-byte tail is xored with the first byte of E(F), F being the vector itself.
    EXPECT_EQ(RC5Encipher(key, QByteArray("Z")).at(0), char('Z' ^ RC5EncryptBlock(key, f0).at(0)));
}

TEST(OrvCrypt, RoundTripsEveryLengthInEveryTextForm)
{
    // Holds 35 bytes, so left(33) is a full 33; a shorter source would make the size check below
    // fail for the longest case.
    const QByteArray source = QByteArray("0123456789abcdefghijklmnop\x01\xff\xe7 senha");
    for (quint8 format : {quint8(cfHex), quint8(cfHexLower), quint8(cfMime32), quint8(cfMime64), quint8(9)}) {
        // Lengths on both sides of the 8-byte block: empty, tail only, whole blocks, and blocks
        // with a tail, such as 33 = 4 * 8 + 1.
        for (int len : {0, 1, 5, 7, 8, 9, 16, 17, 33}) {
            const QByteArray plain = source.left(len);
            TOrvCrypt enc;
            enc.SetFormat(format);
            enc.SetPlainText(plain);
            const QString cipher = enc.GetCipherText();
            TOrvCrypt dec;
            dec.SetFormat(format);
            dec.SetCipherText(cipher);
            EXPECT_EQ(dec.GetPlainText(), plain) << int(format) << " " << len;
            QByteArray raw;
            ASSERT_TRUE(DecodeCipherText(cipher, format, raw));
            // The cipher adds neither padding nor a header, so its bytes number exactly those of
            // the plain text.
            EXPECT_EQ(raw.size(), len);
            // Two empty arrays are equal, so length 0 cannot be asked to differ.
            if (len > 0) {
                EXPECT_NE(raw, plain);
            }
        }
    }
}

TEST(OrvCrypt, TextFormsAndInvalidInput)
{
    TOrvCrypt crypt;
    crypt.SetPlainText("12345");
    const QString hex = crypt.GetCipherText();
    EXPECT_EQ(hex.size(), 10);
    EXPECT_EQ(hex, hex.toUpper());
    crypt.SetFormat(cfHexLower);
    crypt.SetPlainText("12345");
    EXPECT_EQ(crypt.GetCipherText(), hex.toLower());
    crypt.SetFormat(cfMime64);
    crypt.SetPlainText("12345");
    // The same key and text give the same cipher bytes each time, so the hexadecimal form can be
    // decoded and compared with the Base64 one.
    EXPECT_EQ(crypt.GetCipherText(), QString::fromLatin1(QByteArray::fromHex(hex.toLatin1()).toBase64()));
    crypt.SetFormat(cfMime32);
    crypt.SetPlainText("12345");
    EXPECT_EQ(crypt.GetCipherText().size(), 8); // 40 bits, 5 per character

    // Besides characters outside the alphabet, lengths that cannot make whole bytes are refused:
    // "123" leaves half a byte, and a lone "A" carries only 5 bits.
    const struct {
        quint8 format;
        const char *text;
    } bad[] = {{cfHex, "12G4"}, {cfHex, "123"}, {cfHexLower, "zz"}, {cfMime64, "@@@@"}, {cfMime32, "A1"},
               {cfMime32, "A"}};
    for (const auto &b : bad) {
        TOrvCrypt dec;
        dec.SetFormat(b.format);
        dec.SetCipherText(QLatin1String(b.text));
        // Undecodable text raises nothing: the plain text becomes the kInvalidText marker, which
        // callers must compare with, while the cipher text stays as given.
        EXPECT_EQ(dec.GetPlainText(), QByteArray(TOrvCrypt::kInvalidText)) << b.text;
        EXPECT_EQ(dec.GetCipherText(), QLatin1String(b.text));
    }
    TOrvCrypt empty;
    empty.SetCipherText(QString());
    EXPECT_EQ(empty.GetPlainText(), QByteArray());
}

TEST(OrvCrypt, KeyIsASettingAndOversizedKeysAreRefused)
{
    const QString builtIn = DefaultCipherKey();
    EXPECT_EQ(builtIn.size(), 64);
    const QString cipher = EncryptText(QStringLiteral("Conexão"));
    EXPECT_EQ(DecryptText(cipher), QStringLiteral("Conexão"));

    SetDefaultCipherKey(QStringLiteral("outra chave"));
    EXPECT_EQ(TOrvCrypt().GetKey(), QByteArray("outra chave"));
    // A wrong key is not reported as an error; it just yields another text.
    EXPECT_NE(DecryptText(cipher), QStringLiteral("Conexão"));
    EXPECT_THROW(SetDefaultCipherKey(QString(257, QLatin1Char('k'))), Exception);
    // The refused key of 257 characters leaves the one set before in force.
    EXPECT_EQ(DefaultCipherKey(), QStringLiteral("outra chave"));
    // An empty key brings back the built-in one, so text enciphered before the change can be read
    // again.
    SetDefaultCipherKey(QString());
    EXPECT_EQ(DefaultCipherKey(), builtIn);
    EXPECT_EQ(DecryptText(cipher), QStringLiteral("Conexão"));

    TOrvCrypt big;
    // SetKey itself accepts the oversized key. The refusal comes on use: enciphering throws, while
    // deciphering answers with the marker.
    big.SetKey(QByteArray(257, 'k'));
    EXPECT_THROW(big.SetPlainText("x"), Exception);
    big.SetCipherText(QStringLiteral("00"));
    EXPECT_EQ(big.GetPlainText(), QByteArray(TOrvCrypt::kInvalidText));
}

TEST(OrvCrypt, HashesTextsAndFilesInTheChosenForm)
{
    TOrvCrypt crypt;
    EXPECT_EQ(crypt.HashText(QStringLiteral("abc")), QStringLiteral("900150983CD24FB0D6963F7D28E17F72"));
    crypt.SetFormat(cfHexLower);
    EXPECT_EQ(crypt.HashText(QStringLiteral("abc")), QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));

    tarvix::test::TempDir dir;
    QFile file(dir.File(QStringLiteral("a.bin")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("message digest");
    // Closing flushes what QFile still buffers; HashFile gets only the name and could otherwise
    // read an incomplete file.
    file.close();
    EXPECT_EQ(crypt.HashFile(file.fileName()), QStringLiteral("f96b697d7cb7938d525a2f31aaf161d0"));
    // A file that cannot be opened throws, so it is not mistaken for an empty one, which has a
    // valid digest.
    EXPECT_THROW(crypt.HashFile(dir.File(QStringLiteral("missing.bin"))), Exception);
}
