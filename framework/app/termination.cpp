/*
 * Turns SIGTERM, SIGINT and a session manager's request into one callback on the application's
 * side, and holds the steps that end the program. A signal handler sets g_requested and writes a
 * byte to g_pipe; a socket notifier in the event loop drains the pipe and calls g_onSignal, while
 * a session request calls it directly. EndProgramOnSignal first silences the user interface, then
 * cancels edits, rolls back transactions and tells the event loops to exit.
 * InstallTerminationHandling needs the application object to exist.
 */
#include "framework/app/termination.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QtGui/qtguiglobal.h>
#if QT_CONFIG(sessionmanager)
#include <QSessionManager>
#endif
#include <QSocketNotifier>

#include "framework/app/guarded_slots.h"
#include "framework/data/cm_dataset.h"
#include "framework/data/cm_sql_globals.h"
#include "framework/data/orv_ib_database.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/log/orv_log.h"
#include "framework/ui/orvmessage.h"
#include "platform/fb/fb_signals.h"

namespace tarvix {

namespace {

// Read end first, write end second; -1 means that the pipe has not been created yet.
int g_pipe[2] = {-1, -1};
std::atomic<bool> g_requested{false};
std::function<void(int)> g_onSignal;

void Notify(int signal)
{
    // Set here rather than when the pipe is read, so that a busy main thread can already see the
    // request through TerminationRequested().
    g_requested.store(true);
    // The signal may interrupt code that is about to read errno, which write() can change.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    // This may run inside a signal handler, where write() is allowed but locks, memory allocation
    // and logging are not. The write end does not block, so a full pipe loses the byte but cannot
    // hang the program; g_requested is set all the same.
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

void OnSignal(int signal) { Notify(signal); }

// The engine refuses its own shutdown and tells us; it does not say which signal it was.
void OnEngineSignal() { Notify(0); }

void Trace(quint8 level, const QString &text)
{
    TOrvLogSingleton::GetInstance()->LogText(QStringLiteral("termination"), QStringLiteral("EndProgramOnSignal"),
                                             level, text);
}

QString SignalName(int signal)
{
    switch (signal) {
    case SIGTERM: return QStringLiteral("SIGTERM");
    case SIGINT: return QStringLiteral("SIGINT");
    // Reached with 0, which OnEngineSignal sends because it does not know the signal.
    default: return QStringLiteral("SIGTERM/SIGINT");
    }
}

QtMessageHandler g_previousMessageHandler = nullptr;

void LogDisplayLoss(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Logged before the previous handler runs, since that call may be the last thing the process
    // does.
    if (IsDisplayLostMessage(message))
        Trace(kLogError, QStringLiteral("Fim do programa (status 1): a conexão com a tela (servidor gráfico X11) "
                                        "foi perdida sem aviso; o que estava em edição não foi gravado."));
    if (g_previousMessageHandler)
        g_previousMessageHandler(type, context, message);
}

// Once the program ends on a signal nothing reaches the controls any more: no key, click or
// focus change (a control leaving the focus would write its text into a data set being
// cancelled and report what failed), so no control's handler runs while the program ends.
class TEndingOnSignalFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Installed on the application object, the filter sees events before their receivers, and
        // true stops them there. Other events, such as painting and closing, still pass.
        switch (event->type()) {
        case QEvent::FocusIn:
        case QEvent::FocusOut:
        case QEvent::FocusAboutToChange:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
            return true;
        default:
            return false;
        }
    }
};

} // namespace

// Nobody would answer a box while the program ends on a signal.
int AnswerBoxWhileEnding(const MessageBoxRequest &request)
{
    Trace(kLogWarning, QStringLiteral("Mensagem não mostrada ao encerrar: ") + request.Text);
    switch (request.Buttons) {
    case BoxButtons::Ok: return BoxResult::Ok;
    case BoxButtons::YesNo: return BoxResult::No;
    case BoxButtons::AbortRetryIgnore: return BoxResult::Abort;
    default: return BoxResult::Cancel;
    }
}

namespace {

void StopUserInterface()
{
    // A second call must not install a second filter.
    static bool stopped = false;
    if (stopped)
        return;
    stopped = true;
    SetMessageBoxResponder(AnswerBoxWhileEnding);
    // The application is the filter's parent and deletes it.
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(new TEndingOnSignalFilter(app));
}

} // namespace

void InstallTerminationHandling(std::function<void(int)> onSignal)
{
    // Set before the early return below, so a later call still replaces the callback without
    // building the pipe and the notifier again.
    g_onSignal = std::move(onSignal);
    if (g_pipe[0] >= 0)
        return;
    g_previousMessageHandler = qInstallMessageHandler(LogDisplayLoss);
#if QT_CONFIG(sessionmanager)
    if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        ConnectGuarded(gui, &QGuiApplication::commitDataRequest, gui, [](QSessionManager &) { RequestEndBySession(); },
                         Qt::DirectConnection);
#endif
    // Non-blocking at both ends: the handler's write cannot hang and the read loop below ends once
    // the pipe is empty. If there is no pipe, the signal handlers are not installed either.
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto *notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    ConnectGuarded(notifier, &QSocketNotifier::activated, notifier, [] {
        unsigned char bytes[16];
        // -1 means nothing was read. The first non-zero byte wins, and 0 is kept only until a
        // known signal follows: bytes 0, 15 give 15, and 15, 2 also give 15. Several signals
        // waiting together cause a single callback.
        int signal = -1;
        ssize_t n;
        while ((n = ::read(g_pipe[0], bytes, sizeof bytes)) > 0)
            for (ssize_t i = 0; i < n; ++i)
                if (signal <= 0)
                    signal = bytes[i];
        if (signal >= 0 && g_onSignal)
            g_onSignal(signal);
    });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls resume where they can instead of failing with EINTR in code that
    // does not expect it.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    RefuseEngineShutdownOnSignals(OnEngineSignal);
}

bool TerminationRequested() { return g_requested.load(); }

void RequestEndBySession()
{
    // No pipe is needed here, because this is ordinary code and not a signal handler; the callback
    // runs before the function returns.
    g_requested.store(true);
    if (g_onSignal)
        g_onSignal(kSessionEndRequest);
}

bool IsDisplayLostMessage(const QString &message)
{
    return message.startsWith(QLatin1String("The X11 connection broke"));
}

void EndProgramOnSignal(int signal)
{
    Trace(kLogWarning, signal == kSessionEndRequest
                           ? QStringLiteral("Programa encerrado a pedido do gerenciador da sessão (fim da sessão).")
                           : QStringLiteral("Programa encerrado pelo sinal %1.").arg(SignalName(signal)));
    StopUserInterface();
    if (ClsDBDataModule) {
        // The pending edits are dropped without telling the windows: they are closing unasked.
        if (TCmSQLGlobals *globals = ClsDBDataModule->CmSQLGlobals())
            for (int i = 0; i < globals->DataSetCount(); ++i)
                if (TCmDataSet *ds = globals->DataSets(i); ds && (ds->State() == dsEdit || ds->State() == dsInsert)) {
                    // One try for each data set, so that a failed Cancel is logged and the
                    // remaining data sets and the rollbacks still get their turn.
                    try {
                        ds->DisableControls();
                        ds->Cancel();
                    } catch (const std::exception &e) {
                        Trace(kLogError, QString::fromUtf8(e.what()));
                    }
                }
        if (TOrvIBDatabase *db = ClsDBDataModule->dbMain(); db && db->Connected())
            for (TOrvIBTransaction *tr : db->Transactions())
                if (tr->InTransaction()) {
                    try {
                        tr->Rollback();
                    } catch (const std::exception &e) {
                        Trace(kLogError, QString::fromUtf8(e.what()));
                    }
                }
    }
    // This returns to the caller; the loops end once control is back in them.
    QCoreApplication::exit(0);
}

} // namespace tarvix
