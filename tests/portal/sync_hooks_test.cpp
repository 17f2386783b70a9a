// The synchronisation as the program starts it: the main window's first-show hook and the
// seam the e-Protocol search uses, both reading the office options of the main data module.

#include <gtest/gtest.h>

#include <QTest>

#include "portal/sync/portal_sync_hooks.h"
#include "registry/core/portal_sync_seam.h"
#include "registry/support/registry_modules_fixture.h"
#include "forms/menu/main_window_hooks.h"
#include "support/fake_portal_sync.h"

namespace tarvix::test {
namespace {

class SyncHooksTest : public RegistryModulesTest {
protected:
    FakePortal portal_;
    FakePortalSync sync_{portal_};
};

TEST_F(SyncHooksTest, SearchSeamAndFirstShowStartTheSignatureRun)
{
    Store(QStringLiteral("CHAVE_EXP"), portal_.BaseUrl());
    Store(QStringLiteral("SENHA_EXP"), portal_.Password);
    Exec({QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME) values (10, 'C10', 'Padaria')"),
          QStringLiteral("insert into PROTOCOLO (ID, MESREFERENCIA, ANOREFERENCIA, CLIENTEID) values (500, 3, 2024, 10)")});
    HttpReply hung = FakePortalSync::Gz("UPDATE PROTOCOLO SET ASSINADO = '1' WHERE ID = 500;\n/* <--%FIM%--> */\n");
    hung.Hang = true;
    sync_.SetProtocolReply(hung);
    RegisterPortalSyncHooks();

    TPortalSyncSeam &seam = PortalSyncSeam();
    ASSERT_TRUE(seam.IniciarSincronizacaoProtocolos(3, true));
    EXPECT_TRUE(seam.SincronizandoProtocolos());
    EXPECT_TRUE(MainWindowHooks().SincronizandoProtocolos()); // the main window refuses to close
    EXPECT_FALSE(seam.IniciarSincronizacaoProtocolos(3, true));
    EXPECT_GE(seam.TickCount(), seam.InicioSincronizacaoProtocolos());
    ASSERT_TRUE(QTest::qWaitFor([this] { return portal_.Server().HungCount() > 0; }, 30000));
    portal_.Server().ReleaseHung();
    ASSERT_TRUE(QTest::qWaitFor([&seam] { return !seam.SincronizandoProtocolos(); }, 30000));
    ASSERT_EQ(portal_.RequestCount(), 1);
    EXPECT_EQ(portal_.Requests()[0].Query, "periodo=3");
    EXPECT_EQ(Scalar(QStringLiteral("select ASSINADO from PROTOCOLO where ID = 500")).toString(), QStringLiteral("1"));

    // The main window's first show: unforced, and the stamp is fresh, so nothing is downloaded.
    MainWindowHooks().StartProtocolSignatureCheck(TBackgroundOptions{});
    ASSERT_TRUE(QTest::qWaitFor([&seam] { return !seam.SincronizandoProtocolos(); }, 30000));
    EXPECT_EQ(portal_.RequestCount(), 1);
}

} // namespace
} // namespace tarvix::test
