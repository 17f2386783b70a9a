/*
 * Pins the output of the text helpers: digit formatting, replacing and filtering, line breaks, a
 * reversible one-step character coding, and GUID text. Most checks compare one call with a
 * literal. The coding test also runs the 256 single-byte codes through encoding and back, and the
 * GUID test feeds in malformed text to check the error raised. No state passes from one test to
 * another.
 */
#include <gtest/gtest.h>

#include "framework/util/orvutils.h"
#include "platform/core/win1252.h"

using namespace tarvix;

TEST(TextRoutines, FormatDigits)
{
    // Punctuation and letters go first, then the width applies. Align 0 keeps the left, 1 the
    // right and 2 the middle, both when padding and when cutting. Centring "123456789" in 4 drops
    // two digits in front and three behind, giving "3456". Width 0 sets no limit.
    const struct {
        const char *text;
        int width, align;
        bool zero;
        const char *result;
    } cases[] = {
        {"12.345-6", 8, 1, true, "00123456"},
        {"123456789", 4, 0, false, "1234"},
        {"12", 5, 2, false, " 12  "},
        {"12", 5, 0, true, "12000"},
        {"123456789", 4, 1, false, "6789"},
        {"123456789", 4, 2, false, "3456"},
        {"a1b2", 0, 1, true, "12"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatDigits(QLatin1String(c.text), c.width, c.align, c.zero), QLatin1String(c.result)) << c.text;
}

TEST(TextRoutines, ReplaceFilterAndLineBreaks)
{
    EXPECT_EQ(ReplaceString(QStringLiteral("aXbxc"), QStringLiteral("x"), QStringLiteral("-"), rfReplaceAll | rfIgnoreCase),
              QStringLiteral("a-b-c"));
    // Without rfReplaceAll only the first match changes, and without rfIgnoreCase the capital X
    // below stays.
    EXPECT_EQ(ReplaceString(QStringLiteral("axbxc"), QStringLiteral("x"), QStringLiteral("-"), 0), QStringLiteral("a-bxc"));
    EXPECT_EQ(ReplaceString(QStringLiteral("aXbxc"), QStringLiteral("x"), QStringLiteral("-"), rfReplaceAll),
              QStringLiteral("aXb-c"));
    // The last argument turns the list round: false keeps the listed characters, true drops them.
    EXPECT_EQ(FilterChars(QStringLiteral("0123456789"), QStringLiteral("a1-2b3"), false), QStringLiteral("123"));
    EXPECT_EQ(FilterChars(QStringLiteral("-."), QStringLiteral("1.2-3"), true), QStringLiteral("123"));
    // A pair in either order, "\r\n" or "\n\r", counts as one break, so it must be matched before
    // the single characters.
    EXPECT_EQ(ReplaceLineBreaks(QStringLiteral("a\r\nb\n\rc\rd\ne"), QStringLiteral(" | ")),
              QStringLiteral("a | b | c | d | e"));
    // The replacement holds line breaks itself; scanning the result again would replace them a
    // second time.
    EXPECT_EQ(ReplaceLineBreaks(QStringLiteral("a\nb"), QStringLiteral("\r\n")), QStringLiteral("a\r\nb"));
    EXPECT_EQ(ReplaceMarkerByLineBreak(QStringLiteral("a<BR>b<br>c"), QStringLiteral("<br>")),
              QStringLiteral("a\r\nb\r\nc"));
    EXPECT_EQ(OnlyDigits(QStringLiteral("R$ 1.234,56")), QStringLiteral("123456"));
    // Ø and ß are not a base letter with an accent, so they stay.
    EXPECT_EQ(StripAccents(QStringLiteral("ÀÉÎÕÜÇÑ àéîõüçñ Øß")), QStringLiteral("AEIOUCN aeioucn Øß"));
}

TEST(TextRoutines, UserParamCoding)
{
    // Each letter moves to the next code, but an accented letter stays in place, as the ã in the
    // mixed case below shows.
    EXPECT_EQ(EncodeUserParam(QStringLiteral("joao")), QStringLiteral("kpbp"));
    EXPECT_EQ(DecodeUserParam(QStringLiteral("kpbp")), QStringLiteral("joao"));
    EXPECT_EQ(EncodeUserParam(QStringLiteral("João")), QStringLiteral("Kpãp"));
    EXPECT_EQ(DecodeUserParam(EncodeUserParam(QStringLiteral("João"))), QStringLiteral("João"));

    // Every code but the few just below an accented letter survives the round trip.
    const QList<int> lossy = {191, 198, 208, 216, 223, 230, 240, 248};
    // Code 191 shows the loss: the next code, 192, is an accented letter, so 191 is sent
    // unchanged, and decoding then takes one off and gives 190.
    for (int code = 0; code < 256; ++code) {
        const QByteArray one(1, char(code));
        const QByteArray sent = EncodeUserParamBytes(one);
        // Without quint8 a signed char would make codes above 127 negative and the comparison
        // would fail.
        const int back = quint8(DecodeUserParamBytes(sent).at(0));
        if (lossy.contains(code)) {
            EXPECT_EQ(sent, one) << code;
            EXPECT_EQ(back, code - 1) << code;
        } else {
            EXPECT_EQ(back, code) << code;
        }
    }
    // The step wraps within one byte, which is why 255 also survives the loop above.
    EXPECT_EQ(quint8(EncodeUserParamBytes(QByteArray(1, char(255))).at(0)), 0);
}

TEST(TextRoutines, Guids)
{
    const QUuid null = NullGUIDValue();
    EXPECT_TRUE(IsNullGUID(null));
    EXPECT_EQ(GUIDToText(null), QStringLiteral("{00000000-0000-0000-0000-000000000000}"));
    // The first flag drops the braces and the second the dashes, leaving 32 digits.
    EXPECT_EQ(GUIDToText(null, true, true), QString(32, QLatin1Char('0')));
    const QString text = QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}");
    EXPECT_EQ(GUIDToText(OrvStringToGUID(text)), text);
    // Surrounding spaces, lower case and absent braces are accepted; the text given back is upper
    // case with braces.
    EXPECT_EQ(GUIDToText(OrvStringToGUID(QStringLiteral("  6f9619ff-8b86-d011-b42d-00c04fc964ff "))), text);
    EXPECT_EQ(GUIDToText(OrvStringToGUID(text), true, false), text.mid(1, 36));
    EXPECT_TRUE(IsNullGUID(OrvStringToGUID(QStringLiteral("   "))));
    // Refused in turn: digits without dashes, a G that is not a hexadecimal digit, and text of the
    // wrong shape. Blank text, just above, is the null GUID and no error.
    for (const char *bad : {"6F9619FF8B86D011B42D00C04FC964FF", "{6F9619FF-8B86-D011-B42D-00C04FC964FG}", "xyz"}) {
        try {
            OrvStringToGUID(QLatin1String(bad));
            ADD_FAILURE() << bad;
        } catch (const EOrvException &e) {
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Invalid GUID value passed to OrvStringToGUID: "))) << bad;
            EXPECT_TRUE(e.Message().contains(QStringLiteral("\r\nMessage: "))) << bad;
        }
    }
}
