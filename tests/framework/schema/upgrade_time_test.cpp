#include <algorithm>
#include <gtest/gtest.h>

#include <ctime>

#include <QElapsedTimer>
#include <QFile>
#include <QStringList>

#include "framework/data/orv_ib_database.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/schema/cmibsqlobj.h"
#include "platform/fb/fb_attachment.h"
#include "platform/fb/fb_statement.h"
#include "platform/fb/fb_transaction.h"
#include "support/office_database.h"
#include "support/temp_dir.h"

using namespace tarvix;
using tarvix::test::OfficeDatabase;
using tarvix::test::TempDir;

namespace {

// The unique keys the last product script adds after removing the duplicates two workstations
// may have left: an office upgrading from an older version has none of them yet.
const QStringList kKeysAddedByTheUpgrade = {
    QStringLiteral("PROCESSO_SCRIPT:UNQ_PROCESSO_SCRIPT_ITEM"),
    QStringLiteral("PROTOCOLO_USUARIO:UNQ_PROTOCOLO_USUARIO"),
    QStringLiteral("ARQUIVO_USUARIO:UNQ_ARQUIVO_USUARIO"),
    QStringLiteral("VENCIMENTO_CAE:UNQ_VENCIMENTO_CAE"),
    QStringLiteral("VENCIMENTO_ISS:UNQ_VENCIMENTO_ISS"),
    QStringLiteral("LOCAL:UNQ_LOCAL_CODIGO"),
    QStringLiteral("GRUPO_AUT_IMP:UNQ_GRUPO_AUT_IMP"),
    QStringLiteral("GRUPO_AUT_USU:UNQ_GRUPO_AUT_USU"),
};

// The indexes a later product script builds over the rows already there.
const QStringList kIndexesAddedByTheUpgrade = {
    QStringLiteral("IDX_PROTOCOLO_CLIENTE"),       QStringLiteral("IDX_PROTOCOLO_REFERENCIA"),
    QStringLiteral("IDX_USUARIO_LOG_MODULO_TELA"), QStringLiteral("IDX_USUARIO_LOG_TELA_SUFIXO"),
    QStringLiteral("IDX_ANEXO_PAI"),               QStringLiteral("IDX_PROCESSO_ID_DESC")};

// Every 100th row repeats the key of the row before it (1 % duplicates).
constexpr int kDuplicateEvery = 100;

class Office {
public:
    Office(const QString &folder, const QString &name) : path_(OfficeDatabase::CopyTo(folder, name))
    {
        // A test's copy need not survive a power cut: pages go to the system's cache, as they
        // would on a server whose disk caches writes, and filling the rows takes seconds.
        FbAttachment att;
        att.Connect(path_, OfficeDatabase::Params() << QStringLiteral("force_write=0"));
    }
    QString Path() const { return path_; }

    void Run(const QString &sql)
    {
        FbAttachment att;
        att.Connect(path_, OfficeDatabase::Params());
        FbTransaction tr(&att);
        tr.Start();
        FbStatement st(&tr);
        st.Prepare(sql);
        st.Execute();
        st.Close();
        tr.Commit();
    }

    QString Text(const QString &sql)
    {
        FbAttachment att;
        att.Connect(path_, OfficeDatabase::Params());
        FbTransaction tr(&att);
        tr.Start();
        FbStatement st(&tr);
        st.Prepare(sql);
        st.Execute();
        const QString value = st.Fetch() ? st.AsString(0).trimmed() : QString();
        st.Close();
        tr.Commit();
        return value;
    }

    // The office as a version before the product scripts that touch existing rows left it: the
    // later keys and indexes missing, the flags those scripts fill still empty, and years of rows
    // with a few duplicates, `links` portal links among them.
    void MakeOldOfficeWithRows(int links)
    {
        for (const QString &key : kKeysAddedByTheUpgrade)
            Run(QStringLiteral("alter table %1 drop constraint %2").arg(key.section(u':', 0, 0), key.section(u':', 1)));
        for (const QString &index : kIndexesAddedByTheUpgrade)
            Run(QStringLiteral("drop index %1").arg(index));
        Run(QStringLiteral("update VERSAO set NUMERO = '1.14' where ID = 8"));
        const auto fill = [&](const QString &declarations, int rows, const QString &insert) {
            Run(QStringLiteral("execute block as declare variable I integer = 0; declare variable K integer; %1 "
                               "begin while (I < %2) do begin K = I; if (mod(I, %3) = %3 - 1) then K = I - 1; "
                               "%4; I = I + 1; end end")
                    .arg(declarations)
                    .arg(rows)
                    .arg(kDuplicateEvery)
                    .arg(insert));
        };
        // A protocol reaches three portal users; 900 users in all.
        fill({}, links,
             QStringLiteral("insert into PROTOCOLO_USUARIO (ID, CLIENTEID, PROTOCOLOID, TARVIX_USUARIOID, "
                            "ANOREFERENCIA, MESREFERENCIA) values (:I + 1, 1, :K / 3 + 1, mod(:K, 900) + 1, 2026, 12)"));
        fill({}, links / 4,
             QStringLiteral("insert into ARQUIVO (ID) values (:I + 1)"));
        fill({}, links / 2,
             QStringLiteral("insert into ARQUIVO_USUARIO (ID, ARQUIVOID, TARVIX_USUARIOID) "
                            "values (:I + 1, :K / 2 + 1, mod(:K, 900) + 1)"));
        fill({}, 20, QStringLiteral("insert into PROC_SCRIPT (ID, PROCID) values (:I + 1000, 1)"));
        fill({}, links / 80, QStringLiteral("insert into PROCESSO (ID, PROCID) values (:I + 1000, 1)"));
        fill({}, links / 4,
             QStringLiteral("insert into PROCESSO_SCRIPT (ID, PROC_SCRIPTID, PROCESSOID, USUARIOID) "
                            "values (:I + 1000, mod(:K, 20) + 1000, :K / 20 + 1000, 1)"));
        // Five years of due dates for the groups.
        const int groups = links / 2000;
        fill({}, groups, QStringLiteral("insert into GRUPO_CAE (CODIGO_GRUPO_CAE) values (:I + 1000)"));
        fill({}, groups, QStringLiteral("insert into GRUPO_ISS (CODIGO_GRUPO_ISS) values (:I + 1000)"));
        for (const QString &kind : {QStringLiteral("CAE"), QStringLiteral("ISS")})
            fill({}, groups * 60,
                 QStringLiteral("insert into VENCIMENTO_%1 (ID, CODIGO_GRUPO_%1, MESREFERENCIA, ANOREFERENCIA) "
                                "values (:I + 1000, :K / 60 + 1000, mod(:K, 12) + 1, 2021 + mod(:K, 60) / 12)")
                     .arg(kind));
        fill({}, links / 3,
             QStringLiteral("insert into PROTOCOLO (ID, CLIENTEID, ANOREFERENCIA, MESREFERENCIA) values (:I + 1000, "
                            "mod(:I, 2000) + 1, 2021 + mod(:I, 60) / 12, mod(:I, 12) + 1)"));
        fill({}, links,
             QStringLiteral("insert into USUARIO_LOG (ID, USUARIOID, TELA) values (:I + 1000, 1, "
                            "'Cadastro de Clientes - Alterar')"));
        // Ten work places a client, a code given twice now and then.
        fill({}, links / 100, QStringLiteral("insert into CLIENTE (ID, NOME) values (:I + 900000, 'CLIENTE')"));
        fill({}, links / 10,
             QStringLiteral("insert into LOCAL (ID, CLIENTEID, CODIGO, LOCAL) values (:I + 1000, :K / 10 + 900000, "
                            ":K, 'Filial')"));
        // Authorisation groups, the same of any office's size: each of a group's taxes and users
        // ticked now and then on two workstations at once.
        fill({}, 10, QStringLiteral("insert into GRUPO_AUT (ID, CODIGO, NOME) values (:I + 1000, :I + 1000, 'GRUPO')"));
        fill({}, 300,
             QStringLiteral("insert into GRUPO_AUT_IMP (ID, GRUPO_AUTID, IMPOSTOID) values (:I + 1000, :K / 30 + 1000, "
                            "mod(:K, 30) + 1)"));
        fill({}, 300,
             QStringLiteral("insert into GRUPO_AUT_USU (ID, GRUPO_AUTID, USUARIOID) values (:I + 1000, :K / 30 + 1000, "
                            "mod(:K, 30) + 1)"));
        Run(QStringLiteral("update PROTOCOLO set TUDO = null"));
        Run(QStringLiteral("update ARQUIVO set TUDO = null"));
    }

    qint64 Count(const QString &sql) { return Text(sql).toLongLong(); }

private:
    QString path_;
};

// The processor time of the thread that runs the upgrade: the embedded engine runs each statement
// on it. The engine's garbage collector cleans the old versions of the rows a step changed or
// deleted on a thread of its own, when it gets to them; it is left out, since nobody waits on it
// and its share of a run depends on when it was scheduled.
double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

struct UpgradeRun {
    double threadSeconds = 0;
    qint64 wallMs = 0;
};

// The product scripts with steps that go through an office's existing rows.
const int kScriptsTouchingRows[] = {15, 16, 21, 27, 28, 45, 46, 47, 48, 49};

// Runs each of those scripts as the upgrade does, on a database standing at the version before
// it; the other scripts only check that what they create is there, the same at any size.
UpgradeRun RunScriptsTouchingRows(Office &office)
{
    TOrvIBDatabase db;
    TOrvIBTransaction def, ddl;
    db.SetDatabaseName(office.Path());
    db.SetParams(OfficeDatabase::Params());
    db.SetLoginPrompt(false);
    for (TOrvIBTransaction *t : {&def, &ddl}) {
        t->SetParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")});
        t->SetDefaultAction(TARollback);
        t->SetDefaultDatabase(&db);
    }
    db.Open();
    TCmIBSQLObj runner;
    runner.SetDatabase(&db);
    runner.SetAutoDDL(true);
    runner.SetDefaultTransIDX(int(db.Transactions().indexOf(&def)));
    runner.SetDDLTransIDX(int(db.Transactions().indexOf(&ddl)));
    UpgradeRun run;
    for (int number : kScriptsTouchingRows) {
        office.Run(QStringLiteral("update VERSAO set NUMERO = '1.%1' where ID = 8").arg(number - 1, 2, 10, QLatin1Char('0')));
        QFile file(QStringLiteral(":/sql/ORV_SCRIPT_TARVIX_01_%1.sql").arg(number, 4, 10, QLatin1Char('0')));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << number;
        runner.SetQuery(QString::fromUtf8(file.readAll()).split(QLatin1Char('\n')));
        QElapsedTimer clock;
        clock.start();
        const double before = ThreadSeconds();
        runner.ExecuteScript();
        if (def.InTransaction())
            def.Commit();
        if (ddl.InTransaction())
            ddl.Commit();
        run.threadSeconds += ThreadSeconds() - before;
        run.wallMs += clock.elapsed();
    }
    db.Close();
    return run;
}

} // namespace

// An office of many years upgrades: every product script that goes through existing rows (the
// flags the old scripts fill, the log's window names, the duplicates removed before each new
// unique key) runs on a database at the version before it, with 20,000 and then 200,000 portal
// links (1 % duplicates) and the other tables in proportion. Ten times the rows may take at most
// twelve times the processor time of the thread the upgrade runs on, the embedded engine's work
// included (wall time would measure the machine's load too); a step comparing each row with the
// others takes about a hundred times.
TEST(UpgradeTime, TenTimesTheRowsTakeAtMostTwelveTimesTheTime)
{
    TempDir dir;
    const int small = 20000;
    // The small office runs twice and its longer run counts: how much of the cleaning of the rows'
    // old versions the engine does on the upgrade's thread, rather than on its own, varies from
    // run to run, and at 20,000 links it is a good part of the time.
    const int sizes[] = {small, small, small * 10};
    UpgradeRun runs[3];
    for (int k = 0; k < 3; ++k) {
        const int links = sizes[k];
        Office office(dir.Path(), QStringLiteral("office%1.fdb").arg(k));
        office.MakeOldOfficeWithRows(links);
        runs[k] = RunScriptsTouchingRows(office);
        RecordProperty(QStringLiteral("upgrade_ms_%1_links").arg(links).toStdString(), int(runs[k].wallMs));
        RecordProperty(QStringLiteral("upgrade_thread_ms_%1_links").arg(links).toStdString(),
                       int(runs[k].threadSeconds * 1000));

        EXPECT_EQ(office.Text(QStringLiteral("select NUMERO from VERSAO where ID = 8")), QStringLiteral("1.49"));
        // One row per key is left, the first link and the last due date of each.
        EXPECT_EQ(office.Count(QStringLiteral("select count(*) from PROTOCOLO_USUARIO")),
                  links - links / kDuplicateEvery);
        EXPECT_EQ(office.Count(QStringLiteral("select count(*) from PROTOCOLO_USUARIO where mod(ID, %1) = 0")
                                   .arg(kDuplicateEvery)),
                  0);
        EXPECT_EQ(office.Count(QStringLiteral("select count(*) from ARQUIVO_USUARIO")),
                  links / 2 - links / 2 / kDuplicateEvery);
        EXPECT_EQ(office.Count(QStringLiteral("select count(*) from PROCESSO_SCRIPT")),
                  links / 4 - links / 4 / kDuplicateEvery);
        const qint64 dueDates = links / 2000 * 60;
        EXPECT_EQ(office.Count(QStringLiteral("select count(*) from VENCIMENTO_CAE")),
                  dueDates - dueDates / kDuplicateEvery);
        EXPECT_EQ(office.Count(QStringLiteral("select count(*) from VENCIMENTO_ISS where ID >= 1000 and mod(ID - 1000, %1) = %2")
                                   .arg(kDuplicateEvery)
                                   .arg(kDuplicateEvery - 2)),
                  0);
        EXPECT_EQ(office.Count(QStringLiteral("select count(*) from RDB$RELATION_CONSTRAINTS where "
                                              "RDB$CONSTRAINT_NAME in ('UNQ_PROCESSO_SCRIPT_ITEM', "
                                              "'UNQ_PROTOCOLO_USUARIO', 'UNQ_ARQUIVO_USUARIO', "
                                              "'UNQ_VENCIMENTO_CAE', 'UNQ_VENCIMENTO_ISS', 'UNQ_LOCAL_CODIGO', "
                                              "'UNQ_GRUPO_AUT_IMP', 'UNQ_GRUPO_AUT_USU')")),
                  8);
        // A tax or user ticked twice keeps its first row.
        for (const char *table : {"GRUPO_AUT_IMP", "GRUPO_AUT_USU"}) {
            EXPECT_EQ(office.Count(QStringLiteral("select count(*) from %1 where ID >= 1000").arg(QLatin1String(table))),
                      300 - 300 / kDuplicateEvery)
                << table;
            EXPECT_EQ(office.Count(QStringLiteral("select count(*) from %1 where ID >= 1000 and mod(ID - 1000, %2) = %3")
                                       .arg(QLatin1String(table))
                                       .arg(kDuplicateEvery)
                                       .arg(kDuplicateEvery - 1)),
                      0)
                << table;
        }
        // Every work place is kept; a code given twice keeps its first place, the later one takes
        // its client's next number (the client's last code, its tenth, was the one given twice).
        EXPECT_EQ(office.Count(QStringLiteral("select count(*) from LOCAL where ID >= 1000")), links / 10);
        EXPECT_EQ(office.Count(QStringLiteral("select count(*) from LOCAL where ID >= 1000 and mod(ID - 1000, %1) = "
                                              "%1 - 1 and CODIGO = (CLIENTEID - 900000) * 10 + 9")
                                   .arg(kDuplicateEvery)),
                  links / 10 / kDuplicateEvery);
        EXPECT_EQ(office.Count(QStringLiteral("select count(*) from LOCAL where ID >= 1000 and CODIGO containing '-'")), 0);
        EXPECT_EQ(office.Count(QStringLiteral("select count(*) from PROTOCOLO where TUDO is distinct from 'S'")), 0);
        EXPECT_EQ(office.Count(QStringLiteral("select count(*) from RDB$INDICES where RDB$INDEX_NAME in ('%1')")
                                   .arg(kIndexesAddedByTheUpgrade.join(QStringLiteral("', '")))),
                  kIndexesAddedByTheUpgrade.size());
        EXPECT_EQ(office.Count(QStringLiteral("select count(*) from USUARIO_LOG where ID >= 1000 and TELA = 'Cadastro de Clientes'")),
                  links);
    }
    const double smallSeconds = std::max(runs[0].threadSeconds, runs[1].threadSeconds);
    EXPECT_LE(runs[2].threadSeconds, 12 * smallSeconds)
        << small << " links: " << runs[0].threadSeconds << " s and " << runs[1].threadSeconds << " s; " << small * 10
        << " links: " << runs[2].threadSeconds << " s";
}
