#pragma once
// The program as it stands before its main menu: the office database open as ADMIN in module
// 8, every feature library's windows registered and the start-up module steps run; then the
// main menu, created and shown. And the walk over a menu's items, and the windows the menu opens
// that every table of windows is checked against.

#include <functional>
#include <memory>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QHash>
#include <QList>
#include <QMenu>
#include <QMenuBar>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include "controls/edits/tavin_custom.h"
#include "controls/labels/cm_modal.h"
#include "forms/core/form.h"
#include "forms/nav/master_detail_form.h"
#include "forms/nav/nav_db_form.h"
#include "forms/menu/feature_windows.h"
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

    // Opens the window of that class as the user does, through the first menu item that opens it,
    // else (a window the menu's windows open: a report's choices, a dialog, any window the program
    // makes) made and shown as its caller makes it; hands it and every modal window shown on the
    // way to `inspect`. False when nothing the program knows makes it.
    bool OpenMenuWindow(const QString &className, const std::function<void(QWidget *)> &inspect);

    // Chooses the item as the user does (the menus above it shown, the item clicked), handing its
    // window and every modal window shown on the way to `inspect`; the window stays open.
    void ChooseItem(QAction *item, const std::function<void(QWidget *)> &inspect);
    // The same, and closes the window.
    void OpenItemWindow(QAction *item, const std::function<void(QWidget *)> &inspect);
    // Every usable item of the menu that opens a window, opened so in turn (a failure names the
    // item's path).
    void WalkMenuWindows(const std::function<void(QWidget *)> &inspect);
    // Every register the menu opens (its data form), each class once, opened so in turn and handed
    // to `judge` under a trace of its class name; closed after, unless `judge` closed it. The class
    // names handed, in the menu's order.
    QStringList WalkRegisterWindows(const std::function<void(TClsNavDBForm *form, const QString &name)> &judge);

    std::unique_ptr<QObject> modules_;
    TfrmMainMenu *window_ = nullptr;

private:
    bool supervisor_;
};

// "Menu/Submenu/Item" and the action of every visible item of the menu and its submenus.
// Chooses the master record its data set stands on as the user does: its key typed into the
// window's selector, then Enter.
inline void ChooseShownMaster(TClsNavMasterDetailForm *md)
{
    const QString code = md->MasterDataSet()->FieldByName(md->KeyField())->AsString();
    QApplication::setActiveWindow(md);
    QTest::mouseClick(md->edtKeySelector, Qt::LeftButton);
    md->edtKeySelector->selectAll();
    QTest::keyClicks(md->edtKeySelector, code);
    QTest::keyClick(md->edtKeySelector, Qt::Key_Return);
}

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

// The windows the menu opens, by class name, sorted: every window of the menu's own table (each
// item's window) and every window registered for the menu's windows to open (a report's choices,
// a register's dialogs), as the program's start registers them. Every table of windows (the
// columns' titles, the reload over two workstations, the keyboard walk) is checked against it, so
// a window added to the program is judged by each or named there with a reason.
inline QStringList WindowsTheMenuOpens(const TfrmMainMenu *window)
{
    QStringList names = RegisteredFeatureWindows();
    for (const auto &[path, action] : MainMenuItems(window))
        if (const TfrmMainMenu::TMenuEntry *entry = window->Entry(action);
            entry && IsFeatureWindowRegistered(entry->Window) && !names.contains(entry->Window))
            names << entry->Window;
    names.sort();
    return names;
}

// The windows the menu opens and every other window the program makes (CreateForm and MakeWindow
// record each class: the dialogs a window opens by itself, those made with more than their owner),
// by class name, sorted; the test's own windows are not the program's.
inline QStringList WindowsTheProgramMakes(const TfrmMainMenu *window)
{
    QStringList names = WindowsTheMenuOpens(window);
    QList<const QMetaObject *> made;
    for (const TFormClass &cls : MadeFormClasses())
        made << cls.MetaObject;
    for (const TWindowMadeWithArguments &cls : WindowsMadeWithArguments())
        made << cls.MetaObject;
    for (const QMetaObject *meta : made) {
        const QString className = QString::fromLatin1(meta->className());
        const QString name = className.mid(className.lastIndexOf(QLatin1String("::")) + 2);
        if (!names.contains(name) && !className.contains(QLatin1String("::test::")))
            names << name;
    }
    names.sort();
    return names;
}

// A window class CreateForm recorded, by its name; empty when none.
inline TFormClass MadeFormClass(const QString &className)
{
    for (const TFormClass &cls : MadeFormClasses())
        if (cls.ClassName() == className)
            return cls;
    return {};
}

// How a table of windows covers the windows the menu opens: each window neither judged by the
// table nor left out of it with a reason, and each reason given for a window the table judges
// after all or the menu does not open (a reason that no longer holds), one line each; empty when
// the table covers them all.
inline QStringList TableCoverage(const QStringList &menuWindows, const QStringList &judged,
                                 const QHash<QString, QString> &leftOut)
{
    QStringList found;
    for (const QString &name : menuWindows)
        if (!judged.contains(name) && !leftOut.contains(name))
            found << name + QStringLiteral(": judged by no row of the table and left out with no reason");
    for (auto it = leftOut.begin(); it != leftOut.end(); ++it) {
        if (judged.contains(it.key()))
            found << it.key() + QStringLiteral(": judged by the table and left out of it (") + it.value() + QLatin1Char(')');
        else if (!menuWindows.contains(it.key()))
            found << it.key() + QStringLiteral(": left out of the table, but no window the menu opens (") + it.value() +
                         QLatin1Char(')');
    }
    found.sort();
    return found;
}

inline void OfficeMenuTest::ChooseItem(QAction *item, const std::function<void(QWidget *)> &inspect)
{
    InspectWindowsOpenedBy(
        [item] {
            ShowMenusAbove(item);
            item->trigger();
        },
        inspect);
}

inline void OfficeMenuTest::OpenItemWindow(QAction *item, const std::function<void(QWidget *)> &inspect)
{
    ChooseItem(item, inspect);
    if (TForm *child = window_->CurrentChild(); child && child->isVisible())
        child->Close();
}

inline void OfficeMenuTest::WalkMenuWindows(const std::function<void(QWidget *)> &inspect)
{
    for (const auto &[path, action] : MainMenuItems(window_)) {
        if (OpensNoWindow(path) || !action->isEnabled())
            continue;
        SCOPED_TRACE(path.toStdString());
        OpenItemWindow(action, inspect);
    }
}

inline QStringList OfficeMenuTest::WalkRegisterWindows(const std::function<void(TClsNavDBForm *, const QString &)> &judge)
{
    QStringList walked;
    for (const auto &[path, action] : MainMenuItems(window_)) {
        if (OpensNoWindow(path) || !action->isEnabled())
            continue;
        ChooseItem(action, [](QWidget *) {});
        const QPointer<TClsNavDBForm> form = qobject_cast<TClsNavDBForm *>(window_->CurrentChild());
        if (!form || !form->isVisible())
            continue;
        const QString name = QString::fromLatin1(form->metaObject()->className()).section(QStringLiteral("::"), -1);
        if (!walked.contains(name)) {
            walked << name;
            SCOPED_TRACE(name.toStdString());
            judge(form, name);
        }
        if (form && form->isVisible())
            form->Close();
    }
    return walked;
}

inline bool OfficeMenuTest::OpenMenuWindow(const QString &className, const std::function<void(QWidget *)> &inspect)
{
    for (const auto &[path, action] : MainMenuItems(window_)) {
        const TfrmMainMenu::TMenuEntry *entry = window_->Entry(action);
        if (!entry || entry->Window != className)
            continue;
        OpenItemWindow(action, inspect);
        QCoreApplication::processEvents();
        return true;
    }
    TFormClass formClass = FeatureWindowClass(className);
    if (!formClass)
        formClass = MadeFormClass(className);
    if (!formClass) {
        // Made with more than its owner: each kind as the unit that makes it makes it.
        for (const TWindowMadeWithArguments &made : WindowsMadeWithArguments()) {
            if (made.ClassName() != className)
                continue;
            if (!made.Kinds)
                return false;
            InspectWindowsOpenedBy(
                [&] {
                    made.Kinds([&](QWidget *w) {
                        auto *form = qobject_cast<TForm *>(w);
                        form ? form->Show() : w->show();
                        QCoreApplication::processEvents();
                        if (w->isVisible())
                            inspect(w);
                        form ? form->Close() : w->hide();
                    });
                },
                inspect);
            QCoreApplication::processEvents();
            return true;
        }
        return false;
    }
    InspectWindowsOpenedBy(
        [&] {
            TFormPtr<TForm> form(formClass.Create(nullptr));
            form->Show();
            QCoreApplication::processEvents();
            if (form->isVisible())
                inspect(form.get());
            form->Close();
        },
        inspect);
    QCoreApplication::processEvents();
    return true;
}

} // namespace tarvix::test
