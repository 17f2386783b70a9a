// The Dexion importer over an embedded Firebird file standing in for Dexion's database.

#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include "importers/dexion/dexion_importer.h"
#include "support/fb_temp_database.h"
#include "tests/registry/support/registry_modules_fixture.h"

namespace tarvix {
namespace {

// Each test gets the application's own database from the base fixture and a new, empty Dexion
// database beside it. The tests fill the Dexion side through `dexion_`, run the module and read
// the outcome from the application's side with Rows.
class DexionImporter : public test::RegistryModulesTest {
protected:
    void SetUp() override
    {
        // Goes first because Store and the other helpers used below come from the base fixture.
        test::RegistryModulesTest::SetUp();
        dexion_ = std::make_unique<test::TempDatabase>(QStringLiteral("DEXION.FDB"));
        // The tests insert rows without naming columns, so the order of the columns here is the
        // order of their values. A column added or moved means changing those inserts as well.
        QStringList ddl{
            QStringLiteral("create table EMPRESAS (EMPRESA varchar(8), NOME varchar(50), NOME_FANTASIA varchar(50), "
                           "CPF_CNPJ varchar(20), INSCRICAO_ESTADUAL varchar(20), INSCRICAO_MUNICIPAL varchar(20), CEI "
                           "varchar(20), CNAE varchar(20), ENDERECO varchar(40), NUMERO varchar(10), COMPLEMENTO "
                           "varchar(30), BAIRRO varchar(40), CIDADE varchar(40), UF varchar(2), CEP varchar(10), E_MAIL "
                           "varchar(50), SITE varchar(50), TELEFONE1 varchar(20), FAX varchar(20))"),
            QStringLiteral("create table EMPRESAS_DAR (EMPRESA varchar(8), NOME_IMPOSTO varchar(10), PERIODO_APURACAO "
                           "date, VENCIMENTO date, VALOR numeric(15,2))"),
            QStringLiteral("create table EMPRESAS_GPS (EMPRESA varchar(8), COMPETENCIA date, GPS_NORMAL char(1), "
                           "CODIGO_PAGAMENTO varchar(6), VALOR_INSS numeric(15,2), VALOR_OUTRAS_ENTIDADES "
                           "numeric(15,2), VENCIMENTO date)"),
            QStringLiteral("create table P_TRABALHADORES_FOLHAS (EMPRESA varchar(8), COMPETENCIA date, IRRF_VALOR "
                           "numeric(15,2), IRRF_VALOR_13 numeric(15,2), IRRF_VALOR_FERIAS numeric(15,2))")};
        // Each of these taxes has a table of its own with the same three columns; just the end of
        // the name differs.
        for (const char *tax : {"PIS", "COFINS", "CSLL", "IRPJ", "IPI"})
            ddl << QStringLiteral("create table F_APURACAO_%1 (EMPRESA varchar(8), MES date, IMPOSTO_RECOLHER "
                                  "numeric(15,2))")
                       .arg(QLatin1String(tax));
        dexion_->Execute(ddl);
        // The tests pass no path or login to the module, so it has to find this database through
        // the stored settings. They must be in place before it connects.
        Store(QStringLiteral("DEXION_PATH"), dexion_->Path());
        Store(QStringLiteral("DEXION_USER"), QStringLiteral("SYSDBA"));
        Store(QStringLiteral("DEXION_PASS"), QStringLiteral("masterkey"));
    }
    std::unique_ptr<test::TempDatabase> dexion_;
};

TEST_F(DexionImporter, ClientImportMapsEveryCompany)
{
    // The first company fills nearly all the columns. The second has a three-digit document, no
    // CEP and a telephone without area code, to show what the import puts in their place. The
    // lower-case codes become D1 and D2 in the client table.
    dexion_->Execute({QStringLiteral("insert into EMPRESAS values ('d1', 'Dexion Ltda', 'Dex', '11.222.333/0001-00', "
                                     "'ie', 'im', 'cei', '4711', 'Rua A', '1', '', 'B', 'Santos', 'sp', '1234567', "
                                     "'x@y.com', 'www.y.com', '01133334444', '1133335555')"),
                      QStringLiteral("insert into EMPRESAS values ('d2', 'Pessoa', '', '123', '', '', '', '', '', '', "
                                     "'', '', '', '', '', '', '', '33334444', '')")});
    // The module is created without an owner, so the test has to free it itself.
    TdmImportacaoDexion *module = TClsDataModule::Create<TdmImportacaoDexion>(nullptr);
    module->ImportaClientes();
    EXPECT_TRUE(module->Importou);
    module->Free();
    const auto s = [](const char *t) { return QVariant(QString::fromUtf8(t)); };
    // 14 digits are a company even with wrong check digits; the CEP filled to 8 digits; a DDD
    // of "01" read as a number
    EXPECT_EQ(Rows(QStringLiteral("select NOME, TIPOPESSOA, CNPJ_CPF, CEP, TEL_DDD, TEL, FAX_DDD, FAX, EMAIL, PAGINA, "
                                  "CAE, CI, UF from CLIENTE where CODIGO = 'D1'"))
                  .value(0),
              (QVariantList{s("DEXION LTDA"), 2, s("11222333000100"), s("01234-567"), s("1"), s("133334444"), s("11"),
                            s("33335555"), s("X@Y.COM"), s("WWW.Y.COM"), s("4711"), s("CEI"), s("SP")}));
    // Three digits are too few for a company, so the type is 1, a person. An empty CEP becomes
    // zeros with the hyphen, and an eight-digit telephone is kept whole with an empty area code.
    EXPECT_EQ(Rows(QStringLiteral("select TIPOPESSOA, CNPJ_CPF, CEP, TEL_DDD, TEL from CLIENTE where CODIGO = 'D2'"))
                  .value(0),
              (QVariantList{1, s("123"), s("00000-000"), s(""), s("33334444")}));
}

TEST_F(DexionImporter, MovementImportReadsEachTaxOfTheMonth)
{
    // The client is tied to the Dexion company by CODIGO. It has quotas switched on, so the IRPJ
    // below stays whole despite that setting.
    Exec({QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME, CNPJ_CPF, UF, CIDADE, UTILIZA_QUOTA, IMPORTAR_DADOS) "
                         "values (811, 'D1', 'DEXION', '11222333000181', 'SP', 'SANTOS', '1', '1')")});
    // The taxes the client is due to receive. In the order of this list they are PIS, IRPJ, ICMS,
    // IPI, GPS and IRRF; IPI gets no source row on purpose.
    for (int tax : {4, 6, 11, 12, 14, 23})
        Exec(QStringLiteral("insert into CLIENTE_IMPOSTO (CLIENTEID, IMPOSTOID) values (811, %1)").arg(tax));
    // The May amount of PIS must be left out. The June rows carry different days, the 30th for the
    // tax tables and the 1st for GPS and payroll, and both have to count as June.
    dexion_->Execute({QStringLiteral("insert into F_APURACAO_PIS values ('D1', '2024-06-30', 150.00)"),
                      QStringLiteral("insert into F_APURACAO_PIS values ('D1', '2024-05-31', 99.00)"),
                      QStringLiteral("insert into F_APURACAO_IRPJ values ('D1', '2024-06-30', 3000.00)"),
                      QStringLiteral("insert into EMPRESAS_DAR values ('D1', 'ICMS', '2024-06-30', '2024-07-20', 321.00)"),
                      QStringLiteral("insert into EMPRESAS_GPS values ('D1', '2024-06-01', '1', '2100', 10.00, 2.50, "
                                     "'2024-07-19')"),
                      QStringLiteral("insert into P_TRABALHADORES_FOLHAS values ('D1', '2024-06-01', 100.00, 0, 1234.56)")});
    TInfoImportMov info;
    info.Ano = 2024;
    info.Mes = 6;
    // The log belongs to the test, so it can still be read after the module is freed.
    QPlainTextEdit log;
    TdmImportacaoDexion *module = TClsDataModule::Create<TdmImportacaoDexion>(nullptr);
    module->ImportaMovimento(info, &log);
    module->Free();
    const QString text = log.toPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("=>Não existe registro para este imposto."))) << text.toStdString(); // IPI
    // A problem told only in the log would otherwise go unseen when the rows happen to match.
    EXPECT_FALSE(text.contains(QStringLiteral("Problema"))) << text.toStdString();
    // IRRF adds up the payroll columns, 100.00 + 0 + 1,234.56 = 1,334.56, and its note leaves out
    // the part that is zero. For GPS the amount of the other entities goes to BASE_CALCULO and is
    // not added to VALOR. IPI has no row at all.
    const auto s = [](const char *t) { return QVariant(QString::fromUtf8(t)); };
    // IRPJ is never split into quotas here
    EXPECT_EQ(Rows(QStringLiteral("select IMPOSTOID, VALOR, trim(coalesce(QUOTA, '')), coalesce(CODIGO_SERVICO, ''), BASE_CALCULO, "
                                  "coalesce(OBS, '') from "
                                  "IMPOSTO_DISPONIVEL where CLIENTEID = 811 order by IMPOSTOID")),
              (QList<QVariantList>{{4, 150.0, s(""), s(""), 0.0, s("")},
                                   {6, 3000.0, s(""), s(""), 0.0, s("")},
                                   {11, 321.0, s(""), s(""), 0.0, s("")},
                                   {14, 10.0, s(""), s("2100"), 2.5, s("")},
                                   {23, 1334.56, s(""), s(""), 0.0,
                                    s(" /IRRF Sal.(06/2024):R$100,00 /IRRF Férias(06/2024):R$1.234,56")}}));
}

} // namespace
} // namespace tarvix
