// The portal script synchronisations against the fake portal and a real office database: the
// signature and view scripts applied, the restricted runner refusing every hostile script
// whole (only the SINC stamp written before the download remains), the 20-minute rule, the
// count of unsent e-Protocols, and one run per kind at a time.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

#include <QDeadlineTimer>
#include <QDir>
#include <QTest>
#include <QThread>

#include "framework/app/hold_point.h"
#include "platform/fb/fb_trace.h"

#include "framework/data/orv_ib_transaction.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/log/orv_log.h"
#include "framework/util/orvutils.h"
#include "portal/files/file_sql.h"
#include "portal/sync/dm_sincronizar.h"
#include "portal/sync/sync_threads.h"
#include "portal_fixture.h"
#include "registry/core/portal_sync_seam.h"
#include "support/fake_portal_sync.h"
#include "support/memory_peak.h"

namespace tarvix::test {
namespace {

struct PostedMessage {
    QString Window;
    int Msg = 0;
    qintptr WParam = 0;
    bool operator==(const PostedMessage &) const = default;
};

class SyncTest : public PortalTest {
protected:
    TSyncSettings SyncSettings() const
    {
        TSyncSettings settings;
        settings.Option = Settings().Option;
        settings.Http = Settings().Http;
        return settings;
    }
    template <class Module>
    std::unique_ptr<Module> Make(bool forcar = true)
    {
        auto module = std::make_unique<Module>(SyncSettings());
        module->Forcar = forcar;
        module->PostMessage = [this](const QString &window, int msg, qintptr wParam) {
            posted_.append({window, msg, wParam});
        };
        return module;
    }
    int SincRows(int kind) { return Scalar(QStringLiteral("select count(*) from SINC where TYPE_SINC = %1").arg(kind)).toInt(); }
    QList<QVariantList> Protocol500()
    {
        return Rows(QStringLiteral("select ASSINADO, ASSINATURA_DATA, ASSINATURA_HORA, ASSINATURA_IP, TARVIX_USUARIOID, "
                                   "CLIENTEID from PROTOCOLO where ID = 500"));
    }
    void StampNow(int kind)
    {
        Exec(QStringLiteral("insert into SINC (TYPE_SINC, LAST_SINC_DATE, LAST_SINC_TIME) values (%1, current_date, "
                            "current_time)")
                 .arg(kind));
    }

    FakePortalSync sync_{portal_};
    QList<PostedMessage> posted_;
};

const QByteArray kSignScript = "SET NAMES WIN1252;\n"
                               "UPDATE PROTOCOLO SET ASSINADO = '1', ASSINATURA_DATA = '2024-04-02', "
                               "ASSINATURA_HORA = '10:15:00', ASSINATURA_IP = '200.1.2.3', TARVIX_USUARIOID = 30 "
                               "WHERE ID = 500;\n"
                               "COMMIT WORK;\n"
                               "/* <--%FIM%--> */\n";

TEST_F(SyncTest, SignatureScriptSignsTheProtocolAndStampsSinc)
{
    AddProtocolFixture();
    sync_.SetProtocolScript(kSignScript);
    auto module = Make<TdmSincronizarProtocolo>();
    module->Periodo = 2;
    module->Sincronizar();

    const auto rows = Protocol500();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0][0].toString(), QStringLiteral("1"));
    EXPECT_EQ(rows[0][1].toDate(), QDate(2024, 4, 2));
    EXPECT_EQ(rows[0][3].toString(), QStringLiteral("200.1.2.3"));
    EXPECT_EQ(rows[0][4].toInt(), 30);
    EXPECT_EQ(SincRows(1), 1);
    ASSERT_EQ(portal_.RequestCount(), 1);
    EXPECT_EQ(portal_.Requests()[0].Method, "GET");
    EXPECT_EQ(portal_.Requests()[0].Query, "periodo=2");
    const PostedMessage start{QStringLiteral("frmPesquisaProtocolo"), WindowMessage::SyncProtocolos, 0};
    const PostedMessage end{QStringLiteral("frmPesquisaProtocolo"), WindowMessage::SyncProtocolos, 1};
    ASSERT_GE(posted_.size(), 2);
    EXPECT_EQ(posted_.first(), start);
    EXPECT_EQ(posted_.last(), end);
}

TEST_F(SyncTest, ViewScriptUpdatesAttachmentViews)
{
    AddProtocolFixture();
    sync_.SetViewScript("UPDATE ANEXO SET QTD = 3, LAST_TARVIX_USUARIOID = 30, LAST_VIEW_DATE = '2024-04-03', "
                        "LAST_VIEW_TIME = '08:00:01', LAST_VIEW_IP_USER = '10.0.0.7' WHERE ID = 72;\n"
                        "UPDATE ANEXO SET QTD = 1 WHERE ID = 71;\n");
    auto module = Make<TdmSincronizarArquivo>();
    module->Periodo = 7; // out of range: the first period
    module->Sincronizar();

    const auto rows = Rows(QStringLiteral("select ID, QTD, LAST_TARVIX_USUARIOID, LAST_VIEW_DATE, LAST_VIEW_IP_USER "
                                          "from ANEXO where ID in (71, 72) order by ID"));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0][1].toInt(), 1);
    EXPECT_EQ(rows[1][1].toInt(), 3);
    EXPECT_EQ(rows[1][3].toDate(), QDate(2024, 4, 3));
    EXPECT_EQ(rows[1][4].toString(), QStringLiteral("10.0.0.7"));
    EXPECT_EQ(SincRows(2), 1);
    ASSERT_EQ(portal_.RequestCount(), 1);
    EXPECT_EQ(portal_.Requests()[0].Script, "/tvx_export_view_anexo.php");
    EXPECT_EQ(portal_.Requests()[0].Query, "periodo=0");
    // Both windows of the kind hear the start and the end.
    EXPECT_EQ(posted_.size(), 4);
    EXPECT_EQ(posted_[1].Window, QStringLiteral("frmVisualizarLoteFatura"));
    EXPECT_EQ(posted_[3].WParam, 1);
}

struct HostileScript {
    const char *name;
    bool protocolKind;
    QByteArray body;  // gzipped unless raw
    bool raw = false;
};

// The case's name in test listings (not the struct's bytes).
void PrintTo(const HostileScript &script, std::ostream *out) { *out << script.name; }

const QByteArray kAllowed = "UPDATE PROTOCOLO SET ASSINADO = '1' WHERE ID = 500;\n";
const QByteArray kEnd = "/* <--%FIM%--> */\n";

class HostileScriptTest : public SyncTest, public ::testing::WithParamInterface<HostileScript> {};

TEST_P(HostileScriptTest, RefusedWholeWithOnlyTheStartStampWritten)
{
    AddProtocolFixture();
    const HostileScript &hostile = GetParam();
    const HttpReply reply = hostile.raw ? HttpReply{200, "text/plain", hostile.body} : FakePortalSync::Gz(hostile.body);
    if (hostile.protocolKind)
        sync_.SetProtocolReply(reply);
    else
        sync_.SetViewReply(reply);
    const auto before = Protocol500();
    const auto clientsBefore = Rows(QStringLiteral("select ID, NOME from CLIENTE order by ID"));
    const auto attachmentsBefore = Rows(QStringLiteral("select ID, QTD, FILENAME from ANEXO order by ID"));

    std::unique_ptr<TdmSincronizar> module;
    if (hostile.protocolKind)
        module = Make<TdmSincronizarProtocolo>();
    else
        module = Make<TdmSincronizarArquivo>();
    const bool truncated = QByteArray(hostile.name) == "truncated";
    if (truncated) {
        module->Sincronizar(); // an incomplete download ends normally, unrun
    } else {
        EXPECT_THROW(module->Sincronizar(), std::exception);
    }

    EXPECT_EQ(Protocol500(), before);
    EXPECT_EQ(Rows(QStringLiteral("select ID, NOME from CLIENTE order by ID")), clientsBefore);
    EXPECT_EQ(Rows(QStringLiteral("select ID, QTD, FILENAME from ANEXO order by ID")), attachmentsBefore);
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = 'INTRUSO'")).toInt(), 0);
    EXPECT_EQ(SincRows(hostile.protocolKind ? 1 : 2), 1);
    ASSERT_FALSE(posted_.isEmpty());
    EXPECT_EQ(posted_.last().WParam, 1); // the end message comes whatever happened
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, HostileScriptTest,
    ::testing::Values(
        HostileScript{"ddl_create", true, kAllowed + "CREATE TABLE INTRUSO (A INTEGER);\n" + kEnd},
        HostileScript{"ddl_drop", true, kAllowed + "DROP TABLE CLIENTE;\n" + kEnd},
        HostileScript{"execute_block", true,
                      kAllowed + "SET TERM ^ ;\nEXECUTE BLOCK AS BEGIN UPDATE CLIENTE SET NOME = 'x'; END^\nSET TERM ; ^\n" + kEnd},
        HostileScript{"other_table", true, kAllowed + "UPDATE CLIENTE SET NOME = 'x' WHERE ID = 10;\n" + kEnd},
        HostileScript{"other_column", true, kAllowed + "UPDATE PROTOCOLO SET CLIENTEID = 11 WHERE ID = 500;\n" + kEnd},
        HostileScript{"no_key", true, "UPDATE PROTOCOLO SET ASSINADO = '1';\n" + kEnd},
        HostileScript{"key_or_true", true, "UPDATE PROTOCOLO SET ASSINADO = '1' WHERE ID = 500 OR 1 = 1;\n" + kEnd},
        HostileScript{"comment_hides_statement", true,
                      "UPDATE PROTOCOLO SET ASSINADO = '1' WHERE ID = 500 /* ; DELETE FROM CLIENTE */;\n" + kEnd},
        HostileScript{"literal_breaks_out", true,
                      "UPDATE PROTOCOLO SET ASSINATURA_IP = 'a'; DELETE FROM CLIENTE WHERE '' = '' WHERE ID = 500;\n" +
                          kEnd},
        HostileScript{"two_in_one", true,
                      "UPDATE PROTOCOLO SET ASSINADO = '1' WHERE ID = 500 UPDATE CLIENTE SET NOME = 'x' WHERE ID = 10;\n" +
                          kEnd},
        HostileScript{"delete_rows", true, kAllowed + "DELETE FROM PROTOCOLO WHERE ID = 500;\n" + kEnd},
        HostileScript{"input_file", true, kAllowed + "INPUT '/etc/passwd';\n" + kEnd},
        HostileScript{"connect", true, kAllowed + "CONNECT 'outro.fdb' USER 'SYSDBA' PASSWORD 'x';\n" + kEnd},
        HostileScript{"truncated", true, kAllowed},
        HostileScript{"not_gzip", true, kAllowed + kEnd, true},
        HostileScript{"view_kind_other_table", false, "UPDATE ANEXO SET QTD = 9 WHERE ID = 71;\n" + kAllowed}),
    [](const ::testing::TestParamInfo<HostileScript> &info) { return std::string(info.param.name); });

TEST(SyncDueRule, ElapsedMinutesAndDue)
{
    const QDate day(2024, 5, 10);
    struct Case {
        QDate lastDate;
        QTime lastTime;
        QDate nowDate;
        QTime nowTime;
        double minutes;
        bool due;
        bool hasStamp = true;
    };
    const Case cases[] = {
        {QDate(), QTime(), day, QTime(12, 0), 0, true, false},              // no stamp yet
        {day, QTime(12, 0), day, QTime(12, 0), 0, false},                   // stamped this second
        {day, QTime(12, 0), day, QTime(12, 10), 10, false},
        {day, QTime(12, 0), day, QTime(12, 20), 20, false},                 // only more than 20
        {day, QTime(12, 0), day, QTime(12, 20, 30), 20.5, true},
        {day, QTime(23, 55), day.addDays(1), QTime(0, 5), 10, false},      // across midnight
        {day, QTime(12, 0), day, QTime(11, 0), -60, true},                  // stamp ahead of the clock
    };
    for (const Case &c : cases) {
        const double minutes = SyncElapsedMinutes(c.lastDate, c.lastTime, c.nowDate, c.nowTime);
        EXPECT_DOUBLE_EQ(minutes, c.minutes) << c.lastTime.toString().toStdString();
        EXPECT_EQ(SyncIsDue(c.hasStamp, minutes), c.due) << c.lastTime.toString().toStdString();
    }
}

// A script's text value is taken as typing takes it: what cannot be typed (TAB, BEL, LF, CR, DEL,
// NUL) is left out; what the database cannot keep is stored as "?" (the portal's record of a
// signature is kept). Either way the windows' label of the last synchronisation names the value.
TEST_F(SyncTest, ValuesStoredOtherwiseThanSentAreNamedInTheWindows)
{
    AddProtocolFixture();
    struct Case {
        const char *name;
        QByteArray ip;      // inside the script's literal
        const char *stored;
        const char *told;   // in the windows' label
    } cases[] = {
        {"characters the database cannot keep", "10.0.0.1 \xE2\x9C\x93\xE2\x9C\x93 ok", "10.0.0.1 ?? ok",
         "PROTOCOLO (ID 500), ASSINATURA_IP: caractere \"\xE2\x9C\x93\" gravado(s) como \"?\""},
        {"TAB", "200.1.\t2.3", "200.1.2.3", "PROTOCOLO (ID 500), ASSINATURA_IP: gravado sem o caractere de controle 9"},
        {"BEL and DEL", "200.1\a.2.3\x7f", "200.1.2.3", "gravado sem os caracteres de controle 7 e 127"},
        {"CR LF", "200.1.2.3\r\n", "200.1.2.3", "gravado sem os caracteres de controle 13 e 10"},
        {"NUL", QByteArray("200.1.2.\0" "3", 10), "200.1.2.3", "gravado sem o caractere de controle 0"},
        {"as sent", "200.1.2.3", "200.1.2.3", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray script = kSignScript;
        script.replace("'200.1.2.3'", "'" + c.ip + "'");
        sync_.SetProtocolScript(script);
        auto module = Make<TdmSincronizarProtocolo>();
        ASSERT_NO_THROW(module->Sincronizar());
        EXPECT_EQ(Protocol500().value(0).value(3).toString(), QString::fromUtf8(c.stored));
        TSyncStamps stamps;
        stamps.SuccessRow = true;
        stamps.SuccessDate = stamps.StartDate = QDate(2024, 4, 2);
        const QString label = SyncCaption(stamps, false, SyncFailure(1), SyncChanges(1));
        if (c.told) {
            EXPECT_TRUE(label.contains(QStringLiteral("1 valor do portal gravado alterado: "))) << qPrintable(label);
            EXPECT_TRUE(label.contains(QString::fromUtf8(c.told))) << qPrintable(label);
        } else {
            EXPECT_EQ(label, LastSyncCaption(stamps.SuccessDate, QTime(0, 0)));
        }
    }

    // The attachment views' window reads its label the same way.
    sync_.SetViewScript("UPDATE ANEXO SET LAST_VIEW_IP_USER = '10.0.0.7\t' WHERE ID = 72;\n");
    auto views = Make<TdmSincronizarArquivo>();
    ASSERT_NO_THROW(views->Sincronizar());
    EXPECT_EQ(Scalar(QStringLiteral("select LAST_VIEW_IP_USER from ANEXO where ID = 72")).toString(), "10.0.0.7");
    TOrvIBTransaction transaction;
    transaction.SetDefaultDatabase(module_->dbMain());
    transaction.StartTransaction();
    const QString label = LastFileSyncCaption(&transaction);
    EXPECT_TRUE(label.contains(QStringLiteral("ANEXO (ID 72), LAST_VIEW_IP_USER: gravado sem o caractere de controle 9")))
        << qPrintable(label);
}

TEST_F(SyncTest, UnforcedRunWithinTwentyMinutesOnlyCountsUnsentProtocols)
{
    AddProtocolFixture();
    Exec({QStringLiteral("update PROTOCOLO set EMISSAO = current_date - 3 where ID = 500"),
          QStringLiteral("update IMPOSTO_DISPONIVEL set AUTORIZADO = '1' where ID = 900")});
    StampNow(1);
    sync_.SetProtocolScript(kSignScript);
    auto module = Make<TdmSincronizarProtocolo>(false);
    module->Sincronizar();
    EXPECT_EQ(portal_.RequestCount(), 0);
    EXPECT_TRUE(Protocol500()[0][0].isNull());
    EXPECT_TRUE(posted_.contains(PostedMessage{QStringLiteral("frmMainMenu"), 1024 + 2001, 1}));

    // Signed, it no longer counts.
    posted_.clear();
    Exec(QStringLiteral("update PROTOCOLO set ASSINADO = '1' where ID = 500"));
    Make<TdmSincronizarProtocolo>(false)->Sincronizar();
    EXPECT_FALSE(posted_.contains(PostedMessage{QStringLiteral("frmMainMenu"), 1024 + 2001, 1}));
}

TEST_F(SyncTest, FailedDownloadKeepsTheStampSoTheNextUnforcedRunWaits)
{
    AddProtocolFixture();
    sync_.SetProtocolReply(HttpReply{500, "text/html", "erro"});
    auto first = Make<TdmSincronizarProtocolo>(false);  // no SINC row: due
    EXPECT_THROW(first->Sincronizar(), std::exception);
    EXPECT_EQ(SincRows(1), 1);
    EXPECT_EQ(portal_.RequestCount(), 1);

    sync_.SetProtocolScript(kSignScript);
    Make<TdmSincronizarProtocolo>(false)->Sincronizar();
    EXPECT_EQ(portal_.RequestCount(), 1);
    EXPECT_TRUE(Protocol500()[0][0].isNull());
}

TEST_F(SyncTest, ReferenceMonthAndYearReplaceThePeriod)
{
    AddProtocolFixture();
    sync_.SetProtocolScript(kSignScript);
    auto module = Make<TdmSincronizarProtocolo>();
    module->Mes = 3;
    module->Ano = 2024;
    module->Sincronizar();
    ASSERT_EQ(portal_.RequestCount(), 1);
    EXPECT_EQ(portal_.Requests()[0].Query, "ano=2024&mes=3");
}

TEST_F(SyncTest, AttachmentViewsNeedAddressAndPassword)
{
    TSyncSettings settings = SyncSettings();
    settings.Option.Exportacao.SENHA_EXP.clear();
    TdmSincronizarArquivo module(settings);
    module.Forcar = true;
    module.PostMessage = [this](const QString &window, int msg, qintptr wParam) { posted_.append({window, msg, wParam}); };
    module.Sincronizar();
    EXPECT_EQ(portal_.RequestCount(), 0);
    EXPECT_EQ(SincRows(2), 0);
    EXPECT_EQ(posted_.size(), 4); // start and end for both windows
}

// What a run leaves in the process's temporary folder.
QStringList TempFiles() { return QDir(GetTempFolder()).entryList(QDir::Files | QDir::Hidden | QDir::System); }

// A reply of about 1 MB of gzip that expands to 1 GB is refused while it expands: the run fails
// with its reason in the log, no file of the run is left, nothing but the start stamp is
// written, and the process never holds the expansion.
TEST_F(SyncTest, AScriptPastItsBoundIsRefusedWhileItExpands)
{
    AddProtocolFixture();
    sync_.SetProtocolReply(HttpReply{200, "application/x-gzip", GzipOfZeros(1024LL * 1024 * 1024)});
    const auto before = Protocol500();
    const QStringList files = TempFiles();
    QStringList logged;
    TOrvLogSingleton::GetInstance()->SetEventSink(
        [&logged](const QString &, TOrvEventType, const QString &text) { logged << text; });
    auto module = Make<TdmSincronizarProtocolo>();
    const qint64 growth = PeakMemoryGrowth([&] { EXPECT_THROW(module->Sincronizar(), std::exception); });
    TOrvLogSingleton::GetInstance()->SetEventSink({});

    EXPECT_LT(growth, 40 * 1024 * 1024);
    EXPECT_EQ(Protocol500(), before);
    EXPECT_EQ(SincRows(1), 1);
    EXPECT_EQ(TempFiles(), files);
    EXPECT_TRUE(logged.join(QLatin1Char('\n')).contains(QStringLiteral("excede o limite de 64 MB")))
        << qPrintable(logged.join(QLatin1Char('\n')));
}

// The bound is the script's own size: a script of exactly that size is applied, one byte more
// is refused and changes nothing.
TEST_F(SyncTest, AScriptWithinItsBoundIsApplied)
{
    AddProtocolFixture();
    sync_.SetProtocolScript(kSignScript);
    const struct {
        qint64 bound;
        bool applied;
    } cases[] = {{kSignScript.size() - 1, false}, {kSignScript.size(), true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bound);
        TSyncSettings settings = SyncSettings();
        settings.MaxScriptBytes = c.bound;
        TdmSincronizarProtocolo module(settings);
        module.Forcar = true;
        module.PostMessage = [](const QString &, int, qintptr) {};
        if (c.applied)
            EXPECT_NO_THROW(module.Sincronizar());
        else
            EXPECT_THROW(module.Sincronizar(), std::exception);
        EXPECT_EQ(Protocol500()[0][0].toString(), c.applied ? QStringLiteral("1") : QString());
    }
}

// A script as large as its bound is read from its file statement by statement: the process
// grows by far less than the script's size, whether the script is 64 MB of bare line breaks
// (a reply of some 64 KB) or 64 MB of allowed statements, and the run reaches the script's end.
TEST_F(SyncTest, AScriptAsLargeAsItsBoundRunsInFlatMemory)
{
    AddProtocolFixture();
    const QByteArray tail = kSignScript;
    const qint64 room = kMaxSyncScriptBytes - tail.size();
    const auto statements = [room] {
        QByteArray sql;
        sql.reserve(room);
        for (int id = 1000000;; ++id) {
            const QByteArray line = "UPDATE PROTOCOLO SET ASSINADO = '0', ASSINATURA_DATA = '2024-04-01', ASSINATURA_HORA = "
                                    "'09:00:00', ASSINATURA_IP = '10.0.0.1', TARVIX_USUARIOID = 7 WHERE ID = " +
                                    QByteArray::number(id) + ";\n";
            if (sql.size() + line.size() > room)
                break;
            sql += line;
        }
        return sql;
    };
    const struct {
        const char *name;
        std::function<QByteArray()> body;
    } cases[] = {{"bare line breaks", [room] { return QByteArray(room, '\n'); }}, {"allowed statements", statements}};
    for (const auto &c : cases) {
#if defined(__SANITIZE_ADDRESS__)
        // Some 400,000 statements take the sanitizers' build ten minutes, and its allocator's
        // own overhead hides the figure: that case is the normal build's.
        if (QByteArrayView(c.name) == "allowed statements")
            continue;
#endif
        SCOPED_TRACE(c.name);
        Exec(QStringLiteral("update PROTOCOLO set ASSINADO = null where ID = 500"));
        const QByteArray script = c.body() + tail;
        ASSERT_LE(script.size(), kMaxSyncScriptBytes);
        ASSERT_GT(script.size(), kMaxSyncScriptBytes - 256);
        sync_.SetProtocolScript(script);
        auto module = Make<TdmSincronizarProtocolo>();
        const qint64 growth = PeakMemoryGrowth([&] { EXPECT_NO_THROW(module->Sincronizar()); });
        // Under AddressSanitizer the freed lines and statements wait in its quarantine (256 MB
        // by default) before their memory is used again; a script held whole still passes it.
#if defined(__SANITIZE_ADDRESS__)
        constexpr qint64 kSanitizerQuarantine = 256 * 1024 * 1024;
#else
        constexpr qint64 kSanitizerQuarantine = 0;
#endif
        EXPECT_LT(growth, 100 * 1024 * 1024 + kSanitizerQuarantine);
        EXPECT_EQ(Protocol500()[0][0].toString(), QStringLiteral("1"));
    }
}

// A stop request of the worker half-way through the script (after its first statement ran)
// ends the run: the script's statements are rolled back and the end stamp is never written.
TEST_F(SyncTest, AStopRequestMidScriptRollsBackAndWritesNoEndStamp)
{
    AddProtocolFixture();
    sync_.SetProtocolScript("UPDATE PROTOCOLO SET ASSINADO = '1' WHERE ID = 500;\n"
                            "UPDATE PROTOCOLO SET ASSINATURA_IP = '200.1.2.3' WHERE ID = 500;\n"
                            "UPDATE PROTOCOLO SET TARVIX_USUARIOID = 30 WHERE ID = 500;\n" +
                            kEnd);
    const auto before = Protocol500();
    std::atomic<int> stamps{0};
    SetFbTraceHook([&stamps](const QString &sql, const QStringList &) {
        // the stamps of the run's own row (the row of the last success is copied by a select)
        if (sql.contains(QStringLiteral("insert into SINC"), Qt::CaseInsensitive) &&
            sql.contains(QStringLiteral("values"), Qt::CaseInsensitive))
            ++stamps;
    });
    QStringList holds;
    SetHoldPointHolder([&holds](const QString &point) {
        holds << point;
        QThread::currentThread()->requestInterruption();
    });
    auto module = Make<TdmSincronizarProtocolo>();
    bool failed = false;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            module->Sincronizar();
        } catch (const std::exception &) {
            failed = true;
        }
    }));
    worker->start();
    EXPECT_TRUE(worker->wait(QDeadlineTimer(30000)));
    SetHoldPointHolder({});
    SetFbTraceHook({});

    EXPECT_EQ(holds, QStringList{QStringLiteral("sincronização")});
    EXPECT_TRUE(failed);
    EXPECT_EQ(Protocol500(), before);
    EXPECT_EQ(stamps.load(), 1) << "only the stamp of the start";
    ASSERT_FALSE(posted_.isEmpty());
    EXPECT_EQ(posted_.last().WParam, 1);
}

// Without a portal address and password neither synchronisation asks anything or stamps SINC.
TEST_F(SyncTest, ProtocolSignaturesNeedAddressAndPassword)
{
    AddProtocolFixture();
    sync_.SetProtocolScript(kSignScript);
    for (const bool withAddress : {false, true}) {
        TSyncSettings settings = SyncSettings();
        if (withAddress)
            settings.Option.Exportacao.SENHA_EXP.clear();
        else
            settings.Option.Exportacao.CHAVE_EXP.clear();
        TdmSincronizarProtocolo module(settings);
        module.Forcar = true;
        module.PostMessage = [this](const QString &window, int msg, qintptr wParam) {
            posted_.append({window, msg, wParam});
        };
        EXPECT_NO_THROW(module.Sincronizar());
    }
    EXPECT_EQ(portal_.RequestCount(), 0);
    EXPECT_EQ(SincRows(1), 0);
    EXPECT_TRUE(Protocol500()[0][0].isNull());
}

TEST_F(SyncTest, OneThreadPerKindAtATime)
{
    AddProtocolFixture();
    HttpReply hung = FakePortalSync::Gz(kSignScript);
    hung.Hang = true;
    sync_.SetProtocolReply(hung);
    ASSERT_TRUE(IniciarSincronizacaoProtocolos(SyncSettings(), 0, true));
    EXPECT_TRUE(SincronizandoProtocolos());
    EXPECT_GT(InicioSincronizacaoProtocolos() + 1, 0);
    EXPECT_FALSE(IniciarSincronizacaoProtocolos(SyncSettings(), 0, true));
    EXPECT_TRUE(QTest::qWaitFor([this] { return portal_.Server().HungCount() > 0; }, 30000));
    portal_.Server().ReleaseHung();
    EXPECT_TRUE(QTest::qWaitFor([] { return !SincronizandoProtocolos(); }, 30000));
    EXPECT_EQ(portal_.RequestCount(), 1);
    EXPECT_EQ(Protocol500()[0][0].toString(), QStringLiteral("1"));
}

} // namespace
} // namespace tarvix::test
