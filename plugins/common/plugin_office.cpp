/*
 * Gives one importer run its own connection to the office database and a single transaction on it.
 * The constructor connects from the host's options; the destructor rolls back what is still open
 * and disconnects. LerParametro and GravarLogUsuario both join the current transaction, or start
 * one if none is active. They end differently: the parameter read commits it, while the log row
 * stays pending until Commit.
 */
#include "plugins/common/plugin_office.h"

#include "framework/data/cm_ibsql.h"
#include "framework/data/orv_ib_database.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/data/transaction_params.h"
#include "framework/util/orvexception.h"
#include "platform/core/exception_message.h"
#include "plugins/common/plugin_call.h"

namespace tarvix::plugin {

TPluginOffice::TPluginOffice(const TPluginCall &call) : usuarioId_(call.UsuarioID()), moduloId_(call.ModuloID())
{
    const QString name = call.Option(QStringLiteral("OFFICE_DATABASE")).trimmed();
    if (name.isEmpty())
        RaiseOrvError(QStringLiteral("O banco de dados do escritório não foi informado à biblioteca de importação "
                                     "(DATABASENAME do \"connection.ini\")."));
    database_ = new TOrvIBDatabase;
    database_->SetLoginPrompt(false);
    database_->SetSQLDialect(3);
    database_->SetDatabaseName(name);
    // The password parameter is added only if the host passed that option, even when its value is
    // empty.
    QStringList params{QStringLiteral("user_name=") + call.Option(QStringLiteral("OFFICE_USER"))};
    if (call.HasOption(QStringLiteral("OFFICE_PASSWORD")))
        params << QStringLiteral("password=") + call.Option(QStringLiteral("OFFICE_PASSWORD"));
    database_->SetParams(params);
    transaction_ = new TOrvIBTransaction;
    transaction_->SetParams(ReadCommittedParams());
    transaction_->SetDefaultDatabase(database_);
    database_->SetDefaultTransaction(transaction_);
    // A constructor that throws never gets its destructor run, so both objects are freed here. The
    // message is copied first, then raised again with the office context in front.
    try {
        database_->Open();
    } catch (const std::exception &error) {
        const QString message = ExceptionMessage(error);
        delete transaction_;
        delete database_;
        transaction_ = nullptr;
        database_ = nullptr;
        RaiseOrvError(QStringLiteral("Não foi possível conectar ao banco de dados do escritório: ") + message);
    }
}

TPluginOffice::~TPluginOffice()
{
    // Nothing may be thrown out of a destructor, so rollback and close each swallow their own
    // errors, and a failed rollback still lets the connection close and both objects be freed.
    try {
        if (transaction_ && transaction_->InTransaction())
            transaction_->Rollback();
    } catch (...) {
        // the connection goes away below; the engine drops what was not committed
    }
    delete transaction_;
    try {
        if (database_)
            database_->Close();
    } catch (...) {
    }
    delete database_;
}

void TPluginOffice::StartTransaction()
{
    // Does nothing when a transaction is already active, which lets several steps of a run share
    // one.
    if (!transaction_->InTransaction())
        transaction_->StartTransaction();
}

void TPluginOffice::Commit()
{
    if (transaction_->InTransaction())
        transaction_->Commit();
}

void TPluginOffice::Rollback()
{
    if (transaction_->InTransaction())
        transaction_->Rollback();
}

QString TPluginOffice::LerParametro(const QString &name, const QString &user, const QString &module)
{
    // Both outcomes end the shared transaction: success commits rows written earlier in the run,
    // and an error rolls them back. Read parameters before writing anything that must stay
    // undoable.
    try {
        StartTransaction();
        TCmIBSQL sql;
        sql.SetDatabase(database_);
        sql.SetTransaction(transaction_);
        sql.ExecuteProcedure(QStringLiteral("GETPARAMS"),
                             QStringList{QString(), user.toUpper(), module.toUpper(), name.toUpper(),
                                         QStringLiteral("0"), QStringLiteral("0")});
        const QString value = sql.FieldByName(QStringLiteral("VALOR")).AsString();
        sql.Close();
        transaction_->Commit();
        return value;
    } catch (const std::exception &) {
        // A rollback that fails as well, say on a lost connection, must not replace the marker
        // result with an exception.
        try {
            Rollback();
        } catch (...) {
        }
        return QString(QChar(0xFF));
    }
}

void TPluginOffice::GravarLogUsuario(const QString &tela, int recordId, const QString &text, const QString &formName)
{
    // The cut comes before the blank test, so a text whose first 255 characters are blank writes
    // no row.
    const QString log = text.left(255);
    if (log.trimmed().isEmpty())
        return;
    // "Importação - Movimento" has its separator at index 10 and is stored as "Importação"; a
    // title without one is stored whole.
    const qsizetype dash = tela.indexOf(QStringLiteral(" - "));
    StartTransaction();
    TCmIBSQL sql;
    sql.SetDatabase(database_);
    sql.SetTransaction(transaction_);
    sql.SetSQL(QStringLiteral("insert into USUARIO_LOG (USUARIOID,MODULOID,TABLEID,FORMNAME,TELA,LOG) values "
                              "(:USUARIOID,:MODULOID,:TABLEID,:FORMNAME,:TELA,:LOG)"));
    sql.ParamByName(QStringLiteral("USUARIOID")).SetAsInteger(usuarioId_);
    sql.ParamByName(QStringLiteral("MODULOID")).SetAsInteger(moduloId_);
    if (recordId > 0)
        sql.ParamByName(QStringLiteral("TABLEID")).SetAsInteger(recordId);
    else
        sql.ParamByName(QStringLiteral("TABLEID")).Clear();
    sql.ParamByName(QStringLiteral("FORMNAME")).SetAsString(formName);
    sql.ParamByName(QStringLiteral("TELA")).SetAsString(dash < 0 ? tela : tela.left(dash));
    sql.ParamByName(QStringLiteral("LOG")).SetAsString(log);
    // The row is not committed here: a later Rollback, or destruction without Commit, discards it
    // with the rest of the run.
    sql.ExecQuery();
}

} // namespace tarvix::plugin
