// libRecbridge.so loaded by its absolute path and driven through its C functions, over the
// fixture engine (through a recording call, or through the test client library's BTRCALL).

#include <QTemporaryDir>

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "btrieve_sample.h"
#include "framework/library/orv_library.h"
#include "importers/core/btrieve/btrieve_fixture_engine.h"
#include "importers/core/btrieve/recbridge_channel.h"
#include "platform/core/exceptions.h"
#include "plugins/include/tarvix_btrieve.h"

using namespace tarvix;

namespace {

// Loads before returning, so the caller can look up functions at once.
std::unique_ptr<TOrvLibrary> LoadRecbridge()
{
    auto library = std::make_unique<TOrvLibrary>(QStringLiteral(TARVIX_RECBRIDGE_DIR), QStringLiteral("libRecbridge.so"));
    library->Load();
    return library;
}

// The library has to stay the first member: members are initialised in the order of their
// declaration, and the lookups below use it. It also keeps the code mapped as long as the pointers
// exist.
struct RecbridgeApi {
    std::unique_ptr<TOrvLibrary> library = LoadRecbridge();
// Declares a pointer and fills it by name: BOpen gets the type of Recbridge_BOpen from the header
// and the address found under that name in the library. The functions appear only inside decltype,
// so the test needs no link to the library, and a changed signature in the header is followed
// here.
#define RECBRIDGE_FN(name) decltype(&::Recbridge_##name) name = library->FindProc<decltype(&::Recbridge_##name)>(QStringLiteral("Recbridge_" #name), true)
    RECBRIDGE_FN(Create);
    RECBRIDGE_FN(CreateWithCall);
    RECBRIDGE_FN(Release);
    RECBRIDGE_FN(FailureText);
    RECBRIDGE_FN(TamanhoRegistro);
    RECBRIDGE_FN(NumeroIndices);
    RECBRIDGE_FN(TotalRegistros);
    RECBRIDGE_FN(ChavePosicao);
    RECBRIDGE_FN(ChaveTamanho);
    RECBRIDGE_FN(ChaveTotalRegs);
    RECBRIDGE_FN(ChaveNumero);
    RECBRIDGE_FN(SetBSelect);
    RECBRIDGE_FN(BSelect);
    RECBRIDGE_FN(ErrCode);
    RECBRIDGE_FN(ErrDescription);
    RECBRIDGE_FN(NumeroMaximoCanais);
    RECBRIDGE_FN(SetAtivaBResetAoFechar);
    RECBRIDGE_FN(BOpen);
    RECBRIDGE_FN(BClose);
    RECBRIDGE_FN(BGet);
    RECBRIDGE_FN(BOwnerFile);
    RECBRIDGE_FN(ProximoCanalAberto);
#undef RECBRIDGE_FN
};

// The library is loaded at the first call and shared by the tests until the process ends, so a
// failure to load shows up in a test and not before main.
RecbridgeApi &Api()
{
    static RecbridgeApi api;
    return api;
}

// The fixture engine behind a call that records every operation.
struct RecordingRequester {
    btrieve::FixtureEngine engine;
    // The operation codes in the order they arrived, which is how a test sees what the bridge
    // asked for and what it refused by itself.
    std::vector<int> operations;
    // Static, so that its address can be handed over as a C function; the context given to
    // CreateWithCall brings back the recorder.
    static int16_t Call(void *context, uint16_t op, void *block, void *data, uint16_t *length, void *key,
                        uint8_t keyLength, int8_t keyNumber)
    {
        auto *self = static_cast<RecordingRequester *>(context);
        // Recorded before the engine runs, so an operation that fails there is listed too.
        self->operations.push_back(op);
        return self->engine.Call(op, block, data, length, key, keyLength, keyNumber);
    }
};

// Each test gets an object of its own over a recorder of its own, with the sample file on disk but
// not yet opened. Errors come on two levels: the result of a function tells whether the call
// itself could be carried out, and ErrCode gives the status of the Btrieve operation behind it.
class RecbridgeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(Api().CreateWithCall(&RecordingRequester::Call, &requester, &object), RECBRIDGE_OK);
        path = dir.filePath(QStringLiteral("IRJSI0001.BTR")).toStdString();
        ASSERT_TRUE(btrieve::WriteFixtureFile(path, test::SampleFixture()));
    }
    // Releases whatever object holds at the end, so a test that releases it early must put a new
    // one in its place.
    void TearDown() override { Api().Release(object); }

    int16_t ErrCode()
    {
        // Starts at a value that no test expects, so a call that fails to write the code is
        // noticed.
        int16_t code = -99;
        EXPECT_EQ(Api().ErrCode(object, &code), RECBRIDGE_OK);
        return code;
    }
    std::string ErrDescription()
    {
        char text[256];
        EXPECT_EQ(Api().ErrDescription(object, text, sizeof text), RECBRIDGE_OK);
        return text;
    }
    // BGet with `key` in; the record and key out.
    int32_t Get(int32_t op, const std::string &key, std::string &record, std::string &keyOut, int32_t wait = 0)
    {
        // The length goes in as 3 and comes back as the length of the record. Full 20-byte records
        // are expected all the same, so the incoming value does not limit the read. The x filling
        // would show if unwritten bytes were counted as data.
        std::vector<uint8_t> buffer(RECBRIDGE_DATA_SIZE, 'x'), keyBuffer(RECBRIDGE_KEY_SIZE);
        int32_t bufferLength = 3, keyLength = int32_t(key.size());
        std::memcpy(keyBuffer.data(), key.data(), key.size());
        const int32_t result = Api().BGet(object, op, buffer.data(), &bufferLength, keyBuffer.data(), &keyLength, 0, wait);
        record.assign(reinterpret_cast<const char *>(buffer.data()), size_t(bufferLength));
        keyOut.assign(reinterpret_cast<const char *>(keyBuffer.data()), size_t(keyLength));
        return result;
    }

    QTemporaryDir dir;
    std::string path;
    // Release still calls the requester to close files, so it must be alive then; TearDown runs
    // before the members are destroyed.
    RecordingRequester requester;
    RecbridgeObject *object = nullptr;
};

} // namespace

TEST_F(RecbridgeTest, RefusesChannelsOwnersAndSegmentsOutsideItsRange)
{
    int16_t value = 0;
    std::string record, key;
    // 63 is the highest channel number and not the count: channels run from 0 to 63.
    EXPECT_EQ(Api().NumeroMaximoCanais(object, &value), RECBRIDGE_OK);
    EXPECT_EQ(value, 63);
    // Before the first open no channel is selected, and both the selection and the record length
    // read -1.
    EXPECT_EQ(Api().BSelect(object, &value), RECBRIDGE_OK);
    EXPECT_EQ(value, -1);
    EXPECT_EQ(Api().TamanhoRegistro(object, &value), RECBRIDGE_OK);
    EXPECT_EQ(value, -1);
    EXPECT_EQ(ErrDescription(), "");

    // Channel 64 is one past the last. The call still returns RECBRIDGE_OK, and the refusal has to
    // be read from ErrCode.
    EXPECT_EQ(Api().BOpen(object, path.c_str(), 64, "", 0), RECBRIDGE_OK);
    EXPECT_EQ(ErrCode(), RECBRIDGE_ERR_CHANNEL);
    EXPECT_EQ(ErrDescription(), "Mensagem de erro não mapeada");
    EXPECT_EQ(Get(RecbridgeGetFirst, "", record, key), RECBRIDGE_OK);
    EXPECT_EQ(ErrCode(), RECBRIDGE_ERR_CHANNEL);
    EXPECT_EQ(Api().BOwnerFile(object, RecbridgeSetOwner, "   ", 0), RECBRIDGE_OK);
    EXPECT_EQ(ErrCode(), RECBRIDGE_ERR_OWNER);
    EXPECT_TRUE(requester.operations.empty()); // none of these reached the requester

    ASSERT_EQ(Api().BOpen(object, path.c_str(), 5, nullptr, RecbridgeOpenNormal), RECBRIDGE_OK);
    EXPECT_EQ(ErrCode(), 0);
    EXPECT_EQ(requester.operations, (std::vector<int>{0, 15})); // open, then stat
    // A selection out of range is ignored without an error, so channel 5 stays selected.
    EXPECT_EQ(Api().SetBSelect(object, 70), RECBRIDGE_OK);
    EXPECT_EQ(Api().BSelect(object, &value), RECBRIDGE_OK);
    EXPECT_EQ(value, 5);
    EXPECT_EQ(Api().ChavePosicao(object, 119, &value), RECBRIDGE_E_SUBSCRIPT);
    EXPECT_STRNE(Api().FailureText(RECBRIDGE_E_SUBSCRIPT), "");
    // 32767 is the largest 16-bit operation code, so adding the wait option to it overflows. This
    // is reported as the function's result and not through ErrCode.
    EXPECT_EQ(Get(32767, "01", record, key, RecbridgeSingleWait), RECBRIDGE_E_OVERFLOW);

    EXPECT_EQ(Api().BClose(object, 9), RECBRIDGE_OK); // never opened
    EXPECT_EQ(ErrCode(), 3);
    EXPECT_EQ(ErrDescription(), "O arquivo não está aberto");
}

TEST_F(RecbridgeTest, OpensReadsAndShowsTheStatisticsOfTheFile)
{
    ASSERT_EQ(Api().BOpen(object, path.c_str(), 0, "", 0), RECBRIDGE_OK);
    ASSERT_EQ(ErrCode(), 0);
    int16_t value = 0;
    int32_t total = 0;
    EXPECT_EQ(Api().TamanhoRegistro(object, &value), RECBRIDGE_OK);
    EXPECT_EQ(value, 20);
    EXPECT_EQ(Api().NumeroIndices(object, &value), RECBRIDGE_OK);
    EXPECT_EQ(value, 2);
    EXPECT_EQ(Api().TotalRegistros(object, &total), RECBRIDGE_OK);
    EXPECT_EQ(total, 4);
    // Asked with index 2, the answer is key number 1: the index of these functions is not the key
    // number, which counts from 0.
    EXPECT_EQ(Api().ChavePosicao(object, 2, &value), RECBRIDGE_OK);
    EXPECT_EQ(value, 5);
    EXPECT_EQ(Api().ChaveTamanho(object, 2, &value), RECBRIDGE_OK);
    EXPECT_EQ(value, 4);
    EXPECT_EQ(Api().ChaveNumero(object, 2, &value), RECBRIDGE_OK);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(Api().ChaveTotalRegs(object, 0, &total), RECBRIDGE_OK);
    EXPECT_EQ(total, 4);

    std::string record, key;
    // On success the key comes back at its full 255 characters, so only its first two are compared
    // with the search value. A failed search, as below for "05", gives the key back at its own
    // length with an empty record.
    ASSERT_EQ(Get(RecbridgeGetEqual, "03", record, key), RECBRIDGE_OK);
    EXPECT_EQ(ErrCode(), 0);
    EXPECT_EQ(record, test::SampleRecord("03", 7, "BBBB", "marco"));
    EXPECT_EQ(key.size(), 255u);
    EXPECT_EQ(key.substr(0, 2), "03");

    ASSERT_EQ(Get(RecbridgeGetEqual, "05", record, key), RECBRIDGE_OK);
    EXPECT_EQ(ErrCode(), 4);
    EXPECT_EQ(ErrDescription(), "A chave de pesquisa não pode ser encontrada");
    EXPECT_EQ(record, "");
    EXPECT_EQ(key, "05"); // unchanged

    // Opening again on the same channel closes the first file.
    requester.operations.clear();
    ASSERT_EQ(Api().BOpen(object, path.c_str(), 0, "", 0), RECBRIDGE_OK);
    // Close, open and stat, in that order; the engine is left with one open file and not two.
    EXPECT_EQ(requester.operations, (std::vector<int>{1, 0, 15}));
    EXPECT_EQ(requester.engine.OpenFileCount(), 1);
}

TEST_F(RecbridgeTest, ARecordLongerThanTheBufferGivesTheEnginesStatus)
{
    btrieve::FixtureFile big;
    big.recordLength = 5000;
    big.keys.push_back({{{1, 2, 0, btrieve::KeyString}}});
    // Two characters of key and 4998 of filling make exactly the 5000 of the record length.
    big.records = {"01" + std::string(4998, 'z')};
    const std::string bigPath = dir.filePath(QStringLiteral("big.btr")).toStdString();
    ASSERT_TRUE(btrieve::WriteFixtureFile(bigPath, big));
    ASSERT_EQ(Api().BOpen(object, bigPath.c_str(), 1, "", 0), RECBRIDGE_OK);
    std::string record, key;
    ASSERT_EQ(Get(RecbridgeGetFirst, "", record, key), RECBRIDGE_OK);
    // Status 22 comes from the engine while the call itself succeeds, and no shortened record is
    // handed out.
    EXPECT_EQ(ErrCode(), 22);
    EXPECT_EQ(record, "");
}

TEST_F(RecbridgeTest, AllChannelsInUseAndTheEndOfTheObject)
{
    // The same file is opened on all 64 channels, so none is left and the next free one is -1.
    // Once channel 7 is closed, it is the one offered.
    for (int16_t channel = 0; channel < 64; ++channel)
        ASSERT_EQ(Api().BOpen(object, path.c_str(), channel, "", 0), RECBRIDGE_OK);
    int16_t next = 0;
    EXPECT_EQ(Api().ProximoCanalAberto(object, &next), RECBRIDGE_OK);
    EXPECT_EQ(next, -1);
    EXPECT_EQ(Api().BClose(object, 7), RECBRIDGE_OK);
    EXPECT_EQ(Api().ProximoCanalAberto(object, &next), RECBRIDGE_OK);
    EXPECT_EQ(next, 7);

    // Without the reset flag the end closes channels 0 to 63; with it, one reset.
    requester.operations.clear();
    Api().Release(object);
    // Channel 7 was closed above and still gets its close, which is why there are 64 operations
    // for 63 open files.
    EXPECT_EQ(requester.operations, std::vector<int>(64, 1));
    EXPECT_EQ(requester.engine.OpenFileCount(), 0);

    ASSERT_EQ(Api().CreateWithCall(&RecordingRequester::Call, &requester, &object), RECBRIDGE_OK);
    ASSERT_EQ(Api().BOpen(object, path.c_str(), 3, "", 0), RECBRIDGE_OK);
    ASSERT_EQ(Api().SetAtivaBResetAoFechar(object, 1), RECBRIDGE_OK);
    requester.operations.clear();
    Api().Release(object);
    // Operation 28 is the reset, which closes the open files in one step; the engine's count of
    // zero confirms it.
    EXPECT_EQ(requester.operations, std::vector<int>{28});
    EXPECT_EQ(requester.engine.OpenFileCount(), 0);
    // Creating an object without a call succeeds; the lack of a requester shows at the first open.
    ASSERT_EQ(Api().CreateWithCall(nullptr, nullptr, &object), RECBRIDGE_OK); // for TearDown
    EXPECT_EQ(Api().BOpen(object, path.c_str(), 0, "", 0), RECBRIDGE_E_NO_REQUESTER);
}

TEST(Recbridge, BindsTheBtrieveClientLibraryByAbsolutePath)
{
    RecbridgeObject *object = nullptr;
    // A bare library name is refused even though such a library is built for the tests; a full
    // path is needed.
    EXPECT_EQ(Api().Create("libTarvixTestBtrieve.so", &object), RECBRIDGE_E_NO_REQUESTER);
    EXPECT_EQ(Api().Create((QStringLiteral(TARVIX_RECBRIDGE_DIR) + QStringLiteral("/libRecbridge.so")).toUtf8().constData(),
                           &object),
              RECBRIDGE_E_NO_REQUESTER); // a library without BTRCALL
    // Both failed calls leave the pointer as it was, so there is nothing to release.
    EXPECT_EQ(object, nullptr);

    ASSERT_EQ(Api().Create(TARVIX_TEST_BTRIEVE_REQUESTER, &object), RECBRIDGE_OK);
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("IRJCF0001.BTR")).toStdString();
    ASSERT_TRUE(btrieve::WriteFixtureFile(path, test::SampleFixture()));
    ASSERT_EQ(Api().BOpen(object, path.c_str(), 0, "", 0), RECBRIDGE_OK);
    int16_t code = -1;
    ASSERT_EQ(Api().ErrCode(object, &code), RECBRIDGE_OK);
    EXPECT_EQ(code, 0);
    // The key is padded with blanks and its length given as 2, so the search is for "12" alone.
    std::vector<uint8_t> buffer(RECBRIDGE_DATA_SIZE), key(RECBRIDGE_KEY_SIZE, ' ');
    int32_t bufferLength = 0, keyLength = 2;
    std::memcpy(key.data(), "12", 2);
    ASSERT_EQ(Api().BGet(object, RecbridgeGetEqual, buffer.data(), &bufferLength, key.data(), &keyLength, 0, 0),
              RECBRIDGE_OK);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(buffer.data()), size_t(bufferLength)),
              test::SampleRecord("12", 300, "CCCC", "dezembro"));
    Api().Release(object);
}

// The importers' side: the library from its folder, the object over the fixture engine, text
// in Windows-1252 (as the Prosoft reader reads its quarterly files).
TEST(RecbridgeChannel, ReadsAMonthAsTheProsoftReaderDoes)
{
    QTemporaryDir dir;
    btrieve::FixtureFile file;
    file.recordLength = 30;
    file.keys.push_back({{{1, 2, 0, btrieve::KeyString}}});
    // C1 is the letter Á in Windows-1252, and the g after it ends the hex escape because it is no
    // hex digit. The text is 23 characters long, so the comparison below fills it with blanks to
    // the record length of 30.
    file.records = {"03" + std::string("Valor \xC1gua 0000012345")};
    const QString path = dir.filePath(QStringLiteral("IRJPJ0001.BTR"));
    ASSERT_TRUE(btrieve::WriteFixtureFile(path.toStdString(), file));

    btrieve::FixtureEngine engine;
    TRecbridgeChannel channel(engine, QStringLiteral(TARVIX_RECBRIDGE_DIR));
    // Closing a channel that was never opened leaves status 3 and does not throw, so a reader may
    // close before it opens.
    channel.BClose(0);
    EXPECT_EQ(channel.ErrCode(), 3);
    channel.BOpen(path, 0);
    EXPECT_EQ(channel.ErrCode(), 0);
    EXPECT_EQ(channel.TamanhoRegistro(), 30);
    QString buffer, key = QStringLiteral("03");
    channel.BGet(RecbridgeGetEqual, buffer, key, 0);
    EXPECT_EQ(channel.ErrCode(), 0);
    EXPECT_EQ(buffer, QStringLiteral("03Valor Água 0000012345").leftJustified(30, QLatin1Char(' ')));
    // The buffer still holds March at this point; a month that is not found must empty it, or the
    // old record could be taken for the new one.
    key = QStringLiteral("04");
    channel.BGet(RecbridgeGetEqual, buffer, key, 0);
    EXPECT_EQ(channel.ErrCode(), 4);
    EXPECT_EQ(channel.ErrDescription(), QStringLiteral("A chave de pesquisa não pode ser encontrada"));
    EXPECT_TRUE(buffer.isEmpty());
    // The overflow that the C function returns as a result becomes an exception on this side.
    EXPECT_THROW(channel.BGet(32767, buffer, key, 0, RecbridgeSingleWait), Exception);
    channel.BClose(0);
    // Checked while the channel still exists, so it is BClose that closed the file and not the end
    // of the object.
    EXPECT_EQ(engine.OpenFileCount(), 0);

    // Without a client library in "connection.ini" the object is not made, and the message says why.
    EXPECT_THROW(TRecbridgeChannel{QStringLiteral(TARVIX_RECBRIDGE_DIR)}, Exception);
}
