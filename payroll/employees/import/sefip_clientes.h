#pragma once
// Which client a company read by the employee file reader belongs to, by the company's source:
// SEFIP by document (the CNPJ/CPF, or the CI found inside the inscription), the DIMEP clock by
// its numeric code with leading-zero variants, Alterdata and Domínio by CODIGO.

#include <QString>
#include <vector>

#include "payroll/employees/import/sefip.h"

namespace tarvix {

struct TClienteSefip {
    int ID = 0;
    QString CODIGO, NOME, TIPOPESSOA, CNPJ_CPF, CI, IMPORTAR_DADOS, APONTAMENTO_UTILIZA;
    bool Desativado = false;
};

// The index of the first matching client, or -1. Domínio companies match only with `dominio`.
int LocalizarClienteSefip(const TSefipEmpresa &empresa, const std::vector<TClienteSefip> &clientes, bool dominio);

// Whether the digits of `ci` (more than 3 of them) occur inside the digits of `inscricao`.
bool ContemDocumento(const QString &inscricao, const QString &ci);

} // namespace tarvix
