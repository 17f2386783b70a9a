#include <gtest/gtest.h>

#include <QFile>

#include "attachment_fixture.h"
#include "registry/attachments/gzip_compressor.h"

using namespace tarvix;
using tarvix::test::SampleBytes;
using tarvix::test::SystemGunzip;
using tarvix::test::TempDir;

namespace {

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

// The header carries none of the optional fields and the system's gunzip restores the bytes.
TEST(GzipCompressor, PlainHeaderAndSystemGunzipRestoresTheFile)
{
    TempDir dir;
    const QByteArray original = SampleBytes(200000) + QByteArray(50000, 'x');
    writeFile(dir.File(QStringLiteral("nota fiscal.pdf")), original);
    TGzipCompressor gzip;
    gzip.SetSource(dir.File(QStringLiteral("nota fiscal.pdf")));
    gzip.SetDestination(dir.File(QStringLiteral("saida.gz")));
    gzip.CompressFile();
    const QByteArray packed = readFile(gzip.Destination());
    ASSERT_GT(packed.size(), 18);
    EXPECT_EQ(quint8(packed[0]), 0x1f);
    EXPECT_EQ(quint8(packed[1]), 0x8b);
    EXPECT_EQ(quint8(packed[2]), 8);      // deflate
    EXPECT_EQ(quint8(packed[3]), 0);      // no FTEXT, FHCRC, FEXTRA, FNAME, FCOMMENT
    EXPECT_FALSE(packed.contains("nota fiscal"));
    EXPECT_EQ(SystemGunzip(packed), original);
    EXPECT_EQ(TGzipCompressor::Decompress(packed), original);

    // An empty file packs into a stream that still unpacks to nothing.
    writeFile(dir.File(QStringLiteral("vazio.txt")), {});
    gzip.SetSource(dir.File(QStringLiteral("vazio.txt")));
    gzip.CompressFile();
    int exitCode = -1;
    EXPECT_EQ(SystemGunzip(readFile(gzip.Destination()), &exitCode), QByteArray());
    EXPECT_EQ(exitCode, 0);
}

// Huffman-only finds no repeats: a repetitive text stays large, the standard strategy shrinks it.
TEST(GzipCompressor, HuffmanOnlyByDefaultStandardOnRequest)
{
    const QByteArray text = QByteArray("Imposto de Renda retido na fonte; ").repeated(3000);
    TGzipCompressor gzip;
    EXPECT_EQ(gzip.Level(), 6);
    const QByteArray huffman = gzip.Compress(text);
    gzip.SetStrategy(TGzipStrategy::Standard);
    const QByteArray standard = gzip.Compress(text);
    EXPECT_GT(huffman.size(), text.size() / 4);
    EXPECT_LT(standard.size(), text.size() / 50);
    EXPECT_EQ(SystemGunzip(huffman), text);
    EXPECT_EQ(SystemGunzip(standard), text);
}

// Damaged or cut streams raise, and unpacking into a file leaves the old file as it was.
TEST(GzipCompressor, DamagedStreamsRaiseAndLeaveTheDestinationAlone)
{
    TGzipCompressor gzip;
    const QByteArray good = gzip.Compress(SampleBytes(5000));
    QByteArray flipped = good;
    flipped[good.size() - 6] = char(flipped[good.size() - 6] ^ 0x55); // inside the CRC
    const QByteArray inputs[] = {good.left(good.size() / 2), flipped, QByteArray("não é gzip"), QByteArray()};
    for (const QByteArray &bad : inputs)
        EXPECT_THROW(TGzipCompressor::Decompress(bad), Exception) << bad.size();

    TempDir dir;
    writeFile(dir.File(QStringLiteral("entrada.gz")), good.left(good.size() / 2));
    writeFile(dir.File(QStringLiteral("saida.bin")), "anterior");
    gzip.SetSource(dir.File(QStringLiteral("entrada.gz")));
    gzip.SetDestination(dir.File(QStringLiteral("saida.bin")));
    EXPECT_THROW(gzip.DecompressFile(), Exception);
    EXPECT_EQ(readFile(gzip.Destination()), QByteArray("anterior"));

    // Two members one after the other read as their joined contents, as gunzip does.
    EXPECT_EQ(TGzipCompressor::Decompress(gzip.Compress("abc") + gzip.Compress("def")), QByteArray("abcdef"));
}

// A packed file holding "gcc" is packed again with the standard strategy; the source goes when
// asked, but never while no packed copy of it exists.
TEST(GzipCompressor, RepackWhenGccFound)
{
    const QByteArray source = QByteArray("linha de texto\n").repeated(500);
    const struct {
        QByteArray destination;
        bool deleteSource;
        bool repacked;
    } cases[] = {
        {QByteArray("xxgccxx"), true, true},
        {QByteArray("xxgccxx"), false, true},
        {QByteArray("xxGCCxx"), true, false},
        {QByteArray("nada"), false, false},
    };
    for (const auto &c : cases) {
        TempDir dir;
        writeFile(dir.File(QStringLiteral("origem.txt")), source);
        writeFile(dir.File(QStringLiteral("origem.gz")), c.destination);
        TGzipCompressor gzip;
        gzip.SetSource(dir.File(QStringLiteral("origem.txt")));
        gzip.SetDestination(dir.File(QStringLiteral("origem.gz")));
        RepackWhenGccFound(gzip, c.deleteSource);
        const QByteArray packed = readFile(gzip.Destination());
        if (c.repacked) {
            EXPECT_EQ(gzip.Strategy(), TGzipStrategy::Standard);
            EXPECT_EQ(SystemGunzip(packed), source);
            EXPECT_LT(packed.size(), source.size() / 10);
        } else {
            EXPECT_EQ(gzip.Strategy(), TGzipStrategy::HuffmanOnly);
            EXPECT_EQ(packed, c.destination);
        }
        EXPECT_EQ(QFile::exists(gzip.Source()), !c.deleteSource) << c.destination.toStdString();
    }

    // No packed file to read: the error reaches the caller and the source stays.
    TempDir dir;
    writeFile(dir.File(QStringLiteral("origem.txt")), source);
    TGzipCompressor gzip;
    gzip.SetSource(dir.File(QStringLiteral("origem.txt")));
    gzip.SetDestination(dir.File(QStringLiteral("faltando.gz")));
    EXPECT_THROW(RepackWhenGccFound(gzip, true), Exception);
    EXPECT_TRUE(QFile::exists(gzip.Source()));
}
