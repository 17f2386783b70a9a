/*
 * Drives the text, number and date edits with key events and checks what they show, the state of
 * the record and the value that reaches an in-memory data set. In most tests Bound ties an edit to
 * a field, ShowAndFocus gives it the keyboard, typing puts the record into edit state, and Leave
 * moves the focus away so that the value is in the field before Post. Leave needs SetUpOther to
 * have run, since that creates the control it moves to. Formatting, date parsing and list searches
 * are checked by calling the controls directly, without showing a window. Message boxes are
 * scripted before the step that raises them.
 */
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include "controls/common/cm_messages.h"
#include "controls/edits/tavin_custom.h"
#include "controls/edits/tavin_date.h"
#include "controls/edits/tavin_float.h"
#include "controls/lookup/tavin_list.h"
#include "platform/data/datasource.h"
#include "platform/data/memorydata.h"
#include "tests/support/message_script.h"

using namespace tarvix;

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to be in the namespace of
// QString, which these macros open when Qt is built with one. Failures then print readable text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

// QTest types ASCII only; accented letters go as plain key events carrying their text.
void TypeText(QWidget *w, const QString &text)
{
    for (QChar c : text) {
        if (c.unicode() < 128) {
            QTest::keyClick(w, c.toLatin1());
        } else {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(w, &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(w, &release);
        }
    }
}

// A window with one record of every kind the edits bind to, and a record of what Escape and
// Ctrl+Enter reach.
class EditsTest : public ::testing::Test {
protected:
    // The single record has NOME, VALOR and DATA filled, while QTD, COMPET and TIPO stay null.
    // Post returns the data set to browse state, so a test can check that typing alone starts an
    // edit.
    void SetUp() override
    {
        data = new TOrvMemoryData(&form);
        data->SetName("cdsCliente");
        data->FieldDefs().Add("NOME", ftString, 40);
        data->FieldDefs().Add("VALOR", ftCurrency);
        data->FieldDefs().Add("QTD", ftInteger);
        data->FieldDefs().Add("DATA", ftDate);
        data->FieldDefs().Add("COMPET", ftString, 6);
        data->FieldDefs().Add("TIPO", ftString, 2);
        data->Open();
        data->Append();
        data->FieldByName("NOME")->SetAsString("Antigo");
        data->FieldByName("VALOR")->SetAsFloat(10);
        data->FieldByName("DATA")->SetAsDate(QDate(2020, 1, 2));
        data->Post();
        source = new TDataSource(&form);
        source->SetDataSet(data);
        form.resize(400, 300);
    }

    // The object name is "ed" plus the field name, such as edNOME; the event test prints it to
    // tell the edits apart.
    template <class T>
    T *Bound(const QString &field)
    {
        auto *e = new T(&form);
        e->setObjectName("ed" + field);
        e->SetDataSource(source);
        e->SetDataField(field);
        return e;
    }

    // The assertion ends only this helper when the window does not become active. The event loop
    // then runs so that entry handling is finished before the test types.
    void ShowAndFocus(QWidget *w)
    {
        form.show();
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        w->setFocus();
        QCoreApplication::processEvents();
    }

    // Moves the focus to the plain edit, which makes the bound edit hand its text to the field.
    // SetUpOther must have been called, because the pointer is null until then.
    void Leave()
    {
        other->setFocus();
        QCoreApplication::processEvents();
    }

    // Called just by the tests that leave an edit; the others have no second control to take the
    // focus.
    void SetUpOther()
    {
        other = new QLineEdit(&form);
        other->move(0, 250);
    }

    QWidget form;
    TOrvMemoryData *data = nullptr;
    TDataSource *source = nullptr;
    QLineEdit *other = nullptr;
};

TEST_F(EditsTest, TypedValuesArePostedAccentsCommaDecimalsDatesAndNulls)
{
    SetUpOther();
    auto *nome = Bound<TCmTavinEdit>("NOME");
    auto *valor = Bound<TCmTavinFloat>("VALOR");
    auto *qtd = Bound<TCmTavinFloat>("QTD");
    auto *date = Bound<TCmTavinDate>("DATA");
    ShowAndFocus(nome);
    EXPECT_EQ(nome->Text(), "Antigo");
    EXPECT_EQ(data->State(), dsBrowse);
    EXPECT_TRUE(nome->isReadOnly()); // browse: the edit waits for the link to edit

    // With everything selected, the first character typed replaces "Antigo".
    QTest::keyClick(nome, Qt::Key_A, Qt::ControlModifier);
    TypeText(nome, "José Ação");
    EXPECT_EQ(data->State(), dsEdit);

    valor->setFocus();
    EXPECT_EQ(valor->Text(), "10,00"); // focused: no thousands separator
    QTest::keyClick(valor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(valor, "1234.5"); // the dot becomes the decimal comma
    qtd->setFocus();
    QTest::keyClicks(qtd, "7,5");        // no decimals for an integer field
    date->setFocus();
    // Typing from the start fills day, month and year in turn, the slashes being skipped: 05122026
    // becomes 05/12/2026.
    date->setCursorPosition(0);
    QTest::keyClicks(date, "05122026");
    Leave();
    // Leaving formats the number in full: the thousands dot and the second decimal, neither of
    // them typed, are added.
    EXPECT_EQ(valor->Text(), "1.234,50");

    data->Post();
    EXPECT_EQ(data->FieldByName("NOME")->AsString(), "José Ação");
    EXPECT_EQ(data->FieldByName("VALOR")->AsCurrency(), Currency::FromDouble(1234.5));
    // The comma was refused but both digits were kept, so "7,5" ends as 75.
    EXPECT_EQ(data->FieldByName("QTD")->AsInteger(), 75);
    EXPECT_EQ(data->FieldByName("DATA")->AsDate(), QDate(2026, 12, 5));

    // Emptied edits store nulls.
    valor->setFocus();
    QTest::keyClick(valor, Qt::Key_A, Qt::ControlModifier);
    // The Post above ended the edit state and nothing here calls Edit, so the deleting keys
    // themselves must start a new edit.
    QTest::keyClick(valor, Qt::Key_Backspace);
    date->setFocus();
    QTest::keyClick(date, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(date, Qt::Key_Backspace);
    Leave();
    data->Post();
    EXPECT_TRUE(data->FieldByName("VALOR")->IsNull());
    EXPECT_TRUE(data->FieldByName("DATA")->IsNull());
    // An emptied number shows nothing at all, not "0,00".
    EXPECT_EQ(valor->Text(), "");
    EXPECT_FALSE(date->Date().isValid());
}

// The field is made read-only after the edit is bound, so the edit has to respect a later change.
// A character and Delete are both tried, since either could alter the text.
TEST_F(EditsTest, ReadOnlyFieldIsNotPutIntoEditState)
{
    auto *nome = Bound<TCmTavinEdit>("NOME");
    data->FieldByName("NOME")->SetReadOnly(true);
    ShowAndFocus(nome);
    QTest::keyClicks(nome, "x");
    QTest::keyClick(nome, Qt::Key_Delete);
    EXPECT_EQ(data->State(), dsBrowse);
    EXPECT_EQ(nome->Text(), "Antigo");
}

// Counts the Escape keys that reach the window. Qt passes a key event on to the parent when the
// focused child ignores it, so a count of 0 means the edit kept the key for itself.
class EscapeWindow : public QWidget {
public:
    int escapes = 0;

protected:
    void keyPressEvent(QKeyEvent *e) override
    {
        if (e->key() == Qt::Key_Escape)
            ++escapes;
    }
};

TEST(EditsEscape, FirstEscapeRestoresTheFieldSecondReachesTheForm)
{
    EscapeWindow form;
    TOrvMemoryData data;
    data.FieldDefs().Add("NOME", ftString, 20);
    data.Open();
    data.Append();
    data.FieldByName("NOME")->SetAsString("Maria");
    data.Post();
    TDataSource source;
    source.SetDataSet(&data);
    auto *edit = new TCmTavinEdit(&form);
    edit->SetDataSource(&source);
    // The name is matched whatever its case, and DataField returns it as the data set spells it.
    edit->SetDataField("nome");
    EXPECT_EQ(edit->DataField(), "NOME");
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    edit->setFocus();
    // End drops the selection made on entering; without it "na" would replace "Maria" instead of
    // extending it to "Mariana".
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClicks(edit, "na");
    EXPECT_EQ(edit->Text(), "Mariana");
    // With a change pending, Escape puts the field's value back and goes no further. The second
    // Escape finds nothing to undo and is passed on.
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(edit->Text(), "Maria");
    EXPECT_EQ(form.escapes, 0);
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(form.escapes, 1);
}

// 31/02/2026 fits the template but is no calendar date, so it can be refused only when the edit is
// left. The field must keep its old value and the user must be put back into the edit.
TEST_F(EditsTest, RefusedDateKeepsTheFieldAndTellsTheUser)
{
    SetUpOther();
    auto *date = Bound<TCmTavinDate>("DATA");
    ShowAndFocus(date);
    EXPECT_EQ(date->Text(), "02/01/2020");
    test::ScriptedMessages boxes;
    // The script has to be in place before Leave, because the box opens while the focus is moving.
    boxes.Expect("não é uma data válida", 1);
    QTest::keyClick(date, Qt::Key_A, Qt::ControlModifier);
    date->setCursorPosition(0);
    QTest::keyClicks(date, "31022026");
    Leave();
    boxes.VerifyAllShown();
    EXPECT_EQ(data->FieldByName("DATA")->AsDate(), QDate(2020, 1, 2));
    // The focus may come back through a queued event, so the loop runs once more before it is
    // checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(date->hasFocus());
}

// Each handler writes down what the field holds at that moment, so the log shows whether the value
// was stored before or after the event fired.
TEST_F(EditsTest, EnterAndExitEventsComeAfterTheFieldHoldsTheValue)
{
    SetUpOther();
    auto *nome = Bound<TCmTavinEdit>("NOME");
    auto *date = Bound<TCmTavinDate>("DATA");
    QStringList events;
    nome->OnEnter = [&](TCmTavinCustom *e) { events << e->objectName() + " enter " + data->FieldByName("NOME")->AsString(); };
    nome->OnExit = [&](TCmTavinCustom *e) { events << e->objectName() + " exit " + data->FieldByName("NOME")->AsString(); };
    date->OnExit = [&](TCmTavinCustom *e) { events << e->objectName() + " exit " + data->FieldByName("DATA")->AsString(); };
    ShowAndFocus(nome);
    QTest::keyClick(nome, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(nome, "Novo");
    Leave();
    // "Novo" in the exit entry proves that the field was updated first. The date edit is missing
    // because it has not been entered yet.
    EXPECT_EQ(events, (QStringList{"edNOME enter Antigo", "edNOME exit Novo"}));

    // A value the field refuses keeps the focus and fires no exit.
    events.clear();
    test::ScriptedMessages boxes;
    boxes.Expect("não é uma data válida", 1);
    date->setFocus();
    QTest::keyClick(date, Qt::Key_A, Qt::ControlModifier);
    date->setCursorPosition(0);
    QTest::keyClicks(date, "31022026");
    Leave();
    boxes.VerifyAllShown();
    EXPECT_TRUE(events.isEmpty());
    // Typing "Novo" left the record in edit state; Cancel drops that change.
    data->Cancel();
}

// Each line of the list is a value and a description joined by the separator: "1 - Física" gives
// "1" for the edit and "Física" for the panel.
TEST_F(EditsTest, ListKindSplitsValueAndDescriptionAndMapsValues)
{
    auto *tipo = Bound<TCmTavinEdit>("TIPO");
    auto *panel = new QLabel(&form);
    tipo->SetEditKind(ekList);
    tipo->TavinList()->Items = {"1 - Física", "2 - Jurídica", "3 - Estrangeiro"};
    tipo->TavinList()->Separator = " - ";
    tipo->SetCmPanel(panel);
    ShowAndFocus(tipo);
    // A whole line is passed in, and only its value part stays in the edit.
    tipo->SetWindowTextAccepted("1 - Física");
    EXPECT_EQ(tipo->Text(), "1");
    EXPECT_EQ(panel->text(), "Física");

    // Ctrl+Enter drops down on the typed line; Down moves and fills; Escape puts back.
    QTest::keyClick(tipo, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(tipo, "2"); // typing puts the record into edit state
    EXPECT_EQ(panel->text(), "Jurídica");
    QTest::keyClick(tipo, Qt::Key_Return, Qt::ControlModifier);
    TCmTavinList *list = tipo->TavinList();
    ASSERT_TRUE(list->DroppedDown());
    // Rows count from 0, so "2 - Jurídica", the second line, is row 1.
    EXPECT_EQ(list->ListBox()->currentRow(), 1);
    QTest::keyClick(tipo, Qt::Key_Down);
    EXPECT_EQ(tipo->Text(), "3");
    EXPECT_EQ(panel->text(), "Estrangeiro");
    EXPECT_TRUE(list->DroppedDown());
    // Escape closes the list and returns to the text the edit had when it opened: "2", not the "3"
    // chosen with Down.
    QTest::keyClick(tipo, Qt::Key_Escape);
    EXPECT_FALSE(list->DroppedDown());
    EXPECT_EQ(tipo->Text(), "2");

    // Mapped values: the field stores Values[i], the edit shows the line's value.
    list->MapValues = true;
    list->Values = {"F", "J", "E"};
    QTest::keyClick(tipo, Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClick(tipo, Qt::Key_Return); // accepts the selected line
    EXPECT_FALSE(list->DroppedDown());
    data->Post();
    EXPECT_EQ(data->FieldByName("TIPO")->AsString(), "J");
    // The edit gives up the focus so that the next change comes from the data side only.
    tipo->clearFocus();
    QCoreApplication::processEvents();
    data->Edit();
    data->FieldByName("TIPO")->SetAsString("E");
    EXPECT_EQ(tipo->Text(), "3");
    EXPECT_EQ(panel->text(), "Estrangeiro");
    data->Cancel();
}

// Under a window manager the pop-up may become the active window when it shows: the keys it
// receives then still choose in the list, and the value reaches the field.
TEST_F(EditsTest, KeysThatReachTheListPopupStillChoose)
{
    auto *tipo = Bound<TCmTavinEdit>("TIPO");
    UsePickList(tipo, {"1 - Física", "2 - Jurídica", "3 - Estrangeiro"});
    ShowAndFocus(tipo);
    // The keys go to the pop-up and not to the edit, so the record is put into edit state here.
    data->Edit();
    QTest::keyClick(tipo, Qt::Key_Return, Qt::ControlModifier);
    TCmTavinList *list = tipo->TavinList();
    ASSERT_TRUE(list->DroppedDown());
    QWidget *popup = list->Popup();
    // TIPO is null, so no line is selected at first: the first Down picks row 0, the second row 1,
    // whose value is "2".
    QTest::keyClick(popup, Qt::Key_Down);
    QTest::keyClick(popup, Qt::Key_Down);
    EXPECT_EQ(tipo->Text(), "2");
    QTest::keyClick(popup, Qt::Key_Return);
    EXPECT_FALSE(list->DroppedDown());
    data->Post();
    EXPECT_EQ(data->FieldByName("TIPO")->AsString(), "2");
}

// A list is chosen from by typing as a combo box is: a letter chooses the line whose text or
// description starts with it (any case, with or without accents), the same letter again the next
// such line, letters typed together a longer start; what starts a line's value is typed as it is.
TEST_F(EditsTest, TypingALetterChoosesTheLineItStarts)
{
    const QStringList people{"1 - Física", "2 - Jurídica", "3 - Estrangeiro"};
    const struct Case {
        const char *field;
        QStringList items;
        int maxLength;
        QString typed;
        QString shown; // the edit's text after typing
        QString stored;
    } cases[] = {
        {"QTD", people, 1, "j", "2", "2"},
        {"QTD", people, 1, "J", "2", "2"},
        {"QTD", people, 1, "e", "3", "3"},
        {"QTD", people, 1, "2", "2", "2"},    // the value itself, typed
        {"QTD", people, 1, "x", "", ""},      // no line: refused, as a letter in a number is
        {"QTD", {"1 - Sócio", "2 - Simples", "3 - Outro"}, 1, "s", "1", "1"},
        {"QTD", {"1 - Sócio", "2 - Simples", "3 - Outro"}, 1, "ss", "2", "2"},
        {"QTD", {"1 - Sócio", "2 - Simples", "3 - Outro"}, 1, "sss", "1", "1"},
        {"QTD", {"1 - Sócio", "2 - Simples", "3 - Outro"}, 1, "si", "2", "2"},
        {"QTD", {"1 - Sócio", "2 - Simples", "3 - Outro"}, 1, "so", "1", "1"}, // "Só" without its accent
        {"QTD", {"1 - Um", "10 - Dez", "2 - Dois"}, 2, "10", "10", "10"},
        {"QTD", {"1 - Um", "10 - Dez", "2 - Dois"}, 2, "d", "10", "10"},
        {"TIPO", {"P - Proventos", "D - Descontos"}, 1, "d", "D", "D"},
        {"TIPO", {"P - Proventos", "D - Descontos"}, 1, "D", "D", "D"},
    };
    SetUpOther();
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.items.join(QLatin1Char('|')), c.typed).toStdString());
        // A new edit for each case: the letters of one case are not the start of the next one's.
        auto *edit = Bound<TCmTavinEdit>(QLatin1String(c.field));
        UsePickList(edit, c.items);
        edit->setMaxLength(c.maxLength);
        // From the second case on the form is already visible. A child added to a visible parent
        // stays hidden until shown, and a hidden widget cannot take the focus.
        edit->show();
        ShowAndFocus(edit); // entering selects the text: what is typed replaces it
        TypeText(edit, c.typed);
        EXPECT_EQ(edit->text(), c.shown);
        Leave();
        EXPECT_EQ(data->FieldByName(QLatin1String(c.field))->AsString(), c.stored);
        // Cancel makes the field null again, so every case starts from an empty edit on the same
        // record.
        data->Cancel();
        delete edit;
    }

    // A full edit takes no more characters: the letter chooses its line, the list follows.
    auto *tipo = Bound<TCmTavinEdit>("QTD");
    UsePickList(tipo, people);
    tipo->setMaxLength(1);
    tipo->show();
    ShowAndFocus(tipo);
    TypeText(tipo, "1");
    QTest::keyClick(tipo, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(tipo->TavinList()->DroppedDown());
    // The edit already holds its one permitted character, so "j" can only work by choosing a line:
    // "1" becomes "2" and the open list moves to row 1.
    TypeText(tipo, "j");
    EXPECT_EQ(tipo->text(), "2");
    EXPECT_EQ(tipo->TavinList()->ListBox()->currentRow(), 1);
    QTest::keyClick(tipo, Qt::Key_Return);
    // Return accepts the line but does not post: the record is still being edited.
    EXPECT_EQ(data->State(), dsEdit);
    data->Post();
    EXPECT_EQ(data->FieldByName("QTD")->AsInteger(), 2);
}

// Searches the list by value and by mapped value, with no data set and no window shown. Both
// searches return a row counted from 0, or -1 when nothing matches.
TEST(TavinList, IndexOfValueAndMapValue)
{
    QWidget w;
    TCmTavinEdit edit(&w);
    TCmTavinList &l = *edit.TavinList();
    // The space before the 2 is deliberate: the value of that line is " 2", which matches "2" only
    // when trimming is on.
    l.Items = {"1 - Física", " 2 - Jurídica", "10 - Outra"};
    l.Values = {"f", "02", "x"};
    l.Separator = " - ";
    // The same text can match or not depending on the type. Compared as integers, "02" equals the
    // 2 of row 1, and "abc", which is no number, gives -1 without raising an error.
    struct Case { TOrvListDataType type; bool trim; QString text; int index; };
    const Case cases[] = {{stString, true, "2", 1},   {stString, false, "2", -1}, {stString, true, " 1 ", 0},
                          {stInteger, true, "02", 1}, {stInteger, true, "10", 2}, {stString, true, "9", -1},
                          {stInteger, true, "abc", -1}};
    for (const Case &c : cases) {
        l.ListDataType = c.type;
        l.TrimValue = c.trim;
        EXPECT_EQ(l.IndexOfValue(c.text), c.index) << c.text.toStdString();
    }
    // The loop left ListDataType at stInteger, yet "F" still matches "f" as text: mapped values
    // are compared by MapDataType, a separate setting.
    EXPECT_EQ(l.IndexOfMapValue("F"), 0); // case-insensitive
    l.MapDataType = stInteger;
    // As integers " 2" and "02" are equal, so row 1 is found.
    EXPECT_EQ(l.IndexOfMapValue(" 2"), 1);
}

// Follows a key both ways: from the edit's field to the description on the panel, and from the row
// found in the lookup set back into the field.
TEST_F(EditsTest, LookupShowsResultAndFindWindowFillsTheKey)
{
    TOrvMemoryData cities;
    cities.FieldDefs().Add("COD", ftInteger);
    cities.FieldDefs().Add("NOME", ftString, 30);
    auto *edit = Bound<TCmTavinEdit>("QTD");
    auto *panel = new QLabel(&form);
    edit->SetEditKind(ekLookup);
    edit->SetCmPanel(panel);
    edit->SetLookUpDataSet(&cities);
    // The names are given in lower case; the find function further down receives them as
    // "COD;NOME", the spelling of the lookup set.
    edit->SetLookUpKeyField("cod");
    edit->SetLookUpResultField("nome");
    edit->SetLookUpShowFields("cod;nome");
    // Keeps the found flag of each lookup, so the tests can look at the latest one.
    std::vector<bool> founds;
    edit->OnChangeLookUp = [&](TCmTavinCustom *, bool f) { founds.push_back(f); };
    cities.Open(); // the lookup set opening refreshes the panel
    EXPECT_EQ(panel->text(), "");
    ASSERT_FALSE(founds.empty());
    // The set is open but has no rows yet, so the lookup ends as not found.
    EXPECT_FALSE(founds.back());
    cities.Append();
    cities.FieldByName("COD")->SetAsInteger(35);
    cities.FieldByName("NOME")->SetAsString("São Paulo");
    cities.Post();
    cities.Append();
    cities.FieldByName("COD")->SetAsInteger(33);
    cities.FieldByName("NOME")->SetAsString("Rio de Janeiro");
    cities.Post();

    // Missing function or class: the boxes, nothing else.
    {
        test::ScriptedMessages boxes;
        // Both the function and the class are missing here, and only the function is reported: it
        // is checked first.
        boxes.Expect("Property LookUpFunction not Assigned", 1);
        SendCmMessage(edit, CM_CTRLENTER);
        boxes.VerifyAllShown();
    }
    int calls = 0;
    // Plays the part of the find window: it moves the lookup set to the row with COD 35 and
    // returns whether that row exists. The edit then takes the key from the current row.
    edit->LookUpFunction = [&](TDataSet *ds, const QString &fields, const QString &, const QMetaObject *,
                               const QMetaObject *) {
        ++calls;
        EXPECT_EQ(fields, "COD;NOME");
        return ds->Locate("COD", 35);
    };
    {
        test::ScriptedMessages boxes;
        boxes.Expect("Property LookUpFormClass not Assigned", 1);
        SendCmMessage(edit, CM_CTRLENTER);
        boxes.VerifyAllShown();
    }
    // The class is checked before the function is called, so the refused attempt never reached it.
    EXPECT_EQ(calls, 0);
    // The find function ignores the class it is given, so any class that is not null will do.
    edit->LookUpFormClass = &QWidget::staticMetaObject;
    int closed = 0;
    edit->OnCloseDialog = [&](TCmTavinCustom *) { ++closed; };
    SendCmMessage(edit, CM_CTRLENTER);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(closed, 1);
    // One message did it all: the function ran, the key of the found row went into QTD, and the
    // panel shows its NOME.
    EXPECT_EQ(data->FieldByName("QTD")->AsInteger(), 35);
    EXPECT_EQ(panel->text(), "São Paulo");
    EXPECT_TRUE(founds.back());
    data->Post();

    // Another record's key is looked up when the record changes.
    data->Edit();
    data->FieldByName("QTD")->SetAsInteger(33);
    EXPECT_EQ(panel->text(), "Rio de Janeiro");
    // No city has key 99: the panel is cleared instead of keeping "Rio de Janeiro", and the flag
    // turns false.
    data->FieldByName("QTD")->SetAsInteger(99);
    EXPECT_EQ(panel->text(), "");
    EXPECT_FALSE(founds.back());
    data->Cancel();
    edit->OnChangeLookUp = nullptr; // the handlers use this test's locals
    edit->OnCloseDialog = nullptr;
    // The lookup set is a local and is destroyed before the form that owns the edit, so the link
    // is cut while both exist.
    edit->SetLookUpDataSet(nullptr);
}

// Checks the sizes an edit takes from its field and where it puts the label, button and panel
// attached to it.
TEST_F(EditsTest, WidthFromFieldAndCompanions)
{
    // The same 5 are added as in the two cases below: 64 + 5.
    EXPECT_EQ(TCmTavinCustom::WidthForDisplayWidth(10), 69);
    EXPECT_EQ(TCmTavinCustom::WidthForDisplayWidth(1), 9);  // 7 -> 4 + 5
    EXPECT_EQ(TCmTavinCustom::WidthForDisplayWidth(3), 25); // 20,0 -> 20 + 5
    data->FieldByName("NOME")->SetDisplayWidth(10);
    data->FieldByName("NOME")->SetDisplayLabel("Nome do cliente");
    auto *edit = new TCmTavinEdit;
    // Given a parent while loading, the edit makes no caption label of its own, which is why
    // CmLabel is null below. The last part of the test shows the opposite case.
    edit->SetLoading(true);
    edit->setParent(&form);
    edit->SetLoading(false);
    edit->move(100, 100);
    edit->SetDataSource(source);
    edit->SetDataField("NOME");
    // The width comes from the field's display width of 10, the same 69 as above.
    EXPECT_EQ(edit->width(), 69);
    EXPECT_EQ(edit->CmLabel(), nullptr);

    QWidget elsewhere;
    auto *foreign = new QLabel(&elsewhere);
    auto *label = new QLabel("x", &form);
    label->resize(50, 13);
    // The label takes the field's caption in place of "x" and sits above the edit: 100 less its
    // height of 13 and a gap of 2 puts its top at 85.
    edit->SetCmLabel(label);
    EXPECT_EQ(label->text(), "Nome do cliente");
    EXPECT_EQ(label->geometry().topLeft(), QPoint(100, 100 - 13 - 2));
    EXPECT_EQ(label->buddy(), edit);
    edit->SetCmLabel(foreign); // another parent: refused
    EXPECT_EQ(edit->CmLabel(), label);

    auto *button = new QLabel(&form);
    edit->SetCmSpeedButton(button);
    // The button is a square with the height of the edit, placed to its left with a gap of 2.
    EXPECT_EQ(button->geometry(), QRect(100 - edit->height() - 2, 100, edit->height(), edit->height()));
    auto *panel = new QLabel(&form);
    edit->SetCmPanel(panel);
    // The panel goes to the right, 4 past the edge of the edit: x is 173.
    EXPECT_EQ(panel->x(), 100 + 69 + 4);

    // Placed in code outside loading: a caption label of its own, named by the next free number.
    auto *used = new QLabel(&form);
    // This name is taken on the same form, so the new label must skip 1 and become CmLabel2.
    used->setObjectName("CmLabel1");
    auto *placed = new TCmTavinEdit;
    placed->setParent(&form);
    ASSERT_NE(placed->CmLabel(), nullptr);
    EXPECT_EQ(placed->CmLabel()->objectName(), "CmLabel2");
    EXPECT_EQ(placed->CmLabel()->parentWidget(), &form);
}

TEST(TavinFloatFormat, FormatsAndAcceptance)
{
    QWidget w;
    TCmTavinFloat f(&w);
    EXPECT_EQ(f.GetFormatString(), "###########0,.00");
    // A null shows nothing when nullEmpty is set and otherwise looks like zero, "0,00". A real
    // zero is hidden only by zeroEmpty, so the two flags work independently.
    struct Case { bool zeroEmpty; bool nullEmpty; bool isNull; double v; QString text; };
    const Case cases[] = {{false, true, false, 1234.5, "1.234,50"}, {false, true, false, 0, "0,00"},
                          {true, true, false, 0, ""},             {false, true, true, 0, ""},
                          {false, false, true, 0, "0,00"},        {false, true, false, -0.5, "-0,50"}};
    for (const Case &c : cases) {
        f.SetZeroEmpty(c.zeroEmpty);
        f.SetNullEmpty(c.nullEmpty);
        EXPECT_EQ(f.FormatValue(c.isNull, c.v), c.text) << c.v;
    }
    f.SetUseSeparator(false);
    f.SetRightZeros(false);
    // With the separator and the trailing zeros switched off, 1234.5 loses both its dot and its
    // second decimal.
    EXPECT_EQ(f.FormatValue(false, 1234.5), "1234,5");
    f.SetLeftZeros(true);
    f.SetIntegerPlaces(4);
    // Four integer places with left zeros give four fixed digits; the decimals are now optional,
    // hence "##".
    EXPECT_EQ(f.GetFormatString(), "0000.##");

    f.SetIntegerPlaces(3);
    f.SetDecimalPlaces(2);
    // AcceptChar judges the whole text as it would stand, not a single key. With 3 integer and 2
    // decimal places "1234" is too long, while "-123" passes because the sign is not counted. A
    // lone "-" is accepted, or no negative number could be started.
    struct Accept { QString text; bool ok; };
    const Accept accepts[] = {{"123", true},   {"1234", false}, {"-123", true}, {"-", true},
                              {"12,34", true}, {"1,234", false}, {"1.234", false}, {"a", false},
                              // a lone dot within the decimals is the keypad's decimal point
                              {"1.23", true},  {"1.2,3", true},  {"1,2.", false}};
    for (const Accept &a : accepts)
        EXPECT_EQ(f.AcceptChar(a.text), a.ok) << a.text.toStdString();
}

TEST_F(EditsTest, FloatTypingRules)
{
    SetUpOther();
    auto *valor = Bound<TCmTavinFloat>("VALOR");
    valor->SetIntegerPlaces(3);
    ShowAndFocus(valor);
    QTest::keyClick(valor, Qt::Key_A, Qt::ControlModifier);
    // Key by key: 4 and 5 exceed the three integer places, 8 exceeds the two decimals, and "x" is
    // no digit. Each is dropped and the typing goes on, leaving "123,67".
    QTest::keyClicks(valor, "12345,678x");
    EXPECT_EQ(valor->Text(), "123,67");
    // The keypad's dot is the decimal comma, until a thousands group follows it.
    QTest::keyClick(valor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(valor, "1.5");
    EXPECT_EQ(valor->Text(), "1,5");
    // The limit is raised because 1.234 has four integer digits and would not fit in three.
    valor->SetIntegerPlaces(12);
    QTest::keyClick(valor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(valor, "1.234,5");
    EXPECT_EQ(valor->Text(), "1.234,5");
    valor->SetIntegerPlaces(3);
    QTest::keyClick(valor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(valor, "-");
    Leave();
    // A minus sign alone is stored as zero and not as null, unlike an emptied edit.
    EXPECT_EQ(data->FieldByName("VALOR")->AsCurrency(), Currency(0));
    EXPECT_FALSE(data->FieldByName("VALOR")->IsNull());

    // With no data source the edit keeps the value itself. With no decimal places the comma is
    // refused, so "12,5" is read as 125.
    auto *unbound = new TCmTavinFloat(&form);
    unbound->SetDecimalPlaces(0);
    unbound->show();
    unbound->setFocus();
    QTest::keyClicks(unbound, "12,5");
    EXPECT_EQ(unbound->Text(), "125");
    Leave();
    EXPECT_DOUBLE_EQ(unbound->FloatValue(), 125);
    EXPECT_EQ(unbound->Text(), "125");
}

// A number edit cannot be bound to a text field. The data set and the control are given names
// because the error message quotes both.
TEST(TavinFloatBinding, WrongFieldTypeIsRefused)
{
    TOrvMemoryData data;
    data.SetName("cdsX");
    data.FieldDefs().Add("NOME", ftString, 10);
    data.Open();
    TDataSource source;
    source.SetDataSet(&data);
    QWidget w;
    TCmTavinFloat f(&w);
    f.setObjectName("edNome");
    f.SetDataSource(&source);
    try {
        f.SetDataField("NOME");
        // Reached only if the binding raised no error, which makes the test fail.
        FAIL() << "no error";
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.Message(), "Invalid field type. Field \"NOME\", DataSet \"cdsX\" - Control \"edNome\"");
    }
    // The refused field is not kept: the edit is left unbound.
    EXPECT_EQ(f.DataField(), "");
}

// Missing parts of a date are filled from today's date, so the clock is fixed at 31 December 2026.
// Today is a static setting shared by the date edits, so the real clock is put back after each
// test.
class TavinDateParse : public ::testing::Test {
protected:
    void SetUp() override { TCmTavinDate::Today() = [] { return QDate(2026, 12, 31); }; }
    void TearDown() override { TCmTavinDate::Today() = [] { return QDate::currentDate(); }; }
};

TEST_F(TavinDateParse, DisplayTextTable)
{
    QWidget w;
    TCmTavinDate d(&w);
    // Blank month and year come from today: day 05 alone becomes 05/12/2026. With base year 0 the
    // century changes 20 years after today, so 46 is 2046 and 47 is 1947; with base year 30, 31 is
    // already 1931. A format without a day uses the default day, or the 1st when that is 0.
    struct Case { TOrvDateDisplayFormat format; int baseYear; int defaultDay; QString text; QDate date; };
    const Case cases[] = {
        {dfDDMMAAAA, 0, 0, "05/  /    ", QDate(2026, 12, 5)},
        {dfDDMMAAAA, 0, 0, "05/01/47  ", QDate(1947, 1, 5)},
        {dfDDMMAAAA, 0, 0, "05/01/46  ", QDate(2046, 1, 5)},
        {dfDDMMAAAA, 0, 0, "  /01/2026", QDate()},  // a blank day is no date
        {dfDDMMAAAA, 0, 0, "31/02/2026", QDate()},
        {dfDDMMAAAA, 0, 0, "05/12", QDate()},       // too short
        {dfDDMMAAAA, 30, 0, "05/01/31  ", QDate(1931, 1, 5)},
        {dfMMAAAA, 0, 0, "11/2026", QDate(2026, 11, 1)}, // 30-day month on the 31st
        {dfMMAAAA, 0, 15, "02/2026", QDate(2026, 2, 15)},
        {dfDDMM, 0, 0, "29/02", QDate()},           // 2026 has no 29 February
        {dfDDMM, 0, 0, "28/02", QDate(2026, 2, 28)},
    };
    for (const Case &c : cases) {
        // One edit serves all cases, so the three settings are applied each time and nothing
        // carries over from the case before.
        d.SetDisplayFormat(c.format);
        d.SetBaseYear(c.baseYear);
        d.SetDefaultDay(c.defaultDay);
        EXPECT_EQ(d.ParseDisplayText(c.text), c.date) << c.text.toStdString();
    }
}

// A date kept in a text column has two separate formats, one for the screen and one for storage:
// "202602" is shown as "02/2026".
TEST_F(TavinDateParse, TextFieldStorageFormats)
{
    TOrvMemoryData data;
    data.FieldDefs().Add("COMPET", ftString, 8);
    data.Open();
    // The new record is left unposted, so its field can be assigned directly throughout the test.
    data.Append();
    TDataSource source;
    source.SetDataSet(&data);
    QWidget w;
    auto *d = new TCmTavinDate(&w);
    d->SetDataSource(&source);
    d->SetDataField("COMPET");
    d->SetDisplayFormat(dfMMAAAA);
    d->SetStorageFormat(sfAAAAMM);
    EXPECT_EQ(d->Text(), "  /    "); // a null text column shows the template, without an error
    EXPECT_TRUE(d->IsNull());
    data.FieldByName("COMPET")->SetAsString("202602");
    EXPECT_EQ(d->Text(), "02/2026");
    // The stored text has no day, so the date falls on the 1st.
    EXPECT_EQ(d->Date(), QDate(2026, 2, 1));
    // SetDate writes to the field at once, with no need to focus or leave the edit.
    d->SetDate(QDate(2027, 3, 1));
    EXPECT_EQ(data.FieldByName("COMPET")->AsString(), "202703");
    d->SetStorageFormat(sfAAAAMMDD);
    d->SetDisplayFormat(dfDDMMAAAA);
    // Eight blanks stand for no date. FormatStorageText gives the same eight blanks for an invalid
    // date, so an empty date survives being written and read back.
    data.FieldByName("COMPET")->SetAsString("        ");
    EXPECT_EQ(d->Text(), "  /  /    "); // not 30/12/1899
    EXPECT_FALSE(d->Date().isValid());
    EXPECT_EQ(d->FormatStorageText(QDate()), "        ");
    EXPECT_EQ(d->FormatStorageText(QDate(2026, 5, 4)), "20260504");
}

// A paste of several lines is cut at the first line break, and the clipboard is cut with it, so a
// second paste would bring the same single line. The paste also puts the record into edit state,
// just as typing does.
TEST_F(EditsTest, PasteKeepsTheFirstLineOnly)
{
    auto *nome = Bound<TCmTavinEdit>("NOME");
    ShowAndFocus(nome);
    QTest::keyClick(nome, Qt::Key_A, Qt::ControlModifier);
    QApplication::clipboard()->setText("Primeira\r\nSegunda");
    QTest::keyClick(nome, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(nome->Text(), "Primeira");
    EXPECT_EQ(QApplication::clipboard()->text(), "Primeira");
    EXPECT_EQ(data->State(), dsEdit);
    data->Cancel();
}

TEST_F(EditsTest, FocusAndDisabledColours)
{
    SetUpOther();
    auto *nome = Bound<TCmTavinEdit>("NOME");
    nome->SetFocusColor(Qt::yellow);
    nome->SetDisabledColor(Qt::lightGray);
    // The colour is read before the edit is ever focused, so the later checks compare with the
    // true starting colour and not with a fixed one.
    const QColor normal = nome->palette().color(QPalette::Base);
    ShowAndFocus(nome);
    EXPECT_EQ(nome->palette().color(QPalette::Base), QColor(Qt::yellow));
    Leave();
    EXPECT_EQ(nome->palette().color(QPalette::Base), normal);
    nome->setEnabled(false);
    EXPECT_EQ(nome->palette().color(QPalette::Base), QColor(Qt::lightGray));
    nome->setEnabled(true);
    // Enabling brings back the normal colour, not the focus colour, since the edit no longer has
    // the focus.
    EXPECT_EQ(nome->palette().color(QPalette::Base), normal);
}

} // namespace
