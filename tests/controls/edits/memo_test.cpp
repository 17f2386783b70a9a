/*
 * Drives a memo bound to a record, then checks the alignment of a line edit and the title label
 * that can be shown on one. The memo tests share a fixture with one stored record of two lines and
 * a second edit to move the focus to. Keys change the memo's text, moving the focus away hands it
 * to the field, and Post stores it, so the tests follow that order before they read the field. The
 * last two tests need no data set.
 */
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QTextDocument>
#include <gtest/gtest.h>

#include "controls/common/field_note.h"
#include "controls/edits/static_field.h"
#include "controls/edits/tavin_custom.h"
#include "controls/edits/tavin_memo.h"
#include "platform/data/datasource.h"
#include "platform/data/memorydata.h"

using namespace tarvix;

namespace {

// The form is the parent of the data set, the source and both edits, so they are deleted with it
// and the fixture needs no TearDown.
class MemoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        data = new TOrvMemoryData(&form);
        data->FieldDefs().Add("OBS", ftString, 200);
        data->Open();
        data->Append();
        data->FieldByName("OBS")->SetAsString("linha 1\nlinha 2");
        data->Post();
        source = new TDataSource(&form);
        source->SetDataSet(data);
        memo = new TCmTavinMemo(&form);
        memo->SetDataSource(source);
        // Lower case on purpose against the field "OBS": the tests work only if the field is found
        // whatever its case.
        memo->SetDataField("obs");
        other = new QLineEdit(&form);
        other->move(0, 200);
        form.resize(300, 300);
        // Shown after the children are made, because a child added to a visible form stays hidden
        // until it is shown itself.
        form.show();
        form.activateWindow();
        // Focus changes reach the edits only in an active window. If this fails, the test body is
        // not run.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        memo->setFocus();
        QCoreApplication::processEvents();
    }

    // Sends key code 0 with the character as text, so letters and signs with no key of their own
    // can be typed. It goes by UTF-16 unit, so a character that needs two would arrive as two
    // halves.
    void Type(const QString &text)
    {
        for (QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(memo, &press);
        }
    }

    QWidget form;
    TOrvMemoryData *data = nullptr;
    TDataSource *source = nullptr;
    TCmTavinMemo *memo = nullptr;
    QLineEdit *other = nullptr;
};

TEST_F(MemoTest, ShowsLinesTypesLineBreaksAndPostsOnLeaving)
{
    EXPECT_EQ(memo->Lines(), (QStringList{"linha 1", "linha 2"}));
    // Read-only here does not mean locked: the Return below is taken and puts the data set in
    // dsEdit.
    EXPECT_TRUE(memo->isReadOnly()); // browse
    QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(memo, Qt::Key_Return); // a line break, not the next control
    EXPECT_EQ(data->State(), dsEdit);
    Type(QStringLiteral("ação"));
    EXPECT_TRUE(memo->hasFocus());
    other->setFocus();
    QCoreApplication::processEvents();
    data->Post();
    EXPECT_EQ(data->FieldByName("OBS")->AsString(), QStringLiteral("linha 1\nlinha 2\nação"));
    EXPECT_EQ(memo->Lines().size(), 3);
}

TEST_F(MemoTest, EscapeResetsTheFieldFirstAndEmptyTextStoresNull)
{
    QTest::keyClick(memo, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(memo, Qt::Key_Delete);
    EXPECT_TRUE(memo->toPlainText().isEmpty());
    // Built by hand because the test reads the accepted flag afterwards, which QTest::keyClick
    // does not give back.
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(memo, &esc);
    EXPECT_TRUE(esc.isAccepted());
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("linha 1\nlinha 2"));
    QKeyEvent esc2(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(memo, &esc2);
    EXPECT_FALSE(esc2.isAccepted()); // nothing to reset: goes on to the form

    QTest::keyClick(memo, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(memo, Qt::Key_Delete);
    // Leaving the emptied memo and posting must store null, not an empty string.
    other->setFocus();
    QCoreApplication::processEvents();
    data->Post();
    EXPECT_TRUE(data->FieldByName("OBS")->IsNull());
}

TEST_F(MemoTest, CharactersTheDatabaseCannotKeepAreRefusedAtTheField)
{
    QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
    // Only the refused character is dropped; the spaces on both sides of it stay, hence the two
    // spaces between "obs" and "x".
    Type(QStringLiteral(" obs ╬ x"));
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("linha 1\nlinha 2 obs  x"));
    EXPECT_EQ(VisibleFieldNote(memo), QStringLiteral("O caractere \"╬\" não pode ser gravado no banco de dados."));

    // A paste that brings one is refused whole; one that does not goes in.
    QApplication::clipboard()->setText(QStringLiteral("Ação ☃ Ltda"));
    QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("linha 1\nlinha 2 obs  x"));
    // The note now names the character of the paste, in place of the one typed before.
    EXPECT_EQ(VisibleFieldNote(memo), QStringLiteral("O caractere \"☃\" não pode ser gravado no banco de dados."));
    QApplication::clipboard()->setText(QStringLiteral(" Ação"));
    QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);

    // Leaving the field takes the note away as well as handing over the text.
    other->setFocus();
    QCoreApplication::processEvents();
    EXPECT_TRUE(VisibleFieldNote(memo).isEmpty());
    data->Post();
    EXPECT_EQ(data->FieldByName("OBS")->AsString(), QStringLiteral("linha 1\nlinha 2 obs  x Ação"));
}

TEST_F(MemoTest, SetLinesWithoutFocusWritesTheFieldAndMovingReloads)
{
    other->setFocus();
    QCoreApplication::processEvents();
    memo->SetLines({"a", "b"});
    // Read with no change of focus and no Post: without the focus, SetLines writes to the field at
    // once.
    EXPECT_EQ(data->FieldByName("OBS")->AsString(), QStringLiteral("a\nb"));
    data->Cancel();
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("linha 1\nlinha 2"));
    memo->SetAlignment(taRightJustify);
    EXPECT_EQ(memo->document()->defaultTextOption().alignment(), Qt::AlignRight);
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("linha 1\nlinha 2")); // the text survives
    // With the memo's own read-only set, SetLines must not put the data set into editing.
    memo->SetReadOnly(true);
    memo->SetLines({"x"});
    EXPECT_EQ(data->State(), dsBrowse);
}

// Left comes last, so it is checked as a change from centre and not as the default. The mask is
// needed because alignment() carries vertical flags too.
TEST(EditAlignment, EachAlignmentMapsToTheWindowAndKeepsTheText)
{
    TCmTavinEdit edit;
    edit.setText("12,50");
    for (auto [a, qt] : {std::pair{taRightJustify, Qt::AlignRight}, std::pair{taCenter, Qt::AlignHCenter},
                         std::pair{taLeftJustify, Qt::AlignLeft}}) {
        edit.SetAlignment(a);
        EXPECT_EQ(edit.Alignment(), a);
        EXPECT_EQ(edit.alignment() & Qt::AlignHorizontal_Mask, qt);
        EXPECT_EQ(edit.text(), QStringLiteral("12,50"));
    }
}

} // namespace

namespace {

TEST(StaticField, ShownTitleGrowsTheEditAndHidingGivesItBack)
{
    // The digits at the end are dropped and "Title" is added; "edValor12" below loses both of its
    // digits.
    EXPECT_EQ(TCmStaticField::CaptionFor("edtNome2"), "edtNomeTitle");
    QWidget form;
    TCmTavinEdit edit(&form);
    edit.setObjectName("edValor12");
    edit.resize(120, 21);
    TCmStaticField title(&edit);
    EXPECT_EQ(title.Label()->parent(), nullptr); // not parented until shown
    title.SetVisible(true);
    // Measured from the label, since its height depends on the font. The edit grows by h and its
    // top text margin is h, so the line keeps its 21 pixels.
    const int h = title.Label()->height();
    EXPECT_EQ(title.Label()->text(), "edValorTitle");
    EXPECT_EQ(title.Label()->parent(), &edit);
    EXPECT_EQ(edit.height(), 21 + h);
    EXPECT_EQ(edit.textMargins().top(), h);
    title.SetVisible(false);
    EXPECT_EQ(edit.height(), 21);
    EXPECT_EQ(edit.textMargins().top(), 0);
    // With loading set, showing the title leaves the height at 21 and does not add h.
    title.SetVisible(true, /*loading*/ true);
    EXPECT_EQ(edit.height(), 21);
}

} // namespace
