// Values longer than their room: the value labels, the description panels and a look-up row's
// description show their start with "…" and the whole text as their tooltip, and never make
// their window wider than the screen; a login and an e-mail on one line share the room.

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QTreeWidget>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "controls/common/text_start.h"
#include "controls/edits/lookup_row.h"
#include "controls/grid/column_fit.h"
#include "controls/edits/tavin_custom.h"
#include "controls/grid/cm_test_table.h"
#include "controls/labels/cm_panel.h"
#include "controls/labels/elided_label.h"
#include "controls/labels/panel_caption.h"

namespace tarvix {
namespace {

const QString kEllipsis = QStringLiteral("…");

// A login of the column's 128 characters in its widest form, and an e-mail of 128.
QString longLogin()
{
    return QStringLiteral("ÁLVARO.MÜLLER.WAGNER.MAQUINAS.").repeated(5).left(128);
}

QString longEmail()
{
    return (QStringLiteral("contato.departamento.fiscal.") .repeated(5)).left(110) + QStringLiteral("@escritorio.com.br");
}

// The window's least width is what the screen can hold, whatever the value.
TEST(ElidedText, ValueShowsItsStartWithEllipsisAndTheWholeTextAsTooltip)
{
    struct Case {
        const char *name;
        QString text;
        bool cut;
    } cases[] = {
        {"curto", QStringLiteral("ana"), false},
        {"login de 128", longLogin(), true},
        {"e-mail de 128", longEmail(), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        auto *row = new QHBoxLayout(&window);
        auto *label = new TElidedLabel(&window);
        auto *panel = new TCmPanel(&window);
        row->addWidget(label, 1);
        row->addWidget(panel, 1);
        label->setText(c.text);
        panel->SetCaption(c.text);
        window.resize(400, 40);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        EXPECT_LT(window.minimumSizeHint().width(), 400) << "the value never widens its window";
        const struct {
            QWidget *widget;
            QString shown;
        } shown[] = {{label, label->ShownText()}, {panel, ShownCaption(panel)}};
        for (const auto &s : shown) {
            SCOPED_TRACE(s.widget->metaObject()->className());
            (void)s.widget->grab();  // painted as on the screen
            if (c.cut) {
                EXPECT_TRUE(s.shown.endsWith(kEllipsis)) << s.shown.toStdString();
                EXPECT_GT(s.shown.size(), 6);
                EXPECT_TRUE(c.text.startsWith(s.shown.chopped(1))) << "its start, not its middle";
                EXPECT_LE(s.widget->fontMetrics().horizontalAdvance(s.shown), s.widget->width());
                EXPECT_EQ(s.widget->toolTip(), c.text);
            } else {
                EXPECT_EQ(s.shown, c.text);
                EXPECT_EQ(s.widget->toolTip(), QString());
            }
        }
        // Widened enough, the whole value shows and the tooltip goes.
        window.resize(2 * window.fontMetrics().horizontalAdvance(c.text) + 80, 40);
        QApplication::processEvents();
        (void)label->grab();
        EXPECT_EQ(label->ShownText(), c.text);
        EXPECT_EQ(label->toolTip(), QString());
        EXPECT_EQ(ShownCaption(panel), c.text);
        EXPECT_EQ(panel->toolTip(), QString());
    }
}

TEST(ElidedText, LoginAndEmailSideBySideBothShow)
{
    QFont bold = QApplication::font();
    bold.setBold(true);
    const QFontMetrics first(bold), second(QApplication::font());
    const int room = 500, gap = 12;
    struct Case {
        const char *name;
        QString login, email;
        bool loginCut, emailCut;
    } cases[] = {
        {"curtos", QStringLiteral("ana"), QStringLiteral("ana@ex.com.br"), false, false},
        {"login de 128", longLogin(), QStringLiteral("ana@ex.com.br"), true, false},
        {"e-mail de 128", QStringLiteral("ana"), longEmail(), false, true},
        {"ambos de 128", longLogin(), longEmail(), true, true},
        {"sem e-mail", longLogin(), QString(), true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto [login, email] = ElideSideBySide(first, c.login, second, c.email, gap, room);
        EXPECT_EQ(login.endsWith(kEllipsis), c.loginCut) << login.toStdString();
        EXPECT_EQ(email.endsWith(kEllipsis), c.emailCut) << email.toStdString();
        EXPECT_TRUE(c.login.startsWith(c.loginCut ? login.chopped(1) : login));
        EXPECT_TRUE(c.email.startsWith(c.emailCut ? email.chopped(1) : email));
        if (!c.email.isEmpty()) {
            EXPECT_GE(email.size(), 6) << "the e-mail is never hidden by the login";
        }
        EXPECT_LE(first.horizontalAdvance(login) + (email.isEmpty() ? 0 : gap + second.horizontalAdvance(email)), room);
    }
}

// A list's last column, stretched, widened to texts wider than the list was: it still reaches the
// list's right edge when the list grows, as it did while stretching.
TEST(ElidedText, LastColumnWidenedToItsTextsStillReachesTheEdge)
{
    QTreeWidget list;
    list.setColumnCount(1);
    list.setHeaderLabels({QStringLiteral("Lista")});
    new QTreeWidgetItem(&list, {QStringLiteral("CONFERÊNCIA DOS DOCUMENTOS ").repeated(5).left(128)});
    list.resize(300, 200);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    KeepColumnsFitted(&list);  // as every list of a window is kept
    const int need = list.columnWidth(0);
    EXPECT_GT(need, list.viewport()->width()) << "the item whole, the list scrolls";
    list.resize(need + 400, 200);
    QApplication::processEvents();
    EXPECT_EQ(list.columnWidth(0), list.viewport()->width());
    list.resize(need / 2, 200);
    QApplication::processEvents();
    EXPECT_EQ(list.columnWidth(0), need) << "never narrower than its texts";
}

// An edit narrower than its text (a name of the column's length in upper case) offers it whole as
// its tooltip, whichever way the text came; a tooltip the window gave it stays.
TEST(ElidedText, EditNarrowerThanItsTextOffersItAsTooltip)
{
    const QString name = QStringLiteral("MÁQUINAS E EQUIPAMENTOS MÜLLER & WAGNER DO BRASIL LTDA").left(50);
    QWidget window;
    auto *edit = new QLineEdit(&window);
    edit->setGeometry(10, 10, 120, 24);
    ShowTextStartWhileNotEdited(edit);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    edit->setText(name);
    EXPECT_EQ(edit->toolTip(), name) << "put in by the program";
    edit->clear();
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("RAZAO SOCIAL DE UMA EMPRESA DE NOME LONGO"));
    EXPECT_EQ(edit->toolTip(), edit->text()) << "typed";
    edit->resize(900, 24);
    QApplication::processEvents();
    EXPECT_EQ(edit->toolTip(), QString()) << "whole at this width";
    edit->setToolTip(QStringLiteral("Razão social do cliente"));
    edit->resize(120, 24);
    edit->setText(name);
    EXPECT_EQ(edit->toolTip(), QStringLiteral("Razão social do cliente")) << "the window's own tooltip stays";
}

// A look-up row: "..." beside the edit, the description beside it, and F2, a double click and
// Ctrl+Enter in the edit open the look-up while it can be changed, ahead of the window's F2.
TEST(LookUpRow, EveryWayOpensTheLookUpWhileTheEditCanChange)
{
    test::PeopleTable people;
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    int windowF2 = 0;
    auto *search = new QAction(&window);
    search->setShortcut(QKeySequence(Qt::Key_F2));
    window.addAction(search);
    QObject::connect(search, &QAction::triggered, &window, [&] { ++windowF2; });
    const TLookUpRow row = MakeLookUpRow(
        &window, [](QWidget *line) { return new TCmTavinEdit(line); }, QStringLiteral("btnPessoa"),
        QStringLiteral("pnlPessoa"));
    layout->addWidget(row.Row);
    auto *other = new QLineEdit(&window);
    layout->addWidget(other);
    TCmTavinCustom *edit = row.Edit;
    edit->SetLookUpDataSet(people.data.get());
    edit->SetLookUpKeyField(QStringLiteral("ID"));
    edit->SetLookUpShowFields(QStringLiteral("ID;NOME"));
    edit->SetLookUpResultField(QStringLiteral("NOME"));
    edit->SetLookUpCaption(QStringLiteral("Pesquisa Pessoa"));
    QStringList opened;
    edit->LookUpFormClass = &QWidget::staticMetaObject;
    edit->LookUpFunction = [&](TDataSet *ds, const QString &fields, const QString &caption, const QMetaObject *,
                               const QMetaObject *) {
        opened << caption + QLatin1Char(' ') + fields;
        ds->Locate(QStringLiteral("ID"), 3);
        return true;
    };
    EXPECT_EQ(row.Button->text(), QStringLiteral("..."));
    EXPECT_EQ(edit->CmPanel(), row.Panel);
    window.resize(500, 80);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    const struct {
        const char *name;
        std::function<void()> act;
    } ways[] = {
        {"Ctrl+Enter", [&] { QTest::keyClick(edit, Qt::Key_Return, Qt::ControlModifier); }},
        {"F2", [&] { QTest::keyClick(edit, Qt::Key_F2); }},
        {"clique duplo", [&] { QTest::mouseDClick(edit, Qt::LeftButton); }},
        {"botão ...", [&] { QTest::mouseClick(row.Button, Qt::LeftButton); }},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.name);
        opened.clear();
        edit->setText(QString());
        row.Panel->clear();
        edit->setFocus();
        way.act();
        EXPECT_EQ(opened, QStringList{QStringLiteral("Pesquisa Pessoa ID;NOME")});
        EXPECT_EQ(edit->text(), QStringLiteral("3"));
        EXPECT_EQ(row.Panel->text(), QStringLiteral("Bruno"));
    }
    EXPECT_EQ(windowF2, 0) << "F2 in the edit is its look-up";

    // Read-only: F2, the double click and the button open nothing, and F2 is the window's again.
    edit->SetReadOnly(true);
    opened.clear();
    for (const auto &way : ways) {
        if (QLatin1String(way.name) == QLatin1String("Ctrl+Enter"))
            continue;
        edit->setFocus();
        way.act();
    }
    EXPECT_EQ(opened, QStringList());
    EXPECT_EQ(windowF2, 1);
}

} // namespace
} // namespace tarvix
