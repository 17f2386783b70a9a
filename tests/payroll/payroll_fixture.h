#pragma once
// The registry's modules over an office database with two ZO Zerure clients (ids 12 and 13,
// codes 00000012 and 00000013, started January 2024), employees 33 and 34 of client 12 and a
// loopback portal.

#include <QDate>
#include <QString>

#include "registry/core/options.h"
#include "registry/support/registry_modules_fixture.h"
#include "support/local_http_server.h"

namespace tarvix::test {

class PayrollTest : public RegistryModulesTest {
protected:
    void SetUp() override
    {
        RegistryModulesTest::SetUp();
        Exec(QStringList{
            "insert into CLIENTE (ID, CODIGO, NOME, APONTAMENTO_UTILIZA, APONTAMENTO_INICIO, APONTAMENTO_DIA_LIMITE) "
            "values (12, '00000012', 'PADARIA BOA VISTA', 'S', '2024-01-01', 10)",
            "insert into CLIENTE (ID, CODIGO, NOME, APONTAMENTO_UTILIZA, APONTAMENTO_INICIO, APONTAMENTO_DIA_LIMITE) "
            "values (13, '00000013', 'OFICINA SOL', 'S', '2024-01-01', 35)",
            "insert into FUNCIONARIO (ID, CLIENTEID, MATRICULA, NOME) values (33, 12, '15', 'ANA')",
            "insert into FUNCIONARIO (ID, CLIENTEID, MATRICULA, NOME) values (34, 12, '16', 'BRUNO')",
        });
        option_.Exportacao.CHAVE_EXP = QString::fromLatin1(portal_.BaseUrl());
        option_.Exportacao.SENHA_EXP = QStringLiteral("segredo");
    }

    static QDate Marco() { return QDate(2024, 3, 1); }

    LocalHttpServer portal_;
    TOption option_;
};

} // namespace tarvix::test
