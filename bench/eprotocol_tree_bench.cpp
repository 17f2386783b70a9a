// Times the tree load of the e-Protocol generation window (`CarregaArvore` with "only my taxes"
// unticked) for an office of 2,000 clients with ten authorised free taxes each in the month and
// one portal user each, in the process's processor time: on the office with no history and on
// a copy of it holding five years of e-Protocols (60 months of the same taxes, every row in a
// protocol: 1.2 million rows of IMPOSTO_DISPONIVEL). Both offices stay attached and their loads
// are taken in turn (interleaved pairs). Prints each load's processor and wall-clock times (min,
// median, max) and the ratio history / no history of each clock; the last line is
// "tree tree_cpu_ms=N tree_history=R" (the median load of the office with history in processor
// milliseconds; the median ratio of processor times).
// Arguments: the pairs (5) and the clients (2000).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "bench/office_seed.h"
#include "controls/simple/cm_check_box.h"
#include "framework/config/orv_config.h"
#include "framework/data/cm_sql_globals.h"
#include "framework/data/orv_ib_database.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/data/transaction_params.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/system/orv_system.h"
#include "platform/fb/fb_attachment.h"
#include "platform/fb/fb_statement.h"
#include "platform/fb/fb_transaction.h"
#include "taxes/eprotocol/frm_manutencao_protocolo_novo.h"

#include "pair_timing.h"

using namespace tarvix;
using namespace tarvix::bench;

namespace {

constexpr int kYear = 2030;
constexpr int kMonth = 6;
constexpr int kHistoryYears = 5;

// Clients 1..clients, ten client taxes each, one portal user each, and the month's ten taxes of
// each client authorised and in no protocol, entered by the office user `admin`.
void seedOffice(const QString &path, int clients, int admin)
{
    const std::unique_ptr<FbAttachment> a = AttachOffice(path);
    FbTransaction tr(a.get());
    tr.SetParams({QStringLiteral("write"), QStringLiteral("concurrency")});
    tr.Start();
    FbStatement month(&tr);
    month.Prepare(QStringLiteral(
        "insert into IMPOSTO_DISPONIVEL (CLIENTEID, IMPOSTOID, MESREFERENCIA, ANOREFERENCIA, VALOR, BASE_CALCULO, "
        "VENCIMENTO, AUTORIZADO, ORIGEM, USUARIOID, OBS) values (?, ?, ?, ?, ?, ?, ?, '1', 'I', ?, ?)"));
    SeedClients(tr, kMonth, clients, clients, [&](int c, const QList<int> &taxIds) {
        for (int t : taxIds) {
            month.SetInt64(0, c);
            month.SetInt64(1, t);
            month.SetInt64(2, kMonth);
            month.SetInt64(3, kYear);
            month.SetCurrency(4, Currency::FromRaw(qint64(c) * 100 + t * 7));
            month.SetCurrency(5, Currency::FromRaw(qint64(c) * 1000 + t * 70));
            month.SetDate(6, QDate(kYear, kMonth, 1).addMonths(1).addDays(19));
            month.SetInt64(7, admin);
            month.SetString(8, QStringLiteral("Importado do cliente %1").arg(c));
            month.Execute();
        }
    });
    tr.Commit();
}

// Five years before the month, each month's ten taxes of every client in an e-Protocol of their
// own (one PROTOCOLO row per client and month).
void addHistory(const QString &path, int admin)
{
    const std::unique_ptr<FbAttachment> a = AttachOffice(path);
    for (int year = kYear - kHistoryYears; year < kYear; ++year)
        for (int m = 1; m <= 12; ++m) {
            FbTransaction tr(a.get());
            tr.SetParams({QStringLiteral("write"), QStringLiteral("concurrency")});
            tr.Start();
            const int base = (year * 12 + m) * 10000;
            ExecSql(tr, QStringLiteral("insert into PROTOCOLO (ID, IDMD5, MESREFERENCIA, ANOREFERENCIA, TIPO, EMISSAO, "
                                    "USUARIOID, CLIENTEID, TUDO) select %1 + ID, 'x', %2, %3, 1, '%3-%2-28', %4, ID, 'N' "
                                    "from CLIENTE")
                         .arg(base)
                         .arg(m)
                         .arg(year)
                         .arg(admin));
            ExecSql(tr, QStringLiteral("insert into IMPOSTO_DISPONIVEL (CLIENTEID, IMPOSTOID, MESREFERENCIA, ANOREFERENCIA, "
                                    "VALOR, VENCIMENTO, AUTORIZADO, ORIGEM, USUARIOID, OBS, PROTOCOLOID) select CLIENTEID, "
                                    "IMPOSTOID, %1, %2, 10, '%2-%1-20', '1', 'I', %3, 'Importado', %4 + CLIENTEID "
                                    "from CLIENTE_IMPOSTO")
                         .arg(m)
                         .arg(year)
                         .arg(admin)
                         .arg(base));
            tr.Commit();
        }
}

struct Load {
    qint64 cpu = 0, wall = 0;
};

Load loadTree(TfrmManutencaoProtocoloNovo &form)
{
    Stopwatch cpu(Stopwatch::Clock::Cpu), wall(Stopwatch::Clock::Wall);
    form.CarregaArvore();
    return {cpu.nsecsElapsed(), wall.nsecsElapsed()};
}

void report(const char *name, std::vector<double> v, const char *unit)
{
    std::sort(v.begin(), v.end());
    printf("%-24s median %.3f%s (min %.3f, max %.3f over %zu)\n", name, v[v.size() / 2], unit, v.front(), v.back(),
           v.size());
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int pairs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const int clients = argc > 2 ? std::max(1, atoi(argv[2])) : 2000;
    QTemporaryDir dir;
    if (!dir.isValid()) {
        fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    const QString plain = dir.filePath(QStringLiteral("office.fdb"));
    const QString history = dir.filePath(QStringLiteral("history.fdb"));
    CreateOfficeDatabase(plain);
    const int admin = AdminUserId(plain);
    seedOffice(plain, clients, admin);
    QFile::copy(plain, history);
    addHistory(history, admin);

    auto *module = OfficeModule(dir.path(), plain, admin);
    // Each office stays attached while the other is read, so that neither starts cold.
    const std::unique_ptr<FbAttachment> keepPlain = AttachOffice(plain), keepHistory = AttachOffice(history);
    const auto use = [&](const QString &path) {
        module->dbMain()->Close();
        module->dbMain()->SetDatabaseName(path);
        module->dbMain()->Open();
    };

    use(plain);
    int rows = 0;
    std::vector<double> cpuPlain, cpuHistory, wallPlain, wallHistory, cpuRatio, wallRatio;
    {
        TFormPtr<TfrmManutencaoProtocoloNovo> form(CreateForm<TfrmManutencaoProtocoloNovo>(nullptr));
        form->SetDataReferencia(QDate(kYear, kMonth, 1));
        form->chbMeusImpostos->setChecked(false);
        const auto run = [&](const QString &path) {
            use(path);
            const Load l = loadTree(*form);
            rows = form->VirtualTree->topLevelItemCount();
            return l;
        };
        run(plain); // the first load of each office is not timed
        run(history);
        for (int i = 0; i < pairs; ++i) {
            Load p, h;
            if (i % 2 == 0) {
                p = run(plain);
                h = run(history);
            } else {
                h = run(history);
                p = run(plain);
            }
            cpuPlain.push_back(p.cpu / 1e6);
            cpuHistory.push_back(h.cpu / 1e6);
            wallPlain.push_back(p.wall / 1e6);
            wallHistory.push_back(h.wall / 1e6);
            cpuRatio.push_back(double(h.cpu) / double(p.cpu));
            wallRatio.push_back(double(h.wall) / double(p.wall));
        }
        form->VirtualTree->clear();
    }
    printf("e-Protocol tree, %d clients x 10 taxes (%d in the tree), %d pairs\n", clients, rows, pairs);
    report("tree no history cpu", cpuPlain, " ms");
    report("tree no history wall", wallPlain, " ms");
    report("tree history cpu", cpuHistory, " ms");
    report("tree history wall", wallHistory, " ms");
    report("tree_history cpu ratio", cpuRatio, "");
    report("tree_history wall ratio", wallRatio, "");
    std::sort(cpuHistory.begin(), cpuHistory.end());
    std::sort(cpuRatio.begin(), cpuRatio.end());
    printf("tree tree_cpu_ms=%.0f tree_history=%.2f\n", cpuHistory[cpuHistory.size() / 2], cpuRatio[cpuRatio.size() / 2]);
    fflush(stdout);
    module->dbMain()->Close();
    keepPlain->Disconnect();
    keepHistory->Disconnect();
    module->Free();
    return 0;
}
