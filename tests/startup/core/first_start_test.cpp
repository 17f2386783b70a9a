// The database of a first start comes into place whole or not at all: a start killed at any
// step leaves no database under the configured name, and the next start ends with a complete
// one. Files left half-made by older starts are set aside and rebuilt; a database asked for
// over one that exists is finished, or refused when it is complete or not ours.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "framework/config/orv_config.h"
#include "framework/schema/database_builder.h"
#include "framework/schema/orv_db_version.h"
#include "framework/system/orv_system.h"
#include "platform/fb/fb_attachment.h"
#include "platform/fb/fb_statement.h"
#include "platform/fb/fb_transaction.h"
#include "startup/core/startup_db_fixture.h"
#include "support/office_database.h"
#include "support/fb_temp_database.h"
#include "support/temp_dir.h"

namespace tarvix::test {
namespace {

struct ProbeRun {
    bool killed = false;
    int code = -1;
    QString out;
};

// Waits for the started probe to end and takes what it did.
ProbeRun FinishProbe(QProcess &probe)
{
    EXPECT_TRUE(probe.waitForFinished(300000));
    ProbeRun run;
    run.killed = probe.exitStatus() == QProcess::CrashExit;
    run.code = probe.exitCode();
    run.out = QString::fromUtf8(probe.readAll());
    return run;
}

ProbeRun RunProbe(const QStringList &args)
{
    QProcess probe;
    probe.setProcessChannelMode(QProcess::MergedChannels);
    probe.start(QStringLiteral(TARVIX_START_PROBE), args);
    return FinishProbe(probe);
}

// The probe as a user without rights on the program folder: "nobody" when the tests run as root.
ProbeRun RunProbeUnprivileged(const QStringList &args)
{
    QProcess probe;
    probe.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // the engine's lock folder and the runtime folder of the tests' own user are not the probe's
    env.remove(QStringLiteral("FIREBIRD_LOCK"));
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    probe.setProcessEnvironment(env);
    if (::geteuid() == 0)
        probe.start(QStringLiteral("runuser"), QStringList{QStringLiteral("-u"), QStringLiteral("nobody"),
                                                           QStringLiteral("--"), QStringLiteral(TARVIX_START_PROBE)} +
                                                   args);
    else
        probe.start(QStringLiteral(TARVIX_START_PROBE), args);
    return FinishProbe(probe);
}

class FirstStartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TOrvSystem::SetProgramFilePathForTesting(dir_.File(QStringLiteral("TarvixCore")));
        TOrvConfigSingleton::Reset();
        TOrvConfigSingleton::RegisterConfigClass<TOrvConfigTarvix>();
        TOrvConfigSingleton::GetInstance()->SetFileName(QStringLiteral("connection.ini"));
        TOrvConfigSingleton::InitializeConfig();
        TOrvDBVersionCommonSingleton::Reset();
        RegisterDBVersionClass<TOrvDBVersionTarvix>();
    }
    void TearDown() override
    {
        TOrvDBVersionCommonSingleton::Reset();
        TOrvConfigSingleton::Reset();
        TOrvSystem::SetProgramFilePathForTesting(QString());
    }
    QString DefaultName() const { return TOrvConfigBases::DefaultDatabaseName(); }
    QStringList SetAside() const
    {
        return QDir(QFileInfo(DefaultName()).absolutePath()).entryList({QStringLiteral("*.incompleto-*")});
    }

    TempDir dir_;
};

TEST_F(FirstStartTest, AStartKilledAtAnyStepLeavesNoDatabaseAndTheNextOneEndsComplete)
{
    const QStringList kill[] = {{QStringLiteral("criado"), QStringLiteral("1")},
                                {QStringLiteral("pronto"), QStringLiteral("1")},
                                {QStringLiteral("script"), QStringLiteral("20")}};
    for (const QStringList &at : kill) {
        SCOPED_TRACE(qPrintable(at.join(QLatin1Char(' '))));
        const ProbeRun run = RunProbe(QStringList{QStringLiteral("build"), dir_.Path()} + at);
        EXPECT_TRUE(run.killed) << qPrintable(run.out);
        EXPECT_FALSE(QFileInfo::exists(DefaultName()));
    }
    // What an older start that built in place would have left: a half-made database under
    // the configured name.
    ASSERT_TRUE(QFile::rename(DefaultName() + QStringLiteral(".novo"), DefaultName()));
    EXPECT_EQ(ProbeDatabase(DefaultName()).Condition, TDatabaseCondition::HalfMade);

    const ProbeRun again = RunProbe({QStringLiteral("build"), dir_.Path()});
    EXPECT_FALSE(again.killed);
    EXPECT_EQ(again.code, 0) << qPrintable(again.out);
    EXPECT_TRUE(again.out.contains(QStringLiteral("completo"))) << qPrintable(again.out);
    EXPECT_EQ(SetAside().size(), 1);
    EXPECT_FALSE(QFileInfo::exists(DefaultName() + QStringLiteral(".novo")));
}

// Two first starts at the same moment in an empty program folder: while the first builds, the
// second waits for it and then opens the database the first built.
TEST_F(FirstStartTest, TwoFirstStartsAtOnceBothOpenTheOneDatabase)
{
    const auto readUntil = [](QProcess &probe, QString &out, const QString &text) {
        QElapsedTimer clock;
        clock.start();
        while (!out.contains(text) && probe.state() != QProcess::NotRunning && clock.elapsed() < 300000) {
            probe.waitForReadyRead(1000);
            out += QString::fromUtf8(probe.readAll());
        }
        out += QString::fromUtf8(probe.readAll());
        return out.contains(text);
    };
    QProcess first, second;
    first.setProcessChannelMode(QProcess::MergedChannels);
    second.setProcessChannelMode(QProcess::MergedChannels);
    QString firstOut, secondOut;
    first.start(QStringLiteral(TARVIX_START_PROBE),
                {QStringLiteral("build"), dir_.Path(), QStringLiteral("criado"), QStringLiteral("1"),
                 QStringLiteral("pausa")});
    ASSERT_TRUE(readUntil(first, firstOut, QStringLiteral("pausa criado"))) << qPrintable(firstOut);
    second.start(QStringLiteral(TARVIX_START_PROBE), {QStringLiteral("build"), dir_.Path()});
    // The second one says it waits (or, if nothing holds it back, runs to its end).
    readUntil(second, secondOut, QStringLiteral("passo aguardando"));
    first.write("\n");
    first.closeWriteChannel();
    ASSERT_TRUE(first.waitForFinished(300000));
    ASSERT_TRUE(second.waitForFinished(300000));
    firstOut += QString::fromUtf8(first.readAll());
    secondOut += QString::fromUtf8(second.readAll());
    EXPECT_EQ(first.exitCode(), 0) << qPrintable(firstOut);
    EXPECT_TRUE(firstOut.contains(QStringLiteral("completo"))) << qPrintable(firstOut);
    EXPECT_TRUE(secondOut.contains(QStringLiteral("passo aguardando"))) << qPrintable(secondOut);
    EXPECT_FALSE(secondOut.contains(QStringLiteral("passo criado"))) << "the second start built nothing";
    // The second opens the database the first built. The embedded engine lets one program at a
    // time have it open, and the second waits until the first has checked and opened it: the
    // first always ends complete; the second then opens it once the first has ended, or says in
    // the user's words that another program has it open, and a start after both opens it, again
    // without building.
    if (second.exitCode() == 0) {
        EXPECT_TRUE(secondOut.contains(QStringLiteral("completo"))) << qPrintable(secondOut);
    } else {
        EXPECT_EQ(second.exitCode(), 3) << qPrintable(secondOut);
        EXPECT_TRUE(secondOut.contains(QStringLiteral("erro: O banco de dados \"%1\" já está aberto por outro programa.")
                                           .arg(DefaultName())))
            << qPrintable(secondOut);
        QProcess third;
        third.setProcessChannelMode(QProcess::MergedChannels);
        third.start(QStringLiteral(TARVIX_START_PROBE), {QStringLiteral("build"), dir_.Path()});
        ASSERT_TRUE(third.waitForFinished(300000));
        const QString thirdOut = QString::fromUtf8(third.readAll());
        EXPECT_EQ(third.exitCode(), 0) << qPrintable(thirdOut);
        EXPECT_TRUE(thirdOut.contains(QStringLiteral("completo"))) << qPrintable(thirdOut);
        EXPECT_FALSE(thirdOut.contains(QStringLiteral("passo"))) << qPrintable(thirdOut);
    }
    EXPECT_EQ(ProbeDatabase(DefaultName()).Condition, TDatabaseCondition::Complete);
    EXPECT_FALSE(QFileInfo::exists(DefaultName() + QStringLiteral(".novo")));
    EXPECT_FALSE(QFileInfo::exists(DefaultName() + QStringLiteral(".lock")));
}

// A second program on an embedded database that another program holds open is told so, not
// sent to check the file's rights.
TEST_F(FirstStartTest, ADatabaseOpenInAnotherProgramIsSaidToBeSo)
{
    const QString database = OfficeDatabase::CopyTo(dir_.Path());
    QProcess holder;
    holder.setProcessChannelMode(QProcess::MergedChannels);
    holder.start(QStringLiteral(TARVIX_START_PROBE), {QStringLiteral("signal"), database});
    QString out;
    QElapsedTimer clock;
    clock.start();
    while (!out.contains(QStringLiteral("pronto")) && holder.state() != QProcess::NotRunning &&
           clock.elapsed() < 120000) {
        holder.waitForReadyRead(1000);
        out += QString::fromUtf8(holder.readAll());
    }
    ASSERT_TRUE(out.contains(QStringLiteral("pronto"))) << qPrintable(out);
    const QString text = DescribeConnectionFailure(database);
    holder.terminate();
    ASSERT_TRUE(holder.waitForFinished(120000));
    EXPECT_TRUE(text.startsWith(QStringLiteral("O banco de dados \"%1\" já está aberto por outro programa.").arg(database)))
        << qPrintable(text);
    EXPECT_FALSE(text.contains(QStringLiteral("permissões"))) << qPrintable(text);
}

TEST_F(FirstStartTest, AnUnreadableDefaultFileIsSetAsideAndRebuilt)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(DefaultName()).absolutePath()));
    QFile junk(DefaultName());
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(16384, '\x5a'));
    junk.close();
    EXPECT_EQ(ProbeDatabase(DefaultName()).Condition, TDatabaseCondition::Damaged);
    QString error;
    ASSERT_TRUE(PrepareDatabaseForConnection(DefaultName(), &error)) << qPrintable(error);
    EXPECT_EQ(ProbeDatabase(DefaultName()).Condition, TDatabaseCondition::Complete);
    ASSERT_EQ(SetAside().size(), 1);
    EXPECT_EQ(QFileInfo(QFileInfo(DefaultName()).absolutePath() + QLatin1Char('/') + SetAside().first()).size(), 16384);
}

TEST_F(FirstStartTest, CreatingOverAnExistingDatabaseFinishesOrRefuses)
{
    // One script short: finished without the upgrade's questions.
    const QString incomplete = OfficeDatabase::CopyTo(dir_.Path(), QStringLiteral("incompleto.fdb"));
    {
        FbAttachment att;
        att.Connect(incomplete, {QStringLiteral("user_name=SYSDBA")});
        FbTransaction tr(&att);
        tr.Start();
        FbStatement st(&tr);
        st.Prepare(QStringLiteral("update VERSAO set NUMERO = '1.44' where SCRIPT = 'TARVIX.SQL'"));
        st.Execute();
        tr.Commit();
    }
    int asked = 0;
    TOrvDBVersionCommon *schema = TOrvDBVersionCommonSingleton::GetInstance();
    schema->OnAskBackup = [&](bool, bool &) { ++asked; };
    schema->OnConfirmUpgrade = [&](TOrvIBDatabase *, bool, bool &proceed) { ++asked, proceed = false; };
    QString error;
    EXPECT_EQ(ProbeDatabase(incomplete).Condition, TDatabaseCondition::Incomplete);
    EXPECT_TRUE(CreateNewDatabase(incomplete, &error)) << qPrintable(error);
    EXPECT_EQ(ProbeDatabase(incomplete).Condition, TDatabaseCondition::Complete);
    EXPECT_EQ(asked, 0);

    // A complete database and someone else's are never touched.
    TempDatabase foreign;
    foreign.Execute(QStringLiteral("create table CLIENTES (ID integer)"));
    foreign.Attachment().Disconnect();
    struct Case {
        QString name;
        TDatabaseCondition condition;
        const char *message;
    } cases[] = {{incomplete, TDatabaseCondition::Complete, "já existe"},
                 {foreign.Path(), TDatabaseCondition::Foreign, "não é um banco de dados deste programa"}};
    for (const Case &c : cases) {
        EXPECT_FALSE(CreateNewDatabase(c.name, &error));
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.message))) << qPrintable(error);
        EXPECT_EQ(ProbeDatabase(c.name).Condition, c.condition);
        EXPECT_TRUE(QDir(QFileInfo(c.name).absolutePath()).entryList({QStringLiteral("*.incompleto-*")}).isEmpty());
    }
}


// A program folder the user cannot write, with the default database yet to be made or made by
// another user: the start says what to do, never a folder it could not create nor the engine's
// English.
TEST_F(FirstStartTest, TheDefaultDatabaseInAFolderTheUserCannotWriteIsExplained)
{
    for (const bool made : {false, true}) {
        SCOPED_TRACE(made ? "database made by another user" : "no database yet");
        TempDir folder;
        if (made) {
            ASSERT_TRUE(QDir().mkpath(folder.File(QStringLiteral("Dados"))));
            const QString copy = OfficeDatabase::CopyTo(folder.File(QStringLiteral("Dados")));
            ASSERT_TRUE(QFile::rename(copy, folder.File(QStringLiteral("Dados/TARVIX.FDB"))));
            ASSERT_EQ(::chmod(QFile::encodeName(folder.File(QStringLiteral("Dados/TARVIX.FDB"))).constData(), 0644), 0);
            ASSERT_EQ(::chmod(QFile::encodeName(folder.File(QStringLiteral("Dados"))).constData(), 0755), 0);
        }
        // readable by everybody, writable by its owner alone (and by nobody when that is us)
        ASSERT_EQ(::chmod(QFile::encodeName(folder.Path()).constData(), ::geteuid() == 0 ? 0755 : 0555), 0);
        const ProbeRun run = RunProbeUnprivileged({QStringLiteral("connect"), folder.Path()});
        ::chmod(QFile::encodeName(folder.Path()).constData(), 0700);
        EXPECT_EQ(run.code, 1) << qPrintable(run.out);
        EXPECT_TRUE(run.out.contains(QStringLiteral("falha: O banco de dados padrão fica na pasta do programa (\"%1\"), "
                                                    "que este usuário não pode gravar.")
                                         .arg(folder.File(QStringLiteral("Dados")))))
            << qPrintable(run.out);
        EXPECT_FALSE(run.out.contains(QStringLiteral("Não foi possível criar"))) << qPrintable(run.out);
        EXPECT_FALSE(run.out.contains(QStringLiteral("permission"), Qt::CaseInsensitive)) << qPrintable(run.out);
        EXPECT_EQ(QFileInfo::exists(folder.File(QStringLiteral("Dados/TARVIX.FDB"))), made);
    }
}

} // namespace
} // namespace tarvix::test
