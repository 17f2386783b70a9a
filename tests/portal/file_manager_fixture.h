#pragma once
// The file windows over a real office database, the registry's two modules, a fake portal on
// loopback (the office options point at it) and a recording upload queue.

#include <functional>

#include <QFile>

#include "forms/core/form.h"
#include "framework/data/cm_sql_globals.h"
#include "portal/files/file_store.h"
#include "portal/files/file_upload_panel.h"
#include "portal/files/portal_file_deleter.h"
#include "registry/options/options_store.h"
#include "support/fake_portal.h"
#include "support/recording_queue.h"
#include "tests/registry/support/registry_modules_fixture.h"

namespace tarvix::test {

class FileManagerTest : public RegistryModulesTest {
protected:
    void SetUp() override
    {
        RegistryModulesTest::SetUp();
        // Fixture rows take small IDs; the program's own rows come from the generators.
        for (const char *generator : {"GEN_CATEGORIA_ID", "GEN_ANEXO_ID", "GEN_ARQUIVO_ID", "GEN_ARQUIVO_EMP_ID"})
            Exec(QStringLiteral("alter sequence %1 restart with 1000").arg(QLatin1String(generator)));
        TOptionsStore store(module_);
        store.WriteLogged("CHAVE_EXP", portal_.BaseUrl());
        store.WriteLogged("SENHA_EXP", portal_.Password);
        module_->CmSQLGlobals()->SetIsSupervisor(true);
        userId_ = module_->CmSQLGlobals()->UsuarioID();
        queue_.acceptFiles = true;
        SetCurrentUploadQueue(&queue_);
        InstallPortalFileDeleter();
        SetFileWindowsBackgroundWork(false);
        SetDesktopOpener([this](const QString &path) {
            opened_ << path;
            return true;
        });
    }
    void TearDown() override
    {
        SetModalShownHook({});
        SetDesktopOpener({});
        SetFileWindowsBackgroundWork(true);
        SetCurrentUploadQueue(nullptr);
        RegistryModulesTest::TearDown();
    }

    // Answers every modal window with the handler while the test runs.
    void OnModal(std::function<void(TForm *)> handler) { SetModalShownHook(std::move(handler)); }

    QString WriteFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir_.Path() + QLatin1Char('/') + name;
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }
    int Count(const QString &table, const QString &where = QStringLiteral("1 = 1"))
    {
        return Scalar(QStringLiteral("select count(*) from %1 where %2").arg(table, where)).toInt();
    }
    // A client with one active portal user who may use the file area.
    void AddClientWithUser(int clientId, const QString &code, int userId)
    {
        Exec({QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME, IMPORTAR_DADOS) values (%1, '%2', 'Cliente %2', "
                             "'1')")
                  .arg(clientId)
                  .arg(code),
              QStringLiteral("insert into TARVIX_USUARIO (ID, CLIENTEID, USUARIO, EMAIL, TUDO) values (%1, %2, 'u%1', "
                             "'u%1@cliente.com', 'S')")
                  .arg(userId)
                  .arg(clientId),
              QStringLiteral("insert into TARVIX_USUARIO_ROTINA (TARVIX_USUARIOID, TARVIX_ROTINAID, STATUS) values "
                             "(%1, 2, 1)")
                  .arg(userId)});
    }

    FakePortal portal_;
    RecordingQueue queue_;
    QStringList opened_;
    int userId_ = 0;
};

} // namespace tarvix::test
