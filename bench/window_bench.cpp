// Times the windows that show a month of the office or its whole register against the bare read
// of the same rows, on two offices, one of them five times the other:
//   conferencia  "Conferência de Impostos" opened over the month (its grid filled and shown);
//   pesquisa     "Pesquisar e-Protocolos" opened over every protocol (three months, all issued
//                in the period) with the office's portal users;
//   log_dialog   "Log Usuário" opened: its users and the screens of the log listed;
//   log_print    "Log Usuário" printed to the screen: the report's read and the layout of its pages;
//   relacao      "Relação Clientes/Etiquetas" printed to the screen: the whole register's read and
//                the layout of its pages;
//   (each printout also once more on the large office under a watch of the window thread: its
//   longest hold and sleep between two ticks of its events, at most a fifth of a second each)
//   clientes     "Cadastro de Clientes" opened over the whole register.
// Each window at most 3 times its bare read, except a window of few rows (a read under 20 ms),
// held to 60 ms of its own; five times the rows at most 6 times the time, the read's too.
// The bare side runs the statements the window ran (caught by the trace hook on an untimed first
// opening) through the client library's statement, fetching every row and taking every column as
// text. Interleaved pairs (bench/pair_timing.h), the two offices taking turns a pair each per
// round. For each window: the ratio window / bare on the large office (median, min, max), the
// scaling large / small of the window and of the bare read (median, min and max of the rounds'
// ratios; five times the rows) and the engine's own count of its work for each office's read.
// The last line is "windows conferencia=R pesquisa=R ... scale=R read_scale=R" (the worst
// scalings).
// Arguments: the pairs (5), the size of the large office in tax rows of the month (12000) and the
// windows to time, by name (all when none is given); the office then holds that many protocols,
// 20000 * rows / 12000 clients, 900 * rows / 12000 portal users and 100000 * rows / 12000 log
// rows of one day, twenty users' actions drawn at random (seedUserLog). The texts the windows show are near their
// columns' declared lengths (seedOffice), as an office's are.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <malloc.h>
#include <memory>
#include <vector>

#include <QApplication>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include "bench/office_seed.h"
#include "controls/edits/tavin_date.h"
#include "controls/simple/cm_check_box.h"
#include "framework/config/orv_config.h"
#include "framework/data/cm_dataset.h"
#include "framework/data/cm_query.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/data/cm_sql_globals.h"
#include "framework/data/orv_ib_database.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/system/orv_system.h"
#include "forms/reports/userlog/cm_report_user_log.h"
#include "platform/core/background_release.h"
#include "platform/fb/fb_attachment.h"
#include "platform/fb/fb_statement.h"
#include "platform/fb/fb_trace.h"
#include "platform/fb/fb_transaction.h"
#include "platform/data/large_pages.h"
#include "platform/report/quickrep.h"
#include "registry/clients/client_report.h"
#include "registry/clients/frm_cad_cliente.h"
#include "registry/core/dm_common.h"
#include "registry/core/dm_tarvix.h"
#include "taxes/reports/rpt_rastreador_impostos.h"
#include "taxes/search/frm_pesquisa_protocolo.h"

#include "bench/figure_bounds.h"
#include "pair_timing.h"
#include "tests/support/window_thread_watch.h"

using namespace tarvix;
using namespace tarvix::bench;

namespace {

constexpr int kYear = 2030;
constexpr int kMonth = 6;
// Below this a window's read is not an office's rows (ms; see the bound at the end of a window's run).
constexpr double kFewRowsMs = 20;
const QDate kLogDay(kYear, kMonth, 9);

// The character length `table`.`column` is declared with.
int declaredLength(FbTransaction &tr, const QString &table, const QString &column)
{
    FbStatement st(&tr);
    st.Prepare(QStringLiteral("select F.RDB$CHARACTER_LENGTH from RDB$RELATION_FIELDS RF join RDB$FIELDS F on "
                              "F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE where RF.RDB$RELATION_NAME = ? and "
                              "RF.RDB$FIELD_NAME = ?"));
    st.SetString(0, table);
    st.SetString(1, column);
    st.Execute();
    const int length = st.Fetch() ? int(st.AsInt64(0)) : 0;
    st.Close();
    if (length <= 0) {
        std::fprintf(stderr, "%s.%s has no declared length\n", qPrintable(table), qPrintable(column));
        std::exit(1);
    }
    return length;
}

// Each text column listed of `table` filled to two characters short of its declared length: its
// value, then words (accented, as an office's texts are) up to that length, so that rows keep
// their own beginnings.
void fillTexts(FbTransaction &tr, const QString &table, const QStringList &columns, const QString &words)
{
    QStringList sets;
    for (const QString &column : columns)
        sets << QStringLiteral("%1 = rpad(coalesce(%1, '') || ' ', %2, '%3')")
                    .arg(column)
                    .arg(std::max(1, declaredLength(tr, table, column) - 2))
                    .arg(words);
    ExecSql(tr, QStringLiteral("update %1 set %2").arg(table, sets.join(QStringLiteral(", "))));
}

constexpr int kLogUsers = 20;

// The log of an office's day: `rows` actions of the users `users` drawn at random (so their
// actions interleave as they do in an office), on twenty of the program's screens, from eight to
// six; each entry a change of fields whose values differ from row to row (codes, names, amounts,
// dates, addresses), 200 to 2,048 characters long. Rows are written once, with their final
// values (the stamping trigger off meanwhile), as the program writes them: no later update leaves
// old keys behind in the log's indexes.
void seedUserLog(FbAttachment *a, int rows, const QList<int> &users)
{
    const auto ddl = [a](const QString &sql) {
        FbTransaction tr(a);
        tr.SetParams({QStringLiteral("write"), QStringLiteral("concurrency")});
        tr.Start();
        ExecSql(tr, sql);
        tr.Commit();
    };
    ddl(QStringLiteral("alter trigger TG_USUARIO_LOG inactive"));
    QStringList userCases;
    for (int u = 0; u < users.size(); ++u)
        userCases << QStringLiteral("%1, %2").arg(u).arg(users[u]);
    const QString screens = QStringLiteral(
        "0, 'Cadastro de Clientes', 1, 'Impostos Manuais', 2, 'Geração de e-Protocolos', 3, 'Conferência de Impostos', "
        "4, 'Pesquisar e-Protocolos', 5, 'Cadastro de Funcionários', 6, 'Apontamento Folha', 7, 'Central Upload', "
        "8, 'Feriados', 9, 'Cadastro de Processos', 10, 'Andamento de Processos', 11, 'Relação Clientes', "
        "12, 'Importação de Movimento', 13, 'Exportar Cadastro', 14, 'Exportar Movimento', 15, 'Usuários do Portal', "
        "16, 'Tipos de Processo', 17, 'Autorizar Impostos Importados', 18, 'Log Usuário', 19, 'Configurações'");
    const QString firstNames = QStringLiteral(
        "0, 'JOÃO', 1, 'MARIA', 2, 'JOSÉ', 3, 'ANA', 4, 'ANTÔNIO', 5, 'FRANCISCA', 6, 'CARLOS', 7, 'ADRIANA', 8, 'PAULO', "
        "9, 'JULIANA', 10, 'PEDRO', 11, 'MÁRCIA', 12, 'LUCAS', 13, 'FERNANDA', 14, 'LUÍS', 15, 'PATRÍCIA'");
    const QString lastNames = QStringLiteral(
        "0, 'SILVA', 1, 'SANTOS', 2, 'OLIVEIRA', 3, 'SOUZA', 4, 'RODRIGUES', 5, 'FERREIRA', 6, 'ALVES', 7, 'PEREIRA', "
        "8, 'LIMA', 9, 'GOMES', 10, 'RIBEIRO', 11, 'CARVALHO', 12, 'CONCEIÇÃO', 13, 'ARAÚJO', 14, 'MELO', 15, 'BARBOSA'");
    const QString trades = QStringLiteral(
        "0, 'PANIFICADORA', 1, 'COMÉRCIO DE MÓVEIS', 2, 'TRANSPORTES', 3, 'AUTO PEÇAS', 4, 'FARMÁCIA', 5, 'CONSTRUTORA', "
        "6, 'RESTAURANTE', 7, 'MATERIAIS ELÉTRICOS'");
    FbTransaction tr(a);
    tr.SetParams({QStringLiteral("write"), QStringLiteral("concurrency")});
    tr.Start();
    ExecSql(tr, QStringLiteral(
        "execute block as "
        "declare i integer = 0; declare s bigint = 20301; declare u integer; declare n integer; declare k integer; "
        "declare f integer; declare t varchar(2200); "
        "begin while (i < %1) do begin "
        "  s = mod(s * 1103515245 + 12345, 2147483648); u = mod(s / 65536, %2); "
        "  s = mod(s * 1103515245 + 12345, 2147483648); n = 200 + mod(s / 16, 1849); "
        "  s = mod(s * 1103515245 + 12345, 2147483648); f = mod(s / 65536, 20); "
        "  t = ''; k = 0; "
        "  while (char_length(t) < n) do begin "
        "    s = mod(s * 1103515245 + 12345, 2147483648); "
        "    t = t || case mod(k, 6) "
        "      when 0 then 'CLIENTE: ' || (1000 + mod(s, 89000)) || ' ' || decode(mod(s / 89000, 8), %5) || ' ' || "
        "                  decode(mod(s / 7, 16), %7) || ' LTDA|' "
        "      when 1 then 'VALOR: ' || (mod(s, 98765) + 10) || ',' || lpad(mod(s / 98765, 100), 2, '0') || ' > ' || "
        "                  (mod(s / 3, 87654) + 10) || ',' || lpad(mod(s / 7, 100), 2, '0') || '|' "
        "      when 2 then 'RESPONSAVEL: ' || decode(mod(s, 16), %6) || ' ' || decode(mod(s / 16, 16), %7) || ' ' || "
        "                  decode(mod(s / 256, 16), %7) || '|' "
        "      when 3 then 'VENCIMENTO: ' || lpad(1 + mod(s, 28), 2, '0') || '/' || lpad(1 + mod(s / 28, 12), 2, '0') || "
        "                  '/2030 > ' || lpad(1 + mod(s / 336, 28), 2, '0') || '/' || lpad(1 + mod(s / 9408, 12), 2, '0') || '/2030|' "
        "      when 4 then 'ENDERECO: RUA ' || decode(mod(s, 16), %7) || ', ' || (1 + mod(s / 16, 4999)) || ' > AVENIDA ' || "
        "                  decode(mod(s / 80000, 16), %6) || ' ' || decode(mod(s / 7, 16), %7) || ', ' || (1 + mod(s / 3, 9999)) || '|' "
        "      else 'CODIGO: ' || lpad(mod(s, 999999), 6, '0') || '-' || mod(s / 999999, 10) || ' IMPOSTO ' || (100 + mod(s / 13, 900)) || "
        "           ' COMPETENCIA ' || lpad(1 + mod(s / 17, 12), 2, '0') || '/2030|' end; "
        "    k = k + 1; "
        "  end "
        "  insert into USUARIO_LOG (ID, USUARIOID, MODULOID, FORMNAME, TELA, LOG, TABLEID, DATA, HORA, LOG_TOKEN) values ("
        "    gen_id(GEN_USUARIO_LOG_ID, 1), decode(:u, %3), 8, 'frm' || replace(decode(:f, %4), ' ', ''), decode(:f, %4), substring(:t from 1 for :n), "
        "    1 + mod(:s / 5, 50000), '%8', dateadd((cast(:i as bigint) * 36000 / %1) second to time '08:00:00'), "
        "    '{00000000-0000-0000-0000-000000000000}'); "
        "  i = i + 1; "
        "end end")
                    .arg(rows)
                    .arg(users.size())
                    .arg(userCases.join(QStringLiteral(", ")), screens, trades, firstNames, lastNames,
                         kLogDay.toString(Qt::ISODate)));
    tr.Commit();
    ddl(QStringLiteral("alter trigger TG_USUARIO_LOG active"));
}

// `taxRows` / 10 clients with ten taxes each, configured and authorised in the month, each tax in
// a protocol issued today; the rest of the register's clients without taxes; portal users with a
// cellphone spread over the clients; a day of the user action log of twenty users whose actions
// interleave. The texts the windows show are as an office's are, near their columns' declared
// lengths: the clients' names and addresses, the portal users' logins and e-mails, the taxes'
// notes, the users' logins, names and e-mails; the log's entries are as an office's day writes them
// (seedUserLog).
void seedOffice(const QString &path, int taxRows, int admin)
{
    const int taxed = taxRows / 10;
    const int clients = int(qint64(taxRows) * 20000 / 12000);
    const int users = int(qint64(taxRows) * 900 / 12000);
    const int logRows = int(qint64(taxRows) * 100000 / 12000);
    const std::unique_ptr<FbAttachment> a = AttachOffice(path);
    FbTransaction tr(a.get());
    tr.SetParams({QStringLiteral("write"), QStringLiteral("concurrency")});
    tr.Start();
    SeedClients(tr, kMonth, clients, taxed);
    ExecSql(tr, QStringLiteral("update TARVIX_USUARIO set SMS_TEL_1 = '987654321' where ID <= %1").arg(users));
    ExecSql(tr, QStringLiteral("delete from TARVIX_USUARIO where ID > %1").arg(users));
    ExecSql(tr, QStringLiteral("update TARVIX_USUARIO set CLIENTEID = mod(ID * 7, %1) + 1").arg(taxed));
    ExecSql(tr, QStringLiteral("insert into PROTOCOLO (ID, IDMD5, MESREFERENCIA, ANOREFERENCIA, TIPO, EMISSAO, USUARIOID, "
                            "CLIENTEID, TUDO, ASSINADO) select ID, 'md5', %1, %2, 1, current_date, %3, CLIENTEID, 'N', "
                            "'0' from CLIENTE_IMPOSTO")
                 .arg(kMonth)
                 .arg(kYear)
                 .arg(admin));
    ExecSql(tr, QStringLiteral("insert into IMPOSTO_DISPONIVEL (CLIENTEID, IMPOSTOID, MESREFERENCIA, ANOREFERENCIA, VALOR, "
                            "VENCIMENTO, AUTORIZADO, ORIGEM, USUARIOID, OBS, PROTOCOLOID) select CLIENTEID, IMPOSTOID, "
                            "%1, %2, 1234.56, '%2-%3-20', '1', 'I', %4, 'Importado', ID from CLIENTE_IMPOSTO")
                 .arg(kMonth)
                 .arg(kYear)
                 .arg(kMonth + 1)
                 .arg(admin));
    fillTexts(tr, QStringLiteral("CLIENTE"),
              {QStringLiteral("NOME"), QStringLiteral("FANTASIA"), QStringLiteral("RESP"), QStringLiteral("ENDERECO"),
               QStringLiteral("COMPLEMENTO"), QStringLiteral("BAIRRO"), QStringLiteral("CIDADE")},
              QStringLiteral("PANIFICAÇÃO E CONFEITARIA SÃO JOÃO "));
    fillTexts(tr, QStringLiteral("TARVIX_USUARIO"), {QStringLiteral("USUARIO"), QStringLiteral("EMAIL")},
              QStringLiteral("joao.conceicao.financeiro."));
    fillTexts(tr, QStringLiteral("IMPOSTO_DISPONIVEL"), {QStringLiteral("OBS")},
              QStringLiteral("Guia conferida pelo departamento fiscal, vencimento prorrogado. "));
    // The office's users of the log: ADMIN and nineteen more, each with a login, a name and an
    // e-mail that fill their columns.
    QList<int> logUsers{admin};
    for (int u = 1; u < kLogUsers; ++u) {
        logUsers << 900 + u;
        ExecSql(tr, QStringLiteral("insert into USUARIO (ID, USUARIO, PRIMEIRO_NOME, ULTIMO_NOME, SUPERVISOR, SUPERVISORID) "
                                "values (%1, 'USUARIO%2', 'Usuário%2', 'Conceição', 'F', %3)")
                     .arg(900 + u)
                     .arg(u)
                     .arg(admin));
        ExecSql(tr, QStringLiteral("insert into USUARIO_MODULO (USUARIOID, MODULOID) values (%1, 8)").arg(900 + u));
    }
    ExecSql(tr, QStringLiteral("update USUARIO set EMAIL = 'usuario' || ID || '@' where EMAIL is null"));
    fillTexts(tr, QStringLiteral("USUARIO"), {QStringLiteral("PRIMEIRO_NOME"), QStringLiteral("ULTIMO_NOME")},
              QStringLiteral("Conceição "));
    fillTexts(tr, QStringLiteral("USUARIO"), {QStringLiteral("EMAIL")}, QStringLiteral("escritorio.contabil.sao.joao."));
    tr.Commit();
    seedUserLog(a.get(), logRows, logUsers);
}

// The statements a window ran, with the texts of their parameters.
struct Traced {
    QString sql;
    QStringList params;
};

std::vector<Traced> traceOf(const std::function<void()> &open)
{
    std::vector<Traced> out;
    SetFbTraceHook([&out](const QString &sql, const QStringList &params) {
        if (sql.trimmed().startsWith(QStringLiteral("select"), Qt::CaseInsensitive))
            out.push_back({sql, params});
    });
    open();
    SetFbTraceHook({});
    return out;
}

// The bare read: each statement prepared, its parameters bound to the values the window gave
// them (as the trace wrote them: "NAME = text"), every row fetched and every column taken as
// text.
qint64 gBareRows = 0; // the rows of the last bare read

qint64 bareRead(FbAttachment *a, const std::vector<Traced> &statements)
{
    gBareRows = 0;
    Stopwatch watch;
    FbTransaction tr(a);
    tr.SetParams({QStringLiteral("read"), QStringLiteral("read_committed"), QStringLiteral("rec_version")});
    tr.Start();
    qint64 chars = 0;
    for (const Traced &t : statements) {
        FbStatement st(&tr);
        st.Prepare(t.sql);
        for (int i = 0; i < t.params.size(); ++i) {
            const QString value = t.params[i].section(QStringLiteral(" = "), 1);
            if (value == QLatin1String("NULL"))
                st.SetNull(i);
            else
                st.SetString(i, value);
        }
        st.Execute();
        const int columns = st.ColumnCount();
        while (st.Fetch() && ++gBareRows)
            for (int c = 0; c < columns; ++c)
                if (!st.IsNull(c))
                    chars += st.AsString(c).size();
    }
    tr.Commit();
    const qint64 ns = watch.nsecsElapsed();
    if (chars < 0)
        std::printf("?");
    return ns;
}

// The engine's own count of its work on the attachment so far: records read (in stored order
// and through an index) and pages fetched from its cache. Counts that the machine's load does
// not move.
struct EngineWork {
    qint64 records = 0;
    qint64 fetches = 0;
};

EngineWork engineWork(FbAttachment *a)
{
    FbTransaction tr(a);
    tr.SetParams({QStringLiteral("read"), QStringLiteral("read_committed"), QStringLiteral("rec_version")});
    tr.Start();
    FbStatement st(&tr);
    st.Prepare(QStringLiteral("select R.MON$RECORD_SEQ_READS + R.MON$RECORD_IDX_READS, I.MON$PAGE_FETCHES "
                              "from MON$ATTACHMENTS A join MON$RECORD_STATS R on R.MON$STAT_ID = A.MON$STAT_ID "
                              "join MON$IO_STATS I on I.MON$STAT_ID = A.MON$STAT_ID "
                              "where A.MON$ATTACHMENT_ID = current_connection"));
    st.Execute();
    EngineWork w;
    if (st.Fetch())
        w = {st.AsInt64(0), st.AsInt64(1)};
    st.Close();
    tr.Commit();
    return w;
}

// The engine's work for one bare read of `statements` (less the look-ups of the counters).
EngineWork bareReadWork(FbAttachment *a, const std::vector<Traced> &statements)
{
    const EngineWork before = engineWork(a);
    const EngineWork idle = engineWork(a);
    bareRead(a, statements);
    const EngineWork after = engineWork(a);
    const qint64 lookupRecords = idle.records - before.records, lookupFetches = idle.fetches - before.fetches;
    return {after.records - idle.records - lookupRecords, after.fetches - idle.fetches - lookupFetches};
}

// Median, min and max of `v`.
struct Spread {
    double median = 0, min = 0, max = 0;
};

Spread spreadOf(std::vector<double> v)
{
    if (v.empty())
        return {};
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v.front(), v.back()};
}

struct Office {
    QString path;
    int taxRows = 0;
};

struct Window {
    const char *name;
    std::function<void()> open; // the window's path, start to rows shown (or pages laid out)
    // A printout, whose path runs from a click: the window thread is never held over a fifth of a
    // second in it (its read behind a box, its layout in slices).
    bool printout = false;
};

// The printout's pages as the preview keeps them, held past the report's own forms and data set
// while the memory they take is read.
bool gKeepPages = false;
std::shared_ptr<const TQRPreparedReport> gKeptPages;

// A figure of /proc/self/status in megabytes ("VmRSS", "VmHWM"); -1 where the system has none.
double StatusMb(const char *name)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(name) + ':';
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

// The resident growth of one printout on the office in use: "pages", what its prepared pages hold
// once its forms and data set are gone (what the preview keeps), and "peak", the most the process
// held above where it started while the printout was read and laid out.
struct PrintMemory {
    double pages = -1, peak = -1;
    double held = 0;     // what the pages count of their own buffers
    double largePages = 0; // the data sets' large pages not given back
};
PrintMemory MeasurePrintMemory(const std::function<void()> &open)
{
    // The records of the openings before, freed on the releasing worker, are gone before the start.
    WaitForBackgroundReleases();
    malloc_trim(0);
    const double start = StatusMb("VmRSS");
    { // the peak counted from here (Linux: "5" resets VmHWM)
        QFile refs(QStringLiteral("/proc/self/clear_refs"));
        if (refs.open(QIODevice::WriteOnly))
            refs.write("5");
    }
    gKeepPages = true;
    open();
    gKeepPages = false;
    // So are this opening's: what stays is the pages'.
    WaitForBackgroundReleases();
    PrintMemory memory;
    memory.peak = StatusMb("VmHWM") - start;
    malloc_trim(0);
    memory.pages = StatusMb("VmRSS") - start;
    if (gKeptPages)
        for (const TQRPreparedPage &page : gKeptPages->Pages)
            memory.held += double(page.Items.HeldBytes()) / (1024.0 * 1024.0);
    memory.largePages = double(LargePageBytesHeld()) / (1024.0 * 1024.0);
    gKeptPages.reset();
    malloc_trim(0);
    return memory;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int pairs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const int rows = argc > 2 ? std::max(100, atoi(argv[2])) : 12000;
    QTemporaryDir dir;
    if (!dir.isValid()) {
        fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    const Office small{dir.filePath(QStringLiteral("small.fdb")), rows / 5};
    const Office large{dir.filePath(QStringLiteral("large.fdb")), rows};
    CreateOfficeDatabase(small.path);
    const int admin = AdminUserId(small.path);
    QFile::copy(small.path, large.path);
    seedOffice(small.path, small.taxRows, admin);
    seedOffice(large.path, large.taxRows, admin);

    auto *module = OfficeModule(dir.path(), small.path, admin);
    // The registry's shared modules, made as the program's start makes them.
    auto *common = TClsDataModule::Create<TdmCommon>(nullptr);
    auto *tarvix = TClsDataModule::Create<TdmTarvix>(nullptr);
    const std::unique_ptr<FbAttachment> keepSmall = AttachOffice(small.path), keepLarge = AttachOffice(large.path);
    const auto use = [&](const Office &office) {
        module->dbMain()->Close();
        module->dbMain()->SetDatabaseName(office.path);
        module->dbMain()->Open();
        module->SetParamFor(QStringLiteral("DATA_REFERENCIA"), QDate(kYear, kMonth, 1).toString(QStringLiteral("dd/MM/yyyy")),
                            QStringLiteral("ADMIN"), QStringLiteral("8"));
    };
    const std::vector<Window> windows{
        {"conferencia",
         [] {
             TFormPtr<TfrmSelImpostoRastreadorNovo> form(CreateForm<TfrmSelImpostoRastreadorNovo>(nullptr));
             form->show();
             QApplication::processEvents();
             form->Close();
         }},
        {"pesquisa",
         [] {
             TFormPtr<TfrmPesquisaProtocolo> form(CreateForm<TfrmPesquisaProtocolo>(nullptr));
             form->Show();
             QApplication::processEvents();
             form->Close();
         }},
        {"log_dialog",
         [] {
             TFormPtr<TClsReportUserLog> dialog(CreateForm<TClsReportUserLog>(nullptr));
             dialog->show();
             QApplication::processEvents();
             dialog->Close();
         }},
        {"log_print",
         [] {
             TFormPtr<TClsReportUserLog> dialog(CreateForm<TClsReportUserLog>(nullptr));
             dialog->show();
             dialog->CmTavinDate1->SetDate(kLogDay);
             dialog->CmTavinDate2->SetDate(kLogDay);
             TFormPtr<TClsReportFormLogUser> report(CreateForm<TClsReportFormLogUser>(dialog.get()));
             report->PrepareReport();
             report->QuickRep->Prepare();
             if (gKeepPages)
                 gKeptPages = report->QuickRep->Prepared();
         },
         true},
        {"relacao",
         [] {
             // as "Imprimir (Vídeo)" does before the preview shows
             TFormPtr<TfrmSelCliente> dialog(CreateForm<TfrmSelCliente>(nullptr));
             dialog->show();
             dialog->chbDesativados->setChecked(true);
             TFormPtr<TfrmRptCliente> report(CreateForm<TfrmRptCliente>(dialog.get()));
             report->SetMasterDataSet(dialog->MasterDataSet());
             dialog->MainQuery->Close();
             dialog->MainQuery->SetSQL(dialog->QueryText());
             if (!dialog->Transaction->InTransaction())
                 dialog->Transaction->StartTransaction();
             dialog->MainQuery->Open();
             report->PrepareReport();
             report->QuickRep->Prepare();
             dialog->MainQuery->Close();
         },
         true},
        {"clientes",
         [] {
             TFormPtr<TfrmCadCliente> form(CreateForm<TfrmCadCliente>(nullptr));
             form->Show();
             QApplication::processEvents();
             form->Close();
         }},
    };
    QStringList chosen;
    for (int i = 3; i < argc; ++i)
        chosen << QString::fromLocal8Bit(argv[i]);

    double worstScale = 0, worstReadScale = 0;
    QStringList last;
    // Each window at most 3 times its bare read; five times the rows at most 6 times the time, the
    // read's too.
    FigureBounds bounds;
    for (const Window &w : windows) {
        if (!chosen.isEmpty() && !chosen.contains(QString::fromLatin1(w.name)))
            continue;
        use(small);
        const std::vector<Traced> smallSql = traceOf(w.open);
        use(large);
        const std::vector<Traced> largeSql = traceOf(w.open);
        if (const QString fifo = qEnvironmentVariable("TARVIX_PERF_CTL"); !fifo.isEmpty()) {
            // For a profiler started disabled (perf record --control=fifo:FIFO -D -1): only
            // the window's openings on the large office are recorded.
            const auto tell = [&fifo](const char *command) {
                QFile control(fifo);
                if (control.open(QIODevice::WriteOnly))
                    control.write(command);
            };
            tell("enable\n");
            for (int i = 0; i < pairs; ++i)
                w.open();
            tell("disable\n");
            continue;
        }
        const auto timed = [&w] {
            Stopwatch watch;
            w.open();
            return watch.nsecsElapsed();
        };
        // The two offices take turns, a pair on each per round (which goes first alternating), so
        // that the scaling compares times taken in the same minutes of the machine's load; after
        // each change of office one untimed opening, as the window's statements are prepared on
        // the new attachment.
        PairTimes s, l;
        std::vector<double> roundScale, roundReadScale;
        for (int i = 0; i < pairs; ++i) {
            for (int k = 0; k < 2; ++k) {
                const bool isSmall = (k == 0) == (i % 2 == 0);
                use(isSmall ? small : large);
                w.open();
                AddPair(isSmall ? s : l, i, RatioKind::Time, [&](int) { return timed(); },
                        [&](int) { return bareRead(isSmall ? keepSmall.get() : keepLarge.get(), isSmall ? smallSql : largeSql); });
            }
            roundScale.push_back(double(l.subject.back()) / double(s.subject.back()));
            roundReadScale.push_back(double(l.bare.back()) / double(s.bare.back()));
        }
        std::printf("%s: %d tax rows against %d\n", w.name, large.taxRows, small.taxRows);
        bareRead(keepLarge.get(), largeSql);
        const qint64 largeRows = gBareRows;
        bareRead(keepSmall.get(), smallSql);
        std::printf("%-11s %zu statements, %lld rows (small office: %zu, %lld rows)\n", "read", largeSql.size(),
                    largeRows, smallSql.size(), gBareRows);
        const EngineWork smallWork = bareReadWork(keepSmall.get(), smallSql);
        const EngineWork largeWork = bareReadWork(keepLarge.get(), largeSql);
        std::printf("%-11s records read %lld against %lld (x%.2f), pages fetched %lld against %lld (x%.2f)\n", "engine",
                    largeWork.records, smallWork.records, double(largeWork.records) / double(qMax<qint64>(1, smallWork.records)),
                    largeWork.fetches, smallWork.fetches, double(largeWork.fetches) / double(qMax<qint64>(1, smallWork.fetches)));
        ReportPairs("small", s);
        ReportPairs("large", l);
        const Spread sw = spreadOf(std::vector<double>(s.subject.begin(), s.subject.end()));
        const Spread lw = spreadOf(std::vector<double>(l.subject.begin(), l.subject.end()));
        const Spread sb = spreadOf(std::vector<double>(s.bare.begin(), s.bare.end()));
        const Spread lb = spreadOf(std::vector<double>(l.bare.begin(), l.bare.end()));
        std::printf("%-11s window %.0f ms (%.0f-%.0f) and %.0f ms (%.0f-%.0f); bare read %.0f ms (%.0f-%.0f) and %.0f ms "
                    "(%.0f-%.0f), small and large office\n",
                    "times", sw.median / 1e6, sw.min / 1e6, sw.max / 1e6, lw.median / 1e6, lw.min / 1e6, lw.max / 1e6,
                    sb.median / 1e6, sb.min / 1e6, sb.max / 1e6, lb.median / 1e6, lb.min / 1e6, lb.max / 1e6);
        const Spread ws = spreadOf(roundScale), rs = spreadOf(roundReadScale);
        const double scale = ws.median;
        const double readScale = rs.median;
        std::printf("%-11s window x%.2f (%.2f-%.2f), bare read x%.2f (%.2f-%.2f) for five times the rows (median of the "
                    "rounds' ratios); medians' ratio window x%.2f, bare read x%.2f\n",
                    "scale", ws.median, ws.min, ws.max, rs.median, rs.min, rs.max,
                    double(l.medianSubject()) / double(s.medianSubject()), double(l.medianBare()) / double(s.medianBare()));
        if (w.printout) {
            // The window thread's longest span between two ticks of its events (10 ms apart, in
            // whatever loop runs them) on the large office, untimed: its own processor time and
            // the time it slept in a wait.
            use(large);
            tarvix::test::WindowThreadWatch watch;
            watch.Start();
            w.open();
            watch.Stop();
            std::printf("%-11s window thread held at most %lld ms (asleep %lld ms) over %d ticks\n", "hold",
                        static_cast<long long>(watch.longestHoldMs), static_cast<long long>(watch.longestAsleepMs),
                        watch.ticks);
            bounds.AtMost(std::string(w.name) + "_hold_ms", double(watch.longestHoldMs), double(watch.kBoundMs));
            bounds.AtMost(std::string(w.name) + "_asleep_ms", double(watch.longestAsleepMs), double(watch.kBoundMs));
        }
        // A window of few rows (its statements read in under kFewRowsMs on the large office) is
        // judged by its own time on the large office, at most three times that: what the user
        // waits for there is the window's making and first paint, and a ratio to a read of a
        // few milliseconds would only measure the widgets. The others keep the ratio.
        if (lb.median / 1e6 < kFewRowsMs)
            bounds.AtMost(std::string(w.name) + "_ms", lw.median / 1e6, 3 * kFewRowsMs);
        else
            bounds.AtMost(w.name, l.median(), 3);
        if (std::string(w.name) == "log_print") {
            // Untimed: the preview's pages of the large office's day, at most 300 MB.
            use(large);
            const PrintMemory memory = MeasurePrintMemory(w.open);
            std::printf("%-11s pages %.0f MB kept (their buffers %.0f MB; data sets' large pages held %.0f MB), %.0f MB "
                        "at the peak of the printout (large office)\n",
                        "memory", memory.pages, memory.held, memory.largePages, memory.peak);
            if (memory.pages >= 0)
                bounds.AtMost("log_print_pages_mb", memory.pages, 300);
            else
                bounds.Missing("log_print_pages_mb");
        }
        bounds.AtMost(std::string(w.name) + "_scale", scale, 6);
        bounds.AtMost(std::string(w.name) + "_read_scale", readScale, 6);
        worstScale = std::max(worstScale, scale);
        worstReadScale = std::max(worstReadScale, readScale);
        last << QStringLiteral("%1=%2").arg(QString::fromLatin1(w.name)).arg(l.median(), 0, 'f', 2);
        std::fflush(stdout);
    }
    std::printf("windows %s scale=%.2f read_scale=%.2f\n", qPrintable(last.join(QLatin1Char(' '))), worstScale,
                worstReadScale);
    module->dbMain()->Close();
    keepSmall->Disconnect();
    keepLarge->Disconnect();
    tarvix->Free();
    common->Free();
    module->Free();
    return bounds.Finish();
}
