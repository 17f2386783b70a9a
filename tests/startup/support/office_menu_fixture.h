#pragma once
// The program as it stands before its main menu: the office database open as ADMIN in module
// 8, every feature library's windows registered and the start-up module steps run; then the
// main menu, created and shown. And the walk over a menu's items.

#include <functional>
#include <memory>

#include <QAction>
#include <QCoreApplication>
#include <QList>
#include <QMenu>
#include <QMenuBar>
#include <QPair>
#include <QString>
#include <QStringList>

#include "controls/labels/cm_modal.h"
#include "forms/core/form.h"
#include "framework/data/cm_sql_globals.h"
#include "framework/data/orv_ib_database.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/system/worker_threads.h"
#include "importers/importers_windows.h"
#include "payroll/payroll_windows.h"
#include "portal/portal_windows.h"
#include "registry/registry_windows.h"
#include "startup/app/orv_globals.h"
#include "startup/app/tarvix_core.h"
#include "startup/core/startup_db_fixture.h"
#include "startup/mainwindow/main_menu.h"
#include "taxes/taxes_windows.h"

namespace tarvix::test {

// What the program's start does before the main window: every feature library registers its
// windows, then the shared data modules are made (owned by the returned object).
inline std::unique_ptr<QObject> StartFeatureLibraries()
{
    RegisterRegistryWindows();
    RegisterTaxesWindows();
    RegisterPortalWindows();
    RegisterImportersWindows();
    RegisterPayrollWindows();
    auto modules = std::make_unique<QObject>();
    for (const TStartupStep &step : StartupModuleSteps())
        step(modules.get());
    return modules;
}

class OfficeMenuTest : public StartupDbTest {
protected:
    // `supervisor`: whether ADMIN logs in as a supervisor.
    explicit OfficeMenuTest(bool supervisor = true) : supervisor_(supervisor) {}

    void SetUp() override
    {
        StartupDbTest::SetUp();
        ClsDBDataModule->dbMain()->SetDatabaseName(dbPath_);
        ClsDBDataModule->dbMain()->Open();
        TCmSQLGlobals *ctx = ClsDBDataModule->CmSQLGlobals();
        ctx->SetUsuarioID(1);
        ctx->SetUsuario(QStringLiteral("ADMIN"));
        ctx->SetModuloID(8);
        if (supervisor_)
            ctx->SetIsSupervisor(true);
        modules_ = StartFeatureLibraries();
    }
    void TearDown() override
    {
        // As the program's end: the main window's background work (a synchronisation its timer
        // started) stops before the window, the modules and the connection it uses are freed, so
        // it never runs on into the next case's office.
        EXPECT_EQ(StopWorkerThreads(20000).join(QLatin1Char(' ')).toStdString(), "");
        FreeForm(window_);
        window_ = nullptr;
        modules_.reset();
        StartupDbTest::TearDown();
    }

    void ShowMainMenu()
    {
        window_ = CreateForm<TfrmMainMenu>(nullptr);
        MainWindowReference() = window_;
        window_->Show();
    }

    // Runs `open` (an item triggered, a button clicked) handing every modal window shown on the
    // way to `inspect`, which is then cancelled, and then the main menu's child window it opened.
    void InspectWindowsOpenedBy(const std::function<void()> &open, const std::function<void(QWidget *)> &inspect)
    {
        const TModalShownHook previousForm = SetModalShownHook([&](TForm *form) {
            inspect(form);
            form->SetModalResult(mrCancel);
        });
        const TCmModalHook previousControl = CmModalShownHook();
        CmModalShownHook() = [&](QWidget *w) {
            inspect(w);
            SetCmModalResult(w, mrCancel);
        };
        open();
        QCoreApplication::processEvents();
        if (TForm *child = window_->CurrentChild(); child && child->isVisible())
            inspect(child);
        SetModalShownHook(previousForm);
        CmModalShownHook() = previousControl;
    }

    std::unique_ptr<QObject> modules_;
    TfrmMainMenu *window_ = nullptr;

private:
    bool supervisor_;
};

// "Menu/Submenu/Item" and the action of every visible item of the menu and its submenus.
inline void WalkMenuItems(const QMenu *menu, const QString &prefix, QList<QPair<QString, QAction *>> &items)
{
    for (QAction *action : menu->actions()) {
        if (action->isSeparator() || !action->isVisible())
            continue;
        const QString path = prefix + action->text().remove(QLatin1Char('&'));
        if (action->menu())
            WalkMenuItems(action->menu(), path + QLatin1Char('/'), items);
        else
            items << qMakePair(path, action);
    }
}

// Tells the menus holding the item that they are about to show, as opening them down to it
// does (they bring their items up to date then).
inline void ShowMenusAbove(const QAction *item)
{
    for (QObject *menu = item->parent(); qobject_cast<QMenu *>(menu); menu = menu->parent())
        Q_EMIT static_cast<QMenu *>(menu)->aboutToShow();
}

// Whether the item opens no window of its own: it opens a web page (the training videos among
// them) or ends the program.
inline bool OpensNoWindow(const QString &path)
{
    static const QStringList pagesAndExit{
        QStringLiteral("Cadastros/Sair"),
        QStringLiteral("Ferramentas/Relatórios Nuvem/Abrir lista de emails bloquedos na Nuvem..."),
        QStringLiteral("Ferramentas/Relatórios Nuvem/Abrir lista de mensagens enviadas para Celular..."),
        QStringLiteral("Ajuda/Suporte on-line..."),
        QStringLiteral("Ajuda/Envie uma sugestão..."),
        QStringLiteral("Ajuda/Contratar serviços adicionais..."),
        QStringLiteral("Ajuda/Home Page Dravemont..."),
    };
    return pagesAndExit.contains(path) || path.startsWith(QLatin1String("Ajuda/Videos de Treinamento/"));
}

// The items of every visible menu of the main window's menu bar.
inline QList<QPair<QString, QAction *>> MainMenuItems(const TfrmMainMenu *window)
{
    QList<QPair<QString, QAction *>> items;
    for (QAction *top : window->mnuMain->actions())
        if (top->isVisible() && top->menu())
            WalkMenuItems(top->menu(), top->text().remove(QLatin1Char('&')) + QLatin1Char('/'), items);
    return items;
}

} // namespace tarvix::test
