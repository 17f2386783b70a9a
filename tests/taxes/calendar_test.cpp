// The due-date calendar: Easter and the movable dates, national and office holidays, business
// days and every tax's rule across the periods where the law changed.
#include <gtest/gtest.h>

#include "framework/data/orv_ib_transaction.h"
#include "framework/data/transaction_params.h"
#include "support/office_fixture.h"
#include "taxes/calendar/due_dates.h"
#include "taxes/calendar/group_due_dates.h"

namespace tarvix {
namespace {

// Checks the holiday and due-date functions against dates written out as ISO text, which this
// helper parses; text it can't parse becomes an invalid date. The holiday list is state shared by
// the whole process: the free functions consult it without receiving it, so both fixtures empty it
// before and after each test. Calendar fills the list by hand with DefineFeriados, while
// CalendarOnDatabase fills it from the FERIADO table or leaves it empty. In both, a client's state
// and city decide which office holidays apply, and the rules then move a due date back or forward
// to a business day.
QDate D(const char *iso) { return QDate::fromString(QString::fromLatin1(iso), Qt::ISODate); }

// These tests need no database: a test that wants office holidays defines them itself, and the
// others run on the national ones alone.
class Calendar : public ::testing::Test {
protected:
    // An earlier test in the same process may have left its holidays loaded, and they would move
    // the dates expected here.
    void SetUp() override { LiberaFeriados(); }
    void TearDown() override { LiberaFeriados(); }
    // With the defaults the client has no state or city, so holidays of a state or city never
    // match it. The last argument switches the rules that give a financial institution another due
    // day.
    TInfoImportMov client(const QString &uf = {}, const QString &cidade = {}, bool financeira = false)
    {
        TInfoImportMov c;
        c.UF = uf;
        c.Cidade = cidade;
        c.InstituicaoFinanceira = financeira;
        return c;
    }
};

TEST_F(Calendar, EasterAndMovableDates)
{
    struct Case { int year; const char *easter, *ash, *goodFriday, *corpus; };
    // Each row follows from its Easter: Ash Wednesday is 46 days before, Good Friday 2 before and
    // Corpus Christi 60 after. For 2025, 20 April gives 5 March, 18 April and 19 June.
    const Case cases[] = {
        {2024, "2024-03-31", "2024-02-14", "2024-03-29", "2024-05-30"},
        {2025, "2025-04-20", "2025-03-05", "2025-04-18", "2025-06-19"},
        {2049, "2049-04-18", "2049-03-03", "2049-04-16", "2049-06-17"}, // 25 April replaced
        {1981, "1981-04-19", "1981-03-04", "1981-04-17", "1981-06-18"}, // 26 April replaced
        {2046, "2046-03-25", "2046-02-07", "2046-03-23", "2046-05-24"}, // no replacement in March
        {2062, "2062-03-26", "2062-02-08", "2062-03-24", "2062-05-25"},
        {2000, "2000-04-23", "2000-03-08", "2000-04-21", "2000-06-22"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.year);
        EXPECT_EQ(CalculaPascoa(c.year), D(c.easter));
        EXPECT_EQ(DataFeriadoMovel(c.year, 2), D(c.ash));
        EXPECT_EQ(DataFeriadoMovel(c.year, 3), D(c.goodFriday));
        EXPECT_EQ(DataFeriadoMovel(c.year, 4), D(c.corpus));
        // Code 1 is the Saturday before Carnival: 20 April 2025 less 50 days is 1 March.
        EXPECT_EQ(DataFeriadoMovel(c.year, 1), D(c.easter).addDays(-50));
        // Code 9 gives Easter itself, not an invalid date.
        EXPECT_EQ(DataFeriadoMovel(c.year, 9), D(c.easter));
    }
}

TEST_F(Calendar, NationalHolidays)
{
    const TInfoImportMov c = client();
    // 3 and 4 March 2025 are Carnival Monday and Tuesday, 48 and 47 days before Easter. 20
    // November counts in 2024 and 2025 but not in 2023, which the second list checks.
    for (const char *day : {"2025-03-03", "2025-03-04", "2025-04-18", "2025-06-19", "2025-01-01", "2025-04-21",
                            "2025-05-01", "2025-09-07", "2025-10-12", "2025-11-02", "2025-11-15", "2025-12-25",
                            "2024-11-20", "2025-11-20"})
        EXPECT_TRUE(EhFeriado(c, D(day))) << day;
    // Ash Wednesday and Easter Sunday are computed dates but not holidays, so a rule may not skip
    // a day just because DataFeriadoMovel can return it.
    for (const char *day : {"2025-03-05", "2025-04-20", "2023-11-20", "2025-11-21"})
        EXPECT_FALSE(EhFeriado(c, D(day))) << day;
}

TEST_F(Calendar, OfficeHolidaysApplyByStateCityOrEverywhere)
{
    // Each entry is date, kind, state and city. Kind 1 is matched by state, 2 by city and 3
    // applies everywhere, and the fields a kind doesn't use stay empty.
    DefineFeriados({{D("2025-01-25"), 2, QString(), QStringLiteral("São Paulo")},
                    {D("2025-07-09"), 1, QStringLiteral("SP"), QString()},
                    {D("2025-08-15"), 3, QString(), QString()},
                    {D("2025-07-11"), 2, QString(), QStringLiteral("Santos")}});
    struct Case { const char *uf, *cidade, *date; bool holiday; };
    const Case cases[] = {
        {"", "  sao paulo ", "2025-01-25", true},   // accents, case and blanks
        {"SP", "SÃO PAULO", "2025-01-25", true},
        {"SP", "", "2025-01-25", false},           // no city: no city holidays
        {"RJ", "Rio de Janeiro", "2025-01-25", false},
        {" sp", "Campinas", "2025-07-09", true},
        {"", "Campinas", "2025-07-09", false},       // no state: no state holidays
        {"MG", "", "2025-08-15", true},               // everywhere
        {"SP", "Santos", "2025-07-11", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(EhFeriado(client(QString::fromUtf8(c.uf), QString::fromUtf8(c.cidade)), D(c.date)), c.holiday)
            << c.uf << "/" << c.cidade << " " << c.date;
    // A Friday holiday pushes back to Thursday, and forward over the weekend to Monday.
    const TInfoImportMov santos = client(QStringLiteral("SP"), QStringLiteral("Santos"));
    // 12 July 2025 is a Saturday and the 11th is the Santos holiday, so the search passes both and
    // stops on Thursday the 10th.
    EXPECT_EQ(DiaUtilAnterior(santos, D("2025-07-12")), D("2025-07-10"));
    EXPECT_EQ(DiaUtilPosterior(santos, D("2025-07-11")), D("2025-07-14"));
    // A date that is already a business day comes back unchanged; the search starts on the day
    // given, not the one before.
    EXPECT_EQ(DiaUtilAnterior(santos, D("2025-07-10")), D("2025-07-10"));
}

TEST_F(Calendar, RemoveAcentosKeepsUnmappedLetters)
{
    // Letters are replaced one for one with their case kept, and the three forms of y with marks
    // pass through as they are.
    EXPECT_EQ(RemoveAcentos(QStringLiteral("ÀÁÂÃÄ Ç ÈÉÊË ÌÍÎÏ Ñ ÒÓÔÕÖ ÙÚÛÜ àçéíñõü Ýýÿ")),
              QStringLiteral("AAAAA C EEEE IIII N OOOOO UUUU aceinou Ýýÿ"));
    // Outer blanks go, while inner blanks and the hyphen stay, so a name differing in those would
    // not match.
    EXPECT_EQ(NormalizaNomeLocal(QStringLiteral("  São João del-Rei ")), QStringLiteral("SAO JOAO DEL-REI"));
}

TEST_F(Calendar, DueDateRules)
{
    // National holidays only, unless a case says otherwise.
    struct Case { int tax, year, month, option; bool fin; const char *due; };
    // Columns are tax code, reference year and month, option, financial institution and due date.
    // March 2020 for tax 4 falls due in August and April's for tax 5 in October, but June is back
    // to the following month. For taxes 6 and 7 the option picks a later month: March 2024 is due
    // at the end of April with 0, of May with 2 and of June with 3. Tax 10 moves forward: 20
    // February 2010 is a Saturday, so it is due on Monday the 22nd.
    const Case cases[] = {
        {4, 2006, 12, 0, false, "2007-01-15"},
        {4, 2007, 1, 0, false, "2007-02-16"},   // 19 and 20 are Carnival
        {4, 2008, 10, 0, true, "2008-11-20"},
        {4, 2008, 11, 0, false, "2008-12-24"},  // the 25th is a holiday
        {4, 2020, 2, 0, false, "2020-03-25"},
        {4, 2020, 3, 0, false, "2020-08-25"},
        {4, 2020, 3, 0, true, "2020-08-20"},
        {5, 2020, 4, 0, false, "2020-10-23"},   // the 25th is a Sunday
        {4, 2020, 5, 0, false, "2020-11-25"},
        {17, 2020, 5, 0, true, "2020-11-20"},
        {18, 2020, 6, 0, true, "2020-07-24"},   // non-cumulative: day 25 whatever F
        {4, 2020, 6, 0, true, "2020-07-20"},
        {4, 2024, 11, 0, false, "2024-12-24"},  // the 25th is a holiday
        {14, 2006, 12, 1, false, "2007-01-02"},
        {14, 2007, 1, 1, false, "2007-02-12"},
        {14, 2007, 1, 0, false, "2007-02-09"},
        {14, 2008, 11, 1, false, "2008-12-19"},
        {10, 2005, 12, 0, false, "2006-01-10"},
        {10, 2007, 6, 0, false, "2007-07-20"},
        {10, 2009, 12, 0, false, "2010-01-15"},
        {10, 2010, 1, 0, false, "2010-02-22"},
        {23, 2008, 10, 0, false, "2008-11-10"},
        {24, 2008, 10, 1, false, "2008-11-10"},
        {23, 2024, 1, 0, false, "2024-03-20"},
        {24, 2024, 1, 1, false, "2024-02-20"},
        {21, 2024, 1, 0, false, "2024-04-30"},
        {22, 2024, 2, 0, false, "2024-04-30"},
        {21, 2024, 3, 0, false, "2024-04-30"},
        {6, 2024, 3, 2, false, "2024-05-31"},
        {7, 2024, 3, 3, false, "2024-06-28"},
        {6, 2024, 3, 0, false, "2024-04-30"},
        {8, 2024, 1, 0, false, "2024-02-29"},
        {12, 2024, 12, 0, false, "2025-01-24"},
        {12, 2008, 10, 0, false, "2008-11-14"},  // the 15th is a Saturday
        {1, 2024, 4, 0, false, "2024-04-19"},
        {2, 2024, 3, 0, false, "2024-03-28"},   // 31 a Sunday, 30 a Saturday, 29 Good Friday
        {3, 2024, 10, 0, false, "2024-11-08"},
        {15, 2024, 12, 0, false, "2024-12-24"},
        {16, 2024, 12, 0, false, "2025-01-10"},
        {25, 2024, 10, 0, false, "2024-11-19"},  // the 20th is a holiday from 2024 on
        {26, 2023, 10, 0, false, "2023-11-20"},  // ... but not before
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "tax " << c.tax << " " << c.year << "-" << c.month);
        EXPECT_EQ(VencimentoImposto(c.tax, c.year, c.month, client({}, {}, c.fin), c.option), D(c.due));
    }
    // These codes have no due date here, and the result is an invalid QDate, so a caller has to
    // test it before using it.
    for (int tax : {11, 13, 27, 28, 100})
        EXPECT_FALSE(VencimentoImposto(tax, 2024, 1, client(), 0).isValid()) << tax;
}

TEST_F(Calendar, RulesMoveOffOfficeHolidays)
{
    DefineFeriados({{D("2024-11-25"), 2, QString(), QStringLiteral("Curitiba")},
                    {D("2024-12-20"), 1, QStringLiteral("PR"), QString()}});
    const TInfoImportMov curitiba = client(QStringLiteral("PR"), QStringLiteral("Curitiba"));
    // 25 November 2024 is a Monday and a holiday in this city, so the date goes back over the
    // weekend to Friday the 22nd.
    EXPECT_EQ(VencimentoPIS(2024, 10, curitiba), D("2024-11-22"));
    // The same state without the city doesn't get the city's holiday, and the 25th stands.
    EXPECT_EQ(VencimentoPIS(2024, 10, client(QStringLiteral("PR"))), D("2024-11-25"));
    // The state holiday falls on Friday the 20th. This rule steps back to Thursday, while the next
    // one steps forward, so the direction belongs to the tax and not to the calendar.
    EXPECT_EQ(VencimentoINSS(2024, 11, curitiba, true), D("2024-12-19"));
    EXPECT_EQ(VencimentoSimples(2024, 11, curitiba), D("2024-12-23"));   // forward over the weekend
}

// Adds a real database for the loader and the group rules, with the same clearing of the shared
// list around each test.
class CalendarOnDatabase : public test::OfficeFormTest {
protected:
    void SetUp() override { test::OfficeFormTest::SetUp(); LiberaFeriados(); }
    // Clears the list while the database is still up, so holidays read from this test's tables
    // can't serve the next one.
    void TearDown() override { LiberaFeriados(); test::OfficeFormTest::TearDown(); }
};

TEST_F(CalendarOnDatabase, HolidayCacheLoadsOnceAndAFailedLoadLeavesNone)
{
    Exec(QStringLiteral("insert into FERIADO (DATA, DESCRICAO, TIPO, UF, CIDADE) values "
                        "('2025-01-25', 'Aniversário', 2, 'SP', 'SÃO PAULO')"));
    CarregaFeriados(module_->dbMain());
    // No state is set: a city holiday matches on the city name alone, here without the accent and
    // capitals of the stored row.
    TInfoImportMov sp;
    sp.Cidade = QStringLiteral("Sao Paulo");
    EXPECT_TRUE(EhFeriado(sp, QDate(2025, 1, 25)));
    // With the table emptied, the holiday can only come from the list already in memory.
    Exec(QStringLiteral("delete from FERIADO"));
    CarregaFeriados(module_->dbMain()); // already loaded: the run keeps its list
    EXPECT_TRUE(EhFeriado(sp, QDate(2025, 1, 25)));

    // Without this release the next load would return at once on the loaded list and never touch
    // the missing table.
    LiberaFeriados();
    Exec(QStringLiteral("drop table FERIADO"));
    EXPECT_THROW(CarregaFeriados(module_->dbMain()), std::exception);
    // After a failed load the list must not count as loaded, or later calls would go on without
    // any office holidays.
    EXPECT_FALSE(FeriadosCarregados());
}

TEST_F(CalendarOnDatabase, GroupDueDates)
{
    // DIA_UTIL 1 moves a date forward to a business day, 2 moves it back and 0 leaves it. Group 5
    // has no rule columns at all, and the last two rows record a date for one month of groups 1
    // and 4.
    Exec({QStringLiteral("insert into GRUPO_CAE (CODIGO_GRUPO_CAE, DESCRICAO, DIA_VENCIMENTO, MES_VENCIMENTO, DIA_UTIL) "
                         "values (1, 'Fixa', 10, 1, 1)"),
          QStringLiteral("insert into GRUPO_CAE (CODIGO_GRUPO_CAE, DESCRICAO, DIA_VENCIMENTO, MES_VENCIMENTO, DIA_UTIL) "
                         "values (2, 'Dia 31', 31, 1, 2)"),
          QStringLiteral("insert into GRUPO_CAE (CODIGO_GRUPO_CAE, DESCRICAO, DIA_VENCIMENTO, MES_VENCIMENTO, DIA_UTIL) "
                         "values (3, 'Dois meses', 31, 2, 0)"),
          QStringLiteral("insert into GRUPO_CAE (CODIGO_GRUPO_CAE, DESCRICAO, DIA_VENCIMENTO, MES_VENCIMENTO, DIA_UTIL) "
                         "values (4, 'Três meses', 10, 3, 1)"),
          QStringLiteral("insert into GRUPO_CAE (CODIGO_GRUPO_CAE, DESCRICAO) values (5, 'Sem regra')"),
          QStringLiteral("insert into VENCIMENTO_CAE (CODIGO_GRUPO_CAE, MESREFERENCIA, ANOREFERENCIA, VENCIMENTO) "
                         "values (1, 4, 2024, '2024-05-07')"),
          QStringLiteral("insert into VENCIMENTO_CAE (CODIGO_GRUPO_CAE, MESREFERENCIA, ANOREFERENCIA, VENCIMENTO) "
                         "values (4, 3, 2024, '2024-04-03')")});
    TOrvIBTransaction tr;
    tr.SetDefaultDatabase(module_->dbMain());
    tr.SetParams(ReadCommittedParams());
    const TInfoImportMov c;
    // The map is keyed by group code, and a group without a date is absent from it, not present
    // with an invalid one.
    const QMap<int, QDate> april = VencimentosGrupos(&tr, TGrupoVencimento::CAE, 2024, 4, c);
    EXPECT_EQ(april.value(1), QDate(2024, 5, 7));   // the month's recorded date wins
    EXPECT_EQ(april.value(2), QDate(2024, 5, 29));  // day 30 (April has no 31) in May, Corpus Christi: back
    EXPECT_EQ(april.value(3), QDate(2024, 6, 30));  // a Sunday, DIA_UTIL 0 leaves it
    EXPECT_FALSE(april.contains(4));                // three months: no rule, no recorded date
    EXPECT_FALSE(april.contains(5));
    const QMap<int, QDate> march = VencimentosGrupos(&tr, TGrupoVencimento::CAE, 2024, 3, c);
    // Group 4's three-month rule yields nothing, but a recorded date is used all the same.
    EXPECT_EQ(march.value(4), QDate(2024, 4, 3));
    // The date recorded for April doesn't reach March, so the rule gives the 10th, a Wednesday.
    EXPECT_EQ(march.value(1), QDate(2024, 4, 10));
    EXPECT_EQ(march.value(2), QDate(2024, 4, 30));  // day 31 of March cut to April's last day
    const QMap<int, QDate> jan = VencimentosGrupos(&tr, TGrupoVencimento::CAE, 2025, 1, c);
    EXPECT_EQ(jan.value(2), QDate(2025, 2, 28));    // cut to February, a Friday
    // The arguments are reference year and month, due day, months ahead and DIA_UTIL. 10 August
    // 2024 is a Saturday: 1 gives Monday the 12th and 2 gives Friday the 9th.
    EXPECT_EQ(VencimentoRegraGrupo(2024, 7, 10, 1, 1, c), QDate(2024, 8, 12)); // Saturday → Monday
    EXPECT_EQ(VencimentoRegraGrupo(2024, 7, 10, 1, 2, c), QDate(2024, 8, 9));
    tr.Rollback();
}

} // namespace
} // namespace tarvix
