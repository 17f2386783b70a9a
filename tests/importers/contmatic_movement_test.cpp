// The Contmatic movement import over fixture files and a real office database: one head office
// with a branch, a month with every tax, a company without its files and a client that is not a
// Contmatic company.

#include <algorithm>

#include <QDate>
#include <QDir>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include "contmatic_fixture.h"
#include "query_plans.h"
#include "importers/contmatic/dm_importacao.h"
#include "importers/core/btrieve/btrieve_fixture_engine.h"
#include "taxes/calendar/due_dates.h"
#include "tests/importers/log_batches.h"
#include "tests/registry/support/registry_modules_fixture.h"

namespace tarvix {
namespace {

using test::FiscsldRow;
using test::WriteContmatic;

using test::Fields;

// Gives each test a registry database and a Btrieve folder tree that describe the same clients, so
// an import can be compared with amounts worked out by hand. SetUp writes files and rows, Run
// performs one import and returns its log lines, and Imported reads the resulting tax rows back.
class ContmaticMovement : public test::RegistryModulesTest {
protected:
    void SetUp() override
    {
        test::RegistryModulesTest::SetUp();
        InstallBtrieveRequester(&engine_);
        // The expected due dates come from the calendar functions too, so the holiday list, empty
        // here, has to be set before a test body runs.
        DefineFeriados({});
        base_ = dir_.Path() + QStringLiteral("/Phoenix");
        // Run hands no folder to the importer; this stored setting ties it to the temporary tree.
        Store(QStringLiteral("DIR_EXEC"), base_);
        WriteSharedFiles();
        WriteHeadOffice();
        WriteBranch();
        // Both groups have MES_VENCIMENTO 1, so March falls due in April: on the 20th for ICMS and
        // on the 10th for ISS. 20 April 2013 is a Saturday and the tests still expect that very
        // date. The branch shares the CNPJ root 11222333 with the head office and has
        // IMPORTAR_DADOS '0', yet its figures are expected to arrive with the head office's.
        // Client 804 has no entry in CADGW.
        Exec({QStringLiteral("insert into GRUPO_CAE (ID, CODIGO_GRUPO_CAE, DIA_VENCIMENTO, MES_VENCIMENTO, DIA_UTIL) "
                             "values (1, 1, 20, 1, 0)"),
              QStringLiteral("insert into GRUPO_ISS (ID, CODIGO_GRUPO_ISS, DIA_VENCIMENTO, MES_VENCIMENTO, DIA_UTIL) "
                             "values (1, 1, 10, 1, 0)"),
              QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME, CNPJ_CPF, TIPOPESSOA, CONSOLIDAR_MAT_FIL, "
                             "UTILIZA_QUOTA, IMPORTAR_DADOS, CODIGO_GRUPO_CAE, CODIGO_GRUPO_ICMS_ST, CODIGO_GRUPO_ISS) "
                             "values (801, 'MATRIZ', 'MATRIZ LTDA', '11222333000181', 2, 'S', '1', '1', 1, 1, 1)"),
              QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME, CNPJ_CPF, TIPOPESSOA, IMPORTAR_DADOS, "
                             "CODIGO_GRUPO_ISS) values (802, 'FILIAL', 'MATRIZ LTDA FILIAL', '11222333000262', 2, '0', 1)"),
              QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME, CNPJ_CPF, TIPOPESSOA, IMPORTAR_DADOS) "
                             "values (803, 'SEMARQ', 'SEM ARQUIVOS ME', '55666777000188', 2, '1')"),
              QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME, IMPORTAR_DADOS) values (804, 'OUTRO', 'OUTRO', '1')"),
              QStringLiteral("update IMPOSTO set MES3 = '1', MES2 = '1'")});
        // These 20 assignments give 21 rows for March, because tax 13 has one row for each service
        // code and rate. Taxes 1 and 15 come back under IDs 3 and 16, whose due dates the test
        // takes from the third ten-day and the second half-month functions.
        for (int tax : {1, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 17, 18, 21, 22, 23, 25, 27})
            Exec(QStringLiteral("insert into CLIENTE_IMPOSTO (CLIENTEID, IMPOSTOID) values (801, %1)").arg(tax));
        Exec({QStringLiteral("insert into CLIENTE_IMPOSTO (CLIENTEID, IMPOSTOID) values (802, 13)"),
              QStringLiteral("insert into CLIENTE_IMPOSTO (CLIENTEID, IMPOSTOID) values (803, 4)"),
              QStringLiteral("insert into CLIENTE_IMPOSTO (CLIENTEID, IMPOSTOID) values (804, 4)")});
    }
    void TearDown() override
    {
        // The installed requester is a member of this fixture, so it is withdrawn before the
        // fixture, and engine_ with it, is destroyed.
        InstallBtrieveRequester(nullptr);
        LiberaFeriados();
        test::RegistryModulesTest::TearDown();
    }

    // Year 0 gives the folder "0", which holds the files that are not kept by year, such as FUNC
    // and PGGUIAS.
    QString Company(const QString &code, int year) const
    {
        return base_ + QStringLiteral("/empresas/") + code + QLatin1Char('/') + QString::number(year);
    }

    // Writes the register that links a client code to a cadastroID, and the settings and payroll
    // files that refer to a company by either one. SEMARQ is registered here but gets no files of
    // its own, which is what makes its import fail.
    void WriteSharedFiles()
    {
        const QString geral = base_ + QStringLiteral("/geral");
        WriteContmatic(geral, QStringLiteral("CADGW"),
                       {Fields({{"cadastroID", 1}, {"Apelido", "MATRIZ"}, {"InicAtividade", "01/01/2005"}}),
                        Fields({{"cadastroID", 2}, {"Apelido", "FILIAL"}}),
                        Fields({{"cadastroID", 3}, {"Apelido", "SEMARQ"}})});
        WriteContmatic(geral, QStringLiteral("CADGWSLD"),
                       {Fields({{"Apelido", "MATRIZ"}, {"XavecadgwSld", "TPJ20000101###"}, {"I1", 2}, {"X2Extra", "0"}})});
        WriteContmatic(geral, QStringLiteral("EMPFOLHA"), {Fields({{"CadastroID", 1}, {"RegimePagto", 2}, {"CodExtra3", 2003}})});
        // Two codes with different start dates: March 2013 lies before 1 April 2013, so the
        // expected INSS row carries 2100 and not 2208.
        WriteContmatic(geral, QStringLiteral("HISTFPAS"),
                       {Fields({{"CadastroID", 1}, {"Data", QDate(2010, 1, 1)}, {"CodGPS", 2100}}),
                        Fields({{"CadastroID", 1}, {"Data", QDate(2013, 4, 1)}, {"CodGPS", 2208}})});
    }

    // The amounts are chosen so that each expected tax can be worked out by hand. ICMS, for
    // instance, is 1,800.00 on the sale less 360.00 on the purchase, 90.00 on the return and
    // February's 100.00, which gives 1,250.00. ICMS-ST is 80.00 less 30.00, or 50.00.
    void WriteHeadOffice()
    {
        const QString year = Company(QStringLiteral("MATRIZ"), 2013), undated = Company(QStringLiteral("MATRIZ"), 0);
        WriteContmatic(year, QStringLiteral("FISCSLD"),
                       {// a sale, a purchase and a returned sale
                        FiscsldRow("GIA0035102####", {{"I1", 5102}, {"Vl1", 10000.0}, {"Vl3", 1800.0}}),
                        FiscsldRow("GIA0031102####", {{"I1", 1102}, {"Vl1", 2000.0}, {"Vl3", 360.0}}),
                        FiscsldRow("GIA0031202####", {{"I1", 1202}, {"Vl1", 500.0}, {"Vl3", 90.0}, {"X4", "50,00"}}),
                        // February's ICMS balance, services, non-cumulative PIS/COFINS, ICMS-ST, IPI
                        FiscsldRow("SLI002########", {{"Vl6", 100.0}}),
                        FiscsldRow("PSC20130300###", {{"Vl1", 3000.0}, {"Vl3", 1000.0}, {"vl4", 2000.0}, {"Vl5", 15.0}}),
                        FiscsldRow("PIS003########", {{"Vl1", 120.0}, {"Vl2", 550.0}}),
                        FiscsldRow("TIPSP003STT###", {{"Vl1", 30.0}, {"Vl2", 80.0}}),
                        FiscsldRow("GIA303500#####", {{"Vl6", 300.0}}),
                        FiscsldRow("GIA003000#####", {{"Vl6", 100.0}})});
        // The two rows of service 1234 at 2% merge into one tax of 40.00 + 10.00 = 50.00 on a base
        // of 2,500.00, with F1Extra as the 10.00 withheld. The 5% row stays apart because the rate
        // is part of the grouping. Service 777, with Tipo 6, must give no row.
        WriteContmatic(year, QStringLiteral("ISS"),
                       {Fields({{"CodServ", 1234}, {"Mes", 3}, {"Aliq", 2.0}, {"Iss", 40.0}, {"Tipo", 1}, {"BaseCalc", 2000.0}}),
                        Fields({{"CodServ", 1234}, {"Mes", 3}, {"Aliq", 5.0}, {"Iss", 50.0}, {"Tipo", 1}, {"BaseCalc", 1000.0}}),
                        Fields({{"CodServ", 1234}, {"Mes", 3}, {"Aliq", 2.0}, {"Iss", 10.0}, {"Tipo", 1}, {"BaseCalc", 500.0},
                             {"F1Extra", 10.0}}),
                        Fields({{"CodServ", 777}, {"Mes", 3}, {"Aliq", 2.0}, {"Iss", 99.0}, {"Tipo", 6}})});
        // Amounts carried from earlier months: the 5.00 is expected as the residue of IPI rows 3
        // and 12, the 3.00 as that of PIS rows 4 and 17.
        WriteContmatic(undated, QStringLiteral("RESIDANO"),
                       {Fields({{"Ano", 2013}, {"ResidIPImensal", 5.0}, {"F1Extra", 3.0}})});
        // The expected INSS value is 500.00 + 1,000.00 - 100.00 = 1,400.00. The 200.00 of
        // Terceiros is not in it; it appears in the base column of that row.
        WriteContmatic(undated, QStringLiteral("PGGUIAS"),
                       {Fields({{"Ano", 2013}, {"Mes", 3}, {"Local", 30000}, {"Segurados", 500.0}, {"Empresas", 1000.0},
                             {"Terceiros", 200.0}, {"Deducoes", 100.0}})});
        // TipoSalario decides how the import labels the income tax: employee 1 is reported as
        // salary and employee 2, with 3000, as Pro-Labore.
        WriteContmatic(undated, QStringLiteral("FUNC"),
                       {Fields({{"FuncID", 1}, {"TipoSalario", 1}}), Fields({{"FuncID", 2}, {"TipoSalario", 3000}})});
        // Employee 9 has no record in FUNC, so the 70.00 is left out and the IRRF row comes to
        // 100.00 + 50.00 = 150.00.
        WriteContmatic(undated, QStringLiteral("BASEFUN"),
                       {Fields({{"Func", 1}, {"Ano", 2013}, {"Mes", 3}, {"ValorIRRFSalario", 100.0}}),
                        Fields({{"Func", 2}, {"Ano", 2013}, {"Mes", 3}, {"ValorIRRFSalario", 50.0}}),
                        Fields({{"Func", 9}, {"Ano", 2013}, {"Mes", 3}, {"ValorIRRFSalario", 70.0}})});
        // These files exist with their keys but hold no records, so the payroll taxes find them
        // without gaining any amount from them.
        for (const char *empty : {"BASEADTO", "BASE13P1", "BASE13P2", "BASERES", "PERAUX", "FERIAFUN", "BASEFER"})
            WriteContmatic(undated, QLatin1String(empty), {});
        // 20,000.00 at 1.5% is 300.00, the same figure as INSSVlrPatr; base and rate also appear
        // in the observation of tax 25.
        WriteContmatic(undated, QStringLiteral("RECEMPTI"),
                       {Fields({{"Competencia", QDate(2013, 3, 1)}, {"RecBrTotConf", 20000.0}, {"INSS", 1.5},
                             {"INSSVlrPatr", 300.0}})});
    }

    // The branch has a sale of 1,000.00 and an ISS row of its own. The sale must end up in the
    // head office's revenue, while the ISS must stay under client 802.
    void WriteBranch()
    {
        const QString year = Company(QStringLiteral("FILIAL"), 2013);
        WriteContmatic(year, QStringLiteral("FISCSLD"), {FiscsldRow("GIA0035102####", {{"I1", 5102}, {"Vl1", 1000.0}})});
        WriteContmatic(year, QStringLiteral("ISS"),
                       {Fields({{"CodServ", 99}, {"Mes", 3}, {"Aliq", 3.0}, {"Iss", 30.0}, {"Tipo", 1}, {"BaseCalc", 1000.0}})});
    }

    // Runs one import for 2013 with a new importer and returns the log split into lines, so tests
    // can look at a line by its position. The defaults import March for all companies; with
    // individual set, codigo names the single company. The batch check runs before the text is
    // read.
    QStringList Run(int mes = 3, int escolha = 3, bool individual = false, const QString &codigo = QString())
    {
        QPlainTextEdit log;
        TInfoImportMov info;
        info.Ano = 2013;
        info.Mes = mes;
        info.Escolha = escolha;
        info.Individual = individual;
        info.Codigo = codigo;
        std::unique_ptr<TdmImportacao> importer(TClsDataModule::Create<TdmImportacao>(nullptr));
        const test::LogBatches batches(&log);
        importer->ImportaMovimento(info, &log);
        batches.ExpectBatched();
        return log.toPlainText().split(QLatin1Char('\n'));
    }

    // IMPOSTOID|QUOTA|CODIGO_SERVICO|ALIQUOTA -> VALOR, RESIDUO, BASE, RETIDO, VENCIMENTO, PERIODO, OBS
    QMap<QString, QStringList> Imported(int clienteId)
    {
        // Keeps one entry per key, and the query does not filter by month. After imports of two
        // months, rows of the same tax replace each other here, so a test that needs a certain
        // month has to query it directly.
        QMap<QString, QStringList> rows;
        for (const QVariantList &r : Rows(QStringLiteral(
                 "select IMPOSTOID, coalesce(QUOTA, ''), coalesce(trim(CODIGO_SERVICO), ''), ALIQUOTA, VALOR, "
                 "RESIDUO_ANTERIOR, BASE_CALCULO, RETIDO_FONTE, VENCIMENTO, PERIODO_APURACAO, coalesce(OBS, ''), "
                 "VALOR_JUROS from IMPOSTO_DISPONIVEL where ORIGEM = 'I' and CLIENTEID = %1")
                                              .arg(clienteId))) {
            const auto money = [](const QVariant &v) { return QString::number(v.toDouble(), 'f', 2); };
            QString key = r[0].toString();
            if (!r[1].toString().trimmed().isEmpty())
                key += QStringLiteral("/q") + r[1].toString().trimmed();
            if (!r[2].toString().isEmpty())
                key += QLatin1Char('/') + r[2].toString() + QLatin1Char('@') + money(r[3]);
            // Tests read these by position: 0 value, 1 residue, 2 base, 3 withheld, 4 due date, 5
            // period, 6 observation, 7 interest. Amounts are text with two decimals, so they
            // compare exactly.
            rows.insert(key, {money(r[4]), money(r[5]), money(r[6]), money(r[7]), r[8].toDate().toString(Qt::ISODate),
                              r[9].toDate().toString(Qt::ISODate), r[10].toString(), money(r[11])});
        }
        return rows;
    }

    btrieve::FixtureEngine engine_;
    QString base_;
};

// Checks every imported column but the interest for a full month. The PIS base shows how the
// revenue adds up: 10,000.00 - 500.00 + 1,000.00 of sales and 6,000.00 of services make 16,500.00,
// and the 50.00 in X4 of the returned sale brings it to 16,550.00. At 0.65% that is 107.575,
// rounded to 107.58.
TEST_F(ContmaticMovement, AMonthWithEveryTaxGivesEachTaxItsValueDueDateAndPeriod)
{
    const QStringList log = Run();
    TInfoImportMov client;
    const QString march = QStringLiteral("2013-03-31");
    const QString q2 = QDate(2013, 4, 30).toString(Qt::ISODate);
    const auto due = [](QDate d) { return d.toString(Qt::ISODate); };
    // revenue of March: sales 10,000.00 less the 500.00 returned, plus the branch's 1,000.00;
    // services 3,000.00 (8%), 1,000.00 (16%), 2,000.00 (32%); 15.00 income tax withheld
    struct Case {
        // The key has the form built by Imported, and the amounts are compared as text with two
        // decimals.
        const char *key;
        const char *valor, *residuo, *base, *retido;
        QString vencimento, periodo;
        QString obs;
    } cases[] = {
        {"3", "300.00", "5.00", "0.00", "0.00", due(VencimentoIPIDecendio3(2013, 3, client)), march, ""},
        {"4", "107.58", "3.00", "16550.00", "0.00", due(VencimentoPIS(2013, 3, client)), march, ""},
        {"5", "496.50", "0.00", "16550.00", "0.00", due(VencimentoCOFINS(2013, 3, client)), march, ""},
        {"6", "267.00", "0.00", "1880.00", "15.00", due(VencimentoIRPJ(2013, 3, client, 0)), march, ""},
        {"7", "214.20", "0.00", "2380.00", "0.00", due(VencimentoCSLL(2013, 3, client, 0)), march, ""},
        {"8", "267.00", "0.00", "1880.00", "15.00", due(VencimentoIRPJLucroReal(2013, 3, client)), march, ""},
        {"9", "178.20", "0.00", "1980.00", "0.00", due(VencimentoCSLLLucroReal(2013, 3, client)), march, ""},
        {"10", "891.00", "0.00", "16500.00", "0.00", due(VencimentoSimples(2013, 3, client)), march, ""},
        {"11", "1250.00", "0.00", "0.00", "0.00", QStringLiteral("2013-04-20"), QString(), ""},
        {"12", "200.00", "5.00", "0.00", "0.00", due(VencimentoIPIMensal(2013, 3, client)), march, ""},
        {"13/1234@2.00", "50.00", "0.00", "2500.00", "10.00", QStringLiteral("2013-04-10"), march, ""},
        {"13/1234@5.00", "50.00", "0.00", "1000.00", "0.00", QStringLiteral("2013-04-10"), march, ""},
        {"14/2100@0.00", "1400.00", "0.00", "200.00", "0.00", due(VencimentoINSS(2013, 3, client, true)), march, ""},
        {"16", "0.00", "0.00", "0.00", "0.00", due(VencimentoIPIQuinzena2(2013, 3, client)), march, ""},
        {"17", "120.00", "3.00", "0.00", "0.00", due(VencimentoPISNaoCumulativo(2013, 3, client)), march, ""},
        {"18", "550.00", "0.00", "0.00", "0.00", due(VencimentoCOFINSNaoCumulativo(2013, 3, client)), march, ""},
        {"21", "267.00", "0.00", "1880.00", "15.00", due(VencimentoIRPJAntecipado(2013, 3, client)), march,
         "[Março]-Antecipação do imposto do 1o Trimestre de 2013"},
        {"22", "214.20", "0.00", "2380.00", "0.00", due(VencimentoCSLLAntecipado(2013, 3, client)), march,
         "[Março]-Antecipação do imposto do 1o Trimestre de 2013"},
        {"23", "150.00", "0.00", "0.00", "0.00", due(VencimentoIRRFSalario(2013, 3, client, true)), march,
         " /IRRF Pro-Labore(03/2013):R$50,00 /IRRF Sal.(03/2013):R$100,00"},
        {"25", "300.00", "0.00", "20000.00", "0.00", due(VencimentoContribuicaoReceitaBruta(2013, 3, client)), march,
         "Receita Bruta mês: - 20.000,00 / Aliquota: - 1,50"},
        {"27", "50.00", "0.00", "0.00", "0.00", QStringLiteral("2013-04-20"), QString(), "ICMS-Substituição Tributária"},
    };
    (void)q2;
    // IRPJ (6) can be followed from the base: 8% of 13,500.00 is 1,080.00, 16% of 1,000.00 is
    // 160.00 and 32% of 2,000.00 is 640.00, together 1,880.00. At 15% that is 282.00, less the
    // 15.00 withheld: 267.00. CSLL (7) takes 12% of 14,500.00 and 32% of 2,000.00, so 2,380.00 at
    // 9% gives 214.20.
    const QMap<QString, QStringList> rows = Imported(801);
    // The count catches rows nobody expects, such as one for service 777; the loop below only
    // looks up the listed keys.
    EXPECT_EQ(rows.size(), int(std::size(cases))) << log.join(QLatin1Char('\n')).toStdString();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        ASSERT_TRUE(rows.contains(QLatin1String(c.key)));
        const QStringList &r = rows[QLatin1String(c.key)];
        EXPECT_EQ(r[0], QLatin1String(c.valor));
        EXPECT_EQ(r[1], QLatin1String(c.residuo));
        EXPECT_EQ(r[2], QLatin1String(c.base));
        EXPECT_EQ(r[3], QLatin1String(c.retido));
        EXPECT_EQ(r[4], c.vencimento);
        EXPECT_EQ(r[5], c.periodo);
        EXPECT_EQ(r[6], QString::fromUtf8(c.obs.toUtf8()));
    }
    // the branch keeps its own ISS; its sales went into the head office's revenue
    const QMap<QString, QStringList> branch = Imported(802);
    ASSERT_EQ(branch.keys(), QStringList{QStringLiteral("13/99@3.00")});
    EXPECT_EQ(branch.first()[0], QStringLiteral("30.00"));

    EXPECT_EQ(log.first(), QStringLiteral("ANO[2013] MES[3]"));
    EXPECT_TRUE(log.contains(QStringLiteral("Importando empresa MATRIZ...")));
    EXPECT_TRUE(log.contains(QStringLiteral("        ICMS=>[OK]")));
    EXPECT_FALSE(log.join(QLatin1Char('\n')).contains(QStringLiteral("OUTRO"))); // not a Contmatic company
    // A run over all companies leaves the name after "Empresa:" blank, since no code was given.
    EXPECT_EQ(LogTexts(QStringLiteral("frmImportarMovimento")),
              QStringList{QStringLiteral("Importa Movimentos Empresa:  | Ref.: 3/2013")});
}

// Covers three gaps in the data: a company without files, a month without records and a due-date
// group that is not set. The first and the last must be logged as errors, while the second still
// gives a row with a zero amount.
TEST_F(ContmaticMovement, MissingFilesAndMonthsAreReportedAndTheRunGoesOn)
{
    const QStringList log = Run();
    const QString missing = QStringLiteral("        [ERRO]PIS=>Erro ") + Company(QStringLiteral("SEMARQ"), 2013) +
                            QStringLiteral("/FISCSLD.BTR: 5-Arquivo não existe. Entre no Contmatic G5, ative a empresa, "
                                           "entre no menu \"Escrituração\",\"Notas ICMS/IPI\"->\"Lançamentos Notas "
                                           "Fiscais\" e tente novamente.");
    // The error is expected directly after the company's heading, so the heading's position is
    // found first and the next line compared.
    const qsizetype at = log.indexOf(QStringLiteral("Importando empresa SEMARQ..."));
    ASSERT_GE(at, 0);
    EXPECT_EQ(log.value(at + 1), missing);
    EXPECT_TRUE(Imported(803).isEmpty());

    // February: no records of the month; the taxes that read it give zero amounts
    Run(2, 3, true, QStringLiteral("MATRIZ"));
    const QMap<QString, QStringList> rows = Imported(801);
    EXPECT_TRUE(rows.contains(QStringLiteral("4")));
    // March's PIS row is still in the table and shares the key "4", so the February value is read
    // with its reference month.
    const QVariant pis = Scalar(QStringLiteral("select VALOR from IMPOSTO_DISPONIVEL where CLIENTEID = 801 and "
                                               "IMPOSTOID = 4 and MESREFERENCIA = 2"));
    EXPECT_EQ(pis.toDouble(), 0.0);
    // a ICMS group without a date for the month
    Exec(QStringLiteral("update CLIENTE set CODIGO_GRUPO_CAE = null where ID = 801"));
    // A null group code appears in the message as code 0.
    const QStringList again = Run(3, 3, true, QStringLiteral("MATRIZ"));
    EXPECT_TRUE(again.contains(QStringLiteral("        [ERRO]ICMS=>Desculpe mas o vencimento de ICMS do código 0 não está "
                                              "cadastrado. Empresa: MATRIZ LTDA.")));
}

// A second run must find the rows of the first and leave them as they are.
TEST_F(ContmaticMovement, ImportingTheSameMonthTwiceChangesNothing)
{
    Run();
    // The ID is part of the comparison, so deleting the rows and inserting equal ones under new
    // IDs would fail the test.
    const auto snapshot = [&] {
        return Rows(QStringLiteral("select ID, CLIENTEID, IMPOSTOID, QUOTA, CODIGO_SERVICO, VALOR, RESIDUO_ANTERIOR, "
                                   "BASE_CALCULO, VENCIMENTO, OBS from IMPOSTO_DISPONIVEL order by ID"));
    };
    const QList<QVariantList> first = snapshot();
    ASSERT_FALSE(first.isEmpty());
    Run();
    EXPECT_EQ(snapshot(), first);
}

TEST_F(ContmaticMovement, AnAuthorisedTaxIsNotImportedAgain)
{
    Run(3, 3, true, QStringLiteral("MATRIZ"));
    // The value 1 differs from the 107.58 an import would write, so any overwrite of the
    // authorised row shows.
    Exec(QStringLiteral("update IMPOSTO_DISPONIVEL set AUTORIZADO = '1', VALOR = 1 where CLIENTEID = 801 and IMPOSTOID = 4"));
    const QStringList log = Run(3, 3, true, QStringLiteral("MATRIZ"));
    EXPECT_TRUE(log.contains(QStringLiteral("        [ERRO]PIS=>Este imposto já está autorizado.")));
    EXPECT_EQ(Scalar(QStringLiteral("select VALOR from IMPOSTO_DISPONIVEL where CLIENTEID = 801 and IMPOSTOID = 4"))
                  .toDouble(),
              1.0);
    EXPECT_EQ(LogTexts(QStringLiteral("frmImportarMovimento")).last(),
              QStringLiteral("Importa Movimentos Empresa: MATRIZ | Ref.: 3/2013"));
}

// Without CADGW no company can be looked up, so the run has to end with advice in the log, no tax
// rows and no entry in the program's own log.
TEST_F(ContmaticMovement, AFolderWithoutTheRegisterEndsTheRunWithItsAdvice)
{
    // The folder is created again empty, so what fails is opening the file and not reaching the
    // folder.
    QDir(base_ + QStringLiteral("/geral")).removeRecursively();
    QDir().mkpath(base_ + QStringLiteral("/geral"));
    const QStringList log = Run();
    EXPECT_EQ(log.value(1), QStringLiteral("     < Falha ao abrir: CADGW.BTR>"));
    EXPECT_EQ(log.value(3), QStringLiteral("     a) Arquivo não existe: ") + base_ + QStringLiteral("/geral/CADGW.BTR."));
    EXPECT_TRUE(log.last().startsWith(QStringLiteral("     Problema na Importação=>")));
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from IMPOSTO_DISPONIVEL")).toInt(), 0);
    EXPECT_TRUE(LogTexts(QStringLiteral("frmImportarMovimento")).isEmpty());
}

} // namespace
} // namespace tarvix

namespace tarvix {
namespace {

TEST_F(ContmaticMovement, TheQuarterlyIrpjIsSplitIntoQuotasFromTwoThousand)
{
    // Consolidation is switched off so that the branch's sale of 1,000.00 does not add to the
    // profit, and the other taxes are removed so that the result holds IRPJ rows only.
    Exec({QStringLiteral("update CLIENTE set CONSOLIDAR_MAT_FIL = 'N' where ID = 801"),
          QStringLiteral("delete from CLIENTE_IMPOSTO where CLIENTEID = 801 and IMPOSTOID <> 6")});
    TInfoImportMov client;
    // Each later quota is due a month after the one before, so its date is that of the following
    // reference month.
    const auto due = [&](int month) { return VencimentoIRPJ(2013, month, client, 0).toString(Qt::ISODate); };
    // services of 62,500.00 at 32% make a presumed profit of 20,000.00: 3,000.00 of IRPJ less
    // the income tax withheld
    struct Case {
        double withheld;
        QStringList items; // key: valor, juros, residuo
    } cases[] = {
        {0.00, {"6/q1 1000.00 0.00 " + due(3), "6/q2 1000.00 10.00 " + due(4), "6/q3 1000.00 10.00 " + due(5)}},
        {0.01, {"6/q1 1500.00 0.00 " + due(3), "6/q2 1500.00 15.00 " + due(4)}},
        {1000.00, {"6/q1 1000.00 0.00 " + due(3), "6/q2 1000.00 10.00 " + due(4)}},
        {1000.01, {"6 1999.99 0.00 " + due(3)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.withheld);
        // Cases differ in their number of quotas, so rows left by the case before would mix with
        // the new ones.
        Exec(QStringLiteral("delete from IMPOSTO_DISPONIVEL"));
        WriteContmatic(Company(QStringLiteral("MATRIZ"), 2013), QStringLiteral("FISCSLD"),
                       {FiscsldRow("PSC20130300###", {{"vl4", 62500.0}, {"Vl5", c.withheld}})});
        Run(3, 3, true, QStringLiteral("MATRIZ"));
        QStringList items;
        const QMap<QString, QStringList> rows = Imported(801);
        // Each item is made of the key, the value, the interest and the due date. QMap walks its
        // keys in order, which puts q1, q2 and q3 in the sequence the cases list.
        for (auto it = rows.begin(); it != rows.end(); ++it)
            items << it.key() + QLatin1Char(' ') + it.value()[0] + QLatin1Char(' ') + it.value()[7] + QLatin1Char(' ') +
                         it.value()[4];
        EXPECT_EQ(items, c.items);
    }
}

} // namespace
} // namespace tarvix

namespace tarvix {
namespace {

// Splits one month's revenue at the yearly limit and taxes the two parts at different rates.
// Without the increased rate, 40,000.00 at 11.90% is 4,760.00 and 60,000.00 at 5.80% is 3,480.00,
// together 8,240.00. With it, 40,000.00 at 8.85% is 3,540.00 and 60,000.00 at 8.70% is 5,220.00,
// together 8,760.00.
TEST_F(ContmaticMovement, TheSimplesMonthThatPassesTheLimitTakesItsFirstPartAtTheTopRate)
{
    Exec({QStringLiteral("update CLIENTE set CONSOLIDAR_MAT_FIL = 'N' where ID = 801"),
          QStringLiteral("delete from CLIENTE_IMPOSTO where CLIENTEID = 801 and IMPOSTOID <> 10")});
    // a small company (regime 4, ME limit 240,000.00) with 200,000.00 in January and 100,000.00
    // in February: 40,000.00 of February fall below the limit, 60,000.00 above it
    WriteContmatic(Company(QStringLiteral("MATRIZ"), 2013), QStringLiteral("FISCSLD"),
                   {FiscsldRow("PSC20130100###", {{"vl4", 200000.0}}), FiscsldRow("PSC20130200###", {{"vl4", 100000.0}})});
    struct Case {
        int regimeSimples;
        const char *valor, *aliquota;
    } cases[] = {
        // top bracket 19 (11.40) + 0.50; the month's rate 5.80
        {0, "8240.00", "5.80"},
        // increased rate: the ME-limit bracket (5.40) + 0.50, × 1.5; the month's rate 5.80 × 1.5
        {1, "8760.00", "8.70"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.regimeSimples);
        // Replaces the shared settings, where I1 is 2, with regime 4. The SFM record is added only
        // for the second case, so the first also covers a company without that setting.
        QList<QVariantMap> settings{
            Fields({{"Apelido", "MATRIZ"}, {"XavecadgwSld", "TPJ20000101###"}, {"I1", 4}, {"X2Extra", "0"}})};
        if (c.regimeSimples)
            settings << Fields({{"Apelido", "MATRIZ"}, {"XavecadgwSld", "SFM20000101###"}, {"I1", c.regimeSimples}});
        WriteContmatic(base_ + QStringLiteral("/geral"), QStringLiteral("CADGWSLD"), settings);
        Exec(QStringLiteral("delete from IMPOSTO_DISPONIVEL"));
        Run(2, 3, true, QStringLiteral("MATRIZ"));
        const QList<QVariantList> rows = Rows(QStringLiteral(
            "select VALOR, ALIQUOTA, BASE_CALCULO, BASE_CALCULO_ACUMULADO from IMPOSTO_DISPONIVEL where IMPOSTOID = 10"));
        // The split must not produce two rows: one row holds the sum of both parts, the rate of
        // the part above the limit, the month's base and the total since January.
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(QString::number(rows[0][0].toDouble(), 'f', 2), QLatin1String(c.valor));
        EXPECT_EQ(QString::number(rows[0][1].toDouble(), 'f', 2), QLatin1String(c.aliquota));
        EXPECT_EQ(rows[0][2].toDouble(), 100000.0);
        EXPECT_EQ(rows[0][3].toDouble(), 300000.0);
    }
}

// Every statement the run repeats for each company or tax reaches its rows through an index:
// the company's taxes and the groups' due dates are read once per run.
TEST_F(ContmaticMovement, QueriesRepeatedPerCompanyOrTaxReachTheirRowsThroughAnIndex)
{
    QStringList repeated;
    {
        // The tracer lives only in this block, so the statements of the checks below are not
        // collected with those of the import.
        test::RepeatedQueries traced;
        Run();
        repeated = traced.Repeated();
    }
    // An empty list would let the plan check pass without having looked at anything.
    ASSERT_FALSE(repeated.isEmpty());
    const QStringList plans = test::ExpectIndexedPlans(module_->dbMain(), repeated);
    // At least one plan has to use this index by name.
    EXPECT_TRUE(std::any_of(plans.begin(), plans.end(),
                            [](const QString &plan) { return plan.contains(QStringLiteral("IDX_IPD_CLIENTE_REF")); }));
}

} // namespace
} // namespace tarvix

