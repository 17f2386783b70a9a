// Entering an edit selects its whole text however the edit is entered, so that what the user
// types replaces the old text: a money field entered by a click must store what was typed.
#include <functional>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include "controls/common/field_note.h"
#include "controls/edits/tavin_custom.h"
#include "controls/edits/tavin_date.h"
#include "controls/edits/tavin_float.h"
#include "controls/simple/orv_date_edit.h"
#include "platform/data/datasource.h"
#include "platform/data/memorydata.h"

namespace tarvix {
namespace {

enum class Way {
    Click,
    ClickAtEnd,
    DoubleClick,
    TripleClick,
    Tab,
    BackTab,
    Enter,
    LabelShortcut,
    Program,
    // The field has the focus already (Tab, or the window put it there), then the mouse.
    TabThenClickAtStart,
    TabThenClickAtEnd,
    TabThenDoubleClick,
    ProgramThenDoubleClick,
    // The other buttons, into the field that has the focus or not.
    TabThenClickInMiddle,
    TabThenMiddleClick,
    TabThenRightClick,
    MiddleClick,
    RightClick,
};

const char *WayName(Way way)
{
    switch (way) {
    case Way::Click: return "clique";
    case Way::ClickAtEnd: return "clique no fim";
    case Way::DoubleClick: return "clique duplo";
    case Way::TripleClick: return "clique triplo";
    case Way::Tab: return "Tab";
    case Way::BackTab: return "Shift+Tab";
    case Way::Enter: return "Enter";
    case Way::LabelShortcut: return "Alt+letra do rótulo";
    case Way::TabThenClickAtStart: return "Tab, depois clique no início";
    case Way::TabThenClickAtEnd: return "Tab, depois clique no fim";
    case Way::TabThenDoubleClick: return "Tab, depois clique duplo";
    case Way::ProgramThenDoubleClick: return "foco dado pela janela, depois clique duplo";
    case Way::TabThenClickInMiddle: return "Tab, depois clique no meio";
    case Way::TabThenMiddleClick: return "Tab, depois clique do meio";
    case Way::TabThenRightClick: return "Tab, depois clique direito";
    case Way::MiddleClick: return "clique do meio";
    case Way::RightClick: return "clique direito";
    default: return "setFocus";
    }
}

// The part of an edit the user clicks on: the text, not a calendar edit's drop-down button.
QWidget *TextPart(QWidget *edit)
{
    return qobject_cast<QLineEdit *>(edit) ? edit : edit->findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly);
}

// One window: an edit before the one under test (Tab and Enter leave it for the next), the edit
// under test, and a plain edit the user clicks to leave.
class EnteringWindow {
public:
    EnteringWindow()
    {
        data.FieldDefs().Add("VALOR", ftCurrency);
        data.FieldDefs().Add("RESIDUO", ftCurrency);
        data.FieldDefs().Add("PRECO", ftFloat);
        data.FieldDefs().Add("QTD", ftInteger);
        data.FieldDefs().Add("DATA", ftDate);
        data.FieldDefs().Add("COMPET", ftString, 6);
        // Left empty: the field shows only its placeholder once entered.
        data.FieldDefs().Add("VENCTO", ftDate);
        data.FieldDefs().Add("MES", ftString, 6);
        data.FieldDefs().Add("CEP", ftString, 9);
        data.Open();
        data.Append();
        data.FieldByName("DATA")->SetAsDate(QDate(2020, 1, 2));
        data.FieldByName("COMPET")->SetAsString("202001");
        data.FieldByName("RESIDUO")->SetAsFloat(12.57);
        data.Post();
        source.SetDataSet(&data);
        before = new TCmTavinEdit(&form);
        before->SetEnterToNext(true);
        before->setText("antes");
        form.resize(400, 120);
    }

    template <class T>
    T *Bound(const char *field)
    {
        auto *e = Unbound<T>();
        e->SetDataSource(&source);
        e->SetDataField(field);
        return e;
    }

    template <class T>
    T *Unbound()
    {
        auto *e = new T(&form);
        e->setGeometry(100, 10, 150, 24);
        return e;
    }

    // Puts the edit after `before` in the tab order, under a label whose Alt+letter enters it,
    // and shows the window.
    void Show(QWidget *edit)
    {
        before->setGeometry(0, 10, 90, 24);
        auto *label = new QLabel(QStringLiteral("&Campo"), &form);
        label->setBuddy(edit);
        label->setGeometry(300, 10, 80, 24);
        after = new QLineEdit(&form);
        after->setGeometry(0, 60, 90, 24);
        QWidget::setTabOrder(before, edit);
        QWidget::setTabOrder(edit, after);
        form.show();
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    }

    void Enter(QWidget *edit, Way way)
    {
        QWidget *text = TextPart(edit);
        // Double and triple clicks go through the window, so that the toolkit counts the clicks
        // and sends the double click after the second press, as from a real mouse.
        QWindow *window = form.windowHandle();
        const QPoint middle = text->mapTo(&form, text->rect().center());
        if (way == Way::TabThenClickInMiddle || way == Way::TabThenMiddleClick || way == Way::TabThenRightClick) {
            Enter(edit, Way::Tab);
            const Qt::MouseButton button = way == Way::TabThenMiddleClick ? Qt::MiddleButton
                                           : way == Way::TabThenRightClick ? Qt::RightButton
                                                                           : Qt::LeftButton;
            QTest::mouseClick(text, button, {}, text->rect().center());
        } else if (way == Way::MiddleClick || way == Way::RightClick) {
            QTest::mouseClick(text, way == Way::MiddleClick ? Qt::MiddleButton : Qt::RightButton, {},
                              text->rect().center());
        } else if (way == Way::TabThenClickAtStart || way == Way::TabThenClickAtEnd || way == Way::TabThenDoubleClick) {
            Enter(edit, Way::Tab);
            const QPoint at = way == Way::TabThenClickAtStart ? QPoint(4, text->height() / 2)
                              : way == Way::TabThenClickAtEnd ? QPoint(text->width() - 4, text->height() / 2)
                                                              : text->rect().center();
            if (way == Way::TabThenDoubleClick)
                QTest::mouseDClick(window, Qt::LeftButton, {}, text->mapTo(&form, at));
            else
                QTest::mouseClick(text, Qt::LeftButton, {}, at);
        } else if (way == Way::ProgramThenDoubleClick) {
            edit->setFocus();
            QCoreApplication::processEvents();
            QTest::mouseDClick(window, Qt::LeftButton, {}, middle);
        } else if (way == Way::Click) {
            QTest::mouseClick(edit, Qt::LeftButton);
        } else if (way == Way::ClickAtEnd) {
            QTest::mouseClick(text, Qt::LeftButton, {}, QPoint(text->width() - 6, text->height() / 2));
        } else if (way == Way::DoubleClick) {
            QTest::mouseDClick(window, Qt::LeftButton, {}, middle);
        } else if (way == Way::TripleClick) {
            QTest::mouseDClick(window, Qt::LeftButton, {}, middle);
            QTest::mouseClick(window, Qt::LeftButton, {}, middle);
        } else if (way == Way::BackTab) {
            after->setFocus();
            QCoreApplication::processEvents();
            QTest::keyClick(after, Qt::Key_Tab, Qt::ShiftModifier);
        } else if (way == Way::LabelShortcut) {
            before->setFocus();
            QCoreApplication::processEvents();
            QTest::keyClick(before, Qt::Key_C, Qt::AltModifier);
        } else if (way == Way::Program) {
            edit->setFocus();
        } else {
            before->setFocus();
            QCoreApplication::processEvents();
            QTest::keyClick(before, way == Way::Tab ? Qt::Key_Tab : Qt::Key_Return);
        }
        QCoreApplication::processEvents();
    }

    // Leaves by clicking another edit, as a user does, then saves the record.
    void LeaveAndPost()
    {
        QTest::mouseClick(after, Qt::LeftButton);
        QCoreApplication::processEvents();
        if (data.State() != dsBrowse)
            data.Post();
    }

    QWidget form;
    TOrvMemoryData data;
    TDataSource source;
    TCmTavinEdit *before = nullptr;
    QLineEdit *after = nullptr;
};

struct Kind {
    const char *name;
    // Makes the edit in the window; returns how the window reads the value afterwards.
    std::function<QWidget *(EnteringWindow &)> make;
    // The value as the window reads it: amounts with two decimals, dates in ISO form.
    std::function<QString(EnteringWindow &, QWidget *)> read;
    QList<QPair<const char *, const char *>> typed;
};

QString Amount(double v) { return QString::number(v, 'f', 2); }
QString Day(const QDate &d) { return d.toString(Qt::ISODate); }

QString FieldValue(EnteringWindow &w, const char *field)
{
    TField *f = w.data.FieldByName(field);
    if (f->IsNull())
        return QStringLiteral("null");
    if (f->DataType() == ftDate)
        return Day(f->AsDate());
    if (f->DataType() == ftString)
        return f->AsString();
    return Amount(f->AsFloat());
}

TEST(EnteringEdits, TypedTextReplacesTheOldOneHoweverTheEditIsEntered)
{
    const QList<QPair<const char *, const char *>> amounts{
        {"12,5", "12.50"}, {"1.234,56", "1234.56"}, {"0,5", "0.50"}, {"100", "100.00"}};
    const QList<QPair<const char *, const char *>> dates{{"31122026", "2026-12-31"}, {"01022025", "2025-02-01"}};
    const Kind kinds[] = {
        {"money field", [](EnteringWindow &w) { return w.Bound<TCmTavinFloat>("VALOR"); },
         [](EnteringWindow &w, QWidget *) { return FieldValue(w, "VALOR"); }, amounts},
        {"money field holding 12,57", [](EnteringWindow &w) { return w.Bound<TCmTavinFloat>("RESIDUO"); },
         [](EnteringWindow &w, QWidget *) { return FieldValue(w, "RESIDUO"); }, amounts},
        {"float field", [](EnteringWindow &w) { return w.Bound<TCmTavinFloat>("PRECO"); },
         [](EnteringWindow &w, QWidget *) { return FieldValue(w, "PRECO"); }, amounts},
        {"integer field", [](EnteringWindow &w) { return w.Bound<TCmTavinFloat>("QTD"); },
         [](EnteringWindow &w, QWidget *) { return FieldValue(w, "QTD"); },
         {{"100", "100.00"}, {"1.234", "1234.00"}}},
        {"unbound amount", [](EnteringWindow &w) { return w.Unbound<TCmTavinFloat>(); },
         [](EnteringWindow &, QWidget *e) { return Amount(static_cast<TCmTavinFloat *>(e)->FloatValue()); },
         amounts},
        {"date field", [](EnteringWindow &w) { return w.Bound<TCmTavinDate>("DATA"); },
         [](EnteringWindow &w, QWidget *) { return FieldValue(w, "DATA"); }, dates},
        {"month stored as text",
         [](EnteringWindow &w) {
             auto *e = w.Unbound<TCmTavinDate>();
             e->SetDisplayFormat(dfMMAAAA);
             e->SetStorageFormat(sfAAAAMM);
             e->SetDataSource(&w.source);
             e->SetDataField("COMPET");
             return e;
         },
         [](EnteringWindow &w, QWidget *) { return FieldValue(w, "COMPET"); }, {{"122026", "202612"}, {"032025", "202503"}}},
        {"unbound date",
         [](EnteringWindow &w) {
             auto *e = w.Unbound<TCmTavinDate>();
             e->SetDate(QDate(2020, 1, 2));
             return e;
         },
         [](EnteringWindow &, QWidget *e) { return Day(static_cast<TCmTavinDate *>(e)->Date()); }, dates},
        {"calendar date edit",
         [](EnteringWindow &w) {
             auto *e = w.Unbound<TOrvDateEdit>();
             e->SetTypingAllowed(true);
             e->SetDate(QDate(2020, 1, 2));
             return e;
         },
         [](EnteringWindow &, QWidget *e) { return Day(static_cast<TOrvDateEdit *>(e)->Date()); }, dates},
    };
    for (const Kind &kind : kinds) {
        for (Way way : {Way::Click, Way::ClickAtEnd, Way::DoubleClick, Way::TripleClick, Way::Tab, Way::BackTab,
                        Way::Enter, Way::LabelShortcut, Way::Program, Way::TabThenDoubleClick,
                        Way::ProgramThenDoubleClick}) {
            for (const auto &[typed, expected] : kind.typed) {
                SCOPED_TRACE(std::string(kind.name) + ", " + WayName(way) + ", " + typed);
                EnteringWindow w;
                QWidget *edit = kind.make(w);
                w.Show(edit);
                w.Enter(edit, way);
                ASSERT_TRUE(edit->hasFocus());
                QTest::keyClicks(QApplication::focusWidget(), typed);
                w.LeaveAndPost();
                EXPECT_EQ(kind.read(w, edit).toStdString(), expected);
            }
        }
    }
    // A field that shows only its placeholder (an amount's zero, a date's or a mask's blanks)
    // keeps it whole selected under any click, focused or not, by any button: what is typed
    // replaces it, and a middle click pastes nothing into it.
    const Kind empty[] = {
        {"empty money field", [](EnteringWindow &w) { return w.Bound<TCmTavinFloat>("VALOR"); },
         [](EnteringWindow &w, QWidget *) { return FieldValue(w, "VALOR"); }, {{"12,5", "12.50"}, {"1.234,56", "1234.56"}}},
        {"empty float field", [](EnteringWindow &w) { return w.Bound<TCmTavinFloat>("PRECO"); },
         [](EnteringWindow &w, QWidget *) { return FieldValue(w, "PRECO"); }, {{"0,5", "0.50"}}},
        {"empty integer field", [](EnteringWindow &w) { return w.Bound<TCmTavinFloat>("QTD"); },
         [](EnteringWindow &w, QWidget *) { return FieldValue(w, "QTD"); }, {{"100", "100.00"}}},
        {"empty unbound amount", [](EnteringWindow &w) { return w.Unbound<TCmTavinFloat>(); },
         [](EnteringWindow &, QWidget *e) { return Amount(static_cast<TCmTavinFloat *>(e)->FloatValue()); },
         {{"12,5", "12.50"}}},
        {"empty date field", [](EnteringWindow &w) { return w.Bound<TCmTavinDate>("VENCTO"); },
         [](EnteringWindow &w, QWidget *) { return FieldValue(w, "VENCTO"); }, {{"18122026", "2026-12-18"}}},
        {"empty month stored as text",
         [](EnteringWindow &w) {
             auto *e = w.Unbound<TCmTavinDate>();
             e->SetDisplayFormat(dfMMAAAA);
             e->SetStorageFormat(sfAAAAMM);
             e->SetDataSource(&w.source);
             e->SetDataField("MES");
             return e;
         },
         [](EnteringWindow &w, QWidget *) { return FieldValue(w, "MES"); }, {{"122026", "202612"}}},
        {"empty unbound date", [](EnteringWindow &w) { return w.Unbound<TCmTavinDate>(); },
         [](EnteringWindow &, QWidget *e) { return Day(static_cast<TCmTavinDate *>(e)->Date()); },
         {{"18122026", "2026-12-18"}}},
        {"empty calendar date edit",
         [](EnteringWindow &w) {
             auto *e = w.Unbound<TOrvDateEdit>();
             e->SetTypingAllowed(true);
             return e;
         },
         [](EnteringWindow &, QWidget *e) { return Day(static_cast<TOrvDateEdit *>(e)->Date()); },
         {{"18122026", "2026-12-18"}}},
        {"empty masked text",
         [](EnteringWindow &w) {
             auto *e = w.Bound<TCmTavinEdit>("CEP");
             e->SetEditMask(QStringLiteral("!99999\\-999;1; "));
             return e;
         },
         [](EnteringWindow &w, QWidget *) { return FieldValue(w, "CEP"); }, {{"01310100", "01310-100"}}},
    };
    for (const Kind &kind : empty) {
        for (Way way : {Way::Click, Way::TabThenClickAtStart, Way::TabThenClickInMiddle, Way::TabThenClickAtEnd,
                        Way::TabThenDoubleClick, Way::TabThenMiddleClick, Way::TabThenRightClick, Way::MiddleClick,
                        Way::RightClick}) {
            for (const auto &[typed, expected] : kind.typed) {
                SCOPED_TRACE(std::string(kind.name) + ", " + WayName(way) + ", " + typed);
                EnteringWindow w;
                QWidget *edit = kind.make(w);
                w.Show(edit);
                w.Enter(edit, way);
                ASSERT_TRUE(edit->hasFocus());
                const int refusedBefore = RefusedKeyCount();
                QTest::keyClicks(QApplication::focusWidget(), typed);
                EXPECT_EQ(RefusedKeyCount() - refusedBefore, 0);
                w.LeaveAndPost();
                EXPECT_EQ(kind.read(w, edit).toStdString(), expected);
            }
        }
    }
    // A single click into the field that has the focus places the cursor: what is typed goes
    // there (a digit before an amount; a date typed over from its first digit, also in an edit
    // narrower than its text). Where there is no room (a third decimal, the end of a whole date)
    // and for a character the field does not take, each key is refused with a beep.
    const struct {
        const char *kind;
        Way way;
        const char *typed, *expected;
        int refused;
    } placed[] = {
        {"money field holding 12,57", Way::TabThenClickAtStart, "1", "112.57", 0},
        {"money field holding 12,57", Way::TabThenClickAtEnd, "1", "12.57", 1},
        {"money field", Way::Tab, "12a,5", "12.50", 1},
        {"integer field", Way::Tab, "1,5", "15.00", 1},
        {"unbound amount", Way::Click, "x7", "7.00", 1},
        {"date field", Way::TabThenClickAtStart, "31122026", "2026-12-31", 0},
        {"date field", Way::TabThenClickAtEnd, "31", "2020-01-02", 2},
        {"month stored as text", Way::TabThenClickAtEnd, "12", "202001", 2},
        {"calendar date edit", Way::TabThenClickAtStart, "31122026", "2026-12-31", 0},
        {"calendar date edit", Way::TabThenClickAtEnd, "31", "2020-01-02", 2},
    };
    for (const auto &row : placed) {
        const Kind *kind = nullptr;
        for (const Kind &k : kinds)
            if (std::string(k.name) == row.kind)
                kind = &k;
        ASSERT_NE(kind, nullptr);
        SCOPED_TRACE(std::string(row.kind) + ", " + WayName(row.way) + ", " + row.typed);
        EnteringWindow w;
        QWidget *edit = kind->make(w);
        w.Show(edit);
        w.Enter(edit, row.way);
        ASSERT_TRUE(edit->hasFocus());
        const int refusedBefore = RefusedKeyCount();
        QTest::keyClicks(QApplication::focusWidget(), row.typed);
        EXPECT_EQ(RefusedKeyCount() - refusedBefore, row.refused);
        w.LeaveAndPost();
        EXPECT_EQ(kind->read(w, edit).toStdString(), row.expected);
    }
}

// Another record arriving under the focused field (a new one, the next one, the old values
// back) enters the field anew: its whole text selected, so what the user types next is the
// new record's value, wherever the cursor was left (after a whole date, where no digit has room).
TEST(EnteringEdits, AFocusedFieldWhoseRecordChangesIsEnteredAnew)
{
    const struct {
        const char *name, *field;
        std::function<TCmTavinCustom *(EnteringWindow &)> make;
        const char *typed, *expected;
    } kinds[] = {
        {"date field", "DATA", [](EnteringWindow &w) { return w.Bound<TCmTavinDate>("DATA"); }, "18122026", "2026-12-18"},
        {"money field", "RESIDUO", [](EnteringWindow &w) { return w.Bound<TCmTavinFloat>("RESIDUO"); }, "12,5", "12.50"},
        {"integer field", "QTD", [](EnteringWindow &w) { return w.Bound<TCmTavinFloat>("QTD"); }, "100", "100.00"},
        {"masked text", "CEP",
         [](EnteringWindow &w) {
             auto *e = w.Bound<TCmTavinEdit>("CEP");
             e->SetEditMask(QStringLiteral("!99999\\-999;1; "));
             return e;
         },
         "01310100", "01310-100"},
        {"text", "COMPET", [](EnteringWindow &w) { return w.Bound<TCmTavinEdit>("COMPET"); }, "202612", "202612"},
    };
    enum class Change { NewRecord, NextRecord, Cancel };
    for (const auto &kind : kinds) {
        for (Change change : {Change::NewRecord, Change::NextRecord, Change::Cancel}) {
            SCOPED_TRACE(std::string(kind.name) + (change == Change::NewRecord    ? ", novo registro"
                                                   : change == Change::NextRecord ? ", próximo registro"
                                                                                  : ", cancelar"));
            EnteringWindow w;
            w.data.Append();
            w.data.FieldByName("DATA")->SetAsDate(QDate(2021, 5, 6));
            w.data.FieldByName("RESIDUO")->SetAsFloat(99.5);
            w.data.FieldByName("QTD")->SetAsInteger(7);
            w.data.FieldByName("CEP")->SetAsString(QStringLiteral("04538-133"));
            w.data.FieldByName("COMPET")->SetAsString(QStringLiteral("202105"));
            w.data.Post();
            w.data.First();
            TCmTavinCustom *edit = kind.make(w);
            w.Show(edit);
            w.Enter(edit, Way::Tab);
            ASSERT_TRUE(edit->hasFocus());
            if (change == Change::Cancel)
                QTest::keyClick(edit, Qt::Key_Backspace);  // the record is being changed
            QTest::keyClick(edit, Qt::Key_End);
            if (change == Change::NewRecord)
                w.data.Append();
            else if (change == Change::NextRecord)
                w.data.Next();
            else
                w.data.Cancel();
            QCoreApplication::processEvents();
            ASSERT_TRUE(edit->hasFocus());
            EXPECT_EQ(edit->selectedText(), edit->displayText());
            QTest::keyClicks(edit, kind.typed);
            w.LeaveAndPost();
            EXPECT_EQ(FieldValue(w, kind.field).toStdString(), kind.expected);
        }
    }
}

} // namespace
} // namespace tarvix
