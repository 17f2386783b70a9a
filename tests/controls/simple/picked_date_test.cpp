// A date picked in its calendar (a window's reference month): every way of typing into it, stepping
// it or bringing text into it leaves the date as it was, one Tab leaves it, and its calendar opens
// and picks by keys as by the mouse.
#include <functional>

#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include "controls/common/widget_cover.h"
#include "controls/simple/orv_date_edit.h"

namespace tarvix {
namespace {

// An active window with the date 15/03/2026 between two plain edits and the focus on the date. The
// three are created in the order before, date, after, which is also the order Tab follows. The
// tests build a new window for each way they try, so no attempt sees what an earlier one left.
class PickedDateWindow {
public:
    PickedDateWindow()
    {
        InstallWidgetCover();
        before = new QLineEdit(&window);
        before->setGeometry(10, 10, 100, 24);
        date = new TOrvDateEdit(&window);
        date->setGeometry(10, 50, 140, 24);
        date->SetDateRequired(true);
        date->SetDate(QDate(2026, 3, 15));
        // Attached after SetDate, so the starting date is not counted as a change.
        date->OnChange = [this](QObject *) { ++changes; };
        after = new QLineEdit(&window);
        after->setGeometry(10, 90, 100, 24);
        window.resize(300, 200);
        window.show();
        window.activateWindow();
        // An EXPECT, since gtest's ASSERT macros cannot be used in a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        date->setFocus(Qt::TabFocusReason);
        // Lets work queued by the focus change finish before the test acts.
        QCoreApplication::processEvents();
    }

    // The line edit inside the date control. Mouse, wheel, drop and composed-text events are sent
    // to it, as it is the widget under the pointer, while keys go to the date itself.
    QLineEdit *Text() const { return date->findChild<QLineEdit *>(); }

    // The menu a right click on the date's text opens, already shown.
    QMenu *RightClickMenu()
    {
        QLineEdit *text = Text();
        const QPoint at = text->rect().center();
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, text->mapToGlobal(at));
        // sendEvent returns once the event is handled, so the menu has to be open by then; without
        // a pop-up, or with one that is not a menu, the cast below gives null.
        QApplication::sendEvent(text, &menuEvent);
        return qobject_cast<QMenu *>(QApplication::activePopupWidget());
    }

    QWidget window;
    QLineEdit *before = nullptr;
    TOrvDateEdit *date = nullptr;
    QLineEdit *after = nullptr;
    int changes = 0;
};

// Joins the menu's labels with "|", leaving out separators and the "&" that marks a shortcut
// letter, so "&Copiar" compares as "Copiar".
QString ShownItems(const QMenu *menu)
{
    QStringList items;
    for (const QAction *action : menu->actions())
        if (!action->isSeparator())
            items << QString(action->text()).remove(QLatin1Char('&'));
    return items.join(QLatin1Char('|'));
}

TEST(PickedDate, NoKeyWheelPasteDropOrMenuItemChangesTheDate)
{
    // Each entry is one way of trying to change the date, with a name for the failure message. The
    // loop below makes the same checks after every one of them.
    const struct {
        const char *way;
        std::function<void(PickedDateWindow &)> act;
    } ways[] = {
        {"digit", [](PickedDateWindow &w) { QTest::keyClicks(w.date, "1"); }},
        {"whole date typed", [](PickedDateWindow &w) { QTest::keyClicks(w.date, "05/01/2025"); }},
        {"letter", [](PickedDateWindow &w) { QTest::keyClicks(w.date, "x"); }},
        {"Up", [](PickedDateWindow &w) { QTest::keyClick(w.date, Qt::Key_Up); }},
        {"Down", [](PickedDateWindow &w) { QTest::keyClick(w.date, Qt::Key_Down); }},
        {"PgUp", [](PickedDateWindow &w) { QTest::keyClick(w.date, Qt::Key_PageUp); }},
        {"PgDown", [](PickedDateWindow &w) { QTest::keyClick(w.date, Qt::Key_PageDown); }},
        {"Delete", [](PickedDateWindow &w) { QTest::keyClick(w.date, Qt::Key_Delete); }},
        {"Backspace", [](PickedDateWindow &w) { QTest::keyClick(w.date, Qt::Key_Backspace); }},
        {"Ctrl+V", [](PickedDateWindow &w) { QTest::keyClick(w.date, Qt::Key_V, Qt::ControlModifier); }},
        {"Shift+Insert", [](PickedDateWindow &w) { QTest::keyClick(w.date, Qt::Key_Insert, Qt::ShiftModifier); }},
        {"Ctrl+X", [](PickedDateWindow &w) { QTest::keyClick(w.date, Qt::Key_X, Qt::ControlModifier); }},
        {"wheel up",
         [](PickedDateWindow &w) {
             const QPointF at = w.Text()->rect().center();
             // The 120 is one notch of a common wheel, in Qt's eighths of a degree.
             QWheelEvent wheel(at, w.Text()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                               Qt::NoScrollPhase, false);
             QApplication::sendEvent(w.Text(), &wheel);
         }},
        {"wheel down",
         [](PickedDateWindow &w) {
             const QPointF at = w.Text()->rect().center();
             // The same notch turned the other way, since stepping down could be let through on
             // its own.
             QWheelEvent wheel(at, w.Text()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                               Qt::NoScrollPhase, false);
             QApplication::sendEvent(w.Text(), &wheel);
         }},
        {"middle click", [](PickedDateWindow &w) { QTest::mouseClick(w.Text(), Qt::MiddleButton); }},
        {"drop",
         [](PickedDateWindow &w) {
             QMimeData mime;
             mime.setText(QStringLiteral("01/01/2020"));
             const QPoint at = w.Text()->rect().center();
             // Qt sends a drag's enter before its drop, so the test does too. Both events point at
             // the same mime data, which lives until this function ends.
             QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(w.Text(), &enter);
             QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(w.Text(), &drop);
         }},
        {"composed text",
         [](PickedDateWindow &w) {
             QInputMethodEvent composed;
             // An input method commits text without a key press, so refusing keys alone would not
             // stop it.
             composed.setCommitString(QStringLiteral("7"));
             QApplication::sendEvent(w.Text(), &composed);
         }},
        {"every item of the right click's menu",
         [](PickedDateWindow &w) {
             QMenu *menu = w.RightClickMenu();
             // Leaves only this function on failure; the checks after way.act still run.
             ASSERT_NE(menu, nullptr);
             // Nothing that would type or step: no "Colar", no "Passo acima/abaixo".
             EXPECT_EQ(ShownItems(menu).section(QLatin1Char('\t'), 0, 0).toStdString(), "Copiar");
             // Triggers whatever is enabled, so an item that could alter the date would show in
             // the checks of the loop.
             for (QAction *action : menu->actions())
                 if (action->isEnabled())
                     action->trigger();
             // Triggering an action by code does not close its menu.
             menu->close();
             // The menu took the window's activation, as a real pop-up does, and gives it back.
             w.window.activateWindow();
             // Without an active window no widget reports the focus, and the Tab checks that
             // follow would fail for that reason alone.
             ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
         }},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.way);
        PickedDateWindow w;
        // A valid date other than the window's, so a paste that got in would be seen. It is set on
        // every pass, because copying in one way replaces it.
        QApplication::clipboard()->setText(QStringLiteral("01/01/2020"));
        way.act(w);
        QCoreApplication::processEvents();
        EXPECT_EQ(w.date->Date(), QDate(2026, 3, 15));
        EXPECT_EQ(w.Text()->text().toStdString(), "15/03/2026");
        // Catches also a date that was changed and then put back, which the two checks above would
        // miss.
        EXPECT_EQ(w.changes, 0);
        // Whatever was tried, one Tab leaves the date, one Shift+Tab comes back before it.
        ASSERT_TRUE(w.date->hasFocus());
        // Sent to whichever widget holds the focus at that moment, as from a real keyboard, and
        // only once: a control that used the first Tab to move among its own parts would fail the
        // next check.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_TRUE(w.after->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
        EXPECT_TRUE(w.date->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
        EXPECT_TRUE(w.before->hasFocus());
    }
}

TEST(PickedDate, TheCalendarOpensAndPicksByKeysAsByTheMouse)
{
    const struct {
        const char *way;
        std::function<void(PickedDateWindow &)> open;
    } ways[] = {
        {"F4", [](PickedDateWindow &w) { QTest::keyClick(w.date, Qt::Key_F4); }},
        {"Alt+Down", [](PickedDateWindow &w) { QTest::keyClick(w.date, Qt::Key_Down, Qt::AltModifier); }},
        {"click on the button",
         [](PickedDateWindow &w) {
             // Five pixels in from the right edge, at half height, is where the drop-down button
             // lies.
             QTest::mouseClick(w.date, Qt::LeftButton, {}, QPoint(w.date->width() - 5, w.date->height() / 2));
         }},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.way);
        PickedDateWindow w;
        way.open(w);
        QCalendarWidget *calendar = w.date->calendarWidget();
        ASSERT_TRUE(calendar->isVisible());
        // The next day, by the arrows and Enter in the calendar.
        QWidget *days = QApplication::focusWidget();
        // Opening has to bring the focus into the calendar, otherwise the arrow and Return would
        // go elsewhere; the null check guards the call after it.
        ASSERT_TRUE(days && calendar->isAncestorOf(days));
        QTest::keyClick(days, Qt::Key_Right);
        QTest::keyClick(days, Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_FALSE(calendar->isVisible());
        EXPECT_EQ(w.date->Date(), QDate(2026, 3, 16));
        // Moving to day 16 and confirming it count as one change together, not one for each key.
        EXPECT_EQ(w.changes, 1);
    }
}

// A window that lets its date be typed keeps the typing and the stepping of the date parts.
TEST(PickedDate, AWindowMayLetTheDateBeTyped)
{
    PickedDateWindow w;
    w.date->SetTypingAllowed(true);
    // Typed without slashes: 05, 01 and 2025 fill day, month and year in turn, giving 5 January
    // 2025.
    QTest::keyClicks(w.date, "05012025");
    QTest::keyClick(w.date, Qt::Key_Tab);
    EXPECT_TRUE(w.after->hasFocus());
    EXPECT_EQ(w.date->Date(), QDate(2025, 1, 5));
}

} // namespace
} // namespace tarvix
