#include "startup/app/tarvix_core.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include <QDate>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "controls/common/widget_cover.h"
#include "forms/base/cls_form.h"
#include "forms/menu/cls_menu_form.h"
#include "forms/monitor/sql_monitor_form.h"
#include "forms/search/find_form.h"
#include "forms/validation/errors_form.h"
#include "framework/app/guarded_slots.h"
#include "platform/core/exceptions.h"
#include "framework/log/orv_unit_log.h"
#include "platform/data/dataset.h"
#include "startup/dbdialogs/db_dialogs.h"
#include "framework/app/orv_application.h"
#include "framework/app/termination.h"
#include "framework/config/orv_config.h"
#include "framework/data/orv_ib_database.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/log/orv_log.h"
#include "framework/schema/orv_db_version.h"
#include "framework/startup/orv_db_connect_module.h"
#include "framework/system/worker_threads.h"
#include "framework/util/splash.h"
#include "startup/app/orv_app_data_module.h"
#include "startup/app/orv_globals.h"
#include <QTextStream>

#include "startup/app/scripted_run.h"
#include "startup/app/server_password.h"
#include "startup/app/startup_config.h"
#include "startup/mainwindow/main_menu.h"
#include "startup/update/file_version.h"

namespace tarvix {

TClsSplash::TClsSplash(QWidget *parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("ClsSplash"));
    setFixedSize(450, 310);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0x1f, 0x4e, 0x8c));
    p.setColor(QPalette::WindowText, Qt::white);
    setPalette(p);
    auto *column = new QVBoxLayout(this);
    auto *picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("imgSplash"));
    picture->setAlignment(Qt::AlignCenter);
    auto *period = new QLabel(QStringLiteral("2003 - %1").arg(QDate::currentDate().year()), this);
    period->setObjectName(QStringLiteral("lblPeriodo"));
    period->setAlignment(Qt::AlignCenter);
    column->addWidget(picture, 1);
    column->addWidget(period);
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    auto *timer = new QTimer(this);
    timer->setInterval(500);
    ConnectGuarded(timer, &QTimer::timeout, this, [this] { repaint(); });
    timer->start();
}

TfrmSplashTarvix::TfrmSplashTarvix(QWidget *parent) : TClsSplash(parent)
{
    setObjectName(QStringLiteral("frmSplashTarvix"));
    if (auto *picture = findChild<QLabel *>(QStringLiteral("imgSplash")))
        picture->setText(QStringLiteral("<span style='font-size:36pt;font-weight:bold'>Tarvix</span><br>"
                                        "<span style='font-size:12pt'>Dravemont Sistemas</span>"));
}

namespace {

// The start's splash, as the program shows it before the login.
[[maybe_unused]] const bool splashKindsRecorded =
    (RecordWindowKinds(&TfrmSplashTarvix::staticMetaObject,
                       [](const std::function<void(QWidget *)> &each) {
                           const std::unique_ptr<TfrmSplashTarvix> splash(MakeWindow<TfrmSplashTarvix>());
                           each(splash.get());
                       }),
     true);

const TOrvUnitLog coreLog(QStringLiteral("tarvix_core"));

// Why the program ends: the first reason given wins, and the end logs it.
QString &EndReason()
{
    static QString reason;
    return reason;
}

void EndProgram(const QString &reason)
{
    if (EndReason().isEmpty())
        EndReason() = reason;
    QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
}

// Start-up steps of this library itself (none); the shared data modules and the holiday cache
// (TdmCommon, TdmTarvix, TdmProtocolo, CarregaFeriados) come from the feature libraries'
// registration functions, in that order.
void RegisterStartupModules() {}

int RunProgramBlock(TOrvApplication &app);

// How long the end of the program waits for its worker threads once asked to stop.
constexpr int kWorkerThreadsBoundMs = 10000;

// What the application owned before the shared data modules were made (the connection module,
// the application's data module, Qt's own helpers).
QList<QPointer<QObject>> &OwnedBeforeModules()
{
    static QList<QPointer<QObject>> owned;
    return owned;
}

// Frees one object the program made: a data module through its destruction event, a window
// through FreeForm, other widgets directly; anything else (Qt's own helpers) is left alone.
void FreeProgramObject(QObject *object)
{
    try {
        if (auto *module = qobject_cast<TDataModule *>(object))
            module->Free();
        else if (auto *form = qobject_cast<TForm *>(object))
            FreeForm(form);
        else if (object && object->isWidgetType())
            delete object;
    } catch (const std::exception &e) {
        // The object's own destruction event failed; the object itself is gone or going.
        coreLog.Write(kLogError, QStringLiteral("ShutDownProgram"), QString::fromUtf8(e.what()));
    }
}

// The application's children that `keep` does not list, newest first.
void FreeApplicationChildren(QCoreApplication &app, const QList<QPointer<QObject>> &keep)
{
    const QObjectList children = app.children();
    QList<QPointer<QObject>> order;
    for (QObject *child : children)
        if (!keep.contains(child))
            order.prepend(child);
    for (const QPointer<QObject> &child : order)
        if (child)
            FreeProgramObject(child);
}

// Ends the program's life before the application object's: Qt tears its own state down in
// ~QApplication, so a window or data module still alive then would be freed over freed memory.
// The order is the reverse of creation: the shared data modules made after the main window
// (which stop their windows and worker threads), the other windows, the main window, then the
// application's data module and the connection module. Whatever the way out (Sair, the main
// window closed, a signal, a failed or cancelled login, a failure on the way up) ends here.
void ShutDownProgram(QCoreApplication &app, int code)
{
    QApplication::setQuitOnLastWindowClosed(false);
    HideSplash(SplashReference());
    // The workers use the modules and connections freed below: each is asked to stop and waited
    // for a bounded time. One still running then (stuck in a call that never returns) must not
    // lose them from under it, so the program ends here without freeing anything: what the
    // worker had not committed is rolled back by the database.
    const QStringList stuck = StopWorkerThreads(kWorkerThreadsBoundMs);
    if (!stuck.isEmpty()) {
        coreLog.Write(kLogError, QStringLiteral("ShutDownProgram"),
                      QStringLiteral("Encerrado sem aguardar tarefas em segundo plano que não terminaram em %1 segundos: %2")
                          .arg(kWorkerThreadsBoundMs / 1000)
                          .arg(stuck.join(QStringLiteral(", "))));
        std::fflush(nullptr);
        std::_Exit(code);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QList<QPointer<QObject>> keep = OwnedBeforeModules();
    if (keep.isEmpty())
        for (QObject *child : app.children())
            keep.append(child);
    FreeApplicationChildren(app, keep);
    QPointer<QWidget> main = MainWindowReference();
    // Windows without an owner (the consistency window, dialogs made over no window), each
    // with the windows it owns.
    QList<QPointer<QWidget>> windows;
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window != main && !window->parentWidget() && qobject_cast<TForm *>(window))
            windows.append(window);
    for (const QPointer<QWidget> &window : windows)
        if (auto *form = qobject_cast<TForm *>(window.data()); form && !form->Destroying())
            FreeProgramObject(form);
    if (main)
        FreeProgramObject(main);
    FreeApplicationChildren(app, {});
    ResetDBConnectModuleInstance();
    // Deferred deletions (windows released while closing) run before the application goes.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// "--senha-servidor" asks on the terminal and needs no display: it runs without the windowing
// system (a server administrator's shell has none).
int RunStoreServerPassword(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("TarvixCore"));
    QString configError;
    if (!LoadStartupConfiguration(&configError)) {
        coreLog.Write(kLogError, QStringLiteral("RunTarvixCore"), QStringLiteral("Início interrompido: ") + configError);
        QTextStream(stderr) << configError << Qt::endl;
        return 1;
    }
    QTextStream in(stdin);
    QTextStream out(stdout);
    const int code = StoreServerPassword(in, out);
    coreLog.Write(kLogMessage, QStringLiteral("RunTarvixCore"),
                  QStringLiteral("Fim do programa (status %1): credencial do administrador do servidor %2.")
                      .arg(code)
                      .arg(code == 0 ? QStringLiteral("gravada") : QStringLiteral("não gravada")));
    return code;
}

} // namespace

int RunTarvixCore(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (IsStoreServerPasswordCommand(arguments))
        return RunStoreServerPassword(argc, argv);
    TOrvApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("TarvixCore"));
    InstallTerminationHandling(EndProgramOnSignal);
    InstallQtTranslations();
    InstallBrazilianLocale();
    InstallWidgetCover();
    int code = 1;
    try {
        code = RunProgramBlock(app);
    } catch (const Exception &e) {
        ReportStartupFailure(e.Message());
        EndReason() = QStringLiteral("falha ao iniciar: ") + e.Message();
    } catch (const std::exception &e) {
        ReportStartupFailure(QString::fromUtf8(e.what()));
        EndReason() = QStringLiteral("falha ao iniciar: ") + QString::fromUtf8(e.what());
    } catch (...) {
        ReportStartupFailure(QStringLiteral("Erro desconhecido ao iniciar o programa."));
        EndReason() = QStringLiteral("falha desconhecida ao iniciar.");
    }
    if (TerminationRequested())
        EndReason() = QStringLiteral("sinal de encerramento recebido.");
    coreLog.Write(code == 0 ? kLogMessage : kLogWarning, QStringLiteral("RunTarvixCore"),
                  QStringLiteral("Fim do programa (status %1): %2")
                      .arg(code)
                      .arg(EndReason().isEmpty() ? QStringLiteral("o laço de mensagens terminou sem motivo registrado.")
                                                 : EndReason()));
    ShutDownProgram(app, code);
    return code;
}

namespace {

int RunProgramBlock(TOrvApplication &app)
{
    QString configError;
    if (!LoadStartupConfiguration(&configError)) {
        ReportStartupFailure(configError);
        EndReason() = QStringLiteral("configuração ilegível: ") + configError;
        return 1;
    }
    InstallScriptedRun();
    QPointer<QWidget> &splash = SplashReference();
    ShowSplash(splash, [] { return MakeWindow<TfrmSplashTarvix>(); });

    InitOrvGlobals();
    // The data forms reach the search windows and the SQL monitor through these seams.
    TClsFindForm::RegisterWithDataForms();
    RegisterSQLMonitorLauncher();
    RegisterDBVersionClass<TOrvDBVersionTarvix>();
    SetModuleNumber(8);
    QGuiApplication::setApplicationDisplayName(ApplicationTitle());
    FileVersionHook() = [](const QString &file) {
        const auto version = ReadFileVersion(file);
        return version ? version->ToString() : QString();
    };
    ModuleRowHook() = [](int module) {
        if (module < 0 || module >= kModuleTableSize)
            return QPair<QString, QString>();
        const TOrvModuleData &row = ModuleTable(module);
        return QPair<QString, QString>(row.Name, row.FileName);
    };

    TClsDataModule::Create<TClsDBDataModule>(&app);

    bool started = false;
    try {
        TOrvAppDataModule *appModule = AppDataModuleInstance();
        started = appModule->StartApplication();
    } catch (...) {
        TOrvApplication::HandleCurrentException(&app);
    }

    if (!started || TerminationRequested()) {
        // The connection or the login failed: the main window is never shown.
        coreLog.Write(kLogMessage, QStringLiteral("RunTarvixCore"), QStringLiteral("Início interrompido: sem conexão ou sem login."));
        EndReason() = QStringLiteral("início interrompido: sem conexão ou sem login.");
        HideSplash(splash);
        return 0;
    }

    OwnedBeforeModules().clear();
    for (QObject *child : app.children())
        OwnedBeforeModules().append(child);
    TfrmMainMenu *main = nullptr;
    try {
        main = CreateForm<TfrmMainMenu>(nullptr);
        MainWindowReference() = main;
        RegisterMainForm(main);
        TClsErrorsForm *errors = CreateForm<TClsErrorsForm>(nullptr);
        errors->SetCaption(QStringLiteral("Consistências"));
        RegisterStartupModules();
        for (const TStartupStep &step : StartupModuleSteps())
            step(&app);
        for (const QString &window : main->UnregisteredWindows())
            coreLog.Write(kLogWarning, QStringLiteral("RunTarvixCore"), QStringLiteral("Janela do menu sem registro: ") + window);
    } catch (...) {
        TOrvApplication::HandleCurrentException(&app);
    }
    HideSplash(splash);
    if (!main) {
        EndReason() = QStringLiteral("a janela principal não pôde ser criada.");
        return 1;
    }
    QApplication::setQuitOnLastWindowClosed(false);
    ConnectGuarded(main, &QObject::destroyed, &app,
                     [] { EndProgram(QStringLiteral("a janela principal foi destruída.")); });
    // The program ends when the user closes the main window (Sair, the close box), never on a
    // hide that nobody asked for (a window manager hiding a window not yet shown): that is
    // logged and the window shown again.
    main->OnClose = [previous = main->OnClose](TForm *sender, TCloseAction &action) {
        if (previous)
            previous(sender, action);
        if (action == caHide || action == caFree)
            EndProgram(QStringLiteral("a janela principal foi fechada."));
    };
    struct HideWatcher : QObject {
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            // (a minimised window stays visible and is no news)
            auto *window = static_cast<QWidget *>(watched);
            if (event->type() != QEvent::Hide || !EndReason().isEmpty() || TerminationRequested() ||
                window->isVisible())
                return false;
            coreLog.Write(kLogWarning, QStringLiteral("RunTarvixCore"),
                          QStringLiteral("A janela principal foi escondida sem ser fechada; ela volta a ser mostrada."));
            // A program without its main window on screen could be neither used nor left.
            SingleShotGuarded(0, window, [window] {
                if (!window->isVisible() && EndReason().isEmpty() && !TerminationRequested())
                    window->show();
            });
            return false;
        }
    } watcher;
    main->Show();
    main->installEventFilter(&watcher);
    StartScriptedRun(main);
    const int code = TerminationRequested() ? 0 : app.exec();
    main->removeEventFilter(&watcher);
    return code;
}

} // namespace

} // namespace tarvix
