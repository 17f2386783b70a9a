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
#include "framework/util/splash.h"
#include "startup/app/orv_app_data_module.h"
#include "startup/app/orv_globals.h"
#include <QTextStream>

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

} // namespace

int RunTarvixCore(int argc, char *argv[])
{
    TOrvApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("TarvixCore"));
    InstallTerminationHandling(EndProgramOnSignal);
    InstallQtTranslations();
    try {
        return RunProgramBlock(app);
    } catch (const Exception &e) {
        ReportStartupFailure(e.Message());
    } catch (const std::exception &e) {
        ReportStartupFailure(QString::fromUtf8(e.what()));
    } catch (...) {
        ReportStartupFailure(QStringLiteral("Erro desconhecido ao iniciar o programa."));
    }
    return 1;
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
    FreeForm(main);
    return code;
}

} // namespace

} // namespace tarvix
