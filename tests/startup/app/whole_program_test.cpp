// The whole program as a user lives in it: TarvixCore started offscreen in a fresh program
// folder (the first start creates the database and asks ADMIN's first password), driven by a
// script (TARVIX_ROTEIRO, startup/app/scripted_run.h), and left in each way a user leaves it.
// Every way ends with status 0, no sanitizer report, and the database closed: the next start in
// the same folder opens it and logs in with the password the first one stored. A signal that
// lands while a run is half-way (a client import holding at its hold point, a register upload
// held by the fake portal after its first bytes) leaves nothing of the run in the database.

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <iterator>
#include <functional>
#include <memory>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include "platform/fb/fb_attachment.h"
#include "platform/fb/fb_statement.h"
#include "platform/fb/fb_transaction.h"
#include "startup/server/server_fixture.h"
#include "support/db_query.h"
#include "support/fake_portal.h"
#include "support/fake_portal_sync.h"
#include "support/full_length_office.h"
#include "support/local_http_server.h"
#include "support/temp_dir.h"
#include "tests/importers/dbf_writer.h"

namespace tarvix::test {
namespace {

struct TWayOut {
    const char *name;
    QStringList script;
    int signal; // sent once the run says "pronto"; 0: the script itself ends the program
    QStringList said; // lines the run must have written
    int abandonQuestions = 0; // "Deseja realmente abandonar as alterações?" asked (answered "Não")
    std::function<void()> prepare = {}; // before the start (the database closed)
    std::function<bool()> signalWhen = {}; // with "pronto", what must hold before the signal
    std::function<void()> check = {}; // after the end (the database closed)
    // With a limit, the program ends within it of the signal, or of this line of its output
    // when the script itself leaves.
    qint64 endWithinMs = 0;
    const char *endAfter = nullptr;
    // Called with the output so far while the program runs (to act from outside).
    std::function<void(const QString &out)> during = {};
};

// The office database of the program folder, attached while the program is not running.
class TOfficeFile {
public:
    explicit TOfficeFile(const QString &path)
    {
        att_.Connect(path, {QStringLiteral("user_name=SYSDBA")});
        tr_ = std::make_unique<FbTransaction>(&att_);
        tr_->Start();
    }
    ~TOfficeFile()
    {
        if (tr_->Active())
            tr_->Commit();
    }
    // A stored office option (module "8", no user), as the options window stores it.
    void StoreOption(const QString &name, const QString &value)
    {
        FbStatement st(tr_.get());
        st.Prepare(QStringLiteral("execute procedure SETPARAMS(null, '', '8', :NOME, 0, 0, :VALOR)"));
        st.SetString(QStringLiteral("NOME"), name);
        st.SetString(QStringLiteral("VALOR"), value);
        st.Execute();
    }
    void Exec(const QString &sql)
    {
        FbStatement st(tr_.get());
        st.Prepare(sql);
        st.Execute();
    }
    int Count(const QString &sql)
    {
        FbStatement st(tr_.get());
        st.Prepare(sql);
        st.Execute();
        return st.Fetch() ? st.AsString(0).toInt() : -1;
    }

private:
    FbAttachment att_;
    std::unique_ptr<FbTransaction> tr_;
};

// Everything the program folder's trace logs hold.
QString LogText(const TempDir &dir)
{
    QString text;
    QDirIterator files(dir.File(QStringLiteral("Log")), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(file.readAll());
    }
    return text;
}

// The "Fim do programa" lines of the log, each with its time stamp.
QStringList EndLines(const QString &log)
{
    QStringList lines;
    for (const QString &line : log.split(QLatin1Char('\n')))
        if (line.contains(QStringLiteral("Fim do programa (status ")))
            lines << line;
    return lines;
}

// The program folder is where the executable lies: a link of the built program (a copy where
// links cannot be made).
void PlaceProgram(const TempDir &dir)
{
    if (::link(TARVIX_CORE_PROGRAM, QFile::encodeName(dir.File(QStringLiteral("TarvixCore"))).constData()) != 0) {
        ASSERT_TRUE(QFile::copy(QStringLiteral(TARVIX_CORE_PROGRAM), dir.File(QStringLiteral("TarvixCore"))));
    }
}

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
        // TARVIX_WHOLE_PROGRAM_WRAPPER runs the program under a checker given as a command line,
        // by hand only (far too slow for the suite): "valgrind --error-exitcode=9
        // --suppressions=<tests/support/valgrind.supp>" with QT_ENABLE_REGEXP_JIT=0.
        QStringList wrapper = qEnvironmentVariable("TARVIX_WHOLE_PROGRAM_WRAPPER").split(QLatin1Char(' '), Qt::SkipEmptyParts);
        wrapper.append(dir_.File(QStringLiteral("TarvixCore")));
        program.start(wrapper.takeFirst(), wrapper);
        QString out;
        QElapsedTimer clock;
        clock.start();
        QElapsedTimer leaving; // from the way out (the signal, or the script's line)
        const auto readUntil = [&](const auto &done) {
            while (!done() && clock.elapsed() < kLimitMs) {
                program.waitForReadyRead(500);
                out += QString::fromUtf8(program.readAll());
                if (way.during)
                    way.during(out);
            }
        };
        if (way.signal) {
            readUntil([&] {
                return (out.contains(QStringLiteral("roteiro: pronto")) && (!way.signalWhen || way.signalWhen())) ||
                       program.state() == QProcess::NotRunning;
            });
            EXPECT_TRUE(out.contains(QStringLiteral("roteiro: pronto"))) << qPrintable(out);
            if (program.state() != QProcess::NotRunning) {
                ::kill(pid_t(program.processId()), way.signal);
                leaving.start();
            }
        }
        // A script that ran out while the program lives on (a window refused to close, a step
        // found nothing to act on) would leave the program waiting for a user: bounded, it fails.
        QElapsedTimer scriptDone;
        readUntil([&] {
            if (way.endAfter && !leaving.isValid() && out.contains(QString::fromUtf8(way.endAfter)))
                leaving.start();
            if (!way.signal && !scriptDone.isValid() && out.contains(QStringLiteral("roteiro: fim do roteiro")))
                scriptDone.start();
            return program.state() == QProcess::NotRunning ||
                   (scriptDone.isValid() && scriptDone.elapsed() > kSlower * kAfterScriptMs);
        });
        if (way.endWithinMs > 0) {
            EXPECT_TRUE(leaving.isValid()) << qPrintable(out);
            if (leaving.isValid()) {
                EXPECT_LE(leaving.elapsed(), kSlower * way.endWithinMs) << qPrintable(out);
            }
        }
        if (program.state() != QProcess::NotRunning) {
            ADD_FAILURE() << (scriptDone.isValid() ? "the script ended and the program did not end in time after it:\n"
                                                   : "the program did not end:\n")
                          << qPrintable(out);
            program.kill();
            program.waitForFinished();
        }
        out += QString::fromUtf8(program.readAll());
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << qPrintable(out);
        EXPECT_EQ(program.exitCode(), 0) << qPrintable(out);
        return out;
    }

private:
    static constexpr qint64 kLimitMs = 600000;
    // The sanitizers' build runs every step some times slower: its bounds grow alike.
#if defined(__SANITIZE_ADDRESS__)
    static constexpr qint64 kSlower = 3;
#else
    static constexpr qint64 kSlower = 1;
#endif
    // From the script's end to the program's (the way out waits 10 s for a stuck worker).
    static constexpr qint64 kAfterScriptMs = 30000;
    const TempDir &dir_;
};

// The ways out from the one at `first` to the one before `last`, each a start of the program in
// one program folder; a part that does not begin with the first start's walk starts after a
// plain first start. Every way ends the program with status 0 and the database closed.
void RunWaysOut(std::size_t first, std::size_t last)
{
    TempDir dir;
    PlaceProgram(dir);
    const QString login = QStringLiteral("login ADMIN Tarvix#1");
    const QString database = dir.File(QStringLiteral("Dados/TARVIX.FDB"));
    // A client register of the office's source system (Mastermaq's CLIENTES.DBF) with three
    // clients, for an import the signal stops after the first is written.
    const auto writeClientSource = [&] {
        using test::DbfField;
        const QList<DbfField> fields{
            {"APELIDO", 'C', 10},  {"CLIENTE", 'C', 8},  {"CGC_CEI", 'C', 2},   {"CGC", 'C', 18},
            {"RESP_CPF", 'C', 14}, {"INSCR_EST", 'C', 15}, {"INSCR_MUN", 'C', 15}, {"NOME", 'C', 40},
            {"FANTASIA", 'C', 40}, {"TIPOLOGR", 'C', 5},  {"LOGR", 'C', 30},     {"NO_LOGR", 'C', 6},
            {"COMPLLOGR", 'C', 10}, {"BAIRRO", 'C', 20},  {"CIDADE", 'C', 20},   {"ESTADO", 'C', 2},
            {"CEP", 'C', 8},       {"TELEFONE", 'C', 16}, {"FAX", 'C', 16},     {"CNAE", 'C', 10},
            {"RESP_NOME", 'C', 30}, {"RESP_CI", 'C', 10}, {"RESP_EMAIL", 'C', 40}};
        QList<test::DbfRow> rows;
        for (const char *code : {"IMP1", "IMP2", "IMP3"})
            rows.append({{code, "", "2", "", "123.456.789-09", "", "", QByteArray("Cliente ") + code, "", "", "", "", "",
                          "", "", "SP", "", "", "", "", "", "", ""}});
        QDir(dir.Path()).mkpath(QStringLiteral("origem"));
        ASSERT_TRUE(test::WriteBytes(dir.File(QStringLiteral("origem/CLIENTES.DBF")), test::BuildDbf(0x03, 0x03, fields, rows)));
        TOfficeFile office(database);
        office.StoreOption(QStringLiteral("DIR_SISTEMA"), QStringLiteral("6"));
        office.StoreOption(QStringLiteral("MASTERMAQ_CLIENTES"), dir.File(QStringLiteral("origem")));
    };
    // A portal on loopback that takes the first bytes of each upload and then holds it.
    FakePortal portal;
    const auto holdingPortal = [&] {
        portal.Server().HoldBodies(16);
        TOfficeFile office(database);
        office.StoreOption(QStringLiteral("CHAVE_EXP"), portal.BaseUrl());
        office.StoreOption(QStringLiteral("SENHA_EXP"), portal.Password);
    };
    // The portal's replies to the synchronisations and the server information.
    FakePortalSync portalSync(portal);
    const auto portalOptions = [&] {
        TOfficeFile office(database);
        office.StoreOption(QStringLiteral("CHAVE_EXP"), portal.BaseUrl());
        office.StoreOption(QStringLiteral("SENHA_EXP"), portal.Password);
    };
    // The protocol signatures of the start: the script holds after its first statement.
    const auto signingPortal = [&] {
        portalOptions();
        TOfficeFile office(database);
        office.Exec(QStringLiteral("insert into PROTOCOLO (ID, IDMD5, MESREFERENCIA, ANOREFERENCIA) values (77, 'md5', 3, 2024)"));
        portalSync.SetProtocolScript("UPDATE PROTOCOLO SET ASSINADO = '1' WHERE ID = 77;\n"
                                     "UPDATE PROTOCOLO SET ASSINATURA_IP = '200.1.2.3' WHERE ID = 77;\n"
                                     "/* <--%FIM%--> */\n");
    };
    // A server information reply within its bound that names 560,000 suspicious e-Protocols.
    const auto suspiciousPortal = [&] {
        portalOptions();
        QStringList ids;
        ids.reserve(560000);
        for (int id = 1; id <= 560000; ++id)
            ids << QString::number(id);
        const QByteArray xml = ServerInfoXml(1, 10, 0, ids.join(QLatin1Char(';')));
        ASSERT_LT(xml.size(), 4 * 1024 * 1024);
        portalSync.SetServerInfo(xml);
    };
    // An office holding years of e-Protocols, every one of them named by the portal's reply.
    constexpr int kProtocols = 12000;
    const auto officeOfProtocols = [&] {
        portalOptions();
        TOfficeFile office(database);
        office.Exec(QStringLiteral("execute block as declare i integer = 1; begin while (i <= %1) do begin "
                                   "insert into PROTOCOLO (ID, IDMD5, MESREFERENCIA, ANOREFERENCIA) "
                                   "values (100000 + :i, 'md5', mod(:i, 12) + 1, 2000 + :i / 500); i = i + 1; end end")
                        .arg(kProtocols));
        QStringList ids;
        for (int id = 1; id <= kProtocols; ++id)
            ids << QString::number(100000 + id);
        portalSync.SetServerInfo(ServerInfoXml(1, 10, 0, ids.join(QLatin1Char(';'))));
    };
    const auto dropProtocols = [&] {
        TOfficeFile office(database);
        office.Exec(QStringLiteral("delete from PROTOCOLO where ID > 100000"));
    };
    // A check whose worker hangs for ever once the portal has answered (as in a driver call that
    // never returns): the end names it in the log and goes on without it.
    const auto twoSuspicious = [&] {
        portalOptions();
        portalSync.SetServerInfo(ServerInfoXml(1, 10, 0, QStringLiteral("1;2")));
    };
    const auto logNamesTheStuckCheck = [&] {
        QString log;
        QDirIterator files(dir.File(QStringLiteral("Log")), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (file.open(QIODevice::ReadOnly))
                log += QString::fromUtf8(file.readAll());
        }
        EXPECT_TRUE(log.contains(QStringLiteral("não terminaram em 10 segundos: Checagem de e-mails devolvidos")))
            << qPrintable(log.right(3000));
        // the next way finds no such line but its own
        QDir(dir.File(QStringLiteral("Log"))).removeRecursively();
    };
    // A CNPJ service that takes the request and never answers.
    LocalHttpServer cnpjService;
    cnpjService.SetHandler([](const HttpRequest &) { return HttpReply{.Hang = true}; });
    const auto hangingCnpjService = [&] {
        TOfficeFile office(database);
        office.StoreOption(QStringLiteral("URL_CONSULTA_CNPJ"), QString::fromLatin1(cnpjService.BaseUrl()) +
                                                                    QStringLiteral("/v1/cnpj/"));
    };
    const QStringList cnpjTyped{login, QStringLiteral("abrir TfrmCadCliente"), QStringLiteral("incluir"),
                                QStringLiteral("digitar edTIPOPESSOA 2"), QStringLiteral("digitar edCNPJ_CPF 12345678000195"),
                                QStringLiteral("acionar btnReceita")};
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
        {"SIGTERM while a client import runs: the run is rolled back whole, no box",
         {login, QStringLiteral("abrir TfrmImportarCliente"), QStringLiteral("segurar importação"),
          QStringLiteral("clicar btnOK")},
         SIGTERM,
         {QStringLiteral("roteiro: aberta TfrmImportarCliente"), QStringLiteral("roteiro: segurando em importação")},
         0,
         writeClientSource,
         {},
         [&] {
             TOfficeFile office(database);
             EXPECT_EQ(office.Count(QStringLiteral("select count(*) from CLIENTE")), 0);
             EXPECT_EQ(office.Count(QStringLiteral("select count(*) from USUARIO_LOG where FORMNAME in "
                                                   "('frmCadCliente', 'frmImportarCliente')")),
                       0);
         }},
        {"Sair while the protocol synchronisation runs: its statements rolled back, no end stamp",
         {login, QStringLiteral("segurar sincronização"), QStringLiteral("aguardar sincronização"), QStringLiteral("sair")},
         0,
         {QStringLiteral("roteiro: segurando em sincronização"), QStringLiteral("roteiro: sair")},
         0,
         signingPortal,
         {},
         [&] {
             TOfficeFile office(database);
             EXPECT_EQ(office.Count(QStringLiteral("select count(*) from PROTOCOLO where ID = 77 and ASSINADO is null "
                                                   "and ASSINATURA_IP is null")),
                       1);
         },
         5000,
         "roteiro: sair"},
        {"SIGTERM while the server-information check runs on a reply of 560,000 ids",
         {login, QStringLiteral("segurar checagem"), QStringLiteral("checar emails")},
         SIGTERM,
         {QStringLiteral("roteiro: checagem de e-mails iniciada"), QStringLiteral("roteiro: segurando em checagem")},
         0,
         suspiciousPortal,
         {},
         {},
         5000},
        {"SIGTERM while the register upload is half-way: nothing marked as sent",
         {login, QStringLiteral("abrir TfrmExportarCadastroFila"), QStringLiteral("clicar btnOK"),
          QStringLiteral("pronto")},
         SIGTERM,
         {QStringLiteral("roteiro: clicado em btnOK")},
         0,
         holdingPortal,
         [&] { return portal.Server().HeldCount() > 0; },
         [&] {
             portal.Server().ReleaseBodies();
             TOfficeFile office(database);
             // the digests of what the portal took are stored only after it answered
             EXPECT_EQ(office.Count(QStringLiteral("select count(*) from PARAMETROS where PARAMETRO starting with "
                                                   "'TVX_HASH_TAB'")),
                       0);
         }},
        {"SIGTERM during the server-information check of an office holding 12,000 e-Protocols, while the "
         "upload window takes them",
         {login, QStringLiteral("segurar enfileiramento"), QStringLiteral("checar emails")},
         SIGTERM,
         {QStringLiteral("roteiro: checagem de e-mails iniciada"), QStringLiteral("roteiro: segurando em enfileiramento")},
         0,
         officeOfProtocols,
         {},
         dropProtocols,
         5000},
        {"Sair with the check's worker stuck in a call that never returns: the end waits 10 s, names it and "
         "goes on",
         {login, QStringLiteral("travar checagem"), QStringLiteral("checar emails"), QStringLiteral("aguardar checagem"),
          QStringLiteral("sair")},
         0,
         {QStringLiteral("roteiro: travado em checagem"), QStringLiteral("roteiro: sair")},
         0,
         twoSuspicious,
         {},
         logNamesTheStuckCheck,
         12000,
         "roteiro: sair"},
        {"SIGTERM with the check's worker stuck in a call that never returns",
         {login, QStringLiteral("travar checagem"), QStringLiteral("checar emails")},
         SIGTERM,
         {QStringLiteral("roteiro: travado em checagem")},
         0,
         twoSuspicious,
         {},
         logNamesTheStuckCheck,
         12000},
        {"SIGTERM while the CNPJ look-up waits on a service that never answers",
         cnpjTyped + QStringList{QStringLiteral("pronto")},
         SIGTERM,
         {QStringLiteral("roteiro: clicando em btnReceita")},
         0,
         hangingCnpjService,
         [&] { return cnpjService.HungCount() > 0; },
         {},
         5000},
        {"Sair while the CNPJ look-up waits: the look-up ends as Cancelar ends it, the client being typed "
         "asks to be abandoned (\"Não\") and the program lives on",
         cnpjTyped + QStringList{QStringLiteral("sair"), QStringLiteral("pronto")},
         SIGTERM,
         {QStringLiteral("roteiro: clicando em btnReceita"), QStringLiteral("roteiro: sair")},
         1,
         hangingCnpjService},
        {"after the signals the next start works: login, Cadastros/Sair", {login, QStringLiteral("sair")}, 0,
         {QStringLiteral("roteiro: sair")}},
        {"the main window hidden as a window manager may, no close asked: the program lives on until Sair",
         {login, QStringLiteral("esconder"), QStringLiteral("sair")},
         0,
         {QStringLiteral("roteiro: escondida e mostrada"), QStringLiteral("roteiro: sair")},
         0,
         {},
         {},
         [&] {
             EXPECT_TRUE(LogText(dir).contains(QStringLiteral("A janela principal foi escondida sem ser fechada")));
         }},
        {"SIGTERM at the login", {QStringLiteral("pronto")}, SIGTERM, {}},
        {"the login cancelled", {QStringLiteral("cancelar")}, 0, {QStringLiteral("roteiro: login cancelado")}},
        {"the walk fails on an item that opens nothing and on an error a window shows",
         {login, QStringLiteral("janelas"), QStringLiteral("sair")},
         0,
         {QStringLiteral("roteiro: falha: nenhuma janela: menu TfrmDadosEmpresa"),
          QStringLiteral("roteiro: falha: caixa de erro \"Tarvix: Campo 'DESCRICAO' não encontrado\" em menu TfrmCadFeriado"),
          QStringLiteral("roteiro: aberta menu TfrmCadCliente")},
         0,
         [&] {
             // ADMIN keeps every right but that of the company data, and the holidays lost a
             // column their window shows.
             TOfficeFile office(database);
             office.Exec(QStringLiteral("update USUARIO_MODULO set TUDO = 'N' where USUARIOID = 1 and MODULOID = 8"));
             office.Exec(QStringLiteral("insert into USUARIO_ROTINA (USUARIOID, ROTINAID, STATUS) select 1, ID, 1 "
                                        "from ROTINA where MODULOID = 8 and CTRL_INDEX <> 34"));
             office.Exec(QStringLiteral("alter table FERIADO drop DESCRICAO"));
         }},
    };
    TWholeProgramRun run(dir);
    // TARVIX_WHOLE_PROGRAM_WAY, by hand only: the ways whose name holds it, after a plain first
    // start (to run one way many times, alone or several copies at once).
    const QString only = qEnvironmentVariable("TARVIX_WHOLE_PROGRAM_WAY");
    if (!only.isEmpty() || first > 0)
        run.Run({"first start", {login, QStringLiteral("sair")}, 0, {}});
    for (std::size_t index = first; index < std::min(last, std::size(ways)); ++index) {
        const TWayOut &way = ways[index];
        if (!only.isEmpty() && !QString::fromUtf8(way.name).contains(only))
            continue;
        SCOPED_TRACE(way.name);
        if (way.prepare)
            way.prepare();
        // The way's own end: the end line the log did not hold before it (each is stamped to the
        // millisecond; older log files may be cleared meanwhile, which only removes lines).
        const QStringList endsBefore = EndLines(LogText(dir));
        const QString out = run.Run(way);
        int newEnds = 0;
        for (const QString &line : EndLines(LogText(dir)))
            newEnds += endsBefore.contains(line) ? 0 : 1;
        EXPECT_EQ(newEnds, 1) << qPrintable(LogText(dir));
        if (way.check)
            way.check();
        for (const QString &line : way.said)
            EXPECT_TRUE(out.contains(line)) << qPrintable(line) << "\n" << qPrintable(out);
        for (const char *fault : {"não fechou", "não aberta", "AddressSanitizer", "runtime error:", "LeakSanitizer"})
            EXPECT_FALSE(out.contains(QString::fromUtf8(fault))) << fault << "\n" << qPrintable(out);
        // A walk's faults are those the way expects, no others.
        QStringList faults;
        for (const QString &line : out.split(QLatin1Char('\n')))
            if (line.startsWith(QStringLiteral("roteiro: falha")) && !way.said.contains(line))
                faults << line;
        EXPECT_EQ(faults.join(QLatin1Char('\n')).toStdString(), "") << qPrintable(out);
        EXPECT_EQ(out.count(QStringLiteral("abandonar as alterações")), way.abandonQuestions) << qPrintable(out);
        if (way.signal) {
            EXPECT_FALSE(out.section(QStringLiteral("roteiro: pronto"), 1).contains(QStringLiteral("roteiro: caixa")))
                << "a box after the signal\n" << qPrintable(out);
        }
    }
    // Every end of the program logged its reason (each way's own end is checked above: older
    // log files are cleared as the folder fills, so the whole folder need not hold them all).
    const QString log = LogText(dir);
    EXPECT_FALSE(log.contains(QStringLiteral("sem motivo registrado"))) << qPrintable(log);
    if (only.isEmpty()) {
        if (first == 0) {
            EXPECT_TRUE(log.contains(QStringLiteral("Fim do programa (status 0): a janela principal foi fechada.")));
        }
        EXPECT_TRUE(log.contains(QStringLiteral("Fim do programa (status 0): sinal de encerramento recebido.")));
    }
    // Closed by every run: attached here alone, with the first start's password stored and
    // nothing of the clients typed.
    FbAttachment att;
    att.Connect(database, {QStringLiteral("user_name=SYSDBA")});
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

// Three parts, each a case (a ctest entry) of its own: together the twenty starts took near ten
// minutes on a busy machine.
TEST(WholeProgram, TheFirstStartsWalkTheCloseBoxAndSignalsToAnIdleProgramEndIt)
{
    RunWaysOut(0, 6);
}

TEST(WholeProgram, SignalsAndSairDuringImportsSynchronisationsChecksAndUploadsEndIt)
{
    RunWaysOut(6, 11);
}

TEST(WholeProgram, StuckWorkersLookUpsLoginsAndAFailingWalkEndIt)
{
    RunWaysOut(11, std::size_t(-1));
}

QString ClientName(const QString &database)
{
    return QueryScalar(database, QStringLiteral("select NOME from CLIENTE where ID = 7")).toString().trimmed();
}

// The first start keeps the embedded database in "connection.ini" relative to the program
// folder: a folder copied elsewhere (a new workstation set up from a copy, a backup restored)
// works on its own database, and the original's stays as it was.
TEST(WholeProgram, ACopiedProgramFolderKeepsItsOwnDatabase)
{
    TempDir original;
    PlaceProgram(original);
    const QString login = QStringLiteral("login ADMIN Tarvix#1");
    {
        TWholeProgramRun run(original);
        run.Run({"first start", {login, QStringLiteral("sair")}, 0, {}});
    }
    QFile ini(original.File(QStringLiteral("connection.ini")));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QByteArray settings = ini.readAll();
    EXPECT_TRUE(settings.contains("DATABASENAME=Dados/TARVIX.FDB")) << settings.constData();
    {
        TOfficeFile office(original.File(QStringLiteral("Dados/TARVIX.FDB")));
        office.Exec(QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME, TIPOPESSOA, CNPJ_CPF, IMPORTAR_DADOS) values "
                                   "(7, '00000007', 'PADARIA SÃO JOÃO LTDA', 2, '12345678000195', '1')"));
    }

    TempDir copy;
    PlaceProgram(copy);
    ASSERT_TRUE(QDir(copy.Path()).mkpath(QStringLiteral("Dados")));
    for (const char *file : {"connection.ini", "Dados/TARVIX.FDB"})
        ASSERT_TRUE(QFile::copy(original.File(QString::fromLatin1(file)), copy.File(QString::fromLatin1(file)))) << file;
    TWholeProgramRun run(copy);
    const QString out = run.Run({"the copy: a client changed",
                                 {login, QStringLiteral("abrir TfrmCadCliente"), QStringLiteral("clicar bbtModify"),
                                  QStringLiteral("digitar edNOME MERCEARIA DA CÓPIA"), QStringLiteral("clicar bbtOk"),
                                  QStringLiteral("sair")},
                                 0,
                                 {}});
    EXPECT_TRUE(out.contains(QStringLiteral("roteiro: clicado em bbtOk"))) << qPrintable(out);
    EXPECT_TRUE(ClientName(copy.File(QStringLiteral("Dados/TARVIX.FDB"))).startsWith(QStringLiteral("MERCEARIA DA CÓPIA")))
        << qPrintable(out);
    EXPECT_EQ(ClientName(original.File(QStringLiteral("Dados/TARVIX.FDB"))), QStringLiteral("PADARIA SÃO JOÃO LTDA"));
}

// "TarvixCore --senha-servidor" asks on the terminal: it runs where there is no display.
TEST(WholeProgram, TheServerPasswordCommandRunsWithoutADisplay)
{
    TempDir dir;
    PlaceProgram(dir);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.File(QStringLiteral("config")));
    QProcess program;
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(dir.File(QStringLiteral("TarvixCore")), {QStringLiteral("--senha-servidor")});
    ASSERT_TRUE(program.waitForStarted());
    program.write("Segr3do-do-servidor\n");
    program.closeWriteChannel();
    ASSERT_TRUE(program.waitForFinished(60000));
    const QString out = QString::fromUtf8(program.readAll());
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << qPrintable(out);
    EXPECT_EQ(program.exitCode(), 0) << qPrintable(out);
    EXPECT_TRUE(out.contains(QStringLiteral("Senha do administrador gravada"))) << qPrintable(out);
    QFile ini(dir.File(QStringLiteral("connection.ini")));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QByteArray settings = ini.readAll();
    EXPECT_TRUE(settings.contains("ADMIN_PASSWORD=") && !settings.contains("Segr3do")) << settings.constData();
}

// The program on an office database of a Firebird server, an office of years of history whose
// texts fill their columns. A new client is typed at the full length of its name, the server
// restarts under the open window, and Gravar saves it at the first try; Sair then ends the
// program with status 0, and no box is shown on the way.
class FirebirdServerWholeProgram : public FirebirdServerTest {};

TEST_F(FirebirdServerWholeProgram, TheServerRestartedUnderAClientBeingTypedIsNeverNoticed)
{
    PlaceProgram(dir_);
    const FullLengthOffice office = SeedFullLengthOffice(dbName_, Server().Params());
    const QString name = FullLengthText(QStringLiteral("PADARIA E CONFEITARIA SÃO JOÃO"), int(office.clientName.size()));
    // The office holds clients of its own under similar names: the new one is the one not there before.
    const QString clientsBefore = Scalar(QStringLiteral("select list(ID) from CLIENTE")).toString();
    int restarts = 0;
    TWayOut way{
        "server restarted with a client being typed",
        {QStringLiteral("login ADMIN Tarvix#1"), QStringLiteral("abrir TfrmCadCliente"), QStringLiteral("incluir"),
         QStringLiteral("digitar edTIPOPESSOA 2"), QStringLiteral("digitar edCNPJ_CPF 12345678000195"),
         QStringLiteral("digitar edNOME ") + name, QStringLiteral("esperar reiniciado"), QStringLiteral("clicar bbtOk"),
         QStringLiteral("sair")},
        0,
        {QStringLiteral("roteiro: digitado em edNOME"), QStringLiteral("roteiro: clicado em bbtOk"),
         QStringLiteral("roteiro: sair")},
    };
    // Once the program waits, the server restarts under it.
    way.during = [&](const QString &out) {
        if (restarts > 0 || !out.contains(QStringLiteral("roteiro: esperando reiniciado")))
            return;
        ++restarts;
        Server().ShutDown();
        ASSERT_TRUE(Server().Start()) << Server().Error().toStdString();
        QFile done(dir_.File(QStringLiteral("reiniciado")));
        ASSERT_TRUE(done.open(QIODevice::WriteOnly));
    };
    TWholeProgramRun run(dir_);
    const QString out = run.Run(way);
    EXPECT_EQ(restarts, 1) << qPrintable(out);
    for (const QString &line : way.said)
        EXPECT_TRUE(out.contains(line)) << qPrintable(line) << "\n" << qPrintable(out);
    QStringList faults;
    for (const QString &line : out.split(QLatin1Char('\n')))
        if (line.startsWith(QStringLiteral("roteiro: falha")) || line.startsWith(QStringLiteral("roteiro: caixa")) ||
            line.startsWith(QStringLiteral("roteiro: modal")) || line.startsWith(QStringLiteral("roteiro: não")) ||
            line.startsWith(QStringLiteral("roteiro: sem ")))
            faults << line;
    EXPECT_EQ(faults.join(QLatin1Char('\n')).toStdString(), "") << qPrintable(out);
    EXPECT_EQ(Scalar(QStringLiteral("select list(NOME, '|') from CLIENTE where ID not in (%1)").arg(clientsBefore))
                  .toString()
                  .toStdString(),
              name.toStdString())
        << qPrintable(out);
}

} // namespace
} // namespace tarvix::test
