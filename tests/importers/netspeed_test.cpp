// The NetSpeed importer: the register from an embedded Firebird file, the month's taxes from a
// company's impostos.dbf.

#include <QDir>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "importers/netspeed/dm_importacao_netspeed.h"
#include "support/fb_temp_database.h"
#include "taxes/calendar/due_dates.h"
#include "tests/importers/dbf_writer.h"
#include "tests/registry/support/registry_modules_fixture.h"

namespace tarvix {
namespace {

// Runs the NetSpeed importer from end to end: a test builds its own source, stores the options
// that point to it, runs the module and reads the office's tables back. The register comes from a
// temporary Firebird database with an EMPRESAS table, the month's taxes from an impostos.dbf in a
// folder named after the company's code. The fixture gives the calendar an empty list of holidays
// once the office is set up, so the expected dates do not hang on an office's holidays, and
// releases it before the office is torn down.
class NetSpeedImporter : public test::RegistryModulesTest {
protected:
    void SetUp() override
    {
        test::RegistryModulesTest::SetUp();
        DefineFeriados({});
    }
    void TearDown() override
    {
        LiberaFeriados();
        test::RegistryModulesTest::TearDown();
    }
};

TEST_F(NetSpeedImporter, ClientImportFromTheRegister)
{
    test::TempDatabase source(QStringLiteral("NETSPEED.FDB"));
    source.Execute({QStringLiteral("create table EMPRESAS (COD_EMP varchar(8), CGC_EMP varchar(20), CEI_EMP varchar(20), "
                                   "I_ESTAD varchar(20), CCM varchar(20), NOME_EMP varchar(50), ENDER_EMP varchar(40), "
                                   "NUM_EMP varchar(10), COMPLM_EMP varchar(20), BAIRRO_EMP varchar(30), CIDADE_EMP "
                                   "varchar(40), UF_EMP char(2), CEP_EMP varchar(9), FONE_EMP varchar(12), DDD_EMP "
                                   "varchar(5), FAX_EMP varchar(12), CNAE_FISC varchar(20), FANTASIA varchar(50), "
                                   "EMAIL_EMP varchar(50), RESPONSA varchar(35))"),
                    QStringLiteral("insert into EMPRESAS values ('N1', '123.456.789-09', 'cei', '', '', 'Pessoa', '', '', "
                                   "'', '', '', 'sp', '01310-100', '33334444', '(11)', '', '4711', '', '', 'Ana')"),
                    QStringLiteral("insert into EMPRESAS values ('N2', '11222333000181', '', '', '', 'Empresa', '', '', "
                                   "'', '', '', '', '', '33334444', '11', '33335555', '', '', '', '')")});
    // The options must be stored before the module runs, as they are its way to the temporary
    // file; source has to live until the import has ended.
    Store(QStringLiteral("NETSPEED_PATH_IB"), source.Path());
    Store(QStringLiteral("NETSPEED_USER_IB"), QStringLiteral("SYSDBA"));
    Store(QStringLiteral("NETSPEED_PASS_IB"), QStringLiteral("masterkey"));
    TdmImportacaoNetSpeed *module = TClsDataModule::Create<TdmImportacaoNetSpeed>(nullptr);
    module->ImportaClientes();
    module->Free();
    // The expected texts show the conversions of N1: "sp" becomes SP, "Ana" becomes ANA, "(11)"
    // keeps its digits, and the empty fax is read back as a null, not as an empty text.
    const auto s = [](const char *t) { return QVariant(QString::fromUtf8(t)); };
    const QVariant null;
    // a formatted CPF is longer than 11 characters: a company, its digits filled to 11 only
    EXPECT_EQ(Rows(QStringLiteral("select TIPOPESSOA, CNPJ_CPF, CI, UF, CEP, TEL_DDD, FAX, CAE, RESP from CLIENTE where "
                                  "CODIGO = 'N1'")).value(0),
              (QVariantList{2, s("12345678909"), null, s("SP"), s("01310-100"), s("11"), null, s("4711"), s("ANA")}));
    // EMPRESAS has one area code, DDD_EMP, for both numbers: N2's 11 is expected in FAX_DDD beside
    // its fax.
    EXPECT_EQ(Rows(QStringLiteral("select TIPOPESSOA, CNPJ_CPF, FAX, FAX_DDD from CLIENTE where CODIGO = 'N2'")).value(0),
              (QVariantList{2, s("11222333000181"), s("33335555"), s("11")}));
}

TEST_F(NetSpeedImporter, MovementFromTheCompanysTaxFile)
{
    QTemporaryDir root;
    // The importer finds the file under root/N1/ESCRITA, so the first folder must equal the
    // client's CODIGO; mkpath makes both levels.
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("N1/ESCRITA")));
    using test::DbfField;
    const auto row = [](QList<QByteArray> v) { return test::DbfRow{v}; };
    // the keys as texts, or as numbers ("1" where the text is "01")
    const auto write = [&](char type) {
        const QList<DbfField> fields{{"MESBASE", type, 6},     {"NUM_IMP", type, 2},      {"IMP_LIQ", 'N', 15, 2},
                                     {"BASE_CAL", 'N', 15, 2}, {"RETENCAO", 'N', 15, 2}, {"VENCTO", 'D', 8}};
        // For a numeric column "01" becomes 1 and is padded to " 1", which fills the field's two
        // places; for a text column it stays "01". MESBASE needs no such step, as 202406 fills its
        // six places either way.
        const auto key = [type](const char *n) {
            return type == 'N' ? QByteArray::number(QByteArray(n).toInt()).rightJustified(2) : QByteArray(n);
        };
        // The June rows 01, 06 and 09 end as taxes 11, 4 and 6. The row 07 is of May, which leaves
        // COFINS without a value for June.
        return test::WriteBytes(root.filePath(QStringLiteral("N1/ESCRITA/impostos.dbf")),
                                test::BuildDbf(0x03, 0x03, fields,
                                               {row({"202406", key("01"), "321.00", "0", "0", "20240720"}),
                                                row({"202406", key("06"), "150.00", "9000.00", "5.00", "20240725"}),
                                                row({"202406", key("09"), "2500.00", "100.00", "0", "20240731"}),
                                                row({"202405", key("07"), "99.00", "0", "0", "20240625"})}));
    };
    Store(QStringLiteral("NETSPEED_PATH"), root.path());
    Exec(QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME, CNPJ_CPF, UF, CIDADE, UTILIZA_QUOTA, IMPORTAR_DADOS) "
                        "values (831, 'N1', 'NET', '11222333000181', 'SP', 'SANTOS', '1', '1')"));
    for (int tax : {4, 5, 6, 11})
        Exec(QStringLiteral("insert into CLIENTE_IMPOSTO (CLIENTEID, IMPOSTOID) values (831, %1)").arg(tax));
    for (const char type : {'C', 'N'}) {
        SCOPED_TRACE(type);
        ASSERT_TRUE(write(type));
        // Without this the second pass could succeed on the rows that the first one wrote.
        Exec(QStringLiteral("delete from IMPOSTO_DISPONIVEL where CLIENTEID = 831"));
        TInfoImportMov info;
        info.Ano = 2024;
        info.Mes = 6;
        QPlainTextEdit log;
        TdmImportacaoNetSpeed *module = TClsDataModule::Create<TdmImportacaoNetSpeed>(nullptr);
        module->ImportaMovimento(info, &log);
        module->Free();
        const QString text = log.toPlainText();
        // A tax without a value gives an error line and does not stop the run: the other three
        // taxes are still expected in the table below.
        EXPECT_TRUE(text.contains(QStringLiteral("[ERRO]COFINS=>Não existe valores do imposto nessa data.")))
            << text.toStdString();
        // The interest of the second quota is 1% of it: 1250.00 * 0.01 = 12.50. Ordering by QUOTA
        // fixes which of the two IRPJ rows comes first.
        const auto s = [](const char *t) { return QVariant(QString::fromUtf8(t)); };
        // IRPJ of 2500.00 in two quotas of 1250.00, the second with 12.50 of interest
        EXPECT_EQ(Rows(QStringLiteral("select IMPOSTOID, VALOR, trim(coalesce(QUOTA, '')), coalesce(VALOR_JUROS, 0), "
                                      "coalesce(BASE_CALCULO, 0), coalesce(RETIDO_FONTE, 0) from IMPOSTO_DISPONIVEL where "
                                      "CLIENTEID = 831 order by IMPOSTOID, QUOTA")),
                  (QList<QVariantList>{{4, 150.0, s(""), 0.0, 9000.0, 5.0},
                                       {6, 1250.0, s("1"), 0.0, 100.0, 0.0},
                                       {6, 1250.0, s("2"), 12.5, 100.0, 0.0},
                                       {11, 321.0, s(""), 0.0, 0.0, 0.0}}));
    }
}

} // namespace
} // namespace tarvix
