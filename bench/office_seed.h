#pragma once
// The benchmark offices' common start: an attachment as the engine's administrator, the office
// user ADMIN, the month's taxes and the register's clients, and the program's data module
// working as ADMIN in the taxes' module.
#include <functional>
#include <memory>

#include <QDir>
#include <QList>
#include <QString>

#include "bench/office_database.h"
#include "framework/config/orv_config.h"
#include "framework/data/cm_sql_globals.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/system/orv_system.h"
#include "platform/fb/fb_attachment.h"
#include "platform/fb/fb_statement.h"
#include "platform/fb/fb_transaction.h"

namespace tarvix::bench {

inline std::unique_ptr<FbAttachment> AttachOffice(const QString &path)
{
    auto a = std::make_unique<FbAttachment>();
    a->Connect(path, {QStringLiteral("user_name=SYSDBA"), QStringLiteral("password=masterkey")});
    return a;
}

inline void ExecSql(FbTransaction &tr, const QString &sql)
{
    FbStatement st(&tr);
    st.Prepare(sql);
    st.Execute();
}

// The ID of the office user ADMIN, whom the benchmarks work as.
inline int AdminUserId(const QString &path)
{
    const std::unique_ptr<FbAttachment> a = AttachOffice(path);
    FbTransaction tr(a.get());
    tr.Start();
    FbStatement st(&tr);
    st.Prepare(QStringLiteral("select ID from USUARIO where upper(USUARIO) = 'ADMIN'"));
    st.Execute();
    st.Fetch();
    const int id = int(st.AsInt64(0));
    st.Close();
    tr.Commit();
    return id;
}

// Clients 1..`clients` (a name in upper case, as the register stores it, and one portal user
// each), the first `taxed` of them with the month's first ten taxes (by ID); `eachTaxed` runs
// after each taxed client on the same transaction. Returns those taxes.
inline QList<int> SeedClients(FbTransaction &tr, int month, int clients, int taxed,
                              const std::function<void(int client, const QList<int> &taxIds)> &eachTaxed = {})
{
    QList<int> taxIds;
    {
        FbStatement st(&tr);
        st.Prepare(QStringLiteral("select first 10 ID from IMPOSTO where MES%1 = '1' order by ID").arg(month));
        st.Execute();
        while (st.Fetch())
            taxIds << int(st.AsInt64(0));
    }
    ClientInserts inserts(&tr);
    for (int c = 1; c <= clients; ++c) {
        const bool hasTaxes = c <= taxed;
        inserts.Add(c, QStringLiteral("EMPRESA %1 COMÉRCIO E SERVIÇOS LTDA").arg(c), hasTaxes ? taxIds : QList<int>{});
        if (hasTaxes && eachTaxed)
            eachTaxed(c, taxIds);
    }
    return taxIds;
}

// The program's data module on `path`, working as ADMIN (`admin`) in the taxes' module; its
// configuration lives in `folder`. Freed by the caller.
inline TClsDBDataModule *OfficeModule(const QString &folder, const QString &path, int admin)
{
    TOrvSystem::SetProgramFilePathForTesting(QDir(folder).filePath(QStringLiteral("TarvixCore")));
    TOrvConfigSingleton::Reset();
    TOrvConfigSingleton::RegisterConfigClass<TOrvConfigTarvix>();
    TOrvConfigTarvixSingleton::GetInstance()->GetAdminPassword()->SetValue(QStringLiteral("masterkey"));
    TOrvConfigTarvixSingleton::GetInstance()->GetDatabaseName()->SetValue(path);
    auto *module = TClsDataModule::Create<TClsDBDataModule>(nullptr);
    TCmSQLGlobals *g = module->CmSQLGlobals();
    g->SetUsuario(QStringLiteral("ADMIN"));
    g->SetUsuarioID(admin);
    g->SetModuloID(8);
    g->SetModulo(QStringLiteral("8"));
    return module;
}

} // namespace tarvix::bench
