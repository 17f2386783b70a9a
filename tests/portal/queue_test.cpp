// The upload queue: its timer step with a clock the tests move (two sends at a time, the stall
// rule, retries, cancellation), and the queue sending to the fake portal.

#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <algorithm>
#include <condition_variable>
#include <mutex>

#include "framework/data/cm_ibsql.h"
#include "platform/data/params.h"
#include "portal/export/portal_connection.h"
#include "forms/core/form.h"
#include "portal/queue/upload_center.h"
#include "registry/core/dm_common.h"
#include "registry/core/dm_tarvix.h"
#include "registry/options/frm_opcoes.h"
#include "forms/base/cls_form.h"
#include "forms/menu/main_window_hooks.h"
#include "portal_fixture.h"
#include "support/window_thread_watch.h"

namespace tarvix::test {
namespace {

// Runs the main thread's events until `done` holds (at most 20 s).
bool WaitUntil(const std::function<bool()> &done)
{
    QDeadlineTimer deadline(20000);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

// Senders that wait until the test lets them end (or the queue supersedes them), each ending
// with the outcome the test gave.
class ScriptedSenders {
public:
    TUploadCenterCore::TSenderFactory Factory()
    {
        return [this](TUploadKind) -> TUploadSender {
            return [this](TUpload &item, const TPortalSettings &, const TSendControl &control) {
                std::unique_lock lock(mutex_);
                ++calls_;
                ++running_;
                cv_.notify_all();
                while (!control.Superseded() && !released_.contains(item.Indice))
                    cv_.wait_for(lock, std::chrono::milliseconds(10));
                --running_;
                TSendOutcome outcome;
                outcome.Enviado = released_.value(item.Indice, false);
                released_.remove(item.Indice);
                if (!outcome.Enviado)
                    outcome.Mensagem = QStringLiteral("Erro:conexão");
                return outcome;
            };
        };
    }
    void End(int index, bool sent)
    {
        std::lock_guard lock(mutex_);
        released_[index] = sent;
        cv_.notify_all();
    }
    int Calls()
    {
        std::lock_guard lock(mutex_);
        return calls_;
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    QMap<int, bool> released_;
    int calls_ = 0;
    int running_ = 0;
};

class QueueTest : public ::testing::Test {
protected:
    void SetUp() override { NewQueue(); }
    // An empty queue in place of the one there was.
    void NewQueue()
    {
        core_ = std::make_unique<TUploadCenterCore>(
            [] {
                TPortalSettings settings;
                settings.Option.Exportacao.CHAVE_EXP = QStringLiteral("http://127.0.0.1:1");
                settings.Option.Exportacao.SENHA_EXP = QStringLiteral("x");
                return settings;
            },
            clock_, senders_.Factory());
        core_->SetTimerEnabled(false);
    }
    void TearDown() override { core_.reset(); }
    TUpload &Item(int index) { return *core_->UploadItem(index); }
    void EndAndWait(int index, bool sent)
    {
        senders_.End(index, sent);
        ASSERT_TRUE(WaitUntil([&] { return Item(index).Status.Concluido.load(); }));
    }

    std::shared_ptr<TManualUploadClock> clock_ = std::make_shared<TManualUploadClock>();
    ScriptedSenders senders_;
    std::unique_ptr<TUploadCenterCore> core_;
};

TEST_F(QueueTest, RefusesItemsWithoutPortalAddressOrPassword)
{
    TUploadCenterCore bare([] { return TPortalSettings(); }, clock_, senders_.Factory());
    EXPECT_EQ(bare.AdicionaCadastro(false), -1);
    EXPECT_EQ(bare.Count(), 0);
    EXPECT_EQ(bare.UploadItem(0), nullptr);
    EXPECT_EQ(bare.UploadItem(-1), nullptr);
}

TEST_F(QueueTest, AtMostTwoSendsRunAndTheThirdStartsWhenOneEnds)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(core_->AdicionaCadastro(false), i);
    core_->ProcessaFilaUpload();
    EXPECT_EQ(core_->LiveSends(), 2);
    EXPECT_TRUE(Item(0).Status.Enviando);
    EXPECT_TRUE(Item(1).Status.Enviando);
    EXPECT_FALSE(Item(2).Status.Enviando);
    core_->ProcessaFilaUpload();
    EXPECT_EQ(Item(0).Status.Tentativas, 1) << "a send under way is never started twice";

    EndAndWait(0, true);
    EXPECT_TRUE(Item(0).Status.Enviado);
    core_->ProcessaFilaUpload();
    EXPECT_TRUE(Item(2).Status.Enviando);
    EXPECT_EQ(core_->LiveSends(), 2);
    EndAndWait(1, true);
    EndAndWait(2, false);
    EXPECT_TRUE(core_->HaFalhas());
    EXPECT_FALSE(core_->HaPendentes());
    EXPECT_TRUE(core_->HaCadastroConcluido());
    EXPECT_EQ(senders_.Calls(), 3);
}

// A send still running 240 s after its start goes back to the queue as one of the item's
// tries; its late outcome is dropped and the item gets a new send only once the old one has
// ended. When every try stalls, the item ends failed with its message, like any failure.
TEST_F(QueueTest, StalledSendCountsAsATryAndTheLastStallFailsTheItem)
{
    core_->AdicionaCadastro(false);
    QList<int> finished;
    QObject::connect(core_.get(), &TUploadCenterCore::ItemFinished, [&](int index) { finished << index; });
    core_->ProcessaFilaUpload();
    clock_->Advance(TUploadCenterCore::kStallMs - 1);
    core_->ProcessaFilaUpload();
    EXPECT_TRUE(Item(0).Status.Enviando);
    EXPECT_EQ(TUploadCenterCore::StatusText(Item(0)), QStringLiteral("Enviando...    ...tente 1"));

    clock_->Advance(1);
    core_->ProcessaFilaUpload();
    EXPECT_FALSE(Item(0).Status.Enviando);
    EXPECT_EQ(Item(0).Status.Tentativas, 1);
    ASSERT_TRUE(WaitUntil([&] { return core_->LiveSends() == 0; }));
    EXPECT_FALSE(Item(0).Status.Concluido) << "the superseded outcome is dropped";
    EXPECT_TRUE(finished.isEmpty());

    for (int tries = 2; tries <= TUploadCenterCore::kMaxTries; ++tries) {
        core_->ProcessaFilaUpload();
        ASSERT_TRUE(Item(0).Status.Enviando) << tries;
        EXPECT_EQ(Item(0).Status.Tentativas, tries);
        EXPECT_EQ(TUploadCenterCore::StatusText(Item(0)), QStringLiteral("Enviando...    ...tente %1").arg(tries));
        clock_->Advance(TUploadCenterCore::kStallMs);
        core_->ProcessaFilaUpload();
        ASSERT_TRUE(WaitUntil([&] { return core_->LiveSends() == 0; }));
    }
    EXPECT_TRUE(Item(0).Status.Concluido);
    EXPECT_FALSE(Item(0).Status.Enviado);
    EXPECT_EQ(TUploadCenterCore::StatusText(Item(0)), TUploadCenterCore::kStallMessage);
    EXPECT_EQ(finished, QList<int>{0});
    EXPECT_TRUE(core_->HaFalhas());
    clock_->Advance(TUploadCenterCore::kRetryAfterMs);
    core_->ProcessaFilaUpload();
    EXPECT_FALSE(Item(0).Status.Enviando) << "no fifth try by itself";
    EXPECT_EQ(senders_.Calls(), TUploadCenterCore::kMaxTries);

    // a send that ends before its stall keeps its outcome
    core_->ReiniciaUpload(0);
    core_->ProcessaFilaUpload();
    clock_->Advance(TUploadCenterCore::kStallMs - 1);
    EndAndWait(0, true);
    EXPECT_TRUE(Item(0).Status.Enviado);
}

TEST_F(QueueTest, FailedItemsAreRetriedOnlyWhenIdleAfterFifteenSecondsAndFourTries)
{
    core_->AdicionaCadastro(false);
    core_->ProcessaFilaUpload();
    EndAndWait(0, false);
    core_->ProcessaFilaUpload();
    EXPECT_FALSE(Item(0).Status.Enviando) << "not before 15 s";

    // Something queued: the failed item waits.
    core_->AdicionaCadastro(false);
    clock_->Advance(TUploadCenterCore::kRetryAfterMs);
    core_->ProcessaFilaUpload();
    EXPECT_FALSE(Item(0).Status.Enviando);
    EXPECT_TRUE(Item(1).Status.Enviando);
    EndAndWait(1, true);

    for (int tries = 2; tries <= TUploadCenterCore::kMaxTries; ++tries) {
        clock_->Advance(TUploadCenterCore::kRetryAfterMs);
        core_->ProcessaFilaUpload();
        ASSERT_TRUE(Item(0).Status.Enviando) << tries;
        EXPECT_EQ(Item(0).Status.Tentativas, tries);
        EndAndWait(0, false);
    }
    clock_->Advance(TUploadCenterCore::kRetryAfterMs);
    core_->ProcessaFilaUpload();
    EXPECT_FALSE(Item(0).Status.Enviando) << "no fifth try by itself";

    core_->ReenviaFalhas();
    core_->ProcessaFilaUpload();
    EXPECT_TRUE(Item(0).Status.Enviando);
    EXPECT_EQ(Item(0).Status.Tentativas, 5);
    EndAndWait(0, true);
}

TEST_F(QueueTest, CancelledItemsStayCancelled)
{
    for (int i = 0; i < 3; ++i)
        core_->AdicionaCadastro(false);
    core_->ProcessaFilaUpload();
    core_->CancelaPendentes();
    EXPECT_TRUE(Item(2).Status.Concluido);
    EXPECT_FALSE(Item(2).Status.Enviado);
    // The sends under way are cancelled too: a reply that comes after changes nothing.
    EndAndWait(0, true);
    EndAndWait(1, true);
    ASSERT_TRUE(WaitUntil([&] { return core_->LiveSends() == 0; }));
    for (int i : {0, 1}) {
        EXPECT_FALSE(Item(i).Status.Enviado) << i;
        EXPECT_EQ(TUploadCenterCore::StatusText(Item(i)), TUploadCenterCore::kCancelledMessage) << i;
    }
    clock_->Advance(60000);
    core_->ProcessaFilaUpload();
    EXPECT_FALSE(Item(2).Status.Enviando);
    EXPECT_EQ(TUploadCenterCore::StatusText(Item(2)).trimmed(), QStringLiteral("Falha"));
}

TEST_F(QueueTest, OneItemPerFileAndClearingKeepsIndexesUntilAllFinished)
{
    const int first = core_->AdicionaArquivo(QStringLiteral("C10"), QStringLiteral("Contrato"), 0, 81, 70);
    EXPECT_EQ(core_->AdicionaArquivo(QStringLiteral("C10"), QStringLiteral("Contrato"), 0, 81, 70), first);
    EXPECT_EQ(core_->Count(), 1);
    core_->ProcessaFilaUpload();
    EndAndWait(first, false);
    EXPECT_EQ(core_->AdicionaArquivo(QStringLiteral("C10"), QStringLiteral("Contrato"), 0, 81, 70), first);
    EXPECT_FALSE(Item(first).Status.Concluido) << "a finished item is queued again";

    const int other = core_->AdicionaCadastro(false);
    core_->ProcessaFilaUpload();
    EndAndWait(first, true);
    EXPECT_FALSE(core_->LiberaItensCompletados()) << "one item is still sending";
    EndAndWait(other, false);
    EXPECT_TRUE(core_->LiberaItensCompletados());
    EXPECT_EQ(core_->Count(), 0);
    EXPECT_EQ(core_->UploadItem(first), nullptr);
}

// An office's years of e-Protocols named at once: however many, the window thread makes their
// items a slice of its time at a time (other events between slices, an item queued meanwhile
// after them) and they come into the queue whole, in their order, as one batch.
TEST_F(QueueTest, ABatchOfAnySizeHoldsTheWindowThreadASliceAtATime)
{
    const QString name =
        QStringLiteral("Panificação e Confeitaria São João das Américas Ltda").leftJustified(50, u'ç', true);
    for (const int count : {12000, 120000}) {
        SCOPED_TRACE(count);
        NewQueue();
        QList<TUploadProtocolo> protocols;
        for (int id = 1; id <= count; ++id)
            protocols.append({QStringLiteral("C10"), 10, id, name, QStringLiteral("1/%1/2024").arg(id % 12 + 1)});
        QList<QPair<int, int>> batches;
        QObject::connect(core_.get(), &TUploadCenterCore::ItemsQueued,
                         [&batches](int first, int n) { batches.append({first, n}); });

        qint64 longest = ThreadCpuUs();
        EXPECT_EQ(core_->AdicionaProtocolos(protocols), 0);
        longest = ThreadCpuUs() - longest;
        EXPECT_TRUE(core_->HaPendentes()) << "the items still being made are pending";
        const int cadastro = core_->AdicionaCadastro(false);
        int rounds = 0;
        while (core_->Count() < count + 1 && rounds < count) {
            const qint64 before = ThreadCpuUs();
            QCoreApplication::sendPostedEvents();
            longest = std::max(longest, ThreadCpuUs() - before);
            ++rounds;
        }
        // Slices of 20 ms: a fifth of the bound where a window is felt to stop, whatever the size.
        EXPECT_LT(longest, 100000) << "µs of the window thread's processor time in one round";
        ASSERT_EQ(core_->Count(), count + 1);
        EXPECT_EQ(cadastro, count) << "queued while the batch was being made: after it";
        EXPECT_EQ(batches, (QList<QPair<int, int>>{{0, count}, {count, 1}}));
        for (const int index : {0, count / 2, count - 1}) {
            EXPECT_EQ(Item(index).Protocolo.ProtocoloId, index + 1);
            EXPECT_EQ(Item(index).Indice, index);
        }
        EXPECT_EQ(Item(count).Tipo, TUploadKind::Cadastro);
    }
}

class QueuePortalTest : public PortalTest {
protected:
    std::unique_ptr<TfrmUploadCenter> MakeWindow(std::shared_ptr<TUploadClock> clock = {})
    {
        auto window = std::make_unique<TfrmUploadCenter>([this] { return Settings(); }, std::move(clock));
        window->Core().SetTimerEnabled(false);
        return window;
    }
};

// "Central Upload" closed, as when the user never opened it, takes a batch of 3,000 e-Protocols
// into its queue without making a row of its list; shown, it makes every row, a slice at a time,
// each with its item's texts and state.
TEST_F(QueuePortalTest, AClosedCentralUploadMakesTheBatchsRowsWhenShown)
{
    constexpr int kCount = 3000;
    auto window = MakeWindow();
    TUploadCenterCore &core = window->Core();
    QList<TUploadProtocolo> protocols;
    for (int id = 1; id <= kCount; ++id)
        protocols.append({QStringLiteral("C10"), 10, id, QStringLiteral("Padaria"), QStringLiteral("1/3/2024")});
    core.AdicionaProtocolos(protocols);
    for (int round = 0; round < 10 * kCount && core.Count() < kCount; ++round)
        QCoreApplication::sendPostedEvents();
    ASSERT_EQ(core.Count(), kCount);
    QCoreApplication::processEvents();
    EXPECT_EQ(window->Grid()->rowCount(), 0) << "rows made while the window was closed";

    window->MostraJanela();
    for (int round = 0; round < 10 * kCount && window->Grid()->rowCount() < kCount; ++round)
        QCoreApplication::processEvents();
    ASSERT_EQ(window->Grid()->rowCount(), kCount);
    for (const int row : {0, kCount - 1}) {
        EXPECT_EQ(window->Grid()->item(row, 0)->text(), QStringLiteral("e-Protocolo No.: %1").arg(row + 1));
        EXPECT_EQ(window->Grid()->item(row, 3)->text(), QStringLiteral("Aguardando na fila..."));
    }
}

TEST_F(QueuePortalTest, SendsEveryKindAndLogsEachEnd)
{
    AddProtocolFixture();
    Exec({QStringLiteral("insert into CATEGORIA (ID, TITULO, NIVEL) values (1, 'Contratos', 0)"),
          QStringLiteral("insert into ARQUIVO (ID, CATEGORIAID, ANEXOID, CLIENTEID, DESCRICAO) values (70, 1, 71, 10, "
                         "'Contrato')")});
    auto window = MakeWindow();
    TUploadCenterCore &core = window->Core();
    core.AdicionaCadastro(false);
    core.AdicionaProtocolo(QStringLiteral("01/03/2024"), QStringLiteral("C10"), 500, 10, QStringLiteral("Padaria"));
    core.AdicionaFuncionarios(QStringLiteral("C10"), QStringLiteral("Padaria"), 10);
    core.AdicionaArquivo(QStringLiteral("C10"), QStringLiteral("Contrato"), 0, 71, 70);
    ASSERT_TRUE(WaitUntil([&] {
        core.ProcessaFilaUpload();
        EXPECT_LE(core.LiveSends(), 2);
        return !core.HaPendentes();
    }));
    EXPECT_FALSE(core.HaFalhas());
    EXPECT_EQ(portal_.RequestCount(), 4);
    EXPECT_EQ(LogTexts(QStringLiteral("frmExportarCadastroNovo")),
              QStringList{QStringLiteral("Exportação Cadastro: Cadastro enviado com sucesso")});
    EXPECT_EQ(LogTexts(QStringLiteral("frmManutencaoProtocolo")).size(), 1);
    EXPECT_EQ(Scalar(QStringLiteral("select CAPTURA_ENVIADO from ARQUIVO where ID = 70")).toString(), QStringLiteral("S"));
    EXPECT_EQ(window->Grid()->rowCount(), 4);
    EXPECT_EQ(window->Grid()->item(0, 3)->text(), QStringLiteral("Completado"));
    EXPECT_EQ(window->StatusLine(), QStringLiteral("Upload: 4/4"));
}

// A send the portal refuses is logged with its reason after "|Erro:", once: the reason that
// names itself an error ("Erro:...") is not prefixed again.
TEST_F(QueuePortalTest, AFailedSendIsLoggedWithItsErrorOnce)
{
    portal_.SetScript([&](const FakeRequest &request) {
        HttpReply reply = portal_.HappyReply(request);
        reply.Status = 500;
        return reply;
    });
    auto window = MakeWindow();
    TUploadCenterCore &core = window->Core();
    core.AdicionaCadastro(false);
    ASSERT_TRUE(WaitUntil([&] {
        core.ProcessaFilaUpload();
        return !core.HaPendentes();
    }));
    EXPECT_TRUE(core.HaFalhas());
    const QStringList logs = LogTexts(QStringLiteral("frmExportarCadastroNovo"));
    ASSERT_EQ(logs.size(), 1);
    EXPECT_TRUE(logs[0].contains(QStringLiteral("|Erro:"))) << logs[0].toStdString();
    EXPECT_EQ(logs[0].count(QStringLiteral("Erro:")), 1) << logs[0].toStdString();
}

// The main window's status panel, progress bar and button follow the queue: the count and the
// picture of the outcome, the item's progress, and the window shown or closed.
TEST_F(QueuePortalTest, MainWindowControlsFollowTheQueue)
{
    struct Seen { int finished = -1, total = -1, maximum = -1, position = -1; bool failures = false; QStringList shown; } seen;
    MainWindowUploadControls().SetStatus = [&](int finished, int total, bool failures) {
        seen.finished = finished;
        seen.total = total;
        seen.failures = failures;
    };
    MainWindowUploadControls().SetProgress = [&](int maximum, int position) {
        seen.maximum = maximum;
        seen.position = position;
    };
    MainWindowUploadControls().SetQueueShown = [&](bool shown) { seen.shown << (shown ? "E" : "M"); };
    portal_.SetScript([&](const FakeRequest &request) {
        HttpReply reply = portal_.HappyReply(request);
        if (request.Script.contains("protocolo"))
            reply.Status = 500;
        return reply;
    });
    AddProtocolFixture();
    {
        auto window = MakeWindow();
        TUploadCenterCore &core = window->Core();
        window->MostraJanela();
        core.AdicionaCadastro(false);
        ASSERT_TRUE(WaitUntil([&] {
            core.ProcessaFilaUpload();
            return !core.HaPendentes();
        }));
        ASSERT_TRUE(WaitUntil([&] { return seen.finished == 1; }));
        EXPECT_EQ(seen.total, 1);
        EXPECT_FALSE(seen.failures);
        EXPECT_GT(seen.maximum, 0);
        EXPECT_EQ(seen.position, seen.maximum);

        core.AdicionaProtocolo(QStringLiteral("01/03/2024"), QStringLiteral("C10"), 500, 10, QStringLiteral("Padaria"));
        ASSERT_TRUE(WaitUntil([&] {
            core.ProcessaFilaUpload();
            return core.UploadItem(1)->Status.Concluido.load();
        }));
        ASSERT_TRUE(WaitUntil([&] { return seen.finished == 2; }));
        EXPECT_EQ(seen.total, 2);
        EXPECT_TRUE(seen.failures);
        window->close();
    }
    EXPECT_EQ(seen.shown, (QStringList{"E", "M"}));
    MainWindowUploadControls() = {};
}

// The queue window opens at the screen's right edge, from below the main window (a bar across
// the screen's top) down to the task bar, at the bottom of the free area.
TEST_F(QueuePortalTest, QueueWindowReachesFromBelowTheMainWindowToTheTaskBar)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget main;
    main.setGeometry(area.left() + 10, area.top() + 30, area.width() - 20, 120);
    main.show();
    RegisterMainForm(&main);
    auto window = MakeWindow();
    window->MostraJanela();
    const QRect frame = window->frameGeometry();
    EXPECT_EQ(frame.right(), area.right());
    EXPECT_EQ(frame.top(), main.frameGeometry().bottom() + 1);
    EXPECT_EQ(frame.bottom(), area.bottom());
    window->close();
    RegisterMainForm(nullptr);
}

// Shown again and again, the queue window appears at its place from its first frame: the window
// manager maps it where it was asked to (it does not move a framed window that keeps its place),
// so its whole frame, from below the main window to the task bar at the screen's right edge, lies
// on the screen as it shows.
TEST_F(QueuePortalTest, QueueWindowShowsAtItsPlaceFromItsFirstFrame)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget main;
    main.setGeometry(area.left() + 10, area.top() + 30, area.width() - 20, 170);
    main.show();
    RegisterMainForm(&main);
    auto window = MakeWindow();
    struct ShownAt : QObject {
        QList<QRect> frames;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Show)
                frames << static_cast<QWidget *>(watched)->frameGeometry();
            return false;
        }
    } shown;
    window->installEventFilter(&shown);
    for (int i = 0; i < 2; ++i) {
        window->MostraJanela();
        window->close();
    }
    ASSERT_EQ(shown.frames.size(), 2);
    for (const QRect &frame : shown.frames) {
        EXPECT_EQ(frame.right(), area.right());
        EXPECT_EQ(frame.top(), main.frameGeometry().bottom() + 1);
        EXPECT_EQ(frame.bottom(), area.bottom());
    }
    RegisterMainForm(nullptr);
}

// Shown over the main window, the queue window takes the keys: its list has the focus, and Esc
// (the first key the user presses there) hides it.
TEST_F(QueuePortalTest, TheQueueWindowOpensWithTheFocusInItsList)
{
    QWidget main;
    main.show();
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    auto window = MakeWindow();
    window->MostraJanela();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    EXPECT_EQ(QApplication::focusWidget(), window->Grid());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
}

// Esc hides the queue window, as its "Esconder" does, wherever the focus is in it.
TEST_F(QueuePortalTest, EscHidesTheQueueWindow)
{
    auto window = MakeWindow();
    for (QWidget *focus : {static_cast<QWidget *>(window->Grid()), static_cast<QWidget *>(window.get())}) {
        window->MostraJanela();
        QApplication::setActiveWindow(window.get());
        focus->setFocus();
        QTest::keyClick(focus, Qt::Key_Escape);
        EXPECT_FALSE(window->isVisible()) << focus->metaObject()->className();
    }
}

// The office types the portal's address and password in "Ferramentas › Opções..." and presses
// OK: the queue, which refused every item until then, takes the next one at once and sends it
// to that address.
TEST_F(QueuePortalTest, SavedPortalOptionsAreUsedWithoutARestart)
{
    TdmCommon *common = TClsDataModule::Create<TdmCommon>(nullptr);
    TdmTarvix *tarvix = TClsDataModule::Create<TdmTarvix>(nullptr);
    auto window = std::make_unique<TfrmUploadCenter>([tarvix] {
        TPortalSettings settings;
        tarvix->ReadOptions(settings.Option);
        settings.Versao = PortalProgramVersion();
        return settings;
    });
    window->Core().SetTimerEnabled(false);
    SetCurrentUploadQueue(window.get());
    EXPECT_EQ(UploadQueue().AdicionaCadastro(false), -1);
    {
        TFormPtr<TfrmOpcoes> options(CreateForm<TfrmOpcoes>(nullptr));
        options->Show();
        options->CmPageArea1->setCurrentWidget(options->edtChave->parentWidget());
        QTest::keyClicks(options->edtChave, portal_.BaseUrl());
        QTest::keyClicks(options->edtSenha, portal_.Password);
        QTest::mouseClick(options->btnOK, Qt::LeftButton);
    }
    EXPECT_EQ(UploadQueue().AdicionaCadastro(false), 0);
    TUploadCenterCore &core = window->Core();
    ASSERT_TRUE(WaitUntil([&] {
        core.ProcessaFilaUpload();
        return core.UploadItem(0)->Status.Concluido.load();
    }));
    EXPECT_TRUE(core.UploadItem(0)->Status.Enviado) << core.UploadItem(0)->MensagemText().toStdString();
    EXPECT_EQ(portal_.RequestCount(), 1);
    SetCurrentUploadQueue(nullptr);
    window.reset();
    tarvix->Free();
    common->Free();
}

// A portal that never answers: after 240 s the queue gives the send up, its request is
// aborted, and a new send goes through once; the row showed the upload under way meanwhile.
TEST_F(QueuePortalTest, HungPortalIsGivenUpAndTheItemSentOnce)
{
    std::atomic<int> calls{0};
    portal_.SetScript([&](const FakeRequest &request) {
        HttpReply reply = portal_.HappyReply(request);
        reply.Hang = ++calls == 1;
        return reply;
    });
    auto clock = std::make_shared<TManualUploadClock>();
    auto window = MakeWindow(clock);
    TUploadCenterCore &core = window->Core();
    core.AdicionaCadastro(false);
    core.ProcessaFilaUpload();
    ASSERT_TRUE(WaitUntil([&] { return portal_.Server().HungCount() == 1; }));
    EXPECT_TRUE(window->Grid()->item(0, 3)->text().startsWith(QStringLiteral("Enviando...")));

    clock->Advance(TUploadCenterCore::kStallMs);
    core.ProcessaFilaUpload();
    ASSERT_TRUE(WaitUntil([&] { return core.LiveSends() == 0; }));
    core.ProcessaFilaUpload();
    ASSERT_TRUE(WaitUntil([&] { return core.UploadItem(0)->Status.Concluido.load(); }));
    EXPECT_TRUE(core.UploadItem(0)->Status.Enviado);
    EXPECT_EQ(core.UploadItem(0)->Status.Tentativas, 2) << "the stalled send was a try";
    EXPECT_EQ(portal_.RequestCount(), 2);
    EXPECT_EQ(LogTexts(QStringLiteral("frmExportarCadastroNovo")).size(), 1);
}

// "Cancelar envios" while the portal hangs on a send: the request is abandoned at once and the
// item ends cancelled, saying so, never "Enviando..." again nor sent later.
TEST_F(QueuePortalTest, CancellingStopsASendUnderWay)
{
    portal_.SetScript([&](const FakeRequest &request) {
        HttpReply reply = portal_.HappyReply(request);
        reply.Hang = true;
        return reply;
    });
    auto clock = std::make_shared<TManualUploadClock>();
    auto window = MakeWindow(clock);
    TUploadCenterCore &core = window->Core();
    core.AdicionaCadastro(false);
    core.ProcessaFilaUpload();
    ASSERT_TRUE(WaitUntil([&] { return portal_.Server().HungCount() == 1; }));
    window->actCancelar->trigger();
    ASSERT_TRUE(WaitUntil([&] { return core.LiveSends() == 0; })) << "the request was not abandoned";
    const TUpload *item = core.UploadItem(0);
    EXPECT_TRUE(item->Status.Concluido);
    EXPECT_FALSE(item->Status.Enviado);
    EXPECT_EQ(TUploadCenterCore::StatusText(*item), TUploadCenterCore::kCancelledMessage);
    ASSERT_TRUE(WaitUntil([&] { return window->Grid()->item(0, 3)->text() == TUploadCenterCore::kCancelledMessage; }));
    clock->Advance(TUploadCenterCore::kRetryAfterMs + 1);
    core.ProcessaFilaUpload();
    EXPECT_EQ(core.LiveSends(), 0) << "a cancelled send is not tried again";
    EXPECT_EQ(portal_.RequestCount(), 1);
}

// A slow upload: the portal stops reading part-way, and the row shows the part sent.
TEST_F(QueuePortalTest, SlowUploadShowsItsProgress)
{
    AddProtocolFixture();
    // Larger than what the loopback socket buffers take in, so the client really waits.
    QByteArray big(6 * 1024 * 1024, '\0');
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char((i * 7919) % 251);
    {
        TPortalConnection connection;
        TCmIBSQL sql;
        sql.SetDatabase(connection.Database());
        sql.SetTransaction(connection.Transaction());
        sql.SetSQL(QStringLiteral("update ANEXO set CONTENT = :C where ID = 71"));
        sql.ParamByName(QStringLiteral("C")).SetDataType(TFieldType::ftBlob);
        sql.ParamByName(QStringLiteral("C")).SetValue(big);
        sql.ExecQuery();
        connection.Commit();
    }
    portal_.Server().HoldBodies(100000);
    auto window = MakeWindow();
    TUploadCenterCore &core = window->Core();
    core.AdicionaProtocolo(QStringLiteral("01/03/2024"), QStringLiteral("C10"), 500, 10, QStringLiteral("Padaria"));
    core.ProcessaFilaUpload();
    ASSERT_TRUE(WaitUntil([&] {
        const TUpload *item = core.UploadItem(0);
        return portal_.Server().HeldCount() == 1 && item->GetPosicao() >= 100000;
    }));
    QCoreApplication::processEvents();
    const int percent = window->RowPercent(0);
    EXPECT_GT(percent, 0);
    EXPECT_LT(percent, 100);
    portal_.Server().ReleaseBodies();
    ASSERT_TRUE(WaitUntil([&] { return core.UploadItem(0)->Status.Concluido.load(); }));
    EXPECT_TRUE(core.UploadItem(0)->Status.Enviado) << core.UploadItem(0)->MensagemText().toStdString();
    QCoreApplication::processEvents();
    EXPECT_EQ(window->RowPercent(0), 100);
}

} // namespace
} // namespace tarvix::test
