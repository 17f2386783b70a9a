// Server information and the bounce check: the reply read into TServerInfo (quota rule and
// malformed variants), the query against the fake portal, and the hourly check telling the
// main window about bounces and queueing the suspicious e-Protocols again in ID order.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>

#include <QAbstractEventDispatcher>
#include <QElapsedTimer>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "framework/data/cm_timer.h"
#include "controls/common/widget_cover.h"
#include "framework/ui/window_messages.h"
#include "platform/fb/fb_trace.h"
#include "portal/queue/upload_center.h"
#include "portal/serverinfo/dm_checar_falha_emails.h"
#include "portal_fixture.h"
#include "registry/core/upload_queue.h"
#include "support/fake_portal_sync.h"
#include "support/recording_queue.h"
#include "support/window_thread_watch.h"

namespace tarvix::test {
namespace {

// A server-information record no query has filled yet, with a mark to see it left alone.
TServerInfo Untouched()
{
    TServerInfo info;
    info.quotaText = QStringLiteral("intocado");
    return info;
}

TEST(ServerInfoReply, QuotaRuleAndMalformedVariants)
{
    struct Case {
        const char *name;
        QByteArray reply;
        bool read;
        int units = 0;
        qint64 size = 0;
        int bounces = 0;
        bool within = false;
        const char *quota = "";
        const char *percent = "";
        int ceil = 0;
    };
    const Case cases[] = {
        {"150MB of 200MB", ServerInfoXml(2, 150 * 1048576LL, 4), true, 2, 150 * 1048576LL, 4, true, "200MB", "75,00%", 75},
        {"exactly the contract", ServerInfoXml(1, 104857600), true, 1, 104857600, 0, true, "100MB", "100,00%", 100},
        {"one byte more", ServerInfoXml(1, 104857601), true, 1, 104857601, 0, false, "100MB", "100,00%", 101},
        {"empty reply", "", true, 0, 0, 0, true, "", "", 0},
        {"no contract", ServerInfoXml(0, 10, 2), false},
        {"not XML", "Senha inválida", false},
        {"unclosed XML", "<info><servidor><contrato>2</contrato>", false},
        {"size not a number", "<info><s><contrato>1</contrato><size>muito</size><bounces>x</bounces></s></info>", true, 1, 0,
         0, true, "100MB", "0,00%", 0},
        {"last child counts", "<info><a><contrato>5</contrato><bounces>3</bounces></a><b><contrato>1</contrato></b></info>",
         true, 1, 0, 0, true, "100MB", "0,00%", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TServerInfo info = Untouched();
        EXPECT_EQ(ParseServerInfo(c.reply, info), c.read);
        if (!c.read) {
            EXPECT_FALSE(info.valid);
            EXPECT_EQ(info.quotaText, QStringLiteral("intocado"));
            continue;
        }
        EXPECT_TRUE(info.valid);
        EXPECT_EQ(info.contractUnits, c.units);
        EXPECT_EQ(info.bytesUsed, c.size);
        EXPECT_EQ(info.bounces, c.bounces);
        EXPECT_EQ(info.withinQuota, c.within);
        EXPECT_EQ(info.quotaText, QString::fromUtf8(c.quota));
        EXPECT_EQ(info.usedPercentText, QString::fromUtf8(c.percent));
        EXPECT_EQ(info.usedPercentCeil, c.ceil);
    }
}

TEST(ServerInfoReply, SuspiciousListsSplitIntoIds)
{
    TServerInfo info;
    info.cancelledSuspiciousProtocols = QStringLiteral("12; 13");
    info.suspiciousProtocols = QStringLiteral("14\r\nabc");
    EXPECT_EQ(SuspiciousProtocolIds(info), (QList<int>{12, 13, 14, 0, 0}));
    EXPECT_TRUE(SuspiciousProtocolIds(TServerInfo()).isEmpty());
}

// The queue as the bounce check meets it: records what it is given.

// A stand-in main window that keeps the window messages it gets.
class MessageCatcher : public QWidget {
public:
    MessageCatcher() { setObjectName(QStringLiteral("frmMainMenu")); }
    QList<QPair<int, qintptr>> messages;

protected:
    bool event(QEvent *e) override
    {
        // Only the bounce message: other parts of the program retitle every window.
        if (const TWindowMessageEvent *message = AsWindowMessage(e)) {
            if (message->Msg() == 1024 + 7000)
                messages.append({message->Msg(), message->WParam()});
            return true;
        }
        return QWidget::event(e);
    }
};

class BounceCheckTest : public PortalTest {
protected:
    void SetUp() override
    {
        PortalTest::SetUp();
        SetCurrentUploadQueue(&queue_);
    }
    void TearDown() override
    {
        SetCurrentUploadQueue(nullptr);
        PortalTest::TearDown();
    }
    TBounceSettings BounceSettings() const { return {Settings().Option, Settings().Http}; }

    FakePortalSync sync_{portal_};
    RecordingQueue queue_;
    MessageCatcher mainWindow_;
};

TEST_F(BounceCheckTest, QueryAgainstThePortal)
{
    sync_.SetServerInfo(ServerInfoXml(2, 157286400, 1));
    TServerInfo info = Untouched();
    TWebServerTarvix(Settings().Option, Settings().Http).GetServerInfo(info);
    EXPECT_TRUE(info.valid);
    EXPECT_EQ(info.usedPercentText, QStringLiteral("75,00%"));
    ASSERT_EQ(portal_.RequestCount(), 1);
    EXPECT_EQ(portal_.Requests()[0].Method, "POST");
    EXPECT_EQ(portal_.Requests()[0].FieldNames(), QStringList{QStringLiteral("pass")});

    // A wrong password, an error status and a closed port leave the record as it was.
    TOption wrong = Settings().Option;
    wrong.Exportacao.SENHA_EXP = QStringLiteral("errada");
    TOption closed = Settings().Option;
    closed.Exportacao.CHAVE_EXP = QStringLiteral("http://127.0.0.1:1/portal");
    for (const TOption &option : {wrong, closed}) {
        TServerInfo unchanged = Untouched();
        TWebServerTarvix(option, Settings().Http).GetServerInfo(unchanged);
        EXPECT_FALSE(unchanged.valid);
        EXPECT_EQ(unchanged.quotaText, QStringLiteral("intocado"));
    }
    sync_.SetServerInfoReply(HttpReply{500, "text/html", ServerInfoXml(2, 1, 1)});
    TServerInfo failed = Untouched();
    TWebServerTarvix(Settings().Option, Settings().Http).GetServerInfo(failed);
    EXPECT_FALSE(failed.valid);
}

TEST_F(BounceCheckTest, BouncesToldAndSuspiciousProtocolsQueuedInIdOrder)
{
    Exec({QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME) values (10, 'C10', 'Padaria')"),
          QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME) values (11, 'C11', 'Oficina')"),
          QStringLiteral("insert into PROTOCOLO (ID, MESREFERENCIA, ANOREFERENCIA, CLIENTEID) values (12, 1, 2024, 10)"),
          QStringLiteral("insert into PROTOCOLO (ID, MESREFERENCIA, ANOREFERENCIA, CLIENTEID) values (13, 2, 2024, 11)"),
          QStringLiteral("insert into PROTOCOLO (ID, MESREFERENCIA, ANOREFERENCIA, CLIENTEID) values (14, 12, 2023, 10)")});
    sync_.SetServerInfo(ServerInfoXml(1, 10, 3, QStringLiteral("14;12"), QStringLiteral("13\n99;x")));
    VerificarFalhasEmails(BounceSettings());
    ASSERT_TRUE(QTest::qWaitFor([this] { return queue_.protocols.size() == 3 && !mainWindow_.messages.isEmpty(); }, 10000));
    EXPECT_EQ(mainWindow_.messages, (QList<QPair<int, qintptr>>{{1024 + 7000, 3}}));
    EXPECT_EQ(queue_.protocols[0].ProtocoloId, 12);
    EXPECT_EQ(queue_.protocols[0].Referencia, QStringLiteral("1/1/2024"));
    EXPECT_EQ(queue_.protocols[0].CodigoEmpresa, QStringLiteral("C10"));
    EXPECT_EQ(queue_.protocols[1].ProtocoloId, 13);
    EXPECT_EQ(queue_.protocols[1].NomeEmpresa, QStringLiteral("Oficina"));
    EXPECT_EQ(queue_.protocols[1].ClienteId, 11);
    EXPECT_EQ(queue_.protocols[2].Referencia, QStringLiteral("1/12/2023"));
}

// A reply within its bound may name 560,000 ids: the check's statements are bounded by what the
// office holds (its own ids read once, then only the ids it holds), not by what the portal sends.
TEST_F(BounceCheckTest, IdsTheOfficeDoesNotHoldCostNoStatement)
{
    Exec({QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME) values (10, 'C10', 'Padaria')"),
          QStringLiteral("insert into PROTOCOLO (ID, MESREFERENCIA, ANOREFERENCIA, CLIENTEID) values (12, 1, 2024, 10)"),
          QStringLiteral("insert into PROTOCOLO (ID, MESREFERENCIA, ANOREFERENCIA, CLIENTEID) values (599999, 2, 2024, 10)"),
          QStringLiteral("insert into PROTOCOLO (ID, MESREFERENCIA, ANOREFERENCIA, CLIENTEID) values (700000, 3, 2024, 10)")});
    QList<int> ids;
    for (int id = 40000; id < 600000; ++id)
        ids.append(id);
    ids.append(12);
    std::atomic<int> statements{0};
    SetFbTraceHook([&statements](const QString &, const QStringList &) { ++statements; });
    const QList<TSuspiciousProtocol> rows = ReadSuspiciousProtocols(ids);
    SetFbTraceHook({});
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].ProtocoloId, 12);
    EXPECT_EQ(rows[1].ProtocoloId, 599999);
    EXPECT_EQ(rows[1].Referencia, QStringLiteral("1/2/2024"));
    EXPECT_LE(statements.load(), 2);
}

// Runs the window thread's event loop as the program's does, one round of events at a time, and
// keeps each round's two longest figures, both of which a click waits for:
// - the window thread's own processor time while it dispatched that round's events (a slice of
//   items or rows, a fit of the list's columns, a repaint, the queue's step, a send's end);
// - the time in the round the thread was neither running nor waiting for a processor: asleep in
//   a handler's wait (a synchronous read, a lock, a sleep), which costs no processor time, or
//   waiting for the next event (at most the wake timer's 50 ms).
// What a busy machine's other work takes from the thread (the time it was ready to run and waited
// for a processor, the kernel's run-queue delay) is counted in neither.
class WindowThreadTurns {
public:
    // Until `done` holds (true) or `timeoutMs` passed (false).
    bool RunUntil(const std::function<bool()> &done, qint64 timeoutMs)
    {
        QTimer wake; // looks at `done` and the clock while nothing else comes
        wake.start(kWakeMs);
        QElapsedTimer clock;
        clock.start();
        QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
        while (!done()) {
            if (clock.elapsed() > timeoutMs)
                return false;
            WindowThreadSpan round;
            round.Begin();
            dispatcher->processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::EventLoopExec);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            round.End();
            longestHoldMs = std::max(longestHoldMs, round.holdUs / 1000);
            longestAsleepMs = std::max(longestAsleepMs, round.asleepUs / 1000);
            ++turns;
        }
        return true;
    }
    void RunFor(qint64 ms) { RunUntil([] { return false; }, ms); }

    // The window's bound, for the work that holds it (648 ms of it seen once in the sanitizer
    // build) and for its rounds asleep alike: a round asleep is a window frozen on a wait as surely
    // as one busy. The program's own rounds sleep little more than the wait for the next event
    // (the wake timer's 50 ms), the run queue's delays not counted; in the sanitizer build a wait
    // on a worker's lock lasts as long as the worker's slowed work under it (376 ms seen).
    static constexpr qint64 kBoundMs = kWindowThreadBoundMs;
    static constexpr qint64 kAsleepBoundMs = kWindowThreadBoundMs;
    static constexpr qint64 kWakeMs = 50;
    qint64 longestHoldMs = 0;
    qint64 longestAsleepMs = 0;
    int turns = 0;
};

// The figures beside the test's result, for the benchmarks' notes.
void ReportHold(const char *what, const WindowThreadTurns &turns)
{
    std::printf("the window thread's longest hold (%s): %lld ms of its processor time, %lld ms asleep, over %d rounds\n",
                what, static_cast<long long>(turns.longestHoldMs), static_cast<long long>(turns.longestAsleepMs),
                turns.turns);
}

// Both figures of the rounds against their bounds.
void ExpectWindowThreadFree(const WindowThreadTurns &turns)
{
    EXPECT_LT(turns.longestHoldMs, turns.kBoundMs) << "ms of the window thread's processor time in one round";
    EXPECT_LT(turns.longestAsleepMs, turns.kAsleepBoundMs)
        << "ms of one round in which the window thread was neither running nor waiting for a processor";
}

// An office holding years of e-Protocols, every one of them named by the portal.
class TwelveThousandProtocolsTest : public BounceCheckTest {
protected:
    static constexpr int kProtocols = 12000;

    void SetUp() override
    {
        BounceCheckTest::SetUp();
        Exec({QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME) values (10, 'C10', '%1')").arg(name_),
              QStringLiteral("execute block as declare i integer = 1; begin while (i <= %1) do begin "
                             "insert into PROTOCOLO (ID, MESREFERENCIA, ANOREFERENCIA, CLIENTEID) "
                             "values (:i, mod(:i, 12) + 1, 2000 + :i / 500, 10); i = i + 1; end end")
                  .arg(kProtocols)});
        QStringList ids;
        for (int id = kProtocols; id >= 1; --id)
            ids << QString::number(id);
        serverInfo_ = ServerInfoXml(1, 10, 0, ids.join(QLatin1Char(';')));
        sync_.SetServerInfo(serverInfo_);
    }

    // The hourly check on its own worker, as the hourly tick starts it, queueing into the real
    // "Central Upload" window (shown); the rounds are measured from the check's start until
    // every row is in the window.
    // With `shown` false the window stays closed, as when the user never opened it: the queue
    // takes the batch all the same.
    void RunCheck(TfrmUploadCenter &center, WindowThreadTurns &turns, bool shown = true)
    {
        InstallWidgetCover(); // the lists' columns kept fitted to their texts, as in the program
        if (shown)
            center.show();
        SetCurrentUploadQueue(&center);
        TdmChecarFalhaEmailsSMTPLW check;
        check.SetOptions(BounceSettings());
        check.CmTimerTimer();
        ASSERT_TRUE(turns.RunUntil(
            [&] { return shown ? center.Grid()->rowCount() == kProtocols : center.Core().Count() == kProtocols; },
            120000))
            << center.Grid()->rowCount() << " rows, " << center.Core().Count() << " items";
    }
    void TearDown() override
    {
        SetCurrentUploadQueue(&queue_);
        BounceCheckTest::TearDown();
    }

    QByteArray serverInfo_;
    const QString name_ =
        QStringLiteral("Panificação e Confeitaria São João das Américas Ltda").leftJustified(50, u'ç', true);
};

// They are queued as one batch while the window thread goes on with the program's events.
TEST_F(TwelveThousandProtocolsTest, QueueAsOneBatchWhileTheWindowThreadGoesOn)
{
    // The queue's sends are not what is measured here: no sender starts.
    TfrmUploadCenter center([this] { return Settings(); }, {}, [](TUploadKind) { return TUploadSender(); });
    center.Core().SetTimerEnabled(false);
    int statusChanges = 0;
    QObject::connect(&center.Core(), &TUploadCenterCore::StatusChanged, [&statusChanges] { ++statusChanges; });
    WindowThreadTurns turns;
    ASSERT_NO_FATAL_FAILURE(RunCheck(center, turns));
    turns.RunFor(450); // the window thread stays free after the last slice too

    ReportHold("queued, window open", turns);
    ExpectWindowThreadFree(turns);
    EXPECT_EQ(center.Core().Count(), kProtocols);
    EXPECT_EQ(statusChanges, 1);
    EXPECT_EQ(center.StatusLine(), QStringLiteral("Upload: 0/%1").arg(kProtocols));
    for (const int row : {0, kProtocols / 2, kProtocols - 1}) {
        SCOPED_TRACE(row);
        EXPECT_EQ(center.Grid()->item(row, 0)->text(), QStringLiteral("e-Protocolo No.: %1").arg(row + 1));
        EXPECT_EQ(center.Grid()->item(row, 1)->text(), QStringLiteral("Empresa:C10-") + name_);
        EXPECT_EQ(center.Grid()->item(row, 3)->text(), QStringLiteral("Aguardando na fila..."));
        EXPECT_EQ(center.RowPercent(row), 0);
    }
    EXPECT_EQ(center.Core().UploadItem(kProtocols - 1)->Referencia, QStringLiteral("1/1/2024"));
}

// The queue then sends them as the program does: its own timer starts two sends every round, each
// answered slowly by the portal, and each end is applied and logged. From the reply through the
// first rounds of sending, with the window open and closed, no round of events holds the window
// thread over the bound, and the status line keeps counting every item.
TEST_F(TwelveThousandProtocolsTest, SendWhileTheWindowThreadGoesOn)
{
    portal_.SetScript([this, info = FakePortalSync::Xml(serverInfo_)](const FakeRequest &request) {
        if (request.Script == "/tvx_getserverinfo.php")
            return info;
        HttpReply reply = portal_.HappyReply(request);
        reply.DripMs = 2; // some 150 bytes: a third of a second for each answer
        return reply;
    });
    for (const bool shown : {true, false}) {
        SCOPED_TRACE(shown ? "window open" : "window closed");
        TfrmUploadCenter center([this] { return Settings(); });
        WindowThreadTurns turns;
        ASSERT_NO_FATAL_FAILURE(RunCheck(center, turns, shown));
        constexpr int kSent = 6; // three rounds of the queue's timer
        ASSERT_TRUE(turns.RunUntil([&] { return center.Core().FinishedCount() >= kSent; }, 60000))
            << center.Core().FinishedCount() << " sent";

        ReportHold(shown ? "sent, window open" : "sent, window closed", turns);
        ExpectWindowThreadFree(turns);
        QCoreApplication::processEvents();
        const int finished = center.Core().FinishedCount();
        EXPECT_EQ(center.StatusLine(), QStringLiteral("Upload: %1/%2").arg(finished).arg(kProtocols));
        for (int index = 0; index < kSent; ++index) {
            SCOPED_TRACE(index);
            const TUpload *item = center.Core().UploadItem(index);
            EXPECT_TRUE(item->Status.Concluido);
            EXPECT_TRUE(item->Status.Enviado) << item->MensagemText().toStdString();
        }
    }
}

TEST_F(BounceCheckTest, NoBouncesNoMessageAndAFailedQueryDoesNothing)
{
    sync_.SetServerInfo(ServerInfoXml(1, 10, 0));
    VerificarFalhasEmails(BounceSettings());
    sync_.SetServerInfoReply(HttpReply{404, "text/html", "nada"});
    VerificarFalhasEmails(BounceSettings());
    QCoreApplication::processEvents();
    EXPECT_EQ(portal_.RequestCount(), 2);
    EXPECT_TRUE(mainWindow_.messages.isEmpty());
    EXPECT_TRUE(queue_.protocols.isEmpty());
}

TEST_F(BounceCheckTest, FirstTickAfterAMinuteThenHourly)
{
    TdmChecarFalhaEmailsSMTPLW check;
    QList<TBounceSettings> started;
    check.StartWorker = [&started](const TBounceSettings &settings) { started.append(settings); };
    check.SetOptions(BounceSettings());
    EXPECT_TRUE(check.CmTimer()->Enabled());
    EXPECT_EQ(check.CmTimer()->Interval(), 60000);
    check.CmTimerTimer();
    EXPECT_EQ(check.CmTimer()->Interval(), 3600000);
    check.CmTimerTimer();
    EXPECT_EQ(check.CmTimer()->Interval(), 3600000);
    ASSERT_EQ(started.size(), 2);
    EXPECT_EQ(started[0].Option.Exportacao.SENHA_EXP, portal_.Password);
}

TEST_F(BounceCheckTest, AHungPortalHoldsOnlyItsOwnWorker)
{
    HttpReply hung = FakePortalSync::Xml(ServerInfoXml(1, 10, 2));
    hung.Hang = true;
    sync_.SetServerInfoReply(hung);
    TdmChecarFalhaEmailsSMTPLW check;
    check.SetOptions(BounceSettings());
    check.CmTimerTimer(); // returns at once: the query waits on its own thread
    EXPECT_TRUE(QTest::qWaitFor([this] { return portal_.Server().HungCount() > 0; }, 10000));
    portal_.Server().ReleaseHung();
    EXPECT_TRUE(QTest::qWaitFor([this] { return !mainWindow_.messages.isEmpty(); }, 10000));
    EXPECT_EQ(mainWindow_.messages.first().second, 2);
}

} // namespace
} // namespace tarvix::test
