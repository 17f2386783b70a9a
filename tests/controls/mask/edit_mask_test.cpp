/*
 * Checks a class that turns an edit mask into a blank template, a Qt input mask and a rule for
 * each position, and that converts between stored text and the text an editor shows. Most tests
 * walk a table of cases and build one mask for each. The last one gives translated masks to a
 * QLineEdit, types into it and reads the shown text back through the same mask, so translation and
 * conversion have to agree on the positions.
 */
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include "controls/mask/edit_mask.h"

using namespace tarvix;

namespace {

TEST(EditMask, OptionsAndTemplates)
{
    struct Case { QString mask; bool save; QChar blank; bool leading; QString empty; QString qt; };
    // Digits swap signs on the way to Qt: an optional 9 becomes Qt's 0 and a required 0 becomes
    // Qt's 9. A literal D is escaped, because a bare D is a digit class in a Qt mask. A mask
    // without its two last fields keeps the literals and uses "_" as its blank.
    const Case cases[] = {
        {"!99/99/9999;1; ", true, ' ', true, "  /  /    ", "00/00/0000; "},
        {"!99/9999;1; ", true, ' ', true, "  /    ", "00/0000; "},
        {"!99/99;1; ", true, ' ', true, "  /  ", "00/00; "},
        {"00000-000;0;_", false, '_', false, "_____-___", "99999-999;_"},
        {"000.000.000-00", true, '_', false, "___.___.___-__", "999.999.999-99;_"},
        {">LL<ll<>c", true, '_', false, "_____", ">AA<aa!x;_"},
        {"\\(00\\) 0000-0000;0;_", false, '_', false, "(__) ____-____", "(99) 9999-9999;_"},
        {"#9_D;1;*", true, '*', false, "** D", "#0 \\D;*"},
    };
    for (const Case &c : cases) {
        const TEditMask m(c.mask);
        EXPECT_EQ(m.SaveLiterals(), c.save) << c.mask.toStdString();
        EXPECT_EQ(m.BlankChar(), c.blank) << c.mask.toStdString();
        EXPECT_EQ(m.LeadingBlanks(), c.leading) << c.mask.toStdString();
        EXPECT_EQ(m.EmptyEditText(), c.empty) << c.mask.toStdString();
        EXPECT_EQ(m.ToQtInputMask(), c.qt) << c.mask.toStdString();
    }
    EXPECT_FALSE(TEditMask("").IsMasked());
    EXPECT_EQ(TEditMask("").ToQtInputMask(), "");
}

TEST(EditMask, AcceptAndRefuseByPosition)
{
    // Here pos counts places in the edited text, not signs in the mask: "\\0" is a single literal
    // place, and it refuses even its own character.
    struct Case { QString mask; int pos; QChar in; bool ok; QChar out; };
    const Case cases[] = {
        {"0", 0, '5', true, '5'},   {"0", 0, 'a', false, 'a'}, {"0", 0, ' ', false, ' '},
        {"9", 0, '5', true, '5'},   {"9", 0, ' ', true, ' '},  {"9", 0, '+', false, '+'},
        {"#", 0, '-', true, '-'},   {"#", 0, '7', true, '7'},  {"#", 0, 'x', false, 'x'},
        {"L", 0, u'ç', true, u'ç'},   {"L", 0, '1', false, '1'}, {"l", 0, ' ', true, ' '},
        {"A", 0, '1', true, '1'},   {"A", 0, '-', false, '-'}, {"C", 0, '-', true, '-'},
        {">L", 0, 'a', true, 'A'},  {"<L", 0, u'Á', true, u'á'}, {"00/00", 2, '/', false, '/'},
        {"\\0", 0, '0', false, '0'}, {"0", 3, '1', false, '1'},
    };
    for (const Case &c : cases) {
        const TEditMask m(c.mask);
        // AcceptChar may rewrite the character, as ">" turns 'a' into 'A', so it gets a copy of
        // the constant case.
        QChar ch = c.in;
        EXPECT_EQ(m.AcceptChar(c.pos, ch), c.ok) << c.mask.toStdString() << " @" << c.pos;
        if (c.ok) {
            EXPECT_EQ(ch, c.out) << c.mask.toStdString();
        }
    }
}

TEST(EditMask, TextAndEditTextBothWays)
{
    struct Case { QString mask; QString text; QString edit; QString backToText; };
    // Short text fills from the left, "0131" giving "0131_-___", but a leading "!" pushes it
    // right, so "7" in three places gives "__7".
    const Case cases[] = {
        {"!99/99/9999;1; ", "05/12/2026", "05/12/2026", "05/12/2026"},
        {"!99/99/9999;1; ", "", "  /  /    ", "  /  /    "},
        {"!99/99/9999;1; ", "05/  /    ", "05/  /    ", "05/  /    "},
        {"00000-000;0;_", "01310100", "01310-100", "01310100"},
        {"00000-000;0;_", "0131", "0131_-___", "0131"},
        {"000.000.000-00;1;_", "123.456.789-01", "123.456.789-01", "123.456.789-01"},
        {"!999;0;_", "7", "__7", "7"},
        {">LLL;0;_", "abc", "ABC", "ABC"},
    };
    for (const Case &c : cases) {
        const TEditMask m(c.mask);
        EXPECT_EQ(m.EditTextFromText(c.text), c.edit) << c.mask.toStdString() << " " << c.text.toStdString();
        // Reads the expected edit text, not the result above, so each direction fails on its own.
        EXPECT_EQ(m.TextFromEditText(c.edit), c.backToText) << c.mask.toStdString();
    }
    EXPECT_EQ(FormatMaskText("000.000.000-00;0", "12345678901"), "123.456.789-01");
    // Unfilled places come out as spaces here, although the mask names "_" as its blank.
    EXPECT_EQ(FormatMaskText("00000-000;0;_", "0131"), "0131 -   ");
}

TEST(EditMask, ValidateNeedsEveryRequiredPosition)
{
    const TEditMask cep("00000-000;0;_");
    int missing = -1;
    EXPECT_TRUE(cep.Validate("01310-100"));
    EXPECT_FALSE(cep.Validate("0131_-100", &missing));
    EXPECT_EQ(missing, 4);
    EXPECT_FALSE(cep.Validate("01310-1", &missing));
    // The text has seven characters, 0 to 6, so the first required place without one is 7.
    EXPECT_EQ(missing, 7);
    // Optional digits only: an empty date passes.
    EXPECT_TRUE(TEditMask("!99/99/9999;1; ").Validate("  /  /    "));
}

// The translated mask drives Qt's own editing: typing digits fills the positions and the
// classic Text reads back from the display text.
TEST(EditMask, QtEditingWithTranslatedMask)
{
    const TEditMask m("!99/99/9999;1; ");
    QLineEdit e;
    e.setInputMask(m.ToQtInputMask());
    e.setText(m.EditTextFromText("05/12/2026"));
    EXPECT_EQ(m.TextFromEditText(e.displayText()), "05/12/2026");
    e.setText(m.EditTextFromText(""));
    EXPECT_EQ(e.displayText(), "  /  /    ");
    e.setCursorPosition(0);
    // Qt steps over the slashes by itself and the digit place refuses the x, so the eight digits
    // still fill the date.
    QTest::keyClicks(&e, "0512x2026");
    EXPECT_EQ(m.TextFromEditText(e.displayText()), "05/12/2026");

    const TEditMask cep("00000-000;0;_");
    QLineEdit c;
    c.setInputMask(cep.ToQtInputMask());
    c.setText(cep.EditTextFromText("0131"));
    EXPECT_EQ(c.displayText(), "0131_-___");
    EXPECT_FALSE(cep.Validate(c.displayText()));
    // Place 4 is the first blank: the 0 fills it, the a is refused and 100 lands behind the dash.
    c.setCursorPosition(4);
    QTest::keyClicks(&c, "0a100");
    EXPECT_EQ(cep.TextFromEditText(c.displayText()), "01310100");
}

} // namespace
