/*
 * Checks and prepares one employee record before it is saved, and words the label for its origin.
 * ValidarFuncionario runs the field rules and gathers their messages; an empty list means the
 * record passes. The two uniqueness rules reach the stored rows only through the `existe`
 * callback. They search with the client and category found in the record, so PrepararFuncionario
 * has to fill those in first if the search is to test what will be stored. Nothing is kept between
 * calls.
 */
#include "payroll/employees/funcionarios.h"

#include <QVariantList>

#include "registry/core/dm_tarvix.h"

namespace tarvix {

QString ValidarMatriculaFuncionario(const TDadosFuncionario &novo, bool inserindo, const TDadosFuncionario &anterior,
                                    const TExisteRegistro &existe)
{
    const QString matricula = novo.MATRICULA.trimmed();
    if (matricula.isEmpty())
        return QStringLiteral("< FUNCIONÁRIO > - Falta informar a matricula!");
    // The category is part of the key: one client may have number 12 in two categories, and moving
    // a record to another category runs the search again though the number stays. Both numbers are
    // compared trimmed, so "12 " against an earlier "12" counts as unchanged.
    if ((inserindo || matricula != anterior.MATRICULA.trimmed() || novo.CATEGORIA_TRAB != anterior.CATEGORIA_TRAB) &&
        existe({QStringLiteral("CLIENTEID"), QStringLiteral("MATRICULA"), QStringLiteral("CATEGORIA_TRAB")},
               {novo.CLIENTEID, matricula, novo.CATEGORIA_TRAB}))
        return QStringLiteral("< FUNCIONARIO > - Esta matricula já existe!");
    return {};
}

QString ValidarPisFuncionario(const TDadosFuncionario &novo, bool inserindo, const TDadosFuncionario &anterior,
                              const TExisteRegistro &existe)
{
    if (novo.PIS_PASEP.trimmed().isEmpty())
        return QStringLiteral("< FUNCIONÁRIO > - Falta informar a PIS/PASEP!");
    // The category is not part of this key, so a PIS already used under another category of the
    // same client is refused too.
    if ((inserindo || novo.PIS_PASEP != anterior.PIS_PASEP) &&
        existe({QStringLiteral("CLIENTEID"), QStringLiteral("PIS_PASEP")}, {novo.CLIENTEID, novo.PIS_PASEP}))
        return QStringLiteral("< FUNCIONARIO > - Este PIS/PASEP já existe!");
    return {};
}

QString ValidarObrigatorioFuncionario(const QString &campo, const QString &valor)
{
    if (!valor.trimmed().isEmpty())
        return {};
    if (campo == u"NOME")
        return QStringLiteral("< FUNCIONÁRIO > - Falta informar a nome!");
    if (campo == u"NUMERO_CTPS")
        return QStringLiteral("< FUNCIONÁRIO > - Falta informar o número CTPS!");
    if (campo == u"SERIE_CTPS")
        return QStringLiteral("< FUNCIONÁRIO > - Falta informar a série da CTPS!");
    // An empty value under any other field name passes.
    return {};
}

QStringList ValidarFuncionario(const TDadosFuncionario &novo, bool inserindo, const TDadosFuncionario &anterior,
                               const TExisteRegistro &existe)
{
    QStringList errors;
    // The list is built in full before the loop starts, so a failed rule does not stop the later
    // ones and the caller gets all the messages at once.
    for (const QString &message : {ValidarMatriculaFuncionario(novo, inserindo, anterior, existe),
                                   ValidarObrigatorioFuncionario(QStringLiteral("NOME"), novo.NOME),
                                   ValidarObrigatorioFuncionario(QStringLiteral("NUMERO_CTPS"), novo.NUMERO_CTPS),
                                   ValidarObrigatorioFuncionario(QStringLiteral("SERIE_CTPS"), novo.SERIE_CTPS),
                                   ValidarPisFuncionario(novo, inserindo, anterior, existe)})
        if (!message.isEmpty())
            errors << message;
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
    // 15/03/2024 gives "03/2024."; an invalid date gives an empty text, and the label then ends in
    // the full stop alone.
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
