#include <cstring>

#include <gtest/gtest.h>

#include "framework/util/orvutils.h"

using namespace tarvix;

TEST(DocumentNumbers, CpfCheckDigits)
{
    const struct {
        const char *text;
        bool valid;
        const char *computed;
    } cases[] = {
        {"52998224725", true, "52998224725"},
        {"11144477735", true, "11144477735"},
        {"52998224724", false, "52998224725"},  // wrong second digit
        {"52998224715", false, "52998224725"},  // wrong first digit
        {"529.982.247-25", false, "529.982.2"}, // punctuation fails: Computed comes from the raw text
        {"5299822472", false, "52998224725"},   // too short
        {"529982247250", false, "52998224725"}, // too long
        {"", false, "00"},
    };
    for (const auto &c : cases) {
        QString computed;
        EXPECT_EQ(IsValidCPF(QLatin1String(c.text), computed), c.valid) << c.text;
        EXPECT_EQ(computed.left(qsizetype(strlen(c.computed))), QLatin1String(c.computed)) << c.text << " -> " << computed.toStdString();
    }
    EXPECT_TRUE(IsValidCPF(OnlyDigits(QStringLiteral("529.982.247-25"))));
}

TEST(DocumentNumbers, CnpjCheckDigitsNumericAndAlphanumeric)
{
    const struct {
        const char *text;
        bool valid;
        const char *computed;
    } cases[] = {
        {"11222333000181", true, "11222333000181"},
        {"11444777000161", true, "11444777000161"},
        {"11222333000182", false, "11222333000181"},
        {"11.222.333/0001-81", false, "11.222.333/0"},
        {"1122233300018", false, "11222333000181"},
        // The alphanumeric base counts letters as their code minus 48: A is 17.
        {"12ABC34501DE35", true, "12ABC34501DE35"},
        {"12abc34501de35", true, "12ABC34501DE35"},
        {"12ABC34501DE45", false, "12ABC34501DE35"},
        {"11222333000", false, ""},
    };
    for (const auto &c : cases) {
        QString computed;
        EXPECT_EQ(IsValidCNPJ(QLatin1String(c.text), computed), c.valid) << c.text;
        EXPECT_EQ(computed.left(qsizetype(strlen(c.computed))), QLatin1String(c.computed)) << c.text << " -> " << computed.toStdString();
    }
    QString computed;
    IsValidCNPJ(QStringLiteral("11222333000199"), computed);
    EXPECT_EQ(computed, QStringLiteral("11222333000181"));
}

TEST(DocumentNumbers, CnpjCharactersAndDisplay)
{
    struct {
        const char *typed, *chars, *shown;
    } cases[] = {
        {"11.222.333/0001-81", "11222333000181", "11.222.333/0001-81"},
        {"12.abc.345/01de-35", "12ABC34501DE35", "12.ABC.345/01DE-35"},
        {" 12ABC 3", "12ABC3", "12.ABC.3"},
        {"12ABC34501DE3599", "12ABC34501DE3599", "12.ABC.345/01DE-35"},
        {"./-", "", ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(CNPJCharacters(QLatin1String(c.typed)), QLatin1String(c.chars)) << c.typed;
        EXPECT_EQ(FormatCNPJ(QLatin1String(c.typed)), QLatin1String(c.shown)) << c.typed;
    }
}

// The CEP forms each source brings: the CNPJ lookup's reply text, dBASE and ODBC text
// columns with or without the hyphen, numeric columns that dropped the leading zero, and
// texts that make no CEP, which give nothing rather than a malformed CEP.
TEST(DocumentNumbers, CepFromEverySourceForm)
{
    struct {
        const char *source, *cep;
    } cases[] = {
        {"01.310-100", "01310-100"}, // the lookup's reply
        {"01310100", "01310-100"},   // a text column without the hyphen
        {"01310-100", "01310-100"},  // with it (typed through the mask, Mastermaq, Fortes)
        {" 01310 100 ", "01310-100"},
        {"1310100", "01310-100"},    // a numeric column
        {"13.0", ""},                // a short reply
        {"013101001", ""},           // one digit too many
        {"", ""},
        {"   ", ""},
        {"sem CEP", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatCEP(QString::fromUtf8(c.source)), QLatin1String(c.cep)) << c.source;
}
