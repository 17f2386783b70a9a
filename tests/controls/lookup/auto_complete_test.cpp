/*
 * Checks how text typed into an edit narrows a popup of values taken from a data set. The function
 * that finds the matching spans is tested alone; the other tests share a fixture that fills an
 * in-memory data set with four city names, ties it to the edit through a data source and shows the
 * window. Keys then go to the edit, and its popup lines and text are read back. The keys need an
 * active window and a focused edit, which the fixture sees to first.
 */
#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QTest>
#include <gtest/gtest.h>

#include "controls/lookup/tavin_auto_complete.h"
#include "platform/data/datasource.h"
#include "platform/data/memorydata.h"

using namespace tarvix;

namespace {

TEST(AutoCompleteMatches, SpansAreCaseInsensitiveAndRepeat)
{
    using Spans = std::vector<std::pair<int, int>>;
    // A span is a start and a length: {8, 3} is the "ana" that ends "Mariana".
    EXPECT_EQ(AutoCompleteMatches("Ana Mariana", "ana"), (Spans{{0, 3}, {8, 3}}));
    // Offsets count characters, not UTF-8 bytes, in which "ão" would be three long.
    EXPECT_EQ(AutoCompleteMatches("João", "ÃO"), (Spans{{2, 2}}));
    EXPECT_TRUE(AutoCompleteMatches("Bruno", "x").empty());
    EXPECT_TRUE(AutoCompleteMatches("Bruno", "").empty());
}

class AutoCompleteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cidades.FieldDefs().Add("NOME", ftString, 40);
        cidades.Open();
        for (const char *n : {"São Paulo", "Santos", "Campinas", "Paulínia"}) {
            cidades.Append();
            cidades.FieldByName("NOME")->SetAsString(QString::fromUtf8(n));
            cidades.Post();
        }
        source.SetDataSet(&cidades);
        edit = new TCmTavinAutoComplete(&form);
        edit->SetAutoCompleteDataSource(&source);
        edit->SetAutoCompleteDataField("nome");
        edit->OnCloseUpAutoComplete = [this](TCmTavinAutoComplete *) { ++closes; };
        form.show();
        // The window active, as the user's is, whatever the tests before left active.
        form.activateWindow();
        // A failure here makes gtest skip the test body, so no key is sent to an inactive window.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        edit->setFocus();
    }

    void Lines(QStringList &out)
    {
        out.clear();
        for (int i = 0; i < edit->Popup()->count(); ++i)
            out << edit->Popup()->item(i)->text();
    }

    QWidget form;
    TOrvMemoryData cidades;
    TDataSource source;
    // Owned by form as its Qt parent, so nothing here deletes it.
    TCmTavinAutoComplete *edit = nullptr;
    int closes = 0;
};

TEST_F(AutoCompleteTest, TypingFiltersByContainedTextArrowsChooseEscapeRestores)
{
    // Set as "nome", read back in the data set's own spelling.
    EXPECT_EQ(edit->AutoCompleteDataField(), "NOME");
    QTest::keyClicks(edit, "pau");
    ASSERT_TRUE(edit->Dropped());
    QStringList lines;
    Lines(lines);
    EXPECT_EQ(lines, (QStringList{QString::fromUtf8("São Paulo"), QString::fromUtf8("Paulínia")}));

    QTest::keyClick(edit, Qt::Key_Down); // starts moving: the current line, text saved
    EXPECT_EQ(edit->text(), QString::fromUtf8("São Paulo"));
    QTest::keyClick(edit, Qt::Key_Down);
    EXPECT_EQ(edit->text(), QString::fromUtf8("Paulínia"));
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_FALSE(edit->Dropped());
    EXPECT_EQ(edit->text(), "pau");
    EXPECT_EQ(closes, 1);

    // The text is now "paul"; Return with no arrow pressed takes the first line.
    QTest::keyClicks(edit, "l");
    ASSERT_TRUE(edit->Dropped());
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_FALSE(edit->Dropped());
    EXPECT_EQ(edit->text(), QString::fromUtf8("São Paulo"));
}

TEST_F(AutoCompleteTest, NoMatchKeepsThePopupClosedAndFailingHandlerIsIgnored)
{
    // Runs when "zz" closes the popup; the exception must not reach the test.
    edit->OnCloseUpAutoComplete = [](TCmTavinAutoComplete *) { throw std::runtime_error("x"); };
    QTest::keyClicks(edit, "sa");
    ASSERT_TRUE(edit->Dropped());
    QTest::keyClicks(edit, "zz");
    EXPECT_FALSE(edit->Dropped());
    EXPECT_EQ(edit->text(), "sazz");
}

} // namespace
