// Every field of every window the main menu opens, by its kind, on an office whose texts fill
// their columns: a date picked in its calendar takes no typed key, no step key, no wheel and no
// paste, leaves the window's month and the program's working date as they were, and is left by
// one Tab; Tab never stops on a page control's tabs; a memo is left by Tab with no tab character in it; the right click's menu of every
// line edit and memo offers one "Colar". Every picked date opens its calendar by a click on its
// button, by F4 and by Alt+Down, and the day picked there, by the mouse or by the keys, is the
// field's date.

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QTextEdit>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include "controls/simple/orv_date_edit.h"
#include "framework/data/data_atual.h"
#include "startup/support/office_menu_fixture.h"
#include "support/full_length_office.h"
#include "support/message_script.h"

namespace tarvix::test {
namespace {

QString FieldWalkClassOf(const QObject *o)
{
    return QString::fromLatin1(o->metaObject()->className()).section(QStringLiteral("::"), -1);
}

QString FieldWalkNameOf(const QWidget *w)
{
    return FieldWalkClassOf(w) + QLatin1Char(' ') + w->objectName();
}

bool FieldWalkReachable(const QWidget *w)
{
    return w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus);
}

// The items named "Colar" of the menu a right click on `w` opens (closed again).
int FieldWalkPasteItems(QWidget *w)
{
    QWidget *target = w;
    if (auto *area = qobject_cast<QAbstractScrollArea *>(w))
        target = area->viewport();
    const QPoint at = target->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
    QApplication::sendEvent(target, &event);
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    if (!menu)
        return -1;
    int pastes = 0;
    for (const QAction *action : menu->actions())
        if (QString(action->text()).remove(QLatin1Char('&')).startsWith(QLatin1String("Colar")))
            ++pastes;
    menu->close();
    return pastes;
}

class FieldKindsWalk : public OfficeMenuTest {
protected:
    void SetUp() override
    {
        OfficeMenuTest::SetUp();
        office_ = SeedFullLengthOffice(dbPath_);
        ShowMainMenu();
    }

    FullLengthOffice office_;
};

TEST_F(FieldKindsWalk, DatesArePickedMemosLeftByTabAndEveryMenuHasOneColar)
{
    QStringList findings, walked;
    int dates = 0, memos = 0, menus = 0;
    const auto note = [&findings](const QWidget *window, const QString &what) {
        findings << FieldWalkClassOf(window) + QStringLiteral(": ") + what;
    };
    const auto judge = [&](QWidget *window) {
        if (walked.contains(FieldWalkClassOf(window)))
            return;
        walked << FieldWalkClassOf(window);
        QCoreApplication::processEvents();
        QApplication::setActiveWindow(window);
        ScriptedMessages none; // nothing tried here asks anything
        const QDateTime working = ClsDBDataModule->CmSQLGlobals()->DataAtual().Data();
        for (TOrvDateEdit *date : window->findChildren<TOrvDateEdit *>()) {
            if (!FieldWalkReachable(date))
                continue;
            ++dates;
            const QDate before = date->Date();
            const QString title = window->windowTitle();
            date->setFocus(Qt::TabFocusReason);
            QApplication::clipboard()->setText(QStringLiteral("01/01/2020"));
            QTest::keyClicks(date, "1");
            for (int key : {int(Qt::Key_Up), int(Qt::Key_Down), int(Qt::Key_PageUp), int(Qt::Key_Delete)})
                QTest::keyClick(date, Qt::Key(key));
            QTest::keyClick(date, Qt::Key_V, Qt::ControlModifier);
            QWidget *text = date->findChild<QLineEdit *>();
            const QPointF at = text->rect().center();
            QWheelEvent wheel(at, text->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(text, &wheel);
            if (FieldWalkPasteItems(text) != 0)
                note(window, FieldWalkNameOf(date) + QStringLiteral(" offers \"Colar\""));
            QApplication::setActiveWindow(window);
            if (date->Date() != before)
                note(window, FieldWalkNameOf(date) + QStringLiteral(" changed to ") + date->Text());
            if (window->windowTitle() != title)
                note(window, FieldWalkNameOf(date) + QStringLiteral(" changed the title to ") + window->windowTitle());
            if (ClsDBDataModule->CmSQLGlobals()->DataAtual().Data() != working)
                note(window, FieldWalkNameOf(date) + QStringLiteral(" changed the working date"));
            date->setFocus(Qt::TabFocusReason);
            QTest::keyClick(date, Qt::Key_Tab);
            QWidget *focus = QApplication::focusWidget();
            if (!focus || focus == date || date->isAncestorOf(focus))
                note(window, FieldWalkNameOf(date) + QStringLiteral(" is not left by one Tab"));
        }
        // Tab goes from field to field, never stopping on the tabs of a page control.
        if (QWidget *start = window->focusWidget()) {
            start->setFocus(Qt::TabFocusReason);
            for (int i = 0; i < 60; ++i) {
                QWidget *focus = QApplication::focusWidget();
                if (!focus || focus->window() != window)
                    break;
                if (qobject_cast<QTabBar *>(focus)) {
                    note(window, QStringLiteral("Tab stops on the page tabs ") + focus->parentWidget()->objectName());
                    break;
                }
                QTest::keyClick(focus, Qt::Key_Tab);
            }
        }
        QList<QWidget *> edits;
        for (QPlainTextEdit *memo : window->findChildren<QPlainTextEdit *>())
            edits << memo;
        for (QTextEdit *memo : window->findChildren<QTextEdit *>())
            edits << memo;
        for (QWidget *memo : edits) {
            if (!FieldWalkReachable(memo))
                continue;
            ++memos;
            const auto textOf = [memo] {
                if (auto *plain = qobject_cast<QPlainTextEdit *>(memo))
                    return plain->toPlainText();
                return static_cast<QTextEdit *>(memo)->toPlainText();
            };
            const QString before = textOf();
            memo->setFocus(Qt::TabFocusReason);
            QTest::keyClick(memo, Qt::Key_Tab);
            QWidget *focus = QApplication::focusWidget();
            if (focus == memo)
                note(window, FieldWalkNameOf(memo) + QStringLiteral(" is not left by Tab"));
            if (textOf() != before)
                note(window, FieldWalkNameOf(memo) + QStringLiteral(" took the Tab as text"));
        }
        for (QLineEdit *line : window->findChildren<QLineEdit *>()) {
            if (line->isVisible() && line->isEnabled() && line->echoMode() == QLineEdit::Normal &&
                !qobject_cast<QAbstractSpinBox *>(line->parentWidget()))
                edits << line;
        }
        for (QWidget *edit : edits) {
            if (!edit->isVisible() || !edit->isEnabled())
                continue;
            ++menus;
            if (const int pastes = FieldWalkPasteItems(edit); pastes != 1)
                note(window, FieldWalkNameOf(edit) + QStringLiteral(" offers %1 \"Colar\"").arg(pastes));
            QApplication::setActiveWindow(window);
        }
    };
    WalkMenuWindows(judge);
    EXPECT_GT(walked.size(), 35) << walked.join(QLatin1Char(' ')).toStdString();
    // The windows of a reference month, the memos of the registers and dialogs, their edits.
    EXPECT_GE(dates, 5);
    EXPECT_GT(memos, 3);
    EXPECT_GT(menus, 40);
    EXPECT_EQ(findings.join(QLatin1Char('\n')).toStdString(), "");
}

TEST_F(FieldKindsWalk, EveryPickedDateOpensItsCalendarByMouseAndKeysAndTakesThePick)
{
    QStringList findings, walked;
    int dates = 0;
    const auto judge = [&](QWidget *window) {
        if (walked.contains(FieldWalkClassOf(window)))
            return;
        walked << FieldWalkClassOf(window);
        QCoreApplication::processEvents();
        QApplication::setActiveWindow(window);
        ScriptedMessages none; // picking a date asks nothing
        for (TOrvDateEdit *date : window->findChildren<TOrvDateEdit *>()) {
            if (!FieldWalkReachable(date))
                continue;
            ++dates;
            const QString name = FieldWalkClassOf(window) + QStringLiteral(": ") + FieldWalkNameOf(date);
            QCalendarWidget *calendar = date->calendarWidget();
            const auto opens = [&](const QString &way, const std::function<void()> &open) {
                date->setFocus(Qt::TabFocusReason);
                open();
                QCoreApplication::processEvents();
                if (!calendar->isVisible())
                    findings << name + QStringLiteral(": ") + way + QStringLiteral(" opens no calendar");
                return calendar->isVisible();
            };
            const auto landed = [&](const QString &way, const QDate &picked) {
                QCoreApplication::processEvents();
                if (calendar->isVisible()) {
                    findings << name + QStringLiteral(": the calendar stays open after a pick by ") + way;
                    calendar->window()->close();
                }
                if (date->Date() != picked)
                    findings << name + QStringLiteral(": picked %1 by %2, the field shows %3")
                                           .arg(picked.toString(QStringLiteral("dd/MM/yyyy")), way, date->Text());
                QApplication::setActiveWindow(window);
            };
            const QDate original = date->Date();
            // By the mouse: the button opens the calendar, a click on the day beside the date picks it.
            if (opens(QStringLiteral("a click on the button"), [date] {
                    QTest::mouseClick(date, Qt::LeftButton, {}, QPoint(date->width() - 5, date->height() / 2));
                })) {
                auto *days = calendar->findChild<QTableView *>();
                const QModelIndex current = days->currentIndex();
                const bool back = current.column() + 1 >= days->model()->columnCount();
                const QModelIndex beside = days->model()->index(current.row(), current.column() + (back ? -1 : 1));
                QTest::mouseClick(days->viewport(), Qt::LeftButton, {}, days->visualRect(beside).center());
                landed(QStringLiteral("the mouse"), original.addDays(back ? -1 : 1));
            }
            // By the keys: the arrows walk the days and Enter picks; the last pick puts the date back.
            const struct {
                const char *way;
                Qt::Key key;
                Qt::KeyboardModifiers modifiers;
                QDate pick;
            } ways[] = {
                {"F4", Qt::Key_F4, Qt::NoModifier, original.addDays(9)},
                {"Alt+Down", Qt::Key_Down, Qt::AltModifier, original},
            };
            for (const auto &way : ways) {
                const QString wayName = QString::fromLatin1(way.way);
                if (!opens(wayName, [date, &way] { QTest::keyClick(date, way.key, way.modifiers); }))
                    continue;
                QWidget *days = QApplication::focusWidget();
                if (!days || !calendar->isAncestorOf(days)) {
                    findings << name + QStringLiteral(": the calendar opened by ") + wayName + QStringLiteral(" has no focus");
                    calendar->window()->close();
                    continue;
                }
                for (qint64 left = calendar->selectedDate().daysTo(way.pick); left != 0;) {
                    const qint64 step = left >= 7 ? 7 : left <= -7 ? -7 : left > 0 ? 1 : -1;
                    QTest::keyClick(days, step == 7 ? Qt::Key_Down : step == -7 ? Qt::Key_Up
                                                                   : step > 0   ? Qt::Key_Right : Qt::Key_Left);
                    left -= step;
                }
                QTest::keyClick(days, Qt::Key_Return);
                landed(wayName, way.pick);
            }
        }
    };
    for (const auto &[path, action] : MainMenuItems(window_)) {
        if (OpensNoWindow(path) || !action->isEnabled())
            continue;
        SCOPED_TRACE(path.toStdString());
        InspectWindowsOpenedBy(
            [action = action] {
                ShowMenusAbove(action);
                action->trigger();
            },
            judge);
        if (TForm *child = window_->CurrentChild(); child && child->isVisible())
            child->Close();
    }
    // The windows of a reference month and the tax check's choices.
    EXPECT_GE(dates, 6) << walked.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(findings.join(QLatin1Char('\n')).toStdString(), "");
}

// The calendar's cursor walking the days and months is no choice: browsed by the keys and left by
// Esc, the date, the window and the working date stay as they were; a pick changes the date once.
// Every item of a field's menu that names a key is a key that does it there.
TEST_F(FieldKindsWalk, ACalendarBrowsedAndLeftByEscChangesNothingAndEveryNamedKeyActs)
{
    QStringList findings, walked;
    int dates = 0, named = 0;
    const auto judge = [&](QWidget *window) {
        if (walked.contains(FieldWalkClassOf(window)))
            return;
        walked << FieldWalkClassOf(window);
        QCoreApplication::processEvents();
        QApplication::setActiveWindow(window);
        ScriptedMessages none; // browsing and picking ask nothing
        QList<QLineEdit *> lines;
        for (QLineEdit *line : window->findChildren<QLineEdit *>())
            if (line->isVisible() && line->isEnabled() && line->echoMode() == QLineEdit::Normal &&
                !qobject_cast<QAbstractSpinBox *>(line->parentWidget()))
                lines << line;
        for (TOrvDateEdit *date : window->findChildren<TOrvDateEdit *>()) {
            if (!FieldWalkReachable(date))
                continue;
            ++dates;
            const QString name = FieldWalkClassOf(window) + QStringLiteral(": ") + FieldWalkNameOf(date);
            QCalendarWidget *calendar = date->calendarWidget();
            const QDate original = date->Date();
            const QDateTime working = ClsDBDataModule->CmSQLGlobals()->DataAtual().Data();
            int changes = 0, picks = 0;
            QObject counting;
            QObject::connect(date, &QDateEdit::dateChanged, &counting, [&changes] { ++changes; });
            QObject::connect(date, &TOrvDateEdit::Picked, &counting, [&picks] { ++picks; });
            const auto openByF4 = [&] {
                date->setFocus(Qt::TabFocusReason);
                QTest::keyClick(date, Qt::Key_F4);
                QCoreApplication::processEvents();
                QWidget *days = QApplication::focusWidget();
                return calendar->isVisible() && days && calendar->isAncestorOf(days) ? days : nullptr;
            };
            QWidget *days = openByF4();
            if (!days) {
                findings << name + QStringLiteral(": F4 opens no calendar with the focus");
                continue;
            }
            for (Qt::Key key : {Qt::Key_PageUp, Qt::Key_PageUp, Qt::Key_Left, Qt::Key_Down, Qt::Key_PageDown})
                QTest::keyClick(days, key);
            if (date->Date() != original || changes != 0)
                findings << name + QStringLiteral(": browsing the calendar changed the date to ") + date->Text();
            QTest::keyClick(days, Qt::Key_Escape);
            QCoreApplication::processEvents();
            if (calendar->isVisible())
                findings << name + QStringLiteral(": Esc leaves the calendar open");
            if (!window->isVisible())
                findings << name + QStringLiteral(": Esc in the calendar closed the window");
            if (date->Date() != original || changes != 0)
                findings << name + QStringLiteral(": Esc kept the browsed date ") + date->Text();
            if (ClsDBDataModule->CmSQLGlobals()->DataAtual().Data() != working)
                findings << name + QStringLiteral(": the browse moved the working date");
            QApplication::setActiveWindow(window);
            // A pick by Enter: once, whatever was browsed before it.
            if ((days = openByF4())) {
                QTest::keyClick(days, Qt::Key_PageUp);
                QTest::keyClick(days, Qt::Key_Right);
                QTest::keyClick(days, Qt::Key_Return);
                QCoreApplication::processEvents();
                const QDate picked = original.addMonths(-1).addDays(1);
                if (date->Date() != picked || changes != 1 || picks != 1)
                    findings << name + QStringLiteral(": a pick of %1 gave %2 in %3 changes and %4 picks")
                                           .arg(picked.toString(QStringLiteral("dd/MM/yyyy")), date->Text())
                                           .arg(changes)
                                           .arg(picks);
                QApplication::setActiveWindow(window);
                date->SetDate(original);
            }
            if (QLineEdit *text = date->findChild<QLineEdit *>())
                lines << text;
        }
        // The menu's items naming a key that only selects or copies: the key does what the item does.
        for (QLineEdit *line : lines) {
            QWidget *field = qobject_cast<QAbstractSpinBox *>(line->parentWidget()) ? line->parentWidget() : line;
            if (line->text().isEmpty())
                continue;
            const QPoint at = line->rect().center();
            QContextMenuEvent event(QContextMenuEvent::Mouse, at, line->mapToGlobal(at));
            QApplication::sendEvent(line, &event);
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                continue;
            QStringList keys;
            for (const QAction *action : menu->actions())
                if (action->objectName() == QLatin1String("select-all") && action->text().contains(QLatin1Char('\t')))
                    keys << action->text().section(QLatin1Char('\t'), 1);
            menu->close();
            QApplication::setActiveWindow(window);
            for (const QString &key : keys) {
                ++named;
                field->setFocus(Qt::TabFocusReason);
                line->deselect();
                QTest::keySequence(field, QKeySequence(key));
                if (line->selectedText() != line->text())
                    findings << FieldWalkClassOf(window) + QStringLiteral(": ") + FieldWalkNameOf(field) +
                                    QStringLiteral(": \"Selecionar tudo ") + key + QStringLiteral("\" selects nothing");
                QApplication::setActiveWindow(window);
            }
        }
    };
    for (const auto &[path, action] : MainMenuItems(window_)) {
        if (OpensNoWindow(path) || !action->isEnabled())
            continue;
        SCOPED_TRACE(path.toStdString());
        InspectWindowsOpenedBy(
            [action = action] {
                ShowMenusAbove(action);
                action->trigger();
            },
            judge);
        if (TForm *child = window_->CurrentChild(); child && child->isVisible())
            child->Close();
    }
    EXPECT_GE(dates, 6) << walked.join(QLatin1Char(' ')).toStdString();
    EXPECT_GT(named, 10);
    EXPECT_EQ(findings.join(QLatin1Char('\n')).toStdString(), "");
}

} // namespace
} // namespace tarvix::test
