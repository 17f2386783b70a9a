/*
 * Each option travels as text between its callers and one or two rows of module "8". Reading joins
 * those rows and turns them into the value they stand for, and writing does the reverse.
 * WriteLogged compares with the stored value first and passes a real change to WriteChange, which
 * opens a transaction of its own around WriteChangeIn. WriteChangeIn writes the rows and the log
 * line in whatever transaction it is given, so both are kept or lost together.
 */
#include "registry/options/options_store.h"

#include "framework/data/orv_ib_transaction.h"
#include "framework/data/reconnect_once.h"
#include "framework/data/transaction_params.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/util/orvexception.h"
#include "registry/core/options.h"

namespace tarvix {

namespace {
const QString kModule = QStringLiteral("8");
}

TOptionsStore::TOptionsStore(TClsDBDataModule *module) : module_(module) {}

QString TOptionsStore::ReadRaw(const QString &name)
{
    const QString value = module_->GetParamFor(name, QString(), kModule);
    // A failed read comes back as a marker text. It has to be caught here, or it would be taken
    // for the option's value.
    if (value == TClsDBDataModule::ParamReadFailure())
        RaiseOrvError(QStringLiteral("Não foi possível ler a opção \"%1\" do banco de dados.").arg(name));
    return value;
}

QString TOptionsStore::Read(const QString &parameter)
{
    const QString name = parameter.toUpper();
    const QString first = ReadRaw(name);
    QString second;
    // A secret's second row matters only when the first is filled to kParamValueSize; a shorter
    // first row already holds all of it.
    if (IsSplitOption(name) || (IsSecretOption(name) && first.size() == kParamValueSize))
        second = ReadRaw(name + QLatin1Char('2'));
    return OptionValueFromStored(name, first, second);
}

bool TOptionsStore::WriteLogged(const QString &parameter, const QString &value)
{
    const QString name = parameter.toUpper();
    // The pairs are thrown away: this call is made only for its check.
    StoredOptionValues(name, value); // raises before anything is read or written
    const QString old = Read(name);
    if (old == value)
        return false;
    WriteChange(name, value, old);
    return true;
}

void TOptionsStore::WriteChange(const QString &parameter, const QString &value, const QString &before)
{
    TOrvIBTransaction transaction;
    transaction.SetDefaultDatabase(module_->dbMain());
    transaction.SetParams(ReadCommittedParams());
    transaction.SetDefaultAction(TARollback); // a refusal takes back what was written
    RunInTransactionReconnectingOnce(&transaction, [&] { WriteChangeIn(&transaction, parameter, value, before, QString()); });
    transaction.Commit();
}

void TOptionsStore::WriteChangeIn(TOrvIBTransaction *transaction, const QString &parameter, const QString &value,
                                  const QString &before, const QString &label)
{
    const QString name = parameter.toUpper();
    const QString shown = label.isEmpty() ? name : label;
    const auto pairs = StoredOptionValues(name, value, shown); // raises before anything is written
    // A value split over two rows is written row by row but logged once, as one change.
    for (const auto &[param, stored] : pairs)
        module_->WriteParamIn(transaction, param, shown, stored, QString(), kModule);
    module_->LogUserAction(transaction, QStringLiteral("Opções"), QStringLiteral("frmOpcoes"),
                           OptionChangeLogText(name, before, value), 0);
}

QString OptionChangeLogText(const QString &parameter, const QString &oldValue, const QString &newValue)
{
    if (IsSecretOption(parameter))
        return QStringLiteral("Parametro: \"%1\" alterado (senha).").arg(parameter);
    return QStringLiteral("Parametro: \"%1\" alterado de \"%2\" para \"%3\".").arg(parameter, oldValue, newValue);
}

QString ForceHttpsScheme(const QString &address)
{
    if (address.startsWith(QLatin1String("http://"), Qt::CaseInsensitive))
        return QStringLiteral("https://") + address.mid(7);
    return address;
}

QString SecondCopyLink(const QString &portalAddress)
{
    return ForceHttpsScheme(portalAddress) + QStringLiteral("/tvx_2via.php");
}

} // namespace tarvix
