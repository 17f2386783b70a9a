// The base form's shared behaviour: captions and re-titling, Enter and the page area, the
// arrow geometry, and the tool form's close button and shortcut.
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>

#include "controls/areas/cm_area.h"
#include "controls/buttons/cm_button.h"
#include "forms/base/hint_forms.h"
#include "framework/ui/window_messages.h"

namespace tarvix {
namespace {

// A tool form with a free-placed panel of controls.
class TProbeToolForm : public TClsTavinForm {
public:
    explicit TProbeToolForm(QWidget *owner) : TClsTavinForm(owner)
    {
        board = new QWidget(this);
        board->setObjectName(QStringLiteral("board"));
        board->setMinimumSize(400, 300);
        AddClientWidget(board);
    }
    QLineEdit *AddEdit(const QString &name, int x, int y)
    {
        auto *edit = new QLineEdit(board);
        edit->setObjectName(name);
        edit->setGeometry(x, y, 80, 18);
        return edit;
    }
    QWidget *board;
};

class ClsFormTest : public ::testing::Test {
protected:
    TProbeToolForm *Show(TProbeToolForm *form)
    {
        form->Show();
        form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form));
        return form;
    }
    static void Press(QWidget *w, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::keyClick(w, key, mods);
    }
};

TEST_F(ClsFormTest, CaptionsAndRetitleKeepThePartBeforeTheSuffix)
{
    TFormPtr<TProbeToolForm> form(CreateForm<TProbeToolForm>(nullptr));
    EXPECT_EQ(form->CaptionPrefix(), QStringLiteral("Cadastro de "));
    EXPECT_TRUE(form->ComeFromWeb());
    EXPECT_TRUE(form->ArrowNavigation());
    EXPECT_TRUE(form->DisableTavin());
    EXPECT_TRUE(form->ccMODULO().isEmpty());
    form->SetCaptions(QStringLiteral("Feriado"), QStringLiteral("Feriados"), gnMale);
    EXPECT_EQ(form->Caption(), QStringLiteral("Cadastro de Feriados"));
    EXPECT_EQ(ControlHint(form->bbtClose), QStringLiteral("Abandonar|Sai do Cadastro de Feriados <Ctrl+R>"));

    int altered = 0;
    form->OnAlterCaption = [&](TForm *) { ++altered; };
    form->SetCaption(QStringLiteral("Cadastro de Feriados - (01/2020) - x"));
    SendWindowMessage(form.get(), WindowMessage::Retitle);
    EXPECT_EQ(form->Caption(), QStringLiteral("Cadastro de Feriados")); // no user context: no suffix
    EXPECT_EQ(altered, 1);

    int ativou = 0;
    form->OnAtivaEmpresa = [&](TForm *) { ++ativou; };
    SendWindowMessage(form.get(), WindowMessage::User + 100);
    EXPECT_EQ(ativou, 1);
}

TEST_F(ClsFormTest, EnterMovesOnButAMemoKeepsIt)
{
    TFormPtr<TProbeToolForm> form(CreateForm<TProbeToolForm>(nullptr));
    QLineEdit *a = form->AddEdit("a", 10, 10);
    auto *memo = new QPlainTextEdit(form->board);
    memo->setGeometry(10, 40, 100, 40);
    QLineEdit *b = form->AddEdit("b", 10, 100);
    Show(form.get());
    a->setFocus();
    Press(a, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), memo);
    Press(memo, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), memo);
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("\n")); // the memo got its Enter
    b->setFocus();
    Press(b, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), memo);
}

// Builds the controls in the constructor, as a window definition does.
class TArrowForm : public TProbeToolForm {
public:
    explicit TArrowForm(QWidget *owner) : TProbeToolForm(owner)
    {
        top = AddEdit("top", 100, 10);
        near = AddEdit("near", 100, 25);
        farLeft = AddEdit("farLeft", 0, 50);
        farRight = AddEdit("farRight", 110, 52);
        button = new QPushButton(QStringLiteral("b"), board);
        button->setGeometry(100, 35, 60, 18);
        list = new QListWidget(board);
        list->setGeometry(100, 100, 80, 60);
    }
    QLineEdit *top, *near, *farLeft, *farRight;
    QPushButton *button;
    QListWidget *list;
};

TEST_F(ClsFormTest, ArrowGeometry)
{
    TFormPtr<TArrowForm> form(CreateForm<TArrowForm>(nullptr));
    form->Show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->top->setFocus();
    // "near" is 15 px lower (no target), the button is skipped; the 40 px row is the target
    // and "farRight" the nearest of it horizontally.
    QTest::keyClick(form->top, Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), form->farRight);
    // Up: the 27 px row holds "near" and, within 20 px of it, "top"; equally near
    // horizontally, the first in tab order wins.
    QTest::keyClick(form->farRight, Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), form->top);
    // The list keeps its arrows.
    form->list->addItems({QStringLiteral("1"), QStringLiteral("2")});
    form->list->setFocus();
    form->list->setCurrentRow(0);
    QTest::keyClick(form->list, Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), form->list);
    // Off: the arrows are left to the controls.
    form->SetArrowNavigation(false);
    form->top->setFocus();
    QTest::keyClick(form->top, Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), form->top);
}

class TPagesForm : public TClsTavinForm {
public:
    explicit TPagesForm(QWidget *owner) : TClsTavinForm(owner)
    {
        pages = new TCmPageArea(this);
        for (int p = 0; p < 3; ++p) {
            auto *page = new QWidget(pages);
            auto *layout = new QVBoxLayout(page);
            for (int i = 0; i < 2; ++i) {
                edits[p][i] = new QLineEdit(page);
                layout->addWidget(edits[p][i]);
            }
            pages->addTab(page, QStringLiteral("P%1").arg(p));
        }
        pages->setTabVisible(2, false);
        pages->SetAutoChangePages(true);
        after = new QLineEdit(this);
        AddClientWidget(pages);
        AddClientWidget(after, 0);
    }
    TCmPageArea *pages;
    QLineEdit *edits[3][2];
    QLineEdit *after;

protected:
    void FormCreate() override { SetActivePageArea(pages); }
};

TEST_F(ClsFormTest, EnterTurnsThePagesOfTheActivePageArea)
{
    TFormPtr<TPagesForm> form(CreateForm<TPagesForm>(nullptr));
    form->Show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->pages->SetActive(true);
    ASSERT_EQ(form->pages->LastControl(), form->edits[0][1]);

    // Shift+Enter on the first field of the first page does not change the page.
    form->edits[0][0]->setFocus();
    QTest::keyClick(form->edits[0][0], Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(form->pages->currentIndex(), 0);

    // Enter on the last field of a page goes to the next page's first field.
    form->edits[0][1]->setFocus();
    QTest::keyClick(form->edits[0][1], Qt::Key_Return);
    EXPECT_EQ(form->pages->currentIndex(), 1);
    EXPECT_EQ(QApplication::focusWidget(), form->edits[1][0]);

    // Shift+Enter on the first field goes back to the previous page's last field.
    QTest::keyClick(form->edits[1][0], Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(form->pages->currentIndex(), 0);
    EXPECT_EQ(QApplication::focusWidget(), form->edits[0][1]);

    // On the last visible page Enter stays there and moves on in tab order.
    form->pages->setCurrentIndex(1);
    form->edits[1][1]->setFocus();
    QTest::keyClick(form->edits[1][1], Qt::Key_Return);
    EXPECT_EQ(form->pages->currentIndex(), 1);
    EXPECT_NE(QApplication::focusWidget(), form->edits[1][1]);

    // Ctrl+keypad plus and minus turn the visible pages, wrapping around.
    QWidget *focus = QApplication::focusWidget();
    QTest::keyClick(focus, Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(form->pages->currentIndex(), 0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(form->pages->currentIndex(), 1);
}

TEST_F(ClsFormTest, CloseButtonAndCtrlR)
{
    TFormPtr<TProbeToolForm> form(CreateForm<TProbeToolForm>(nullptr));
    Show(form.get());
    EXPECT_TRUE(form->bbtClose->Cancel()); // Esc closes while ComeFromWeb
    form->bbtClose->setEnabled(false);
    form->bbtClose1->trigger();
    EXPECT_TRUE(form->isVisible());
    form->bbtClose->setEnabled(true);
    form->bbtClose1->trigger();
    EXPECT_FALSE(form->isVisible());

    TFormPtr<TProbeToolForm> other(CreateForm<TProbeToolForm>(nullptr));
    other->SetComeFromWeb(false);
    Show(other.get());
    EXPECT_FALSE(other->bbtClose->Cancel());
    other->mnuAtivaEmpresa->setVisible(true); // a window that offers the item shows it
    EXPECT_FALSE(other->mnuAtivaEmpresa->isEnabled());
    other->SetDisableTavin(false);
    EXPECT_TRUE(other->mnuAtivaEmpresa->isEnabled());
}

// The title bar shows the buttons each base gives: a dialog and a tool form the close button
// only, shown on their own, as an owned window or modally; a plain form keeps minimise and
// maximise, and a dialog that asks for maximise gets it.
TEST_F(ClsFormTest, TitleBarButtonsFollowTheBase)
{
    TFormPtr<TClsForm> owner(CreateForm<TClsForm>(nullptr));
    owner->Show();
    const auto buttons = [](const QWidget *w) {
        const Qt::WindowFlags f = w->windowFlags();
        QString text;
        if (f & Qt::WindowCloseButtonHint)
            text += QStringLiteral("close ");
        if (f & Qt::WindowMinimizeButtonHint)
            text += QStringLiteral("minimise ");
        if (f & Qt::WindowMaximizeButtonHint)
            text += QStringLiteral("maximise ");
        return text.trimmed().toStdString();
    };
    const std::string closeOnly = "close", all = "close minimise maximise";

    const struct {
        const char *kind;
        std::function<TForm *(QWidget *)> make;
        std::string expected;
    } cases[] = {
        {"dialog", [](QWidget *o) { return CreateForm<TClsCustomDialog>(o); }, closeOnly},
        {"tool form", [](QWidget *o) { return CreateForm<TProbeToolForm>(o); }, closeOnly},
        {"plain form", [](QWidget *o) { return CreateForm<TClsForm>(o); }, all},
        {"maximisable dialog",
         [](QWidget *o) {
             TClsCustomDialog *d = CreateForm<TClsCustomDialog>(o);
             d->SetBorderIcons(biSystemMenu | biMaximize);
             return d;
         },
         "close maximise"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        {
            TFormPtr<TForm> alone(c.make(nullptr));
            alone->Show();
            EXPECT_EQ(buttons(alone.get()), c.expected) << "on its own";
        }
        {
            TFormPtr<TForm> owned(c.make(owner.get()));
            owned->Show();
            EXPECT_EQ(owned->windowType(), Qt::Dialog);
            EXPECT_EQ(buttons(owned.get()), c.expected) << "owned";
        }
        {
            TFormPtr<TForm> modal(c.make(owner.get()));
            std::string shown;
            const TModalShownHook previous = SetModalShownHook([&](TForm *form) {
                shown = buttons(form);
                form->SetModalResult(mrCancel);
            });
            modal->ShowModal();
            SetModalShownHook(previous);
            EXPECT_EQ(shown, c.expected) << "modal";
        }
    }
}

} // namespace
} // namespace tarvix
