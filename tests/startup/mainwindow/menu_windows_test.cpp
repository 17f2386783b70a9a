// Every window the main menu and the toolbar open, opened through their items on an office
// whose texts fill their columns: no grid shows a raw column name, no text (title, label
// or cell) is cut and the window's whole frame lies on the screen.

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractItemView>
#include <QAction>
#include <QDialog>
#include <QPushButton>
#include <QTimer>
#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMap>
#include <QMenu>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QWindow>

#include <gtest/gtest.h>

#include "controls/grid/cm_column.h"
#include "controls/grid/cm_dbgrid.h"
#include "controls/labels/cm_modal.h"
#include "controls/labels/cm_panel.h"
#include "forms/base/hint_forms.h"
#include "forms/core/form.h"
#include "forms/core/window_focus.h"
#include "forms/data/tavin_db_form.h"
#include "forms/menu/main_window_hooks.h"
#include "platform/data/fields.h"
#include "registry/core/importer_systems.h"
#include "registry/options/frm_opcoes.h"
#include "startup/app/orv_globals.h"
#include "controls/common/widget_cover.h"
#include "startup/app/startup_config.h"
#include "startup/support/office_menu_fixture.h"
#include "startup/support/window_walk.h"
#include "support/desk_fonts.h"
#include "support/full_length_office.h"
#include "support/grid_titles.h"
#include "support/message_script.h"
#include "support/window_title.h"

namespace tarvix::test {
namespace {

class MenuWindowsTest : public OfficeMenuTest {
protected:
    void SetUp() override
    {
        OfficeMenuTest::SetUp();
        // As the program starts: Qt's own dialogs (file, input boxes) in Portuguese, Brazilian dates,
        // every widget covered by the program's common rules.
        InstallQtTranslations();
        InstallBrazilianLocale();
        InstallWidgetCover();
        office_ = SeedFullLengthOffice(dbPath_);
        ShowMainMenu();
    }

    FullLengthOffice office_;

    // Opens the item as the user does (the toolbar's buttons are clicked) and inspects the
    // window it opens and every modal window shown on the way, which is then cancelled.
    QList<MenuWalkFindings> Open(const QString &path)
    {
        QList<MenuWalkFindings> found;
        InspectWindowsOpenedBy(
            [&] {
                if (path.startsWith(QLatin1String("ToolBar1/"))) {
                    auto *button =
                        window_->findChild<QToolButton *>(QStringLiteral("tb") + path.mid(9).remove(QLatin1Char(' ')));
                    EXPECT_NE(button, nullptr) << path.toStdString();
                    if (button)
                        button->click();
                } else {
                    QAction *item = path == QLatin1String("Ajuda/Sobre...") ? window_->About1 : window_->Item(path);
                    EXPECT_NE(item, nullptr) << path.toStdString();
                    if (item) {
                        ShowMenusAbove(item);
                        EXPECT_TRUE(item->isEnabled()) << path.toStdString();
                        item->trigger();
                    }
                }
            },
            [&found](QWidget *w) { found << MenuWalkInspectPages(w); });
        return found;
    }
};

TEST_F(MenuWindowsTest, EveryWindowShowsLabelledGridsWholeTextsAndItsFrameOnTheScreen)
{
    struct Case {
        const char *path;
        const char *window;                 // the class of the window the item opens
        QStringList boxes = {};             // message boxes shown on the way, answered with Ok/closed
    };
    const Case cases[] = {
        {"Cadastros/Clientes...", "TfrmCadCliente"},
        {"Cadastros/Configuração Clientes/Importação...", "TfrmCadConfiguracaoCliente"},
        {"Cadastros/Configuração Clientes/Impostos...", "TfrmCadImpostoCliente"},
        {"Cadastros/Configuração Clientes/Eventos...", "TfrmCadEventoCliente"},
        {"Cadastros/Configuração Clientes/Usuários...", "TfrmCadUsuarioCliente"},
        {"Cadastros/Impostos...", "TfrmCadImpostos"},
        {"Cadastros/Feriado...", "TfrmCadFeriado"},
        {"Cadastros/Grupo CAE...", "TfrmCadGrupoCAE"},
        {"Cadastros/Vencimento CAE...", "TfrmVencimentoCAE"},
        {"Cadastros/Grupo ISS...", "TfrmCadGrupoISS"},
        {"Cadastros/Vencimento ISS...", "TfrmVencimentoISS"},
        {"Cadastros/Eventos Folha...", "TfrmCadEventoFolha"},
        {"Cadastros/Dados da Empresa...", "TfrmDadosEmpresa"},
        {"Impostos/Impostos Importados ( Autorizar Publicação Web )...", "TfrmAutorizarImpostosImportados"},
        {"Impostos/Lançar Impostos para Publicação Web ( Manualmente )...", "TfrmLancarImpostos"},
        {"Impostos/Geração Protocolo Eletrônico...", "TfrmManutencaoProtocoloNovo"},
        {"Impostos/Pesquisar e-Protocolos...", "TfrmPesquisaProtocolo"},
        {"ZO Zerure/Cadastro Funcionários...", "TfrmCadFuncionario"},
        {"ZO Zerure/Apontamento Folha...", "TfrmExportarApontamento"},
        {"Arquivos/Gerenciador Arquivos...", "TfrmAnexos"},
        {"Arquivos/Enviar um arquivo para várias empresas...", "TfrmArquivoEmpresas"},
        {"Processos/Tipo Processo...", "TfrmCadTipoProcesso"},
        {"Processos/Gerenciador Processos...", "TfrmProcessos"},
        {"Relatórios/Relação Clientes/Etiquetas...", "TfrmSelCliente"},
        {"Relatórios/Conferência de Impostos...", "TfrmSelImpostoRastreadorNovo"},
        {"Relatórios/Relação de Eventos Folha...", "TfrmSelRelacaoEventos"},
        {"Relatórios/Processos...", "TfrmSelProcessos"},
        {"Ferramentas/Exportar Arquivos e Impostos (anexos)...", "TfrmExportarAnexos"},
        {"Ferramentas/Enviar Dados para Servidor Web/Cadastro...", "TfrmExportarCadastroFila"},
        {"Ferramentas/Enviar Dados para Servidor Web/Movimento...", "TfrmExportarMovimentoFila"},
        {"Ferramentas/Enviar Dados para Servidor Web/Funcionário...", "TfrmExportarFuncionarioFila"},
        {"Ferramentas/Importar Dados/Cadastro Clientes...", "TfrmImportarCliente"},
        {"Ferramentas/Importar Dados/Funcionário (SEFIP/DIMEP/ALTERDATA)...", "TfrmImportaSEFIP"},
        {"Ferramentas/Configuração Pelorin...", "TfrmConfPDFCreator"},
        {"Ferramentas/Log Usuário...", "TClsReportUserLog"},
        {"Ferramentas/Opções...", "TfrmOpcoes"},
        {"Ajuda/Informações sobre atualizações...", "TfrmInfoUpdate"},
        {"Ajuda/Sobre...", "TfrmAboutFormTarvix"},
        {"ToolBar1/Importar", "TfrmImportarCliente"},
        {"CmPopupMenu1/Cadastro...", "TfrmImportarCliente"},
        {"CmPopupMenu1/Funcionário (SEFIP/DIMEP/ALTERDATA)...", "TfrmImportaSEFIP"},
        {"ToolBar1/Autorizar Impostos", "TfrmAutorizarImpostosImportados"},
        {"ToolBar1/Lançar Impostos", "TfrmLancarImpostos"},
        {"ToolBar1/Gerar e-Protocolo", "TfrmManutencaoProtocoloNovo"},
        {"ToolBar1/Pesquisar", "TfrmPesquisaProtocolo"},
        {"ToolBar1/Exportar Web", "TfrmExportarMovimentoFila"},
        {"CmPopupMenu2/Movimento...", "TfrmExportarMovimentoFila"},
        {"CmPopupMenu2/Cadastro...", "TfrmExportarCadastroFila"},
        {"CmPopupMenu2/Funcionário...", "TfrmExportarFuncionarioFila"},
        {"ToolBar1/Arquivos", "TfrmAnexos"},
        {"ToolBar1/Processos", "TfrmProcessos"},
    };
    // Every visible item of the main menu, the toolbar and its drop-down menus is walked, save
    // those that open a web page or end the program.
    QStringList walked;
    for (const Case &c : cases)
        walked << QString::fromUtf8(c.path);
    QList<QPair<QString, QAction *>> menuItems = MainMenuItems(window_);
    for (const QToolButton *button : window_->findChildren<QToolButton *>()) {
        if (!button->objectName().startsWith(QLatin1String("tb")))
            continue;
        menuItems << qMakePair(QStringLiteral("ToolBar1/") + button->text(), nullptr);
        if (button->menu())
            WalkMenuItems(button->menu(), button->menu()->objectName() + QLatin1Char('/'), menuItems);
    }
    QStringList items;
    for (const auto &[path, action] : menuItems)
        items << path;
    QStringList missing;
    for (const QString &item : items)
        if (!walked.contains(item) && !OpensNoWindow(item))
            missing << item;
    EXPECT_EQ(missing.join(QLatin1Char('\n')).toStdString(), "");

    // The main window itself, with an office's monthly upload queue (thousands of files) counted.
    const ProgramNameInTitles program(ApplicationTitle());
    MainWindowUploadControls().SetStatus(2345, 4321, false);
    const MenuWalkFindings main = MenuWalkInspect(window_);
    EXPECT_EQ(main.cut.join(QLatin1Char('\n')).toStdString(), "");
    EXPECT_EQ(main.placement.toStdString(), "");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        ScriptedMessages boxes;
        for (const QString &box : c.boxes)
            boxes.Expect(box, BoxResult::Ok);
        const QList<MenuWalkFindings> windows = Open(QString::fromUtf8(c.path));
        QStringList classes;
        for (const MenuWalkFindings &f : windows) {
            SCOPED_TRACE(f.window.toStdString());
            classes << f.window;
            EXPECT_EQ(f.raw.join(QLatin1Char('\n')).toStdString(), "");
            EXPECT_EQ(f.cut.join(QLatin1Char('\n')).toStdString(), "");
            EXPECT_EQ(f.placement.toStdString(), "");
            EXPECT_EQ(f.narrow.join(QLatin1Char('\n')).toStdString(), "");
            EXPECT_EQ(f.title.toStdString(), "");
        }
        EXPECT_TRUE(classes.contains(QString::fromLatin1(c.window))) << classes.join(QLatin1Char(' ')).toStdString();
    }
}

// Every window the program makes that the menu does not open (CreateForm and MakeWindow record each
// class: a register's dialogs, a report's choices, the find windows, and those made with more than
// their owner, each kind as its maker makes it: the options' per-system pages with their fields,
// the main window's notices, the database's errors, the splash), made as OpenMenuWindow makes it
// over the office whose texts fill their columns, shown, and judged on every page as the menu's
// windows are: each text whole, or ending in "…" with the whole text as its tooltip. A window is
// left out below only with the reason and the test that judges it.
TEST_F(MenuWindowsTest, EveryDialogTheProgramMakesShowsItsTextsWhole)
{
    const QHash<QString, QString> leftOut{
        {QStringLiteral("TfrmCadAndamentoProc"),
         QStringLiteral("made by Gerenciador Processos on a process's rows only (alone it has no process to show): "
                        "processes_test's ProgressWindowWrapsTheProcessNoteAndFitsTheScreen")},
        {QStringLiteral("TClsMenuForm"),
         QStringLiteral("the main window's base, which the program makes only as Menu Principal: "
                        "EveryWindowShowsLabelledGridsWholeTextsAndItsFrameOnTheScreen judges it")},
    };
    // The SQL monitor's captions are English as the program has always shown them (Clear Log, Stay
    // On Top, its trace options); the other rules hold for it.
    const QHash<QString, QString> englishCaptions{{QStringLiteral("TClsSQLMonitorForm"), QStringLiteral("English ")}};
    const QStringList menuWindows = WindowsTheMenuOpens(window_);
    QStringList dialogs, judged, unjudged, found;
    for (const QString &name : WindowsTheProgramMakes(window_))
        if (!menuWindows.contains(name))
            dialogs << name;
    for (const QString &name : dialogs) {
        if (leftOut.contains(name))
            continue;
        SCOPED_TRACE(name.toStdString());
        bool seen = false;
        bool opened = false;
        try {
            opened = OpenMenuWindow(name, [&](QWidget *w) {
                // A register's record as its loader leaves it, whatever the machine's pace.
                if (auto *data = qobject_cast<TClsTavinDBForm *>(w))
                    data->WaitForLoader();
                QApplication::processEvents();
                const MenuWalkFindings f = MenuWalkInspectPages(w);
                seen = seen || f.window == name;
                for (const QString &c : f.cut + f.narrow)
                    if (!englishCaptions.contains(f.window) || !c.startsWith(englishCaptions.value(f.window)))
                        found << f.window + QStringLiteral(": ") + c;
                if (!f.title.isEmpty())
                    found << f.window + QStringLiteral(": ") + f.title;
            });
        } catch (const std::exception &e) {
            unjudged << name + QStringLiteral(": raised ") + QString::fromUtf8(e.what());
            continue;
        }
        if (!opened || !seen)
            unjudged << name + QStringLiteral(": made, but not shown");
        else
            judged << name;
    }
    EXPECT_FALSE(judged.isEmpty());
    found.removeDuplicates();
    EXPECT_EQ(found.join(QLatin1Char('\n')).toStdString(), "");
    EXPECT_EQ(unjudged.join(QLatin1Char('\n')).toStdString(), "");
    EXPECT_EQ(TableCoverage(dialogs, judged, leftOut).join(QLatin1Char('\n')).toStdString(), "");
}

// Every dialog the program makes, from the menu or from another window, opens with the focus in
// its contents where they hold a field (not on its OK or Cancel button), and Tab goes through its
// contents before its buttons.
TEST_F(MenuWindowsTest, EveryDialogOpensInItsContentsWithItsButtonsLastInTabOrder)
{
    const auto reachable = [](const QWidget *w) {
        return w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy();
    };
    QStringList findings, judged;
    for (const QString &name : WindowsTheProgramMakes(window_)) {
        SCOPED_TRACE(name.toStdString());
        try {
            OpenMenuWindow(name, [&](QWidget *w) {
                auto *dialog = qobject_cast<TClsCustomDialog *>(w);
                if (!dialog || judged.contains(QString::fromLatin1(w->metaObject()->className())))
                    return;
                judged << QString::fromLatin1(w->metaObject()->className());
                if (auto *data = qobject_cast<TClsTavinDBForm *>(w))
                    data->WaitForLoader();
                QApplication::processEvents();
                const QString title = judged.last() + QStringLiteral(" (") + w->windowTitle() + QStringLiteral("): ");
                // Tab from the first field: the contents, then the buttons. (A dialog that opens in
                // another field, its own choice, keeps it.)
                QWidget *focus = QApplication::focusWidget();
                QWidget *first = FirstFocusableControl(dialog->pnArea);
                const bool field = first != nullptr;
                bool button = false;
                QStringList order;
                QWidget *from = first ? first : w;
                for (QWidget *c = from->nextInFocusChain(); c && c != from; c = c->nextInFocusChain()) {
                    if (c->window() != w || !reachable(c))
                        continue;
                    if (dialog->pnlBottom->isAncestorOf(c))
                        button = true;
                    else if (button && dialog->pnArea->isAncestorOf(c))
                        order << c->objectName();
                }
                if (!order.isEmpty())
                    findings << title + QStringLiteral("Tab reaches the buttons before ") + order.join(QLatin1Char(' '));
                if (field && focus && dialog->pnlBottom->isAncestorOf(focus))
                    findings << title + QStringLiteral("opens on its button ") + focus->objectName();
            });
        } catch (const std::exception &) {
            // EveryDialogTheProgramMakesShowsItsTextsWhole names a window that cannot be made.
        }
    }
    EXPECT_GT(judged.size(), 20) << judged.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(findings.join(QLatin1Char('\n')).toStdString(), "");
}

// The windows that list the office's long texts (a client's and a user's full names, a process
// type, a progress kind, amounts in the hundred thousands, a portal user's e-mail, a folder's
// name), opened through the menu: each text is shown whole, in view, at the size the window
// opens with, in the platform's font and in a desktop's font whose letters advance by fractions
// of a pixel.
TEST_F(MenuWindowsTest, ListsShowTheirLongestTextsWholeAtTheOpeningSize)
{
    const QString amount = QString::fromLatin1(FullLengthOffice::kAmountText);
    const struct {
        const char *path;
        QStringList texts; // shown in the window's lists
    } cases[] = {
        {"Processos/Gerenciador Processos...", {office_.clientName, QStringLiteral("Aguardando resultado")}},
        {"Relatórios/Conferência de Impostos...", {office_.clientName, office_.UserFullName(), amount}},
        {"Impostos/Geração Protocolo Eletrônico...", {office_.clientCode + QStringLiteral(" - ") + office_.clientName}},
        {"Ferramentas/Log Usuário...", {office_.screenName, office_.UserFullName()}},
    };
    for (const DeskFont &font : DeskFonts()) {
        SCOPED_TRACE(font.name.toStdString());
        const ApplicationFontScope scope(font.font);
        for (const auto &c : cases) {
            SCOPED_TRACE(c.path);
            QStringList cells, cut;
            for (const MenuWalkFindings &f : Open(QString::fromUtf8(c.path))) {
                cells << f.cells;
                cut << f.cut << f.narrow;
            }
            for (const QString &text : c.texts)
                EXPECT_TRUE(cells.contains(text)) << text.toStdString() << " not among " << cells.join(" | ").toStdString();
            EXPECT_EQ(cut.join(QLatin1Char('\n')).toStdString(), "");
        }
    }
}

// The windows whose fields the office's options show or hide, walked with each option both ways:
// every source system the options offer as DIR_SISTEMA (Configuração Clientes shows the group
// edits for some families and not for the others; the client register marks the fields each one
// imports), with the service invoices' option NFE_USA on and off (the register's city code). The
// client register is walked over its first records, each kind of client (a company, a person,
// another kind) and a deactivated one, reached with its "next" button.
TEST_F(MenuWindowsTest, WindowsShowTheirTextsWholeWithEachOptionThatShowsOrHidesFields)
{
    QStringList cut;
    int pass = 0;
    for (const TImporterSystem &source : ImporterSystems()) {
        const QString code = QString::fromLatin1(source.Code);
        ASSERT_TRUE(ClsDBDataModule->SetParamFor(QStringLiteral("DIR_SISTEMA"), code, QString(), QStringLiteral("8")));
        ASSERT_TRUE(ClsDBDataModule->SetParam(QStringLiteral("NFE_USA"), pass++ % 2 ? QStringLiteral("S")
                                                                                    : QStringLiteral("N")));
        for (const char *path : {"Cadastros/Configuração Clientes/Importação...", "Cadastros/Clientes..."}) {
            InspectWindowsOpenedBy(
                [&] {
                    QAction *item = window_->Item(QString::fromUtf8(path));
                    ASSERT_NE(item, nullptr) << path;
                    ShowMenusAbove(item);
                    item->trigger();
                },
                [&](QWidget *w) {
                    const QString where = QStringLiteral("DIR_SISTEMA %1, %2: ").arg(code, QString::fromUtf8(path));
                    auto *next = w->findChild<QAbstractButton *>(QStringLiteral("bbtNext"));
                    // The client register over its first records; the other window once.
                    const int records = QString::fromUtf8(path).startsWith(QLatin1String("Cadastros/Clientes")) ? 6 : 1;
                    for (int r = 0; r < records; ++r) {
                        const MenuWalkFindings f = MenuWalkInspectPages(w);
                        for (const QString &c : f.cut + f.narrow)
                            if (!cut.contains(where + c))
                                cut << where + c;
                        if (!next || !next->isEnabled())
                            break;
                        QTest::mouseClick(next, Qt::LeftButton);
                    }
                    w->close();
                    QCoreApplication::processEvents();
                });
        }
    }
    EXPECT_GT(pass, 2);
    EXPECT_EQ(cut.join(QLatin1Char('\n')).toStdString(), "");
}

// Each source system's settings dialog, opened as the user does (Ferramentas/Opções, the system
// chosen by a click on its button, then its "Configurações..."), shows every text whole at the
// size it opens with.
TEST_F(MenuWindowsTest, SystemSettingsDialogsShowTheirTextsWholeAtTheOpeningSize)
{
    QStringList cut;
    int dialogs = 0;
    InspectWindowsOpenedBy(
        [&] {
            QAction *item = window_->Item(QStringLiteral("Ferramentas/Opções..."));
            ASSERT_NE(item, nullptr);
            ShowMenusAbove(item);
            item->trigger();
        },
        [&](QWidget *w) {
            if (auto *options = qobject_cast<TfrmOpcoes *>(w)) {
                for (const TfrmOpcoes::TSystem &system : options->SystemList()) {
                    if (!system.Configure)
                        continue;
                    QTest::mouseClick(system.Radio, Qt::LeftButton, {}, QPoint(6, system.Radio->height() / 2));
                    EXPECT_TRUE(system.Configure->isEnabled()) << system.Code.toStdString();
                    QTest::mouseClick(system.Configure, Qt::LeftButton);
                }
                return;
            }
            ++dialogs;
            const MenuWalkFindings f = MenuWalkInspect(w);
            for (const QString &c : f.cut + f.narrow)
                cut << w->objectName() + QStringLiteral(": ") + c;
            if (!f.placement.isEmpty())
                cut << w->objectName() + QStringLiteral(": ") + f.placement;
            // The box that asks a company's number, as "Adicionar Empresa" opens it.
            for (QPushButton *add : w->findChildren<QPushButton *>())
                if (add->isVisible() && add->text() == QLatin1String("Adicionar Empresa")) {
                    QTimer asked;
                    QObject::connect(&asked, &QTimer::timeout, [&] {
                        if (auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget());
                            box && box != w && !qobject_cast<TForm *>(box)) {
                            asked.stop();
                            const MenuWalkFindings input = MenuWalkInspect(box);
                            for (const QString &c : input.cut)
                                cut << w->objectName() + QStringLiteral(" > Adicionar Empresa: ") + c;
                            if (!input.title.isEmpty())
                                cut << w->objectName() + QStringLiteral(" > Adicionar Empresa: ") + input.title;
                            box->reject();
                        }
                    });
                    asked.start(5);
                    QTest::mouseClick(add, Qt::LeftButton);
                    asked.stop();
                }
        });
    EXPECT_GE(dialogs, 17);
    EXPECT_EQ(cut.join(QLatin1Char('\n')).toStdString(), "");
}

} // namespace
} // namespace tarvix::test
