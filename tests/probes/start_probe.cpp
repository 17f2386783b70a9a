// A headless piece of the start-up that the start-up tests run in a process of their own, to
// interrupt it as a user or the system would:
//   start_probe build <program folder> [<step> <occurrence> [pausa]]
//     opens the default database beside the program through the start's own connection path
//     (which builds it when missing, holding the start lock meanwhile); with a step
//     ("criado", "script", "pronto") the process kills itself with SIGKILL at that occurrence,
//     or with "pausa" prints "pausa <step>" there and goes on once a line comes on its input.
//     Prints "passo <step>" for every step of a build and "completo" when the database ends
//     complete.
//     With TARVIX_PROBE_DATABASE set to a server name ("host/port:path"), it creates that
//     database instead, as the creation dialog does, logging in with the administrator password
//     of TARVIX_PROBE_ADMIN_PASSWORD.
//   start_probe connect <program folder>
//     connects the configured database as a start does; prints "conectado", or "falha: "
//     with the reason the start would show.
//   start_probe signal <database>
//     connects the main database, leaves a change pending and waits for SIGTERM or SIGINT;
//     prints "pronto" when waiting, "conectado" when the signal found the connection usable and
//     "fim" once the program block ended.
//   start_probe sessao <database>
//     the same, ended by the desktop session's manager asking the program to end once waiting.

#include <csignal>
#include <cstdio>

#include <QCoreApplication>
#include <QTimer>

#include "framework/app/termination.h"
#include "framework/config/orv_config.h"
#include "framework/data/cm_ibsql.h"
#include "framework/data/orv_ib_database.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/schema/database_builder.h"
#include "framework/schema/orv_db_version.h"
#include "framework/startup/orv_db_connect_module.h"
#include "framework/system/orv_system.h"

using namespace tarvix;

namespace {

void Say(const char *text)
{
    std::printf("%s\n", text);
    std::fflush(stdout);
}

int Build(const QStringList &args)
{
    TOrvSystem::SetProgramFilePathForTesting(args.value(2) + QStringLiteral("/TarvixCore"));
    TOrvConfigSingleton::RegisterConfigClass<TOrvConfigTarvix>();
    TOrvConfigSingleton::GetInstance()->SetFileName(QStringLiteral("connection.ini"));
    TOrvConfigSingleton::InitializeConfig();
    RegisterDBVersionClass<TOrvDBVersionTarvix>();
    const QString step = args.value(3);
    const int occurrence = args.value(4).toInt();
    const bool pause = args.value(5) == QLatin1String("pausa");
    int seen = 0;
    SetDatabaseBuildObserver([&](const QString &current) {
        Say(qPrintable(QStringLiteral("passo ") + current));
        if (current != step || ++seen != occurrence)
            return;
        if (!pause)
            std::raise(SIGKILL);
        Say(qPrintable(QStringLiteral("pausa ") + current));
        char line[16];
        if (!std::fgets(line, sizeof line, stdin))
            return;
    });
    const QString serverName = qEnvironmentVariable("TARVIX_PROBE_DATABASE");
    const QString name = serverName.isEmpty() ? TOrvConfigBases::DefaultDatabaseName() : serverName;
    QString error;
    if (serverName.isEmpty()) {
        // A start: the connection module builds, checks and opens the database under the start
        // lock, so a second start waits for it or says why it cannot open the database.
        TClsDataModule::Create<TClsDBDataModule>(nullptr);
        QString message;
        const bool connected = DBConnectModuleInstance()->ConnectDatabase(name, message);
        const QString failure = DBConnectModuleInstance()->LastConnectFailure();
        if (connected)
            Say(ProbeDatabase(name).Condition == TDatabaseCondition::Complete ? "completo" : "incompleto");
        ResetDBConnectModuleInstance();
        ClsDBDataModule->Free();
        if (!connected) {
            std::printf("erro: %s\n", qPrintable(failure.isEmpty() ? message : failure));
            return 3;
        }
        return 0;
    }
    TOrvConfigTarvixSingleton::GetInstance()->GetAdminPassword()->SetValue(
        qEnvironmentVariable("TARVIX_PROBE_ADMIN_PASSWORD"));
    if (!CreateNewDatabase(name, &error)) {
        std::printf("erro: %s\n", qPrintable(error));
        return 2;
    }
    QString message;
    if (!TOrvDBVersionCommonSingleton::GetInstance()->CheckDatabaseVersion(name, message)) {
        // A connection that failed leaves its text in LastError; the upgrade's own in message.
        std::printf("erro: %s\n",
                    qPrintable(message.isEmpty() ? TOrvDBVersionCommonSingleton::GetInstance()->LastError() : message));
        return 3;
    }
    Say(ProbeDatabase(name).Condition == TDatabaseCondition::Complete ? "completo" : "incompleto");
    return 0;
}

int Connect(const QStringList &args)
{
    TOrvSystem::SetProgramFilePathForTesting(args.value(2) + QStringLiteral("/TarvixCore"));
    TOrvConfigSingleton::RegisterConfigClass<TOrvConfigTarvix>();
    TOrvConfigSingleton::GetInstance()->SetFileName(QStringLiteral("connection.ini"));
    TOrvConfigSingleton::InitializeConfig();
    RegisterDBVersionClass<TOrvDBVersionTarvix>();
    TClsDataModule::Create<TClsDBDataModule>(nullptr);
    QString message;
    const bool connected = DBConnectModuleInstance()->ConnectWithRetry(message);
    if (connected)
        Say("conectado");
    else
        std::printf("falha: %s\n", qPrintable(DBConnectModuleInstance()->LastConnectFailure()));
    if (!message.isEmpty())
        std::printf("mensagem: %s\n", qPrintable(message));
    std::fflush(stdout);
    ResetDBConnectModuleInstance();
    ClsDBDataModule->Free();
    return connected ? 0 : 1;
}

int WaitForSignal(QCoreApplication &app, const QString &database, bool sessionEnds)
{
    TOrvConfigSingleton::RegisterConfigClass<TOrvConfigTarvix>();
    TOrvConfigTarvixSingleton::GetInstance()->GetAdminPassword()->SetValue(QStringLiteral("masterkey"));
    TClsDataModule::Create<TClsDBDataModule>(nullptr);
    TOrvIBDatabase *db = ClsDBDataModule->dbMain();
    db->SetDatabaseName(database);
    db->Open();
    TOrvIBTransaction *tr = ClsDBDataModule->trMain();
    if (!tr->InTransaction())
        tr->StartTransaction();
    {
        TCmIBSQL sql;
        sql.SetDatabase(db);
        sql.SetTransaction(tr);
        sql.SetSQL(QStringLiteral("update USUARIO set PRIMEIRO_NOME = 'PENDENTE' where ID = 1"));
        sql.ExecQuery();
    }
    InstallTerminationHandling([db](int signal) {
        try {
            TOrvIBTransaction check;
            check.SetDefaultDatabase(db);
            check.StartTransaction();
            TCmIBSQL sql;
            sql.SetDatabase(db);
            sql.SetTransaction(&check);
            sql.SetSQL(QStringLiteral("select count(*) from RDB$DATABASE"));
            sql.ExecQuery();
            sql.Close();
            check.Commit();
            Say("conectado");
        } catch (const std::exception &e) {
            std::printf("sem banco: %s\n", e.what());
            std::fflush(stdout);
        }
        EndProgramOnSignal(signal);
    });
    QTimer::singleShot(0, [sessionEnds] {
        Say("pronto");
        if (sessionEnds)
            RequestEndBySession();
    });
    const int code = app.exec();
    ClsDBDataModule->Free();
    Say("fim");
    return code;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    try {
        if (args.value(1) == QLatin1String("build"))
            return Build(args);
        if (args.value(1) == QLatin1String("connect"))
            return Connect(args);
        if (args.value(1) == QLatin1String("signal") || args.value(1) == QLatin1String("sessao"))
            return WaitForSignal(app, args.value(2), args.value(1) == QLatin1String("sessao"));
    } catch (const std::exception &e) {
        std::printf("erro: %s\n", e.what());
        return 4;
    }
    return 64;
}
