// Text brought into a field (a paste by Ctrl+V or Shift+Insert, the menu's "Colar", a drop) goes
// through what typing goes through: what the field refuses when typed is left out of it, and
// what it takes is stored as if typed.
#include <functional>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

#include "controls/common/field_note.h"
#include "controls/common/widget_cover.h"
#include "controls/edits/tavin_custom.h"
#include "controls/edits/tavin_date.h"
#include "controls/edits/tavin_float.h"
#include "controls/edits/tavin_memo.h"
#include "platform/data/datasource.h"
#include "platform/data/memorydata.h"
#include "tests/support/menu_paste.h"
#include "tests/support/message_script.h"

namespace tarvix {
namespace {

enum class Bringing { CtrlV, ShiftInsert, MenuPaste, Drop };

const char *BringingName(Bringing way)
{
    switch (way) {
    case Bringing::CtrlV: return "Ctrl+V";
    case Bringing::ShiftInsert: return "Shift+Insert";
    case Bringing::MenuPaste: return "Colar do menu";
    default: return "arrastar e soltar";
    }
}

// A window's own key rule, as the cellphone windows have: only digits pass.
class TDigitKeys : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const QString text = static_cast<QKeyEvent *>(event)->text();
        return !text.isEmpty() && text[0].isPrint() && !text[0].isDigit();
    }
};

class BroughtWindow {
public:
    BroughtWindow()
    {
        InstallWidgetCover();
        data.FieldDefs().Add("VALOR", ftCurrency);
        data.FieldDefs().Add("QTD", ftInteger);
        data.FieldDefs().Add("DATA", ftDate);
        data.FieldDefs().Add("COMPET", ftString, 6);
        data.FieldDefs().Add("CEP", ftString, 9);
        data.FieldDefs().Add("NOME", ftString, 10);
        data.Open();
        data.Append();
        data.Post();
        source.SetDataSet(&data);
        after = new QLineEdit(&form);
        after->setGeometry(0, 60, 90, 24);
        form.resize(400, 120);
    }

    template <class T>
    T *Bound(const char *field)
    {
        auto *e = new T(&form);
        e->setGeometry(100, 10, 150, 24);
        e->SetDataSource(&source);
        e->SetDataField(field);
        return e;
    }

    void Show(QWidget *edit)
    {
        form.show();
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        QTest::mouseClick(edit, Qt::LeftButton);
        QCoreApplication::processEvents();
        ASSERT_TRUE(edit->hasFocus());
    }

    void Bring(QLineEdit *edit, Bringing way, const QString &text)
    {
        QApplication::clipboard()->setText(text);
        switch (way) {
        case Bringing::CtrlV:
            QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
            break;
        case Bringing::ShiftInsert:
            QTest::keyClick(edit, Qt::Key_Insert, Qt::ShiftModifier);
            break;
        case Bringing::MenuPaste: {
            const QPoint at = edit->rect().center();
            QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, edit->mapToGlobal(at));
            QApplication::sendEvent(edit, &menuEvent);
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            // One "Colar", whatever the toolkit's own menu holds.
            QList<QAction *> pastes;
            for (QAction *action : menu->actions())
                if (QString(action->text()).remove(QLatin1Char('&')).startsWith(QLatin1String("Colar")))
                    pastes << action;
            ASSERT_EQ(pastes.size(), 1);
            QAction *paste = pastes.first();
            EXPECT_TRUE(paste->isEnabled());
            menu->close();
            paste->trigger();
            // The menu took the window's activation, as a real pop-up does, and gives it back.
            form.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
            break;
        }
        case Bringing::Drop: {
            QMimeData mime;
            mime.setText(text);
            // The toolkit delivers a drop only where the drag's entering was accepted.
            QDragEnterEvent enter(edit->rect().center(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(edit, &enter);
            ASSERT_TRUE(enter.isAccepted());
            QDropEvent drop(QPointF(edit->rect().center()), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(edit, &drop);
            EXPECT_TRUE(drop.isAccepted());
            break;
        }
        }
        QCoreApplication::processEvents();
    }

    void LeaveAndPost()
    {
        QTest::mouseClick(after, Qt::LeftButton);
        QCoreApplication::processEvents();
        if (data.State() != dsBrowse)
            data.Post();
    }

    QString Stored(const char *field)
    {
        TField *f = data.FieldByName(field);
        if (f->IsNull())
            return QStringLiteral("null");
        if (f->DataType() == ftDate)
            return f->AsDate().toString(Qt::ISODate);
        if (f->DataType() == ftString)
            return f->AsString();
        return QString::number(f->AsFloat(), 'f', 2);
    }

    QWidget form;
    TOrvMemoryData data;
    TDataSource source;
    QLineEdit *after = nullptr;
};

TEST(BroughtText, APasteOrADropIsFilteredAsTypedKeysAre)
{
    struct Kind {
        const char *name;
        std::function<QLineEdit *(BroughtWindow &)> make;
        // The value as stored (or as the plain edit holds it).
        std::function<QString(BroughtWindow &, QLineEdit *)> read;
    };
    const auto stored = [](const char *field) {
        return [field](BroughtWindow &w, QLineEdit *) { return w.Stored(field); };
    };
    const Kind kinds[] = {
        {"amount", [](BroughtWindow &w) { return w.Bound<TCmTavinFloat>("VALOR"); }, stored("VALOR")},
        {"integer", [](BroughtWindow &w) { return w.Bound<TCmTavinFloat>("QTD"); }, stored("QTD")},
        {"date", [](BroughtWindow &w) { return w.Bound<TCmTavinDate>("DATA"); }, stored("DATA")},
        {"month stored as text",
         [](BroughtWindow &w) {
             auto *e = new TCmTavinDate(&w.form);
             e->setGeometry(100, 10, 150, 24);
             e->SetDisplayFormat(dfMMAAAA);
             e->SetStorageFormat(sfAAAAMM);
             e->SetDataSource(&w.source);
             e->SetDataField("COMPET");
             return e;
         },
         stored("COMPET")},
        {"masked CEP",
         [](BroughtWindow &w) {
             auto *e = w.Bound<TCmTavinEdit>("CEP");
             e->SetEditMask(QStringLiteral("!99999\\-999;1; "));
             return e;
         },
         stored("CEP")},
        {"upper case, 10 characters",
         [](BroughtWindow &w) {
             auto *e = w.Bound<TCmTavinEdit>("NOME");
             e->SetCharCase(ecUpperCase);
             return e;
         },
         stored("NOME")},
        {"plain edit taking digits",
         [](BroughtWindow &w) {
             auto *e = new QLineEdit(&w.form);
             e->setGeometry(100, 10, 150, 24);
             e->installEventFilter(new TDigitKeys(e));
             return e;
         },
         [](BroughtWindow &, QLineEdit *e) { return e->text(); }},
    };
    const struct {
        const char *kind, *brought, *expected;
        bool refused;  // some character left out with the edit's beep (a window's own key rule has none)
    } rows[] = {
        {"amount", "R$ 1.234,56", "1234.56", true},
        {"amount", "12a,5", "12.50", true},
        {"amount", "1,234", "1.23", true},
        {"amount", "0,5\r\n99", "0.50", false},
        {"integer", "1.234", "1234.00", true},
        {"integer", "-91234-5678", "-912345678.00", true},
        {"date", "31/12/2026", "2026-12-31", false},
        {"date", "18122026", "2026-12-18", false},
        {"date", "dia 01/02/2025", "2025-02-01", true},
        {"month stored as text", "12/2026", "202612", false},
        {"masked CEP", "01310-100", "01310-100", false},
        {"masked CEP", "CEP=01310-100", "01310-100", true},
        {"upper case, 10 characters", "ação ltda.", "AÇÃO LTDA.", false},
        {"upper case, 10 characters", "padaria são jorge", "PADARIA SÃ", false},
        {"plain edit taking digits", "-91234-5678", "912345678", false},
        {"plain edit taking digits", "(11) 91234-5678", "11912345678", false},
    };
    for (const auto &row : rows) {
        const Kind *kind = nullptr;
        for (const Kind &k : kinds)
            if (std::string(k.name) == row.kind)
                kind = &k;
        ASSERT_NE(kind, nullptr);
        for (Bringing way : {Bringing::CtrlV, Bringing::ShiftInsert, Bringing::MenuPaste, Bringing::Drop}) {
            SCOPED_TRACE(std::string(row.kind) + ", " + BringingName(way) + ", " + row.brought);
            BroughtWindow w;
            QLineEdit *edit = kind->make(w);
            w.Show(edit);
            const int refusedBefore = RefusedKeyCount();
            w.Bring(edit, way, QString::fromUtf8(row.brought));
            EXPECT_EQ(RefusedKeyCount() > refusedBefore, row.refused);
            w.LeaveAndPost();
            EXPECT_EQ(kind->read(w, edit).toStdString(), row.expected);
            // The clipboard keeps what the user copied, but for a paste's lines after the first.
            if (way != Bringing::Drop) {
                EXPECT_EQ(QApplication::clipboard()->text().toStdString(),
                          QString::fromUtf8(row.brought).section(QStringLiteral("\r\n"), 0, 0).toStdString());
            }
        }
    }
}

// An impossible date is refused on leaving as a typed one is, whichever way it came: the user
// is told, the field keeps the text and the focus, and nothing is stored.
TEST(BroughtText, AnImpossibleDateIsRefusedAsATypedOneIs)
{
    for (const bool bound : {true, false})
    for (int way = -1; way <= int(Bringing::Drop); ++way) {
        SCOPED_TRACE(std::string(bound ? "ligada, " : "sem dados, ") + (way < 0 ? "digitada" : BringingName(Bringing(way))));
        BroughtWindow w;
        auto *edit = bound ? w.Bound<TCmTavinDate>("DATA") : new TCmTavinDate(&w.form);
        edit->setGeometry(100, 10, 150, 24);
        w.Show(edit);
        if (way < 0)
            QTest::keyClicks(edit, "31022026");
        else
            w.Bring(edit, Bringing(way), QStringLiteral("31/02/2026"));
        EXPECT_EQ(edit->EditText(), QStringLiteral("31/02/2026"));
        test::ScriptedMessages boxes;
        boxes.Expect(QStringLiteral("'31/02/2026' não é uma data válida."), BoxResult::Ok);
        QTest::mouseClick(w.after, Qt::LeftButton);
        QCoreApplication::processEvents();
        boxes.VerifyAllShown();
        EXPECT_TRUE(edit->hasFocus());
        EXPECT_EQ(edit->EditText(), QStringLiteral("31/02/2026"));
        EXPECT_TRUE(w.data.FieldByName("DATA")->IsNull());
        EXPECT_FALSE(edit->Date().isValid());
    }
}

// The right click's menu of every edit kind: one "Colar", which goes where the field's paste keys
// go (a text with a character the database cannot store is refused whole, the field unchanged),
// and "Selecionar tudo" names Ctrl+A exactly where Ctrl+A selects all: a window's own Ctrl+A (a
// register's "Cancelar") takes it over the program's fields.
TEST(BroughtText, EveryEditKindsMenuHasOneColarAndNamesOnlyTheKeysThatAct)
{
    struct Kind {
        const char *name;
        std::function<QWidget *(BroughtWindow &)> make;
        std::function<QString(QWidget *)> text;
        std::function<bool(QWidget *)> allSelected;
    };
    const auto lineText = [](QWidget *e) { return static_cast<QLineEdit *>(e)->text(); };
    const auto lineAll = [](QWidget *e) {
        auto *line = static_cast<QLineEdit *>(e);
        return !line->text().isEmpty() && line->selectedText() == line->text();
    };
    const auto memoText = [](QWidget *e) { return static_cast<QPlainTextEdit *>(e)->toPlainText(); };
    const auto memoAll = [](QWidget *e) {
        auto *memo = static_cast<QPlainTextEdit *>(e);
        return memo->textCursor().selectedText().size() == memo->toPlainText().size();
    };
    const auto unbound = [](auto *edit) {
        edit->setGeometry(100, 10, 150, 24);
        return edit;
    };
    const Kind kinds[] = {
        {"plain line", [&](BroughtWindow &w) { return unbound(new QLineEdit(QStringLiteral("abc"), &w.form)); }, lineText,
         lineAll},
        {"text field", [](BroughtWindow &w) { return w.Bound<TCmTavinEdit>("NOME"); }, lineText, lineAll},
        {"masked field",
         [](BroughtWindow &w) {
             auto *e = w.Bound<TCmTavinEdit>("CEP");
             e->SetEditMask(QStringLiteral("!99999\\-999;1; "));
             return e;
         },
         lineText, lineAll},
        {"amount", [](BroughtWindow &w) { return w.Bound<TCmTavinFloat>("VALOR"); }, lineText, lineAll},
        {"date", [](BroughtWindow &w) { return w.Bound<TCmTavinDate>("DATA"); }, lineText, lineAll},
        {"editable list",
         [&](BroughtWindow &w) {
             auto *combo = unbound(new QComboBox(&w.form));
             combo->setEditable(true);
             combo->addItems({QStringLiteral("abc"), QStringLiteral("def")});
             return combo->lineEdit();
         },
         lineText, lineAll},
        {"memo field",
         [](BroughtWindow &w) {
             auto *memo = new TCmTavinMemo(&w.form);
             memo->setGeometry(100, 10, 150, 40);
             memo->SetDataSource(&w.source);
             memo->SetDataField("NOME");
             return memo;
         },
         memoText, memoAll},
        {"plain memo", [&](BroughtWindow &w) { return unbound(new QPlainTextEdit(QStringLiteral("abc"), &w.form)); },
         memoText, memoAll},
    };
    for (const bool windowTakesCtrlA : {false, true})
    for (const Kind &kind : kinds) {
        SCOPED_TRACE(std::string(kind.name) + (windowTakesCtrlA ? ", Ctrl+A do Cancelar" : ""));
        BroughtWindow w;
        int cancelled = 0;
        if (windowTakesCtrlA) {
            auto *cancel = new QAction(&w.form);
            cancel->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
            w.form.addAction(cancel);
            QObject::connect(cancel, &QAction::triggered, [&cancelled] { ++cancelled; });
        }
        // A record being browsed, every field holding a value.
        w.data.Edit();
        w.data.FieldByName("NOME")->SetAsString(QStringLiteral("abc"));
        w.data.FieldByName("VALOR")->SetAsFloat(12.5);
        w.data.FieldByName("DATA")->SetAsDate(QDate(2026, 3, 15));
        w.data.FieldByName("CEP")->SetAsString(QStringLiteral("01310-100"));
        w.data.Post();
        QWidget *edit = kind.make(w);
        edit->show();
        w.Show(edit);
        const QString before = kind.text(edit);
        QWidget *target = qobject_cast<QPlainTextEdit *>(edit) ? static_cast<QPlainTextEdit *>(edit)->viewport() : edit;
        const auto openMenu = [&] {
            const QPoint at = target->rect().center();
            QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
            QApplication::sendEvent(target, &menuEvent);
            return qobject_cast<QMenu *>(QApplication::activePopupWidget());
        };
        QApplication::clipboard()->setText(QStringLiteral("obs 😀 aqui"));
        QMenu *menu = openMenu();
        ASSERT_NE(menu, nullptr);
        QStringList items, pastes;
        QAction *paste = nullptr, *selectAll = nullptr;
        for (QAction *action : menu->actions()) {
            const QString text = QString(action->text()).remove(QLatin1Char('&'));
            items << text;
            if (text.startsWith(QLatin1String("Colar"))) {
                pastes << text;
                paste = action;
            }
            if (text.startsWith(QLatin1String("Selecionar tudo")))
                selectAll = action;
        }
        EXPECT_EQ(pastes.size(), 1) << items.join(QLatin1Char('|')).toStdString();
        ASSERT_NE(paste, nullptr);
        ASSERT_NE(selectAll, nullptr);
        menu->close();
        paste->trigger();
        w.form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w.form));
        EXPECT_EQ(kind.text(edit).toStdString(), before.toStdString());
        EXPECT_EQ(VisibleFieldNote(edit).toStdString(), "O caractere \"😀\" não pode ser gravado no banco de dados.");
        // Ctrl+A as the menu names it.
        const bool named = selectAll->text().endsWith(QLatin1String("\tCtrl+A"));
        QTest::keyClick(edit, Qt::Key_End);
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(named, kind.allSelected(edit)) << selectAll->text().toStdString();
        EXPECT_EQ(cancelled > 0, windowTakesCtrlA && !named);
    }
}

// A drop comes while another window is the active one (the text is dragged from another program),
// and the toolkit tells the field it lands on nothing of the focus: every kind of field takes the
// text dropped there at once, as onto the field being typed into, and keeps it once its window is
// activated and the field left.
TEST(BroughtText, ADropOntoAFieldOfAWindowNotActiveGoesInAtTheFirstDrop)
{
    const struct {
        const char *kind, *dropped, *stored;
        std::function<QWidget *(BroughtWindow &)> make;
        const char *field;
    } rows[] = {
        {"date", "25/12/2026", "2026-12-25", [](BroughtWindow &w) { return w.Bound<TCmTavinDate>("DATA"); }, "DATA"},
        {"day and month", "25/12/2026", "1225",
         [](BroughtWindow &w) {
             auto *e = new TCmTavinDate(&w.form);
             e->setGeometry(100, 10, 150, 24);
             e->SetDisplayFormat(dfDDMM);
             e->SetStorageFormat(sfMMDD);
             e->SetDataSource(&w.source);
             e->SetDataField("NOME");
             return e;
         },
         "NOME"},
        {"month stored as text", "12/2026", "202612",
         [](BroughtWindow &w) {
             auto *e = new TCmTavinDate(&w.form);
             e->setGeometry(100, 10, 150, 24);
             e->SetDisplayFormat(dfMMAAAA);
             e->SetStorageFormat(sfAAAAMM);
             e->SetDataSource(&w.source);
             e->SetDataField("COMPET");
             return e;
         },
         "COMPET"},
        {"amount", "1.234,56", "1234.56", [](BroughtWindow &w) { return w.Bound<TCmTavinFloat>("VALOR"); }, "VALOR"},
        {"masked CEP", "01310-100", "01310-100",
         [](BroughtWindow &w) {
             auto *e = w.Bound<TCmTavinEdit>("CEP");
             e->SetEditMask(QStringLiteral("!99999\\-999;1; "));
             return e;
         },
         "CEP"},
        {"text in upper case", "são jorge", "SÃO JORGE",
         [](BroughtWindow &w) {
             auto *e = w.Bound<TCmTavinEdit>("NOME");
             e->SetCharCase(ecUpperCase);
             return e;
         },
         "NOME"},
        {"memo", "obs", "obs",
         [](BroughtWindow &w) {
             auto *memo = new TCmTavinMemo(&w.form);
             memo->setGeometry(100, 10, 150, 40);
             memo->SetDataSource(&w.source);
             memo->SetDataField("NOME");
             return memo;
         },
         "NOME"},
        {"plain edit", "Ação 1", "Ação 1",
         [](BroughtWindow &w) {
             auto *e = new QLineEdit(&w.form);
             e->setGeometry(100, 10, 150, 24);
             return e;
         },
         nullptr},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.kind);
        BroughtWindow w;
        QWidget *field = row.make(w);
        field->show();
        w.data.Edit(); // a record just made new or being altered
        // The user works in another window: this one shows its field without the focus.
        w.Show(w.after);
        QWidget other;
        other.setGeometry(500, 300, 200, 100);
        other.show();
        other.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
        ASSERT_FALSE(w.form.isActiveWindow());
        // As the display delivers a drag let go over the field: entering, moving, dropping.
        QWidget *target = qobject_cast<QPlainTextEdit *>(field) ? static_cast<QPlainTextEdit *>(field)->viewport() : field;
        const QPoint at = target->rect().center();
        QMimeData mime;
        mime.setText(QString::fromUtf8(row.dropped));
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &move);
        QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        EXPECT_TRUE(drop.isAccepted());
        QCoreApplication::processEvents();
        // The user comes back to the window and leaves the field.
        w.form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w.form));
        QCoreApplication::processEvents();
        if (auto *line = qobject_cast<QLineEdit *>(field); line && !row.field) {
            EXPECT_EQ(line->text().toStdString(), row.stored);
            continue;
        }
        w.LeaveAndPost();
        EXPECT_EQ(w.Stored(row.field).toStdString(), row.stored);
    }
}

// A long paste is not fed past what the field holds: 100,000 characters into a field of 10 reach
// it as a few keys, and the field keeps their start.
TEST(BroughtText, ALongPasteStopsWhereTheFieldIsFull)
{
    class TKeyCount : public QObject {
    public:
        using QObject::QObject;
        int keys = 0;

    protected:
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::KeyPress)
                ++keys;
            return false;
        }
    };
    for (Bringing way : {Bringing::CtrlV, Bringing::MenuPaste, Bringing::Drop}) {
        SCOPED_TRACE(BringingName(way));
        BroughtWindow w;
        auto *edit = w.Bound<TCmTavinEdit>("NOME");
        w.Show(edit);
        auto *count = new TKeyCount(edit);
        edit->installEventFilter(count);
        w.Bring(edit, way, QString(100000, QLatin1Char('a')) + QStringLiteral("b"));
        EXPECT_LT(count->keys, 40);
        w.LeaveAndPost();
        EXPECT_EQ(w.Stored("NOME").toStdString(), "aaaaaaaaaa");
    }
}

// A paste into an amount, number, date or masked field gives what typing its text key by key
// gives, however long it is: a text of 100,000 characters, most of which the field refuses, goes
// in at once.
TEST(BroughtText, APasteOfAnyLengthGivesWhatTypingItGives)
{
    const struct {
        const char *kind, *pattern;
        std::function<QLineEdit *(BroughtWindow &)> make;
    } rows[] = {
        {"amount", "R$ 1.234,56 x", [](BroughtWindow &w) { return w.Bound<TCmTavinFloat>("VALOR"); }},
        {"amount", "9", [](BroughtWindow &w) { return w.Bound<TCmTavinFloat>("VALOR"); }},
        {"amount", "1,1.", [](BroughtWindow &w) { return w.Bound<TCmTavinFloat>("VALOR"); }},
        {"amount", "abc def", [](BroughtWindow &w) { return w.Bound<TCmTavinFloat>("VALOR"); }},
        {"integer", "-1.234; ", [](BroughtWindow &w) { return w.Bound<TCmTavinFloat>("QTD"); }},
        {"date", "dia 01/02/2025 ", [](BroughtWindow &w) { return w.Bound<TCmTavinDate>("DATA"); }},
        {"masked CEP", "CEP=01310-100;",
         [](BroughtWindow &w) {
             auto *e = w.Bound<TCmTavinEdit>("CEP");
             e->SetEditMask(QStringLiteral("!99999\\-999;1; "));
             return e;
         }},
        {"plain edit of 20 taking digits", "(11) 91234-5678 ",
         [](BroughtWindow &w) {
             auto *e = new QLineEdit(&w.form);
             e->setGeometry(100, 10, 150, 24);
             e->setMaxLength(20);
             e->installEventFilter(new TDigitKeys(e));
             return e;
         }},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.kind) + ": " + row.pattern);
        const QString pattern = QString::fromUtf8(row.pattern);
        // Typed key by key until a whole further pattern changes nothing: what any longer text of
        // the pattern typed gives too.
        QString typed;
        int repeats = 0;
        {
            BroughtWindow w;
            QLineEdit *edit = row.make(w);
            w.Show(edit);
            for (bool steady = false; !steady; ++repeats) {
                ASSERT_LT(repeats, 100);
                const QString before = edit->displayText();
                const int at = edit->cursorPosition();
                QTest::keyClicks(edit, pattern);
                steady = edit->displayText() == before && edit->cursorPosition() == at;
            }
            typed = edit->displayText();
        }
        for (const qsizetype length : {pattern.size() * repeats, qsizetype(100000)}) {
            SCOPED_TRACE(length);
            QString brought;
            while (brought.size() < length)
                brought += pattern;
            BroughtWindow w;
            QLineEdit *edit = row.make(w);
            w.Show(edit);
            QElapsedTimer clock;
            clock.start();
            w.Bring(edit, Bringing::CtrlV, brought);
            EXPECT_LT(clock.elapsed(), 2000);
            EXPECT_EQ(edit->displayText().toStdString(), typed.toStdString());
        }
    }
}

// A field with no length of its own (the toolkit's 32,767 characters) takes a paste of 100,000
// at once, whatever the way in, with what typing its text key by key gives: its case, the
// characters a window's key rule refuses, the length where it stops.
TEST(BroughtText, ALongPasteIntoAFieldOfNoLengthGoesInAtOnceAsTyped)
{
    const struct {
        const char *kind, *pattern;
        std::function<QLineEdit *(BroughtWindow &)> make;
    } rows[] = {
        {"plain edit", "Ação nº 1; x ",
         [](BroughtWindow &w) {
             auto *e = new QLineEdit(&w.form);
             e->setGeometry(100, 10, 150, 24);
             return e;
         }},
        {"text field in upper case", "Ação nº 1; x ",
         [](BroughtWindow &w) {
             auto *e = new TCmTavinEdit(&w.form);
             e->setGeometry(100, 10, 150, 24);
             e->SetCharCase(ecUpperCase);
             return e;
         }},
        {"plain edit taking digits", "(11) 91234-5678 ",
         [](BroughtWindow &w) {
             auto *e = new QLineEdit(&w.form);
             e->setGeometry(100, 10, 150, 24);
             e->installEventFilter(new TDigitKeys(e));
             return e;
         }},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.kind);
        const QString pattern = QString::fromUtf8(row.pattern);
        QString typedOnce;
        {
            BroughtWindow w;
            QLineEdit *edit = row.make(w);
            w.Show(edit);
            // Key by key, accented letters as a Brazilian keyboard gives them.
            for (QChar c : pattern)
                QTest::sendKeyEvent(QTest::Click, edit, Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
            typedOnce = edit->text();
        }
        ASSERT_FALSE(typedOnce.isEmpty());
        for (Bringing way : {Bringing::CtrlV, Bringing::MenuPaste, Bringing::Drop}) {
            SCOPED_TRACE(BringingName(way));
            QString brought;
            while (brought.size() < 100000)
                brought += pattern;
            BroughtWindow w;
            QLineEdit *edit = row.make(w);
            w.Show(edit);
            const int length = edit->maxLength();
            QElapsedTimer clock;
            clock.start();
            w.Bring(edit, way, brought);
            EXPECT_LT(clock.elapsed(), 2000);
            QString typed;
            while (typed.size() < length)
                typed += typedOnce;
            EXPECT_EQ(edit->text().size(),
                      std::min<qsizetype>(length, typedOnce.size() * (brought.size() / pattern.size())));
            EXPECT_TRUE(edit->text() == typed.left(edit->text().size())) << edit->text().left(80).toStdString();
        }
    }
}


// A memo takes a paste or a drop as typing gives it: its lines (CR LF, CR or LF, each one Enter),
// without a tab (which leaves the memo) or another invisible character, by Ctrl+V, by the menu's
// "Colar" and by a drop, whether the memo is the program's own or the toolkit's.
TEST(BroughtText, APasteIntoAMemoLeavesOutWhatNoKeyTypesThere)
{
    const struct {
        const char *name;
        std::function<QPlainTextEdit *(BroughtWindow &)> make;
    } kinds[] = {
        {"memo field",
         [](BroughtWindow &w) {
             auto *memo = new TCmTavinMemo(&w.form);
             memo->SetDataSource(&w.source);
             memo->SetDataField("NOME");
             return memo;
         }},
        {"plain memo", [](BroughtWindow &w) { return new QPlainTextEdit(&w.form); }},
    };
    const QString brought = QStringLiteral("Ação\t1") + QChar(7) + QStringLiteral("2\r\nlinha 2\rfim") + QChar(0xAD);
    for (const auto &kind : kinds)
    for (const Bringing way : {Bringing::CtrlV, Bringing::MenuPaste, Bringing::Drop}) {
        // A memo field takes a drop while its record is being edited (its own test).
        if (way == Bringing::Drop && std::string(kind.name) != "plain memo")
            continue;
        SCOPED_TRACE(std::string(kind.name) + ", " + BringingName(way));
        BroughtWindow w;
        QPlainTextEdit *memo = kind.make(w);
        memo->setGeometry(100, 10, 150, 60);
        memo->show();
        w.Show(memo);
        QApplication::clipboard()->setText(brought);
        if (way == Bringing::Drop) {
            QMimeData mime;
            mime.setText(brought);
            QWidget *viewport = memo->viewport();
            const QPointF at = viewport->rect().center();
            QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(viewport, &enter);
            ASSERT_TRUE(enter.isAccepted());
            QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(viewport, &drop);
            EXPECT_TRUE(drop.isAccepted());
        } else if (way == Bringing::MenuPaste) {
            test::PasteByMenu(memo->viewport(), memo->viewport()->rect().center());
        } else {
            QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(memo->toPlainText().toStdString(), "Ação12\nlinha 2\nfim");
        // The clipboard keeps what the user copied.
        EXPECT_TRUE(QApplication::clipboard()->text() == brought);
    }
}

// A spin box (a port, a page, a count) takes a paste as its keys take the same text: the digits
// it can hold, a refused character left out instead of the whole paste refused, however long the
// text, by the paste keys and by the menu's "Colar".
TEST(BroughtText, ASpinBoxTakesAPasteAsItsKeysTakeTheText)
{
    QString longText;
    while (longText.size() < 100000)
        longText += QStringLiteral("8a0,5 ");
    const struct {
        const char *name;
        std::function<QAbstractSpinBox *(QWidget *)> make;
    } kinds[] = {
        {"port", [](QWidget *parent) { auto *box = new QSpinBox(parent); box->setRange(0, 65535); return box; }},
        {"amount", [](QWidget *parent) { auto *box = new QDoubleSpinBox(parent); box->setRange(0, 9999.99); return box; }},
    };
    const struct {
        const char *name;
        QString text;
    } texts[] = {
        {"a refused letter", QStringLiteral("30a50")},
        {"a word and a line", QStringLiteral("porta 3050\n99")},
        {"100,000 characters", longText},
    };
    for (const auto &kind : kinds)
    for (const auto &text : texts)
    for (const Bringing way : {Bringing::CtrlV, Bringing::ShiftInsert, Bringing::MenuPaste}) {
        SCOPED_TRACE(std::string(kind.name) + ", " + text.name + ", " + BringingName(way));
        BroughtWindow w;
        QAbstractSpinBox *typed = kind.make(&w.form);
        QAbstractSpinBox *pasted = kind.make(&w.form);
        pasted->setGeometry(100, 10, 150, 24);
        w.Show(typed);
        QTest::keyClick(typed, Qt::Key_A, Qt::ControlModifier);
        // Past the box's room every key is refused: the text's first hundred characters say it all.
        QTest::keyClicks(typed, text.text.left(100).section(QLatin1Char('\n'), 0, 0));
        w.Show(pasted);
        QTest::keyClick(pasted, Qt::Key_A, Qt::ControlModifier);
        QApplication::clipboard()->setText(text.text);
        if (way == Bringing::MenuPaste) {
            QLineEdit *line = pasted->findChild<QLineEdit *>();
            test::PasteByMenu(line, line->rect().center());
        } else {
            QTest::keyClick(pasted, way == Bringing::CtrlV ? Qt::Key_V : Qt::Key_Insert,
                            way == Bringing::CtrlV ? Qt::ControlModifier : Qt::ShiftModifier);
        }
        QCoreApplication::processEvents();
        // Both left, as the user leaves a box: each finishes its text alike.
        QTest::mouseClick(w.after, Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_FALSE(typed->text().isEmpty());
        EXPECT_EQ(pasted->text().toStdString(), typed->text().toStdString());
    }
}

} // namespace
} // namespace tarvix
