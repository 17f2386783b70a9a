#include "importers/clientonly/client_values.h"

#include "framework/util/orvutils.h"

namespace tarvix {

void Coluna(TClienteOrigem &cliente, const QString &nome, const QString &valor)
{
    if (nome == QLatin1String("NOME"))
        cliente.NOME = valor;
    else if (nome == QLatin1String("CODIGO"))
        cliente.CODIGO = valor;
    else
        cliente.Colunas.append({nome, valor});
}

QString LarguraCnpjCpf(const QString &digitos)
{
    if (digitos.size() >= 14)
        return digitos;
    return digitos.rightJustified(digitos.size() > 11 ? 14 : 11, QLatin1Char('0'));
}

QString FormataCEP(const QString &texto)
{
    const QString digits = OnlyDigits(texto).rightJustified(8, QLatin1Char('0'));
    return digits.left(5) + QLatin1Char('-') + digits.mid(5, 3);
}

QString InteiroSemZeros(const QString &digitos)
{
    bool ok = false;
    const qlonglong value = digitos.toLongLong(&ok);
    return QString::number(ok ? value : 0);
}

void SeparaTelefone(const QString &texto, QString &ddd, QString &numero)
{
    const QString digits = OnlyDigits(texto);
    if (digits.size() < 10) {
        ddd.clear();
        numero = digits;
        return;
    }
    ddd = InteiroSemZeros(digits.left(2));
    numero = digits.mid(2);
}

void SeparaTelefoneOitoDigitos(const QString &texto, QString &ddd, QString &numero)
{
    const QString digits = OnlyDigits(texto);
    if (digits.size() < 9) {
        ddd.clear();
        numero = digits;
        return;
    }
    numero = digits.right(8);
    ddd = InteiroSemZeros(digits.left(digits.size() - 8));
}

} // namespace tarvix
