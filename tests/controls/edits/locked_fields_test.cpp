// A field the window draws read-only or disabled takes nothing, whichever way the user tries: a
// typed key, Backspace, Delete, Ctrl+X, Ctrl+V, Shift+Insert, the menu's paste, a drop, a middle
// click, the wheel, Ctrl+Enter's list; while the record is browsed, inserted or edited; and the
// record keeps the value it had.
#include <functional>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include "controls/common/takes_text.h"
#include "controls/common/widget_cover.h"
#include "controls/edits/tavin_custom.h"
#include "controls/edits/tavin_date.h"
#include "controls/edits/tavin_float.h"
#include "controls/edits/tavin_memo.h"
#include "controls/lookup/tavin_list.h"
#include "platform/data/datasource.h"
#include "platform/data/memorydata.h"

namespace tarvix {
namespace {

// Not every kind of edit can carry every lock: FieldReadOnly needs a data field, and OwnReadOnly
// needs a class with a SetReadOnly of its own. The test skips the pairs that do not exist.
enum class Lock { ToolkitReadOnly, OwnReadOnly, FieldReadOnly, Disabled };

// The name goes only into the failure trace. Disabled is named by the default case, so a fifth
// lock would be reported as "desabilitado" until it had a case here.
const char *LockName(Lock lock)
{
    switch (lock) {
    case Lock::ToolkitReadOnly: return "setReadOnly do toolkit";
    case Lock::OwnReadOnly: return "SetReadOnly do campo";
    case Lock::FieldReadOnly: return "campo do conjunto só leitura";
    default: return "desabilitado";
    }
}

class LockedWindow {
public:
    // The record is posted before the source gets the data set, so an edit bound later starts on a
    // stored record in browse state.
    LockedWindow()
    {
        // Runs again for each window the table builds, so it has to bear repeated calls in one
        // process.
        InstallWidgetCover();
        data.FieldDefs().Add("NOME", ftString, 20);
        data.FieldDefs().Add("CEP", ftString, 9);
        data.FieldDefs().Add("TIPO", ftString, 1);
        data.FieldDefs().Add("VALOR", ftCurrency);
        data.FieldDefs().Add("DATA", ftDate);
        data.FieldDefs().Add("OBS", ftMemo);
        data.Open();
        data.Append();
        Fill();
        data.Post();
        source.SetDataSet(&data);
        form.resize(420, 160);
    }

    // The body runs before the members are destroyed, so closing pop-ups and handling posted
    // events still find the form, the data and the source alive. The count of five keeps a pop-up
    // that refuses to close from hanging the test.
    ~LockedWindow()
    {
        // No pop-up of the tries outlives the window.
        for (int i = 0; i < 5 && QApplication::activePopupWidget(); ++i)
            QApplication::activePopupWidget()->close();
        QCoreApplication::processEvents();
    }

    // Writes through the fields, so the data set must be inserting or editing; both callers append
    // first. No value holds a 7, 8, 9 or x, the characters the tries type, paste or drop, so one
    // that got in would show as a difference.
    void Fill()
    {
        data.FieldByName("NOME")->SetAsString(QStringLiteral("ANTES"));
        data.FieldByName("CEP")->SetAsString(QStringLiteral("01310-100"));
        data.FieldByName("TIPO")->SetAsString(QStringLiteral("1"));
        data.FieldByName("VALOR")->SetAsFloat(5);
        data.FieldByName("DATA")->SetAsDate(QDate(2026, 1, 2));
        data.FieldByName("OBS")->SetAsString(QStringLiteral("antes"));
    }

    // The form owns the edit, so the pointer is good only while the LockedWindow lives. T needs a
    // constructor taking a parent, SetDataSource and SetDataField.
    template <class T>
    T *Bound(const char *field)
    {
        auto *e = new T(&form);
        e->setGeometry(10, 10, 200, 60);
        e->SetDataSource(&source);
        e->SetDataField(QString::fromLatin1(field));
        return e;
    }

    // What the record holds now, all fields.
    QString Record()
    {
        // Reads all six fields, not just the bound one, so a try that wrote into another column is
        // caught too. For the filled record the text begins with ANTES|01310-100|1.
        QStringList values;
        for (const char *name : {"NOME", "CEP", "TIPO", "VALOR", "DATA", "OBS"})
            values << data.FieldByName(name)->AsString();
        return values.join(QLatin1Char('|'));
    }

    // Members are destroyed in reverse order: the source goes first, then the data, and last the
    // form with its child edits. The edits therefore outlive the source they are bound to.
    QWidget form;
    TOrvMemoryData data;
    TDataSource source;
};

// Uses displayText, so that a masked edit is compared by what the user sees. Whatever is not a
// QLineEdit is cast unchecked to QPlainTextEdit, so a new kind must be one of the two.
QString ShownText(const QWidget *w)
{
    if (const auto *line = qobject_cast<const QLineEdit *>(w))
        return line->displayText();
    return static_cast<const QPlainTextEdit *>(w)->toPlainText();
}

// Every item of the field's menu that pastes is off, and triggering it changes nothing.
void PasteByMenu(QWidget *edit)
{
    const QPoint at = edit->rect().center();
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, edit->mapToGlobal(at));
    // sendEvent returns once the event is handled, so a menu the edit opened without blocking is
    // already the active pop-up on the next line.
    QApplication::sendEvent(edit, &menuEvent);
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    if (!menu)
        return; // a disabled field offers no menu
    for (QAction *action : menu->actions()) {
        // Drops the mnemonic mark and the shortcut after the tab, so "&Paste\tCtrl+V" is compared
        // as "Paste". The prefix test also takes longer titles that begin with either word.
        const QString text = action->text().remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0);
        if (!text.startsWith(QLatin1String("Colar")) && !text.startsWith(QLatin1String("Paste")))
            continue;
        EXPECT_FALSE(action->isEnabled()) << "menu item " << text.toStdString() << " offered";
        // Triggered even when the expectation above failed, since EXPECT does not stop; the
        // caller's comparison then tells whether the text changed.
        action->trigger();
    }
    menu->close();
}

// Sends the enter before the drop, as in a real drag, because Qt hands a drop to a widget that has
// accepted the enter. The mime data is on the stack, which is enough because both events are
// handled before the function returns.
void Drop(QWidget *edit)
{
    QMimeData mime;
    mime.setText(QStringLiteral("9"));
    QDragEnterEvent enter(edit->rect().center(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit, &enter);
    QDropEvent drop(QPointF(edit->rect().center()), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit, &drop);
}

// The angle is in eighths of a degree: 120 is 15 degrees, one notch of a common wheel. One notch
// goes up, then one down.
void Wheel(QWidget *edit)
{
    const QPointF at(edit->rect().center());
    for (int delta : {120, -120}) {
        QWheelEvent wheel(at, edit->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(edit, &wheel);
    }
}

// Each combination gets a window of its own, so nothing carries over between them. A bound kind
// meets up to four locks in three states, twelve windows; a kind without a field is tried in
// dsBrowse only.
TEST(LockedFields, TakeNothingByAnyWayIn)
{
    struct Kind {
        const char *name;
        std::function<QWidget *(LockedWindow &)> make;
        // False for an edit with no data field: it skips the FieldReadOnly lock and the insert and
        // edit states, which could not reach it.
        bool bound;
    };
    const Kind kinds[] = {
        {"texto", [](LockedWindow &w) { return w.Bound<TCmTavinEdit>("NOME"); }, true},
        {"máscara",
         [](LockedWindow &w) {
             auto *e = w.Bound<TCmTavinEdit>("CEP");
             e->SetEditMask(QStringLiteral("!99999\\-999;1; "));
             return e;
         },
         true},
        {"lista",
         [](LockedWindow &w) {
             auto *e = w.Bound<TCmTavinEdit>("TIPO");
             e->SetEditKind(ekList);
             // Items and Values run in step: the record's "1" belongs to "1 - Um". The second line
             // gives the Ctrl+Enter try something else to choose.
             e->TavinList()->Items = {QStringLiteral("1 - Um"), QStringLiteral("2 - Dois")};
             e->TavinList()->Values = {QStringLiteral("1"), QStringLiteral("2")};
             e->TavinList()->Separator = QStringLiteral(" - ");
             e->TavinList()->MapValues = true;
             return e;
         },
         true},
        {"valor", [](LockedWindow &w) { return w.Bound<TCmTavinFloat>("VALOR"); }, true},
        {"data", [](LockedWindow &w) { return w.Bound<TCmTavinDate>("DATA"); }, true},
        {"memo", [](LockedWindow &w) { return w.Bound<TCmTavinMemo>("OBS"); }, true},
        {"texto sem campo",
         [](LockedWindow &w) {
             auto *e = new TCmTavinEdit(&w.form);
             e->setGeometry(10, 10, 200, 24);
             e->setText(QStringLiteral("antes"));
             return e;
         },
         false},
        {"edição simples",
         [](LockedWindow &w) {
             auto *e = new QLineEdit(QStringLiteral("antes"), &w.form);
             e->setGeometry(10, 10, 200, 24);
             return e;
         },
         false},
    };
    // Each way gets a bare QWidget, so the same list runs on line edits and on the memo. The
    // clipboard already holds "9" when it is called.
    const struct Way {
        const char *name;
        std::function<void(QWidget *)> act;
    } ways[] = {
        {"tecla", [](QWidget *e) { QTest::keyClicks(e, QStringLiteral("7x")); }},
        {"Backspace", [](QWidget *e) { QTest::keyClick(e, Qt::Key_Backspace); }},
        {"Delete", [](QWidget *e) { QTest::keyClick(e, Qt::Key_Delete); }},
        {"Ctrl+X", [](QWidget *e) { QTest::keyClick(e, Qt::Key_X, Qt::ControlModifier); }},
        {"Ctrl+V", [](QWidget *e) { QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier); }},
        {"Shift+Insert", [](QWidget *e) { QTest::keyClick(e, Qt::Key_Insert, Qt::ShiftModifier); }},
        {"Colar do menu", PasteByMenu},
        {"arrastar e soltar", Drop},
        {"clique do meio",
         [](QWidget *e) {
             // Where the platform has no selection clipboard, this way does nothing.
             if (QApplication::clipboard()->supportsSelection()) {
                 QApplication::clipboard()->setText(QStringLiteral("9"), QClipboard::Selection);
                 QTest::mouseClick(e, Qt::MiddleButton, Qt::NoModifier, e->rect().center());
             }
         }},
        {"roda do mouse", Wheel},
        {"Ctrl+Enter e uma linha",
         [](QWidget *e) {
             // If a list did open, Down and Return would pick a line of it. A pop-up still open is
             // closed so that it does not take the input of the next way.
             QTest::keyClick(e, Qt::Key_Return, Qt::ControlModifier);
             QTest::keyClick(e, Qt::Key_Down);
             QTest::keyClick(e, Qt::Key_Return);
             if (QWidget *popup = QApplication::activePopupWidget())
                 popup->close();
         }},
        {"clique e tecla",
         [](QWidget *e) {
             QTest::mouseClick(e, Qt::LeftButton, Qt::NoModifier, e->rect().center());
             // In Qt's text edits a double click selects a word, so an accepted 8 would replace
             // text and not just add to it.
             QTest::mouseDClick(e, Qt::LeftButton, Qt::NoModifier, e->rect().center());
             QTest::keyClicks(e, QStringLiteral("8"));
         }},
    };
    for (const Kind &kind : kinds) {
        for (Lock lock : {Lock::ToolkitReadOnly, Lock::OwnReadOnly, Lock::FieldReadOnly, Lock::Disabled}) {
            if (!kind.bound && lock == Lock::FieldReadOnly)
                continue;
            for (TDataSetState state : {dsBrowse, dsInsert, dsEdit}) {
                if (!kind.bound && state != dsBrowse)
                    continue;
                SCOPED_TRACE(std::string(kind.name) + ", " + LockName(lock) + ", estado " + std::to_string(int(state)));
                LockedWindow w;
                // Made before the check below, because only the edit's class tells whether it has
                // a SetReadOnly of its own.
                QWidget *edit = kind.make(w);
                // A plain edit's own read-only is the toolkit's: the first lock covers it.
                if (lock == Lock::OwnReadOnly && !qobject_cast<TCmTavinCustom *>(edit) &&
                    !qobject_cast<TCmTavinMemo *>(edit))
                    continue;
                w.form.show();
                // A failed ASSERT leaves the whole test, so the remaining combinations do not run.
                ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.form));
                // Locked as a window locks it, before or after the record enters editing.
                const auto applyLock = [&] {
                    // The toolkit's call as a window makes it, on the edit it holds.
                    if (lock == Lock::ToolkitReadOnly) {
                        // QLineEdit's setReadOnly is not virtual, so the type of the pointer
                        // decides which one is called. Through a QLineEdit pointer, one declared
                        // by the field's class would be passed over.
                        if (auto *tavin = qobject_cast<TCmTavinCustom *>(edit))
                            tavin->setReadOnly(true);
                        else if (auto *memo = qobject_cast<TCmTavinMemo *>(edit))
                            memo->setReadOnly(true);
                        else
                            static_cast<QLineEdit *>(edit)->setReadOnly(true);
                    } else if (lock == Lock::OwnReadOnly) {
                        // The unchecked cast to the memo rests on the skip above, which has
                        // already dropped edits that are neither class.
                        if (auto *tavin = qobject_cast<TCmTavinCustom *>(edit))
                            tavin->SetReadOnly(true);
                        else
                            static_cast<TCmTavinMemo *>(edit)->SetReadOnly(true);
                    } else if (lock == Lock::Disabled) {
                        edit->setEnabled(false);
                    }
                };
                // The data set's fields locked as a window locks them, when it opens them.
                const auto lockFields = [&](bool locked) {
                    // Does nothing under the other three locks, so the callers need not ask which
                    // lock is on trial.
                    if (lock == Lock::FieldReadOnly)
                        for (TField *f : w.data.Fields())
                            f->SetReadOnly(locked);
                };
                // The locks go on while the record is still browsed, so the Append or Edit below
                // must not lift them.
                lockFields(true);
                applyLock();
                if (state == dsInsert) {
                    w.data.Append();
                    // The new record's values, as the window's Novo gives them.
                    lockFields(false);
                    // Writes through the data set's fields, which is why only the field lock is
                    // lifted; a lock on the edit itself stays on.
                    w.Fill();
                    lockFields(true);
                } else if (state == dsEdit) {
                    w.data.Edit();
                }
                EXPECT_FALSE(FieldTakesTextNow(edit));
                // Taken once, after locking, and not again for each way. A way that changes the
                // text therefore makes the later ones fail too, and the first trace names the
                // culprit.
                const QString shown = ShownText(edit);
                const QString record = w.Record();
                for (const Way &way : ways) {
                    SCOPED_TRACE(way.name);
                    // Set again for each way, since a cut could have replaced what the clipboard
                    // held.
                    QApplication::clipboard()->setText(QStringLiteral("9"));
                    way.act(edit);
                    QCoreApplication::processEvents();
                    EXPECT_EQ(ShownText(edit).toStdString(), shown.toStdString());
                    // Catches a try that leaves the text alone but still starts or ends the
                    // editing of the record.
                    EXPECT_EQ(w.data.State(), state) << "the record's editing changed";
                }
                if (state != dsBrowse)
                    w.data.Post();
                // Compared after Post, so a change that an edit held back and wrote only on saving
                // shows as well.
                EXPECT_EQ(w.Record().toStdString(), record.toStdString());
                // Still locked once the record is saved and edited again.
                if (kind.bound && lock != Lock::Disabled) {
                    // Typing is tried against the text taken before all the ways. Cancel then ends
                    // this second edit before the window goes.
                    w.data.Edit();
                    QTest::keyClicks(edit, QStringLiteral("7"));
                    EXPECT_EQ(ShownText(edit).toStdString(), shown.toStdString()) << "after the record was saved";
                    w.data.Cancel();
                }
            }
        }
    }
}

// The same edits left open take what is typed and pasted, so the table above tells a lock from a
// field that takes nothing at all.
TEST(LockedFields, UnlockedTheyTakeTypingAndPaste)
{
    // Only one kind is tried here, a TCmTavinEdit bound to NOME.
    LockedWindow w;
    auto *nome = w.Bound<TCmTavinEdit>("NOME");
    w.form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.form));
    // Asked before Edit is called: browsing alone does not make a field count as locked.
    EXPECT_TRUE(FieldTakesTextNow(nome));
    // Setting the lock and lifting it must leave the field as open as it was.
    nome->setReadOnly(true);
    nome->setReadOnly(false);
    w.data.Edit();
    // With all selected, NOVO replaces ANTES and leaves the caret at its end, so the pasted 1
    // makes NOVO1.
    nome->selectAll();
    QTest::keyClicks(nome, QStringLiteral("NOVO"));
    QApplication::clipboard()->setText(QStringLiteral("1"));
    QTest::keyClick(nome, Qt::Key_V, Qt::ControlModifier);
    // The focus is still in the edit, so Post itself has to bring the typed text into the record.
    w.data.Post();
    EXPECT_EQ(w.data.FieldByName("NOME")->AsString().toStdString(), "NOVO1");
}

} // namespace
} // namespace tarvix
