// The whole program as a user lives in it: TarvixCore started offscreen in a fresh program
// folder (the first start creates the database and asks ADMIN's first password), driven by a
// script (TARVIX_ROTEIRO, startup/app/scripted_run.h), and left in each way a user leaves it.
// Every way ends with status 0, no sanitizer report, and the database closed: the next start in
// the same folder opens it and logs in with the password the first one stored.

#include <csignal>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include "platform/fb/fb_attachment.h"
#include "platform/fb/fb_statement.h"
#include "platform/fb/fb_transaction.h"
#include "support/temp_dir.h"

namespace tarvix::test {
namespace {

struct TWayOut {
    const char *name;
    QStringList script;
    int signal; // sent once the run says "pronto"; 0: the script itself ends the program
    QStringList said; // lines the run must have written
    int abandonQuestions = 0; // "Deseja realmente abandonar as alterações?" asked (answered "Não")
};

class TWholeProgramRun {
public:
    explicit TWholeProgramRun(const TempDir &dir) : dir_(dir) {}

    // Runs one way out; the program's output.
    QString Run(const TWayOut &way)
    {
        QFile script(dir_.File(QStringLiteral("roteiro.txt")));
        EXPECT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        script.write(way.script.join(QLatin1Char('\n')).toUtf8());
        script.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TARVIX_ROTEIRO"), script.fileName());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir_.File(QStringLiteral("config")));
        QProcess program;
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.setWorkingDirectory(dir_.Path());
        program.start(dir_.File(QStringLiteral("TarvixCore")), {});
        QString out;
        QElapsedTimer clock;
        clock.start();
        const auto readUntil = [&](const auto &done) {
            while (!done() && clock.elapsed() < kLimitMs) {
                program.waitForReadyRead(500);
                out += QString::fromUtf8(program.readAll());
            }
        };
        if (way.signal) {
            readUntil([&] { return out.contains(QStringLiteral("roteiro: pronto")) || program.state() == QProcess::NotRunning; });
            EXPECT_TRUE(out.contains(QStringLiteral("roteiro: pronto"))) << qPrintable(out);
            if (program.state() != QProcess::NotRunning)
                ::kill(pid_t(program.processId()), way.signal);
        }
        readUntil([&] { return program.state() == QProcess::NotRunning; });
        if (program.state() != QProcess::NotRunning) {
            ADD_FAILURE() << "the program did not end:\n" << qPrintable(out);
            program.kill();
            program.waitForFinished();
        }
        out += QString::fromUtf8(program.readAll());
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << qPrintable(out);
        EXPECT_EQ(program.exitCode(), 0) << qPrintable(out);
        return out;
    }

private:
    static constexpr qint64 kLimitMs = 300000;
    const TempDir &dir_;
};

TEST(WholeProgram, EveryWayOutEndsTheProgramWithStatusZeroAndTheDatabaseClosed)
{
    TempDir dir;
    // The program folder is where the executable lies: a link of the built program.
    if (::link(TARVIX_CORE_PROGRAM, QFile::encodeName(dir.File(QStringLiteral("TarvixCore"))).constData()) != 0)
        ASSERT_TRUE(QFile::copy(QStringLiteral(TARVIX_CORE_PROGRAM), dir.File(QStringLiteral("TarvixCore"))));
    const QString login = QStringLiteral("login ADMIN Tarvix#1");
    const TWayOut ways[] = {
        {"first start: every window of the menu and tool bar, then Cadastros/Sair",
         {login, QStringLiteral("janelas"), QStringLiteral("sair")},
         0,
         {QStringLiteral("roteiro: senha nova"), QStringLiteral("roteiro: aberta menu TfrmCadCliente"),
          QStringLiteral("roteiro: janelas: "), QStringLiteral("roteiro: sair")}},
        {"the main window's close box", {login, QStringLiteral("fechar")}, 0, {QStringLiteral("roteiro: fechar")}},
        {"SIGTERM with a register window open",
         {login, QStringLiteral("abrir TfrmCadCliente"), QStringLiteral("pronto")},
         SIGTERM,
         {QStringLiteral("roteiro: aberta TfrmCadCliente")}},
        {"SIGTERM with a client being typed: no box, no control's handler, nothing written",
         {login, QStringLiteral("abrir TfrmCadCliente"), QStringLiteral("incluir"),
          QStringLiteral("digitar edNOME EMPRESA TESTE"), QStringLiteral("pronto")},
         SIGTERM,
         {QStringLiteral("roteiro: digitado em edNOME")}},
        {"the close box with a client being typed, \"Não\": the close is cancelled and the program lives on",
         {login, QStringLiteral("abrir TfrmCadCliente"), QStringLiteral("incluir"),
          QStringLiteral("digitar edNOME OUTRA EMPRESA"), QStringLiteral("fechar"), QStringLiteral("pronto")},
         SIGTERM,
         {QStringLiteral("roteiro: digitado em edNOME")},
         1},
        {"SIGINT on the main window", {login, QStringLiteral("pronto")}, SIGINT, {}},
        {"SIGTERM at the login", {QStringLiteral("pronto")}, SIGTERM, {}},
        {"the login cancelled", {QStringLiteral("cancelar")}, 0, {QStringLiteral("roteiro: login cancelado")}},
    };
    TWholeProgramRun run(dir);
    for (const TWayOut &way : ways) {
        SCOPED_TRACE(way.name);
        const QString out = run.Run(way);
        for (const QString &line : way.said)
            EXPECT_TRUE(out.contains(line)) << qPrintable(line) << "\n" << qPrintable(out);
        for (const char *fault : {"não fechou", "não aberta", "AddressSanitizer", "runtime error:", "LeakSanitizer"})
            EXPECT_FALSE(out.contains(QString::fromUtf8(fault))) << fault << "\n" << qPrintable(out);
        EXPECT_EQ(out.count(QStringLiteral("abandonar as alterações")), way.abandonQuestions) << qPrintable(out);
        if (way.signal)
            EXPECT_FALSE(out.section(QStringLiteral("roteiro: pronto"), 1).contains(QStringLiteral("roteiro: caixa")))
                << "a box after the signal\n" << qPrintable(out);
    }
    // Closed by every run: attached here alone, with the first start's password stored and
    // nothing of the clients typed.
    FbAttachment att;
    att.Connect(dir.File(QStringLiteral("Dados/TARVIX.FDB")), {QStringLiteral("user_name=SYSDBA")});
    FbTransaction tr(&att);
    tr.Start();
    FbStatement st(&tr);
    st.Prepare(QStringLiteral("select (select count(*) from MON$ATTACHMENTS where MON$ATTACHMENT_ID <> "
                              "CURRENT_CONNECTION and MON$SYSTEM_FLAG = 0), SENHA, (select count(*) from CLIENTE) "
                              "from USUARIO where ID = 1"));
    st.Execute();
    ASSERT_TRUE(st.Fetch());
    EXPECT_EQ(st.AsString(0).toInt(), 0);
    EXPECT_FALSE(st.AsString(1).trimmed().isEmpty());
    EXPECT_EQ(st.AsString(2).toInt(), 0) << "the clients being typed were never written";
    st.Close();
    tr.Commit();
}

} // namespace
} // namespace tarvix::test
