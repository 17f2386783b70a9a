// Every field of every window the main menu opens, by its kind, on an office whose texts fill
// their columns: a date picked in its calendar takes no typed key, no step key, no wheel and no
// paste, leaves the window's month and the program's working date as they were, and is left by
// one Tab; Tab never stops on a page control's tabs; a memo is left by Tab with no tab character in it; the right click's menu of every
// line edit and memo offers one "Colar". Every picked date opens its calendar by a click on its
// button, by F4 and by Alt+Down, and the day picked there, by the mouse or by the keys, is the
// field's date. Text pasted into any kind of text field, by Ctrl+V or by the menu's "Colar", and
// however long, goes in at once as typing it gives; every item of a field's menu that names a key
// is a key that does it there.

#include <ctime>
#include <memory>
#include <typeinfo>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QComboBox>
#include <QHash>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QAbstractItemView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QTextEdit>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include "controls/common/field_data_link.h"
#include "controls/common/takes_text.h"
#include "controls/grid/cm_dbgrid.h"
#include "controls/simple/orv_date_edit.h"
#include "forms/nav/nav_db_form.h"
#include "forms/search/find_form.h"
#include "framework/data/cm_dataset.h"
#include "platform/core/exceptions.h"
#include "platform/data/dataset.h"
#include "platform/data/fields.h"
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

// A window class is judged once however many ways the menu opens it; the first time, it is made
// the active window with its pending events run, as a user's click would leave it.
bool FirstWalkOf(QWidget *window, QStringList &walked)
{
    if (walked.contains(FieldWalkClassOf(window)))
        return false;
    walked << FieldWalkClassOf(window);
    QCoreApplication::processEvents();
    QApplication::setActiveWindow(window);
    return true;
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

// The longest the window thread may be held by one step of the user's. The sanitizers' build
// runs unoptimised and checks every access: its bound is for holds, not for its speed.
#if defined(__SANITIZE_ADDRESS__)
constexpr qint64 kWindowThreadBoundMs = 1000;
#else
constexpr qint64 kWindowThreadBoundMs = 200;
#endif

// The processor time the window thread has spent: what a paste cost it, which the other work of a
// busy machine does not add to, as it adds to the time on the clock.
qint64 WindowThreadTimeMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// A text field the user types into, as the walk reaches it: a line edit (its spin box's, where
// it has one: keys go to the box), or a memo.
struct TWalkedField {
    QWidget *Keys = nullptr;    // where keys are typed
    QWidget *Menu = nullptr;    // where the right click lands
    QLineEdit *Line = nullptr;  // null for a memo
    bool Memo = false;

    QString Text() const
    {
        if (Line)
            return Line->displayText();
        if (auto *plain = qobject_cast<QPlainTextEdit *>(Keys))
            return plain->toPlainText();
        return static_cast<QTextEdit *>(Keys)->toPlainText();
    }
    // A field of the same kind takes text alike: the same class, mask, room and rules.
    QString Kind() const
    {
        QString kind = FieldWalkClassOf(Keys);
        if (Line) {
            kind += QLatin1Char('|') + Line->inputMask() + QLatin1Char('|')
                    + (Line->maxLength() >= 32767 ? QStringLiteral("no length") : QStringLiteral("length"));
            if (const QValidator *validator = Line->validator())
                kind += QLatin1Char('|') + QString::fromLatin1(typeid(*validator).name());
        }
        return kind;
    }
};

// The text fields of the window a user can type into; a date picked in its calendar takes no
// text at all (judged by its own walk).
QList<TWalkedField> WalkedTextFields(QWidget *window)
{
    QList<TWalkedField> fields;
    for (QLineEdit *line : window->findChildren<QLineEdit *>()) {
        if (!line->isVisible() || line->echoMode() != QLineEdit::Normal)
            continue;
        TWalkedField field;
        field.Line = line;
        field.Keys = field.Menu = line;
        if (auto *box = qobject_cast<QAbstractSpinBox *>(line->parentWidget())) {
            if (qobject_cast<TOrvDateEdit *>(box))
                continue;
            field.Keys = box;
        } else if (auto *list = qobject_cast<QComboBox *>(line->parentWidget())) {
            field.Keys = list;
        }
        if (!FieldTakesTextNow(field.Keys) || !FieldTakesTextNow(line))
            continue;
        fields << field;
    }
    QList<QAbstractScrollArea *> memos;
    for (QPlainTextEdit *memo : window->findChildren<QPlainTextEdit *>())
        memos << memo;
    for (QTextEdit *memo : window->findChildren<QTextEdit *>())
        memos << memo;
    for (QAbstractScrollArea *memo : memos) {
        if (!memo->isVisible() || !FieldTakesTextNow(memo))
            continue;
        TWalkedField field;
        field.Keys = memo;
        field.Menu = memo->viewport();
        field.Memo = true;
        fields << field;
    }
    return fields;
}

// The records the walk put in editing through the window's fields go back as they were.
void FieldWalkCancelEdits(QWidget *window)
{
    for (QWidget *child : window->findChildren<QWidget *>()) {
        TCmFieldDataLink *link = DataLinkOf(child);
        TDataSet *data = link ? link->DataSet() : nullptr;
        if (data && data->State() != dsBrowse && data->State() != dsInactive)
            data->Cancel();
    }
}

// Leaves what the walk typed in the window as a user who typed only to try the fields: a
// register by its Cancelar; any record still editing goes back as it was. What went wrong.
QString FieldWalkLeaveTyped(QWidget *window)
{
    if (auto *form = qobject_cast<TClsCustomDBForm *>(window);
        form && form->bbtCancel && form->bbtCancel->isVisible() && form->bbtCancel->isEnabled()) {
        const MessageBoxResponder walking = SetMessageBoxResponder([](const MessageBoxRequest &) { return BoxResult::Yes; });
        QTest::mouseClick(form->bbtCancel, Qt::LeftButton);
        QCoreApplication::processEvents();
        SetMessageBoxResponder(walking);
    }
    try {
        FieldWalkCancelEdits(window);
    } catch (const Exception &e) {
        return QStringLiteral("cancelling the walk's edits: ") + e.Message();
    }
    return QString();
}

// Leaving a window the walk typed into asks whether to abandon what was typed: yes. Any other
// box is a finding.
MessageBoxResponder FieldWalkAnswerAbandon(QStringList &findings)
{
    return SetMessageBoxResponder([&findings](const MessageBoxRequest &box) {
        if (box.Text.contains(QStringLiteral("abandonar as alterações")))
            return BoxResult::Yes;
        findings << QStringLiteral("a box: ") + box.Text;
        return BoxResult::Cancel;
    });
}

// The menu a right click on the field opens, shown; null when none opens.
QMenu *FieldWalkOpenMenu(QWidget *target)
{
    const QPoint at = target->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
    QApplication::sendEvent(target, &event);
    return qobject_cast<QMenu *>(QApplication::activePopupWidget());
}

// A cell of the first row of a grid the window shows, with rows, that a user can open (double
// click, a key): the grids both walks reach.
struct TGridCell {
    QAbstractItemView *Grid = nullptr;
    QModelIndex Cell;
    QString Name;
};

QList<TGridCell> ShownGridCells(QWidget *window)
{
    QList<TGridCell> cells;
    for (QAbstractItemView *grid : window->findChildren<QAbstractItemView *>()) {
        QAbstractItemModel *model = grid->model();
        if (!grid->isVisible() || !grid->isEnabled() || !model || model->rowCount() == 0)
            continue;
        for (int column = 0; column < model->columnCount(); ++column)
            cells << TGridCell{grid, model->index(0, column),
                               FieldWalkClassOf(window) + QStringLiteral(": ") + FieldWalkNameOf(grid)
                                   + QStringLiteral(" cell ") + model->headerData(column, Qt::Horizontal).toString()};
    }
    return cells;
}

// The cell clicked, then double clicked as a user opens it (a register's F2 is its search); its
// editor, when one opened.
QLineEdit *OpenGridCell(const TGridCell &cell)
{
    cell.Grid->scrollTo(cell.Cell);
    const QRect rect = cell.Grid->visualRect(cell.Cell);
    if (rect.isEmpty())
        return nullptr;
    QTest::mouseClick(cell.Grid->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    QCoreApplication::processEvents();
    QTest::mouseDClick(cell.Grid->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    QCoreApplication::processEvents();
    return qobject_cast<QLineEdit *>(cell.Grid->indexWidget(cell.Cell));
}

class FieldKindsWalk : public OfficeMenuTest {
protected:
    void SetUp() override
    {
        OfficeMenuTest::SetUp();
        office_ = SeedFullLengthOffice(dbPath_);
        // As the program's start: F2 opens the search.
        TClsFindForm::RegisterWithDataForms();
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
        if (!FirstWalkOf(window, walked))
            return;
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
        if (!FirstWalkOf(window, walked))
            return;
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
        if (!FirstWalkOf(window, walked))
            return;
        ScriptedMessages none; // browsing and picking ask nothing
        // Guarded: a line edit can go while the dates are picked (the sanitizer build saw one used
        // after it was freed).
        QList<QPointer<QLineEdit>> lines;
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
        // Every item of a field's menu that names its key: the key, pressed in the field, does what
        // the item does there. Those that change the text come last, on a field that takes text.
        QList<TWalkedField> fields;
        for (QLineEdit *line : lines) {
            if (!line)
                continue;
            TWalkedField field;
            field.Line = line;
            field.Keys = qobject_cast<QAbstractSpinBox *>(line->parentWidget()) ? line->parentWidget() : line;
            field.Menu = line;
            fields << field;
        }
        for (const TWalkedField &field : WalkedTextFields(window))
            if (field.Memo || qobject_cast<QAbstractSpinBox *>(field.Keys))
                fields << field;
        // A key or an item acting in one field can take another away (a pop-up's own edits).
        QList<QPointer<QWidget>> alive;
        for (const TWalkedField &field : fields)
            alive << (field.Line ? static_cast<QWidget *>(field.Line) : field.Keys);
        for (qsizetype i = 0; i < fields.size(); ++i) {
            const TWalkedField &field = fields.at(i);
            if (!alive.at(i) || !field.Keys || field.Text().isEmpty())
                continue;
            const QString name = FieldWalkClassOf(window) + QStringLiteral(": ") + FieldWalkNameOf(field.Keys);
            QMenu *menu = FieldWalkOpenMenu(field.Menu);
            if (!menu)
                continue;
            QHash<QString, QString> keys; // item → its key
            for (const QAction *action : menu->actions())
                if (action->text().contains(QLatin1Char('\t')))
                    keys.insert(action->objectName(), action->text().section(QLatin1Char('\t'), 1));
            menu->close();
            QApplication::setActiveWindow(window);
            const Qt::KeyboardModifiers whole = field.Memo ? Qt::ControlModifier : Qt::NoModifier;
            const auto selected = [&field] {
                if (field.Line)
                    return field.Line->selectedText();
                if (auto *plain = qobject_cast<QPlainTextEdit *>(field.Keys))
                    return plain->textCursor().selectedText();
                return static_cast<QTextEdit *>(field.Keys)->textCursor().selectedText();
            };
            const auto selectWhole = [&] {
                field.Keys->setFocus(Qt::TabFocusReason);
                QTest::keyClick(field.Keys, Qt::Key_Home, whole);
                QTest::keyClick(field.Keys, Qt::Key_End, whole | Qt::ShiftModifier);
            };
            const auto press = [&](const QString &item) {
                ++named;
                QTest::keySequence(field.Keys, QKeySequence(keys.value(item)));
                QCoreApplication::processEvents();
                QApplication::setActiveWindow(window);
            };
            const auto note = [&](const QString &item, const QString &what) {
                findings << name + QStringLiteral(": \"") + item + QLatin1Char(' ') + keys.value(item) + QStringLiteral("\" ") + what;
            };
            const QString before = field.Text();
            if (keys.contains(QStringLiteral("select-all"))) {
                field.Keys->setFocus(Qt::TabFocusReason);
                QTest::keyClick(field.Keys, Qt::Key_End, whole);
                press(QStringLiteral("select-all"));
                if (selected() != (field.Line ? field.Line->text() : field.Text().replace(QLatin1Char('\n'), QChar::ParagraphSeparator)))
                    note(QStringLiteral("Selecionar tudo"), QStringLiteral("selects nothing"));
            }
            if (keys.contains(QStringLiteral("edit-copy"))) {
                selectWhole();
                QApplication::clipboard()->setText(QStringLiteral("-"));
                const QString chosen = selected();
                press(QStringLiteral("edit-copy"));
                if (QApplication::clipboard()->text() != QString(chosen).replace(QChar::ParagraphSeparator, QLatin1Char('\n')))
                    note(QStringLiteral("Copiar"), QStringLiteral("copies \"%1\" of \"%2\"").arg(QApplication::clipboard()->text(), chosen));
            }
            if (!FieldTakesTextNow(field.Keys))
                continue;
            if (keys.contains(QStringLiteral("edit-undo"))) {
                field.Keys->setFocus(Qt::TabFocusReason);
                QTest::keyClick(field.Keys, Qt::Key_End, whole);
                QTest::keyClicks(field.Keys, QStringLiteral("7"));
                const QString typed = field.Text();
                press(QStringLiteral("edit-undo"));
                if (typed != before && field.Text() != before)
                    note(QStringLiteral("Desfazer"), QStringLiteral("leaves \"%1\", not \"%2\"").arg(field.Text(), before));
                if (keys.contains(QStringLiteral("edit-redo")) && typed != before) {
                    press(QStringLiteral("edit-redo"));
                    if (field.Text() != typed)
                        note(QStringLiteral("Refazer"), QStringLiteral("leaves \"%1\", not \"%2\"").arg(field.Text(), typed));
                }
            }
            if (keys.contains(QStringLiteral("edit-cut"))) {
                selectWhole();
                QApplication::clipboard()->setText(QStringLiteral("-"));
                const QString chosen = selected(), text = field.Text();
                press(QStringLiteral("edit-cut"));
                if (QApplication::clipboard()->text() != QString(chosen).replace(QChar::ParagraphSeparator, QLatin1Char('\n'))
                    || field.Text() == text)
                    note(QStringLiteral("Recortar"), QStringLiteral("leaves \"%1\" and copies \"%2\"").arg(field.Text(), QApplication::clipboard()->text()));
            }
        }
        if (const QString left = FieldWalkLeaveTyped(window); !left.isEmpty())
            findings << FieldWalkClassOf(window) + QStringLiteral(": ") + left;
    };
    const MessageBoxResponder previous = FieldWalkAnswerAbandon(findings);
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
    SetMessageBoxResponder(previous);
    EXPECT_GE(dates, 6) << walked.join(QLatin1Char(' ')).toStdString();
    EXPECT_GT(named, 10);
    EXPECT_EQ(findings.join(QLatin1Char('\n')).toStdString(), "");
}


// Text brought into a field goes in whole, in one step, as typing it gives, however long and
// whichever way: in every kind of text field of every window, a paste of 100,000 characters by
// Ctrl+V and by the menu's "Colar" each ends within the window thread's bound and leaves what
// typing the same text key by key gives; into the field emptied as a user empties it, the
// menu's "Colar" gives what Ctrl+V gives.
TEST_F(FieldKindsWalk, APasteOfAnyLengthIntoEveryFieldKindIsWhatTypingGivesByCtrlVAndByColar)
{
    // What a field takes and refuses alike: letters with accents, digits of a date, an amount, a
    // phone and a CEP, signs, a character no key types; no line break (a field holds one line).
    const QString sample = QStringLiteral("Ação nº 12/03/2026 R$ 1.234,56 (11) 91234-5678 ") + QChar(7)
                           + QStringLiteral("01310-100; x ");
    QString longText;
    while (longText.size() < 100000)
        longText += sample;
    const qsizetype repeats = longText.size() / sample.size();
    QStringList findings, walked;
    int fields = 0;
    QStringList registers, searched;
    // One field, named as `name`: typed, emptied and pasted into by both ways.
    const auto walkField = [&](const TWalkedField &field, const QString &name, QWidget *window) {
        {
            QPointer<QWidget> alive(field.Keys);
            const auto note = [&](const QString &what) { findings << name + QStringLiteral(": ") + what; };
            const auto shown = [&](const QString &text) {
                return text.size() > 60 ? text.left(60) + QStringLiteral("…(%1)").arg(text.size()) : text;
            };
            // Emptied as a user empties it: the whole text selected by the keys, then Delete.
            const auto empty = [&] {
                field.Keys->setFocus(Qt::TabFocusReason);
                const Qt::KeyboardModifiers whole = field.Memo ? Qt::ControlModifier : Qt::NoModifier;
                QTest::keyClick(field.Keys, Qt::Key_Home, whole);
                QTest::keyClick(field.Keys, Qt::Key_End, whole | Qt::ShiftModifier);
                QTest::keyClick(field.Keys, Qt::Key_Delete);
                QCoreApplication::processEvents();
            };
            const auto type = [&](const QString &text) {
                for (QChar c : text)
                    QTest::sendKeyEvent(QTest::Click, field.Keys, Qt::Key(c.toUpper().unicode()), QString(c),
                                        Qt::NoModifier);
                QCoreApplication::processEvents();
            };
            // The window thread's time, from the way in to the last event it queued.
            const auto byCtrlV = [&](const QString &text) {
                QApplication::clipboard()->setText(text);
                const qint64 start = WindowThreadTimeMs();
                QTest::keyClick(field.Keys, Qt::Key_V, Qt::ControlModifier);
                QCoreApplication::processEvents();
                return WindowThreadTimeMs() - start;
            };
            const auto byColar = [&](const QString &text) -> qint64 {
                QApplication::clipboard()->setText(text);
                QMenu *menu = FieldWalkOpenMenu(field.Menu);
                QPointer<QAction> paste = menu ? menu->findChild<QAction *>(QStringLiteral("edit-paste")) : nullptr;
                // Kept until its item acted, as a menu is while its item acts (a field that goes
                // takes its menu with it).
                QPointer<QMenu> keptMenu(menu);
                const auto drop = qScopeGuard([&keptMenu] { delete keptMenu.data(); });
                if (menu) {
                    menu->setAttribute(Qt::WA_DeleteOnClose, false);
                    menu->close();
                }
                // The window's activation, which the offscreen menu took as a window of its own,
                // is back before the item acts, as over a real display: a late focus-out would
                // let a field finish its text (a number's separators) after the paste.
                QCoreApplication::processEvents();
                QApplication::setActiveWindow(window);
                QCoreApplication::processEvents();
                if (!alive) {
                    note(QStringLiteral("closed while its menu's \"Colar\" was to act"));
                    return -1;
                }
                if (!paste || !paste->isEnabled()) {
                    note(QStringLiteral("its menu offers no \"Colar\" it can do"));
                    return -1;
                }
                if (QApplication::focusWidget() != field.Keys && !field.Keys->isAncestorOf(QApplication::focusWidget()))
                    field.Keys->setFocus(Qt::PopupFocusReason);
                const qint64 start = WindowThreadTimeMs();
                paste->trigger();
                QCoreApplication::processEvents();
                return WindowThreadTimeMs() - start;
            };
            ++fields;
            // What typing gives, repeat after repeat of the sample.
            empty();
            const QString emptied = field.Text();
            QStringList typed;
            for (int i = 0; i < 3 && alive; ++i) {
                type(sample);
                typed << field.Text();
            }
            if (!alive) {
                note(QStringLiteral("closed while typed into"));
                return;
            }
            empty();
            byCtrlV(sample + sample + sample);
            const QString pastedByKeys = field.Text();
            if (pastedByKeys != typed.last())
                note(QStringLiteral("Ctrl+V gives \"%1\" where typing gives \"%2\"").arg(shown(pastedByKeys), shown(typed.last())));
            empty();
            if (field.Text() != emptied)
                note(QStringLiteral("emptied once shows \"%1\", then \"%2\"").arg(shown(emptied), shown(field.Text())));
            if (byColar(sample + sample + sample) >= 0 && alive && field.Text() != pastedByKeys)
                note(QStringLiteral("\"Colar\" into it emptied gives \"%1\" where Ctrl+V gives \"%2\"")
                         .arg(shown(field.Text()), shown(pastedByKeys)));
            if (!alive)
                return;
            // The long text: what typing gives grows by the same step at each repeat until the
            // field's room ends it, or stops changing.
            QString expected;
            const QString step = typed[2].mid(typed[1].size());
            if (typed[2] == typed[1]) {
                expected = typed[2];
            } else if (typed[2].startsWith(typed[1]) && typed[1].startsWith(typed[0])
                       && typed[1].mid(typed[0].size()) == step) {
                expected = typed[0];
                for (qsizetype i = 1; i < repeats; ++i)
                    expected += step;
                if (field.Line)
                    expected.truncate(field.Line->maxLength());
            }
            for (const bool menu : {false, true}) {
                const QString way = menu ? QStringLiteral("\"Colar\"") : QStringLiteral("Ctrl+V");
                if (!alive)
                    break;
                empty();
                const qint64 took = menu ? byColar(longText) : byCtrlV(longText);
                if (took < 0)
                    continue;
                if (took > kWindowThreadBoundMs)
                    note(QStringLiteral("%1 of %2 characters held the window %3 ms").arg(way).arg(longText.size()).arg(took));
                if (!expected.isNull() && field.Text() != expected)
                    note(QStringLiteral("%1 of %2 characters gives \"%3\" where typing gives \"%4\"")
                             .arg(way)
                             .arg(longText.size())
                             .arg(shown(field.Text()), shown(expected)));
            }
            if (alive)
                empty();
        }
    };
    // Every kind of text field of one window, named as `where`.
    const auto walkFields = [&](QWidget *window, const QString &where) {
        ScriptedMessages none; // typing and pasting ask nothing
        QStringList kinds;
        // A paste into one field can take another away (a pop-up's own edits): each is guarded.
        const QList<TWalkedField> found = WalkedTextFields(window);
        QList<QPointer<QWidget>> present;
        for (const TWalkedField &field : found)
            present << (field.Line ? static_cast<QWidget *>(field.Line) : field.Keys);
        for (qsizetype i = 0; i < found.size(); ++i) {
            const TWalkedField &field = found.at(i);
            if (!present.at(i) || !field.Keys)
                continue;
            const QString kind = field.Kind();
            if (kinds.contains(kind) || !field.Keys->isEnabled() || !FieldTakesTextNow(field.Keys))
                continue;
            kinds << kind;
            walkField(field, where + QStringLiteral(": ") + FieldWalkNameOf(field.Keys), window);
        }
    };
    // Every visible grid whose cells take edits: in each column of an editable kind, the cell's
    // editor opened as a user opens it, and walked as any field while it stays open. (The
    // windows' grids are all read today: a grid that comes to take edits is walked here.)
    const auto walkGrids = [&](QWidget *window) {
        ScriptedMessages none;
        QHash<QAbstractItemView *, QStringList> kinds;
        for (const TGridCell &cell : ShownGridCells(window)) {
            if (!(cell.Grid->model()->flags(cell.Cell) & Qt::ItemIsEditable))
                continue;
            QLineEdit *editor = OpenGridCell(cell);
            if (!editor) {
                findings << cell.Name + QStringLiteral(": a double click opens no editor on it");
                continue;
            }
            TWalkedField field;
            field.Line = editor;
            field.Keys = field.Menu = editor;
            if (kinds[cell.Grid].contains(field.Kind()))
                continue;
            kinds[cell.Grid] << field.Kind();
            QPointer<QLineEdit> open(editor);
            walkField(field, cell.Name, window);
            if (open)
                QTest::keyClick(open, Qt::Key_Escape);
            QCoreApplication::processEvents();
        }
    };
    const auto judge = [&](QWidget *window) {
        if (!FirstWalkOf(window, walked))
            return;
        auto *nav = qobject_cast<TClsNavDBForm *>(window);
        // A register's search (F2), where it has records to search: its input row, a cell per
        // searched field.
        if (nav && nav->mnuSearch && nav->mnuSearch->isEnabled()) {
            registers << FieldWalkClassOf(window);
            InspectWindowsOpenedBy([&] { QTest::keyClick(window, Qt::Key_F2); },
                                   [&](QWidget *w) {
                                       if (!qobject_cast<TClsFindForm *>(w))
                                           return;
                                       searched << FieldWalkClassOf(window);
                                       QApplication::setActiveWindow(w);
                                       walkFields(w, FieldWalkClassOf(window) + QStringLiteral(" F2"));
                                   });
            QApplication::setActiveWindow(window);
        }
        // A register's fields take text once Alterar is pressed (a record the office may not
        // change says so, and its fields stay as they are).
        if (nav && nav->bbtModify && nav->bbtModify->isVisible() && nav->bbtModify->isEnabled()) {
            const MessageBoxResponder walking = SetMessageBoxResponder([](const MessageBoxRequest &) { return BoxResult::Ok; });
            QTest::mouseClick(nav->bbtModify, Qt::LeftButton);
            QCoreApplication::processEvents();
            SetMessageBoxResponder(walking);
            QApplication::setActiveWindow(window);
        }
        walkFields(window, FieldWalkClassOf(window));
        walkGrids(window);
        if (const QString left = FieldWalkLeaveTyped(window); !left.isEmpty())
            findings << FieldWalkClassOf(window) + QStringLiteral(": ") + left;
    };
    const MessageBoxResponder previous = FieldWalkAnswerAbandon(findings);
    WalkMenuWindows(judge);
    SetMessageBoxResponder(previous);
    EXPECT_GT(walked.size(), 35);
    EXPECT_GT(fields, 25);
    EXPECT_EQ(searched.join(QLatin1Char(' ')).toStdString(), registers.join(QLatin1Char(' ')).toStdString());
    EXPECT_GT(searched.size(), 8);
    EXPECT_EQ(findings.join(QLatin1Char('\n')).toStdString(), "");
}


// A grid's cell takes an edit only where what is typed goes into a record its window stores: a
// column of an office table's data set that can change it. A calculated or looked-up value, or a
// window's own copy for reading (a check, a list of holidays, a run's results), opens no editor
// for a double click and the keys change nothing in it.
TEST_F(FieldKindsWalk, AGridCellOpensForEditingOnlyOverAColumnItsWindowStores)
{
    QStringList findings, walked;
    int judged = 0;
    const auto judge = [&](QWidget *window) {
        if (!FirstWalkOf(window, walked))
            return;
        ScriptedMessages none;
        for (const TGridCell &cell : ShownGridCells(window)) {
            auto *grid = qobject_cast<TCmDBGrid *>(cell.Grid);
            if (!grid || cell.Cell.column() >= grid->Columns().Count())
                continue;
            const TField *field = grid->Columns()[cell.Cell.column()]->Field();
            const auto *office = field ? qobject_cast<const TCmDataSet *>(field->DataSet()) : nullptr;
            if (field && field->FieldKind() == fkData && !field->ReadOnly() && office && office->CanModify())
                continue;
            ++judged;
            const QString before = cell.Cell.data().toString();
            QPointer<QLineEdit> editor = OpenGridCell(cell);
            if (editor) {
                QTest::keyClick(editor, Qt::Key_End);
                QTest::keyClicks(editor, QStringLiteral("WX"));
                findings << cell.Name + QStringLiteral(": opens for editing over a value nothing stores");
                if (editor)
                    QTest::keyClick(editor, Qt::Key_Return);
                QCoreApplication::processEvents();
            } else {
                // Typed on the chosen cell, as a key opens a cell for editing.
                QTest::keyClicks(cell.Grid, QStringLiteral("WX"));
                QCoreApplication::processEvents();
                if (auto *typed = qobject_cast<QLineEdit *>(cell.Grid->indexWidget(cell.Grid->currentIndex()))) {
                    findings << cell.Name + QStringLiteral(": a key opens it for editing over a value nothing stores");
                    QTest::keyClick(typed, Qt::Key_Return);
                }
            }
            QCoreApplication::processEvents();
            const QModelIndex now = cell.Grid->model()->index(0, cell.Cell.column());
            if (now.isValid() && now.data().toString() != before)
                findings << cell.Name + QStringLiteral(": \"%1\" became \"%2\"").arg(before, now.data().toString());
            if (QLineEdit *open = qobject_cast<QLineEdit *>(cell.Grid->indexWidget(now)))
                QTest::keyClick(open, Qt::Key_Escape);
        }
    };
    const MessageBoxResponder previous = FieldWalkAnswerAbandon(findings);
    WalkMenuWindows(judge);
    SetMessageBoxResponder(previous);
    EXPECT_GT(walked.size(), 35);
    EXPECT_GT(judged, 20);
    EXPECT_EQ(findings.join(QLatin1Char('\n')).toStdString(), "");
}

} // namespace
} // namespace tarvix::test
