// Every window a click reaches, one level below the main menu's and the toolbar's windows: each
// menu window opens with the full-length office's first record selected, and every button, "..."
// look-up and first list row of it is clicked as the user does; each window or dialog that opens
// (a form, a data window, an input or file box) is judged as the menu walk judges its own
// windows, then cancelled. Buttons that end the window or change or send the office's data
// (Gravar, Excluir, Enviar ...) are left alone: they open no window of their own.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "controls/labels/cm_modal.h"
#include "forms/core/form.h"
#include "framework/ui/orvmessage.h"
#include "platform/core/exceptions.h"
#include "controls/common/widget_cover.h"
#include "startup/app/startup_config.h"
#include "startup/support/office_menu_fixture.h"
#include "startup/support/window_walk.h"
#include "support/full_length_office.h"

namespace tarvix::test {
namespace {

// Captions of the buttons that end a window, change, send or print the office's data, or turn
// the window's record into a new or edited one in place.
bool ButtonWalkLeavesAlone(const QAbstractButton *button)
{
    static const QRegularExpression leave(
        QStringLiteral("^(Sair|Fechar|Cancelar|Gravar|Salvar|Excluir|Apagar|Remover|Enviar|Reenviar|Exportar|Publicar|"
                       "Autorizar|Desautorizar|Processar|Confirmar|Ok|Imprimir|Visualizar|Limpar|Desfazer|Gerar|"
                       "Desativar|Ativar|Encerrar|Reabrir|Marcar|Desmarcar|Transmitir|Baixar|Abrir|Iniciar|Parar|"
                       "Instalar|Testar|Conectar|Consultar CNPJ|Novo|Incluir|Alterar|Importar|\\[)"),
        QRegularExpression::CaseInsensitiveOption);
    const QString text = button->text().remove(QLatin1Char('&')).trimmed();
    return leave.match(text).hasMatch() || qobject_cast<const QTabBar *>(button->parentWidget()) ||
           button->inherits("QCheckBox") || button->inherits("QRadioButton") ||
           (qobject_cast<const QPushButton *>(button) && static_cast<const QPushButton *>(button)->menu()) ||
           (qobject_cast<const QToolButton *>(button) && static_cast<const QToolButton *>(button)->menu());
}

QString ButtonWalkName(const QAbstractButton *button)
{
    const QString text = button->text().remove(QLatin1Char('&')).trimmed();
    return text.isEmpty() ? button->objectName() : text;
}

class WindowButtonsWalk : public OfficeMenuTest {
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

    // Walks the windows of the main menu's items (and the toolbar's buttons, "ToolBar1/") whose
    // path starts with one of `menus`.
    QStringList Walk(const QStringList &menus)
    {
        QList<QPair<QString, std::function<void()>>> items;
        for (const QPair<QString, QAction *> &entry : MainMenuItems(window_))
            items << qMakePair(entry.first, std::function<void()>([item = entry.second] {
                                   ShowMenusAbove(item);
                                   if (item->isEnabled())
                                       item->trigger();
                               }));
        for (QToolButton *button : window_->findChildren<QToolButton *>())
            if (button->objectName().startsWith(QLatin1String("tb")) && !button->menu())
                items << qMakePair(QStringLiteral("ToolBar1/") + button->text(),
                                   std::function<void()>([button] { button->click(); }));
        QStringList faults;
        QSet<QString> walked;
        for (const auto &entry : items) {
            const QString &path = entry.first;
            if (OpensNoWindow(path) ||
                !std::any_of(menus.begin(), menus.end(), [&path](const QString &m) { return path.startsWith(m); }))
                continue;
            QElapsedTimer clock;
            clock.start();
            faults << WalkItem(path, entry.second, walked);
            if (clock.elapsed() > 20000)
                faults << path + QStringLiteral(": the walk took ") + QString::number(clock.elapsed()) +
                              QStringLiteral(" ms");
        }
        EXPECT_GT(walked.size(), 0);
        return faults;
    }

private:
    // The menu window the item opens, with one level below it.
    QStringList WalkItem(const QString &path, const std::function<void()> &open, QSet<QString> &walked)
    {
        QStringList faults;
        int depth = 0;
        QSet<const QWidget *> judged;
        const auto judge = [&](QWidget *w, const QString &where) {
            if (judged.contains(w))
                return;
            judged.insert(w);
            const MenuWalkFindings f = MenuWalkInspectPages(w);
            const QString at = where + QStringLiteral(" -> ") + f.window + QStringLiteral(": ");
            // Qt's own file box: its title, captions and buttons are judged; its browser of the
            // disk (columns the user sizes, dates in the desktop's own language) is Qt's.
            const bool fileBox = qobject_cast<QFileDialog *>(w) != nullptr;
            static const QRegularExpression browser(QStringLiteral("^(treeView|listView|sidebar): "));
            for (const QString &x : f.raw + f.cut + f.narrow)
                if (!fileBox || !browser.match(x).hasMatch())
                    faults << at + x;
            if (!f.placement.isEmpty())
                faults << at + f.placement;
            if (!f.title.isEmpty())
                faults << at + f.title;
        };
        // A window the menu opened (depth 0) has its buttons walked; one they open is judged.
        std::function<void(QWidget *)> opened;
        opened = [&](QWidget *w) {
            if (depth == 0) {
                const QString name = QString::fromLatin1(w->metaObject()->className());
                if (walked.contains(name))
                    return;
                walked.insert(name);
                depth = 1;
                WalkButtons(w, path, judge);
                depth = 0;
            } else {
                judge(w, path);
            }
        };
        const TModalShownHook previousForm = SetModalShownHook([&](TForm *form) {
            opened(form);
            form->SetModalResult(mrCancel);
        });
        const TCmModalHook previousControl = CmModalShownHook();
        CmModalShownHook() = [&](QWidget *w) {
            opened(w);
            SetCmModalResult(w, mrCancel);
        };
        // Boxes are answered with their negative button; dialogs of other kinds (an input box, a
        // file box) are judged and closed as they show.
        const MessageBoxResponder previousBoxes = SetMessageBoxResponder([](const MessageBoxRequest &request) {
            switch (request.Buttons) {
            case BoxButtons::YesNo:
            case BoxButtons::YesNoCancel: // "save the changes?" on closing: no
                return BoxResult::No;
            case BoxButtons::Ok:
                return BoxResult::Ok;
            default:
                return BoxResult::Cancel;
            }
        });
        QTimer dialogs;
        QSet<const QWidget *> closed;
        QObject::connect(&dialogs, &QTimer::timeout, [&] {
            if (QWidget *popup = QApplication::activePopupWidget())
                popup->close(); // a button's drop-down menu: its items are no windows
            QWidget *modal = QApplication::activeModalWidget();
            auto *dialog = qobject_cast<QDialog *>(modal);
            if (!dialog || qobject_cast<TForm *>(modal) || closed.contains(modal))
                return;
            closed.insert(modal);
            judge(dialog, path + currentButton_);
            dialog->reject();
        });
        dialogs.start(5);
        open();
        QCoreApplication::processEvents();
        if (TForm *child = window_->CurrentChild(); child && child->isVisible()) {
            opened(child);
            // Closed, so that the next item opens its own window (a click may have left it editing).
            QPointer<TForm> open(child);
            for (QAbstractButton *cancel : child->findChildren<QAbstractButton *>())
                if (open && cancel->isVisible() && cancel->isEnabled() &&
                    cancel->text().remove(QLatin1Char('&')) == QLatin1String("Cancelar"))
                    QTest::mouseClick(cancel, Qt::LeftButton);
            try {
                if (open)
                    child->close();
            } catch (const Exception &) {
            }
            QCoreApplication::processEvents();
            if (open && open->isVisible())
                FreeForm(open.data()); // still editing what a click began
        }
        dialogs.stop();
        SetMessageBoxResponder(previousBoxes);
        SetModalShownHook(previousForm);
        CmModalShownHook() = previousControl;
        return faults;
    }

    // Clicks each button and look-up of the window and double-clicks the first row of each of its
    // lists, judging what each opens; windows opened beside it are closed again.
    void WalkButtons(QWidget *window, const QString &path, const std::function<void(QWidget *, const QString &)> &judge)
    {
        QPointer<QWidget> self(window);
        QList<QPointer<QAbstractButton>> buttons;
        for (QAbstractButton *b : window->findChildren<QAbstractButton *>())
            if (b->isVisible() && b->isEnabled() && b->window() == window && !ButtonWalkLeavesAlone(b))
                buttons << b;
        QList<QPointer<QAbstractItemView>> views;
        for (QAbstractItemView *v : window->findChildren<QAbstractItemView *>())
            if (v->isVisible() && v->window() == window && v->model() && v->model()->rowCount() > 0)
                views << v;
        const auto afterClick = [&](const QString &what) {
            const QWidgetList tops = QApplication::topLevelWidgets();
            const QSet<QWidget *> before(tops.begin(), tops.end());
            TForm *child = window_->CurrentChild();
            return [this, before, child, what, path, window, judge] {
                QCoreApplication::processEvents();
                for (QWidget *w : QApplication::topLevelWidgets())
                    if (!before.contains(w) && w->isVisible() && w != window && !(w->windowFlags() & Qt::Popup) &&
                        w->windowType() != Qt::ToolTip) {
                        judge(w, path + QStringLiteral(" > ") + what);
                        w->close();
                    }
                if (TForm *now = window_->CurrentChild(); now && now != child && now != window && now->isVisible())
                    judge(now, path + QStringLiteral(" > ") + what);
            };
        };
        for (const QPointer<QAbstractButton> &b : buttons) {
            if (!self || !b || !b->isVisible() || !b->isEnabled())
                continue;
            currentButton_ = QStringLiteral(" > ") + ButtonWalkName(b);
            const auto check = afterClick(ButtonWalkName(b));
            try {
                QTest::mouseClick(b, Qt::LeftButton);
            } catch (const Exception &) {
                // the program's event loop shows an action's error in a box (a declined action's
                // silent end shows nothing); the walk looks at windows, not at the actions' errors
            }
            check();
        }
        for (const QPointer<QAbstractItemView> &v : views) {
            if (!self || !v || !v->isVisible() || !v->model() || v->model()->rowCount() == 0)
                continue;
            const QRect first = v->visualRect(v->model()->index(0, 0));
            if (first.isEmpty())
                continue;
            currentButton_ = QStringLiteral(" > ") + v->objectName() + QStringLiteral(" row");
            const auto check = afterClick(v->objectName() + QStringLiteral(" row"));
            QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, first.center());
            check();
        }
        currentButton_.clear();
    }

    FullLengthOffice office_;
    QString currentButton_;
};

TEST_F(WindowButtonsWalk, RegisterWindowsOpenWindowsThatShowTheirTextsWholeOnTheScreen)
{
    const QStringList faults = Walk({QStringLiteral("Cadastros/")});
    EXPECT_EQ(faults.join(QLatin1Char('\n')).toStdString(), "");
}

TEST_F(WindowButtonsWalk, TaxAndReportWindowsOpenWindowsThatShowTheirTextsWholeOnTheScreen)
{
    const QStringList faults = Walk({QStringLiteral("Impostos/"), QStringLiteral("Relatórios/")});
    EXPECT_EQ(faults.join(QLatin1Char('\n')).toStdString(), "");
}

TEST_F(WindowButtonsWalk, FileProcessAndPayrollWindowsOpenWindowsThatShowTheirTextsWholeOnTheScreen)
{
    const QStringList faults = Walk({QStringLiteral("Arquivos/"), QStringLiteral("Processos/"),
                                     QStringLiteral("ZO Zerure/")});
    EXPECT_EQ(faults.join(QLatin1Char('\n')).toStdString(), "");
}

TEST_F(WindowButtonsWalk, ToolWindowsOpenWindowsThatShowTheirTextsWholeOnTheScreen)
{
    const QStringList faults =
        Walk({QStringLiteral("Ferramentas/"), QStringLiteral("Ajuda/"), QStringLiteral("ToolBar1/Pesquisar")});
    EXPECT_EQ(faults.join(QLatin1Char('\n')).toStdString(), "");
}

} // namespace
} // namespace tarvix::test
