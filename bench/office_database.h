#pragma once
// An empty office database with every schema script run: where each benchmark starts.
#include <QList>
#include <QString>

#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/schema/orv_db_version.h"
#include "platform/fb/fb_attachment.h"
#include "platform/fb/fb_statement.h"
#include "platform/fb/fb_transaction.h"

namespace tarvix::bench {

inline void CreateOfficeDatabase(const QString &path, int pageSize = 8192)
{
    {
        FbAttachment attachment;
        attachment.CreateDatabase(path, QStringLiteral("SYSDBA"), QStringLiteral("masterkey"), pageSize);
    }
    auto *version = TClsDataModule::CreateModule<TOrvDBVersionTarvix>(nullptr, true);
    version->SetCredentials(QStringLiteral("SYSDBA"), QStringLiteral("masterkey"));
    version->RunAllScripts(path);
    version->Free();
}

// A benchmark office's client: its CLIENTE row, a client tax for each of the taxes given and one
// portal user, written with statements prepared once on the transaction.
class ClientInserts {
public:
    explicit ClientInserts(FbTransaction *tr) : client_(tr), tax_(tr), user_(tr)
    {
        client_.Prepare(QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME, CNPJ_CPF, UF, CIDADE, IMPORTAR_DADOS) "
                                       "values (?, ?, ?, ?, 'SP', 'São Paulo', '1')"));
        tax_.Prepare(QStringLiteral("insert into CLIENTE_IMPOSTO (CLIENTEID, IMPOSTOID) values (?, ?)"));
        user_.Prepare(QStringLiteral("insert into TARVIX_USUARIO (ID, CLIENTEID, USUARIO, EMAIL, TUDO, DESATIVADO) "
                                     "values (?, ?, ?, ?, 'S', 'F')"));
    }
    void Add(int c, const QString &name, const QList<int> &taxIds)
    {
        client_.SetInt64(0, c);
        client_.SetString(1, QStringLiteral("%1").arg(c, 6, 10, QLatin1Char('0')));
        client_.SetString(2, name);
        client_.SetString(3, QStringLiteral("%1").arg(qint64(c) * 7919, 14, 10, QLatin1Char('0')));
        client_.Execute();
        for (int t : taxIds) {
            tax_.SetInt64(0, c);
            tax_.SetInt64(1, t);
            tax_.Execute();
        }
        user_.SetInt64(0, c);
        user_.SetInt64(1, c);
        user_.SetString(2, QStringLiteral("u%1").arg(c));
        user_.SetString(3, QStringLiteral("u%1@empresa.com.br").arg(c));
        user_.Execute();
    }

private:
    FbStatement client_, tax_, user_;
};

} // namespace tarvix::bench
