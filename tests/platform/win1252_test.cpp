/*
 * Checks that text and Windows-1252 bytes convert both ways and that Currency, which counts
 * ten-thousandths, scales and prints as expected.
 */
#include <gtest/gtest.h>

#include "platform/core/currency.h"
#include "platform/core/win1252.h"

using namespace tarvix;

TEST(Win1252, RoundTripsAccentsAndHighCharacters)
{
    const QString text = QStringLiteral("Ação São João — € “x” ç");
    QByteArray bytes = ToWin1252(text);
    // One byte per character, the euro sign and dashes too.
    EXPECT_EQ(bytes.size(), text.size());
    EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0xE7); // ç
    EXPECT_EQ(FromWin1252(bytes), text);
    EXPECT_EQ(ToWin1252(QStringLiteral("日")), QByteArray("?"));

    // The question mark counts as inside although it also replaces what has no byte.
    for (QChar c : QStringLiteral("?aÇ€—\u0081ÿ"))
        EXPECT_TRUE(InWin1252(c)) << int(c.unicode());
    for (QChar c : QStringLiteral("╬日\u0100\u2028"))
        EXPECT_FALSE(InWin1252(c)) << int(c.unicode());
}

TEST(Currency, ScalesWithHalvesAwayFromZero)
{
    EXPECT_EQ(Currency::FromScaled(12345, 2).Raw(), 1234500);
    // 1.23455 is 12345.5 ten-thousandths, which rounds to 12346; the negative goes to -12346.
    EXPECT_EQ(Currency::FromScaled(123455, 5).Raw(), 12346);
    EXPECT_EQ(Currency::FromScaled(-123455, 5).Raw(), -12346);
    EXPECT_EQ(Currency::FromRaw(12345).ToScaled(2), 123);
    EXPECT_EQ(Currency::FromRaw(12350).ToScaled(2), 124);
    EXPECT_EQ(Currency::FromDouble(1234.56).ToPlainText(), QStringLiteral("1234.56"));
    EXPECT_EQ(Currency(0).ToPlainText(), QStringLiteral("0"));
    EXPECT_EQ(Currency::FromDouble(-0.5).ToPlainText(), QStringLiteral("-0.5"));
}
