/*
 * Finds the client that a read company belongs to by comparing the key its source provides; when
 * several clients fit, the first in list order wins.
 */
#include "payroll/employees/import/sefip_clientes.h"

#include "framework/util/datecurrency.h"

namespace tarvix {

namespace {

int PorCodigo(const std::vector<TClienteSefip> &clientes, const QString &codigo)
{
    for (size_t i = 0; i < clientes.size(); ++i)
        if (clientes[i].CODIGO == codigo)
            return int(i);
    return -1;
}

} // namespace

bool ContemDocumento(const QString &inscricao, const QString &ci)
{
    const QString digitosCI = SomenteDigitos(ci);
    // Without the minimum length an empty CI would match any inscription, since every text
    // contains the empty one.
    return digitosCI.size() > 3 && SomenteDigitos(inscricao).contains(digitosCI);
}

int LocalizarClienteSefip(const TSefipEmpresa &empresa, const std::vector<TClienteSefip> &clientes, bool dominio)
{
    switch (empresa.Origem) {
    case soSefip: {
        const QString documento = SomenteDigitos(empresa.Inscricao);
        for (size_t i = 0; i < clientes.size(); ++i) {
            // An empty document is not compared, or it would equal every client that has no
            // CNPJ_CPF digits.
            if ((!documento.isEmpty() && SomenteDigitos(clientes[i].CNPJ_CPF) == documento) ||
                ContemDocumento(empresa.Inscricao, clientes[i].CI))
                return int(i);
        }
        return -1;
    }
    case soDimep: {
        bool ok = false;
        const qlonglong numero = empresa.Inscricao.trimmed().toLongLong(&ok);
        if (!ok || numero <= 0)
            return -1;
        // The shortest form is tried first: 12 looks for 12, 012, 0012 and then 00012, while a
        // number of more than five digits is not looked up.
        for (QString codigo = QString::number(numero); codigo.size() <= 5; codigo.prepend(QLatin1Char('0'))) {
            const int index = PorCodigo(clientes, codigo);
            if (index >= 0)
                return index;
        }
        return -1;
    }
    case soAlterdata:
        return PorCodigo(clientes, empresa.Inscricao);
    case soDominio:
        return dominio ? PorCodigo(clientes, empresa.Inscricao) : -1;
    default:
        return -1;
    }
}

} // namespace tarvix
