// Times the office's monthly runs over an office database built by the program's scripts,
// each against a bare path that does the same work with the client's object interface
// (statements prepared once, one transaction), in interleaved pairs (median of the pairs):
//   movement    the movement import run (10 taxes per client), program rate over bare rate
//   resave0/12  the same month imported again, with no history and with 12 months of it
//   generation  the month's e-Protocol candidate load and generation
//   scale       the worst per-client time at 5,000 clients over that at 500 (movement, resave,
//               generation)
//   dbf_rows_per_s  the client import from a dBASE table (bench/dbf_import_bench.cpp)
// The register export and the data set figures come from the sibling benchmarks, run from
// this program's folder when they are there. The last line lists every ratio:
// "ratios movement=R resave0=R resave12=R generation=R export=R dbf_rows_per_s=N read=R
// read_cached=R insert=R scale=R".
// Arguments: the client count of the main figures (2000) and the pairs per figure (5).
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "bench/dbf_import_bench.h"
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
    FbStatement client(&tr.Handle()), tax(&tr.Handle()), user(&tr.Handle());
    client.Prepare(QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME, CNPJ_CPF, UF, CIDADE, IMPORTAR_DADOS) values "
                                  "(:ID, :CODIGO, :NOME, :DOC, 'SP', 'São Paulo', '1')"));
    tax.Prepare(QStringLiteral("insert into CLIENTE_IMPOSTO (CLIENTEID, IMPOSTOID) values (:C, :I)"));
    user.Prepare(QStringLiteral("insert into TARVIX_USUARIO (ID, CLIENTEID, USUARIO, EMAIL, TUDO, DESATIVADO) values "
                                "(:ID, :C, :U, :E, 'S', 'F')"));
    for (int c = first; c <= last; ++c) {
        client.SetInt64(0, c);
        client.SetString(1, QStringLiteral("%1").arg(c, 6, 10, QLatin1Char('0')));
        client.SetString(2, QStringLiteral("Empresa %1 Ltda").arg(c));
        client.SetString(3, QStringLiteral("%1").arg(qint64(c) * 7919, 14, 10, QLatin1Char('0')));
        client.Execute();
        for (int t : gTaxIds) {
            tax.SetInt64(0, c);
            tax.SetInt64(1, t);
            tax.Execute();
        }
        user.SetInt64(0, c);
        user.SetInt64(1, c);
        user.SetString(2, QStringLiteral("u%1").arg(c));
        user.SetString(3, QStringLiteral("u%1@empresa.com.br").arg(c));
        user.Execute();
    }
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

void clearYear(Office &office, int year)
{
    execCommitted(office, QStringLiteral("delete from PROTOCOLO_USUARIO where ANOREFERENCIA = %1").arg(year));
    execCommitted(office, QStringLiteral("delete from IMPOSTO_DISPONIVEL where ANOREFERENCIA = %1").arg(year));
    execCommitted(office, QStringLiteral("delete from PROTOCOLO where ANOREFERENCIA = %1").arg(year));
}

qint64 importRun(Office &office, int year, int round)
{
    auto *importer = TClsDataModule::Create<TImportadorBench>(nullptr);
    importer->Round = round;
    TInfoImportMov info;
    info.Ano = year;
    info.Mes = kMonth;
    QElapsedTimer timer;
    timer.start();
    importer->ImportaMovimento(info, nullptr);
    const qint64 ns = timer.nsecsElapsed();
    importer->Free();
    return ns;
}

// The rows of a run written with one prepared insert in one transaction.
qint64 bareImport(Office &office, int clients, int year, int round)
{
    TOrvIBTransaction tr;
    tr.SetDefaultDatabase(office.db());
    tr.SetParams(ReadCommittedParams());
    QElapsedTimer timer;
    timer.start();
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

// The candidate load and the generation, as the e-Protocol window runs them.
qint64 generation(Office &office, int year)
{
    QElapsedTimer timer;
    timer.start();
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
    QElapsedTimer timer;
    timer.start();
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
    std::vector<qint64> movement, resave, generation;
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

// A "ratio ..." figure of a sibling benchmark's output.
QString sibling(const QString &program, const QStringList &args, const QRegularExpression &pattern)
{
    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(program);
    if (!QFileInfo(path).isExecutable())
        return QStringLiteral("NA");
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(path, args);
    p.waitForFinished(-1);
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    fputs(qPrintable(out), stdout);
    const QRegularExpressionMatch match = pattern.match(out);
    return match.hasMatch() ? match.captured(1) : QStringLiteral("NA");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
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

    const PairTimes movement = TimePairs(
        count, RatioKind::Rate,
        [&](int i) {
            const qint64 t = importRun(office, 2100 + i, 0);
            clearYear(office, 2100 + i);
            return t;
        },
        [&](int i) {
            const qint64 t = bareImport(office, clients, 2150 + i, 0);
            clearYear(office, 2150 + i);
            return t;
        });
    ReportPairs("movement", movement);

    const auto resave = [&](int year) {
        return TimePairs(
            count, RatioKind::Rate,
            [&](int i) {
                importRun(office, year + i, 0);
                const qint64 t = importRun(office, year + i, 1);
                clearYear(office, year + i);
                return t;
            },
            [&](int i) {
                const qint64 t = bareImport(office, clients, year + 50 + i, 1);
                clearYear(office, year + 50 + i);
                return t;
            });
    };
    const PairTimes resave0 = resave(2100);
    ReportPairs("resave0", resave0);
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

    // Each scale office stays attached while the other runs, so that neither starts cold.
    const int scaleRuns = std::max(3, count);
    Scaled small, large;
    const QString main = office.path;
    scaleOffice(office, small, dir.path(), 500);
    scaleOffice(office, large, dir.path(), kMaxClients);
    FbAttachment keepSmall, keepLarge;
    keepSmall.Connect(small.path, {QStringLiteral("user_name=SYSDBA"), QStringLiteral("password=masterkey")});
    keepLarge.Connect(large.path, {QStringLiteral("user_name=SYSDBA"), QStringLiteral("password=masterkey")});
    for (int i = 0; i < scaleRuns; ++i) {
        scaleRun(office, small, 2200 + i);
        scaleRun(office, large, 2200 + i);
    }
    const double scaleMovement = large.med(large.movement) / small.med(small.movement);
    const double scaleResave = large.med(large.resave) / small.med(small.resave);
    const double scaleGeneration = large.med(large.generation) / small.med(small.generation);
    const double scale = std::max({scaleMovement, scaleResave, scaleGeneration});
    printf("scale (per-client time at %d over at 500, median of %d runs each): movement %.2f resave %.2f "
           "generation %.2f\n",
           kMaxClients, scaleRuns, scaleMovement, scaleResave, scaleGeneration);
    keepSmall.Disconnect();
    keepLarge.Disconnect();
    openOffice(office, main);
    fflush(stdout);
    office.db()->Close();
    office.module->Free();
    QDir(dir.path()).mkpath(QStringLiteral("dbf"));
    const bench::TDbfImportFigure dbf = bench::DbfClientImportBench(dir.filePath(QStringLiteral("dbf")), 20000, count);

    const QString exportRatio = sibling(QStringLiteral("tarvix_portal_bench"), {},
                                        QRegularExpression(QStringLiteral("ratio export=([0-9.]+)")));
    QString read = QStringLiteral("NA"), cached = QStringLiteral("NA"), insert = QStringLiteral("NA");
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
            insert = grab("insert");
        }
    }
    printf("ratios movement=%.2f resave0=%.2f resave12=%.2f generation=%.2f export=%s dbf_rows_per_s=%s read=%s "
           "read_cached=%s insert=%s scale=%.2f\n",
           movement.median(), resave0.median(), resave12.median(), generated.median(), qPrintable(exportRatio),
           qPrintable(QString::number(dbf.programRowsPerS, 'f', 0)), qPrintable(read), qPrintable(cached), qPrintable(insert), scale);
    return 0;
}
