// Times the windows that show a month of the office or its whole register against the bare read
// of the same rows, on two offices, one of them five times the other:
//   conferencia  "Conferência de Impostos" opened over the month (its grid filled and shown);
//   pesquisa     "Pesquisar e-Protocolos" opened over every protocol (three months, all issued
//                in the period) with the office's portal users;
//   log_print    "Log Usuário" printed to the screen: the report's read and the layout of its pages.
// The bare side runs the statements the window ran (caught by the trace hook on an untimed first
// opening) through the client library's statement, fetching every row and taking every column as
// text. Interleaved pairs (bench/pair_timing.h). For each window: the ratio window / bare on the
// large office (median, min, max), and the scaling large / small of the window's and of the bare
// read's medians (five times the rows). The last line is
// "windows conferencia=R pesquisa=R log_print=R scale=R read_scale=R" (the worst scalings).
// Arguments: the pairs (5) and the size of the large office in tax rows of the month (12000);
// the office then holds that many protocols, 20000 * rows / 12000 clients, 900 * rows / 12000
// portal users and 100000 * rows / 12000 log rows of one day.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include <QApplication>
#include <QHash>
#include <QTemporaryDir>

#include "bench/office_database.h"
#include "controls/edits/tavin_date.h"
#include "controls/simple/cm_check_box.h"
#include "framework/config/orv_config.h"
#include "framework/data/cm_dataset.h"
#include "framework/data/cm_sql_globals.h"
#include "framework/data/orv_ib_database.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/system/orv_system.h"
#include "forms/reports/userlog/cm_report_user_log.h"
#include "platform/fb/fb_attachment.h"
#include "platform/fb/fb_statement.h"
#include "platform/fb/fb_trace.h"
#include "platform/fb/fb_transaction.h"
#include "platform/report/quickrep.h"
#include "taxes/reports/rpt_rastreador_impostos.h"
#include "taxes/search/frm_pesquisa_protocolo.h"

#include "pair_timing.h"

using namespace tarvix;
using namespace tarvix::bench;

namespace {

constexpr int kYear = 2030;
constexpr int kMonth = 6;
const QDate kLogDay(kYear, kMonth, 9);

FbAttachment *attach(const QString &path)
{
    auto *a = new FbAttachment;
    a->Connect(path, {QStringLiteral("user_name=SYSDBA"), QStringLiteral("password=masterkey")});
    return a;
}

void exec(FbTransaction &tr, const QString &sql)
{
    FbStatement st(&tr);
    st.Prepare(sql);
    st.Execute();
}

// `taxRows` / 10 clients with ten taxes each, configured and authorised in the month, each tax in
// a protocol issued today; the rest of the register's clients without taxes; portal users with a
// cellphone spread over the clients; a day of the user action log.
void seedOffice(const QString &path, int taxRows, int admin)
{
    const int taxed = taxRows / 10;
    const int clients = int(qint64(taxRows) * 20000 / 12000);
    const int users = int(qint64(taxRows) * 900 / 12000);
    const int logRows = int(qint64(taxRows) * 100000 / 12000);
    std::unique_ptr<FbAttachment> a(attach(path));
    FbTransaction tr(a.get());
    tr.SetParams({QStringLiteral("write"), QStringLiteral("concurrency")});
    tr.Start();
    QList<int> taxIds;
    {
        FbStatement st(&tr);
        st.Prepare(QStringLiteral("select first 10 ID from IMPOSTO where MES%1 = '1' order by ID").arg(kMonth));
        st.Execute();
        while (st.Fetch())
            taxIds << int(st.AsInt64(0));
    }
    ClientInserts inserts(&tr);
    for (int c = 1; c <= clients; ++c)
        inserts.Add(c, QStringLiteral("EMPRESA %1 COMÉRCIO E SERVIÇOS LTDA").arg(c), c <= taxed ? taxIds : QList<int>{});
    exec(tr, QStringLiteral("update TARVIX_USUARIO set SMS_TEL_1 = '987654321' where ID <= %1").arg(users));
    exec(tr, QStringLiteral("delete from TARVIX_USUARIO where ID > %1").arg(users));
    exec(tr, QStringLiteral("update TARVIX_USUARIO set CLIENTEID = mod(ID * 7, %1) + 1").arg(taxed));
    exec(tr, QStringLiteral("insert into PROTOCOLO (ID, IDMD5, MESREFERENCIA, ANOREFERENCIA, TIPO, EMISSAO, USUARIOID, "
                            "CLIENTEID, TUDO, ASSINADO) select ID, 'md5', %1, %2, 1, current_date, %3, CLIENTEID, 'N', "
                            "'0' from CLIENTE_IMPOSTO")
                 .arg(kMonth)
                 .arg(kYear)
                 .arg(admin));
    exec(tr, QStringLiteral("insert into IMPOSTO_DISPONIVEL (CLIENTEID, IMPOSTOID, MESREFERENCIA, ANOREFERENCIA, VALOR, "
                            "VENCIMENTO, AUTORIZADO, ORIGEM, USUARIOID, OBS, PROTOCOLOID) select CLIENTEID, IMPOSTOID, "
                            "%1, %2, 1234.56, '%2-%3-20', '1', 'I', %4, 'Importado', ID from CLIENTE_IMPOSTO")
                 .arg(kMonth)
                 .arg(kYear)
                 .arg(kMonth + 1)
                 .arg(admin));
    exec(tr, QStringLiteral("execute block as declare i integer = 0; begin while (i < %1) do begin "
                            "insert into USUARIO_LOG (USUARIOID, MODULOID, FORMNAME, TELA, LOG, DATA, HORA) values (%2, "
                            "8, 'frmCadCliente', 'Cadastro de Clientes', 'Alteração do endereço de cobrança ' || :i, "
                            "'%3', '10:00:00'); i = i + 1; end end")
                 .arg(logRows)
                 .arg(admin)
                 .arg(kLogDay.toString(Qt::ISODate)));
    // (the insert trigger stamps the server's date)
    exec(tr, QStringLiteral("update USUARIO_LOG set DATA = '%1' where FORMNAME = 'frmCadCliente'")
                 .arg(kLogDay.toString(Qt::ISODate)));
    tr.Commit();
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

// The bare read: each statement prepared, its parameters bound by name, every row fetched and
// every column taken as text.
qint64 bareRead(FbAttachment *a, const std::vector<Traced> &statements, const QHash<QString, QVariant> &values)
{
    Stopwatch watch;
    FbTransaction tr(a);
    tr.SetParams({QStringLiteral("read"), QStringLiteral("read_committed"), QStringLiteral("rec_version")});
    tr.Start();
    qint64 chars = 0;
    for (const Traced &t : statements) {
        FbStatement st(&tr);
        st.Prepare(t.sql);
        const QStringList names = st.ParamNames();
        for (int i = 0; i < names.size(); ++i)
            st.SetVariant(i, values.value(names[i]));
        st.Execute();
        const int columns = st.ColumnCount();
        while (st.Fetch())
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

struct Office {
    QString path;
    int taxRows = 0;
};

struct Window {
    const char *name;
    std::function<void()> open; // the window's path, start to rows shown (or pages laid out)
};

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
    int admin = 0;
    {
        std::unique_ptr<FbAttachment> a(attach(small.path));
        FbTransaction tr(a.get());
        tr.Start();
        FbStatement st(&tr);
        st.Prepare(QStringLiteral("select ID from USUARIO where upper(USUARIO) = 'ADMIN'"));
        st.Execute();
        st.Fetch();
        admin = int(st.AsInt64(0));
    }
    QFile::copy(small.path, large.path);
    seedOffice(small.path, small.taxRows, admin);
    seedOffice(large.path, large.taxRows, admin);

    TOrvSystem::SetProgramFilePathForTesting(dir.filePath(QStringLiteral("TarvixCore")));
    TOrvConfigSingleton::Reset();
    TOrvConfigSingleton::RegisterConfigClass<TOrvConfigTarvix>();
    TOrvConfigTarvixSingleton::GetInstance()->GetAdminPassword()->SetValue(QStringLiteral("masterkey"));
    TOrvConfigTarvixSingleton::GetInstance()->GetDatabaseName()->SetValue(small.path);
    auto *module = TClsDataModule::Create<TClsDBDataModule>(nullptr);
    TCmSQLGlobals *g = module->CmSQLGlobals();
    g->SetUsuario(QStringLiteral("ADMIN"));
    g->SetUsuarioID(admin);
    g->SetModuloID(8);
    g->SetModulo(QStringLiteral("8"));
    std::unique_ptr<FbAttachment> keepSmall(attach(small.path)), keepLarge(attach(large.path));
    const auto use = [&](const Office &office) {
        module->dbMain()->Close();
        module->dbMain()->SetDatabaseName(office.path);
        module->dbMain()->Open();
        module->SetParamFor(QStringLiteral("DATA_REFERENCIA"), QDate(kYear, kMonth, 1).toString(QStringLiteral("dd/MM/yyyy")),
                            QStringLiteral("ADMIN"), QStringLiteral("8"));
    };
    QHash<QString, QVariant> values{{QStringLiteral("MES"), kMonth},
                                    {QStringLiteral("ANO"), kYear},
                                    {QStringLiteral("REFEINI"), QDate(kYear, kMonth, 1)},
                                    {QStringLiteral("REFEFIM"), QDate(kYear, kMonth, 1).addMonths(1).addDays(-1)},
                                    {QStringLiteral("CLIENTEID"), 0},
                                    {QStringLiteral("MODULOID"), 8},
                                    {QStringLiteral("DATAI"), kLogDay},
                                    {QStringLiteral("DATAF"), kLogDay}};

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
        {"log_print",
         [] {
             TFormPtr<TClsReportUserLog> dialog(CreateForm<TClsReportUserLog>(nullptr));
             dialog->show();
             dialog->CmTavinDate1->SetDate(kLogDay);
             dialog->CmTavinDate2->SetDate(kLogDay);
             TFormPtr<TClsReportFormLogUser> report(CreateForm<TClsReportFormLogUser>(dialog.get()));
             report->PrepareReport();
             report->QuickRep->Prepare();
         }},
    };

    double worstScale = 0, worstReadScale = 0;
    QStringList last;
    for (const Window &w : windows) {
        use(small);
        const std::vector<Traced> smallSql = traceOf(w.open);
        use(large);
        const std::vector<Traced> largeSql = traceOf(w.open);
        const auto timed = [&w] {
            Stopwatch watch;
            w.open();
            return watch.nsecsElapsed();
        };
        use(small);
        const PairTimes s = TimePairs(pairs, RatioKind::Time, [&](int) { return timed(); },
                                      [&](int) { return bareRead(keepSmall.get(), smallSql, values); });
        use(large);
        const PairTimes l = TimePairs(pairs, RatioKind::Time, [&](int) { return timed(); },
                                      [&](int) { return bareRead(keepLarge.get(), largeSql, values); });
        std::printf("%s: %d tax rows against %d\n", w.name, large.taxRows, small.taxRows);
        ReportPairs("small", s);
        ReportPairs("large", l);
        const double scale = double(l.medianSubject()) / double(s.medianSubject());
        const double readScale = double(l.medianBare()) / double(s.medianBare());
        std::printf("%-11s window x%.2f, bare read x%.2f for five times the rows\n", "scale", scale, readScale);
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
    module->Free();
    return 0;
}
