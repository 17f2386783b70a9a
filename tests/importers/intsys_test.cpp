// The IntSys importer against an embedded Firebird file shaped like IntSys's database.

#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include "importers/intsys/dm_importacao_intsys.h"
#include "support/fb_temp_database.h"
#include "taxes/calendar/due_dates.h"
#include "tests/registry/support/registry_modules_fixture.h"

namespace tarvix {
namespace {

// Runs the IntSys import module from a throwaway Firebird source database into the registry
// database of the base fixture. Each test fills the source tables, creates the module, calls one
// import method, frees the module and then queries the registry tables through Rows. The two sides
// meet only through the stored INTSYS_ settings, so these must be in place before an import
// starts. Client import is checked by the CLIENTE rows it leaves, movement import by its log text
// and the IMPOSTO_DISPONIVEL rows.
class IntSysImporter : public test::RegistryModulesTest {
protected:
    void SetUp() override
    {
        test::RegistryModulesTest::SetUp();
        DefineFeriados({});
        source_ = std::make_unique<test::TempDatabase>(QStringLiteral("INTSYS.FDB"));
        // The inserts in the tests name no columns, so their values follow the column order
        // declared here. Adding or moving a column means changing every insert into that table.
        source_->Execute({
            QStringLiteral("create table TABGREMPR (CODIG_EMPR varchar(8), NOCGC_EMPR varchar(20), NOCPF_EMPR "
                           "varchar(14), RAZAO_EMPR varchar(50), NOIES_EMPR varchar(20), NOIMU_EMPR varchar(20), "
                           "TPEND_EMPR varchar(5), ENDER_EMPR varchar(30), NUMER_EMPR varchar(10), COMPL_EMPR "
                           "varchar(20), BAIRR_EMPR varchar(30), NOCEP_EMPR varchar(10), EMAIL_EMPR varchar(50), "
                           "NMTIT_EMPR varchar(35), CDATI_EMPR varchar(10), NOCEI_EMPR varchar(20), NOTEL_EMPR "
                           "varchar(12), NODDD_EMPR varchar(3), MUNIC_EMPR integer, CDGPS_EMPR varchar(6))"),
            QStringLiteral("create table TABGRMUNI (CODIG_MUNI integer, DESCR_MUNI varchar(40), ESTAD_MUNI char(2))"),
            QStringLiteral("create table TABGREMP2 (CODIG_EMP2 varchar(8), CDATI_EMP2 varchar(20), NTEL2_EMP2 "
                           "varchar(12), NDDD2_EMP2 varchar(3))"),
            QStringLiteral("create table TABADEMPR (CODIG_EMPR varchar(8), FANTA_EMPR varchar(50))"),
            QStringLiteral("create table TABFIDARF (EMPRE_DARF varchar(8), COMPE_DARF varchar(6), NGUIA_DARF "
                           "varchar(10), VLPAG_DARF numeric(15,2))"),
            QStringLiteral("create table TABFIGARE (EMPRE_GARE varchar(8), COMPE_GARE varchar(6), RECEI_GARE "
                           "varchar(6), VLTOT_GARE numeric(15,2), DIFER_GARE char(1), DTVEN_GARE date, OBSER_GARE "
                           "varchar(300))"),
            QStringLiteral("create table TABFPTGPS (EMPRE_GPS varchar(8), COMPE_GPS varchar(6), VENCI_GPS date, "
                           "TINSS_GPS numeric(15,2), TOUTR_GPS numeric(15,2), TTERC_GPS numeric(15,2), TOTAL_GPS "
                           "numeric(15,2))"),
        });
        Store(QStringLiteral("INTSYS_PATH"), source_->Path());
        Store(QStringLiteral("INTSYS_USER"), QStringLiteral("SYSDBA"));
        Store(QStringLiteral("INTSYS_PASS"), QStringLiteral("masterkey"));
    }
    void TearDown() override
    {
        // Dropped here rather than left to the fixture's destructor, which would run only after
        // the base TearDown has finished.
        source_.reset();
        LiberaFeriados();
        test::RegistryModulesTest::TearDown();
    }
    std::unique_ptr<test::TempDatabase> source_;
};

TEST_F(IntSysImporter, ClientImportJoinsTheRegisterTables)
{
    // I1 has a row in every joined table. I2 has none in TABGREMP2 or TABADEMPR and a null
    // municipality, yet must still be imported, so a missing partner row may not drop the client.
    source_->Execute({QStringLiteral("insert into TABGREMPR values ('I1', '11.222.333/0001-81', '', 'Int Ltda', 'ie', "
                                     "'im', 'R', 'Sete', '9', '', 'Centro', '1310100', 'a@b.com', 'Rui', 'x', 'cei9', "
                                     "'33334444', '11', 10, '2100')"),
                      QStringLiteral("insert into TABGREMPR values ('I2', '123', '123.456.789-09', 'Pessoa', '', '', "
                                     "'', '', '', '', '', '', '', '', '', '', '', '', null, '')"),
                      QStringLiteral("insert into TABGRMUNI values (10, 'Santos', 'SP')"),
                      QStringLiteral("insert into TABGREMP2 values ('I1', '4711', '33335555', '13')"),
                      QStringLiteral("insert into TABADEMPR values ('I1', 'Int')")});
    TdmImportacaoIntSys *module = TClsDataModule::Create<TdmImportacaoIntSys>(nullptr);
    module->ImportaClientes();
    module->Free();
    const auto s = [](const char *t) { return QVariant(QString::fromUtf8(t)); };
    // Several values change on the way: text becomes upper case, the CNPJ loses its punctuation,
    // 'R' and 'Sete' join into "R SETE", and the seven-digit 1310100 gains a leading zero to give
    // 01310-100. CAE must be 4711 from TABGREMP2, not the 'x' in TABGREMPR. If no row was
    // imported, value(0) yields an empty list and the comparison fails without an out-of-range
    // access.
    EXPECT_EQ(Rows(QStringLiteral("select NOME, FANTASIA, TIPOPESSOA, CNPJ_CPF, ENDERECO, CIDADE, UF, CEP, CAE, CI, "
                                  "TEL, TEL_DDD, FAX, FAX_DDD, RESP from CLIENTE where CODIGO = 'I1'"))
                  .value(0),
              (QVariantList{s("INT LTDA"), s("INT"), 2, s("11222333000181"), s("R SETE"), s("SANTOS"), s("SP"),
                            s("01310-100"), s("4711"), s("CEI9"), s("33334444"), s("11"), s("33335555"), s("13"),
                            s("RUI")}));
    // I2 carries '123' as its CNPJ and a complete CPF; the CPF is the one expected, with person
    // type 1 instead of 2.
    EXPECT_EQ(Rows(QStringLiteral("select TIPOPESSOA, CNPJ_CPF from CLIENTE where CODIGO = 'I2'")).value(0),
              (QVariantList{1, s("12345678909")}));
}

TEST_F(IntSysImporter, MovementImportReadsTheMonthsGuides)
{
    // CODIGO matches the company code on the guides below, while the fixed ID 821 ties together
    // the tax links and the final query.
    Exec(QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME, CNPJ_CPF, UF, CIDADE, IMPORTAR_DADOS) values "
                        "(821, 'I1', 'INT', '11222333000181', 'SP', 'SANTOS', '1')"));
    for (int tax : {4, 11, 14, 23, 27})
        Exec(QStringLiteral("insert into CLIENTE_IMPOSTO (CLIENTEID, IMPOSTOID) values (821, %1)").arg(tax));
    // All guides carry period 202406, matching the year 2024 and month 6 passed to the import. The
    // GPS row has a negative INSS of -5.00, which counts as 0, so 0 + 2.50 differs from the total
    // of 3.00 and triggers the logged error.
    source_->Execute({QStringLiteral("insert into TABFIDARF values ('I1', '202406', 'PIS', 150.00)"),
                      QStringLiteral("insert into TABFIGARE values ('I1', '202406', '063-2', 321.00, 'S', "
                                     "'2024-07-20', 'dif. aliquota')"),
                      QStringLiteral("insert into TABFIGARE values ('I1', '202406', '146-6', 44.00, 'N', "
                                     "'2024-07-21', 'st')"),
                      QStringLiteral("insert into TABFPTGPS values ('I1', '202406', '2024-07-19', -5.00, 1.00, 2.50, "
                                     "3.00)")});
    TInfoImportMov info;
    info.Ano = 2024;
    info.Mes = 6;
    // A Qt widget, so a QApplication must already exist when this test runs. It outlives the
    // module, which is freed before the text is read.
    QPlainTextEdit log;
    TdmImportacaoIntSys *module = TClsDataModule::Create<TdmImportacaoIntSys>(nullptr);
    module->ImportaMovimento(info, &log);
    module->Free();
    const QString text = log.toPlainText();
    // the GPS total does not match INSS (0) + other entities (2.50)
    EXPECT_TRUE(text.contains(QStringLiteral("[ERRO]GPS=>Valor de INSS + Terceiros não bate com o valor total da GPS.")))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("IRRF"))) << text.toStdString();
    const auto s = [](const char *t) { return QVariant(QString::fromUtf8(t)); };
    // Compares the full result, so an extra row fails too: taxes 14 and 23 are linked to the
    // client but must produce nothing. The two GARE guides split by revenue code, 063-2 going to
    // tax 11 with its note unchanged and 146-6 to tax 27 with a heading and a carriage return
    // before 'st'. The coalesce makes a null note equal to an empty one.
    EXPECT_EQ(Rows(QStringLiteral("select IMPOSTOID, VALOR, coalesce(OBS, '') from IMPOSTO_DISPONIVEL where "
                                  "CLIENTEID = 821 order by IMPOSTOID")),
              (QList<QVariantList>{{4, 150.0, s("")},
                                   {11, 321.0, s("dif. aliquota")},
                                   {27, 44.0, s("ICMS-Substituição Tributária\rst")}}));
}

} // namespace
} // namespace tarvix
