// Every field of every window the main menu opens, by its kind, on an office whose texts fill
// their columns: a date picked in its calendar takes no typed key, no step key, no wheel and no
// paste, leaves the window's month and the program's working date as they were, and is left by
// one Tab; Tab never stops on a page control's tabs; a memo is left by Tab with no tab character in it; the right click's menu of every
// line edit and memo offers one "Colar".

#include <QAbstractSpinBox>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTabBar>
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

} // namespace
} // namespace tarvix::test
