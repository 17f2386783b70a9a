#include "startup/app/tarvix_core.h"

#include <QDate>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "forms/base/cls_form.h"
#include "forms/menu/cls_menu_form.h"
#include "forms/monitor/sql_monitor_form.h"
#include "forms/search/find_form.h"
#include "forms/validation/errors_form.h"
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
    connect(timer, &QTimer::timeout, this, [this] { repaint(); });
    timer->start();
}

TfrmSplashTarvix::TfrmSplashTarvix(QWidget *parent) : TClsSplash(parent)
{
    setObjectName(QStringLiteral("frmSplashTarvix"));
    if (auto *picture = findChild<QLabel *>(QStringLiteral("imgSplash")))
        picture->setText(QStringLiteral("<span style='font-size:36pt;font-weight:bold'>Tarvix</span><br>"
                                        "<span style='font-size:12pt'>Dravemont Sistemas</span>"));
}

std::vector<TStartupStep> &StartupModuleSteps()
{
    static std::vector<TStartupStep> steps;
    return steps;
}

namespace {

const TOrvUnitLog coreLog(QStringLiteral("tarvix_core"));

// Start-up steps of this library itself (none); the shared data modules and the holiday cache
// (TdmCommon, TdmTarvix, TdmProtocolo, CarregaFeriados) come from the feature libraries'
// registration functions, in that order.
void RegisterStartupModules() {}

int RunProgramBlock(TOrvApplication &app);

// After this long the end of the program logs that worker threads still run (and waits on).
constexpr int kWorkerThreadsSlowMs = 5000;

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
void ShutDownProgram(QCoreApplication &app)
{
    QApplication::setQuitOnLastWindowClosed(false);
    HideSplash(SplashReference());
    // The self-freeing workers use the modules and connections freed below: each is asked to
    // stop and waited for, however long it takes.
    StopWorkerThreads(kWorkerThreadsSlowMs, [] {
        coreLog.Write(kLogWarning, QStringLiteral("ShutDownProgram"),
                      QStringLiteral("Tarefas em segundo plano ainda em andamento ao encerrar: aguardando o fim."));
    });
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

} // namespace

int RunTarvixCore(int argc, char *argv[])
{
    TOrvApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("TarvixCore"));
    InstallTerminationHandling(EndProgramOnSignal);
    InstallQtTranslations();
    InstallBrazilianLocale();
    int code = 1;
    try {
        code = RunProgramBlock(app);
    } catch (const Exception &e) {
        ReportStartupFailure(e.Message());
    } catch (const std::exception &e) {
        ReportStartupFailure(QString::fromUtf8(e.what()));
    } catch (...) {
        ReportStartupFailure(QStringLiteral("Erro desconhecido ao iniciar o programa."));
    }
    ShutDownProgram(app);
    return code;
}

namespace {

int RunProgramBlock(TOrvApplication &app)
{
    QString configError;
    if (!LoadStartupConfiguration(&configError)) {
        ReportStartupFailure(configError);
        return 1;
    }
    if (IsStoreServerPasswordCommand(app.arguments())) {
        QTextStream in(stdin);
        QTextStream out(stdout);
        return StoreServerPassword(in, out);
    }

    InstallScriptedRun();
    QPointer<QWidget> &splash = SplashReference();
    ShowSplash(splash, [] { return new TfrmSplashTarvix(); });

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
    if (!main)
        return 1;
    QApplication::setQuitOnLastWindowClosed(false);
    QObject::connect(main, &QObject::destroyed, &app, [] { QCoreApplication::quit(); });
    main->Show();
    StartScriptedRun(main);
    struct CloseWatcher : QObject {
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Hide && !static_cast<QWidget *>(watched)->isVisible())
                QTimer::singleShot(0, [] { QCoreApplication::quit(); });
            return false;
        }
    } watcher;
    main->installEventFilter(&watcher);
    const int code = TerminationRequested() ? 0 : app.exec();
    main->removeEventFilter(&watcher);
    return code;
}

} // namespace

} // namespace tarvix
