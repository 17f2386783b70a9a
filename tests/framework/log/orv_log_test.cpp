/*
 * Writes through TOrvLog into a temporary folder and reads back both the files and the events
 * passed to a sink. The log keeps one file per thread inside a folder per day, so the fixture
 * rebuilds those names to find what a test wrote. Other tests cover the dated file names, the
 * masking of secrets, and the choice between the program's folder and the user's own. Some change
 * environment variables or the program path, which belong to the whole process and have to be
 * restored.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <thread>

#include "framework/log/log_files.h"
#include "framework/log/orv_log.h"
#include "framework/config/orv_config.h"
#include "framework/log/secret_mask.h"
#include "framework/schema/database_builder.h"
#include "framework/system/orv_system.h"
#include "platform/core/exceptions.h"
#include "support/temp_dir.h"
#include "support/unprivileged.h"

using namespace tarvix;

namespace {

// Entries end in CRLF, so splitting "a\r\nb\r\n" gives a, b and an empty tail, which is dropped. A
// file that cannot be opened gives an empty list, so the size checks fail instead of an index
// going out of range.
QStringList FileLines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

struct Event {
    TOrvEventType type;
    QString text;
};

class OrvLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test gets a log object of its own, not the singleton, so level, sink and remembered
        // exceptions start fresh.
        log_ = TOrvObject::Create<TOrvLog>(nullptr);
        log_->SetLogFolder(dir_.Path());
        log_->SetLogName(QStringLiteral("TarvixCore"));
        // The vector has no lock: a test that logs from another thread must join it before reading
        // events_.
        log_->SetEventSink([this](const QString &, TOrvEventType type, const QString &text) {
            events_.push_back({type, text});
        });
    }
    // Pads the thread number to seven digits, so thread 123 gives TarvixCore_0000123.log.
    // DayFolder already ends in a slash, which is why none is added.
    QString ThreadFile(quint64 thread) const
    {
        return log_->DayFolder(QDate::currentDate())
            + QStringLiteral("TarvixCore_%1.log").arg(thread, 7, 10, QLatin1Char('0'));
    }
    QString MainFile() const { return ThreadFile(TOrvSystem::CurrentThreadID()); }

    test::TempDir dir_;
    std::shared_ptr<TOrvLog> log_;
    std::vector<Event> events_;
};

} // namespace

TEST_F(OrvLogTest, DefaultLevelsSkipTracesAndWriteExceptionReportsAsOneEntry)
{
    log_->TraceBegin(QStringLiteral("OrvLibrary_impl"), log_.get(), QStringLiteral("Load"));
    log_->TraceEnd(QStringLiteral("OrvLibrary_impl"), log_.get(), QStringLiteral("Load"));
    // The file is created by the first entry that passes the level, so skipped traces leave no
    // empty file behind.
    EXPECT_FALSE(QFile::exists(MainFile()));
    EXPECT_TRUE(events_.empty());

    try {
        // The marker "<<Message<<" splits the exception text: what stands before it is the
        // message, what follows becomes the numbered trace.
        throw Exception(QStringLiteral("Falhou\nsegunda linha<<Message<<passo um\npasso dois"));
    } catch (const std::exception &e) {
        // Logging the same exception object twice writes the full report once and then a single
        // line that refers to it.
        log_->LogError(kLogError, QString(), e);
        log_->LogError(kLogError, QString(), e);
    }
    const QStringList lines = FileLines(MainFile());
    // The report takes 13 lines: four of heading, three of message, three of trace, two of call
    // stack and the closing rule. The repeat adds one.
    ASSERT_EQ(lines.size(), 14);
    // Every line of a report carries the full time and level prefix, not only the first, so the
    // bodies can be compared after cutting it off.
    static const QRegularExpression prefix(
        QStringLiteral(R"(^\[\d\d/\d\d/\d{4} \d\d:\d\d:\d\d\.\d{3}\] \{elapsed \d\d:\d\d:\d\d\.\d{3}ms\} \*\*ERROR\*\*: )"));
    QStringList bodies;
    for (const QString &line : lines) {
        ASSERT_TRUE(prefix.match(line).hasMatch()) << line.toStdString();
        bodies << line.mid(prefix.match(line).capturedLength());
    }
    EXPECT_EQ(bodies.mid(0, 3), (QStringList{QString(80, QLatin1Char('_')), QStringLiteral("General Exception"),
                                             QStringLiteral("- Class...: Exception")}));
    // The address differs from run to run, so only the label is fixed here. The label is 12
    // characters long, hence mid(12) below to fetch the address for the repeat line.
    EXPECT_TRUE(bodies[3].startsWith(QStringLiteral("- Pointer.: ")));
    EXPECT_EQ(bodies.mid(4, 9), (QStringList{QStringLiteral("+ Message:"), QStringLiteral("  Falhou"),
                                             QStringLiteral("  segunda linha"), QStringLiteral("+ Trace:"),
                                             QStringLiteral("  01. passo um"), QStringLiteral("  02. passo dois"),
                                             QStringLiteral("+ CallStack:"), QStringLiteral("  01. CallStack N/A"),
                                             QString(80, QChar(175))}));
    EXPECT_EQ(bodies[13], QStringLiteral("REPEATED EXCEPTION: Exception of Pointer ") + bodies[3].mid(12));
    ASSERT_EQ(events_.size(), 1u); // the repeated line waits for the next entry
    EXPECT_EQ(events_[0].type, TOrvEventType::Error);
    // The event text has one "ThreadID: " for each of the 13 report lines, which shows that the
    // repeat line is not part of it.
    EXPECT_EQ(events_[0].text.count(QStringLiteral("ThreadID: ")), 13);
}

TEST_F(OrvLogTest, DistinctExceptionsAreNeverTakenForRepeats)
{
    // Each exception is freed when its catch block ends, so the next may get the same address. The
    // address alone therefore cannot mark a repeat; here the messages differ.
    for (int i = 0; i < 3; ++i) {
        try {
            throw Exception(QStringLiteral("erro %1").arg(i));
        } catch (const std::exception &e) {
            log_->LogError(kLogError, QStringLiteral("Contexto"), e);
        }
    }
    const QString text = FileLines(MainFile()).join(QLatin1Char('\n'));
    EXPECT_FALSE(text.contains(QStringLiteral("REPEATED")));
    EXPECT_EQ(text.count(QStringLiteral("Contexto")), 3);
}

TEST_F(OrvLogTest, LinesInTheSameSecondAreAllKeptAndSecretsMasked)
{
    log_->LogText(QStringLiteral("Unit"), QStringLiteral("Conectar"), kLogMessage, QStringLiteral("primeira"));
    // The mask has a fixed length, so the log does not reveal how long the value was.
    log_->LogText(QStringLiteral("Unit"), QStringLiteral("Conectar"), kLogMessage, QStringLiteral("password=qulbrexon"));
    // The last two arguments come out in reverse order: "valor" is printed after the arrow and
    // "nome" as the text.
    log_->LogClassText(QStringLiteral("Unit"), QStringLiteral("TClasse"), kLogWarning, QStringLiteral("nome"),
                       QStringLiteral("valor"));
    const QStringList lines = FileLines(MainFile());
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("MESSAGE..: Unit.Conectar...: primeira")));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("Unit.Conectar...: password=****")));
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral("WARNING..: Unit.TClasse->valor...: nome")));
    EXPECT_EQ(events_.size(), 3u);
    EXPECT_EQ(events_[2].type, TOrvEventType::Warning);
}

TEST_F(OrvLogTest, WorkerThreadsGetTheirOwnFileAndAnnounceThemselvesAtTraceLevel)
{
    // The announcement is a trace line, so at the default level TarvixCore.log would not get it.
    log_->SetLevel(kLogTrace);
    quint64 worker = 0;
    std::thread t([&] {
        worker = TOrvSystem::CurrentThreadID();
        log_->LogText(QStringLiteral("U"), QStringLiteral("N"), kLogMessage, QStringLiteral("do worker"));
    });
    // The join makes both the worker number and its finished writes visible to this thread.
    t.join();
    ASSERT_NE(worker, TOrvSystem::CurrentThreadID());
    // One line only: the announcement goes to the file without a thread number and is not repeated
    // in the worker's own.
    EXPECT_EQ(FileLines(ThreadFile(worker)).size(), 1);
    const QStringList announce = FileLines(log_->DayFolder(QDate::currentDate()) + QStringLiteral("TarvixCore.log"));
    ASSERT_EQ(announce.size(), 1);
    EXPECT_TRUE(announce[0].endsWith(
        QStringLiteral("TRACE....: Running thread ID: %1").arg(worker, 7, 10, QLatin1Char('0'))));
}

TEST_F(OrvLogTest, AFailedFileWriteBecomesAWarningAndLogErrKeepsItsLength)
{
    // A file named "Log" where the folder should be: no day folder can be made.
    QFile blocker(dir_.File(QStringLiteral("Log")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    log_->LogText(QStringLiteral("U"), QStringLiteral("N"), kLogError, QStringLiteral("x"));
    // The entry itself still reaches the sink first; the failed write then adds a warning and does
    // not throw into the caller.
    ASSERT_EQ(events_.size(), 2u);
    EXPECT_EQ(events_[1].type, TOrvEventType::Warning);
    EXPECT_TRUE(events_[1].text.startsWith(QStringLiteral("WARNING: Log to file \"")));

    // Without an event sink the warning lands in LOG.ERR, which never grows past 600 lines here.
    QFile err(log_->ErrorFileName());
    ASSERT_TRUE(err.open(QIODevice::WriteOnly));
    for (int i = 0; i < 600; ++i)
        err.write(QStringLiteral("linha %1\r\n").arg(i).toUtf8());
    err.close();
    log_->SetEventSink(nullptr);
    log_->LogText(QStringLiteral("U"), QStringLiteral("N"), kLogError, QStringLiteral("x"));
    const QStringList lines = FileLines(log_->ErrorFileName());
    ASSERT_EQ(lines.size(), 600);
    EXPECT_EQ(lines.first(), QStringLiteral("linha 1"));
    EXPECT_TRUE(lines.last().contains(QStringLiteral(" - WARNING: Log to file")));
}

TEST_F(OrvLogTest, KeepDaysRemovesOnlyOlderDayFolders)
{
    // Keeps per-user data paths inside the temporary folder while the test runs.
    qputenv("XDG_DATA_HOME", dir_.File(QStringLiteral("share")).toUtf8());
    const QString base = dir_.File(QStringLiteral("Log/"));
    // Written without leading zeros, while the recent one is padded: both must be read as dates.
    // "notas" is no date and has to survive whatever the limit.
    const QString old = base + QStringLiteral("2001-2-3");
    const QString recent = base + QDate::currentDate().addDays(-2).toString(QStringLiteral("yyyy-MM-dd"));
    const QString other = base + QStringLiteral("notas");
    for (const QString &d : {old, recent, other})
        ASSERT_TRUE(QDir().mkpath(d));
    // Zero means no limit, so even a folder from 2001 stays.
    log_->SetKeepDays(0);
    EXPECT_TRUE(QFileInfo::exists(old));
    // Setting the value removes old folders at once, with no log entry needed. With a limit of 5,
    // the folder from two days ago is kept.
    log_->SetKeepDays(5);
    EXPECT_FALSE(QFileInfo::exists(old));
    EXPECT_TRUE(QFileInfo::exists(recent));
    EXPECT_TRUE(QFileInfo::exists(other));
    // Negative values are stored as 0, which turns the removal off instead of making every folder
    // too old.
    log_->SetKeepDays(-3);
    EXPECT_EQ(log_->GetKeepDays(), 0);
    qunsetenv("XDG_DATA_HOME");
}

TEST(LogFiles, DatedFilesInTheSameSecondGetDistinctNames)
{
    test::TempDir dir;
    const QString folder = dir.File(QStringLiteral("Log/EXCEPTION/"));
    const QDateTime when(QDate(2024, 3, 5), QTime(14, 7, 9));
    // The call creates the file as well as naming it, so the name is taken and the second call for
    // 14:07:09 moves on to the suffix _2.
    const QString first = CreateUniqueDatedLogFile(folder, when);
    const QString second = CreateUniqueDatedLogFile(folder, when);
    EXPECT_EQ(first, folder + QStringLiteral("20240305_140709.INI"));
    EXPECT_EQ(second, folder + QStringLiteral("20240305_140709_2.INI"));
    EXPECT_TRUE(QFile::exists(first) && QFile::exists(second));
    EXPECT_TRUE(ExceptionLogFolder().endsWith(QStringLiteral("/Log/EXCEPTION/")));
    EXPECT_TRUE(DatabaseErrorLogFolder().endsWith(QStringLiteral("/Log/DBA/")));
}

TEST(SecretMask, HidesValuesOfSecretNames)
{
    // A secret word also counts inside a longer name, as in SENHA_EXP or isc_dpb_password, and the
    // value may follow "=", ":" or a space. A quoted value is masked whole, blanks included; an
    // unquoted one ends at the semicolon, so x=1 stays readable.
    const struct { const char *in, *out; } cases[] = {
        {"password=qulbrexon", "password=****"},
        {"user_name=SYSDBA password=abc;x=1", "user_name=SYSDBA password=****;x=1"},
        {"SENHA_EXP: 'p w'", "SENHA_EXP: ****"},
        {"[SECURITY] CIPHER_KEY=\"k\"", "[SECURITY] CIPHER_KEY=****"},
        {"isc_dpb_password segredo", "isc_dpb_password ****"},
        {"sem segredos aqui", "sem segredos aqui"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MaskSecrets(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

// The program installed where only an administrator may write: its logs go to the user's own
// folder, and the default database beside it is refused with a plain reason, not an engine error.
TEST(LogFiles, AProgramFolderTheUserCannotWriteSendsLogsToTheUserFolder)
{
    tarvix::test::TempDir dir;
    const QString installed = dir.File(QStringLiteral("instalado")), open = dir.File(QStringLiteral("aberto")),
                  user = dir.File(QStringLiteral("usuario"));
    for (const QString &folder : {installed, open, user})
        ASSERT_TRUE(QDir().mkpath(folder));
    // The checks run as another user, so the "other" bits decide. The parent needs them too, or
    // that user could not reach the three folders inside it.
    ASSERT_TRUE(QFile::setPermissions(dir.Path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                      QFile::ReadOther | QFile::ExeOther));
    ASSERT_TRUE(QFile::setPermissions(installed, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
    ASSERT_TRUE(QFile::setPermissions(open, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                                                QFile::WriteOther | QFile::ExeOther));
    ASSERT_TRUE(QFile::setPermissions(user, QFile::permissions(open)));
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(user));
    // A destructor does the restoring, so it also happens when a failed assertion leaves the test
    // early. An empty saved value is treated as a variable that was not set.
    struct Restore {
        QByteArray dataHome;
        ~Restore()
        {
            TOrvSystem::SetProgramFilePathForTesting(QString());
            if (dataHome.isEmpty())
                qunsetenv("XDG_DATA_HOME");
            else
                qputenv("XDG_DATA_HOME", dataHome);
        }
    } restore{dataHome};

    tarvix::test::AsUnprivilegedUser([&] {
        TOrvSystem::SetProgramFilePathForTesting(installed + QStringLiteral("/TarvixCore"));
        EXPECT_EQ(LogBaseFolder(), user + QStringLiteral("/Tarvix/"));
        EXPECT_EQ(ExceptionLogFolder(), user + QStringLiteral("/Tarvix/Log/EXCEPTION/"));
        // A log object that was given no folder starts from the same base folder.
        EXPECT_EQ(TOrvObject::Create<TOrvLog>(nullptr)->LogFolder(), user + QStringLiteral("/Tarvix/"));
        const QString problem = EmbeddedDefaultDatabaseProblem(TOrvConfigBases::DefaultDatabaseName());
        EXPECT_EQ(problem, QStringLiteral("O banco de dados padrão fica na pasta do programa (\"%1/Dados\"), que este "
                                          "usuário não pode gravar. Para usar o programa, dê a este usuário permissão "
                                          "de gravação nessa pasta, ou configure um banco de dados em um servidor.")
                               .arg(installed));
        // A database on a server does not depend on local folder permissions, so there is no
        // problem to report.
        EXPECT_TRUE(EmbeddedDefaultDatabaseProblem(QStringLiteral("servidor:/dados/TARVIX.FDB")).isEmpty());

        // a folder the user may write keeps both beside the program
        TOrvSystem::SetProgramFilePathForTesting(open + QStringLiteral("/TarvixCore"));
        EXPECT_EQ(LogBaseFolder(), open + QLatin1Char('/'));
        // The test never makes a "Dados" folder, so a writable program folder is enough for the
        // default database to be accepted.
        EXPECT_TRUE(EmbeddedDefaultDatabaseProblem(TOrvConfigBases::DefaultDatabaseName()).isEmpty());
    });
}
