// Bound edits over a data set of a real embedded database table: what is typed and posted is
// what another attachment reads back.
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include "controls/common/field_note.h"
#include "controls/edits/tavin_custom.h"
#include "controls/edits/tavin_date.h"
#include "controls/edits/tavin_float.h"
#include "framework/data/cm_dataset.h"
#include "framework/data/office_db_fixture.h"
#include "platform/data/datasource.h"

namespace tarvix {
namespace {

// Types the text one character at a time. ASCII goes through QTest::keyClick, which takes a plain
// char. A letter such as "ç" goes as a hand-made press and release with key code 0, so the edit
// has only the event's text to work from.
void TypeAccented(QWidget *w, const QString &text)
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

// Fixture with three edits bound to the columns of CLIENTE. A typed value goes from the edit to
// the data set, through the update statement to the table, and is then read back with a separate
// query, so a fault at any stage shows in the final comparison.
class EditsOverOfficeTable : public test::OfficeDbTest {
protected:
    void SetUp() override
    {
        test::OfficeDbTest::SetUp();
        clientes.SetTransaction(&tr);
        clientes.SetSelectSQL("select ID, NOME, VALOR, NASC from CLIENTE order by ID");
        // The row is found again by :OLD_ID, and ID is not in the set list, so an edit never
        // changes the key.
        clientes.SetModifySQL(
            "update CLIENTE set NOME = :NOME, VALOR = :VALOR, NASC = :NASC where ID = :OLD_ID");
        tr.StartTransaction();
        clientes.Open();
        source.SetDataSet(&clientes);
        nome = Bound<TCmTavinEdit>("NOME");
        valor = Bound<TCmTavinFloat>("VALOR");
        nasc = Bound<TCmTavinDate>("NASC");
        // A control with no binding: giving it the focus is how the tests leave a bound edit.
        other = new QLineEdit(&form);
        other->move(0, 250);
        form.resize(400, 300);
        form.show();
        form.activateWindow();
        // Key and focus tests need an active window; if it never becomes active, the fatal failure
        // here keeps the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    }

    void TearDown() override
    {
        // The edits are unlinked first, so closing the data set no longer reaches them.
        for (TCmTavinCustom *e : {static_cast<TCmTavinCustom *>(nome), static_cast<TCmTavinCustom *>(valor), static_cast<TCmTavinCustom *>(nasc)})
            e->SetDataSource(nullptr);
        clientes.Close();
        // PostAndCommit has already ended the transaction in a test that ran through; one that
        // stopped earlier leaves it active, and its changes are rolled back.
        if (tr.Active())
            tr.Rollback();
    }

    // The source is set before the field, so the field name can be looked up in an open data set.
    template <class T>
    T *Bound(const QString &field)
    {
        auto *e = new T(&form);
        e->SetDataSource(&source);
        e->SetDataField(field);
        return e;
    }

    // Running the event loop lets work queued by the focus change finish before the next check.
    void Focus(QWidget *w)
    {
        w->setFocus();
        QCoreApplication::processEvents();
    }

    // Selects everything and deletes it by keyboard, as a user would. The focus stays in the edit,
    // so a test can go on typing at once.
    void Clear(QWidget *w)
    {
        Focus(w);
        QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(w, Qt::Key_Backspace);
    }

    // The order matters: moving the focus makes the edit hand over its text, Post sends the row,
    // and Commit lets the other attachment see it.
    void PostAndCommit()
    {
        Focus(other);
        clientes.Post();
        tr.Commit();
    }

    // The cast is done by the database, so the result is its own text form, such as 1234.56 or
    // 2024-02-29, whatever format the edit shows. A null stays null.
    QVariant Read(const char *column, const char *id)
    {
        return Scalar(QStringLiteral("select cast(") + QLatin1String(column)
                      + QStringLiteral(" as varchar(30)) from CLIENTE where ID = ") + QLatin1String(id));
    }

    TCmDataSet clientes;
    TDataSource source;
    QWidget form;
    TCmTavinEdit *nome = nullptr;
    TCmTavinFloat *valor = nullptr;
    TCmTavinDate *nasc = nullptr;
    QLineEdit *other = nullptr;
};

TEST_F(EditsOverOfficeTable, TypedTextNumbersAndDatesAreStored)
{
    EXPECT_EQ(nome->Text(), QStringLiteral("Ana"));
    EXPECT_EQ(valor->Text(), QStringLiteral("10,50"));
    EXPECT_EQ(nasc->Date(), QDate(2020, 1, 31));

    Clear(nome);
    TypeAccented(nome, QStringLiteral("Conceição Ãgua"));
    // No test code calls Edit: the typing alone put the record into edit state.
    EXPECT_EQ(clientes.State(), dsEdit);
    Clear(valor);
    QTest::keyClicks(valor, "1234,56");
    Focus(nasc);
    // From position 0 the eight digits fill the date template around its slashes, giving
    // 29/02/2024, a valid leap day.
    nasc->setCursorPosition(0);
    QTest::keyClicks(nasc, "29022024");
    Focus(other);
    // The thousands dot was not typed; it appears once the edit is left.
    EXPECT_EQ(valor->Text(), QStringLiteral("1.234,56"));
    PostAndCommit();

    EXPECT_EQ(Read("NOME", "1").toString(), QStringLiteral("Conceição Ãgua"));
    EXPECT_EQ(Read("VALOR", "1").toString(), QStringLiteral("1234.56"));
    EXPECT_EQ(Read("NASC", "1").toString(), QStringLiteral("2024-02-29"));
}

TEST_F(EditsOverOfficeTable, EmptiedEditsStoreNulls)
{
    Clear(nome);
    Clear(valor);
    Clear(nasc);
    Focus(other);
    EXPECT_TRUE(valor->Text().isEmpty());
    PostAndCommit();
    // An emptied text edit stores an empty text or a null; both read back empty.
    EXPECT_TRUE(Read("NOME", "1").toString().isEmpty());
    EXPECT_TRUE(Read("VALOR", "1").isNull());
    EXPECT_TRUE(Read("NASC", "1").isNull());
}

TEST_F(EditsOverOfficeTable, NullValuesShowEmptyAndMovingFollowsTheRecord)
{
    clientes.Next(); // Bruno: NASC null
    EXPECT_EQ(nome->Text(), QStringLiteral("Bruno D'Ávila"));
    EXPECT_FALSE(nasc->Date().isValid());
    clientes.Next(); // Carla: VALOR null
    EXPECT_TRUE(valor->Text().isEmpty());
    // Clear focuses the edit, so the keys that follow land in Carla's record, the current one.
    Clear(valor);
    QTest::keyClicks(valor, "0,5");
    PostAndCommit();
    EXPECT_EQ(Read("VALOR", "3").toString(), QStringLiteral("0.50"));
    EXPECT_EQ(Read("NOME", "2").toString(), QStringLiteral("Bruno D'Ávila")); // untouched
}

TEST_F(EditsOverOfficeTable, CharactersTheDatabaseCannotKeepAreRefusedAtTheField)
{
    const QString refused = QStringLiteral("O caractere \"╬\" não pode ser gravado no banco de dados.");
    // Starting from another control makes the click a real entry into the edit. "Ana" is absent
    // from the expected text, so what is typed replaces the old value.
    Focus(other);
    QTest::mouseClick(nome, Qt::LeftButton);
    TypeAccented(nome, QStringLiteral("EMPRESA ╬╬╬ CAIXA"));
    // Only the three refused characters are dropped; the spaces on both sides of them stay, hence
    // two in a row.
    EXPECT_EQ(nome->Text(), QStringLiteral("EMPRESA  CAIXA"));
    // Still shown after the keys typed since: the user can read it.
    EXPECT_EQ(VisibleFieldNote(nome), refused);

    // A paste that brings one is refused whole and says which character.
    QApplication::clipboard()->setText(QStringLiteral("Ação ☃ Ltda"));
    // The cursor goes to the end, so the accepted paste further down is appended.
    QTest::keyClick(nome, Qt::Key_End);
    QTest::keyClick(nome, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(nome->Text(), QStringLiteral("EMPRESA  CAIXA"));
    EXPECT_EQ(VisibleFieldNote(nome), QStringLiteral("O caractere \"☃\" não pode ser gravado no banco de dados."));
    QApplication::clipboard()->setText(QStringLiteral(" Ação"));
    QTest::keyClick(nome, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(nome->Text(), QStringLiteral("EMPRESA  CAIXA Ação"));

    // Leaving takes the note away; what is stored is what the edit shows, with no "?".
    PostAndCommit();
    EXPECT_TRUE(VisibleFieldNote(nome).isEmpty());
    EXPECT_EQ(Read("NOME", "1").toString(), QStringLiteral("EMPRESA  CAIXA Ação"));
}

} // namespace
} // namespace tarvix
