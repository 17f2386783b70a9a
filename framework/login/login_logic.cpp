/*
 * Looks up users and their modules, checks new passwords, remembers the last user name and
 * performs the login requested on the command line. The database functions share a pattern: they
 * take the caller's transaction, start it if necessary and leave the commit to the caller.
 * CommandLineLogin shows the full order: find the user, read the modules, fill the shared context,
 * commit, then record the action.
 */
#include "framework/login/login_logic.h"

#include <memory>

#include <QDateTime>

#include "framework/config/orv_config.h"
#include "framework/crypto/md5.h"
#include "framework/data/cm_ibsql.h"
#include "framework/data/cm_sql_globals.h"
#include "framework/data/orv_ib_database.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/data/transaction_params.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/log/orv_log.h"
#include "framework/util/orvutils.h"
#include "platform/registry/registry.h"

namespace tarvix {

namespace {

const QString kServersKey = QStringLiteral("\\Software\\Dravemont\\Servers");

// The statement works inside the caller's transaction. One that is already running is joined, so
// several of these calls can form a single unit of work.
std::unique_ptr<TCmIBSQL> MakeStatement(TOrvIBDatabase *database, TOrvIBTransaction *transaction)
{
    auto sql = std::make_unique<TCmIBSQL>();
    sql->SetDatabase(database);
    sql->SetTransaction(transaction);
    if (!transaction->InTransaction())
        transaction->StartTransaction();
    return sql;
}

void LoginTrace(const QString &text)
{
    TOrvLogSingleton::GetInstance()->LogText(QStringLiteral("login_logic"), QStringLiteral("CommandLineLogin"),
                                             kLogMessage, text);
}

} // namespace

// Gives a row only if the user has the module and, in addition, the user's supervisor has it too
// or SUPERVISORID is 1. An unknown name and a missing module therefore look the same to the
// caller: no row. The module is an int and is placed in the text directly, while the user name
// stays a parameter.
QString LoginQuery(int module)
{
    const QString m = QString::number(module);
    return QStringLiteral("select U.ID, U.PRIMEIRO_NOME, U.ULTIMO_NOME, U.SENHA, U.SUPERVISOR, U.DESATIVADO,  "
                          "( select M.MODULO from MODULO M where M.ID = ") +
           m + QStringLiteral(") as MODULO  from USUARIO U where ") + QStringLiteral("   ( U.USUARIO = :USUARIO) and ") +
           QStringLiteral("   (( select count(UM.USUARIOID) from USUARIO_MODULO UM where ") +
           QStringLiteral("UM.USUARIOID = U.ID and UM.MODULOID = ") + m + QStringLiteral(" ) >= 1 ) and ") +
           QStringLiteral("(   (( select count(UM2.USUARIOID) from USUARIO_MODULO UM2 where ") +
           QStringLiteral("UM2.USUARIOID = U.SUPERVISORID and UM2.MODULOID = ") + m + QStringLiteral(") >= 1 ) or ") +
           QStringLiteral("    (U.SUPERVISORID = 1)  )");
}

TLoginUser FindLoginUser(TOrvIBDatabase *database, TOrvIBTransaction *transaction, const QString &userName,
                         int module)
{
    TLoginUser user;
    auto sql = MakeStatement(database, transaction);
    sql->SetSQL(LoginQuery(module));
    sql->ParamByName(QStringLiteral("USUARIO")).SetAsString(userName);
    sql->ExecQuery();
    // Only the first row is read. Without one the record is returned as constructed, which callers
    // detect with Found().
    if (!sql->Eof()) {
        user.Id = sql->FieldByName(QStringLiteral("ID")).AsInteger();
        user.FirstName = sql->FieldByName(QStringLiteral("PRIMEIRO_NOME")).AsString();
        user.LastName = sql->FieldByName(QStringLiteral("ULTIMO_NOME")).AsString();
        // Trimmed so that padding blanks from the column do not become part of the value.
        user.Senha = sql->FieldByName(QStringLiteral("SENHA")).AsString().trimmed();
        // Only the exact text "T" counts as true, here and for DESATIVADO.
        user.Supervisor = sql->FieldByName(QStringLiteral("SUPERVISOR")).AsString() == QStringLiteral("T");
        user.Deactivated = sql->FieldByName(QStringLiteral("DESATIVADO")).AsString() == QStringLiteral("T");
        user.Modulo = sql->FieldByName(QStringLiteral("MODULO")).AsString();
    }
    sql->Close();
    return user;
}

QStringList ReadUserModules(TOrvIBDatabase *database, TOrvIBTransaction *transaction, int userId)
{
    QStringList modules;
    auto sql = MakeStatement(database, transaction);
    // The order by fixes the sequence of the returned list; the module numbers are kept as text.
    sql->SetSQL(QStringLiteral("select * from USUARIO_MODULO where USUARIOID = :USUARIOID order by MODULOID"));
    sql->ParamByName(QStringLiteral("USUARIOID")).SetAsInteger(userId);
    sql->ExecQuery();
    while (!sql->Eof()) {
        modules.append(sql->FieldByName(QStringLiteral("MODULOID")).AsString());
        sql->Next();
    }
    sql->Close();
    return modules;
}

QString PasswordDigest(const QString &password) { return MD5DigestToHex(MD5String(password)); }

void StorePasswordDigest(TOrvIBDatabase *database, TOrvIBTransaction *transaction, int userId,
                         const QString &digest)
{
    // Expects a finished digest, such as PasswordDigest returns, and stores it unchanged. There is
    // no commit here: the caller has to commit the transaction, even if this call started it.
    auto sql = MakeStatement(database, transaction);
    sql->SetSQL(QStringLiteral("update USUARIO set SENHA = :SENHA where ID = :ID"));
    sql->ParamByName(QStringLiteral("SENHA")).SetAsString(digest);
    sql->ParamByName(QStringLiteral("ID")).SetAsInteger(userId);
    sql->ExecQuery();
    sql->Close();
}

void FillUserContext(TCmSQLGlobals *context, const QString &userName, const TLoginUser &user, int module,
                     const QStringList &userModules)
{
    // A missing context is accepted and simply leaves nothing filled.
    if (!context)
        return;
    context->SetUsuario(userName);
    context->SetUsuarioID(user.Id);
    context->SetFirstName(user.FirstName);
    context->SetLastName(user.LastName);
    context->SetIsSupervisor(user.Supervisor);
    context->SetModulo(user.Modulo);
    context->SetModuloID(module);
    context->UserModules() = userModules;
}

QString PasswordLengthError(const QString &password)
{
    // An empty result means the length is acceptable; a password of exactly kLoginPasswordLength
    // characters still passes.
    if (password.length() <= kLoginPasswordLength)
        return {};
    return QStringLiteral("A senha deve ter no máximo %1 caracteres.").arg(kLoginPasswordLength);
}

void LogRefusedLogin(const QString &userName)
{
    TOrvLogSingleton::GetInstance()->LogText(
        QStringLiteral("login_logic"), QStringLiteral("Login"), kLogWarning,
        QStringLiteral("Login recusado: usuário \"%1\" em %2.")
            .arg(userName, QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"))));
}

QString ConfirmPasswordError(const QString &password, const QString &confirmation)
{
    // The checks run from minimum to maximum to confirmation, and the first failure is the one
    // reported: "ab" gets the minimum-length message even if the confirmation differs as well. An
    // empty result means the password is accepted.
    if (password.length() < 3)
        return QStringLiteral("A senha deve ter no mínimo 3 caracteres.");
    if (const QString tooLong = PasswordLengthError(password); !tooLong.isEmpty())
        return tooLong;
    if (password != confirmation)
        return QStringLiteral("A senha de confirmação está incorreta.");
    return {};
}

TRememberedUser ReadRememberedUser()
{
    TRememberedUser result;
    try {
        TRegistry reg;
        if (!reg.OpenKey(kServersKey, true))
            return result;
        const QString remember = reg.ValueExists(QStringLiteral("REMEMBER")) ? reg.ReadString(QStringLiteral("REMEMBER"))
                                                                              : QString();
        // A missing or empty REMEMBER counts as yes, so a user who has never chosen gets the name
        // remembered. Any text other than "True" means no.
        result.Remember = remember.isEmpty() || remember == QStringLiteral("True");
        if (reg.ValueExists(QStringLiteral("USER")))
            result.User = reg.ReadString(QStringLiteral("USER"));
    } catch (const std::exception &) {
        // An unreadable settings file only costs the remembered name.
    }
    return result;
}

void WriteRememberedUser(const QString &user, bool remember)
{
    TRegistry reg;
    if (!reg.OpenKey(kServersKey, true))
        return;
    // The name is stored whatever the flag says; the flag alone tells a reader whether to use it.
    reg.WriteString(QStringLiteral("USER"), user);
    reg.WriteString(QStringLiteral("REMEMBER"), remember ? QStringLiteral("True") : QStringLiteral("False"));
}

bool CommandLineLoginEnabled()
{
    try {
        // A configuration that cannot be read counts as disabled, so an error never switches this
        // login on.
        return TOrvConfigTarvixSingleton::GetInstance()->GetEnableCommandLineLogin()->GetValue();
    } catch (const std::exception &) {
        return false;
    }
}

bool CommandLineLogin(const QString &argument)
{
    if (argument.isEmpty() || !ClsDBDataModule)
        return false;
    // The decoded name is cut to kLoginUserLength before use, so the query, the context and the
    // trace lines all see the same text.
    const QString name = DecodeUserParam(argument).left(kLoginUserLength);
    // Tested before the transaction exists, so a refused call does not touch the database.
    if (!CommandLineLoginEnabled()) {
        LoginTrace(QStringLiteral("Login pela linha de comando recusado (desativado em connection.ini): ") + name);
        return false;
    }
    TOrvIBTransaction tr;
    tr.SetDefaultDatabase(ClsDBDataModule->dbMain());
    tr.SetParams(ReadCommittedParams());
    tr.StartTransaction();
    // Declared outside the try block because the success steps run only after the commit.
    bool ok = false;
    try {
        const TLoginUser user = FindLoginUser(ClsDBDataModule->dbMain(), &tr, name);
        // An unknown or deactivated user leaves the context untouched; the transaction is still
        // committed and the result is false.
        if (user.Found() && !user.Deactivated) {
            FillUserContext(ClsDBDataModule->CmSQLGlobals(), name, user, kLoginModule,
                            ReadUserModules(ClsDBDataModule->dbMain(), &tr, user.Id));
            ok = true;
        }
        tr.Commit();
    } catch (...) {
        // Commit itself may have thrown after ending the transaction, so the rollback is done only
        // while one is active. The exception then goes on to the caller.
        if (tr.InTransaction())
            tr.Rollback();
        throw;
    }
    if (ok) {
        LoginTrace(QStringLiteral("Login pela linha de comando: ") + name);
        ClsDBDataModule->LogUserAction(nullptr, QStringLiteral("Login"), QStringLiteral("TClsLogin"),
                                       QStringLiteral("Login pela linha de comando de outro programa"), 0);
    }
    return ok;
}

} // namespace tarvix
