#pragma once
// The program before its main menu on the server's office, as OfficeMenuTest has it on an embedded
// one: ADMIN a supervisor in module 8, the feature libraries started, the main menu made and shown.

#include <memory>

#include <QObject>
#include <QString>

#include "forms/core/form.h"
#include "framework/data/cm_sql_globals.h"
#include "framework/data/orv_ib_database.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "startup/app/orv_app_data_module.h"
#include "startup/app/orv_globals.h"
#include "startup/mainwindow/main_menu.h"
#include "startup/server/server_fixture.h"
#include "startup/support/office_menu_fixture.h"

namespace tarvix::test {

class FirebirdServerMenuTest : public FirebirdServerTest {
protected:
    // ADMIN logged in on this test's office (seeded by then), a supervisor in module 8.
    void LogInOnServer()
    {
        TOrvIBDatabase *db = ClsDBDataModule->dbMain();
        db->SetDatabaseName(dbName_);
        db->Open();
        TCmSQLGlobals *ctx = ClsDBDataModule->CmSQLGlobals();
        ctx->SetUsuarioID(1);
        ctx->SetUsuario(QStringLiteral("ADMIN"));
        ctx->SetModuloID(8);
        ctx->SetModulo(QStringLiteral("8"));
        ctx->SetIsSupervisor(true);
    }
    // The feature libraries started and the main menu shown, once logged in.
    void ShowMainMenu()
    {
        AppDataModuleInstance();
        modules_ = StartFeatureLibraries();
        window_ = CreateForm<TfrmMainMenu>(nullptr);
        MainWindowReference() = window_;
        window_->Show();
    }
    // Both, with authorisation groups in use.
    void ShowMainMenuOnServer()
    {
        LogInOnServer();
        ClsDBDataModule->SetParamFor(QStringLiteral("USA_GRUPO_AUT"), QStringLiteral("T"), QString(),
                                     QStringLiteral("8"));
        ShowMainMenu();
        window_->AjustarMenuGrupoAutorizacao();
    }
    void TearDown() override
    {
        if (window_)
            FreeForm(window_);
        window_ = nullptr;
        modules_.reset();
        ResetAppDataModuleInstance();
        FirebirdServerTest::TearDown();
    }

    std::unique_ptr<QObject> modules_;
    TfrmMainMenu *window_ = nullptr;
};

} // namespace tarvix::test
