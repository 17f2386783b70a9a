#pragma once
// An empty office database with every schema script run: where each benchmark starts.
#include <QString>

#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/schema/orv_db_version.h"
#include "platform/fb/fb_attachment.h"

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

} // namespace tarvix::bench
