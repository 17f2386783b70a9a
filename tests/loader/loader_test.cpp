// One start of the loader over a small package: what it writes, logs, records and starts.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "framework/library/recbridge_registration.h"
#include "loader/core/atomic_write.h"
#include "loader/core/loader_run.h"
#include "platform/core/exceptions.h"
#include "platform/ini/ini_file.h"
#include "platform/registry/registry.h"
#include "support/message_script.h"
#include "support/temp_dir.h"
#include "support/unprivileged.h"

using namespace tarvix;
using namespace tarvix::loader;
using tarvix::test::ScriptedMessages;
using tarvix::test::TempDir;

namespace {

// The version is spelled with underscores because it is part of a file name: "1_0_0_77" gives
// libStamped_1_0_0_77.so, a library whose stamp reads 1.0.0.77.
QString Library(const char *version)
{
    return QStringLiteral(TARVIX_LOADER_TEST_DIR "libStamped_%1.so").arg(QString::fromLatin1(version));
}

QByteArray Contents(const QString &file)
{
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

// Returns void because ASSERT_TRUE can only be used in such a function; a failure there leaves Put
// but not the test that called it.
void Put(const QString &file, const QByteArray &bytes)
{
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
}

const QFileDevice::Permissions kOpen = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                      QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                      QFileDevice::ExeOther;

struct StartCall {
    QString program;
    QStringList arguments;
    QString folder;
};

// Gives a test its own temporary folder, registry root, clock and start function. The usual path
// is Prog for a folder, Pack for a package, Loader to join the two, then Run; the files, LogValue
// and starts_ show the outcome.
class LoaderRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        QFile::setPermissions(dir_.Path(), kOpen); // the unprivileged cases walk through it
        TRegistry::SetRootFolder(dir_.File(QStringLiteral("registry")));
    }
    // Runs before dir_ is destroyed, so the registry no longer points into the folder when that
    // goes; it also undoes a root that a test has set for itself.
    void TearDown() override { TRegistry::SetRootFolder({}); }

    // The path ends in a slash because callers append file names to it directly; chopped(1) gives
    // the bare folder. The permissions are set explicitly since mkpath leaves them to the umask.
    QString Prog(const QString &name = QStringLiteral("prog"))
    {
        const QString folder = dir_.File(name);
        QDir().mkpath(folder);
        QFile::setPermissions(folder, kOpen);
        return folder + QLatin1Char('/');
    }

    // Each call writes the same carrier file, and a payload goes back to that file for the carried
    // bytes when they are copied out. A payload from an earlier call must therefore not be run
    // after a new Pack.
    TPayload Pack(const std::vector<TPayloadSource> &sources)
    {
        Put(dir_.File(QStringLiteral("stub")), "#!loader");
        WritePayload(dir_.File(QStringLiteral("stub")), sources, dir_.File(QStringLiteral("carrier")));
        return TPayload::Read(dir_.File(QStringLiteral("carrier")));
    }

    // The clock is fixed at 14:03:59 on 5 March 2026, which makes the log's file name and keys
    // predictable for LogValue. The start function captures this, so the loader must not outlive
    // the fixture.
    TLoader Loader(const QString &prog, const TPayload &payload)
    {
        TLoaderContext context;
        context.Place = {prog, QStringLiteral("Tarvix"), QStringLiteral("ESTACAO")};
        context.Now = [] { return QDateTime(QDate(2026, 3, 5), QTime(14, 3, 59)); };
        context.Start = [this](const QString &program, const QStringList &arguments, const QString &folder) {
            starts_.push_back({program, arguments, folder});
            return startResult_;
        };
        context.WorkingFolder = QStringLiteral("/pasta/atual");
        return TLoader(context, payload);
    }

    // Reads one file's entry from the log of the fixed clock, under a key such as
    // "14-03-59-TarvixCore". The default "?" tells a missing entry from an empty one. Date, time
    // and names must match those set in Loader.
    static QString LogValue(const QString &prog, const QString &fileName)
    {
        const TMemIniFile log(prog + QStringLiteral("Log/INIT/20260305-Tarvix.ini"));
        return log.ReadString(QStringLiteral("ESTACAO"), QStringLiteral("14-03-59-") + fileName, QStringLiteral("?"));
    }

    TempDir dir_;
    std::vector<StartCall> starts_;
    bool startResult_ = true;
};

} // namespace

TEST_F(LoaderRun, FreshFolderGetsEveryCarriedFileThenTheMainProgramStarts)
{
    const QString prog = Prog();
    TLoader loader = Loader(prog, Pack({{QStringLiteral("TARVIXCORE_dll"), Library("1_0_0_77")},
                                        {QStringLiteral("IMPORDEX_DLL"), Library("1_0_0_76")},
                                        {QStringLiteral("RECBRIDGE_DLL"), Library("1_0_0_77")},
                                        {QStringLiteral("VENDREL_DLL"), Library("1_0_0_78")}}));
    EXPECT_EQ(loader.Run({QStringLiteral("a b"), QStringLiteral("c")}), 0);

    // Each resource name leads to a fixed target: TARVIXCORE_dll becomes TarvixCore without a
    // suffix, the others become lib*.so, and VENDREL_DLL goes into LibPostGreSQL, a subfolder that
    // the loader has to create itself.
    const std::pair<const char *, const char *> written[] = {{"TarvixCore", "1_0_0_77"},
                                                             {"libImpordex.so", "1_0_0_76"},
                                                             {"libRecbridge.so", "1_0_0_77"},
                                                             {"LibPostGreSQL/libVendrel.so", "1_0_0_78"}};
    for (const auto &[name, version] : written) {
        const QString target = prog + QString::fromLatin1(name);
        EXPECT_EQ(Contents(target), Contents(Library(version))) << name;
        // Masking with kOpen asks that no bit of 0755 is missing while allowing extra ones;
        // without the execute bits the main program could not be started.
        EXPECT_EQ(QFile::permissions(target) & kOpen, kOpen) << name;
    }
    EXPECT_EQ(LogValue(prog, QStringLiteral("TarvixCore")),
              QStringLiteral(", Expectative version: 00001.00000.00000.00077, Orv File version: "
                             "00000.00000.00000.00000, TargetFile not exist, Target file saved"));
    EXPECT_EQ(RegisteredRecbridgePath(), prog + QStringLiteral("libRecbridge.so"));
    ASSERT_EQ(starts_.size(), 1u);
    EXPECT_EQ(starts_[0].program, prog + QStringLiteral("TarvixCore"));
    EXPECT_EQ(starts_[0].arguments, (QStringList{QStringLiteral("a b"), QStringLiteral("c")}));
    EXPECT_EQ(starts_[0].folder, QStringLiteral("/pasta/atual"));
    // The pattern matches working copies, whose names begin with a dot, so QDir::Hidden is needed
    // to see them. Only the program folder itself is listed, not LibPostGreSQL.
    EXPECT_TRUE(QDir(prog).entryList({QStringLiteral(".*.new-*")}, QDir::Hidden | QDir::Files).isEmpty());
}

TEST_F(LoaderRun, OlderOrUnversionedFilesAreReplacedNewerAndEqualOnesKept)
{
    struct Case {
        const char *present; // a stamped library, or nullptr for a file without a stamp
        bool replaced;
        const char *presentText;
    };
    const Case cases[] = {{"1_0_0_76", true, "00001.00000.00000.00076"},
                          {"1_0_0_77", false, "00001.00000.00000.00077"},
                          {"1_0_0_78", false, "00001.00000.00000.00078"},
                          {nullptr, true, "00000.00000.00000.00000"}};
    const TPayload payload = Pack({{QStringLiteral("TARVIXCORE_dll"), Library("1_0_0_77")}});
    int n = 0;
    for (const Case &c : cases) {
        const QString prog = Prog(QStringLiteral("prog%1").arg(n++));
        const QByteArray before = c.present ? Contents(Library(c.present)) : QByteArray("sem versão");
        Put(prog + QStringLiteral("TarvixCore"), before);
        EXPECT_EQ(Loader(prog, payload).Run({}), 0);
        EXPECT_EQ(Contents(prog + QStringLiteral("TarvixCore")), c.replaced ? Contents(Library("1_0_0_77")) : before)
            << c.presentText;
        // %2 is empty for a kept file, so its entry ends at "TargetFile exist"; a replaced one
        // goes on with ", Target file saved".
        EXPECT_EQ(LogValue(prog, QStringLiteral("TarvixCore")),
                  QStringLiteral(", Expectative version: 00001.00000.00000.00077, Orv File version: %1, TargetFile "
                                 "exist%2")
                      .arg(QString::fromLatin1(c.presentText),
                           c.replaced ? QStringLiteral(", Target file saved") : QString()));
    }
    EXPECT_EQ(starts_.size(), std::size(cases));
}

// The open descriptor must go on giving version 76 while the path already leads to 77. That holds
// if the loader puts a new file in place of the old one; overwriting the old file's bytes would
// show 77 through both.
TEST_F(LoaderRun, ARunningProgramKeepsTheFileItStartedFrom)
{
    const QString prog = Prog();
    Put(prog + QStringLiteral("TarvixCore"), Contents(Library("1_0_0_76")));
    const int running = ::open(QFile::encodeName(prog + QStringLiteral("TarvixCore")).constData(), O_RDONLY);
    ASSERT_GE(running, 0);
    EXPECT_EQ(Loader(prog, Pack({{QStringLiteral("TARVIXCORE_dll"), Library("1_0_0_77")}})).Run({}), 0);

    QFile old;
    ASSERT_TRUE(old.open(running, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));
    EXPECT_EQ(old.readAll(), Contents(Library("1_0_0_76")));
    EXPECT_EQ(Contents(prog + QStringLiteral("TarvixCore")), Contents(Library("1_0_0_77")));
}

TEST_F(LoaderRun, AnInterruptedWriteLeavesTheOldFileUsable)
{
    const QString prog = Prog();
    const QString target = prog + QStringLiteral("TarvixCore");
    Put(target, "old program");

    // A writer that fails part-way, as a full disk would.
    const TAtomicWriteResult result = WriteFileAtomically(target, true, [](QIODevice &out) {
        // Some bytes go out before the exception, so there is a partial copy that must not reach
        // the target.
        out.write(QByteArray(4096, 'n'));
        throw Exception(QStringLiteral("No space left on device"));
    });
    EXPECT_EQ(result.FailedAt, TAtomicWriteResult::Write);
    EXPECT_EQ(Contents(target), QByteArray("old program"));

    // A carried copy damaged inside the loader: found only once it was copied out.
    Put(target, Contents(Library("1_0_0_76")));
    const TPayload payload = Pack({{QStringLiteral("TARVIXCORE_dll"), Library("1_0_0_77")}});
    {
        QFile carrier(dir_.File(QStringLiteral("carrier")));
        ASSERT_TRUE(carrier.open(QIODevice::ReadWrite));
        // One byte is changed ten bytes before the end of the entry. Offset and length stay valid,
        // so only a check of the content can notice it.
        carrier.seek(payload.Entries()[0].Offset + payload.Entries()[0].Length - 10);
        carrier.write("#");
    }
    ScriptedMessages boxes;
    // the package is what is wrong, not the folder
    boxes.Expect(QStringLiteral("O pacote de instalação do programa está danificado e o arquivo \"TarvixCore\""), 1);
    // The present version 76 is older than the carried 77, so the loader does attempt the
    // replacement and meets the damage; with a current file it would have had nothing to copy.
    EXPECT_EQ(Loader(prog, payload).Run({}), 1);
    EXPECT_EQ(Contents(target), Contents(Library("1_0_0_76")));
    EXPECT_TRUE(LogValue(prog, QStringLiteral("TarvixCore")).endsWith(QStringLiteral(", Carried file damaged")));
    EXPECT_TRUE(starts_.empty());
    EXPECT_TRUE(QDir(prog).entryList({QStringLiteral(".*.new-*")}, QDir::Hidden | QDir::Files).isEmpty());
}

TEST_F(LoaderRun, AFolderTheUserCannotWriteStopsBeforeTheStartWithAMessage)
{
    const TPayload payload = Pack({{QStringLiteral("TARVIXCORE_dll"), Library("1_0_0_77")}});

    // Missing file in a folder only root may write: it cannot be created.
    const QString closed = Prog(QStringLiteral("closed"));
    {
        ScriptedMessages boxes;
        boxes.Expect(QStringLiteral("Não foi possível criar o arquivo \"TarvixCore\" na pasta \"%1\"")
                         .arg(closed.chopped(1)),
                     1);
        tarvix::test::AsUnprivilegedUser([&] { EXPECT_EQ(Loader(closed, payload).Run({}), 1); });
    }
    EXPECT_FALSE(QFile::exists(closed + QStringLiteral("TarvixCore")));

    // An older file of another user in a shared folder (sticky bit): it cannot be replaced.
    const QString shared = Prog(QStringLiteral("shared"));
    // Mode 01777 lets everyone add files, but the sticky bit lets only root or the owner of the
    // file or folder rename over it. A new copy can be written beside the old one, yet cannot take
    // its place.
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    Put(shared + QStringLiteral("TarvixCore"), Contents(Library("1_0_0_76")));
    {
        ScriptedMessages boxes;
        boxes.Expect(QStringLiteral("Não foi possível atualizar o arquivo \"TarvixCore\"\nMensagem do Windows: \""), 1);
        tarvix::test::AsUnprivilegedUser([&] { EXPECT_EQ(Loader(shared, payload).Run({}), 1); });
    }
    EXPECT_EQ(Contents(shared + QStringLiteral("TarvixCore")), Contents(Library("1_0_0_76")));
    EXPECT_TRUE(starts_.empty());
}

// An installation only an administrator may write, with every carried file current: the
// program starts; the start log goes to the user's own folder, or, when that cannot be
// written either, to a line on standard error.
TEST_F(LoaderRun, ACurrentFolderTheUserCannotWriteStillStartsTheProgram)
{
    const TPayload payload = Pack({{QStringLiteral("TARVIXCORE_dll"), Library("1_0_0_77")}});
    const QString prog = Prog(QStringLiteral("installed"));
    Put(prog + QStringLiteral("TarvixCore"), Contents(Library("1_0_0_77")));
    ASSERT_EQ(::chmod(QFile::encodeName(prog).constData(), 0555), 0);
    const QString home = Prog(QStringLiteral("home"));
    ASSERT_EQ(::chmod(QFile::encodeName(home).constData(), 0777), 0);

    // The first pass can write the log in the home folder. In the second the user folder lies
    // below dir_, where the unprivileged user may not create anything, so only standard error is
    // left.
    for (const bool userFolder : {true, false}) {
        SCOPED_TRACE(userFolder);
        TLoader loader = [&] {
            TLoaderContext context;
            context.Place = {prog, QStringLiteral("Tarvix"), QStringLiteral("ESTACAO"),
                             userFolder ? home : dir_.File(QStringLiteral("registry/nada/"))};
            context.Now = [] { return QDateTime(QDate(2026, 3, 5), QTime(14, 3, 59)); };
            context.Start = [this](const QString &program, const QStringList &arguments, const QString &folder) {
                starts_.push_back({program, arguments, folder});
                return true;
            };
            return TLoader(context, payload);
        }();
        ScriptedMessages boxes; // no message at all
        testing::internal::CaptureStderr();
        tarvix::test::AsUnprivilegedUser([&] { EXPECT_EQ(loader.Run({}), 0); });
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(boxes.Shown().isEmpty());
        EXPECT_FALSE(QFileInfo::exists(prog + QStringLiteral("Log")));
        if (userFolder) {
            EXPECT_TRUE(err.empty()) << err;
            EXPECT_EQ(LogValue(home, QStringLiteral("TarvixCore")),
                      QStringLiteral(", Expectative version: 00001.00000.00000.00077, Orv File version: "
                                     "00001.00000.00000.00077, TargetFile exist"));
        } else {
            EXPECT_NE(err.find("Registro de início não gravado"), std::string::npos) << err;
        }
    }
    ASSERT_EQ(starts_.size(), 2u);
    EXPECT_EQ(starts_[0].program, prog + QStringLiteral("TarvixCore"));
    ::chmod(QFile::encodeName(prog).constData(), 0755);
}

TEST_F(LoaderRun, ChannelLibraryPathIsRecordedOnlyWhenItIsTheChannelLibrary)
{
    // Recorded under another path (a moved program folder): recorded again under this one.
    RecordRecbridgePath(QStringLiteral("/outra/pasta/libRecbridge.so"));
    const QString prog = Prog();
    // The library is already present with the carried version, so nothing has to be copied; its
    // path is recorded all the same.
    Put(prog + QStringLiteral("libRecbridge.so"), Contents(Library("1_0_0_77")));
    EXPECT_EQ(Loader(prog, Pack({{QStringLiteral("RECBRIDGE_DLL"), Library("1_0_0_77")}})).Run({}), 0);
    EXPECT_EQ(RegisteredRecbridgePath(), prog + QStringLiteral("libRecbridge.so"));

    // Not a library at all: nothing recorded, no message, the start goes on.
    const QString other = Prog(QStringLiteral("other"));
    Put(dir_.File(QStringLiteral("bogus")), "not a library");
    EXPECT_EQ(Loader(other, Pack({{QStringLiteral("RECBRIDGE_DLL"), dir_.File(QStringLiteral("bogus"))}})).Run({}), 0);
    // Still the path from the first run: a file that is not a library neither replaces nor clears
    // the record.
    EXPECT_EQ(RegisteredRecbridgePath(), prog + QStringLiteral("libRecbridge.so"));

    // The settings cannot be written: a warning, and the start goes on.
    Put(dir_.File(QStringLiteral("blocker")), "a file where the settings folder should be");
    // The name blocker belongs to a plain file, so no folder can be made below it and the settings
    // have nowhere to go. TearDown resets this root.
    TRegistry::SetRootFolder(dir_.File(QStringLiteral("blocker/registry")));
    const QString third = Prog(QStringLiteral("third"));
    ScriptedMessages boxes;
    boxes.Expect(QStringLiteral("Não foi possível registrar \"%1libRecbridge.so\" no sistema").arg(third), 1);
    EXPECT_EQ(Loader(third, Pack({{QStringLiteral("RECBRIDGE_DLL"), Library("1_0_0_77")}})).Run({}), 0);
    // One start for each of the three runs. None of these packages carries TARVIXCORE_dll, which
    // is enough here because the recording start function needs no real program.
    EXPECT_EQ(starts_.size(), 3u);
}

// Both runs see the same fixed clock and form the same key, 14-03-59-TarvixCore. The entry left is
// the second run's, which found version 77 in place and saved nothing.
TEST_F(LoaderRun, SameFileInTheSameSecondReplacesItsLogEntry)
{
    const QString prog = Prog();
    const TPayload payload = Pack({{QStringLiteral("TARVIXCORE_dll"), Library("1_0_0_77")}});
    EXPECT_EQ(Loader(prog, payload).Run({}), 0);
    EXPECT_EQ(Loader(prog, payload).Run({}), 0);
    const TMemIniFile log(prog + QStringLiteral("Log/INIT/20260305-Tarvix.ini"));
    EXPECT_EQ(log.ReadSection(QStringLiteral("ESTACAO")), QStringList{QStringLiteral("14-03-59-TarvixCore")});
    EXPECT_EQ(LogValue(prog, QStringLiteral("TarvixCore")),
              QStringLiteral(", Expectative version: 00001.00000.00000.00077, Orv File version: "
                             "00001.00000.00000.00077, TargetFile exist"));
}

TEST_F(LoaderRun, TheMainProgramIsStartedDetachedWithTheArgumentsAsGiven)
{
    // The carried "main program" reports its folder and arguments to the test over loopback.
    QTcpServer listener;
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost));
    const QString prog = Prog();
    // The script opens the connection on descriptor 3 and writes its working folder, then one
    // bracketed line for each argument, so a split argument would show. The connection closes when
    // the script ends, which completes the report.
    Put(dir_.File(QStringLiteral("main.sh")),
        QStringLiteral("#!/bin/bash\nexec 3<>/dev/tcp/127.0.0.1/%1\n{ pwd; for a in \"$@\"; do echo \"[$a]\"; done; } >&3\n")
            .arg(listener.serverPort())
            .toUtf8());
    TLoaderContext context;
    context.Place = {prog, QStringLiteral("Tarvix"), QStringLiteral("ESTACAO")};
    context.Start = &StartDetached;
    // Differs from prog, so the reported folder shows that the working folder is passed on and not
    // replaced by the program's own.
    context.WorkingFolder = dir_.Path();
    Pack({{QStringLiteral("TARVIXCORE_dll"), dir_.File(QStringLiteral("main.sh"))}});
    TLoader loader(context, TPayload::Read(dir_.File(QStringLiteral("carrier"))));
    EXPECT_EQ(loader.Run({QStringLiteral("um dois"), QStringLiteral("três")}), 0);

    ASSERT_TRUE(listener.waitForNewConnection(30000));
    std::unique_ptr<QTcpSocket> report(listener.nextPendingConnection());
    QByteArray received;
    // Reads until the script closes the connection or 30 seconds pass without data. Bytes that
    // arrive together with the close are taken by the readAll after the loop.
    while (report->state() == QAbstractSocket::ConnectedState && report->waitForReadyRead(30000))
        received += report->readAll();
    received += report->readAll();
    EXPECT_EQ(QString::fromUtf8(received), QStringLiteral("%1\n[um dois]\n[três]\n").arg(dir_.Path()));

    // A program that cannot be started is told, not ignored.
    startResult_ = false;
    ScriptedMessages boxes;
    boxes.Expect(QStringLiteral("Não foi possível iniciar o programa"), 1);
    EXPECT_EQ(Loader(prog, TPayload::Read(dir_.File(QStringLiteral("carrier")))).Run({}), 1);
}
