/*
 * Runs the update check end to end against a local HTTP server, a temporary program folder and
 * scripted message boxes, then tests the list parser, the address builder and the worker thread
 * separately. In the check tests, the installed file's version, the server's reply and the
 * scripted answers are the inputs. The results are read from the shared flag, the recorded updater
 * path, the request log and the boxes shown. Files, reply and expected boxes have to be in place
 * before CheckForUpdate is called, because the tests examine its effects as soon as it returns.
 */
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "framework/util/orvexception.h"
#include "startup/pdfprinter/companion_programs.h"
#include "support/local_http_server.h"
#include "startup/support/startup_fixtures.h"
#include "startup/update/auto_update.h"
#include "support/message_script.h"
#include "support/temp_dir.h"

namespace tarvix {
namespace {

const QByteArray kList = R"(<?xml version="1.0"?>
<programas>
  <programa><codigo>9</codigo><versao>9.0.0.0</versao><executavel>TarvixCore</executavel></programa>
  <programa><codigo>8</codigo><versao>1.0.0.6</versao><executavel>TarvixCore</executavel><outro>x</outro></programa>
</programas>)";

class UpdateCheck : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The trailing slash matters: file names are appended to this string without a separator.
        folder = dir.Path() + "/";
        warning.ProgramFolder = folder;
        warning.UpdateAddress = QString::fromLatin1(server.BaseUrl()) + "/autoupdate/autoupdate.php?date=20240101120000";
        warning.UpdateStarted = flag;
        // Records the path instead of launching a process. It reads startResult when it is called,
        // so a test can still change the result after SetUp.
        warning.StartUpdater = [this](const QString &path) {
            startedUpdater = path;
            return startResult;
        };
    }
    // The check makes no request unless this file exists, so tests that need a reply from the
    // server call this first.
    void WriteUpdater() { test::WriteVersionedProgram(folder + kUpdaterFileName, "1.0.0.0"); }

    test::TempDir dir;
    QString folder;
    test::LocalHttpServer server;
    TCmAutoUpdateWarning warning;
    // Shared with the check under test, which sets it once an accepted updater has started. Each
    // test gets a new fixture and so begins with false.
    std::shared_ptr<std::atomic<bool>> flag = std::make_shared<std::atomic<bool>>(false);
    QString startedUpdater;
    bool startResult = true;
};

TEST_F(UpdateCheck, WithoutTheUpdaterNoRequestIsMade)
{
    server.SetReply(200, kList);
    test::WriteVersionedProgram(folder + "TarvixCore", "1.0.0.5", false);
    warning.CheckForUpdate();
    EXPECT_EQ(server.RequestCount(), 0);
    EXPECT_FALSE(flag->load());
}

TEST_F(UpdateCheck, AnOlderProgramOfThisModuleAsksAndStartsTheUpdaterOnYes)
{
    WriteUpdater();
    server.SetReply(200, kList);
    test::WriteVersionedProgram(folder + "TarvixCore", "1.0.0.5", false);
    test::ScriptedMessages boxes;
    // The whole text is given here to pin the wording and the version number; other tests give
    // only a fragment of the same text.
    boxes.Expect("Uma nova versão (1.0.0.6) deste software está disponivel para download.\rDeseja atualizar agora?",
                 BoxResult::Yes)
        .Expect("O sistema será encerrado agora para atualização automática.", BoxResult::Ok);
    warning.CheckForUpdate();
    boxes.VerifyAllShown();
    // Stops the test here on a wrong count, since the lines below index both boxes.
    ASSERT_EQ(boxes.Shown().size(), 2);
    EXPECT_EQ(boxes.Shown()[0].Caption, "Aviso para atualização automática");
    EXPECT_EQ(boxes.Shown()[0].Icon, BoxIcon::Question);
    EXPECT_EQ(boxes.Shown()[1].Caption, "Aviso de encerramento de sistema");
    // The literal name pins the value of kUpdaterFileName, which WriteUpdater used to create the
    // file.
    EXPECT_EQ(startedUpdater, folder + "Auto.exe");
    EXPECT_TRUE(flag->load());
    EXPECT_TRUE(warning.Success);
    ASSERT_EQ(server.RequestCount(), 1);
    EXPECT_TRUE(server.Requests()[0].startsWith("GET /autoupdate/autoupdate.php?date=20240101120000 HTTP/1.1"));
}

TEST_F(UpdateCheck, NoOnTheQuestionChangesNothing)
{
    WriteUpdater();
    server.SetReply(200, kList);
    test::WriteVersionedProgram(folder + "TarvixCore", "1.0.0.5", false);
    test::ScriptedMessages boxes;
    // Only the question is scripted: after No, neither the closing notice nor the updater may
    // follow.
    boxes.Expect("Deseja atualizar agora?", BoxResult::No);
    warning.CheckForUpdate();
    EXPECT_TRUE(startedUpdater.isEmpty());
    EXPECT_FALSE(flag->load());
}

TEST_F(UpdateCheck, NoUpdateWhenNothingInTheListIsNewerForThisModule)
{
    WriteUpdater();
    struct Case {
        const char *name;
        const char *installed; // nullptr: the file is missing
        QByteArray list;
    } cases[] = {
        {"same version", "1.0.0.6", kList},
        {"newer installed", "1.0.0.100", kList},
        {"file missing", nullptr, kList},
        {"other module only", "1.0.0.1",
         "<l><p><codigo>7</codigo><versao>5.0.0.0</versao><executavel>TarvixCore</executavel></p></l>"},
        {"empty version", "1.0.0.1", "<l><p><codigo>8</codigo><versao></versao><executavel>TarvixCore</executavel></p></l>"},
        {"unreadable module", "1.0.0.1", "<l><p><codigo>x8</codigo><versao>5.0.0.0</versao><executavel>TarvixCore</executavel></p></l>"},
        {"path outside the folder", "1.0.0.1",
         "<l><p><codigo>8</codigo><versao>5.0.0.0</versao><executavel>../TarvixCore</executavel></p></l>"},
        {"empty reply", "1.0.0.1", ""},
    };
    for (const auto &c : cases) {
        // Removes the previous case's program; otherwise the "file missing" case would find the
        // one written before it.
        QFile::remove(folder + "TarvixCore");
        if (c.installed)
            test::WriteVersionedProgram(folder + "TarvixCore", c.installed, false);
        server.SetReply(200, c.list);
        test::ScriptedMessages boxes; // any box fails the test
        warning.CheckForUpdate();
        EXPECT_TRUE(boxes.Shown().isEmpty()) << c.name;
        EXPECT_FALSE(flag->load()) << c.name;
    }
}

TEST_F(UpdateCheck, TheFirstMatchingElementWinsInDocumentOrder)
{
    WriteUpdater();
    test::WriteVersionedProgram(folder + "A", "1.0.0.0", false);
    test::WriteVersionedProgram(folder + "B", "1.0.0.0", false);
    server.SetReply(200, "<l><p><codigo>8</codigo><versao>2.0.0.0</versao><executavel>A</executavel></p>"
                         "<p><codigo>8</codigo><versao>3.0.0.0</versao><executavel>B</executavel></p></l>");
    test::ScriptedMessages boxes;
    boxes.Expect("Uma nova versão (2.0.0.0)", BoxResult::No);
    warning.CheckForUpdate();
    boxes.VerifyAllShown();
}

TEST_F(UpdateCheck, FailuresShowNothing)
{
    WriteUpdater();
    test::WriteVersionedProgram(folder + "TarvixCore", "1.0.0.5", false);
    // One script without expected boxes spans all three failures, so the check at the end covers
    // each of them.
    test::ScriptedMessages boxes;
    // The body is a valid list with a newer version, so only the status code can make this check
    // fail.
    server.SetReply(500, kList);
    warning.CheckForUpdate();
    EXPECT_FALSE(warning.Success);

    // Nobody listens on this port.
    warning.UpdateAddress = "http://127.0.0.1:1/autoupdate/autoupdate.php";
    warning.CheckForUpdate();
    EXPECT_FALSE(warning.Success);

    // Not XML: the parse error ends the check (the thread logs it).
    warning.UpdateAddress = QString::fromLatin1(server.BaseUrl()) + "/x";
    server.SetReply(200, "<programas><programa><codigo>8</codigo>");
    // Unlike the HTTP and connection failures, which only leave Success false, malformed XML
    // reaches the caller as an exception.
    EXPECT_THROW(warning.CheckForUpdate(), EOrvException);
    EXPECT_TRUE(boxes.Shown().isEmpty());
    EXPECT_FALSE(flag->load());
}

TEST_F(UpdateCheck, AnUpdaterThatDoesNotStartKeepsTheProgramOpen)
{
    WriteUpdater();
    server.SetReply(200, kList);
    test::WriteVersionedProgram(folder + "TarvixCore", "1.0.0.5", false);
    // The flag must stay false in this case, because it is what lets the program be ended after
    // the check.
    startResult = false;
    test::ScriptedMessages boxes;
    boxes.Expect("Deseja atualizar agora?", BoxResult::Yes)
        .Expect("O sistema será encerrado agora", BoxResult::Ok)
        .Expect("Não foi possível iniciar a atualização automática.", BoxResult::Ok);
    warning.CheckForUpdate();
    boxes.VerifyAllShown();
    EXPECT_FALSE(flag->load());
}

TEST_F(UpdateCheck, TheRealUpdaterStartsAsAProgramOfThisSystem)
{
    // An updater that is a program of this system runs (with the user's rights); a Windows
    // "Auto.exe" cannot run here and leaves the program open.
    server.SetReply(200, kList);
    test::WriteVersionedProgram(folder + "TarvixCore", "1.0.0.5", false);
    const QString marker = folder + "ran";
    QFile script(folder + kUpdaterFileName);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("#!/bin/sh\ntouch '%1'\n").arg(marker).toUtf8());
    script.close();
    // Without the execute permission the system would refuse to run the script.
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // With no callback set, the check launches the updater file itself.
    warning.StartUpdater = nullptr;
    {
        // The inner scope ends this script of boxes before the second one below is created.
        test::ScriptedMessages boxes;
        boxes.Expect("Deseja atualizar agora?", BoxResult::Yes).Expect("será encerrado", BoxResult::Ok);
        warning.CheckForUpdate();
        boxes.VerifyAllShown();
    }
    EXPECT_TRUE(flag->load());
    // The updater runs as a separate process, so its marker may appear after the check has
    // returned. This polls for up to 100 × 50 ms, about 5 seconds, and stops as soon as the file
    // exists.
    for (int i = 0; i < 100 && !QFileInfo::exists(marker); ++i)
        QTest::qWait(50);
    EXPECT_TRUE(QFileInfo::exists(marker));

    // The first half left the flag true, which would make the final expectation fail whatever the
    // second check did.
    flag->store(false);
    WriteUpdater(); // a Windows program
    test::ScriptedMessages boxes;
    boxes.Expect("Deseja atualizar agora?", BoxResult::Yes)
        .Expect("será encerrado", BoxResult::Ok)
        .Expect("Não foi possível iniciar", BoxResult::Ok);
    warning.CheckForUpdate();
    boxes.VerifyAllShown();
    EXPECT_FALSE(flag->load());
}

TEST_F(UpdateCheck, ProxyWithBasicAuthentication)
{
    WriteUpdater();
    // Equal to the listed version, so the request succeeds and no box has to be scripted.
    test::WriteVersionedProgram(folder + "TarvixCore", "1.0.0.6", false);
    server.SetReply(200, kList);
    // Names under .invalid never resolve, so the request can succeed only through the proxy, whose
    // part the local server plays.
    warning.UpdateAddress = "http://atualizacao.example.invalid/autoupdate/autoupdate.php?date=1";
    warning.Proxy.Use = true;
    warning.Proxy.BasicAuth = true;
    warning.Proxy.Server = "127.0.0.1";
    warning.Proxy.Port = server.Port();
    warning.Proxy.User = "escritorio";
    warning.Proxy.Password = "s3nha";
    warning.CheckForUpdate();
    EXPECT_TRUE(warning.Success);
    ASSERT_EQ(server.RequestCount(), 1);
    const QByteArray request = server.Requests()[0];
    // A proxy receives the full address in the request line, whereas a direct request carries only
    // the path.
    EXPECT_TRUE(request.startsWith("GET http://atualizacao.example.invalid/autoupdate/autoupdate.php?date=1 "));
    EXPECT_TRUE(request.contains("Proxy-Authorization: Basic " + QByteArray("escritorio:s3nha").toBase64()));
}

TEST(UpdateList, ParsesElementsInOrderAndRejectsNonXml)
{
    const auto items = ParseUpdateList(kList);
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].Codigo, 9);
    EXPECT_EQ(items[1].Codigo, 8);
    EXPECT_EQ(items[1].Versao, "1.0.0.6");
    EXPECT_EQ(items[1].Executavel, "TarvixCore");
    EXPECT_THROW(ParseUpdateList("isto não é xml"), EOrvException);
}

TEST(UpdateList, AddressCarriesTheRequestTime)
{
    // Single-digit parts show the zero padding: 5 March 2024, 07:08:09 becomes 20240305070809.
    const QDateTime when(QDate(2024, 3, 5), QTime(7, 8, 9));
    EXPECT_EQ(UpdateAddressFor("https://h", when), "https://h/autoupdate/autoupdate.php?date=20240305070809");
}

TEST(UpdateThread, EndsTheProgramOnlyAfterAnAcceptedUpdate)
{
    for (bool accepted : {false, true}) {
        auto flag = std::make_shared<std::atomic<bool>>(false);
        int terminated = 0;
        QThread *workThread = nullptr;
        // Construction is enough to get the work running; nothing here calls start. The callbacks
        // capture locals by reference, so the test has to wait for Done before they go out of
        // scope.
        auto *thread = new TThreadAutoUpdate(
            flag, [&] { workThread = QThread::currentThread(); flag->store(accepted); }, [&] { ++terminated; });
        QSignalSpy done(thread, &TThreadAutoUpdate::Done);
        ASSERT_TRUE(test::WaitFor([&] { return done.count() > 0; }, 5000));
        EXPECT_NE(workThread, QThread::currentThread());
        EXPECT_EQ(terminated, accepted ? 1 : 0);
    }
}

TEST(UpdateThread, AnErrorInTheWorkIsLoggedNotShown)
{
    auto flag = std::make_shared<std::atomic<bool>>(false);
    int terminated = 0;
    test::ScriptedMessages boxes;
    // The exception must be caught inside the thread, since one escaping it would end the whole
    // test process. Done still has to arrive, and the flag stays false, so the terminate callback
    // is not called.
    auto *thread = new TThreadAutoUpdate(flag, [] { RaiseOrvError("falhou"); }, [&] { ++terminated; });
    QSignalSpy done(thread, &TThreadAutoUpdate::Done);
    ASSERT_TRUE(test::WaitFor([&] { return done.count() > 0; }, 5000));
    EXPECT_EQ(terminated, 0);
    EXPECT_TRUE(boxes.Shown().isEmpty());
}

} // namespace
} // namespace tarvix
