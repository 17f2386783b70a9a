// The program's Asplan importer over Asplan tables written by the tests and the office database
// of the connection module: where it differs from the Asplan library (phone split, ICMS period,
// base of tax 17, every client of the run, the program's calendar).

#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include "asplan_fixture.h"
#include "importers/asplan/dm_importacao_asplan.h"
#include "support/temp_dir.h"
#include "tests/importers/log_batches.h"
#include "tests/registry/support/registry_modules_fixture.h"

namespace tarvix {
namespace {

using test::asplan::Row;
using test::asplan::Telefone;
using test::asplan::Telefones;
using test::asplan::WriteTable;

// Gives each test its own temporary folders for the client and movement tables and points the
// importer's two directory settings at them. Tests write their tables first, run the importer,
// then read back the database, the audit texts or the log.
class AsplanImporterTest : public test::RegistryModulesTest {
protected:
    void SetUp() override
    {
        test::RegistryModulesTest::SetUp();
        cadastro_ = dir_.File(QStringLiteral("cadastro"));
        movimento_ = dir_.File(QStringLiteral("movimento"));
        Store(QStringLiteral("DIR_ASPLAN"), cadastro_);
        Store(QStringLiteral("DIR_ASPLAN_MOV"), movimento_);
        // CadCli is not among the tables written here, so a test that imports clients must write
        // it itself.
        test::asplan::WriteEmptyMovementTables(cadastro_, movimento_);
    }
    // The unique_ptr takes over the raw pointer that Create returns. In a call such as
    // Importer()->ImportaClientes() the module is destroyed at the end of the statement, so a test
    // that reads Importou afterwards keeps the pointer.
    std::unique_ptr<TdmImportacaoAsplan> Importer()
    {
        return std::unique_ptr<TdmImportacaoAsplan>(TClsDataModule::Create<TdmImportacaoAsplan>(nullptr));
    }
    // Runs the movement import for May 2024 and returns the log line by line. An empty code means
    // a run over the clients in general; a code limits it to that client.
    QStringList RunMovement(int escolha = 3, const QString &individual = QString())
    {
        TInfoImportMov info;
        info.Mes = 5;
        info.Ano = 2024;
        info.Escolha = escolha;
        // Derived from the code, so the flag and the code cannot disagree.
        info.Individual = !individual.isEmpty();
        info.Codigo = individual;
        QPlainTextEdit log;
        // Set up after the log and before the import, so it is there for the whole run and is
        // destroyed before the widget it points to.
        const test::LogBatches batches(&log);
        Importer()->ImportaMovimento(info, &log);
        batches.ExpectBatched();
        // An empty log still gives one empty line, not an empty list, which matters when a test
        // checks the size.
        return log.toPlainText().split(QLatin1Char('\n'));
    }
    test::TempDir dir_;
    QString cadastro_, movimento_;
};

// Rows as "a|b|c" lines (nulls and empty texts alike).
QStringList Lines(const QList<QVariantList> &rows)
{
    // Dates are formatted by hand because QVariant would print them in ISO form, and the expected
    // lines use dd/MM/yyyy. A null value becomes an empty text, so it shows as two bars side by
    // side.
    QStringList lines;
    for (const QVariantList &row : rows) {
        QStringList values;
        for (const QVariant &v : row)
            values << (v.metaType().id() == QMetaType::QDate ? v.toDate().toString(QStringLiteral("dd/MM/yyyy")) : v.toString());
        lines << values.join(QLatin1Char('|'));
    }
    return lines;
}

// Fixed columns carry the values the importer has to tidy: a CNPJ with punctuation, a lower-case
// state and a CEP of seven digits. In the database they are expected as 12345678000195, SP and
// 01310-100, the CEP with its leading zero restored.
Row AsplanCliente(const char *codigo, const char *nome, const char *fone)
{
    return {{"CL_REDUZ", codigo}, {"CL_NOME", nome},     {"CL_CGC", "12.345.678/0001-95"}, {"CL_CEP", "1310100"},
            {"CL_FONE", fone},    {"CL_EST", "sp"},      {"CD_CNAE", "6920601"},           {"CL_CEPE", "01310100"}};
}

TEST_F(AsplanImporterTest, ClientImportSplitsThePhoneByItsAreaCodeAndAuditsInTheProgramsForm)
{
    // Three shapes of telephone: an area code in brackets with a leading zero, which is stored as
    // 8, no area code at all, which stays empty, and an area code set off by a space.
    WriteTable(cadastro_, "CadCli",
               {AsplanCliente("000501", "Alfa", "(08) 3333-4444"), AsplanCliente("000502", "Beta", "33334444"),
                AsplanCliente("000503", "Gama", "21 99999-8888")});
    // The same object is kept here because Importou is read after the call.
    auto importer = Importer();
    importer->ImportaClientes();
    EXPECT_TRUE(importer->Importou);
    EXPECT_EQ(Lines(Rows(QStringLiteral("select CODIGO, TEL_DDD, TEL, CNPJ_CPF, TIPOPESSOA, CEP, UF, CAE from CLIENTE "
                                        "where CODIGO starting with '0005' order by CODIGO"))),
              (QStringList{QStringLiteral("000501|8|33334444|12345678000195|2|01310-100|SP|6920601"),
                           QStringLiteral("000502||33334444|12345678000195|2|01310-100|SP|6920601"),
                           QStringLiteral("000503|21|999998888|12345678000195|2|01310-100|SP|6920601")}));
    EXPECT_EQ(LogTexts(QStringLiteral("frmCadCliente")).first(), QStringLiteral("Registro Inserido.(importação)."));

    // The same code comes again with only the name changed, so the audit must list NOME alone, as
    // old>>new and in upper case. The other columns, tidied the same way as before, must not count
    // as changes.
    WriteTable(cadastro_, "CadCli", {AsplanCliente("000501", "Alfa Ltda", "(08) 3333-4444")});
    Importer()->ImportaClientes();
    EXPECT_EQ(LogTexts(QStringLiteral("frmCadCliente")).last(),
              QStringLiteral("Modificado:(importação)|NOME:ALFA>>ALFA LTDA."));
}

TEST_F(AsplanImporterTest, PhonesOfEightToElevenDigitsSplitAsTheLibrarySplitsThem)
{
    // The source rows and the expected lines are built in the same pass. The comparison relies on
    // the shared cases being in ascending code order, since the query sorts by CODIGO.
    QList<Row> rows;
    QStringList expected;
    for (const Telefone &t : Telefones()) {
        rows << AsplanCliente(t.codigo, "Cliente", t.fone);
        expected << QStringLiteral("%1|%2|%3").arg(QLatin1String(t.codigo), QLatin1String(t.ddd), QLatin1String(t.numero));
    }
    WriteTable(cadastro_, "CadCli", rows);
    Importer()->ImportaClientes();
    EXPECT_EQ(Lines(Rows(QStringLiteral("select CODIGO, TEL_DDD, TEL from CLIENTE where CODIGO starting with '0009' "
                                        "order by CODIGO")))
                  .join(QLatin1Char(' '))
                  .toStdString(),
              expected.join(QLatin1Char(' ')).toStdString());
}

// Asplan's tables are in code page 850, which holds characters the office database (Windows-1252)
// cannot store: each becomes "?" and the client's audit text says which column and characters.
TEST_F(AsplanImporterTest, CharactersTheOfficeCannotStoreAreNamedInTheAudit)
{
    // Byte CE is one box-drawing character in code page 850, U+256C. It occurs three times but the
    // note names it once. The space after the last escape is needed: a hexadecimal escape takes
    // every hex digit that follows, and the C of CAIXA is one.
    WriteTable(cadastro_, "CadCli", {AsplanCliente("000701", "EMPRESA \xCE\xCE\xCE CAIXA", "")});
    Importer()->ImportaClientes();
    Importer()->ImportaClientes(); // the same value again is no change
    // The stored name has one question mark for each character replaced, so its length is
    // unchanged.
    EXPECT_EQ(Scalar(QStringLiteral("select NOME from CLIENTE where CODIGO = '000701'")).toString(),
              QStringLiteral("EMPRESA ??? CAIXA"));
    const QString note =
        QStringLiteral("Caracteres que o banco de dados não guarda trocados por \"?\"|NOME:\"EMPRESA ??? CAIXA\" (U+256C).");
    // Two runs give two texts: the insertion followed by the note, then the note alone. If the
    // second run compared the raw source with the stored question marks, it would report a change
    // of NOME each time.
    EXPECT_EQ(LogTexts(QStringLiteral("frmCadCliente")).join(QLatin1Char('\n')).toStdString(),
              (QStringList{QStringLiteral("Registro Inserido.(importação). ") + note, note})
                  .join(QLatin1Char('\n'))
                  .toStdString());
}

// A character nobody types (a TAB, a BEL) in the source's text is left out, as typing leaves it,
// and the client's audit text names it by its code.
TEST_F(AsplanImporterTest, CharactersThatCannotBeTypedAreLeftOutAndNamedInTheAudit)
{
    // TAB is code 9 and BEL code 7, and the note names them in the order they occur. Nothing takes
    // their place, so EMPRESA and BETA close up.
    WriteTable(cadastro_, "CadCli", {AsplanCliente("000702", "EMPRESA\tBETA\x07", "")});
    Importer()->ImportaClientes();
    Importer()->ImportaClientes();
    EXPECT_EQ(Scalar(QStringLiteral("select NOME from CLIENTE where CODIGO = '000702'")).toString(),
              QStringLiteral("EMPRESABETA"));
    const QString note = QStringLiteral("Caracteres que não se digitam retirados|NOME:\"EMPRESABETA\" (caractere de "
                                        "controle 9, caractere de controle 7).");
    // The second run repeats the note but reports no modification, because the value is compared
    // after the characters are taken out.
    EXPECT_EQ(LogTexts(QStringLiteral("frmCadCliente")).join(QLatin1Char('\n')).toStdString(),
              (QStringList{QStringLiteral("Registro Inserido.(importação). ") + note, note})
                  .join(QLatin1Char('\n'))
                  .toStdString());
}

TEST_F(AsplanImporterTest, AClientImportThatFailsRollsBackAndSaysSo)
{
    // an area code that does not fit CLIENTE.TEL_DDD is impossible here; a code too long is not
    WriteTable(cadastro_, "CadCli", {AsplanCliente("000601", "Alfa", ""), AsplanCliente("000602", "Beta", "")});
    // The constraint refuses the second client after the first has been accepted. The count of
    // zero below therefore shows that the whole import is undone, not just the failing row.
    Exec(QStringLiteral("alter table CLIENTE add constraint CK_TESTE_ASPLAN check (CODIGO <> '000602')"));
    auto importer = Importer();
    EXPECT_THROW(importer->ImportaClientes(), Exception);
    EXPECT_FALSE(importer->Importou);
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from CLIENTE where CODIGO starting with '0006'")).toInt(), 0);
    // The audit text of the client that was accepted must go as well, so the audit never speaks of
    // a client that was not saved.
    EXPECT_TRUE(LogTexts(QStringLiteral("frmCadCliente")).isEmpty());
}

TEST_F(AsplanImporterTest, MovementReadsEveryClientWithTheProgramsDifferences)
{
    // Builds the list MES1 = '1' to MES12 = '1', so the taxes are on for every month and the test
    // does not depend on the seeded calendar.
    QStringList months;
    for (int m = 1; m <= 12; ++m)
        months << QStringLiteral("MES%1 = '1'").arg(m);
    // DIA_VENCIMENTO 10 with MES_VENCIMENTO 1 means the 10th of the following month, so the ICMS
    // of May is expected on 10/06/2024. The client is linked to four taxes, 11, 17, 13 and 6, and
    // the tables below hold figures for three of them.
    Exec({QStringLiteral("update IMPOSTO set ") + months.join(QStringLiteral(", ")),
          QStringLiteral("insert into GRUPO_CAE (CODIGO_GRUPO_CAE, DESCRICAO, DIA_VENCIMENTO, MES_VENCIMENTO) values "
                         "(1, 'ICMS', 10, 1)"),
          // released or not, the program's importer reads the client
          QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME, CNPJ_CPF, TIPOPESSOA, UF, CIDADE, IMPORTAR_DADOS, "
                         "CODIGO_GRUPO_CAE, UTILIZA_QUOTA) values (901, '000123', 'ALFA LTDA', '11222333000181', 2, "
                         "'SP', 'SAO PAULO', '0', 1, '0')"),
          QStringLiteral("insert into CLIENTE_IMPOSTO (CLIENTEID, IMPOSTOID) values (901, 11)"),
          QStringLiteral("insert into CLIENTE_IMPOSTO (CLIENTEID, IMPOSTOID) values (901, 17)"),
          QStringLiteral("insert into CLIENTE_IMPOSTO (CLIENTEID, IMPOSTOID) values (901, 13)"),
          QStringLiteral("insert into CLIENTE_IMPOSTO (CLIENTEID, IMPOSTOID) values (901, 6)")});
    // The company number 123 has to match client code 000123, so the importer cannot compare the
    // two as plain text. The balance of 250.00 is expected as VALOR -250 on tax 11.
    WriteTable(movimento_, "CADAPU",
               {{{"CA_EMP", "123"}, {"CA_ANO", "2024"}, {"CA_MES", "5"}, {"CA_DEZ", "1"}, {"CA_IMP", "1"},
                 {"CA_SDFIN", "250.00"}}});
    // Tax 17 takes its value, 90, from PIS_RECOL and its base, 5000, from PIS_RSIMPE.
    WriteTable(movimento_, "CADPIS",
               {{{"PIS_EMP", "123"}, {"PIS_ANO", "2024"}, {"PIS_MES", "5"}, {"PIS_IMP", "5"}, {"PIS_RECOL", "90.00"},
                 {"PIS_RSIMPE", "5000.00"}}});
    // The expected value of tax 6 is 2400 - 100 = 2300. Its due date is 28/06/2024, a Friday,
    // because 30 June 2024 falls on a Sunday.
    WriteTable(movimento_, "CADPRE",
               {{{"CLP_EMP", "123"}, {"CLP_ANO", "2024"}, {"CLP_MES", "5"}, {"CLP_TRI", "1"}, {"CLP_IRREC", "2400.00"},
                 {"CLP_IRINFA", "100.00"}}});
    const QStringList log = RunMovement();
    // The failure on ISS is logged and the run goes on: IRPJ still follows it with OK. Tax 13 then
    // has no row among the saved items.
    EXPECT_EQ(log, (QStringList{QStringLiteral("ANO[2024] MES[5]"), QStringLiteral("Importando empresa 000123..."),
                                QStringLiteral("        ICMS=>[OK]"), QStringLiteral("        PIS Não-Cumulativo=>[OK]"),
                                QStringLiteral("        [ERRO]ISS=>Desculpe mas o vencimento de ISS do código 0 não "
                                               "está cadastrado. Empresa: ALFA LTDA."),
                                QStringLiteral("        IRPJ Trimestral=>[OK]")}));
    // the ICMS item has the month's last day as its period, tax 17 its base
    EXPECT_EQ(Lines(Rows(QStringLiteral("select IMPOSTOID, VALOR, BASE_CALCULO, PERIODO_APURACAO, VENCIMENTO from "
                                        "IMPOSTO_DISPONIVEL where CLIENTEID = 901 and ORIGEM = 'I' order by IMPOSTOID"))),
              (QStringList{QStringLiteral("6|2300|0|31/05/2024|28/06/2024"),
                           QStringLiteral("11|-250|0|31/05/2024|10/06/2024"),
                           QStringLiteral("17|90|5000|31/05/2024|25/06/2024")}));
    // In a run over several clients the company part of the audit text stays empty, and the month
    // is written without a leading zero.
    EXPECT_EQ(LogTexts(QStringLiteral("frmImportarMovimento")),
              QStringList{QStringLiteral("Importa Movimentos Empresa:  | Ref.: 5/2024")});
}

TEST_F(AsplanImporterTest, AConsolidatingClientWithoutACnpjBringsNoOtherClient)
{
    // The first client asks for consolidation but has no CNPJ to find its branches by; the second
    // has one. An empty CNPJ must not be used as a search prefix, because it would match the
    // second client too.
    Exec({QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME, TIPOPESSOA, CONSOLIDAR_MAT_FIL) values "
                         "(901, '000123', 'ALFA LTDA', 2, 'S')"),
          QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME, CNPJ_CPF, TIPOPESSOA) values "
                         "(902, '000456', 'BETA LTDA', '44555666000199', 2)")});
    EXPECT_EQ(RunMovement(3, QStringLiteral("000123")).filter(QStringLiteral("Importando")),
              QStringList{QStringLiteral("Importando empresa 000123...")});
}

TEST_F(AsplanImporterTest, MovementWithoutItsTablesSavesNothing)
{
    // The folder is never created, and this setting replaces the one made in SetUp.
    Store(QStringLiteral("DIR_ASPLAN_MOV"), dir_.File(QStringLiteral("nenhuma")));
    const QStringList log = RunMovement();
    // ASSERT stops the test here, because the next line reads log[1] and must not run on a shorter
    // list.
    ASSERT_EQ(log.size(), 2);
    EXPECT_TRUE(log[1].startsWith(QStringLiteral("     Problema na Importação=>"))) << log[1].toStdString();
    EXPECT_TRUE(LogTexts(QStringLiteral("frmImportarMovimento")).isEmpty());
}

} // namespace
} // namespace tarvix
