#include "payroll/employees/funcionarios.h"

#include <QVariantList>

#include "registry/core/dm_tarvix.h"

namespace tarvix {

QStringList ValidarFuncionario(const TDadosFuncionario &novo, bool inserindo, const TDadosFuncionario &anterior,
                               const TExisteRegistro &existe)
{
    QStringList errors;
    const QString matricula = novo.MATRICULA.trimmed();
    if (matricula.isEmpty())
        errors << QStringLiteral("< FUNCIONÁRIO > - Falta informar a matricula!");
    else if ((inserindo || matricula != anterior.MATRICULA.trimmed() || novo.CATEGORIA_TRAB != anterior.CATEGORIA_TRAB) &&
             existe({QStringLiteral("CLIENTEID"), QStringLiteral("MATRICULA"), QStringLiteral("CATEGORIA_TRAB")},
                    {novo.CLIENTEID, matricula, novo.CATEGORIA_TRAB}))
        errors << QStringLiteral("< FUNCIONARIO > - Esta matricula já existe!");
    if (novo.NOME.trimmed().isEmpty())
        errors << QStringLiteral("< FUNCIONÁRIO > - Falta informar a nome!");
    if (novo.NUMERO_CTPS.trimmed().isEmpty())
        errors << QStringLiteral("< FUNCIONÁRIO > - Falta informar o número CTPS!");
    if (novo.SERIE_CTPS.trimmed().isEmpty())
        errors << QStringLiteral("< FUNCIONÁRIO > - Falta informar a série da CTPS!");
    const QString pis = novo.PIS_PASEP.trimmed();
    if (pis.isEmpty())
        errors << QStringLiteral("< FUNCIONÁRIO > - Falta informar a PIS/PASEP!");
    else if ((inserindo || novo.PIS_PASEP != anterior.PIS_PASEP) &&
             existe({QStringLiteral("CLIENTEID"), QStringLiteral("PIS_PASEP")}, {novo.CLIENTEID, novo.PIS_PASEP}))
        errors << QStringLiteral("< FUNCIONARIO > - Este PIS/PASEP já existe!");
    return errors;
}

void PrepararFuncionario(TDadosFuncionario &dados, int clienteId, const QString &categoriaAnterior,
                         const QString &grupo)
{
    dados.CLIENTEID = clienteId;
    dados.CATEGORIA_TRAB = TdmTarvix::GroupToWorkerCategory(categoriaAnterior, grupo);
    dados.MATRICULA = dados.MATRICULA.trimmed();
}

QString RotuloOrigem(const QString &origem, const QDate &atualizacao)
{
    const QString comp = atualizacao.toString(QStringLiteral("MM/yyyy")) + QLatin1Char('.');
    if (origem == u"I")
        return QStringLiteral("Funcionário importado através do arquivo 'SEFIP.RE' com competência de: ") + comp;
    if (origem == u"D")
        return QStringLiteral("Funcionário digitado. Tecle F6 para verificar detalhes.");
    if (origem == u"M")
        return QStringLiteral("Funcionário importado através do arquivo 'PONTO ELETRONICO DIMEP' com competência de: ") +
               comp;
    if (origem == u"A")
        return QStringLiteral(
                   "Funcionário importado através do arquivo 'PONTO ELETRONICO ALTERDATA' com competência de: ") +
               comp;
    return {};
}

} // namespace tarvix
