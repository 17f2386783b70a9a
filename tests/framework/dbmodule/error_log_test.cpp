/*
 * Follows an error from the place it is raised to the log file and the screen. The first tests
 * call the two log writers directly with fixed times; the later ones go through the module's
 * HandleException, LogError and LogAndShowError, or through the application's guarded delivery.
 * Database errors and other exceptions are kept in separate lists and folders, and an entry's
 * Written flag decides whether it still has to reach a file. Tests that expect message boxes must
 * script them before the error is raised.
 */
#include <thread>
#include <vector>

#include <QDir>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include "dbmodule_fixture.h"
#include "framework/app/orv_application.h"
#include "framework/data/orv_ib_database.h"
#include "framework/dbmodule/error_logs.h"
#include "platform/fb/fb_error.h"
#include "platform/ini/ini_file.h"
#include "support/message_script.h"

namespace tarvix::test {
namespace {

// The folder must end in a slash, since names are simply appended to it. Sorting by name also
// sorts by time, because the names are built from date and time.
QStringList IniFiles(const QString &folder)
{
    QStringList files;
    for (const QString &name : QDir(folder).entryList({QStringLiteral("*.INI")}, QDir::Files, QDir::Name))
        files.append(folder + name);
    return files;
}

// Sections and file names have a resolution of one second, so two errors within it must share a
// file without one replacing the other. The second section gets the suffix " (2)".
TEST(DbModuleErrorLogWriterTest, SameSecondSharesTheFileAndKeepsEveryEntry)
{
    TempDir dir;
    const QString folder = dir.Path() + QStringLiteral("/Log/EXCEPTION/");
    // A fixed time makes the names predictable: 14/12/2026 09:30:05 becomes 20261214_093005.INI.
    const QDateTime when(QDate(2026, 12, 14), QTime(9, 30, 5));
    QList<TLogError> entries;
    // The final false is the Written flag. The writer sets it in the list it receives, which is
    // why the second call adds just "segundo".
    entries.append({QStringLiteral("primeiro"), when, QStringLiteral("PC1"), {}, false});
    const QString file1 = WriteExceptionLog(entries, folder, when, QStringLiteral("Tarvix|"));
    entries.append({QStringLiteral("segundo"), when, QStringLiteral("PC1"), {}, false});
    const QString file2 = WriteExceptionLog(entries, folder, when, QStringLiteral("Tarvix|Clientes|"));
    EXPECT_EQ(file1, file2);
    EXPECT_TRUE(file1.endsWith(QStringLiteral("/20261214_093005.INI")));
    // Nothing left to write: no file at all.
    EXPECT_EQ(WriteExceptionLog(entries, folder, when.addSecs(1), QString()), QString());
    EXPECT_EQ(IniFiles(folder).size(), 1);

    TMemIniFile ini(file1);
    EXPECT_EQ(ini.ReadSections(),
              (QStringList{QStringLiteral("OCORRENCIA EM 14/12/2026 09:30:05"), QStringLiteral("OCORRENCIA EM 14/12/2026 09:30:05 (2)")}));
    EXPECT_EQ(ini.ReadString(QStringLiteral("OCORRENCIA EM 14/12/2026 09:30:05"), QStringLiteral("MESSAGE"), {}),
              QStringLiteral("primeiro"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("OCORRENCIA EM 14/12/2026 09:30:05 (2)"), QStringLiteral("MESSAGE"), {}),
              QStringLiteral("segundo"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("OCORRENCIA EM 14/12/2026 09:30:05 (2)"), QStringLiteral("FORMS"), {}),
              QStringLiteral("Tarvix|Clientes|"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("OCORRENCIA EM 14/12/2026 09:30:05"), QStringLiteral("COMPUTERNAME"), {}),
              QStringLiteral("PC1"));
}

// ERROR(n) uses the entry's position in the whole list, not its position in the file. The entry at
// index 0 goes to an earlier file, so the later one starts at ERROR(1).
TEST(DbModuleErrorLogWriterTest, DatabaseErrorsCountSinceStartAndAddTheirSection)
{
    TempDir dir;
    const QString folder = dir.Path() + QStringLiteral("/Log/DBA/");
    const QDateTime when(QDate(2026, 1, 2), QTime(3, 4, 5));
    QList<TLogErrorDataBase> entries;
    entries.append({-902, QStringLiteral("servidor caiu\nlinha 2"), when, QStringLiteral("srv:/db.fdb"), QStringLiteral("PC"), {}, false});
    // A time ten seconds earlier puts this entry in a file of its own and marks it as written.
    WriteDatabaseErrorLog(entries, folder, when.addSecs(-10), QString());
    entries.append({-803, QStringLiteral("chave duplicada"), when, QStringLiteral("srv:/db.fdb"), QStringLiteral("PC"), {}, false,
                    QStringLiteral("violation of PRIMARY or UNIQUE KEY constraint")});
    entries.append({-530, QStringLiteral("chave estrangeira"), when, QStringLiteral("srv:/db.fdb"), QStringLiteral("PC"), {}, false});
    const QString file = WriteDatabaseErrorLog(entries, folder, when, QStringLiteral("Tarvix|"));
    entries.append({-1, QStringLiteral("mesmo segundo"), when, QStringLiteral("srv:/db.fdb"), QStringLiteral("PC"), {}, false});
    // Same second, same file: the entry at index 3 is added as ERROR(3) to the two sections
    // already there.
    EXPECT_EQ(WriteDatabaseErrorLog(entries, folder, when, QStringLiteral("Tarvix|")), file);
    EXPECT_EQ(IniFiles(folder).size(), 2);

    TMemIniFile ini(file);
    EXPECT_EQ(ini.ReadSections(), (QStringList{QStringLiteral("CABECALHO"), QStringLiteral("ERROR(1)"),
                                                QStringLiteral("ERROR(2)"), QStringLiteral("ERROR(3)")}));
    // The header counts all errors in the list, 4, although this file holds three of them; the
    // header is also brought up to date by the second write.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("CABECALHO"), QStringLiteral("QUANTIDADE"), 0), 4);
    EXPECT_EQ(ini.ReadString(QStringLiteral("ERROR(1)"), QStringLiteral("SQLCODE"), {}), QStringLiteral("-803"));
    // The engine's lines follow the message.
    const QString withDetail = ini.ReadString(QStringLiteral("ERROR(1)"), QStringLiteral("MESSAGE"), {});
    EXPECT_TRUE(withDetail.startsWith(QStringLiteral("chave duplicada"))) << withDetail.toStdString();
    EXPECT_TRUE(withDetail.endsWith(QStringLiteral("violation of PRIMARY or UNIQUE KEY constraint"))) << withDetail.toStdString();
    EXPECT_EQ(ini.ReadString(QStringLiteral("ERROR(1)"), QStringLiteral("SERVERNAME"), {}), QStringLiteral("srv:/db.fdb"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("ERROR(1)"), QStringLiteral("DATETIME"), {}), QStringLiteral("02/01/2026 03:04:05"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("ERROR(3)"), QStringLiteral("MESSAGE"), {}), QStringLiteral("mesmo segundo"));
    // In name order the file from ten seconds earlier comes first, and it holds index 0.
    TMemIniFile first(IniFiles(folder).first());
    // A message of several lines stays one value.
    EXPECT_EQ(first.ReadString(QStringLiteral("ERROR(0)"), QStringLiteral("MESSAGE"), {}), QStringLiteral("servidor caiu linha 2"));
}

// The module is created without connecting, so these tests show that errors are handled and logged
// with no open database.
class DbModuleHandleExceptionTest : public DbModuleTest {
protected:
    void SetUp() override
    {
        DbModuleTest::SetUp();
        CreateModule(false);
    }
    QString LogFolder(const char *kind) { return dir_.Path() + QStringLiteral("/Log/") + QLatin1String(kind) + QLatin1Char('/'); }
    // Collects sections over all files of a folder, because errors handled in a row may fall in
    // different seconds and so in different files.
    QStringList AllSections(const char *kind)
    {
        QStringList sections;
        for (const QString &file : IniFiles(LogFolder(kind)))
            sections += TMemIniFile(file).ReadSections();
        return sections;
    }
};

TEST_F(DbModuleHandleExceptionTest, DatabaseErrorsGoToTheDbaLogOthersToTheExceptionLogThenOnError)
{
    // Nothing connects to this name; it is set because each database error records the main
    // connection's database name as its server.
    module_->dbMain()->SetDatabaseName(QStringLiteral("servidor:/dados/office.fdb"));
    QStringList seen;
    module_->OnError = [&](const std::exception &e, const QList<TLogErrorDataBase> &list) {
        seen.append(QString::fromUtf8(e.what()) + QStringLiteral("/%1").arg(list.size()));
    };
    module_->HandleException(nullptr, EFbError(QStringLiteral("conexão perdida"), -902, 335544721));
    module_->HandleException(nullptr, EFbError(QStringLiteral("violação"), -803, 335544665));
    module_->HandleException(nullptr, Exception(QStringLiteral("Valor inválido")));
    module_->HandleException(nullptr, Exception(QStringLiteral("Valor inválido")));

    // The number is the size of the database error list handed to OnError. It grows to 2 with the
    // two EFbError calls and stays there for the plain exceptions, which go to the other list.
    EXPECT_EQ(seen, (QStringList{QStringLiteral("conexão perdida/1"), QStringLiteral("violação/2"),
                                 QStringLiteral("Valor inválido/2"), QStringLiteral("Valor inválido/2")}));
    ASSERT_EQ(module_->DatabaseErrors().size(), 2);
    EXPECT_EQ(module_->DatabaseErrors()[1].SQLCODE, -803);
    EXPECT_EQ(module_->DatabaseErrors()[1].ServerName, QStringLiteral("servidor:/dados/office.fdb"));
    EXPECT_TRUE(module_->DatabaseErrors()[1].Written);
    // The filter drops the header section that each file has, leaving one section per error.
    EXPECT_EQ(AllSections("DBA").filter(QStringLiteral("ERROR(")).size(), 2);
    // Both exceptions are kept, whether or not they fell in the same second.
    EXPECT_EQ(AllSections("EXCEPTION").size(), 2);
    EXPECT_EQ(module_->Errors().size(), 2);
}

TEST_F(DbModuleHandleExceptionTest, OnErrorGetsAListThatWorkerThreadsCannotChangeUnderIt)
{
    // Workers report through the plain box; answer every one of them.
    ScriptedMessages boxes;
    constexpr int kWorkers = 4;
    constexpr int kPerWorker = 10;
    // One box for the single worker below and 4 * 10 for the group, 41 in all.
    for (int i = 0; i < kWorkers * kPerWorker + 1; ++i)
        boxes.Expect(QStringLiteral("falha do worker"), BoxResult::Ok);
    auto workerError = [this] { module_->HandleException(nullptr, EFbError(QStringLiteral("falha do worker"), -902, 1)); };

    // A worker appends while OnError still holds its list: the list it was given stays as it was.
    qsizetype before = -1, after = -1;
    // The worker is started and joined inside the handler, so its error is certainly added while
    // the list is in use. The join can only return if HandleException holds no lock that the
    // worker needs while it calls OnError.
    module_->OnError = [&](const std::exception &, const QList<TLogErrorDataBase> &list) {
        before = list.size();
        std::thread(workerError).join();
        after = list.size();
    };
    module_->HandleException(nullptr, EFbError(QStringLiteral("na interface"), -803, 2));
    EXPECT_EQ(before, 1);
    // Still 1, though the module's own list already has 2 entries: the handler was given a
    // separate copy.
    EXPECT_EQ(after, 1);
    EXPECT_EQ(module_->DatabaseErrors().size(), 2);

    // Many workers at once while the interface thread keeps handling its own errors.
    qsizetype seen = 0;
    // Replaced before the workers start, since it is a plain member without a lock. The counter
    // needs no lock either, because worker errors go to the box and not to this handler.
    module_->OnError = [&](const std::exception &, const QList<TLogErrorDataBase> &list) {
        for (const TLogErrorDataBase &entry : list)
            seen += entry.Message.isEmpty() ? 0 : 1;
    };
    // These workers append to the list while the loop below does the same on the test's thread and
    // OnError walks through its own list.
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w)
        workers.emplace_back([&] {
            for (int i = 0; i < kPerWorker; ++i)
                workerError();
        });
    for (int i = 0; i < 20; ++i)
        module_->HandleException(nullptr, EFbError(QStringLiteral("na interface"), -803, 2));
    for (std::thread &t : workers)
        t.join();
    boxes.VerifyAllShown();
    EXPECT_GT(seen, 0);
    // 2 from the first part, 40 from the workers and 20 from this thread make 62; a lost append
    // would lower the count.
    EXPECT_EQ(module_->DatabaseErrors().size(), 2 + kWorkers * kPerWorker + 20);
}

// Only one box is scripted for three errors, so the silent call and LogError must not open any.
// All three are still written to the log.
TEST_F(DbModuleHandleExceptionTest, LogAndShowErrorShowsUnlessSilentAndLogErrorNeverShows)
{
    ScriptedMessages boxes;
    boxes.Expect(QStringLiteral("Falha na importação"), BoxResult::Ok);
    module_->LogAndShowError(Exception(QStringLiteral("Falha na importação")), false);
    module_->LogAndShowError(Exception(QStringLiteral("Silenciosa")), true);
    module_->LogError(QStringLiteral("Só no log"));
    boxes.VerifyAllShown();
    EXPECT_EQ(boxes.Shown().size(), 1);
    EXPECT_EQ(AllSections("EXCEPTION").size(), 3);
}

// EAbort means the user has already been told or has given up, so it is swallowed with no log
// entry and no OnError call. Delivery still returns false, as it does for any exception caught
// here.
TEST_F(DbModuleHandleExceptionTest, ApplicationDispatchRoutesEscapedExceptionsButNeverTheSilentAbort)
{
    int shown = 0;
    module_->OnError = [&](const std::exception &, const QList<TLogErrorDataBase> &) { ++shown; };
    QObject receiver;
    EXPECT_FALSE(TOrvApplication::DeliverGuarded(&receiver, []() -> bool { throw EAbort(); }));
    EXPECT_EQ(shown, 0);
    EXPECT_TRUE(module_->Errors().isEmpty());

    EXPECT_FALSE(TOrvApplication::DeliverGuarded(&receiver, []() -> bool { throw Exception(QStringLiteral("Escapou")); }));
    // An int is not a std::exception, yet it must also end up in the error list and reach OnError.
    EXPECT_FALSE(TOrvApplication::DeliverGuarded(&receiver, []() -> bool { throw 42; }));
    // Without an exception the callback's own result is passed on.
    EXPECT_TRUE(TOrvApplication::DeliverGuarded(&receiver, [] { return true; }));
    EXPECT_EQ(shown, 2);
    ASSERT_EQ(module_->Errors().size(), 2);
    EXPECT_EQ(module_->Errors()[0].Message, QStringLiteral("Escapou"));

    // A handler that fails itself does not take the program down.
    module_->OnError = [](const std::exception &, const QList<TLogErrorDataBase> &) { throw Exception(QStringLiteral("x")); };
    EXPECT_FALSE(TOrvApplication::DeliverGuarded(&receiver, []() -> bool { throw Exception(QStringLiteral("De novo")); }));
}

TEST_F(DbModuleHandleExceptionTest, OnCreateExceptionsOfOtherModulesAreLoggedAndCreationGoesOn)
{
    class TBrokenModule : public TClsDataModule {
    public:
        using TClsDataModule::TClsDataModule;
        void CreateComponents() override { created = true; }
        bool created = false;
    };
    struct Setter {
        static TBrokenModule *Make()
        {
            // With automatic setup off, OnCreate can be assigned before Construct runs it.
            auto *m = new TBrokenModule(nullptr, false);
            m->OnCreate = [](TDataModule *) { throw Exception(QStringLiteral("Erro ao criar")); };
            return m;
        }
    };
    TBrokenModule *broken = Setter::Make();
    broken->Construct();
    EXPECT_TRUE(broken->created);
    // The error lands in the connection module's list, although another module raised it.
    ASSERT_EQ(module_->Errors().size(), 1);
    EXPECT_EQ(module_->Errors()[0].Message, QStringLiteral("Erro ao criar"));
    broken->Free();
}

TEST_F(DbModuleHandleExceptionTest, EntriesThatCouldNotBeWrittenAreWrittenAtTheEnd)
{
    // A file where the Log folder should be: the log cannot be written and says so. The
    // trace log may already have made the folder while the module was set up.
    QDir(dir_.File(QStringLiteral("Log"))).removeRecursively();
    QFile blocker(dir_.File(QStringLiteral("Log")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The entry is added to the list before writing is tried, so it survives the failure with
    // Written still false.
    EXPECT_THROW(module_->LogError(QStringLiteral("guardado para depois")), std::exception);
    ASSERT_EQ(module_->Errors().size(), 1);
    EXPECT_FALSE(module_->Errors()[0].Written);

    // The obstacle has to be gone before the module is destroyed, because that is when the pending
    // entry is written.
    QFile::remove(dir_.File(QStringLiteral("Log")));
    // Destroying it here and not in TearDown leaves the private folder in place for the checks
    // that follow.
    DestroyModule();
    const QStringList files = IniFiles(LogFolder("EXCEPTION"));
    ASSERT_EQ(files.size(), 1);
    TMemIniFile ini(files.first());
    // One section shows that the entry was written once, at the end, with nothing left over from
    // the failed attempt.
    ASSERT_EQ(ini.ReadSections().size(), 1);
    EXPECT_EQ(ini.ReadString(ini.ReadSections().first(), QStringLiteral("MESSAGE"), {}),
              QStringLiteral("guardado para depois"));
}

TEST_F(DbModuleHandleExceptionTest, WithoutTheModuleEscapedExceptionsShowInAPlainBox)
{
    // With the module gone there is no error list and no OnError to take the exception, so
    // delivery falls back to the box scripted below.
    DestroyModule();
    ScriptedMessages boxes;
    boxes.Expect(QStringLiteral("Sem módulo"), BoxResult::Ok);
    QObject receiver;
    TOrvApplication::DeliverGuarded(&receiver, []() -> bool { throw Exception(QStringLiteral("Sem módulo")); });
    boxes.VerifyAllShown();
}

} // namespace
} // namespace tarvix::test
