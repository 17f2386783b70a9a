// Times the office's monthly runs over an office database built by the program's scripts,
// each against a bare path that does the same work with the client's object interface
// (statements prepared once, one transaction), in interleaved pairs (median, min and max of the
// pairs, the processor-time ratio beside the wall-clock one):
//   movement    the movement import run (10 taxes per client), program rate over bare rate
//   resave0/12  the same month imported again, with no history and with 12 months of it; the
//               bare side does the program's work on the same rows (per client one look-up
//               over the same index, then one update by ID per row)
//   movement_window, resave_window
//               the movement run and the re-save (no history) as their window runs them: the
//               window's log and run panel attached and shown (offscreen unless a display is
//               set), against the same bare paths
//   generation  the month's e-Protocol candidate load and generation
//   scale       the worst per-client (per-row) time at 5,000 over that at 500 (movement,
//               resave0, resave12, generation, the dBASE client import, the export)
//   dbf         the client import from a dBASE table against a dBASE read plus bare inserts of
//               the same rows (bench/dbf_import_bench.cpp), program rate over bare rate
// After each pair's deletes the tables are read once, untimed. The register export (on the
// benchmark's office and on one stored against ID order: export is the worse of the two), the
// e-Protocol window's tree load and the data set figures come from the sibling benchmarks, run
// from this program's folder when they are there. The last line lists every figure:
// "ratios movement=R resave0=R resave12=R generation=R export=R dbf=R read=R read_cached=R
// read_cached_repeat=R insert=R scale=R export_unordered=R tree_cpu_ms=N tree_history=R
// movement_window=R resave_window=R".
// Arguments: the client count of the main figures (2000) and the pairs per figure (5).
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include <QApplication>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "bench/dbf_import_bench.h"
#include "bench/figure_bounds.h"
#include "bench/office_database.h"
#include "framework/config/orv_config.h"
#include "framework/data/cm_sql_globals.h"
#include "framework/data/orv_ib_database.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/data/transaction_params.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/schema/orv_db_version.h"
#include "framework/system/orv_system.h"
#include "importers/core/family/importer_family.h"
#include "importers/windows/import_run_panel.h"
#include "platform/fb/fb_attachment.h"
#include "platform/fb/fb_statement.h"
#include "platform/fb/fb_transaction.h"
#include "taxes/eprotocol/dm_protocolo.h"
#include "taxes/eprotocol/protocol_candidates.h"

#include "pair_timing.h"

using namespace tarvix;
using namespace tarvix::bench;

namespace {

constexpr int kMaxClients = 5000;
constexpr int kTaxes = 10;
constexpr int kMonth = 6;
QList<int> gTaxIds; // ten taxes due in the month

Currency figure(int client, int tax, int round) { return Currency::FromRaw(qint64(client) * 100 + tax * 7 + round); }
QDate due(int year) { return QDate(year, kMonth, 1).addMonths(1).addDays(19); }

class TImportadorBench : public TImportador {
public:
    using TImportador::TImportador;
    int Round = 0;

protected:
    std::vector<TClienteOrigem> LeClientes() override { return {}; }
    bool LeImposto(const TInfoImportMov &info, const TClienteMovimento &cliente, const TImpostoCliente &imposto,
                   TMovimentoImposto &m) override
    {
        m.VENCIMENTO = due(info.Ano);
        m.PERIODO_APURACAO = QDate(info.Ano, info.Mes, 1).addMonths(1).addDays(-1);
        m.VALOR = figure(cliente.ID, imposto.IMPOSTOID, Round);
        m.BASE_CALCULO = figure(cliente.ID, imposto.IMPOSTOID, Round) * 10;
        m.OBS = QStringLiteral("Importado do cliente %1").arg(cliente.CODIGO);
        return true;
    }
};

struct Office {
    QString path;
    TClsDBDataModule *module = nullptr;
    TOrvIBDatabase *db() const { return module->dbMain(); }
};

void exec(FbTransaction &tr, const QString &sql)
{
    FbStatement st(&tr);
    st.Prepare(sql);
    st.Execute();
}

void execCommitted(Office &office, const QString &sql)
{
    TOrvIBTransaction tr;
    tr.SetDefaultDatabase(office.db());
    tr.SetParams(ReadCommittedParams());
    tr.StartTransaction();
    exec(tr.Handle(), sql);
    tr.Commit();
}

void build(Office &office, const QString &folder)
{
    office.path = QDir(folder).filePath(QStringLiteral("office.fdb"));
    CreateOfficeDatabase(office.path);

    TOrvSystem::SetProgramFilePathForTesting(QDir(folder).filePath(QStringLiteral("TarvixCore")));
    TOrvConfigSingleton::Reset();
    TOrvConfigSingleton::RegisterConfigClass<TOrvConfigTarvix>();
    TOrvConfigTarvixSingleton::GetInstance()->GetAdminPassword()->SetValue(QStringLiteral("masterkey"));
    TOrvConfigTarvixSingleton::GetInstance()->GetDatabaseName()->SetValue(office.path);
    office.module = TClsDataModule::Create<TClsDBDataModule>(nullptr);
    office.db()->SetDatabaseName(office.path);
    office.db()->Open();

    TOrvIBTransaction tr;
    tr.SetDefaultDatabase(office.db());
    tr.SetParams(ReadCommittedParams());
    tr.StartTransaction();
    FbStatement st(&tr.Handle());
    st.Prepare(QStringLiteral("select ID from USUARIO where upper(USUARIO) = 'ADMIN'"));
    st.Execute();
    st.Fetch();
    TCmSQLGlobals *g = office.module->CmSQLGlobals();
    g->SetUsuario(QStringLiteral("ADMIN"));
    g->SetUsuarioID(int(st.AsInt64(0)));
    g->SetModuloID(8);
    g->SetModulo(QStringLiteral("8"));
    st.Close();
    st.Prepare(QStringLiteral("select first %1 ID from IMPOSTO where MES%2 = '1' order by ID").arg(kTaxes).arg(kMonth));
    st.Execute();
    while (st.Fetch())
        gTaxIds << int(st.AsInt64(0));

    tr.Commit();
}

// The office holds clients 1..gClients (the movement run takes every client of the office), each
// with the ten taxes, one portal user and, once the history is on, 12 months of it in 2023.
int gClients = 0;
bool gHistory = false;

void addHistory(Office &office, int first, int last)
{
    for (int month = 1; month <= 12; ++month)
        execCommitted(office, QStringLiteral("insert into IMPOSTO_DISPONIVEL (CLIENTEID, IMPOSTOID, MESREFERENCIA, "
                                             "ANOREFERENCIA, VALOR, ORIGEM, AUTORIZADO, PROTOCOLOID) select CLIENTEID, "
                                             "IMPOSTOID, %1, 2023, 10, 'I', '1', null from CLIENTE_IMPOSTO "
                                             "where CLIENTEID between %2 and %3")
                                  .arg(month)
                                  .arg(first)
                                  .arg(last));
}

void addClients(Office &office, int first, int last)
{
    TOrvIBTransaction tr;
    tr.SetDefaultDatabase(office.db());
    tr.SetParams(ReadCommittedParams());
    tr.StartTransaction();
    ClientInserts inserts(&tr.Handle());
    for (int c = first; c <= last; ++c)
        inserts.Add(c, QStringLiteral("Empresa %1 Ltda").arg(c), gTaxIds);
    tr.Commit();
    if (gHistory)
        addHistory(office, first, last);
}

// Adds the clients up to `clients`.
void useClients(Office &office, int clients)
{
    if (clients > gClients)
        addClients(office, gClients + 1, clients);
    gClients = std::max(gClients, clients);
}

// The year's rows deleted, then each table read once (untimed), so that the next run does not
// meet the deleted versions on its way.
void clearYear(Office &office, int year)
{
    const char *tables[] = {"PROTOCOLO_USUARIO", "IMPOSTO_DISPONIVEL", "PROTOCOLO"};
    for (const char *table : tables)
        execCommitted(office, QStringLiteral("delete from %1 where ANOREFERENCIA = %2").arg(QLatin1String(table)).arg(year));
    TOrvIBTransaction tr;
    tr.SetDefaultDatabase(office.db());
    tr.SetParams(ReadCommittedParams());
    tr.StartTransaction();
    for (const char *table : tables) {
        FbStatement st(&tr.Handle());
        st.Prepare(QStringLiteral("select count(*) from %1").arg(QLatin1String(table)));
        st.Execute();
        st.Fetch();
    }
    tr.Commit();
}

// What the movement window gives a run: its log and its run panel, shown.
struct RunWindow {
    QWidget window;
    QPlainTextEdit *log = nullptr;
    TImportRunPanel *panel = nullptr;
    RunWindow()
    {
        auto *layout = new QVBoxLayout(&window);
        log = new QPlainTextEdit(&window);
        log->setReadOnly(true);
        log->setLineWrapMode(QPlainTextEdit::NoWrap);
        layout->addWidget(log, 1);
        panel = new TImportRunPanel(&window);
        layout->addWidget(panel);
        window.resize(640, 480);
        window.show();
        QCoreApplication::processEvents();
    }
};

qint64 importRun(Office &office, int year, int round, RunWindow *window = nullptr)
{
    auto *importer = TClsDataModule::Create<TImportadorBench>(nullptr);
    importer->Round = round;
    TInfoImportMov info;
    info.Ano = year;
    info.Mes = kMonth;
    Stopwatch timer;
    if (window)
        window->panel->Run([&] { importer->ImportaMovimento(info, window->log); });
    else
        importer->ImportaMovimento(info, nullptr);
    const qint64 ns = timer.nsecsElapsed();
    if (window && !window->log->toPlainText().contains(QLatin1String("Importando empresa"))) {
        fprintf(stderr, "the window's log shows no client\n");
        std::exit(1);
    }
    importer->Free();
    return ns;
}

// The rows of a run written with one prepared insert in one transaction.
qint64 bareImport(Office &office, int clients, int year, int round)
{
    TOrvIBTransaction tr;
    tr.SetDefaultDatabase(office.db());
    tr.SetParams(ReadCommittedParams());
    Stopwatch timer;
    tr.StartTransaction();
    FbStatement st(&tr.Handle());
    st.Prepare(QStringLiteral(
        "insert into IMPOSTO_DISPONIVEL (CLIENTEID, IMPOSTOID, MESREFERENCIA, ANOREFERENCIA, BASE_CALCULO, "
        "VALOR, VENCIMENTO, PERIODO_APURACAO, ORIGEM, OBS) values (?, ?, ?, ?, ?, ?, ?, ?, 'I', ?)"));
    for (int c = 1; c <= clients; ++c)
        for (int t : gTaxIds) {
            st.SetInt64(0, c);
            st.SetInt64(1, t);
            st.SetInt64(2, kMonth);
            st.SetInt64(3, year);
            st.SetCurrency(4, figure(c, t, round) * 10);
            st.SetCurrency(5, figure(c, t, round));
            st.SetDate(6, due(year));
            st.SetDate(7, QDate(year, kMonth, 1).addMonths(1).addDays(-1));
            st.SetString(8, QStringLiteral("Importado do cliente %1").arg(c, 6, 10, QLatin1Char('0')));
            st.Execute();
        }
    tr.Commit();
    return timer.nsecsElapsed();
}

// The program's re-save done bare on the same rows: per client one look-up of its imported rows
// of the month over the same index (IDX_IPD_CLIENTE_REF), then one update by ID per row with the
// run's values; statements prepared once, one transaction.
qint64 bareResave(Office &office, int clients, int year, int round)
{
    TOrvIBTransaction tr;
    tr.SetDefaultDatabase(office.db());
    tr.SetParams(ReadCommittedParams());
    Stopwatch timer;
    tr.StartTransaction();
    FbStatement lookup(&tr.Handle()), update(&tr.Handle());
    lookup.Prepare(QStringLiteral("select ID, IMPOSTOID, AUTORIZADO, PROTOCOLOID, CODIGO_SERVICO, ALIQUOTA, QUOTA from "
                                  "IMPOSTO_DISPONIVEL where CLIENTEID = ? and ORIGEM = 'I' and MESREFERENCIA = ? and "
                                  "ANOREFERENCIA = ?"));
    // (the columns the program's update writes, with the values it writes)
    update.Prepare(QStringLiteral("update IMPOSTO_DISPONIVEL set BASE_CALCULO = ?, VALOR = ?, VENCIMENTO = ?, "
                                  "PERIODO_APURACAO = ?, OBS = ?, RESIDUO_ANTERIOR = 0, RETIDO_FONTE = 0, "
                                  "VALOR_JUROS = 0, ALIQUOTA = 0, CODIGO_SERVICO = '', BASE_CALCULO_ACUMULADO = 0, "
                                  "ORIGEM = 'I', QUOTA = '', PAGAR_ATRASADO_ATE = null where ID = ?"));
    std::vector<std::pair<qint64, int>> rows;
    for (int c = 1; c <= clients; ++c) {
        lookup.SetInt64(0, c);
        lookup.SetInt64(1, kMonth);
        lookup.SetInt64(2, year);
        lookup.Execute();
        rows.clear();
        while (lookup.Fetch())
            rows.emplace_back(lookup.AsInt64(0), int(lookup.AsInt64(1)));
        lookup.Close();
        for (const auto &[id, t] : rows) {
            update.SetCurrency(0, figure(c, t, round) * 10);
            update.SetCurrency(1, figure(c, t, round));
            update.SetDate(2, due(year));
            update.SetDate(3, QDate(year, kMonth, 1).addMonths(1).addDays(-1));
            update.SetString(4, QStringLiteral("Importado do cliente %1").arg(c, 6, 10, QLatin1Char('0')));
            update.SetInt64(5, id);
            update.Execute();
        }
    }
    tr.Commit();
    return timer.nsecsElapsed();
}

// The candidate load and the generation, as the e-Protocol window runs them.
qint64 generation(Office &office, int year)
{
    Stopwatch timer;
    TOrvIBTransaction tr;
    tr.SetDefaultDatabase(office.db());
    tr.SetParams(ReadCommittedParams());
    tr.StartTransaction();
    const QList<TClienteCandidato> candidates = CarregaCandidatosProtocolo(tr.Handle(), year, kMonth, 0);
    QList<TProtocoloItem> items;
    for (const TClienteCandidato &c : candidates) {
        TProtocoloItem p;
        p.ClienteID = c.ClienteID;
        p.Titulo = c.Titulo();
        p.Ano = year;
        p.Mes = kMonth;
        for (const TImpostoCandidato &t : c.Impostos)
            p.Impostos << TImpostoItem{t.ID, t.AnexoID};
        for (const TUsuarioPortal &u : c.Usuarios)
            p.Usuarios << u.ID;
        items << p;
    }
    TdmProtocolo dm(office.db());
    if (!dm.GenerateProtocols(items, &tr)) {
        fprintf(stderr, "generation failed: %s\n", qPrintable(dm.LastError()));
        std::exit(1);
    }
    tr.Commit();
    return timer.nsecsElapsed();
}

// The same reads and rows: the month's free taxes and the users in one query each, then per
// e-Protocol its number and date, its row, its taxes, its users and its log row.
qint64 bareGeneration(Office &office, int clients, int year)
{
    Stopwatch timer;
    TOrvIBTransaction tr;
    tr.SetDefaultDatabase(office.db());
    tr.SetParams(ReadCommittedParams());
    tr.StartTransaction();
    FbTransaction &h = tr.Handle();
    FbStatement taxes(&h), users(&h), next(&h), protocol(&h), take(&h), user(&h), log(&h);
    taxes.Prepare(QStringLiteral("select IDP.CLIENTEID, IDP.ID from IMPOSTO_DISPONIVEL IDP where IDP.CLIENTEID = ? "
                                 "and IDP.ANOREFERENCIA = ? and IDP.MESREFERENCIA = ? and IDP.AUTORIZADO = '1' "
                                 "and coalesce(IDP.PROTOCOLOID, 0) = 0 order by IDP.IMPOSTOID, IDP.ID"));
    users.Prepare(QStringLiteral("select CLIENTEID, ID from TARVIX_USUARIO where TUDO = 'S'"));
    next.Prepare(QStringLiteral("select gen_id(GEN_PROTOCOLO_ID, 1), current_date from RDB$DATABASE"));
    protocol.Prepare(QStringLiteral("insert into PROTOCOLO (ID, IDMD5, MESREFERENCIA, ANOREFERENCIA, TIPO, EMISSAO, "
                                    "USUARIOID, CLIENTEID, TUDO) values (?, ?, ?, ?, 1, ?, ?, ?, 'N')"));
    take.Prepare(QStringLiteral("update IMPOSTO_DISPONIVEL set PROTOCOLOID = ? where ID = ?"));
    user.Prepare(QStringLiteral("insert into PROTOCOLO_USUARIO (CLIENTEID, PROTOCOLOID, TARVIX_USUARIOID, "
                                "ANOREFERENCIA, MESREFERENCIA) values (?, ?, ?, ?, ?)"));
    log.Prepare(QStringLiteral("insert into USUARIO_LOG (USUARIOID, MODULOID, TABLEID, FORMNAME, TELA, LOG, LOG_TOKEN) "
                               "values (?, 8, ?, 'frmManutencaoProtocolo', 'Manutenção Protocolo Eletrônico', ?, ?)"));
    QHash<int, QList<int>> usersOf;
    users.Execute();
    while (users.Fetch())
        usersOf[int(users.AsInt64(0))] << int(users.AsInt64(1));
    const int admin = office.module->CmSQLGlobals()->UsuarioID();
    for (int c = 1; c <= clients; ++c) {
        taxes.SetInt64(0, c);
        taxes.SetInt64(1, year);
        taxes.SetInt64(2, kMonth);
        taxes.Execute();
        QList<qint64> ids;
        while (taxes.Fetch())
            ids << taxes.AsInt64(1);
        taxes.Close();
        if (ids.isEmpty())
            continue;
        next.Execute();
        next.Fetch();
        const qint64 id = next.AsInt64(0);
        const QDate today = next.AsDate(1);
        next.Close();
        protocol.SetInt64(0, id);
        protocol.SetString(1, ProtocoloIDMD5(int(id), c, today, QStringLiteral("ADMIN")));
        protocol.SetInt64(2, kMonth);
        protocol.SetInt64(3, year);
        protocol.SetDate(4, today);
        protocol.SetInt64(5, admin);
        protocol.SetInt64(6, c);
        protocol.Execute();
        for (qint64 tax : ids) {
            take.SetInt64(0, id);
            take.SetInt64(1, tax);
            take.Execute();
        }
        for (int u : usersOf.value(c)) {
            user.SetInt64(0, c);
            user.SetInt64(1, id);
            user.SetInt64(2, u);
            user.SetInt64(3, year);
            user.SetInt64(4, kMonth);
            user.Execute();
        }
        log.SetInt64(0, admin);
        log.SetInt64(1, id);
        log.SetString(2, QStringLiteral("Geração do Protocolo No.%1").arg(id));
        log.SetString(3, QStringLiteral("{00000000-0000-0000-0000-000000000000}"));
        log.Execute();
    }
    tr.Commit();
    return timer.nsecsElapsed();
}

void authorise(Office &office, int year)
{
    execCommitted(office, QStringLiteral("update IMPOSTO_DISPONIVEL set AUTORIZADO = '1' where ANOREFERENCIA = %1").arg(year));
}

// The movement, re-save and generation runs of the scale figure: one office file of 500 clients
// and one of 5,000, both with 12 months of history, their runs taken in turn (so that the state
// of the machine weighs on both alike); the median time per client of each run.
struct Scaled {
    std::vector<qint64> movement, resave0, resave, generation;
    int clients = 0;
    QString path;
    double med(std::vector<qint64> v) const
    {
        std::sort(v.begin(), v.end());
        return double(v[v.size() / 2]) / clients;
    }
};

void openOffice(Office &office, const QString &path)
{
    office.db()->Close();
    office.db()->SetDatabaseName(path);
    office.db()->Open();
}

void scaleOffice(Office &office, Scaled &scaled, const QString &folder, int clients)
{
    scaled.clients = clients;
    scaled.path = QDir(folder).filePath(QStringLiteral("scale%1.fdb").arg(clients));
    CreateOfficeDatabase(scaled.path);
    openOffice(office, scaled.path);
    gClients = 0;
    useClients(office, clients);
}

void scaleRun(Office &office, Scaled &scaled, int year)
{
    openOffice(office, scaled.path);
    gClients = scaled.clients;
    scaled.movement.push_back(importRun(office, year, 0));
    scaled.resave.push_back(importRun(office, year, 1));
    authorise(office, year);
    scaled.generation.push_back(generation(office, year));
    clearYear(office, year);
}

// A sibling benchmark run from this program's folder, its output printed; the match of
// `pattern` in it (none when the program is not there).
QRegularExpressionMatch sibling(const QString &program, const QStringList &args, const QRegularExpression &pattern)
{
    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(program);
    if (!QFileInfo(path).isExecutable())
        return {};
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(path, args);
    p.waitForFinished(-1);
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    fputs(qPrintable(out), stdout);
    return pattern.match(out);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int clients = argc > 1 ? std::clamp(atoi(argv[1]), 1, kMaxClients) : 2000;
    const int count = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    QTemporaryDir dir;
    if (!dir.isValid()) {
        fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    Office office;
    build(office, dir.path());
    useClients(office, clients);
    printf("%d clients x %d taxes, %d pairs per figure\n", clients, kTaxes, count);

    // Each run bare or, with a window, with its log and run panel attached, against the same
    // bare path.
    const auto movementPairs = [&](RunWindow *window) {
        return TimePairs(
            count, RatioKind::Rate,
            [&](int i) {
                const qint64 t = importRun(office, 2100 + i, 0, window);
                clearYear(office, 2100 + i);
                return t;
            },
            [&](int i) {
                const qint64 t = bareImport(office, clients, 2150 + i, 0);
                clearYear(office, 2150 + i);
                return t;
            });
    };
    const auto resave = [&](int year, RunWindow *window = nullptr) {
        return TimePairs(
            count, RatioKind::Rate,
            [&](int i) {
                importRun(office, year + i, 0);
                const qint64 t = importRun(office, year + i, 1, window);
                clearYear(office, year + i);
                return t;
            },
            [&](int i) {
                importRun(office, year + 50 + i, 0);
                const qint64 t = bareResave(office, clients, year + 50 + i, 1);
                clearYear(office, year + 50 + i);
                return t;
            });
    };
    const PairTimes movement = movementPairs(nullptr);
    ReportPairs("movement", movement);
    const PairTimes resave0 = resave(2100);
    ReportPairs("resave0", resave0);

    // The same two runs in their window.
    RunWindow window;
    const PairTimes movementWindow = movementPairs(&window);
    ReportPairs("movement-window", movementWindow);
    const PairTimes resaveWindow = resave(2100, &window);
    ReportPairs("resave-window", resaveWindow);
    // Twelve months of history for every client (and for the clients added later).
    gHistory = true;
    addHistory(office, 1, gClients);
    const PairTimes resave12 = resave(2100);
    ReportPairs("resave12", resave12);

    const PairTimes generated = TimePairs(
        count, RatioKind::Rate,
        [&](int i) {
            importRun(office, 2100 + i, 0);
            authorise(office, 2100 + i);
            const qint64 t = generation(office, 2100 + i);
            clearYear(office, 2100 + i);
            return t;
        },
        [&](int i) {
            importRun(office, 2150 + i, 0);
            authorise(office, 2150 + i);
            const qint64 t = bareGeneration(office, clients, 2150 + i);
            clearYear(office, 2150 + i);
            return t;
        });
    ReportPairs("generation", generated);

    // Each scale office stays attached while the other runs, so that neither starts cold. The
    // re-save with no history first, then 12 months of history for the other runs.
    const int scaleRuns = std::max(3, count);
    Scaled small, large;
    const QString main = office.path;
    gHistory = false;
    scaleOffice(office, small, dir.path(), 500);
    scaleOffice(office, large, dir.path(), kMaxClients);
    FbAttachment keepSmall, keepLarge;
    keepSmall.Connect(small.path, {QStringLiteral("user_name=SYSDBA"), QStringLiteral("password=masterkey")});
    keepLarge.Connect(large.path, {QStringLiteral("user_name=SYSDBA"), QStringLiteral("password=masterkey")});
    for (int i = 0; i < scaleRuns; ++i)
        for (Scaled *scaled : {&small, &large}) {
            openOffice(office, scaled->path);
            importRun(office, 2200 + i, 0);
            scaled->resave0.push_back(importRun(office, 2200 + i, 1));
            clearYear(office, 2200 + i);
        }
    for (Scaled *scaled : {&small, &large}) {
        openOffice(office, scaled->path);
        addHistory(office, 1, scaled->clients);
    }
    gHistory = true;
    for (int i = 0; i < scaleRuns; ++i) {
        scaleRun(office, small, 2200 + i);
        scaleRun(office, large, 2200 + i);
    }
    const double scaleMovement = large.med(large.movement) / small.med(small.movement);
    const double scaleResave0 = large.med(large.resave0) / small.med(small.resave0);
    const double scaleResave = large.med(large.resave) / small.med(small.resave);
    const double scaleGeneration = large.med(large.generation) / small.med(small.generation);
    printf("scale (per-client time at %d over at 500, median of %d runs each): movement %.2f resave0 %.2f "
           "resave12 %.2f generation %.2f\n",
           kMaxClients, scaleRuns, scaleMovement, scaleResave0, scaleResave, scaleGeneration);
    fflush(stdout);
    keepSmall.Disconnect();
    keepLarge.Disconnect();
    openOffice(office, main);
    office.db()->Close();
    office.module->Free();
    QDir(dir.path()).mkpath(QStringLiteral("dbf"));
    const bench::TDbfImportFigure dbf = bench::DbfClientImportBench(dir.filePath(QStringLiteral("dbf")), 20000, count);
    // The dBASE client import per row at 500 and at 5,000 rows.
    double scaleDbf = 0;
    {
        QDir(dir.path()).mkpath(QStringLiteral("dbf500"));
        QDir(dir.path()).mkpath(QStringLiteral("dbf5000"));
        const bench::TDbfImportFigure few = bench::DbfClientImportBench(dir.filePath(QStringLiteral("dbf500")), 500, count);
        const bench::TDbfImportFigure many =
            bench::DbfClientImportBench(dir.filePath(QStringLiteral("dbf5000")), kMaxClients, count);
        scaleDbf = many.programRowsPerS > 0 ? few.programRowsPerS / many.programRowsPerS : 0;
    }

    // The register export on the benchmark's office and on one stored against ID order: the
    // figure is the worse of the two.
    const QRegularExpression exportLine(QStringLiteral("ratio export=([0-9.]+) export_unordered=([0-9.]+).*"
                                                       "program_ms=([0-9.]+) unordered_program_ms=([0-9.]+)"));
    const QRegularExpressionMatch exported = sibling(QStringLiteral("tarvix_portal_bench"),
                                                     {QString(), QString::number(count)}, exportLine);
    QString exportRatio = QStringLiteral("NA"), exportUnordered = QStringLiteral("NA");
    if (exported.hasMatch()) {
        exportUnordered = exported.captured(2);
        exportRatio = QString::number(std::max(exported.captured(1).toDouble(), exported.captured(2).toDouble()), 'f', 2);
    }
    // The export per client at 500 and at 5,000 clients (the worse of the two offices).
    double scaleExport = 0;
    {
        const auto perClient = [&](int n) {
            const QRegularExpressionMatch m = sibling(QStringLiteral("tarvix_portal_bench"),
                                                      {QString(), QString::number(count), QString::number(n),
                                                       QStringLiteral("export")},
                                                      exportLine);
            return m.hasMatch() ? std::pair{m.captured(3).toDouble() / n, m.captured(4).toDouble() / n}
                                : std::pair{0.0, 0.0};
        };
        const auto few = perClient(500), many = perClient(kMaxClients);
        if (few.first > 0 && few.second > 0)
            scaleExport = std::max(many.first / few.first, many.second / few.second);
    }
    const QRegularExpressionMatch tree = sibling(QStringLiteral("tarvix_tree_bench"), {QString::number(count)},
                                                 QRegularExpression(QStringLiteral("tree tree_cpu_ms=([0-9]+) "
                                                                                   "tree_history=([0-9.]+)")));
    QString read = QStringLiteral("NA"), cached = QStringLiteral("NA"), cachedRepeat = QStringLiteral("NA"),
            insert = QStringLiteral("NA");
    {
        const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("tarvix_bench"));
        if (QFileInfo(path).isExecutable()) {
            QProcess p;
            p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            p.start(path, {});
            p.waitForFinished(-1);
            const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
            fputs(qPrintable(out), stdout);
            const auto grab = [&out](const char *line) {
                const QRegularExpressionMatch m =
                    QRegularExpression(QStringLiteral("^%1 +ratio median ([0-9.]+)").arg(QLatin1String(line)),
                                       QRegularExpression::MultilineOption)
                        .match(out);
                return m.hasMatch() ? m.captured(1) : QStringLiteral("NA");
            };
            read = grab("read");
            cached = grab("read-cached");
            cachedRepeat = grab("read-cached-repeat");
            insert = grab("insert");
        }
    }
    printf("scale of the other runs: dBASE client import %.2f, export %.2f\n", scaleDbf, scaleExport);
    const double scale =
        std::max({scaleMovement, scaleResave0, scaleResave, scaleGeneration, scaleDbf, scaleExport});
    printf("ratios movement=%.2f resave0=%.2f resave12=%.2f generation=%.2f export=%s dbf=%.2f read=%s "
           "read_cached=%s read_cached_repeat=%s insert=%s scale=%.2f export_unordered=%s tree_cpu_ms=%s "
           "tree_history=%s movement_window=%.2f resave_window=%.2f\n",
           movement.median(), resave0.median(), resave12.median(), generated.median(), qPrintable(exportRatio),
           dbf.ratio, qPrintable(read), qPrintable(cached), qPrintable(cachedRepeat), qPrintable(insert), scale,
           qPrintable(exportUnordered), qPrintable(tree.hasMatch() ? tree.captured(1) : QStringLiteral("NA")),
           qPrintable(tree.hasMatch() ? tree.captured(2) : QStringLiteral("NA")), movementWindow.median(),
           resaveWindow.median());
    // The targets of each figure (bench/README.md); the siblings' figures where they were built.
    bench::FigureBounds bounds;
    bounds.AtLeast("movement", movement.median(), 0.5);
    bounds.AtLeast("resave0", resave0.median(), 0.5);
    bounds.AtLeast("resave12", resave12.median(), 0.5);
    bounds.AtLeast("movement_window", movementWindow.median(), 0.4);
    bounds.AtLeast("resave_window", resaveWindow.median(), 0.4);
    bounds.AtLeast("dbf", dbf.ratio, 0.5);
    const auto siblingFigure = [&bounds](const char *name, const QString &value, double bound) {
        if (value == QLatin1String("NA"))
            bounds.Missing(name);
        else
            bounds.AtMost(name, value.toDouble(), bound);
    };
    siblingFigure("export", exportRatio, 3);
    siblingFigure("read_cached", cached, 1.3);
    return bounds.Finish();
}
