/*
 * Checks the helpers that the controls share: plain functions on years, text, numbers, names and
 * hints, then event hooks, the focus controller and window messages. The later tests use small
 * widgets that write down what reaches them, so that the order of arrival, or that nothing
 * arrived, can be compared. Keys are sent through QTest and travel the real event path. The focus
 * controller is one shared instance, so a test that sets it up must also undo its settings before
 * its local objects go.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "controls/common/cm_messages.h"
#include "controls/common/cm_utils.h"
#include "controls/common/common_properties.h"
#include "controls/common/focus_controller.h"

using namespace tarvix;

namespace {

TEST(CmUtils, ExpandYearTable)
{
    struct Case { qint16 in; int pivot; qint16 out; };
    // With pivot 46, a two-digit year up to the pivot lands in the 2000s and one above it in the
    // 1900s: 46 gives 2046, 47 gives 1947. Three digits get their missing millennium (123 gives
    // 2123, 950 gives 1950), and a full year stays as it is.
    const Case cases[] = {{5, 46, 2005},  {45, 46, 2045},   {47, 46, 1947}, {46, 46, 2046},
                          {123, 46, 2123}, {950, 46, 1950}, {1999, 46, 1999}, {0, 46, 2000}};
    for (const Case &c : cases) {
        qint16 y = c.in;
        // The year is changed in place, so a copy is passed and c.in stays intact for the failure
        // text.
        ExpandYear(y, c.pivot);
        EXPECT_EQ(y, c.out) << c.in << " pivot " << c.pivot;
    }
}

TEST(CmUtils, TextHelpers)
{
    // Text just put in is not searched again: each "a" is doubled once, though the replacement
    // itself contains "a".
    EXPECT_EQ(ReplaceAll("banana", "a", "aa"), "baanaanaa");
    // An empty search text matches nothing and returns the input unchanged.
    EXPECT_EQ(ReplaceAll("abc", "", "x"), "abc");
    EXPECT_EQ(ReplaceAll("aAa", "a", "b"), "bAb");
    EXPECT_EQ(RemoveChars("12.345-67", ".-"), "1234567");
    // The fill goes on the left, so the text ends up at the right edge; text that is too long
    // loses its beginning, "abcdef" in 3 giving "def".
    EXPECT_EQ(RightPadded("abc", 5, true), "  abc");
    EXPECT_EQ(RightPadded("abcdef", 3, true), "def");
    // With false a short text is not filled.
    EXPECT_EQ(RightPadded("ab", 5, false), "ab");
    EXPECT_EQ(LeftPadded("abc", 5, true), "abc  ");
    // The cut to the width happens even with false, and here the end is what goes.
    EXPECT_EQ(LeftPadded("abcdef", 3, false), "abc");
    EXPECT_EQ(ChooseVariant(true, 1, "x"), QVariant(1));
    EXPECT_EQ(ChooseVariant(false, 1, "x"), QVariant("x"));
}

TEST(CmUtils, IsValidFloatUsesCommaDecimal)
{
    double v = 0;
    EXPECT_TRUE(IsValidFloat("1234,5", v));
    EXPECT_DOUBLE_EQ(v, 1234.5);
    EXPECT_TRUE(IsValidFloat("-12", v));
    EXPECT_DOUBLE_EQ(v, -12);
    EXPECT_FALSE(IsValidFloat("1.234,5", v)); // thousands dot is not a float character
    EXPECT_FALSE(IsValidFloat("12a", v));
    EXPECT_FALSE(IsValidFloat("", v));
    EXPECT_FALSE(IsValidFloat("-", v));
}

TEST(CmUtils, UniqueComponentNameAndDateParts)
{
    QWidget form;
    auto *a = new QWidget(&form);
    a->setObjectName("CmLabel1");
    auto *inner = new QWidget(&form);
    // Nested one level deeper, so the answer CmLabel3 shows that names are sought among all
    // descendants, not just direct children.
    auto *b = new QWidget(inner);
    b->setObjectName("CmLabel2");
    EXPECT_EQ(UniqueComponentName(&form, "CmLabel"), "CmLabel3");
    EXPECT_EQ(UniqueComponentName(&form, "Other"), "Other1");
    const QDate d(2026, 12, 5);
    EXPECT_EQ(DayOfDate(d), 5);
    EXPECT_EQ(MonthOfDate(d), 12);
    EXPECT_EQ(YearOfDate(d), 2026);
}

TEST(CmUtils, ShowControlPageShowsHiddenTab)
{
    QWidget form;
    auto *tabs = new QTabWidget(&form);
    auto *p1 = new QWidget;
    auto *p2 = new QWidget;
    auto *edit = new QLineEdit(p2);
    tabs->addTab(p1, "1");
    tabs->addTab(p2, "2");
    tabs->setTabVisible(1, false);
    int changes = 0;
    // Connected after the pages are added, because adding the first page to an empty tab widget
    // also emits currentChanged and would be counted.
    QObject::connect(tabs, &QTabWidget::currentChanged, [&] { ++changes; });
    ShowControlPage(edit);
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_TRUE(tabs->isTabVisible(1));
    EXPECT_EQ(changes, 1);
    ShowControlPage(edit); // already current: nothing
    EXPECT_EQ(changes, 1);
}

TEST(CmUtils, HintParts)
{
    EXPECT_EQ(GetShortHint("Curto|Longo"), "Curto");
    EXPECT_EQ(GetLongHint("Curto|Longo"), "Longo");
    // Without a separator the whole text serves as the long hint.
    EXPECT_EQ(GetLongHint("Só"), "Só");
    QLineEdit e;
    // The tooltip gets the short part alone, while the full text stays readable through
    // ControlHint.
    SetControlHint(&e, "Curto|Longo");
    EXPECT_EQ(e.toolTip(), "Curto");
    EXPECT_EQ(ControlHint(&e), "Curto|Longo");
}

// A line edit that records the keys it received.
class RecordingEdit : public QLineEdit, public ICmControl {
public:
    RecordingEdit() : props_(new TCommonProperties(this)) {}
    TCommonProperties *CommonProperties() const override { return props_; }
    // Belongs to the test, not to the edit; while it is null, keys are typed but not recorded.
    std::vector<QString> *log = nullptr;

protected:
    // Records before typing, so a missing "control" entry means that the key was stopped before it
    // got here.
    void keyPressEvent(QKeyEvent *e) override
    {
        if (log)
            log->push_back("control");
        QLineEdit::keyPressEvent(e);
    }

private:
    TCommonProperties *props_;
};

TEST(CommonProperties, HooksRunInOrderBeforeTheControlAndCanConsume)
{
    RecordingEdit edit;
    std::vector<QString> log;
    edit.log = &log;
    TCommonProperties *cp = CommonPropertiesOf(&edit);
    ASSERT_EQ(cp, edit.CommonProperties());
    EXPECT_EQ(cp->OwnerCommands(), TOrvOwnerCommands(ocDoControl));
    // Captured by reference, so the second hook can be switched to consuming without being
    // registered again.
    bool consume = false;
    const auto h1 = cp->AddHook([&](QEvent *e) {
        // Hooks see other events too, such as the key's release; without this check one click
        // would log more than one entry.
        if (e->type() == QEvent::KeyPress)
            log.push_back("hook1");
        return false;
    });
    const auto h2 = cp->AddHook([&](QEvent *e) {
        if (e->type() == QEvent::KeyPress) {
            log.push_back("hook2");
            return consume;
        }
        return false;
    });
    QTest::keyClick(&edit, Qt::Key_A);
    EXPECT_EQ(log, (std::vector<QString>{"hook1", "hook2", "control"}));
    log.clear();
    consume = true;
    QTest::keyClick(&edit, Qt::Key_B);
    // The hook's true ends the key's journey: no "control" entry, and "b" is missing from the text
    // below.
    EXPECT_EQ(log, (std::vector<QString>{"hook1", "hook2"}));
    EXPECT_EQ(edit.text(), "a");
    log.clear();
    cp->RemoveHook(h1);
    cp->RemoveHook(h1); // twice is harmless
    cp->RemoveHook(h2);
    EXPECT_EQ(cp->HookCount(), 0);
    QTest::keyClick(&edit, Qt::Key_C);
    EXPECT_EQ(log, (std::vector<QString>{"control"}));
}

TEST(CommonProperties, HookMayRemoveItselfWhileRunning)
{
    RecordingEdit edit;
    TCommonProperties *cp = edit.CommonProperties();
    int calls = 0;
    // Declared before the hook is added because the lambda needs the handle that AddHook returns
    // only afterwards; the capture by reference lets it read the final value.
    TCmHookHandle self = 0;
    self = cp->AddHook([&](QEvent *e) {
        if (e->type() == QEvent::KeyPress) {
            ++calls;
            cp->RemoveHook(self);
        }
        return false;
    });
    QTest::keyClick(&edit, Qt::Key_A);
    QTest::keyClick(&edit, Qt::Key_B);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(edit.text(), "ab");
}

TEST(CommonProperties, OnlyFamilyControlsAnswer)
{
    QLineEdit plain;
    EXPECT_EQ(CommonPropertiesOf(&plain), nullptr);
    EXPECT_EQ(CommonPropertiesOf(nullptr), nullptr);
}

// A window that records the messages it receives.
class MessageWindow : public QWidget {
public:
    std::vector<std::pair<int, qintptr>> messages;

protected:
    // Returning true marks the message as handled; other events must go on to QWidget, or the
    // window would not show and activate normally.
    bool event(QEvent *e) override
    {
        if (const TCmMessageEvent *m = AsCmMessage(e)) {
            messages.emplace_back(m->Msg(), m->WParam());
            return true;
        }
        return QWidget::event(e);
    }
};

TEST(FocusController, ArrowOnButtonPostsFormMessageButNotInEdit)
{
    // The result is not used: the call is there so that the controller exists before any key is
    // sent.
    TCmFocusController::Instance();
    MessageWindow form;
    auto *layout = new QVBoxLayout(&form);
    auto *button = new QPushButton("OK");
    auto *edit = new QLineEdit;
    layout->addWidget(button);
    layout->addWidget(edit);
    form.show();
    form.activateWindow();
    // Focus reaches the button only in an active window, so the test stops here if activation
    // fails.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Down);
    // The message is posted, not sent, and arrives only once the event queue runs.
    QCoreApplication::processEvents();
    ASSERT_EQ(form.messages.size(), 1u);
    EXPECT_EQ(form.messages[0].first, 1527);
    EXPECT_EQ(form.messages[0].second, VK_DOWN);
    // Emptied so that the last check concerns the edit's keys alone, which the edit keeps for
    // moving its cursor.
    form.messages.clear();
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Up);
    QTest::keyClick(edit, Qt::Key_Left);
    QCoreApplication::processEvents();
    EXPECT_TRUE(form.messages.empty());
}

class FakeBar : public ICmHintBar {
public:
    explicit FakeBar(QWidget *w) : widget(w) {}
    QWidget *HintBarWidget() override { return widget; }
    void ShowActiveHint(QWidget *active) override { shown = GetLongHint(ControlHint(active)); }
    QWidget *widget;
    // The starting text tells a bar that was never called from one that was given an empty hint.
    QString shown = "untouched";
};

TEST(FocusController, HintGoesOnlyToTheActiveFormsBar)
{
    TCmFocusController &fc = TCmFocusController::Instance();
    QWidget formA, formB;
    auto *editA = new QLineEdit(&formA);
    SetControlHint(editA, "Código|Código do cliente");
    FakeBar barA(new QWidget(&formA)), barB(new QWidget(&formB));
    // The other form's bar is registered first, so choosing a bar by registration order would fail
    // the test.
    fc.RegisterStatusBar(&barB);
    fc.RegisterStatusBar(&barA);
    QWidget *chained = nullptr;
    fc.OnActiveControlChange = [&](QWidget *w) { chained = w; };
    fc.SetActive(true);
    formB.show();
    formA.show();
    formA.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&formA));
    editA->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(barA.shown, "Código do cliente");
    EXPECT_EQ(barB.shown, "untouched");
    EXPECT_EQ(chained, editA);
    // The controller outlives this test, while the callback refers to a local variable and the
    // bars live on the stack; all of them must be detached before the function ends.
    fc.SetActive(false);
    fc.OnActiveControlChange = nullptr;
    fc.UnregisterStatusBar(&barA);
    fc.UnregisterStatusBar(&barB);
}

TEST(CmMessages, SendAndPostReachTheReceiver)
{
    MessageWindow w;
    SendCmMessage(&w, CM_CTRLENTER);
    EXPECT_EQ(w.messages.size(), 1u);
    PostCmMessage(&w, CM_ATIVAEMPRESA, 7);
    // Sending delivered its message at once, but the posted one is still queued, so the count
    // stays at 1 until events are processed.
    EXPECT_EQ(w.messages.size(), 1u);
    QCoreApplication::processEvents();
    ASSERT_EQ(w.messages.size(), 2u);
    EXPECT_EQ(w.messages[1], std::make_pair(1124, qintptr(7)));
}

} // namespace
