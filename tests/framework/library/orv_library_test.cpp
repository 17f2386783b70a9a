/*
 * Loads a small shared object, and files that are missing or broken, through TOrvLibrary, and
 * checks the messages, the log and what stays mapped in the process. The fixture makes a temporary
 * folder pass for the program's folder, so default library folders and log files both resolve
 * inside it. The program path and the log singleton are shared by the whole process, so what SetUp
 * and the tests change there is put back in TearDown.
 */
#include <dlfcn.h>

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "framework/library/orv_library.h"
#include "framework/log/orv_log.h"
#include "framework/system/orv_system.h"
#include "framework/util/orvexception.h"
#include "support/temp_dir.h"

using namespace tarvix;

namespace {

const QString kPluginDir = QStringLiteral(TARVIX_TEST_PLUGIN_DIR);
const QString kPlugin = QStringLiteral("libTarvixTestPlugin.so");

class OrvLibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Only the folder part matters: no such program file is created, yet an empty library
        // folder then resolves to dir_.Path(), as the expected messages show.
        TOrvSystem::SetProgramFilePathForTesting(dir_.File(QStringLiteral("TarvixCore")));
        TOrvLogSingleton::GetInstance()->SetLogFolder(dir_.Path());
    }
    void TearDown() override
    {
        // The singleton outlives the fixture; a test that raised the level to kLogTrace would
        // otherwise leave traces on for the next one.
        TOrvLogSingleton::GetInstance()->SetLogFolder(QString());
        TOrvLogSingleton::GetInstance()->SetLevel(kLogMessage);
        TOrvSystem::SetProgramFilePathForTesting(QString());
    }
    // Turns the outcome of Load into text, so a load that wrongly succeeds fails the comparison
    // with "(no error)". Exceptions of other types pass through and fail the test.
    QString LoadError(const std::shared_ptr<TOrvLibrary> &lib)
    {
        try {
            lib->Load();
        } catch (const EOrvException &e) {
            return e.Message();
        }
        return QStringLiteral("(no error)");
    }
    // Joins all files of today's folder, since the log keeps a separate file per thread and the
    // tests look only for the text.
    QString LogText()
    {
        QString text;
        const QDir day(TOrvLogSingleton::GetInstance()->DayFolder(QDate::currentDate()));
        for (const QString &f : day.entryList(QDir::Files)) {
            QFile file(day.filePath(f));
            if (file.open(QIODevice::ReadOnly))
                text += QString::fromUtf8(file.readAll());
        }
        return text;
    }
    test::TempDir dir_;
};

} // namespace

TEST_F(OrvLibraryTest, MissingPiecesGiveTheUsersMessages)
{
    // Three stages of failure: the folder is missing, the folder is there without the file, and
    // the file is there but the loader rejects it.
    const struct { const char *folder, *file; QString expected; } cases[] = {
        {"LibSSL", "libssl.so.3",
         QStringLiteral("Não foi possível carregar a biblioteca \"libssl.so.3\"\nA pasta \"%1/LibSSL\" não foi "
                        "encontrada\n\nPor favor, verifique a instalação do software").arg(dir_.Path())},
        {"", "libImpordex.so",
         QStringLiteral("Não foi possível encontrar a biblioteca \"libImpordex.so\"\nEla deve existir na pasta "
                        "\"%1\"\n\nPor favor, verifique a instalação do software").arg(dir_.Path())},
        {"", "libBroken.so",
         QStringLiteral("Não foi possível carregar a biblioteca \"libBroken.so\"\nOcorreu um problema no "
                        "Windows\n\nPor favor, verifique a instalação do software")},
    };
    QFile broken(dir_.File(QStringLiteral("libBroken.so")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a library");
    broken.close();
    for (const auto &c : cases) {
        auto lib = TOrvObject::Create<TOrvLibrary>(nullptr, QString::fromLatin1(c.folder), QString::fromLatin1(c.file));
        EXPECT_EQ(LoadError(lib), c.expected) << c.file;
        EXPECT_FALSE(lib->IsLoaded());
    }
    // Each failure is reported to the log as an error block.
    EXPECT_EQ(LogText().count(QStringLiteral("- Class...: EOrvException")), 3);
}

TEST_F(OrvLibraryTest, LoadsByAbsolutePathAndFindsEntries)
{
    // The BEGIN and END lines checked at the end are written only at trace level.
    TOrvLogSingleton::GetInstance()->SetLevel(kLogTrace);
    auto lib = TOrvObject::Create<TOrvLibrary>(nullptr, kPluginDir, kPlugin);
    EXPECT_EQ(lib->LibraryPath(), kPluginDir + QLatin1Char('/') + kPlugin);
    ASSERT_NO_THROW(lib->Load());
    auto answer = lib->FindProc<int (*)()>(QStringLiteral("tarvix_test_answer"), true);
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    // The second argument chooses how a missing entry is reported: false gives null, true throws
    // with the entry and library names.
    EXPECT_EQ(lib->FindProcAddress(QStringLiteral("missing_entry"), false), nullptr);
    try {
        lib->FindProcAddress(QStringLiteral("missing_entry"), true);
        FAIL() << "expected an exception";
    } catch (const EOrvException &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Não foi possível carregar função \"missing_entry\"\n\nPor favor, "
                                              "verifique a versão da biblioteca \"%1\"").arg(kPlugin));
    }
    lib->Unload();
    EXPECT_FALSE(lib->IsLoaded());
    const QString log = LogText();
    EXPECT_TRUE(log.contains(QStringLiteral("TRACE....: OrvLibrary_impl.TOrvLibrary->Load...: BEGIN")));
    EXPECT_TRUE(log.contains(QStringLiteral("TRACE....: OrvLibrary_impl.TOrvLibrary->Load...: END")));
}

TEST_F(OrvLibraryTest, LoadOnceAnswersTheFirstResultThenAlwaysTrue)
{
    // Only the first call reports the failure; later ones answer true with nothing loaded, so
    // callers must ask IsLoaded for the real state.
    auto missing = TOrvObject::Create<TOrvLibrary>(nullptr, QString(), QStringLiteral("libVendrel.so"));
    EXPECT_FALSE(missing->LoadOnce());
    EXPECT_TRUE(missing->LoadOnce());
    EXPECT_FALSE(missing->IsLoaded());

    auto user32 = TOrvDLLuser32Singleton::GetInstance();
    EXPECT_TRUE(user32->LoadOnce());
    // LoadOnce being true does not mean the entry exists; without it the wrapper returns 0 instead
    // of calling through a null pointer.
    EXPECT_FALSE(user32->HasChangeWindowMessageFilterEx());
    EXPECT_EQ(user32->ChangeWindowMessageFilterEx(nullptr, 1024, 1, nullptr), 0);
}

TEST_F(OrvLibraryTest, UnloadAllDropsEveryReferenceOfTheProcess)
{
    const QString path = kPluginDir + QLatin1Char('/') + kPlugin;
    const QByteArray native = QFile::encodeName(path);
    // dlopen counts references: these three and the one from Load make four, so a single dlclose
    // would leave the module mapped.
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(dlopen(native.constData(), RTLD_NOW), nullptr);
    auto lib = TOrvObject::Create<TOrvLibrary>(nullptr, kPluginDir, kPlugin);
    lib->Load();
    EXPECT_TRUE(IsModuleLoaded(path));
    lib->UnloadAll();
    EXPECT_FALSE(lib->IsLoaded());
    EXPECT_FALSE(IsModuleLoaded(path));

    // A change of folder unloads as well.
    lib->Load();
    lib->SetLibraryFolderName(dir_.Path());
    EXPECT_FALSE(IsModuleLoaded(path));
    EXPECT_EQ(lib->LibraryPath(), dir_.File(kPlugin));
}

TEST_F(OrvLibraryTest, OpenSslWrappersFollowTheirLocationKind)
{
    auto ssl = TOrvObject::Create<TOrvLibrarySSLeay32>(nullptr);
    EXPECT_EQ(ssl->GetLibraryFolderName(), dir_.File(QStringLiteral("LibPostGreSQL")));
    EXPECT_EQ(ssl->GetLocationKind(), 0);
    ssl->SetLocationKind(1);
    EXPECT_EQ(ssl->GetLibraryFolderName(), dir_.File(QStringLiteral("LibSSL")));
    EXPECT_EQ(ssl->GetLocationKind(), 1);
    // Kind 0 is also the answer for a folder set by hand, so it does not prove that the default
    // folder is in use.
    ssl->SetLibraryFolderName(QStringLiteral("/opt/x"));
    EXPECT_EQ(ssl->GetLocationKind(), 0);
    EXPECT_NO_THROW(CarregaBibliotecasPostgreSQL());
    EXPECT_NO_THROW(LiberaBibliotecasPostgreSQL());
}
