/*
 * Puts windows behind the questions and errors of the lower layers: it hands the database module,
 * the connection module and the schema upgrade lambdas that open dialogs and pass the answers back
 * through reference arguments. The database module's handlers are set in the constructor, the
 * others in SetupDataSets. StartApplication connects, with failed attempts coming back through
 * AskServer, and then logs in. AppDataModuleInstance builds the module on first demand and keeps
 * it in g_app.
 */
#include "startup/app/orv_app_data_module.h"

#include <QApplication>
#include <QPointer>

#include "controls/simple/orv_storage.h"
#include "forms/base/cls_form.h"
#include "framework/data/orv_ib_database.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/schema/orv_db_version.h"
#include "framework/startup/orv_db_connect_module.h"
#include "framework/system/orv_system.h"
#include "framework/ui/orvmessage.h"
#include "framework/util/orvexception.h"
#include "platform/core/exception_message.h"
#include "platform/fb/fb_error.h"
#include "startup/dbdialogs/db_dialogs.h"
#include "startup/dialogs/error_dialogs.h"
#include "startup/login/cls_login.h"

namespace tarvix {

namespace {
// Cleared by the module's end, however it ends.
QPointer<TOrvAppDataModule> g_app;
bool g_initializing = false;
} // namespace

TOrvAppDataModule::TOrvAppDataModule(QObject *owner, bool autoSetup) : TClsDataModule(owner, autoSetup)
{
    setObjectName(QStringLiteral("OrvAppDataModule"));
    iniStorage_ = new TOrvAppIniFileStorage(this);
    iniStorage_->setObjectName(QStringLiteral("OrvIniStorage"));
    const QString program = TOrvSystemSingleton::GetInstance()->GetProgramFileName();
    // The program name is cut at its first dot: office.exe gives office.ini, and so does
    // office.new.exe.
    iniStorage_->SetFileName(TOrvSystemSingleton::GetInstance()->GetProgramFolder() +
                             program.section(QLatin1Char('.'), 0, 0) + QStringLiteral(".ini"));
    RegisterAppIniStorage(iniStorage_);
    LoginStep = [] { return ExecuteLogin(); };
    if (ClsDBDataModule) {
        ClsDBDataModule->OnError = [this](const std::exception &e, const QList<TLogErrorDataBase> &errors) {
            ShowError(e, errors);
        };
        ClsDBDataModule->OnNoPermission = [this](const QString &routine, const QString &supervisor) {
            ShowNoPermission(routine, supervisor);
        };
    }
}

TOrvAppDataModule::~TOrvAppDataModule()
{
    // Another storage may have been registered in the meantime; only this module's own is
    // withdrawn.
    if (RegisteredAppIniStorage() == iniStorage_)
        RegisterAppIniStorage(nullptr);
    if (ClsDBDataModule) {
        // Both handlers captured this, so they are emptied before the object they call is gone.
        ClsDBDataModule->OnError = nullptr;
        ClsDBDataModule->OnNoPermission = nullptr;
    }
    FreeServerForm();
}

void TOrvAppDataModule::SetupDataSets()
{
    TClsDataModule::SetupDataSets();
    TOrvDBConnectModule *connect = DBConnectModuleInstance();
    connect->OnBeforeConnect = [this] { CreateServerForm(); };
    connect->OnAfterConnect = [this] { FreeServerForm(); };
    connect->OnConnectFailed = [this](QString &name, bool &retry) { AskServer(name, retry); };
    if (!TOrvDBVersionCommonSingleton::RegisteredClass().isEmpty()) {
        TOrvDBVersionCommon *schema = TOrvDBVersionCommonSingleton::GetInstance();
        schema->OnAskBackup = [this](bool hosted, bool &skip) { AskBackup(hosted, skip); };
        schema->OnConfirmUpgrade = [this](TOrvIBDatabase *db, bool skip, bool &proceed) {
            ShowVersionControl(db, skip, proceed);
        };
    }
}

bool TOrvAppDataModule::StartApplication()
{
    QString message;
    const bool connected = DBConnectModuleInstance()->ConnectWithRetry(message);
    if (!message.isEmpty())
        OrvMessage(message, mkInformation, {btOk});
    // The login runs only after a connection, and an empty LoginStep counts as a refused login.
    if (!connected || !(LoginStep && LoginStep())) {
        stopped_ = true;
        if (qApp)
            QApplication::setQuitOnLastWindowClosed(true);
        // exit() returns here and ends only an event loop already running, so the caller learns of
        // the stop from the false result.
        QCoreApplication::exit(0);
        return false;
    }
    return true;
}

void TOrvAppDataModule::ShowError(const std::exception &error, const QList<TLogErrorDataBase> &databaseErrors)
{
    // A database error without collected entries has nothing to list, so it falls through to the
    // plain message like the other exceptions.
    if (dynamic_cast<const EFbError *>(&error) && !databaseErrors.isEmpty()) {
        ShowDatabaseErrors(databaseErrors);
        return;
    }
    ShowMessage(ExceptionMessage(error));
}

void TOrvAppDataModule::ShowNoPermission(const QString &routine, const QString &supervisor)
{
    ShowNoPermissionDialog(routine, supervisor);
}

void TOrvAppDataModule::CreateServerForm()
{
    if (!serverForm_)
        serverForm_ = CreateForm<TClsLoginServer>(nullptr);
}

void TOrvAppDataModule::FreeServerForm()
{
    if (serverForm_)
        FreeForm(serverForm_.data());
    serverForm_ = nullptr;
}

void TOrvAppDataModule::AskServer(QString &name, bool &retry)
{
    // Sets firstAttempt_ to false on whichever return is taken, while the test below still sees
    // the value this call began with.
    struct ClearFirst {
        bool &flag;
        ~ClearFirst() { flag = false; }
    } clear{firstAttempt_};

    const QString reason = DBConnectModuleInstance()->LastConnectFailure();
    // The first failure goes straight to the server form; from the second on the user is asked
    // first, and any answer but Yes ends the attempts. retry is written only to refuse, and name
    // only when the form closes with OK.
    if (!firstAttempt_) {
        QString question = QStringLiteral("Não foi possível conectar o banco de dados, deseja tentar novamente?");
        if (!reason.isEmpty())
            question = reason + QStringLiteral("\r\n\r\n") + question;
        const int answer = OrvMessage(question, mkQuestion, {btYes, btNo}, btNo);
        if (answer != BoxResult::Yes) {
            retry = false;
            return;
        }
    }
    CreateServerForm();
    serverForm_->SetFailureReason(reason);
    if (serverForm_->ShowModal() != mrOk) {
        retry = false;
        return;
    }
    name = serverForm_->ServerText();
}

void TOrvAppDataModule::AskBackup(bool hosted, bool &skipBackup)
{
    TFormPtr<TClsBackupAuth> form(CreateForm<TClsBackupAuth>(RegisteredMainForm()));
    form->SetHosted(hosted);
    form->ShowModal();
    skipBackup = form->SkipBackup();
}

void TOrvAppDataModule::ShowVersionControl(TOrvIBDatabase *database, bool skipBackup, bool &proceed)
{
    TFormPtr<TClsControlVersion> form(CreateForm<TClsControlVersion>(RegisteredMainForm()));
    form->SetDatabase(database);
    form->SetSkipBackup(skipBackup);
    form->ShowModal();
    proceed = form->Result();
}

TOrvAppDataModule *AppDataModuleInstance()
{
    if (g_app)
        return g_app;
    // Reached when code run by the module's construction asks for the instance before g_app is
    // set; throwing keeps it from starting a second construction inside the first.
    if (g_initializing)
        throw EOrvException(QStringLiteral("OrvAppDataModule Singleton is still initializing"));
    g_initializing = true;
    try {
        g_app = TClsDataModule::CreateModule<TOrvAppDataModule>(QCoreApplication::instance(), true);
    } catch (...) {
        // Lowered on failure too, or every later call would report a module still initializing.
        g_initializing = false;
        throw;
    }
    g_initializing = false;
    return g_app;
}

void ResetAppDataModuleInstance()
{
    if (g_app)
        g_app->Free();
    g_app = nullptr;
}

} // namespace tarvix
