// Every window the main menu and the toolbar open, opened through their items on an office
// whose texts fill their columns: no grid shows a raw column name, no text (title, label
// or cell) is cut and the window's whole frame lies on the screen.

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractItemView>
#include <QAction>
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
#include "forms/core/form.h"
#include "platform/data/fields.h"
#include "registry/options/frm_opcoes.h"
#include "startup/app/orv_globals.h"
#include "startup/support/office_menu_fixture.h"
#include "support/full_length_office.h"
#include "support/grid_titles.h"
#include "support/message_script.h"
#include "support/window_title.h"

namespace tarvix::test {
namespace {

QString MenuWalkRect(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Inside a list or a scrolled area, whose widgets may lie beyond what is shown.
bool MenuWalkInsideItemView(const QWidget *w)
{
    for (const QWidget *p = w->parentWidget(); p; p = p->parentWidget())
        if (qobject_cast<const QAbstractScrollArea *>(p))
            return true;
    return false;
}

// Whether the widget's parent hides part of it.
bool MenuWalkClipped(const QWidget *w)
{
    return w->parentWidget() && !w->isWindow() && !w->parentWidget()->rect().contains(w->geometry());
}

// Titles of the window's grids and lists that are a column's raw name: an upper-case
// identifier (ID, CLIENTEID, CODIGO_EXPORT), a calculated field's name, or a field's name
// shown in place of the display label its data set gives it.
QStringList MenuWalkRawTitles(const QWidget *window)
{
    QStringList found = RawGridTitles(window);
    for (const TCmDBGrid *grid : window->findChildren<TCmDBGrid *>()) {
        if (!grid->isVisible())
            continue;
        for (int i = 0; i < grid->Columns().Count(); ++i) {
            const TCmColumn *column = grid->Columns()[i];
            if (!column->Visible())
                continue;
            const QString title = column->TitleCaption();
            const TField *field = column->Field();
            const bool calcName = title.startsWith(QLatin1String("calc"));
            const bool labelled = field && field->DisplayLabel() != field->FieldName();
            if (calcName || (labelled && title == field->FieldName()))
                found << grid->objectName() + QStringLiteral(": ") + title;
        }
    }
    static const QRegularExpression raw(QStringLiteral("^[A-Z][A-Z0-9]*_[A-Z0-9_]+$|^(ID|[A-Z]+ID)$"));
    for (const auto &[view, header] : VisibleViewsWithHeaders(window)) {
        if (qobject_cast<const TCmDBGrid *>(view) || !view->model())
            continue;
        for (int i = 0; i < header->count(); ++i) {
            const QString title = view->model()->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
            if (!header->isSectionHidden(i) && raw.match(title.trimmed()).hasMatch())
                found << view->objectName() + QStringLiteral(": ") + title;
        }
    }
    return found;
}

// Visible texts that do not fit the widget that shows them.
QStringList MenuWalkCutTexts(const QWidget *window)
{
    QStringList cut;
    const auto note = [&cut](const QWidget *w, const QString &text, const QSize &need) {
        cut << QStringLiteral("%1 \"%2\": %3x%4 in %5x%6")
                   .arg(QString::fromLatin1(w->metaObject()->className()), text.simplified())
                   .arg(need.width())
                   .arg(need.height())
                   .arg(w->width())
                   .arg(w->height());
    };
    for (const QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->isVisible() || MenuWalkInsideItemView(w))
            continue;
        if (auto *label = qobject_cast<const QLabel *>(w)) {
            if (label->text().trimmed().isEmpty() || !label->pixmap().isNull())
                continue;
            QSize need = label->sizeHint();
            if (label->wordWrap())
                need = QSize(0, label->heightForWidth(label->width()));
            if (need.width() > label->width() || need.height() > label->height() || MenuWalkClipped(label))
                note(label, label->text(), need);
        } else if (auto *button = qobject_cast<const QAbstractButton *>(w)) {
            if (button->text().trimmed().isEmpty())
                continue;
            const QSize need = button->sizeHint();
            // A push button's hint adds a style margin around its text; the text itself must fit.
            const int textWidth = button->fontMetrics().horizontalAdvance(button->text().remove(QLatin1Char('&')));
            const bool push = !qobject_cast<const QToolButton *>(button) && button->inherits("QPushButton");
            const int width = push ? textWidth + 4 : need.width();
            if (width > button->width() || button->fontMetrics().height() > button->height() ||
                (!push && need.height() > button->height()) || MenuWalkClipped(button))
                note(button, button->text(), QSize(width, need.height()));
        } else if (auto *panel = qobject_cast<const TCmPanel *>(w)) {
            const QString caption = panel->Caption();
            if (caption.trimmed().isEmpty())
                continue;
            const QStringList lines = caption.split(QLatin1Char('\n'));
            int width = 0;
            for (const QString &line : lines)
                width = std::max(width, panel->fontMetrics().horizontalAdvance(line));
            const QSize need(width + 4, panel->fontMetrics().height() * int(lines.size()));
            if (need.width() > panel->contentsRect().width() || need.height() > panel->contentsRect().height() ||
                MenuWalkClipped(panel))
                note(panel, caption, need);
        } else if (auto *tabs = qobject_cast<const QTabBar *>(w)) {
            // Every tab in view, none behind the bar's scroll arrows.
            if (tabs->count() > 0 && tabs->tabRect(tabs->count() - 1).right() >= tabs->width())
                note(tabs, tabs->tabText(tabs->count() - 1), tabs->sizeHint());
        } else if (auto *box = qobject_cast<const QGroupBox *>(w)) {
            if (box->title().trimmed().isEmpty())
                continue;
            const int need = box->fontMetrics().horizontalAdvance(box->title()) + 16;
            if (need > box->width())
                note(box, box->title(), QSize(need, box->fontMetrics().height()));
        }
    }
    return cut;
}

// The titles of the window's grids and lists that their header sections do not show whole:
// a data grid's title wraps at its spaces, so every word must fit the section's width and all
// its lines the title row's height; a list's title is one line as wide as its section, and so
// is that of a header standing over rows of its own (the upload windows' progress grids).
QStringList MenuWalkCutTitles(const QWidget *window)
{
    QStringList cut;
    for (const auto &[view, header] : VisibleViewsWithHeaders(window)) {
        if (!view->model())
            continue;
        const auto *grid = qobject_cast<const TCmDBGrid *>(view);
        if (!grid) {
            cut << CutHeaderTitles(header, view->objectName());
            continue;
        }
        for (int i = 0; i < header->count() && i < grid->Columns().Count(); ++i) {
            if (header->isSectionHidden(i))
                continue;
            const TCmColumn *column = grid->Columns()[i];
            const QString title = column->TitleCaption();
            if (title.trimmed().isEmpty())
                continue;
            const QFontMetrics fm(column->EffectiveFont());
            const int room = header->sectionSize(i) - 4;
            QStringList lines;
            QString line;
            for (const QString &word : title.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
                if (fm.horizontalAdvance(word) > room) {
                    lines = {word};  // a word wider than its column never shows whole
                    line.clear();
                    break;
                }
                const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
                if (!line.isEmpty() && fm.horizontalAdvance(longer) > room) {
                    lines << line;
                    line = word;
                } else {
                    line = longer;
                }
            }
            if (!line.isEmpty())
                lines << line;
            int widest = 0;
            for (const QString &l : lines)
                widest = std::max(widest, fm.horizontalAdvance(l));
            const int high = int(lines.size()) * fm.height();
            if (widest > room || high > header->height())
                cut << QStringLiteral("%1: \"%2\" %3x%4 in %5x%6")
                           .arg(view->objectName(), title.simplified())
                           .arg(widest)
                           .arg(high)
                           .arg(room)
                           .arg(header->height());
        }
    }
    for (const QHeaderView *header : window->findChildren<QHeaderView *>())
        if (header->isVisible() && header->orientation() == Qt::Horizontal &&
            !qobject_cast<const QAbstractItemView *>(header->parentWidget()))
            cut << CutHeaderTitles(header, header->objectName());
    return cut;
}

// The lists that still need a scroll at an office's 1280 × 800 screen to show every column of a
// full-length row ("window class/list"), with why. Their cells are not judged; the rest of each
// window is.
const QMap<QString, QString> &MenuWalkScrolledLists()
{
    static const QMap<QString, QString> lists{
        {QStringLiteral("TfrmSelImpostoRastreadorNovo/Grid"),
         QStringLiteral("the check's fifteen columns with full-length texts take some 1,800 px; the client, the tax, "
                        "its amount and the protocol's situation come first and show, the rest follows to the right")},
    };
    return lists;
}

bool MenuWalkScrolled(const QWidget *window, const QAbstractItemView *view)
{
    const QString name = QString::fromLatin1(window->metaObject()->className()).section(QStringLiteral("::"), -1);
    return MenuWalkScrolledLists().contains(name + QLatin1Char('/') + view->objectName());
}

// The texts of the window's lists, grids and trees (a folder tree without titles too) that their
// cells in view do not show whole.
QStringList MenuWalkCutCells(const QWidget *window)
{
    QStringList cut;
    for (const QAbstractItemView *view : window->findChildren<QAbstractItemView *>())
        if (view->isVisible() && view->window() == window && view->model() && !MenuWalkScrolled(window, view))
            cut << CutCellTexts(view, view->objectName());
    return cut;
}

struct MenuWalkFindings {
    QString window;
    QStringList cells; // every text the window's lists show in view
    QStringList raw;
    QStringList cut;
    QString placement;
    QStringList narrow;
    QString title;
};

MenuWalkFindings MenuWalkInspect(QWidget *window)
{
    MenuWalkFindings f;
    f.window = QString::fromLatin1(window->metaObject()->className()).section(QStringLiteral("::"), -1);
    f.raw = MenuWalkRawTitles(window);
    f.cut = MenuWalkCutTexts(window) + MenuWalkCutTitles(window) + MenuWalkCutCells(window);
    for (const auto &[view, header] : VisibleViewsWithHeaders(window)) {
        const QAbstractItemModel *model = view->model();
        for (int row = 0; model && row < model->rowCount(); ++row)
            for (int c = 0; c < model->columnCount(); ++c)
                if (!header->isSectionHidden(c))
                    f.cells << model->index(row, c).data(Qt::DisplayRole).toString();
    }
    f.title = CutWindowTitle(window);
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen->availableGeometry();
    // A window larger than the screen keeps at least its title bar on it.
    const QRect frame = window->frameGeometry();
    const bool fits = frame.width() <= area.width() && frame.height() <= area.height();
    // Every column shows in the window's own size, unless the columns are wider than the screen.
    if (frame.width() < area.width())
        for (const QString &narrow : NarrowViews(window))
            if (!MenuWalkScrolledLists().contains(f.window + QLatin1Char('/') + narrow.section(QLatin1Char(':'), 0, 0)))
                f.narrow << narrow;
    if (fits ? !area.contains(frame) : !area.contains(frame.topLeft()))
        f.placement = MenuWalkRect(window->frameGeometry()) + QStringLiteral(" outside ") + MenuWalkRect(area);
    return f;
}

// The window's findings on every page of its page controls, each page chosen by clicking its tab.
MenuWalkFindings MenuWalkInspectPages(QWidget *window)
{
    MenuWalkFindings all = MenuWalkInspect(window);
    for (QTabWidget *pages : window->findChildren<QTabWidget *>()) {
        if (!pages->isVisible())
            continue;
        const int first = pages->currentIndex();
        for (int i = 0; i < pages->count(); ++i) {
            if (i == first || !pages->isTabEnabled(i) || !pages->isTabVisible(i))
                continue;
            QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, pages->tabBar()->tabRect(i).center());
            if (pages->currentIndex() != i)
                continue;
            const MenuWalkFindings page = MenuWalkInspect(window);
            const QString where = QStringLiteral(" (") + pages->tabText(i).remove(QLatin1Char('&')) + QLatin1Char(')');
            for (const QString &r : page.raw)
                if (!all.raw.contains(r))
                    all.raw << r + where;
            for (const QString &c : page.cut)
                if (!all.cut.contains(c))
                    all.cut << c + where;
        }
        if (pages->isTabEnabled(first))
            QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, pages->tabBar()->tabRect(first).center());
    }
    return all;
}

class MenuWindowsTest : public OfficeMenuTest {
protected:
    void SetUp() override
    {
        OfficeMenuTest::SetUp();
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

    // The main window itself.
    const ProgramNameInTitles program(ApplicationTitle());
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

// The windows that list the office's long texts (a client's and a user's full names, a process
// type, a progress kind, amounts in the hundred thousands, a portal user's e-mail, a folder's
// name), opened through the menu: each text is shown whole, in view, at the size the window
// opens with.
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
        });
    EXPECT_GE(dialogs, 17);
    EXPECT_EQ(cut.join(QLatin1Char('\n')).toStdString(), "");
}

} // namespace
} // namespace tarvix::test
