/*
 * Fills a client row column by column and normalises numbers and telephones for the mappings of
 * several sources.
 */
#include "importers/clientonly/client_values.h"

#include "framework/util/orvutils.h"

namespace tarvix {

void Coluna(TClienteOrigem &cliente, const QString &nome, const QString &valor)
{
    if (nome == QLatin1String("NOME"))
        cliente.NOME = valor;
    else if (nome == QLatin1String("CODIGO"))
        cliente.CODIGO = valor;
    else {
        if (cliente.Colunas.isEmpty())
            cliente.Colunas.reserve(ClienteColunasImportaveis().size()); // grown once, not column by column
        cliente.Colunas.append({nome, valor});
    }
}

// Empty, non-numeric and overflowing texts fail the conversion and give "0"; "007" gives "7".
QString InteiroSemZeros(const QString &digitos)
{
    bool ok = false;
    const qlonglong value = digitos.toLongLong(&ok);
    return QString::number(ok ? value : 0);
}

void SeparaTelefoneDDD(const QString &texto, QString &ddd, QString &numero)
{
    const QString digits = OnlyDigits(texto);
    if (digits.size() < 10) {
        ddd.clear();
        numero = digits;
        return;
    }
    // "(11) 3333-4444" gives DDD "11" and number "33334444".
    ddd = InteiroSemZeros(digits.left(2));
    numero = digits.mid(2);
}

} // namespace tarvix
