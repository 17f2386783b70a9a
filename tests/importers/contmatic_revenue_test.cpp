// The rules under the Contmatic readers: the ten-real carry, text amounts, exact rates, and the
// revenue preparation over fixture files (fiscal books by CFOP, LANCREC over the books, the
// withheld PIS, COFINS and CSLL of the invoices).

#include <QDir>

#include <gtest/gtest.h>

#include "contmatic_fixture.h"
#include "importers/contmatic/contmatic_files.h"
#include "importers/contmatic/contmatic_receitas.h"
#include "importers/contmatic/importacao_movimento.h"
#include "importers/core/btrieve/btrieve_fixture_engine.h"
#include "platform/core/exceptions.h"
#include "support/temp_dir.h"

namespace tarvix {
namespace {

// Shortens the expected amounts in the tables below.
Currency C(double v) { return Currency::FromDouble(v); }

using test::Fields;

// A tax and its residue that together stay below 10.00 are carried on: 4.99 + 5.00 gives 9.99,
// while 5.00 + 5.00 reaches ten and leaves nothing. With negativos set, a negative value is added
// in, so -3.00 and 5.00 leave 2.00; without it the value is ignored and the 5.00 stays.
TEST(ContmaticRules, TheTenRealCarry)
{
    struct Case {
        double valor, residuo;
        bool negativos;
        double expected;
    } cases[] = {
        {9.99, 0, true, 9.99},   {10.00, 0, true, 0},    {4.99, 5.00, false, 9.99}, {5.00, 5.00, false, 0},
        {-3.00, 5.00, true, 2.00}, {-3.00, 5.00, false, 5.00}, {-20.00, 0, true, -20.00}, {0, 0, true, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ResiduoDezReais({Currency(), C(c.valor), C(c.residuo), Currency()}, c.negativos), C(c.expected))
            << c.valor << " " << c.residuo << " " << c.negativos;
}

// The two text readers differ in more than their separators: TextoParaValor throws on a stray
// character, while TextoG5ParaValor returns zero.
TEST(ContmaticRules, TextAmountsAndExactRates)
{
    EXPECT_EQ(TextoParaValor(QStringLiteral("1.234,56")), C(1234.56));
    EXPECT_EQ(TextoParaValor(QStringLiteral("  700,00")), C(700));
    EXPECT_EQ(TextoParaValor(QStringLiteral("   ")), Currency());
    EXPECT_THROW(TextoParaValor(QStringLiteral("12,3A")), Exception);
    EXPECT_EQ(TextoG5ParaValor(QStringLiteral("1234.56")), C(1234.56));
    EXPECT_EQ(TextoG5ParaValor(QStringLiteral("1,234.56")), C(1234.56));
    EXPECT_EQ(TextoG5ParaValor(QStringLiteral("abc")), Currency());

    // The rate is passed as a fraction, here 65/10000 for 0.65%, followed by the number of
    // decimals. Halves are rounded away from zero, so the negative amount mirrors the positive
    // one, and 1/3 of 3,000.00 comes out as exactly 1,000.00.
    EXPECT_EQ(Multiplica(C(16550), 65, 10000, 2), C(107.58)); // 107.575
    EXPECT_EQ(Multiplica(C(-16550), 65, 10000, 2), C(-107.58));
    EXPECT_EQ(Multiplica(C(1740), 9, 100, 3), C(156.6));
    EXPECT_EQ(MultiplicaTruncado(C(1234.57), 15, 100, 2), C(185.18)); // 185.1855
    EXPECT_EQ(Multiplica(C(1234.57), 15, 100, 2), C(185.19));
    EXPECT_EQ(Multiplica(C(3000), 1, 3, 2), C(1000));
    EXPECT_EQ(FormataValor(C(-1234567.5)), QStringLiteral("-1.234.567,50"));
}

// Runs the revenue preparation directly on fixture files, with no database. A test calls Shared
// first, then writes the company's files, then calls Prepare and reads receitas_.Meses, which is
// indexed by month number.
class ContmaticRevenue : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallBtrieveRequester(&engine_);
        files_.SetBase(Base());
        receitas_.Ano = 2013;
        receitas_.Mes = 3;
    }
    void TearDown() override
    {
        // The files are closed while the requester is still installed, as closing them goes
        // through the engine.
        files_.FechaArquivosEmpresa();
        files_.FechaArquivosGerais();
        InstallBtrieveRequester(nullptr);
    }
    QString Base() const { return dir_.Path() + QStringLiteral("/Phoenix"); }
    QString Folder(const QString &code, int year) const
    {
        return Base() + QStringLiteral("/empresas/") + code + QLatin1Char('/') + QString::number(year);
    }
    // Registers the one company EMPRESA with the given settings and opens the general files.
    // Before a second call the open files have to be closed, as the last part of the LANCREC test
    // does.
    void Shared(const QList<QVariantMap> &settings)
    {
        test::WriteContmatic(Base() + QStringLiteral("/geral"), QStringLiteral("CADGW"),
                             {Fields({{"cadastroID", 1}, {"Apelido", "EMPRESA"}})});
        test::WriteContmatic(Base() + QStringLiteral("/geral"), QStringLiteral("CADGWSLD"), settings);
        files_.AbreArquivosGerais(nullptr);
    }
    // Opens the company's files and fills the months; the general files must already be open.
    // Tests close the company's files before calling it again.
    void Prepare(int year = 2013)
    {
        receitas_.Ano = year;
        receitas_.CodigoCliente = QStringLiteral("EMPRESA");
        files_.AbreArquivosEmpresa(QStringLiteral("EMPRESA"), year);
        receitas_.PreparaReceitas(QStringLiteral("EMPRESA"), false);
    }

    // Members are destroyed in reverse order, so the reader goes before the files it refers to,
    // and the files before the engine.
    test::TempDir dir_;
    btrieve::FixtureEngine engine_;
    TContmaticArquivos files_;
    TReceitasContmatic receitas_{files_};
};

TEST_F(ContmaticRevenue, FiscalBooksCountSalesAndReturnsByCfop)
{
    Shared({});
    struct Case {
        int year, cfop;
        double rec8, isenta, devolucoes;
    } cases[] = {
        {2013, 5102, 100, 0, 0},  {2013, 5116, 0, 0, 0},    {2013, 5117, 0, 0, 0}, {2013, 6922, 100, 0, 0},
        {2013, 7101, 100, 100, 0}, {2013, 5501, 100, 100, 0}, {2013, 1202, -100, 0, 12.34}, {2013, 1102, 0, 0, 0},
        {2001, 512, 100, 0, 0},   {2001, 132, -100, 0, 0},  {2001, 597, 0, 0, 0},  {1998, 597, 100, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cfop);
        // Pads the code to four digits, so 512 becomes "GIA0030512####" and the key keeps its 14
        // characters.
        const QString key = QStringLiteral("GIA003%1####").arg(c.cfop, 4, 10, QLatin1Char('0'));
        test::WriteContmatic(Folder(QStringLiteral("EMPRESA"), c.year), QStringLiteral("FISCSLD"),
                             {test::FiscsldRow(key, {{"I1", c.cfop}, {"Vl1", 150.0}, {"Vl6", 50.0}, {"X4", "12,34"}})});
        Prepare(c.year);
        const TReceitasMes &m = receitas_.Meses[3];
        EXPECT_EQ(m.Rec8, C(c.rec8));
        EXPECT_EQ(m.ReceitaIsenta, C(c.isenta));
        EXPECT_EQ(m.DevolucoesX4, C(c.devolucoes));
        EXPECT_TRUE(m.RecMesFonte);
        files_.FechaArquivosEmpresa();
    }
}

// March has a revenue text in LANCREC, so 2,500.00 replaces the 1,000.00 of the books and
// RecMesFonte turns false. Its financial income adds both fields, 7.00 + 3.00. April has no
// revenue text and keeps the books, though its RendaVariavel is still read.
TEST_F(ContmaticRevenue, LancrecReplacesTheBooksAndTheCashBasisReadsTheNegativeMonth)
{
    Shared({});
    const QString folder = Folder(QStringLiteral("EMPRESA"), 2013);
    test::WriteContmatic(folder, QStringLiteral("FISCSLD"),
                         {test::FiscsldRow("GIA0035102####", {{"I1", 5102}, {"Vl1", 1000.0}}),
                          test::FiscsldRow("GIA0045102####", {{"I1", 5102}, {"Vl1", 1000.0}})});
    test::WriteContmatic(folder, QStringLiteral("LANCREC"),
                         {Fields({{"Mes", 3}, {"Rec8", "2.500,00"}, {"RecFinac", 7.0}, {"F1Extra", 3.0}}),
                          Fields({{"Mes", 4}, {"RendaVariavel", 10.0}}),
                          Fields({{"Mes", -3}, {"Rec8", "700,00"}})});
    Prepare();
    EXPECT_EQ(receitas_.Meses[3].Rec8, C(2500));
    EXPECT_FALSE(receitas_.Meses[3].RecMesFonte);
    EXPECT_EQ(receitas_.Meses[3].ReceitaFinanceira, C(10));
    EXPECT_EQ(receitas_.Meses[4].Rec8, C(1000)); // blank revenue texts: the books stand
    EXPECT_EQ(receitas_.Meses[4].RendaVariavel, C(10));
    EXPECT_TRUE(receitas_.Meses[4].RecMesFonte);
    // Both sets of files are closed before the settings are rewritten. With X2Extra "1" the
    // preparation then takes the record of month -3, so March becomes 700.00.
    files_.FechaArquivosEmpresa();
    files_.FechaArquivosGerais();

    Shared({Fields({{"Apelido", "EMPRESA"}, {"XavecadgwSld", "TPJ20000101###"}, {"X2Extra", "1"}})});
    Prepare();
    EXPECT_EQ(receitas_.Meses[3].Rec8, C(700));
}

TEST_F(ContmaticRevenue, WithheldTaxesOfTheInvoicesBySplitAndPaymentMonth)
{
    Shared({});
    // The second payment is dated December 2012 and carries 999.00, which would show up if the
    // year of a payment were ignored.
    const auto invoice = [](int month, int t1, int t2, int t3, int origem, double v1, double v2, double v3) {
        return Fields({{"ES", 2}, {"Temretido", 1}, {"Origem", origem}, {"D01_T01", t1}, {"D01_T02", t2}, {"D01_T03", t3},
                    {"Pagto1", QStringLiteral("10/%1/2013").arg(month, 2, 10, QLatin1Char('0'))},
                    {"Pagto2", "10/12/2012"}, {"D01_V01", v1}, {"D01_V02", v2}, {"D01_V03", v3}, {"D02_V01", 999.0}});
    };
    // February swaps the first two types and leaves the third at 0, yet its 10.00 still counts as
    // CSLL. The last record has ES 1, and its 500.00 must not reach May.
    test::WriteContmatic(Folder(QStringLiteral("EMPRESA"), 2013), QStringLiteral("CRONTE"),
                         {invoice(1, 2, 3, 4, 1, 30, 6.5, 10), invoice(2, 3, 2, 0, 1, 6.5, 30, 10),
                          invoice(3, 4, 0, 0, 2, 10, 0, 0), invoice(4, 9, 0, 0, 1, 100, 0, 0),
                          invoice(5, 1, 0, 0, 1, 46.5, 0, 0),
                          Fields({{"ES", 1}, {"Temretido", 1}, {"Pagto1", "10/05/2013"}, {"D01_V01", 500.0}})});
    // This invoice lies in the 2012 folder but is paid in June 2013, so the preparation has to
    // read the previous year's file as well.
    test::WriteContmatic(Folder(QStringLiteral("EMPRESA"), 2012), QStringLiteral("CRONTE"),
                         {invoice(6, 1, 0, 0, 1, 46.5, 0, 0)});
    Prepare();
    struct Case {
        int month;
        double pis, cofins, csll, irfonte;
    } cases[] = {
        {1, 6.50, 30.00, 10.00, 0}, {2, 6.50, 30.00, 10.00, 0}, {3, 0, 0, 10.00, 0},
        {4, 11.11, 51.28, 17.09, 20.51}, {5, 6.50, 30.00, 10.00, 0}, {6, 6.50, 30.00, 10.00, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.month);
        const TReceitasMes &m = receitas_.Meses[size_t(c.month)];
        EXPECT_EQ(m.PisRetido, C(c.pis));
        EXPECT_EQ(m.CofinsRetido, C(c.cofins));
        EXPECT_EQ(m.CsllRetido, C(c.csll));
        EXPECT_EQ(m.IRFonteMes, C(c.irfonte));
    }
    EXPECT_EQ(receitas_.Meses[12].PisRetido, Currency()); // the 2012 payment slots
}

} // namespace
} // namespace tarvix
