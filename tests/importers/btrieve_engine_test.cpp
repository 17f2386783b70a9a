/*
 * Sends raw Btrieve operations to a requester and checks the status, record and key buffer that
 * come back. EngineSession holds the position block and fills the fixed-size buffers, so the same
 * calls drive both the fixture engine and a loaded client library. WriteSample puts the sample
 * file in a temporary directory; a session must open it before reading, and each next or previous
 * starts from where the last read left the block. The remaining tests damage the file's bytes,
 * check the status texts and check how a library is loaded.
 */
#include <QTemporaryDir>
#include <QFile>

#include <array>
#include <cstring>
#include <random>

#include <gtest/gtest.h>

#include "btrieve_sample.h"
#include "importers/core/btrieve/btrieve_fixture_engine.h"
#include "importers/core/btrieve/btrieve_library_requester.h"
#include "importers/core/btrieve/btrieve_status.h"
#include "platform/core/exceptions.h"

using namespace tarvix;
using namespace tarvix::btrieve;

namespace {

// One open file of an engine, driven the way the requester's callers drive it.
struct EngineSession {
    // Held by reference, so the engine must outlive the session.
    IRequester &engine;
    // The engine recognises the open file and its current position by this block, so the same
    // memory has to go into each call of a session.
    std::array<std::uint8_t, 128> block{};
    std::string record; // of the last read
    std::string key;    // key buffer after the last read

    explicit EngineSession(IRequester &e) : engine(e) { block.fill(' '); }

    // The path goes in the key buffer, padded with spaces and without a terminating zero. It must
    // fit in 255 bytes.
    std::int16_t Open(const std::string &path)
    {
        std::array<char, 255> keyBuffer;
        keyBuffer.fill(' ');
        std::memcpy(keyBuffer.data(), path.data(), path.size());
        std::array<char, 256> data;
        data.fill(' ');
        std::uint16_t length = 255;
        return engine.Call(OpOpen, block.data(), data.data(), &length, keyBuffer.data(), 255, 0);
    }
    // Makes one read and keeps its results in record and key. A shorter room or keyLength tells
    // the engine the buffers are smaller than they are, which is how the too-short statuses are
    // provoked; room must not exceed the 4096 bytes really there.
    std::int16_t Get(std::uint16_t op, int keyNumber, const std::string &wanted = {}, std::uint16_t room = 4088,
                     std::uint8_t keyLength = 255)
    {
        std::array<char, 4096> data{};
        std::array<char, 255> keyBuffer;
        keyBuffer.fill(' ');
        std::memcpy(keyBuffer.data(), wanted.data(), wanted.size());
        // Goes in as the room available and comes back as the number of bytes delivered.
        std::uint16_t length = room;
        const std::int16_t status =
            engine.Call(op, block.data(), data.data(), &length, keyBuffer.data(), keyLength, std::int8_t(keyNumber));
        // A buffer that is too short still brings the start of the record, so that part is kept.
        // After other failures the record is emptied, so a test cannot mistake the previous one
        // for a new result.
        record = status == 0 || status == StatusDataBufferTooShort ? std::string(data.data(), length) : std::string();
        // Keeps the full 255 bytes with their padding, so tests compare only the leading part.
        key.assign(keyBuffer.data(), 255);
        return status;
    }
    std::string Month() const { return record.substr(0, 2); }
};

std::string WriteSample(const QTemporaryDir &dir, const char *name = "IRJPJ0001.BTR",
                        const FixtureFile &file = test::SampleFixture())
{
    const std::string path = dir.filePath(QString::fromLatin1(name)).toStdString();
    std::string error;
    // EXPECT is used because gtest's ASSERT macros need a function that returns void. On failure
    // the path is still returned and the open that follows fails.
    EXPECT_TRUE(WriteFixtureFile(path, file, &error)) << error;
    return path;
}

} // namespace

TEST(BtrieveFixtureEngine, ReadsByKeyInOrderWithTheStatusesOfTheEngine)
{
    QTemporaryDir dir;
    FixtureEngine engine;
    EngineSession s(engine);
    ASSERT_EQ(s.Open(WriteSample(dir)), StatusOk);

    // Key 0: get equal, next, previous, first, last, greater(-or-equal), less(-or-equal).
    EXPECT_EQ(s.Get(OpGetEqual, 0, "02"), StatusOk);
    EXPECT_EQ(s.record, test::SampleRecord("02", -5, "AAAA", "fevereiro"));
    EXPECT_EQ(s.key.substr(0, 2), "02");
    EXPECT_EQ(s.Get(OpGetNext, 0), StatusOk);
    EXPECT_EQ(s.Month(), "03");
    EXPECT_EQ(s.Get(OpGetPrevious, 0), StatusOk);
    EXPECT_EQ(s.Month(), "02");
    // The sample has the months 01, 02, 03 and 12, so 05 is not found, while greater-or-equal from
    // 04 goes on to 12.
    EXPECT_EQ(s.Get(OpGetEqual, 0, "05"), StatusKeyNotFound);
    EXPECT_EQ(s.record, "");
    EXPECT_EQ(s.Get(OpGetGreaterOrEqual, 0, "04"), StatusOk);
    EXPECT_EQ(s.Month(), "12");
    EXPECT_EQ(s.Get(OpGetNext, 0), StatusEndOfFile);
    EXPECT_EQ(s.Get(OpGetGreater, 0, "12"), StatusEndOfFile);
    EXPECT_EQ(s.Get(OpGetGreaterOrEqual, 0, "12"), StatusOk);
    EXPECT_EQ(s.Get(OpGetLessOrEqual, 0, "02"), StatusOk);
    EXPECT_EQ(s.Month(), "02");
    EXPECT_EQ(s.Get(OpGetLess, 0, "02"), StatusOk);
    EXPECT_EQ(s.Month(), "01");
    EXPECT_EQ(s.Get(OpGetPrevious, 0), StatusEndOfFile);
    EXPECT_EQ(s.Get(OpGetLast, 0), StatusOk);
    EXPECT_EQ(s.Month(), "12");
    EXPECT_EQ(s.Get(OpGetFirst, 0), StatusOk);
    EXPECT_EQ(s.Month(), "01");
    // A lock bias is accepted; the key-only form leaves the data buffer alone.
    EXPECT_EQ(s.Get(OpGetEqual + 200, 0, "03"), StatusOk);
    EXPECT_EQ(s.Month(), "03");
    EXPECT_EQ(s.Get(OpGetKeyBias + OpGetEqual, 0, "12"), StatusOk);
    EXPECT_EQ(s.record, "");
    EXPECT_EQ(s.key.substr(0, 2), "12");

    // Key 1: signed numbers in order (-5 before 7 before 300), duplicates in physical order.
    std::vector<std::string> months;
    // Read as unsigned, -5 would be 65531 and month 02 would come after the record whose number is
    // 7.
    for (std::int16_t st = s.Get(OpGetFirst, 1); st == StatusOk; st = s.Get(OpGetNext, 1))
        months.push_back(s.Month());
    EXPECT_EQ(months, (std::vector<std::string>{"01", "02", "03", "12"}));
    // Key 1 is a two-byte little-endian integer followed by four characters. The length 6 is given
    // because the zero byte would otherwise end the string, and the literal is split because B is
    // a hex digit and would join the escape.
    std::string wanted("\x07\x00" "BBBB", 6);
    EXPECT_EQ(s.Get(OpGetEqual, 1, wanted), StatusOk);
    EXPECT_EQ(s.Month(), "03");
    // The position was set through key 1, so moving on through key 0 is refused instead of
    // starting afresh.
    EXPECT_EQ(s.Get(OpGetNext, 0), StatusDifferentKeyNumber);

    // Physical order.
    months.clear();
    // Stepping ignores the keys and follows the file, where 03 was stored before 02.
    for (std::int16_t st = s.Get(OpStepFirst, 0); st == StatusOk; st = s.Get(OpStepNext, 0))
        months.push_back(s.Month());
    EXPECT_EQ(months, (std::vector<std::string>{"01", "03", "02", "12"}));
}

TEST(BtrieveFixtureEngine, RefusesWhatARealEngineRefuses)
{
    QTemporaryDir dir;
    FixtureEngine engine;
    const std::string path = WriteSample(dir);

    EngineSession s(engine);
    EXPECT_EQ(s.Get(OpGetFirst, 0), StatusFileNotOpen);
    EXPECT_EQ(s.Open(dir.filePath(QStringLiteral("missing.btr")).toStdString()), StatusFileNotFound);
    // The file exists and has the usual extension, so only its content can give it away. It is
    // closed before the open so that its bytes are on disk.
    QFile text(dir.filePath(QStringLiteral("pol5458.btr")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("58\r\n");
    text.close();
    EXPECT_EQ(s.Open(text.fileName().toStdString()), StatusNotBtrieveFile);

    ASSERT_EQ(s.Open(path), StatusOk);
    // A file just opened has no current record, so there is nothing to go on from.
    EXPECT_EQ(s.Get(OpGetNext, 0), StatusInvalidPositioning);
    // The file has two keys, numbered 0 and 1.
    EXPECT_EQ(s.Get(OpGetFirst, 2), StatusInvalidKeyNumber);
    // Three bytes cannot hold key 1, which needs six. The length is refused before any search is
    // made.
    EXPECT_EQ(s.Get(OpGetEqual, 1, "x", 4088, 3), StatusKeyBufferTooShort);
    // The record is 20 bytes long, so with room for 10 its first half is delivered along with the
    // error status.
    EXPECT_EQ(s.Get(OpGetEqual, 0, "01", 10), StatusDataBufferTooShort);
    EXPECT_EQ(s.record.size(), 10u);
    // Get Direct reads a four-byte record address from the data buffer, so three bytes are too
    // few.
    EXPECT_EQ(s.Get(OpGetDirect, 0, {}, 3), StatusDataBufferTooShort);
    // The pointers are null, so the operation code must be refused before any buffer is touched.
    EXPECT_EQ(engine.Call(499, s.block.data(), nullptr, nullptr, nullptr, 0, 0), StatusInvalidOperation);

    // Stat: the key definitions come from the file.
    std::array<std::uint8_t, kStatBufferSize> stat{};
    std::uint16_t length = kStatBufferSize;
    std::array<char, 255> key{};
    ASSERT_EQ(engine.Call(OpStat, s.block.data(), stat.data(), &length, key.data(), 255, 0), StatusOk);
    // Numbers are little-endian, low byte first. The reply has a 16-byte header and then 16 bytes
    // for each key segment, so 16 + 16 is where the second segment starts.
    EXPECT_EQ(stat[0] | (stat[1] << 8), 20);          // record length
    EXPECT_EQ(stat[4], 2);                            // keys
    EXPECT_EQ(stat[6], 4);                            // records
    EXPECT_EQ(stat[16 + 16 + 0], 3);                  // second segment (key 1): position 3
    EXPECT_EQ(stat[16 + 16 + 10], KeyInteger);
    EXPECT_EQ(stat[16 + 16 + 14], 1);                 // belongs to key 1
    // Twenty bytes hold the header but not one whole segment.
    length = 20;
    EXPECT_EQ(engine.Call(OpStat, s.block.data(), stat.data(), &length, key.data(), 255, 0), StatusDataBufferTooShort);

    // Close, then the file is gone from the block; an injected lock answers the open.
    std::uint16_t none = 0;
    EXPECT_EQ(engine.Call(OpClose, s.block.data(), nullptr, &none, key.data(), 255, 0), StatusOk);
    EXPECT_EQ(s.Get(OpGetFirst, 0), StatusFileNotOpen);
    EXPECT_EQ(engine.Call(OpClose, s.block.data(), nullptr, &none, key.data(), 255, 0), StatusFileNotOpen);
    // The forced status applies to this path until it is set back to 0, after which the file opens
    // normally.
    engine.SetOpenStatus(path, 85);
    EXPECT_EQ(s.Open(path), 85);
    engine.SetOpenStatus(path, 0);
    EXPECT_EQ(s.Open(path), StatusOk);
    // Reset takes no position block and closes what is still open, here the file that s has just
    // opened.
    EXPECT_EQ(engine.Call(OpReset, nullptr, nullptr, &none, nullptr, 0, 0), StatusOk);
    EXPECT_EQ(engine.OpenFileCount(), 0);
}

TEST(BtrieveFixtureEngine, DamagedFilesGiveAStatusNeverACrash)
{
    QTemporaryDir dir;
    const std::string path = WriteSample(dir);
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray good = file.readAll();
    file.close();

    FixtureEngine engine;
    // Overwrites one file with the given bytes, opens it and, if that works, reads it through key
    // 0 and searches key 1, so that damage behind the header is reached too. Only the status of
    // the open is returned; the reads may end with any status as long as they end.
    auto openBytes = [&](const QByteArray &bytes) {
        const std::string damaged = dir.filePath(QStringLiteral("damaged.btr")).toStdString();
        QFile out(QString::fromStdString(damaged));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
        out.close();
        EngineSession s(engine);
        const std::int16_t status = s.Open(damaged);
        if (status == StatusOk) {
            for (std::int16_t st = s.Get(OpGetFirst, 0); st == StatusOk; st = s.Get(OpGetNext, 0)) {
            }
            s.Get(OpGetEqual, 1, "zz");
            std::uint16_t none = 0;
            // Closed on each round, or the open-file count checked at the end would not be zero.
            engine.Call(OpClose, s.block.data(), nullptr, &none, nullptr, 0, 0);
        }
        return status;
    };
    // Every truncation of a good file.
    for (int size = 0; size < good.size(); ++size) {
        const std::int16_t status = openBytes(good.left(size));
        EXPECT_TRUE(status == StatusNotBtrieveFile || status == StatusIoError) << size << ": " << status;
    }
    // Random damage after the mark.
    std::mt19937 random(20261214);
    for (int round = 0; round < 400; ++round) {
        QByteArray bytes = good;
        // The limit is drawn again on each pass, giving one to six changes. Offsets start at 8 to
        // keep the mark at the front whole, so the not-a-Btrieve-file status is not among the
        // accepted results.
        for (int n = 0; n < 1 + int(random() % 6); ++n)
            bytes[8 + int(random() % (bytes.size() - 8))] = char(random());
        const std::int16_t status = openBytes(bytes);
        EXPECT_TRUE(status == StatusOk || status == StatusIoError) << status;
    }
    EXPECT_EQ(engine.OpenFileCount(), 0);
}

TEST(BtrieveStatusTexts, EveryCodeOfTheTableAndTheFallback)
{
    // The codes 17 and 170 fall in gaps of the table, while -1 and 9006 lie outside it. These give
    // the fallback text, never a null pointer.
    const struct {
        int code;
        const char *text;
    } cases[] = {
        {0, ""},
        {4, "A chave de pesquisa não pode ser encontrada"},
        {22, "O tamanho do buffer de dados é muito curto"},
        {94, "A aplicação encontrou um erro de permissão"},
        {17, "Mensagem de erro não mapeada"},
        {170, "Mensagem de erro não mapeada"},
        {-1, "Mensagem de erro não mapeada"},
        {9006, "Mensagem de erro não mapeada"},
    };
    for (const auto &c : cases)
        EXPECT_STREQ(StatusText(c.code), c.text) << c.code;

    // Exactly these codes have rows: 0-16, 18-69, 71-74, 76-107, 109-116, 130, 132-136,
    // 138-140, 143, 146-149, 160-163, 169.
    const std::vector<std::pair<int, int>> ranges = {{0, 16},    {18, 69},   {71, 74},   {76, 107},
                                                     {109, 116}, {130, 130}, {132, 136}, {138, 140},
                                                     {143, 143}, {146, 149}, {160, 163}, {169, 169}};
    int rows = 0;
    // Runs past both ends of the table, so a stray row just outside the ranges is caught too.
    for (int code = -5; code <= 200; ++code) {
        bool listed = false;
        for (const auto &[low, high] : ranges)
            listed = listed || (code >= low && code <= high);
        EXPECT_EQ(HasStatusText(code), listed) << code;
        rows += HasStatusText(code) ? 1 : 0;
        // Code 0 has a row, but its text is empty because it means success, so it is left out of
        // this check.
        if (code > 0 && HasStatusText(code)) {
            EXPECT_STRNE(StatusText(code), "") << code;
        }
    }
    // The sizes of the ranges, 17 + 52 + 4 + 32 + 8 + 1 + 5 + 3 + 1 + 4 + 4 + 1, add up to 132.
    EXPECT_EQ(rows, 132);
}

TEST(BtrieveLibraryRequester, BindsAClientLibraryByAbsolutePathOrSaysWhy)
{
    // An empty setting must raise an error that says no client is configured, not one about a file
    // that cannot be loaded.
    try {
        TBtrieveLibraryRequester none{QString()};
        FAIL() << "no setting accepted";
    } catch (const Exception &error) {
        EXPECT_TRUE(error.Message().contains(QStringLiteral("Não há cliente Btrieve configurado"))) << error.Message().toStdString();
    }
    // A bare file name would leave the choice of library to the system's search path, so it is
    // refused; the absolute path after it fails because nothing is there.
    EXPECT_THROW(TBtrieveLibraryRequester{QStringLiteral("libbtrieve.so")}, Exception);
    EXPECT_THROW(TBtrieveLibraryRequester{QStringLiteral("/nowhere/libbtrieve.so")}, Exception);

    // The macro has to be a string literal set by the build, since QStringLiteral accepts nothing
    // else. From here the calls cross the loaded library's own interface, so wrong argument sizes
    // or order in the binding would show in the record read.
    TBtrieveLibraryRequester requester{QStringLiteral(TARVIX_TEST_BTRIEVE_REQUESTER)};
    QTemporaryDir dir;
    EngineSession s(requester);
    ASSERT_EQ(s.Open(WriteSample(dir)), StatusOk);
    EXPECT_EQ(s.Get(OpGetLast, 0), StatusOk);
    EXPECT_EQ(s.Month(), "12");
    EXPECT_EQ(s.record.size(), 20u);
}
