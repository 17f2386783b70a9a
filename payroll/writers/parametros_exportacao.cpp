#include "payroll/writers/parametros_exportacao.h"

#include "framework/dbmodule/cm_db_data_module.h"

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

void GravarParametroExportacao(const QString &nome, const QString &valor)
{
    if (ClsDBDataModule)
        ClsDBDataModule->SetParamFor(nome, valor, QString(), kModulo);
}

QString TextoParametroAlterado(const QString &nome, const QString &anterior, const QString &valor)
{
    return QStringLiteral("Parametro: \"%1\" alterado de \"%2\" para \"%3\".").arg(nome, anterior, valor);
}

void GravarParametroAlterado(const QString &nome, const QString &valor)
{
    if (!ClsDBDataModule)
        return;
    const QString anterior = ClsDBDataModule->GetParamFor(nome, QString(), kModulo);
    if (anterior == valor)
        return;
    ClsDBDataModule->SetParamFor(nome, valor, QString(), kModulo);
    ClsDBDataModule->LogUserAction(nullptr, QStringLiteral("Opções"), QStringLiteral("frmExportarApontamento"),
                                   TextoParametroAlterado(nome, anterior, valor), 0);
}

} // namespace tarvix
