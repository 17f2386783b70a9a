#include "startup/app/scripted_run.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <set>

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QAbstractButton>
#include <QFile>
#include <QKeyEvent>
#include <QMutex>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QThread>
#include <QPointer>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "controls/buttons/cm_button.h"
#include "framework/app/guarded_slots.h"
#include "framework/app/hold_point.h"
#include "framework/app/orv_application.h"
#include "framework/app/termination.h"
#include "framework/data/cm_timer.h"
#include "framework/system/worker_threads.h"
#include "forms/core/form.h"
#include "forms/validation/errors_form.h"
#include "framework/ui/orvmessage.h"
#include "platform/core/exception_message.h"
#include "startup/login/cls_login.h"
#include "startup/mainwindow/main_menu.h"
#include "platform/data/dataset.h"

namespace tarvix {

namespace {

// How long a window opened by "janelas" stays open before it is closed: long enough for its
// first queued work (loaders, timers) to start, so that closing meets it half-way.
constexpr int kScriptWindowMs = 60;
// How many times a close refused during a portal synchronisation is tried again.
constexpr int kScriptCloseTries = 120;
// How many times of 10 ms "aguardar" looks for its hold point (a minute).
constexpr int kScriptAwaitTries = 6000;

struct TScriptState {
    QStringList steps; // what is left, in order
    QString user, password;
    bool waitAtLogin = false;
    bool cancelAtLogin = false;
};

// Points of a run to hold at, once each ("segurar"), and those a run has reached; runs on
// worker threads reach them too.
struct TScriptHolds {
    QMutex lock;
    QStringList armed;
    QStringList stuck; // "travar": a worker reaching it never comes back
    QStringList reached;
};

TScriptHolds &ScriptHolds()
{
    static TScriptHolds holds;
    return holds;
}

TScriptState &ScriptState()
{
    static TScriptState state;
    return state;
}

void Say(const QString &line)
{
    const QByteArray bytes = (QStringLiteral("roteiro: ") + line + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

// The item "janelas" is walking ("menu TfrmCadCliente"), empty outside the walk, and the step
// running ("login", "abrir TfrmCadCliente", "sair"). Boxes come from worker threads too, so
// both are read under a lock.
QMutex &WalkMutex()
{
    static QMutex mutex;
    return mutex;
}
QString &WalkItemRef()
{
    static QString item;
    return item;
}
QString &StepRef()
{
    static QString step = QStringLiteral("login");
    return step;
}
QString WalkItem()
{
    QMutexLocker lock(&WalkMutex());
    return WalkItemRef().isEmpty() ? StepRef() : WalkItemRef();
}
void SetWalkItem(const QString &item)
{
    QMutexLocker lock(&WalkMutex());
    WalkItemRef() = item;
}
void SetStep(const QString &step)
{
    QMutexLocker lock(&WalkMutex());
    StepRef() = step;
}

// Above zero while this thread tells the user of an exception that reached the application: the
// boxes and windows shown meanwhile are error reports, whatever their caption.
thread_local int reportingException = 0;

bool IsErrorCaption(const QString &caption)
{
    return caption.contains(QStringLiteral("erro"), Qt::CaseInsensitive);
}

// A step (or a walk's item) that meets an error or a warning has failed: the box is answered as
// ever, and the fault said.
void NoteErrorInWalk(const QString &what)
{
    Say(QStringLiteral("falha: %1 em %2").arg(what, WalkItem()));
}

int DefaultAnswer(const MessageBoxRequest &request)
{
    using R = BoxResult;
    QList<int> buttons;
    switch (request.Buttons) {
    case BoxButtons::Ok: buttons = {R::Ok}; break;
    case BoxButtons::OkCancel: buttons = {R::Ok, R::Cancel}; break;
    case BoxButtons::AbortRetryIgnore: buttons = {R::Abort, R::Retry, R::Ignore}; break;
    case BoxButtons::YesNoCancel: buttons = {R::Yes, R::No, R::Cancel}; break;
    case BoxButtons::YesNo: buttons = {R::Yes, R::No}; break;
    case BoxButtons::RetryCancel: buttons = {R::Retry, R::Cancel}; break;
    }
    const int index = qBound(1, request.DefaultButton, int(buttons.size())) - 1;
    return buttons.at(index);
}

void AnswerModal(TForm *form)
{
    TScriptState &state = ScriptState();
    if (auto *login = qobject_cast<TClsLogin *>(form)) {
        if (state.cancelAtLogin) {
            Say(QStringLiteral("login cancelado"));
            login->btnCancel->click();
            return;
        }
        if (state.waitAtLogin) {
            Say(QStringLiteral("pronto"));
            return; // the real loop runs until a signal ends it
        }
        Say(QStringLiteral("login ") + state.user);
        login->edtUser->setText(state.user);
        login->edtPass->setText(state.password);
        login->btnLogin->click();
        if (!login->Result() && login->ModalResult() == mrNone)
            login->btnCancel->click(); // a refused login ends the run instead of asking again
        return;
    }
    if (auto *confirm = qobject_cast<TClsLoginConfirmUser *>(form)) {
        Say(QStringLiteral("senha nova"));
        confirm->edtPassword->setText(state.password);
        confirm->edtConfirm->setText(state.password);
        confirm->btnOK->click();
        return;
    }
    Say(QStringLiteral("modal ") + form->objectName());
    // The rules a save broke, so that a run that could not save says why.
    if (const auto *errors = qobject_cast<TClsErrorsForm *>(form))
        for (const QString &line : errors->Lines())
            Say(QStringLiteral("  ") + line);
    if (reportingException > 0 || IsErrorCaption(form->Caption()))
        NoteErrorInWalk(QStringLiteral("janela de erro %1 (%2)").arg(form->objectName(), form->Caption()));
    form->SetModalResult(mrCancel);
}

// A run reached a point the script holds at: "pronto" is written and the run waits there until a
// signal arrives. The wait lets no socket notifier through, as a run's own progress steps do not,
// so the signal's handler runs only once the run has seen the signal and ended by itself.
// On a worker thread (a synchronisation, a check) the wait ends only when the worker is asked to
// stop (closing the main window, the program's end), so that a way out is seen to stop it.
void HoldUntilSignal(const QString &point)
{
    bool stuck = false;
    {
        TScriptHolds &holds = ScriptHolds();
        QMutexLocker hold(&holds.lock);
        stuck = holds.stuck.removeOne(point);
        if (!stuck && !holds.armed.removeOne(point))
            return;
        holds.reached.append(point);
    }
    Say((stuck ? QStringLiteral("travado em ") : QStringLiteral("segurando em ")) + point);
    Say(QStringLiteral("pronto"));
    if (stuck && QThread::currentThread() != QCoreApplication::instance()->thread()) {
        // As a driver call that never answers: no stop request ends it.
        for (;;)
            QThread::sleep(3600);
    }
    if (QThread::currentThread() != QCoreApplication::instance()->thread()) {
        while (!WorkerStopRequested())
            QThread::msleep(5);
        return;
    }
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(5);
    ConnectGuarded(&poll, &QTimer::timeout, &loop, [&loop] {
        if (TerminationRequested())
            loop.quit();
    });
    poll.start();
    if (!TerminationRequested())
        loop.exec(QEventLoop::ExcludeSocketNotifiers | QEventLoop::ExcludeUserInputEvents);
}

// The visible windows other than the main one.
std::set<QWidget *> OpenWindows(QWidget *main)
{
    std::set<QWidget *> open;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != main && w->isVisible() && qobject_cast<TForm *>(w))
            open.insert(w);
    return open;
}

class TScriptRunner : public QObject {
public:
    explicit TScriptRunner(TfrmMainMenu *main) : QObject(main), main_(main) {}

    void Next()
    {
        SingleShotGuarded(0, this, [this] { RunNextStep(); });
    }

private:
    using TClick = std::function<void()>;

    void RunNextStep()
    {
        TScriptState &state = ScriptState();
        if (state.steps.isEmpty()) {
            SetStep(QStringLiteral("fim do roteiro"));
            Say(QStringLiteral("fim do roteiro"));
            return;
        }
        const QString step = state.steps.takeFirst();
        SetStep(step);
        const QString word = step.section(QLatin1Char(' '), 0, 0);
        const QString argument = step.section(QLatin1Char(' '), 1).trimmed();
        if (word == u"pronto") {
            // Said once what the earlier steps left posted (a close asked again) has run.
            SingleShotGuarded(0, this, [] { Say(QStringLiteral("pronto")); });
        } else if (word == u"sair") {
            Say(QStringLiteral("sair"));
            CloseMain([this] {
                if (QAction *sair = main_->findChild<QAction *>(QStringLiteral("Sair1")))
                    sair->trigger();
            });
        } else if (word == u"segurar" || word == u"travar") {
            Next(); // armed when the script was read: a run may reach it before this step
        } else if (word == u"aguardar") {
            AwaitHold(argument);
        } else if (word == u"esperar") {
            AwaitQuiet([this, argument] {
                Say(QStringLiteral("esperando ") + argument);
                AwaitFile(argument);
            });
        } else if (word == u"checar") {
            CheckEmailsNow();
            Next();
        } else if (word == u"clicar") {
            Click(argument);
            Next();
        } else if (word == u"acionar") {
            Next(); // runs inside the wait the click starts, if it starts one
            Click(argument);
        } else if (word == u"incluir") {
            Include();
            Next();
        } else if (word == u"digitar") {
            TypeInto(argument.section(QLatin1Char(' '), 0, 0), argument.section(QLatin1Char(' '), 1));
            Next();
        } else if (word == u"esconder") {
            // As a window manager may: the main window hidden and shown again, no close asked.
            main_->hide();
            main_->show();
            Say(QStringLiteral("escondida e mostrada"));
            Next();
        } else if (word == u"fechar") {
            Say(QStringLiteral("fechar"));
            CloseMain([this] { main_->close(); });
        } else if (word == u"abrir") {
            lastOpened_ = argument;
            for (QAction *action : MenuActions())
                if (const auto *entry = main_->Entry(action); entry && entry->Window == argument) {
                    action->trigger();
                    break;
                }
            Say((main_->FeatureWindow(argument) && main_->FeatureWindow(argument)->isVisible()
                     ? QStringLiteral("aberta ")
                     : QStringLiteral("não aberta ")) + argument);
            Next();
        } else if (word == u"janelas") {
            QueueEveryWindow();
            OpenQueued();
        } else {
            Say(QStringLiteral("passo desconhecido: ") + step);
            Next();
        }
    }

    // Goes on once a run holds at the point ("aguardar"), checking every few milliseconds.
    void AwaitHold(const QString &point, int tries = 0)
    {
        {
            TScriptHolds &holds = ScriptHolds();
            QMutexLocker hold(&holds.lock);
            if (holds.reached.contains(point)) {
                hold.unlock();
                Next();
                return;
            }
        }
        if (tries >= kScriptAwaitTries) {
            Say(QStringLiteral("não alcançado: ") + point);
            Next();
            return;
        }
        SingleShotGuarded(10, this, [this, point, tries] { AwaitHold(point, tries + 1); });
    }

    // Runs `then` once the current window has no record change pending (its delayed reaction
    // to the last move or save): what the user did is then all done, as when a user pauses
    // before the outside acts. Gives up after as long as "aguardar".
    void AwaitQuiet(const std::function<void()> &then, int tries = 0)
    {
        TForm *child = main_->CurrentChild();
        const auto *pending = child ? child->findChild<TCmTimer *>(QStringLiteral("RecordChangeTimer")) : nullptr;
        if (!pending || !pending->Enabled() || tries >= kScriptAwaitTries) {
            then();
            return;
        }
        SingleShotGuarded(10, this, [this, then, tries] { AwaitQuiet(then, tries + 1); });
    }

    // Goes on once the file exists ("esperar": the test made it after acting from outside, a
    // server restarted), removing it; gives up after as long as "aguardar".
    void AwaitFile(const QString &path, int tries = 0)
    {
        if (QFile::exists(path) || tries >= kScriptAwaitTries) {
            if (!QFile::remove(path))
                Say(QStringLiteral("não alcançado: ") + path);
            Next();
            return;
        }
        SingleShotGuarded(10, this, [this, path, tries] { AwaitFile(path, tries + 1); });
    }

    // The main window's hourly bounce check ticks now instead of a minute after the start.
    void CheckEmailsNow()
    {
        QObject *check = main_->findChild<QObject *>(QStringLiteral("dmChecarFalhaEmailsSMTPLW"));
        auto *timer = check ? check->findChild<TCmTimer *>(QStringLiteral("CmTimer")) : nullptr;
        if (!timer || !timer->OnTimer) {
            Say(QStringLiteral("sem checagem de e-mails"));
            return;
        }
        timer->OnTimer(timer);
        Say(QStringLiteral("checagem de e-mails iniciada"));
    }

    // Closes the main window as `close` does; while a portal synchronisation refuses the close
    // (its message box answered), tries again each second as a user would, then goes on.
    void CloseMain(const std::function<void()> &close, int tries = 0)
    {
        close();
        if (!main_->isVisible() || main_->CurrentChild() || tries >= kScriptCloseTries) {
            Next();
            return;
        }
        Say(QStringLiteral("fechamento recusado"));
        SingleShotGuarded(1000, this, [this, close, tries] { CloseMain(close, tries + 1); });
    }

    // "Incluir" on the window opened last, as a user reaches it (a window that hides it offers
    // none).
    void Include()
    {
        TForm *child = main_->CurrentChild();
        auto *include = child ? child->findChild<QAbstractButton *>(QStringLiteral("bbtNew")) : nullptr;
        if (!include || !include->isEnabled() || !include->isVisible()) {
            Say(QStringLiteral("sem inclusão"));
            return;
        }
        include->click();
        Say(QStringLiteral("incluindo"));
    }

    // The button of that name on the window "abrir" opened last (else the current window) is
    // clicked; whatever the click runs (a whole import) runs before the next step.
    void Click(const QString &name)
    {
        QWidget *window = lastOpened_.isEmpty() ? nullptr : main_->FeatureWindow(lastOpened_);
        if (!window)
            window = main_->CurrentChild();
        auto *button = window ? window->findChild<QAbstractButton *>(name) : nullptr;
        if (!button || !button->isEnabled() || !button->isVisible()) {
            Say(QStringLiteral("sem botão ") + name);
            return;
        }
        Say(QStringLiteral("clicando em ") + name);
        button->click();
        Say(QStringLiteral("clicado em ") + name);
    }

    // The control of that name on the window opened last takes the focus as a click gives it,
    // then gets the text key by key.
    void TypeInto(const QString &control, const QString &text)
    {
        TForm *child = main_->CurrentChild();
        QWidget *target = child ? child->findChild<QWidget *>(control) : nullptr;
        if (!target || !target->isEnabled()) {
            Say(QStringLiteral("sem controle ") + control);
            return;
        }
        target->setFocus(Qt::MouseFocusReason);
        for (const QChar ch : text) {
            const int key = ch.toUpper().unicode();
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(ch));
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(ch));
            QCoreApplication::sendEvent(target, &press);
            QCoreApplication::sendEvent(target, &release);
        }
        Say(QStringLiteral("digitado em ") + control);
    }

    // Every action of the menu bar and the pop-up menus, submenus included, in menu order.
    QList<QAction *> MenuActions() const
    {
        QList<QAction *> actions;
        const std::function<void(QMenu *)> walk = [&](QMenu *menu) {
            for (QAction *action : menu->actions()) {
                if (action->menu())
                    walk(action->menu());
                else if (!action->isSeparator())
                    actions.append(action);
            }
        };
        if (QMenuBar *bar = main_->findChild<QMenuBar *>())
            for (QAction *top : bar->actions())
                if (top->menu())
                    walk(top->menu());
        for (QMenu *popup : {main_->CmPopupMenu1, main_->CmPopupMenu2})
            if (popup)
                walk(popup);
        return actions;
    }

    void QueueEveryWindow()
    {
        queue_.clear();
        if (main_->ToolBar1)
            for (QToolButton *button : main_->ToolBar1->findChildren<QToolButton *>())
                if (button->isVisible() && button->isEnabled() && !button->objectName().isEmpty()) {
                    QPointer<QToolButton> guard(button);
                    queue_.append({QStringLiteral("botão ") + button->objectName(), [guard] {
                                       if (guard)
                                           guard->click();
                                   }});
                }
        std::set<QString> seen;
        for (QAction *action : MenuActions()) {
            main_->UpdateItemStates();
            const auto *entry = main_->Entry(action);
            if (!entry || entry->Window.isEmpty() || !action->isVisible() || !action->isEnabled() ||
                !seen.insert(entry->Window).second)
                continue;
            QPointer<QAction> guard(action);
            queue_.append({QStringLiteral("menu ") + entry->Window, [guard] {
                               if (guard)
                                   guard->trigger();
                           }});
        }
    }

    void OpenQueued()
    {
        if (queue_.isEmpty()) {
            SetWalkItem(QString());
            Say(QStringLiteral("janelas: %1 abertas").arg(opened_));
            Next();
            return;
        }
        const auto [name, click] = queue_.takeFirst();
        SetWalkItem(name);
        const std::set<QWidget *> before = OpenWindows(main_);
        click();
        std::set<QWidget *> now = OpenWindows(main_);
        QList<QPointer<QWidget>> fresh;
        for (QWidget *w : now)
            if (!before.count(w))
                fresh.append(w);
        if (fresh.isEmpty()) {
            // Every queued item names the window it opens (menu entries by class, tool-bar
            // buttons through the menu item they act as): opening nothing is a fault.
            Say(QStringLiteral("falha: nenhuma janela: ") + name);
            SingleShotGuarded(0, this, [this] { OpenQueued(); });
            return;
        }
        ++opened_;
        Say(QStringLiteral("aberta ") + name);
        SingleShotGuarded(kScriptWindowMs, this, [this, fresh, name] {
            for (const QPointer<QWidget> &w : fresh)
                if (w && w->isVisible())
                    w->close();
            for (const QPointer<QWidget> &w : fresh)
                if (w && w->isVisible())
                    Say(QStringLiteral("não fechou: ") + w->objectName());
            Say(QStringLiteral("fechada ") + name);
            SingleShotGuarded(0, this, [this] { OpenQueued(); });
        });
    }

    TfrmMainMenu *main_;
    QString lastOpened_; // the class "abrir" opened last
    QList<QPair<QString, TClick>> queue_;
    int opened_ = 0;
};

} // namespace

bool InstallScriptedRun()
{
    const QByteArray path = qgetenv("TARVIX_ROTEIRO");
    if (path.isEmpty())
        return false;
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    TScriptState &state = ScriptState();
    for (const QString &raw : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        const QString line = raw.section(QLatin1Char('#'), 0, 0).simplified();
        if (line.isEmpty())
            continue;
        if (line.startsWith(QStringLiteral("login "))) {
            state.user = line.section(QLatin1Char(' '), 1, 1);
            state.password = line.section(QLatin1Char(' '), 2, 2);
        } else {
            state.steps.append(line);
            if (line.startsWith(QStringLiteral("segurar ")) || line.startsWith(QStringLiteral("travar "))) {
                QMutexLocker hold(&ScriptHolds().lock);
                (line.startsWith(QStringLiteral("travar ")) ? ScriptHolds().stuck : ScriptHolds().armed)
                    .append(line.section(QLatin1Char(' '), 1).trimmed());
            }
        }
    }
    state.waitAtLogin = state.user.isEmpty() && !state.steps.isEmpty() && state.steps.first() == u"pronto";
    state.cancelAtLogin = state.user.isEmpty() && !state.steps.isEmpty() && state.steps.first() == u"cancelar";
    SetModalShownHook(AnswerModal);
    SetHoldPointHolder(HoldUntilSignal);
    SetMessageBoxResponder([](const MessageBoxRequest &request) {
        const int answer = DefaultAnswer(request);
        const QString firstLine = request.Text.section(QLatin1Char('\n'), 0, 0);
        Say(QStringLiteral("caixa %1: %2 -> %3").arg(request.Caption, firstLine).arg(answer));
        if (reportingException > 0 || request.Icon == BoxIcon::Error || IsErrorCaption(request.Caption))
            NoteErrorInWalk(QStringLiteral("caixa de erro \"%1: %2\"").arg(request.Caption, firstLine));
        else if (request.Icon == BoxIcon::Warning)
            NoteErrorInWalk(QStringLiteral("caixa de aviso \"%1: %2\"").arg(request.Caption, firstLine));
        return answer;
    });
    Say(QStringLiteral("início"));
    return true;
}

void StartScriptedRun(TfrmMainMenu *main)
{
    if (qEnvironmentVariableIsEmpty("TARVIX_ROTEIRO") || !main)
        return;
    // An exception that escapes to the application is told in a box captioned with the program's
    // name: the walk learns that it is an error from the handler it passes through.
    TApplicationExceptionHandler handler = TOrvApplication::SetExceptionHandler(nullptr);
    TOrvApplication::SetExceptionHandler([handler](QObject *sender, const std::exception &error) {
        struct Reporting {
            Reporting() { ++reportingException; }
            ~Reporting() { --reportingException; }
        } reporting;
        if (handler)
            handler(sender, error);
        else
            ShowMessage(ExceptionMessage(error));
    });
    (new TScriptRunner(main))->Next();
}

} // namespace tarvix
