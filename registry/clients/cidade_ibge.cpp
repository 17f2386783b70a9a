/*
 * Finds a city's municipality code by its normalised name and its state. A lookup first asks the
 * system catalogue whether CIDADE_IBGE exists, keeps that answer in the object, and only then
 * queries the table. Both queries share the object's one transaction, which is opened and
 * committed around each of them.
 */
#include "registry/clients/cidade_ibge.h"

#include <atomic>

#include <QRegularExpression>

#include "framework/data/cm_ibsql.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/data/transaction_params.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/log/orv_log.h"
#include "framework/log/orv_unit_log.h"
#include "framework/util/orvutils.h"

namespace tarvix {

namespace {

const TOrvUnitLog cityLog(QStringLiteral("cidade_ibge"));
// Shared by the whole process, while tableState_ belongs to one object: several objects may each
// find the table absent, but exchange lets just the first write the warning.
std::atomic<bool> absenceLogged{false};

// Runs `work` on the transaction, started here and committed at the end, also on error.
template <class Work>
auto InTransaction(TOrvIBTransaction *tr, Work work)
{
    tr->SetDefaultDatabase(ClsDBDataModule->dbMain());
    tr->StartTransaction();
    // The destructor commits after the result of work() has been built, or while an exception
    // passes through. It swallows its own errors because an exception leaving a destructor would
    // end the program.
    struct Committer {
        TOrvIBTransaction *tr;
        ~Committer()
        {
            try {
                if (tr->InTransaction())
                    tr->Commit();
            } catch (...) {
            }
        }
    } committer{tr};
    return work();
}

} // namespace

QString CityLayoutKey(const QString &cidade)
{
    QString key = StripAccents(cidade).toUpper();
    key.remove(QRegularExpression(QStringLiteral("\\s")));
    return key;
}

TdmCidadeIBGE::TdmCidadeIBGE(QObject *owner) : QObject(owner)
{
    setObjectName(QStringLiteral("dmCidadeIBGE"));
    transaction_ = new TOrvIBTransaction(this);
    transaction_->SetParams(ReadCommittedParams());
}

bool TdmCidadeIBGE::TableExists()
{
    if (tableState_ >= 0)
        return tableState_ == 1;
    // If this query throws, tableState_ stays -1 and the next call asks again.
    TCmIBSQL sql(this);
    sql.SetDatabase(ClsDBDataModule->dbMain());
    sql.SetTransaction(transaction_);
    sql.SetSQL(QStringLiteral("select count(*) as N from RDB$RELATIONS where RDB$RELATION_NAME = 'CIDADE_IBGE'"));
    const bool exists = InTransaction(transaction_, [&] {
        sql.ExecQuery();
        const bool found = sql.FieldByName(QStringLiteral("N")).AsInteger() > 0;
        sql.Close();
        return found;
    });
    tableState_ = exists ? 1 : 0;
    if (!exists && !absenceLogged.exchange(true))
        cityLog.Write(kLogWarning, QStringLiteral("GetCodigoMunicipio"),
                      QStringLiteral("A tabela CIDADE_IBGE não existe neste banco: nenhuma cidade tem código de "
                                     "município."));
    return exists;
}

QString TdmCidadeIBGE::GetCodigoMunicipio(const QString &cidade, const QString &uf)
{
    // The order matters: TableExists() uses the data module without testing it.
    if (!ClsDBDataModule || !ClsDBDataModule->dbMain() || !TableExists())
        return QString();
    TCmIBSQL sql(this);
    sql.SetDatabase(ClsDBDataModule->dbMain());
    sql.SetTransaction(transaction_);
    sql.SetSQL(QStringLiteral("select * from CIDADE_IBGE where   NOME_CIDADE_LAYOUT = :NOME_CIDADE_LAYOUT and UF = :UF"));
    return InTransaction(transaction_, [&] {
        // Only the city is normalised; the state is compared as the caller wrote it.
        sql.ParamByName(QStringLiteral("NOME_CIDADE_LAYOUT")).SetAsString(CityLayoutKey(cidade));
        sql.ParamByName(QStringLiteral("UF")).SetAsString(uf);
        sql.ExecQuery();
        const QString code = sql.Eof() ? QString() : sql.FieldByName(QStringLiteral("CODIGO_MUNICIPIO")).AsString().trimmed();
        sql.Close();
        return code;
    });
}

} // namespace tarvix
