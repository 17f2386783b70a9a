/*
 * Reads and stores export settings through the shared ClsDBDataModule, under one module number and
 * an empty user. Plain and logged saves both compare with the stored value first, so an unchanged
 * answer causes no write. The logged save puts the value and its log row in a transaction of its
 * own. The saving functions let errors pass; the two wrappers that take a callback turn them into
 * message boxes, one that informs and one that asks whether to go on.
 */
#include "payroll/writers/parametros_exportacao.h"

#include "framework/data/orv_ib_transaction.h"
#include "framework/data/reconnect_once.h"
#include "framework/data/transaction_params.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/ui/orvmessage.h"
#include "platform/core/exceptions.h"

namespace tarvix {

namespace {

const QString kModulo = QStringLiteral("8");

} // namespace

QString LerParametroExportacao(const QString &nome)
{
    if (!ClsDBDataModule)
        return QString();
    const QString valor = ClsDBDataModule->GetParamFor(nome, QString(), kModulo);
    // A failed read must not reach a file or a folder name as a character of its own.
    return valor == TClsDBDataModule::ParamReadFailure() ? QString() : valor;
}

void GravarParametroExportacao(const QString &nome, const QString &valor, const QString &rotulo)
{
    // What is stored already is not written again (nor its failure told again).
    if (ClsDBDataModule && LerParametroExportacao(nome) != valor)
        ClsDBDataModule->StoreTypedParamFor(nome, rotulo.isEmpty() ? nome : rotulo, valor, QString(), kModulo);
}

QString TextoParametroAlterado(const QString &nome, const QString &anterior, const QString &valor)
{
    // The three-argument arg() fills the places in one pass, so a stored value that itself holds
    // "%2" is logged as it is.
    return QStringLiteral("Parametro: \"%1\" alterado de \"%2\" para \"%3\".").arg(nome, anterior, valor);
}

void GravarParametroAlterado(const QString &nome, const QString &valor, const QString &rotulo)
{
    if (!ClsDBDataModule)
        return;
    // Read before the write, since the log text needs the value being replaced.
    const QString anterior = ClsDBDataModule->GetParamFor(nome, QString(), kModulo);
    if (anterior == valor)
        return;
    // The value and its log row in one transaction: both stored, or neither.
    TOrvIBTransaction transaction;
    transaction.SetDefaultDatabase(ClsDBDataModule->dbMain());
    transaction.SetParams(ReadCommittedParams());
    transaction.SetDefaultAction(TARollback);
    RunInTransactionReconnectingOnce(&transaction, [&] {
        ClsDBDataModule->WriteParamIn(&transaction, nome, rotulo.isEmpty() ? nome : rotulo, valor, QString(), kModulo);
        ClsDBDataModule->LogUserAction(&transaction, QStringLiteral("Opções"), QStringLiteral("frmExportarApontamento"),
                                       TextoParametroAlterado(nome, anterior, valor), 0);
    });
    // An exception that leaves the call above skips this line, so a refused log row also keeps the
    // value from being committed.
    transaction.Commit();
}

void GravarParametrosAvisando(const std::function<void()> &gravar)
{
    // Catches the Exception family alone; another std::exception goes on to the caller.
    try {
        gravar();
    } catch (const Exception &e) {
        ShowMessageBox(QStringLiteral("Atenção!"), e.Message(), BoxIcon::Error);
    }
}

bool ContinuarGravando(const std::function<void()> &gravar)
{
    try {
        gravar();
        return true;
    } catch (const Exception &e) {
        return ShowMessageBox(QStringLiteral("Atenção!"),
                              e.Message() + QStringLiteral("\n\nDeseja continuar a exportação sem guardar esta "
                                                          "resposta para as próximas?"),
                              BoxIcon::Error, BoxButtons::YesNo, 2) == BoxResult::Yes;
    }
}

} // namespace tarvix
