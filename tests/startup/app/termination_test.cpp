// SIGTERM and SIGINT end the program in order: the engine does not close the connection under
// it, the pending change is rolled back and the program block runs to its end.

#include <csignal>

#include <QElapsedTimer>
#include <QProcess>

#include <gtest/gtest.h>

#include "platform/fb/fb_attachment.h"
#include "platform/fb/fb_statement.h"
#include "platform/fb/fb_transaction.h"
#include "startup/core/startup_db_fixture.h"
#include "support/office_database.h"
#include "support/temp_dir.h"

namespace tarvix::test {
namespace {

QString FirstName(const QString &database)
{
    FbAttachment att;
    att.Connect(database, {QStringLiteral("user_name=SYSDBA")});
    FbTransaction tr(&att);
    tr.Start();
    FbStatement st(&tr);
    st.Prepare(QStringLiteral("select PRIMEIRO_NOME from USUARIO where ID = 1"));
    st.Execute();
    const QString name = st.Fetch() && !st.IsNull(0) ? st.AsString(0).trimmed() : QString();
    st.Close();
    tr.Commit();
    return name;
}

// SIGTERM, SIGINT, and the desktop session's manager asking the program to end (the user
// leaves the session): each ends it as "Sair" does, status 0, the pending change not stored.
TEST(Termination, SigtermAndSigintEndTheProgramInOrderWithItsDatabase)
{
    for (const int signal : {SIGTERM, SIGINT, 0}) {
        SCOPED_TRACE(signal == 0 ? "fim da sessão" : signal == SIGTERM ? "SIGTERM" : "SIGINT");
        TempDir dir;
        const QString database = OfficeDatabase::CopyTo(dir.Path());
        const QString before = FirstName(database);
        QProcess probe;
        probe.setProcessChannelMode(QProcess::MergedChannels);
        probe.start(QStringLiteral(TARVIX_START_PROBE),
                    {signal == 0 ? QStringLiteral("sessao") : QStringLiteral("signal"), database});
        QString out;
        QElapsedTimer clock;
        clock.start();
        while (!out.contains(QStringLiteral("pronto")) && probe.state() != QProcess::NotRunning &&
               clock.elapsed() < 120000) {
            probe.waitForReadyRead(1000);
            out += QString::fromUtf8(probe.readAll());
        }
        ASSERT_TRUE(out.contains(QStringLiteral("pronto"))) << qPrintable(out);
        if (signal != 0) {
            ASSERT_EQ(::kill(pid_t(probe.processId()), signal), 0);
        }
        ASSERT_TRUE(probe.waitForFinished(120000));
        out += QString::fromUtf8(probe.readAll());
        EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(probe.exitCode(), 0) << qPrintable(out);
        EXPECT_TRUE(out.contains(QStringLiteral("conectado"))) << qPrintable(out);
        EXPECT_TRUE(out.contains(QStringLiteral("fim"))) << qPrintable(out);
        EXPECT_EQ(FirstName(database), before);
    }
}

} // namespace
} // namespace tarvix::test
