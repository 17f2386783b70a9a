// The program by keys alone, on an office whose texts fill their columns: every window the main
// menu opens is reached from F10 with the arrows and Enter and left with Esc (a register's
// "Sair", Ctrl+R, where Esc is the register's own); every toolbar button's window has its menu
// item; in every register the menu opens, Novo and Alterar put the focus in the first field of
// the page shown (or in the field the window names), its read-only and disabled fields take
// nothing, Esc offers the cancel box and Alt+S saves, typing nothing; every window opens with the
// focus on a control and turns its pages by Ctrl+Tab wherever the focus is.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPersistentModelIndex>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTabBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "controls/common/takes_text.h"
#include "controls/common/typing_fields.h"
#include "controls/edits/tavin_custom.h"
#include "controls/labels/cm_modal.h"
#include "forms/core/form.h"
#include "forms/locate/lookup_picker.h"
#include "forms/nav/master_detail_form.h"
#include "forms/nav/nav_db_form.h"
#include "forms/validation/errors_form.h"
#include "framework/data/cm_timer.h"
#include "framework/system/worker_threads.h"
#include "platform/data/dataset.h"
#include "startup/support/office_menu_fixture.h"
#include "support/tick_box.h"
#include "support/full_length_office.h"
#include "support/message_script.h"

namespace tarvix::test {
namespace {

QString ClassOf(const QObject *o)
{
    return QString::fromLatin1(o->metaObject()->className()).section(QStringLiteral("::"), -1);
}

// Sends a key where the system sends it: the focused widget of the active window, once the
// window system has delivered what it holds (the activation a closed window gave back), as it
// has before a user's next key.
void Press(QWidget *window, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QCoreApplication::processEvents();
    QWidget *target = window->focusWidget() ? window->focusWidget() : window;
    QTest::keyClick(target, Qt::Key(key), modifiers);
}

// Alt with a button's underlined letter: the button is pressed at once and clicked a moment
// later, as the system animates it; returns once the click has run.
void PressButtonKey(QWidget *window, int key)
{
    Press(window, key, Qt::AltModifier);
    const auto anyDown = [window] {
        const QList<QAbstractButton *> buttons = window->findChildren<QAbstractButton *>();
        return std::any_of(buttons.begin(), buttons.end(), [](const QAbstractButton *b) { return b->isDown(); });
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return !anyDown(); }, 5000)) << "a button stayed pressed";
}

QString FieldText(const QWidget *field)
{
    if (const auto *line = qobject_cast<const QLineEdit *>(field))
        return line->displayText();
    return static_cast<const QPlainTextEdit *>(field)->toPlainText();
}

// Every field of `window` drawn read-only or disabled, tried every way the user has into it: a
// read-only one that takes the focus by keys, Ctrl+V and Shift+Insert (a disabled one never has
// the focus), each by its menu's paste, a drop and the wheel. One line for each field whose text
// changed.
QStringList TryLockedFields(QWidget *window)
{
    QStringList changed;
    const QPointer<QWidget> focus = QApplication::focusWidget();
    QApplication::clipboard()->setText(QStringLiteral("7"));
    for (QWidget *field : window->findChildren<QWidget *>()) {
        if ((!qobject_cast<QLineEdit *>(field) && !qobject_cast<QPlainTextEdit *>(field)) || !field->isVisible() ||
            field->window() != window || FieldTakesTextNow(field))
            continue;
        const QString before = FieldText(field);
        if (field->isEnabled() && field->focusPolicy() != Qt::NoFocus) {
            QTest::keyClicks(field, QStringLiteral("7x"));
            QTest::keyClick(field, Qt::Key_Backspace);
            QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
            QTest::keyClick(field, Qt::Key_Insert, Qt::ShiftModifier);
        }
        const QPoint at = field->rect().center();
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, field->mapToGlobal(at));
        QApplication::sendEvent(field, &menuEvent);
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            for (QAction *item : menu->actions()) {
                const QString text = item->text().remove(QLatin1Char('&'));
                if (text.startsWith(QLatin1String("Colar")) || text.startsWith(QLatin1String("Paste"))) {
                    if (item->isEnabled())
                        changed << field->objectName() + QStringLiteral(": its menu offers ") + text;
                    item->trigger();
                }
            }
            menu->close();
        }
        QMimeData mime;
        mime.setText(QStringLiteral("7"));
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(field, &enter);
        QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(field, &drop);
        QWheelEvent wheel(QPointF(at), QPointF(field->mapToGlobal(at)), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(field, &wheel);
        QCoreApplication::processEvents();
        if (FieldText(field) != before)
            changed << field->objectName() + QStringLiteral(" (") + ClassOf(field) + QStringLiteral(") took text: \"") +
                           before + QStringLiteral("\" became \"") + FieldText(field) + QLatin1Char('"');
    }
    QApplication::setActiveWindow(window);
    if (focus)
        focus->setFocus(Qt::OtherFocusReason);
    return changed;
}

// The button of `window` whose caption is `text`, shown; null when there is none.
QAbstractButton *ButtonCaptioned(QWidget *window, const QString &text)
{
    for (QAbstractButton *button : window->findChildren<QAbstractButton *>())
        if (button->text() == text && button->isVisible())
            return button;
    return nullptr;
}

class KeyboardWalk : public OfficeMenuTest {
protected:
    void SetUp() override
    {
        OfficeMenuTest::SetUp();
        office_ = SeedFullLengthOffice(dbPath_);
        ShowMainMenu();
    }

    // Opens the item from F10 by the arrows and Enter, as the user does. False when the keys
    // did not reach it.
    bool OpenByKeys(QAction *item)
    {
        QList<QAction *> chain{item}; // from the menu bar's entry down to the item
        for (auto *menu = qobject_cast<QMenu *>(item->parent()); menu;) {
            QAction *entry = menu->menuAction();
            chain.prepend(entry);
            if (window_->mnuMain->actions().contains(entry))
                break;
            QMenu *holder = nullptr;
            for (QMenu *m : window_->findChildren<QMenu *>())
                if (!holder && m->actions().contains(entry))
                    holder = m;
            menu = holder;
        }
        QApplication::setActiveWindow(window_);
        QTest::keyClick(window_, Qt::Key_F10);
        // The menu bar's entries: Right until the item's menu is open.
        for (int i = 0; i < 20 && window_->mnuMain->activeAction() != chain.first(); ++i)
            QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Right);
        if (window_->mnuMain->activeAction() != chain.first())
            return false;
        for (int level = 1; level < chain.size(); ++level) {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return false;
            for (int i = 0; i < 60 && menu->activeAction() != chain[level]; ++i)
                QTest::keyClick(menu, Qt::Key_Down);
            if (menu->activeAction() != chain[level])
                return false;
            QTest::keyClick(menu, level + 1 < chain.size() ? Qt::Key_Right : Qt::Key_Return);
        }
        return true;
    }

    // A register that is no data form: the client chosen by its code where the window has a client
    // to choose, "Novo" by its Alt key puts it in editing ("Gravar" on) with the focus on a field,
    // its locked fields take nothing, Esc and Alt+A ask ("Não" keeps the typing) and Esc answered
    // "Sim" drops it. False when the window has no "Novo" and "Gravar".
    bool WalkOtherRegister(TForm *form, const std::function<void(const QString &, const QString &)> &note)
    {
        QAbstractButton *novo = ButtonCaptioned(form, QStringLiteral("&Novo"));
        QAbstractButton *gravar = ButtonCaptioned(form, QStringLiteral("&Gravar"));
        QAbstractButton *cancelar = ButtonCaptioned(form, QStringLiteral("C&ancelar"));
        // A window whose "Novo" opens a dialog of its own (no "Gravar" here) is no register.
        if (!novo || !gravar)
            return false;
        const QString name = ClassOf(form);
        if (!cancelar) {
            note(name, QStringLiteral("has \"Novo\" and \"Gravar\" without \"Cancelar\""));
            return true;
        }
        QApplication::setActiveWindow(form);
        const QList<TLookUpPicker *> pickers = form->findChildren<TLookUpPicker *>();
        const auto client = std::find_if(pickers.begin(), pickers.end(), [](TLookUpPicker *p) {
            return p->isVisible() && p->isEnabled() && p->Edit && p->Edit->isEnabled();
        });
        if (client != pickers.end()) {
            QLineEdit *code = (*client)->Edit;
            code->setFocus(Qt::TabFocusReason);
            code->selectAll();
            QTest::keyClicks(code, office_.clientCode);
            Press(form, Qt::Key_Tab);
        }
        const QString what = name + QStringLiteral(" Novo");
        PressButtonKey(form, Qt::Key_N);
        if (!gravar->isEnabled()) {
            note(what, QStringLiteral("Alt+N did not start editing"));
            return true;
        }
        QWidget *focus = QApplication::focusWidget();
        if (!TakesTyping(focus) || focus->window() != form)
            note(what, QStringLiteral("focus on ") + (focus ? ClassOf(focus) + QLatin1Char(' ') + focus->objectName() : QStringLiteral("nothing")));
        for (const QString &locked : TryLockedFields(form))
            note(what, locked);
        for (const auto &[key, modifiers, keyName] : {std::tuple{Qt::Key_Escape, Qt::NoModifier, "Esc"},
                                                      std::tuple{Qt::Key_A, Qt::AltModifier, "Alt+A"}}) {
            ScriptedMessages boxes;
            boxes.Expect(QStringLiteral("Deseja realmente cancelar as alterações?"), BoxResult::No);
            Press(form, key, modifiers);
            EXPECT_TRUE(QTest::qWaitFor([&] { return !cancelar->isDown(); }, 5000));
            boxes.VerifyAllShown();
            if (!gravar->isEnabled())
                note(what, QLatin1String(keyName) + QStringLiteral(" answered \"Não\" dropped the typing"));
        }
        ScriptedMessages boxes;
        boxes.Expect(QStringLiteral("Deseja realmente cancelar as alterações?"), BoxResult::Yes);
        Press(form, Qt::Key_Escape);
        boxes.VerifyAllShown();
        if (gravar->isEnabled())
            note(what, QStringLiteral("Esc answered \"Sim\" did not cancel"));
        return true;
    }

    FullLengthOffice office_;
};

TEST_F(KeyboardWalk, EveryMenuWindowIsReachedAndLeftByKeys)
{
    QStringList unreached, kept, walked;
    const auto leave = [&](QWidget *w, const QString &path) {
        const QString name = ClassOf(w);
        walked << name;
        // A window that ends freed (closed with caFree) is gone after the key.
        QPointer<QWidget> window(w);
        auto *form = qobject_cast<TForm *>(w);
        const bool modal = form && form->IsModal();
        QApplication::setActiveWindow(w);
        Press(w, Qt::Key_Escape);
        QCoreApplication::processEvents();
        const auto isLeft = [&] {
            if (!window || !window->isVisible())
                return true;
            return modal && static_cast<TForm *>(window.data())->ModalResult() != mrNone;
        };
        bool left = isLeft();
        if (!left && !modal) {
            // A register opened from the menu keeps Esc for its own edits: "Sair" is Ctrl+R.
            Press(w, Qt::Key_R, Qt::ControlModifier);
            QCoreApplication::processEvents();
            left = isLeft();
        }
        if (!left)
            kept << path + QStringLiteral(": ") + name;
    };
    const QList<QPair<QString, QAction *>> items = MainMenuItems(window_);
    for (const auto &[path, action] : items) {
        if (OpensNoWindow(path) || !action->isEnabled())
            continue;
        SCOPED_TRACE(path.toStdString());
        ScriptedMessages boxes;
        const TModalShownHook previousForm = SetModalShownHook([&, p = path](TForm *form) {
            leave(form, p);
            if (form->ModalResult() == mrNone)
                form->SetModalResult(mrCancel);
        });
        const TCmModalHook previousControl = CmModalShownHook();
        CmModalShownHook() = [&, p = path](QWidget *w) {
            leave(w, p);
            SetCmModalResult(w, mrCancel);
        };
        ShowMenusAbove(action);
        if (!OpenByKeys(action))
            unreached << path;
        if (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
        QCoreApplication::processEvents();
        if (TForm *child = window_->CurrentChild(); child && child->isVisible())
            leave(child, path);
        SetModalShownHook(previousForm);
        CmModalShownHook() = previousControl;
    }
    EXPECT_GT(walked.size(), 35) << walked.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(unreached.join(QLatin1Char('\n')).toStdString(), "");
    EXPECT_EQ(kept.join(QLatin1Char('\n')).toStdString(), "");

    // Every toolbar button opens what a menu item opens, so no window needs the mouse.
    QList<QAction *> menuActions;
    for (const auto &item : items)
        menuActions << item.second;
    QStringList mouseOnly;
    for (const QToolButton *button : window_->findChildren<QToolButton *>()) {
        if (!button->objectName().startsWith(QLatin1String("tb")))
            continue;
        QAction *target = window_->Item(QStringLiteral("ToolBar1/") + button->text());
        if (!target || !menuActions.contains(target))
            mouseOnly << button->text();
    }
    EXPECT_EQ(mouseOnly.join(QLatin1Char('\n')).toStdString(), "");
}

// Novo and Alterar put the window in editing (a register whose Novo stores the new record at once,
// to attach its items, goes on editing that new record) with the focus in its first field, or the
// one the window names; its read-only and disabled fields take nothing; Esc asks, Alt+S saves. A
// register whose first row lacks a value its checks ask for shows the check on Alt+S; Enter on
// the line takes the user to the field, where he types it, and Alt+S saves it. A register that is
// no data form (its own "Novo", "Gravar" and "Cancelar") asks before Esc or Alt+A drops what is
// being typed, as the others do.
TEST_F(KeyboardWalk, RegistersFocusTheirFirstFieldAskBeforeCancellingAndSaveWithAltS)
{
    // Registers whose first row (the code the walk lands on) is the system's own, not to be altered.
    const QHash<QString, QString> refusesItsFirstRow{
        {QStringLiteral("TfrmCadImpostos"), QStringLiteral("são pertencentes ao sistema")},
    };
    // Registers whose first row is one the database was created with, lacking a value the save
    // asks for: the check's line, its field, and what the user types there.
    struct Lacking {
        QString line, field, typed;
    };
    const QHash<QString, Lacking> firstRowLacks{
        // The catalogue's events have no code (the database's own update copied an empty one).
        {QStringLiteral("TfrmCadEventoFolha"),
         {QStringLiteral("[Erro] - < EVENTO > - Falta informar o código!"), QStringLiteral("edtCodigo"),
          QStringLiteral("98765")}},
    };
    // Registers whose own description names the field Novo and Alterar start in, where that is not
    // the first field of the page shown: the window's class and the field's object name.
    const QHash<QString, QString> startsIn{
        {QStringLiteral("TfrmCadCliente"), QStringLiteral("edTIPOPESSOA")},
    };
    QStringList walked, findings;
    const auto note = [&findings](const QString &window, const QString &what) { findings << window + QStringLiteral(": ") + what; };
    for (const auto &[path, action] : MainMenuItems(window_)) {
        if (OpensNoWindow(path) || !action->isEnabled())
            continue;
        // Modal windows on the way (dialogs, reports' choices) are cancelled.
        ChooseItem(action, [](QWidget *) {});
        TForm *child = window_->CurrentChild();
        if (!child || !child->isVisible() || walked.contains(ClassOf(child)))
            continue;
        auto *form = qobject_cast<TClsNavDBForm *>(child);
        if (!form) {
            if (WalkOtherRegister(child, note))
                walked << ClassOf(child);
            child->Close();
            continue;
        }
        const QString name = ClassOf(form);
        SCOPED_TRACE(name.toStdString());
        walked << name;
        // A window that opens on the way (a refusal, the validation window) is a finding, left
        // by Esc as the user leaves it.
        bool lackShown = false;
        const TModalShownHook previous = SetModalShownHook([&](TForm *modal) {
            auto *check = qobject_cast<TClsErrorsForm *>(modal);
            if (check && firstRowLacks.contains(name) && !lackShown &&
                check->Lines() == QStringList{firstRowLacks.value(name).line}) {
                // Enter on the line goes to its field.
                lackShown = true;
                QApplication::setActiveWindow(modal);
                Press(modal, Qt::Key_Return);
                if (modal->ModalResult() == mrNone) {
                    note(name, QStringLiteral("Enter on the check's line left it open"));
                    modal->SetModalResult(mrCancel);
                }
                return;
            }
            QString what = QStringLiteral("opened ") + ClassOf(modal);
            if (auto *errors = qobject_cast<TClsErrorsForm *>(modal))
                what += QStringLiteral(": ") + errors->Lines().join(QStringLiteral(" | "));
            note(name, what);
            QApplication::setActiveWindow(modal);
            Press(modal, Qt::Key_Escape);
            if (modal->ModalResult() == mrNone)
                modal->SetModalResult(mrCancel);
        });
        struct Restore {
            TModalShownHook hook;
            ~Restore() { SetModalShownHook(std::move(hook)); }
        } restore{previous};
        QApplication::setActiveWindow(form);
        if (auto *md = qobject_cast<TClsNavMasterDetailForm *>(form)) {
            // The client by its code: Ctrl+1 of the main row, the code, Enter.
            Press(form, Qt::Key_1, Qt::ControlModifier);
            if (QApplication::focusWidget() != md->edtKeySelector) {
                note(name, QStringLiteral("Ctrl+1 left the focus on ") + ClassOf(QApplication::focusWidget()));
                continue;
            }
            // The selector takes the master's key (the code, or the nickname where that is the key).
            QString key = office_.clientCode;
            if (TDataSet *master = md->MasterDataSet(); master && md->KeyField() != QLatin1String("CODIGO")) {
                ASSERT_TRUE(master->Locate(QStringLiteral("CODIGO"), office_.clientCode, 0)) << name.toStdString();
                key = master->FieldByName(md->KeyField())->AsString();
                master->First();
            }
            md->edtKeySelector->selectAll();
            QTest::keyClicks(md->edtKeySelector, key);
            Press(form, Qt::Key_Return);
        }
        TDataSet *ds = form->ActiveDataSet();
        ASSERT_NE(ds, nullptr);
        struct Step {
            const char *button;
            int key;
            TDataSetState state;
        };
        for (const Step step : {Step{"Alterar", Qt::Key_L, dsEdit}, Step{"Novo", Qt::Key_N, dsInsert}}) {
            const QString what = name + QLatin1Char(' ') + QLatin1String(step.button);
            TCmButton *button = step.key == Qt::Key_L ? form->bbtModify : form->bbtNew;
            if (!button->isEnabled() || !button->isVisible())
                continue;
            TField *id = ds->FindField(QStringLiteral("ID"));
            const QVariant browsed = id ? id->Value() : QVariant();
            {
                // The button's own key, Alt with its underlined letter; a register whose first row
                // the system keeps for itself says so.
                ScriptedMessages boxes;
                if (step.state == dsEdit && refusesItsFirstRow.contains(name))
                    boxes.Expect(refusesItsFirstRow.value(name), BoxResult::Ok);
                PressButtonKey(form, step.key);
                boxes.VerifyAllShown();
                if (step.state == dsEdit && refusesItsFirstRow.contains(name))
                    continue;
            }
            // Novo edits a record other than the one browsed: inserting, or one stored at once.
            const TDataSetState editing = ds->State();
            const bool started = editing == step.state ||
                                 (step.state == dsInsert && editing == dsEdit && id && id->Value() != browsed);
            if (!started || !form->AreaActive()) {
                QWidget *f = QApplication::focusWidget();
                note(what, QStringLiteral("Alt key did not start editing (focus on ") + (f ? f->objectName() : QStringLiteral("nothing")) +
                               QStringLiteral(", button ") + (button->isEnabled() ? QStringLiteral("on)") : QStringLiteral("off)")));
                continue;
            }
            QWidget *focus = QApplication::focusWidget();
            QWidget *start = startsIn.contains(name) ? form->findChild<QWidget *>(startsIn.value(name)) : FirstTypingField(form);
            if (!TakesTyping(focus) || focus->window() != form)
                note(what, QStringLiteral("focus on ") + (focus ? ClassOf(focus) + QLatin1Char(' ') + focus->objectName() : QStringLiteral("nothing")));
            else if (focus != start)
                note(what, QStringLiteral("focus on ") + focus->objectName() + QStringLiteral(", not the field it starts in ") +
                               (start ? start->objectName() : startsIn.value(name) + QStringLiteral(" (no such field)")));
            for (const QString &locked : TryLockedFields(form))
                note(what, locked);
            {
                // The late notice of the record browsed before (a data set's scroll reported a
                // moment later) runs while the record is typed: Novo, Alterar, Excluir, the moves
                // and the master's selector stay off.
                if (auto *timer = form->findChild<TCmTimer *>(QStringLiteral("RecordChangeTimer"))) {
                    EXPECT_TRUE(QTest::qWaitFor([timer] { return !timer->Enabled(); }, 5000)) << what.toStdString();
                }
                QCoreApplication::processEvents();
                QList<TCmButton *> off{form->bbtNew, form->bbtModify, form->bbtDelete, form->bbtFirst,
                                       form->bbtPrior, form->bbtNext, form->bbtLast};
                if (auto *md = qobject_cast<TClsNavMasterDetailForm *>(form))
                    off << md->bbtFirstSelector << md->bbtPriorSelector << md->bbtNextSelector << md->bbtLastSelector;
                for (TCmButton *b : off)
                    if (b && b->isEnabled())
                        note(what, b->objectName() + QStringLiteral(" on while the record is typed"));
            }
            {
                // Esc asks; "Não" keeps the record in editing.
                ScriptedMessages boxes;
                boxes.Expect(QStringLiteral("Deseja realmente cancelar as alterações?"), BoxResult::No);
                Press(form, Qt::Key_Escape);
                boxes.VerifyAllShown();
            }
            if (ds->State() != editing)
                note(what, QStringLiteral("Esc answered \"Não\" left editing"));
            if (step.state == dsEdit) {
                auto *edit = qobject_cast<QLineEdit *>(QApplication::focusWidget());
                const QString before = edit ? edit->text() : QString();
                PressButtonKey(form, Qt::Key_S);
                if (edit && edit->text() != before)
                    note(what, QStringLiteral("Alt+S typed into ") + edit->objectName());
                if (firstRowLacks.contains(name)) {
                    // Refused, still editing, the focus in the field the check names: typed there,
                    // Alt+S stores it.
                    auto *field = qobject_cast<TCmTavinCustom *>(QApplication::focusWidget());
                    if (!lackShown || ds->State() != dsEdit || !field ||
                        field->objectName() != firstRowLacks.value(name).field) {
                        note(what, QStringLiteral("Alt+S did not show the check that asks for the value"));
                    } else {
                        QTest::keyClicks(field, firstRowLacks.value(name).typed);
                        PressButtonKey(form, Qt::Key_S);
                        if (field->Field()->AsString() != firstRowLacks.value(name).typed)
                            note(what, QStringLiteral("the typed value was not stored: ") + field->Field()->AsString());
                    }
                }
                if (ds->State() != dsBrowse)
                    note(what, QStringLiteral("Alt+S did not save"));
            } else {
                ScriptedMessages boxes;
                boxes.Expect(QStringLiteral("Deseja realmente cancelar as alterações?"), BoxResult::Yes);
                Press(form, Qt::Key_Escape);
                boxes.VerifyAllShown();
                if (ds->State() != dsBrowse)
                    note(what, QStringLiteral("Esc answered \"Sim\" did not cancel"));
            }
        }
        if (ds->State() != dsBrowse) {
            // Left editing by a finding above: cancelled, so the next window opens.
            ScriptedMessages boxes;
            boxes.Expect(QStringLiteral("Deseja realmente cancelar as alterações?"), BoxResult::Yes);
            Press(form, Qt::Key_Escape);
        }
        form->Close();
    }
    EXPECT_GE(walked.size(), 12) << walked.join(QLatin1Char(' ')).toStdString();
    for (const char *register_ : {"TfrmCadConfiguracaoCliente", "TfrmCadCliente", "TfrmLancarImpostos"})
        EXPECT_TRUE(walked.contains(QLatin1String(register_))) << register_ << ": " << walked.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(findings.join(QLatin1Char('\n')).toStdString(), "");
}

// The tab widget whose page the keys turn in `window`: the one holding `focus`, else the first
// shown; null when the window has none with two pages to turn between.
QTabWidget *PageControlAt(QWidget *window, QWidget *focus)
{
    QTabWidget *found = nullptr;
    for (QWidget *w = focus; w && w != window && !found; w = w->parentWidget())
        found = qobject_cast<QTabWidget *>(w);
    for (QWidget *w = window->nextInFocusChain(); !found && w && w != window; w = w->nextInFocusChain())
        if (auto *bar = qobject_cast<QTabBar *>(w); bar && bar->isVisible() && bar->window() == window)
            found = qobject_cast<QTabWidget *>(bar->parentWidget());
    if (!found)
        return nullptr;
    int turnable = 0;
    for (int i = 0; i < found->count(); ++i)
        turnable += found->isTabVisible(i) && found->isTabEnabled(i);
    return turnable > 1 ? found : nullptr;
}

// What the focus is on, for a finding.
QString FocusName(const QWidget *focus)
{
    return focus ? ClassOf(focus) + QLatin1Char(' ') + focus->objectName() : QStringLiteral("nothing");
}

// Every window the menu opens shows with the focus on a control the user sees, one Tab takes (a
// window with pages, on the page shown); where it has pages, Ctrl+Tab and Ctrl+PgDown turn to the
// next page, Ctrl+Shift+Tab and Ctrl+PgUp back, from its first control or from one outside the
// pages, and the focus lands on the page turned to (a register's page while browsing has no
// control to take it: the focus stays).
TEST_F(KeyboardWalk, EveryMenuWindowOpensFocusedAndTurnsItsPagesByCtrlTab)
{
    QStringList findings, walked, paged;
    const auto note = [&findings](const QString &window, const QString &what) { findings << window + QStringLiteral(": ") + what; };
    // The focus is on the current page of `tabs`.
    const auto onPage = [](QTabWidget *tabs) {
        QWidget *focus = QApplication::focusWidget();
        return focus && focus->isVisible() && tabs->currentWidget() && tabs->currentWidget()->isAncestorOf(focus);
    };
    // The focus stayed on `from` where that is still shown, else went to another control shown.
    const auto stayed = [](QWidget *window, const QWidget *from) {
        QWidget *focus = QApplication::focusWidget();
        if (from && from->isVisible())
            return focus == from;
        return focus && focus->window() == window && focus->isVisible();
    };
    // The page shown has a control Tab reaches (a register's pages while browsing have none).
    const auto pageTakesFocus = [](QTabWidget *tabs) {
        const QList<QWidget *> controls = tabs->currentWidget()->findChildren<QWidget *>();
        return std::any_of(controls.begin(), controls.end(), [](const QWidget *c) {
            return c->isVisible() && c->isEnabled() && (c->focusPolicy() & Qt::TabFocus);
        });
    };
    const auto judge = [&](QWidget *w) {
        const QString name = ClassOf(w);
        if (walked.contains(name))
            return;
        walked << name;
        // The window system's activation of the window just shown, as it arrives for the user.
        QCoreApplication::processEvents();
        if (QApplication::activeWindow() != w)
            QApplication::setActiveWindow(w);
        QWidget *focus = QApplication::focusWidget();
        if (!focus || focus->window() != w || !focus->isVisible() || !focus->isEnabled() ||
            !(focus->focusPolicy() & Qt::TabFocus) || qobject_cast<QTabBar *>(focus)) {
            note(name, QStringLiteral("opens with the focus on ") + FocusName(focus));
            return;
        }
        QTabWidget *tabs = PageControlAt(w, focus);
        if (!tabs)
            return;
        paged << name;
        // A window with pages opens on the page shown; a register's opening focus is its own (its
        // list, or "Opções").
        if (!qobject_cast<TClsNavDBForm *>(w) && !onPage(tabs))
            note(name, QStringLiteral("opens with the focus off the page shown, on ") + FocusName(focus));
        struct Turn {
            int key;
            Qt::KeyboardModifiers modifiers;
            bool fromOutside; // pressed from a control outside the pages, where there is one
            const char *what;
        };
        for (const Turn &turn : {Turn{Qt::Key_Tab, Qt::ControlModifier, false, "Ctrl+Tab"},
                                 // Shift+Tab comes from the system as Backtab.
                                 Turn{Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, true, "Ctrl+Shift+Tab"},
                                 Turn{Qt::Key_PageDown, Qt::ControlModifier, true, "Ctrl+PgDown"},
                                 Turn{Qt::Key_PageUp, Qt::ControlModifier, false, "Ctrl+PgUp"}}) {
            if (turn.fromOutside)
                for (QWidget *c = w->nextInFocusChain(); c && c != w; c = c->nextInFocusChain())
                    if (c->window() == w && c->isVisible() && c->isEnabled() && (c->focusPolicy() & Qt::TabFocus) &&
                        !tabs->isAncestorOf(c) && !qobject_cast<QAbstractItemView *>(c)) {
                        c->setFocus(Qt::TabFocusReason);
                        break;
                    }
            const int before = tabs->currentIndex();
            const QPointer<QWidget> fromWidget = QApplication::focusWidget();
            const QString from = FocusName(fromWidget);
            ScriptedMessages none; // turning a page asks nothing
            Press(w, turn.key, turn.modifiers);
            if (tabs->currentIndex() == before)
                note(name, QLatin1String(turn.what) + QStringLiteral(" from ") + from + QStringLiteral(" left the page"));
            else if (pageTakesFocus(tabs) ? !onPage(tabs) : !stayed(w, fromWidget))
                note(name, QLatin1String(turn.what) + QStringLiteral(" turned the page, the focus on ") +
                               FocusName(QApplication::focusWidget()));
        }
    };
    WalkMenuWindows(judge);
    // The windows the menu opens that no shown item reached (an item the office's options hide, a
    // window a register or a report opens), each opened as its caller opens it; a window left out
    // says why here.
    const QHash<QString, QString> leftOut{};
    const QStringList menuWindows = WindowsTheMenuOpens(window_);
    for (const QString &name : menuWindows)
        if (!walked.contains(name) && !leftOut.contains(name)) {
            SCOPED_TRACE(name.toStdString());
            OpenMenuWindow(name, judge);
        }
    EXPECT_EQ(TableCoverage(menuWindows, walked, leftOut).join(QLatin1Char('\n')).toStdString(), "");
    EXPECT_GT(walked.size(), 35) << walked.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(paged.contains(QStringLiteral("TfrmOpcoes"))) << paged.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(findings.join(QLatin1Char('\n')).toStdString(), "");
}

// Every list with ticks in the windows the menu opens (a client's taxes and events, a group's
// taxes and users, a check list, the lists of clients to send or export) ticks its current line
// by Space as a click on the line's box does (a line the window refuses to tick stays so by
// either way), and a second Space unticks it: the line reached by Tab, and the line chosen by a
// click on its text.
TEST_F(KeyboardWalk, EveryListWithTicksTicksItsCurrentLineBySpaceAsAClickOnItsBox)
{
    QStringList findings, walked, lists;
    // The column of the line that holds its tick, or -1.
    const auto tickColumn = [](const QAbstractItemView *view, const QModelIndex &line) {
        const QAbstractItemModel *model = view->model();
        for (int c = 0; model && c < model->columnCount(line.parent()); ++c) {
            const QModelIndex at = model->index(line.row(), c, line.parent());
            if ((model->flags(at) & Qt::ItemIsUserCheckable) && at.data(Qt::CheckStateRole).isValid())
                return c;
        }
        return -1;
    };
    const auto clickBox = [](QAbstractItemView *view, const QModelIndex &index) { ClickTickBox(view, index); };
    // A cell of the line's text, away from its box: the last column shown.
    const auto textCell = [](const QAbstractItemView *view, const QModelIndex &line, int tick) {
        const QAbstractItemModel *model = view->model();
        for (int c = model->columnCount(line.parent()) - 1; c >= 0; --c) {
            const QModelIndex at = model->index(line.row(), c, line.parent());
            if (c != tick && view->visualRect(at).width() > 8 && view->viewport()->rect().intersects(view->visualRect(at)))
                return at;
        }
        return QModelIndex();
    };
    const auto judge = [&](QWidget *w) {
        const QString name = ClassOf(w);
        if (walked.contains(name))
            return;
        walked << name;
        // The opening may have started work in the background whose end fills the window's list
        // anew, every line made again (the month's sync of "Apontamento Folha"): on a busy machine
        // it ends while a line is judged, and the line judged is gone. The lines are judged as the
        // user sees them once that work ended.
        EXPECT_TRUE(QTest::qWaitFor([] { return WaitForWorkerThreads(0); }, 30000))
            << name.toStdString() << ": its background work did not end";
        QCoreApplication::processEvents();
        if (QApplication::activeWindow() != w)
            QApplication::setActiveWindow(w);
        for (QAbstractItemView *view : w->findChildren<QAbstractItemView *>()) {
            if (view->window() != w || !view->isVisible() || !view->isEnabled() || !(view->focusPolicy() & Qt::TabFocus) ||
                !view->model() || view->model()->rowCount() == 0 ||
                tickColumn(view, view->model()->index(0, 0)) < 0)
                continue;
            const QString list = name + QLatin1Char(' ') + view->objectName();
            lists << list;
            view->setFocus(Qt::TabFocusReason);
            if (!view->currentIndex().isValid())
                Press(w, Qt::Key_Down);
            const QModelIndex current = view->currentIndex();
            if (!current.isValid()) {
                findings << list + QStringLiteral(": no current line after Tab and Down");
                continue;
            }
            const int column = tickColumn(view, current);
            if (column < 0)
                continue;
            const QPersistentModelIndex tick = view->model()->index(current.row(), column, current.parent());
            const QVariant before = tick.data(Qt::CheckStateRole);
            clickBox(view, tick);
            const bool mouseTicks = tick.data(Qt::CheckStateRole) != before;
            if (mouseTicks)
                clickBox(view, tick);
            const QPersistentModelIndex text = textCell(view, tick, column);
            for (const char *way : {"reached by Tab", "chosen by a click on its text"}) {
                if (text.isValid() && QLatin1String(way).startsWith(QLatin1String("chosen"))) {
                    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(text).center());
                    if (view->currentIndex().row() != tick.row())
                        continue;
                }
                Press(w, Qt::Key_Space);
                if (!tick.isValid()) {
                    findings << list + QStringLiteral(": the window made its lines anew while one was judged");
                    break;
                }
                if ((tick.data(Qt::CheckStateRole) != before) != mouseTicks) {
                    findings << list + QStringLiteral(", the line ") + QLatin1String(way) +
                                    (mouseTicks ? QStringLiteral(": Space does not tick it, a click on its box does")
                                                : QStringLiteral(": Space ticks a line the window refuses to tick"));
                    if (tick.data(Qt::CheckStateRole) != before)
                        Press(w, Qt::Key_Space);
                    continue;
                }
                if (!mouseTicks)
                    continue;
                Press(w, Qt::Key_Space);
                if (tick.data(Qt::CheckStateRole) != before)
                    findings << list + QStringLiteral(", the line ") + QLatin1String(way) +
                                    QStringLiteral(": a second Space does not untick it");
            }
        }
    };
    // A window left with its ticks as they were read may still ask about them as it closes: its
    // question is answered so that nothing is saved.
    const MessageBoxResponder previous = SetMessageBoxResponder([](const MessageBoxRequest &box) {
        return int(box.Buttons == BoxButtons::YesNoCancel ? BoxResult::No
                   : box.Buttons == BoxButtons::YesNo      ? BoxResult::Yes
                                                           : BoxResult::Ok);
    });
    WalkMenuWindows(judge);
    SetMessageBoxResponder(previous);
    for (const char *expected : {"TfrmCadImpostoCliente ListImposto", "TfrmCadEventoCliente ListEvento"})
        EXPECT_TRUE(lists.contains(QLatin1String(expected))) << lists.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(findings.join(QLatin1Char('\n')).toStdString(), "") << lists.join(QLatin1Char('\n')).toStdString();
}

// The client chosen by keys in each "Configuração Clientes" window: Ctrl+1, the office's code
// (letters and digits, at its full length), Enter; the window then stands on that client, so its
// buttons act on it, also where "Novo" is off.
TEST_F(KeyboardWalk, ClientConfigurationWindowsTakeTheClientByItsCodeAndEnter)
{
    for (const char *item : {"Importação...", "Impostos...", "Eventos...", "Usuários..."}) {
        const QString path = QStringLiteral("Cadastros/Configuração Clientes/") + QString::fromUtf8(item);
        SCOPED_TRACE(path.toStdString());
        QAction *action = window_->Item(path);
        ASSERT_NE(action, nullptr);
        ShowMenusAbove(action);
        action->trigger();
        QCoreApplication::processEvents();
        auto *form = qobject_cast<TClsNavMasterDetailForm *>(window_->CurrentChild());
        ASSERT_NE(form, nullptr);
        QApplication::setActiveWindow(form);
        Press(form, Qt::Key_1, Qt::ControlModifier);
        ASSERT_EQ(QApplication::focusWidget(), form->edtKeySelector);
        form->edtKeySelector->selectAll();
        QTest::keyClicks(form->edtKeySelector, office_.clientCode);
        EXPECT_EQ(form->edtKeySelector->text(), office_.clientCode);
        {
            ScriptedMessages none; // the code is found: no "Registro não existente!"
            Press(form, Qt::Key_Return);
        }
        TDataSet *master = form->MasterDataSet();
        ASSERT_NE(master, nullptr);
        EXPECT_EQ(master->FieldByName(QStringLiteral("CODIGO"))->AsString(), office_.clientCode);
        EXPECT_TRUE(form->SelectorMatches());
        form->Close();
    }
}

// The keys that start the work: F10 opens "Cadastros" with its first item lit, so Enter opens it;
// the client register opens browsing with the focus off "Novo", so a space starts nothing; "Sobre"
// opens with the focus, Enter closing it; Enter on a row of Pesquisar e-Protocolos opens its
// detail; the check list's link in Tipo Processo takes the focus, and Enter or Space follows it.
TEST_F(KeyboardWalk, KeysThatStartTheWorkInTheMenuAndItsWindows)
{
    QApplication::setActiveWindow(window_);
    QTest::keyClick(window_, Qt::Key_F10);
    auto *cadastros = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_NE(cadastros, nullptr);
    QAction *first = cadastros->activeAction();
    ASSERT_NE(first, nullptr) << "no item lit";
    QTest::keyClick(cadastros, Qt::Key_Return);
    QCoreApplication::processEvents();
    auto *clients = qobject_cast<TClsNavDBForm *>(window_->CurrentChild());
    ASSERT_NE(clients, nullptr) << first->text().toStdString();
    EXPECT_EQ(ClassOf(clients), "TfrmCadCliente");
    QApplication::setActiveWindow(clients);
    EXPECT_NE(QApplication::focusWidget(), clients->bbtNew);
    Press(clients, Qt::Key_Space);
    EXPECT_EQ(clients->ActiveDataSet()->State(), dsBrowse) << "a space started a record";

    // Modal windows on the way are handed to `inspect`, then cancelled.
    QStringList opened;
    std::function<void(TForm *)> inspect;
    const TModalShownHook previous = SetModalShownHook([&](TForm *form) {
        opened << ClassOf(form);
        if (inspect)
            inspect(form);
        if (form->ModalResult() == mrNone)
            form->SetModalResult(mrCancel);
    });
    inspect = [](TForm *about) {
        QApplication::setActiveWindow(about);
        auto *ok = about->findChild<QAbstractButton *>(QStringLiteral("btnOk"));
        EXPECT_EQ(QApplication::focusWidget(), ok);
        Press(about, Qt::Key_Return);
        EXPECT_EQ(about->ModalResult(), mrOk);
    };
    window_->About1->trigger();
    EXPECT_EQ(opened, QStringList{QStringLiteral("TfrmAboutFormTarvix")});

    inspect = nullptr;
    opened.clear();
    window_->Item(QStringLiteral("Impostos/Pesquisar e-Protocolos..."))->trigger();
    QCoreApplication::processEvents();
    TForm *search = window_->CurrentChild();
    ASSERT_NE(search, nullptr);
    auto *grid = search->findChild<QTreeWidget *>(QStringLiteral("Grid"));
    ASSERT_NE(grid, nullptr);
    ASSERT_GT(grid->topLevelItemCount(), 0);
    QApplication::setActiveWindow(search);
    grid->setFocus();
    grid->setCurrentItem(grid->topLevelItem(0));
    Press(search, Qt::Key_Return);
    EXPECT_EQ(opened.size(), 1);
    EXPECT_TRUE(!opened.isEmpty() && opened.first().contains(QStringLiteral("Protocolo"))) << opened.join(' ').toStdString();

    window_->Item(QStringLiteral("Processos/Tipo Processo..."))->trigger();
    QCoreApplication::processEvents();
    TForm *types = window_->CurrentChild();
    ASSERT_NE(types, nullptr);
    auto *link = types->findChild<QLabel *>(QStringLiteral("Label1"));
    ASSERT_NE(link, nullptr);
    EXPECT_TRUE(link->focusPolicy() & Qt::TabFocus);
    QApplication::setActiveWindow(types);
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
        opened.clear();
        link->setFocus(Qt::TabFocusReason);
        Press(types, key);
        EXPECT_EQ(opened.size(), 1) << key << " " << opened.join(' ').toStdString();
    }
    SetModalShownHook(previous);
}

} // namespace
} // namespace tarvix::test
