// The Contmatic client import over a fixture register: new and updated clients, the document,
// phone, address and e-mail rules, a second run that changes nothing, and a refused row.

#include <gtest/gtest.h>

#include "contmatic_fixture.h"
#include "importers/contmatic/dm_importacao.h"
#include "importers/core/btrieve/btrieve_fixture_engine.h"
#include "platform/core/exceptions.h"
#include "tests/registry/support/registry_modules_fixture.h"

namespace tarvix {
namespace {

using test::Fields;

// Stands in for the listener the import talks to and keeps each reported client as "code=name" in
// call order, so a test can compare names and sequence in one check. Cancelado answers false,
// which lets every run go to its end or to an exception.
class RecordingMonitor : public TImportacaoMonitor {
public:
    void Progresso(int, int, const QString &) override {}
    bool Cancelado() override { return false; }
    void ClienteImportado(const QString &codigo, const QString &nome) override { reported << codigo + QLatin1Char('=') + nome; }
    void ClientesDescartados() override { discarded = true; }
    QStringList reported;
    // Nothing sets this back to false, so once true it stays true for the rest of the test.
    bool discarded = false;
};

// Both tests start from the same three source clients and one stored client. The engine and the
// monitor are installed as pointers to members of this fixture, so they have to be taken out again
// before the fixture is destroyed.
class ContmaticClients : public test::RegistryModulesTest {
protected:
    void SetUp() override
    {
        test::RegistryModulesTest::SetUp();
        InstallBtrieveRequester(&engine_);
        SetImportacaoMonitor(&monitor_);
        const QString geral = dir_.Path() + QStringLiteral("/Phoenix/geral");
        Store(QStringLiteral("DIR_EXEC"), dir_.Path() + QStringLiteral("/Phoenix"));
        Store(QStringLiteral("TIPO_LOG_CONT"), QStringLiteral("T"));
        Store(QStringLiteral("DATA_ENC_CONT"), QStringLiteral("T"));
        // Each row covers a different case. ALFA is complete, with punctuation in its numbers and
        // a 14-digit Cgc beside a Cpf. BETA has a 13-digit Cgc, a Cpf, a phone starting with 0 and
        // an impossible date. GAMA has a three-digit Cgc, no Cpf and a phone without area code.
        test::WriteContmatic(
            geral, QStringLiteral("CADGW"),
            {Fields({{"cadastroID", 1}, {"Apelido", "alfa"}, {"RazaoSocial", "Alfa Comércio Ltda"},
                     {"Cgc", "11.222.333/0001-81"}, {"Cpf", "123.456.789-09"}, {"FoneResp", "(11) 3456-7890"},
                     {"N4Extra", "33"}, {"Endereco", "das Flores"}, {"NoCasa", "10"}, {"Cidade", "São Paulo"},
                     {"UF", "sp"}, {"NumContFgts", "31/12/2012"}, {"NomeResp", "Ana"}}),
             Fields({{"cadastroID", 2}, {"Apelido", "BETA"}, {"RazaoSocial", "Beta"}, {"Cgc", "1122233300018"},
                     {"Cpf", "12345678909"}, {"FoneResp", "01198765432"}, {"N4Extra", "99"}, {"Endereco", "X"},
                     {"NumContFgts", "99/99/9999"}}),
             Fields({{"cadastroID", 3}, {"Apelido", "GAMA"}, {"RazaoSocial", "Gama"}, {"Cgc", "123"},
                     {"FoneResp", "3456-7890"}})});
        // These rows belong to a client through Apelido. The EMAIL row of ALFA splits one address
        // over X1 and X2, with a blank after "contato@" that must vanish when the halves are
        // joined. BETA has an EMAIL row but no ACC row, which is the case where the stored address
        // survives.
        test::WriteContmatic(
            geral, QStringLiteral("CADGWSLD"),
            {Fields({{"Apelido", "alfa"}, {"XavecadgwSld", "AC119010101###"}, {"X2", "alfa fantasia"}}),
             Fields({{"Apelido", "alfa"}, {"XavecadgwSld", "EMAIL19010101#"}, {"X1", "contato@ "}, {"X2", "alfa.com.br"}}),
             Fields({{"Apelido", "alfa"}, {"XavecadgwSld", "ACC19010101###"}, {"X3Extra", "fin@alfa.com.br"},
                     {"X4Extra", "www.alfa.com.br"}, {"X5Extra", "1234567"}}),
             Fields({{"Apelido", "BETA"}, {"XavecadgwSld", "EMAIL19010101#"}, {"X1", "novo@beta"}})});
        // BETA is already stored, so the import has to update it rather than insert it. The old
        // e-mail, page and RG differ from anything in the source rows, which lets the test tell a
        // kept value from a replaced or cleared one.
        Exec(QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME, EMAIL, PAGINA, RG_RESP, TIPOPESSOA) values "
                            "(901, 'BETA', 'BETA ANTIGA', 'old@beta', 'www.beta.old', '999', 2)"));
    }
    // Runs in the reverse order of SetUp: the monitor and the engine go first, while the base
    // fixture they were installed on top of still stands.
    void TearDown() override
    {
        SetImportacaoMonitor(nullptr);
        InstallBtrieveRequester(nullptr);
        test::RegistryModulesTest::TearDown();
    }
    // Creates a new module for each call, so a second run in the same test shares only the
    // database, the files and the monitor with the first. An exception from the import passes
    // through to the caller.
    bool Import()
    {
        std::unique_ptr<TdmImportacao> importer(TClsDataModule::Create<TdmImportacao>(nullptr));
        importer->ImportaClientes();
        return importer->Importou;
    }
    // The tests read the result by position, from 0 for NOME to 13 for IMPORTAR_DADOS, so a new
    // column belongs at the end of the select. The code goes into the SQL text unescaped and must
    // not contain a quote.
    QVariantList Client(const QString &code)
    {
        const QList<QVariantList> rows = Rows(
            QStringLiteral("select NOME, FANTASIA, TIPOPESSOA, CNPJ_CPF, TEL_DDD, TEL, ENDERECO, EMAIL, PAGINA, RG_RESP, "
                           "DESATIVACAO_DATA, UF, CIDADE, IMPORTAR_DADOS from CLIENTE where CODIGO = '%1'")
                .arg(code));
        // For an unknown code value(0) gives an empty list instead of failing, so a caller should
        // check for that before indexing.
        return rows.value(0);
    }

    btrieve::FixtureEngine engine_;
    RecordingMonitor monitor_;
};

TEST_F(ContmaticClients, NewAndUpdatedClientsFollowTheRegisterRules)
{
    ASSERT_TRUE(Import());
    // The order is that of the source rows, with code and name already in upper case, accented
    // letters included.
    EXPECT_EQ(monitor_.reported, (QStringList{QStringLiteral("ALFA=ALFA COMÉRCIO LTDA"), QStringLiteral("BETA=BETA"),
                                             QStringLiteral("GAMA=GAMA")}));
    const QVariantList alfa = Client(QStringLiteral("ALFA"));
    ASSERT_FALSE(alfa.isEmpty());
    EXPECT_EQ(alfa[1].toString(), QStringLiteral("ALFA FANTASIA"));
    // ALFA carries a Cpf as well, but its 14-digit Cgc decides: the type is 2 and the Cgc is
    // stored as digits only.
    EXPECT_EQ(alfa[2].toInt(), 2);
    EXPECT_EQ(alfa[3].toString(), QStringLiteral("11222333000181"));
    // "(11) 3456-7890" is divided into area code 11 and number 34567890. The area code is trimmed
    // before comparing, so padding blanks in the column do not matter.
    EXPECT_EQ(alfa[4].toString().trimmed(), QStringLiteral("11"));
    EXPECT_EQ(alfa[5].toString(), QStringLiteral("34567890"));
    // The street type in front comes from the row, not from Endereco: with N4Extra "33" the text
    // "das Flores" becomes RUA DAS FLORES, while BETA with "99" gets OUTRO. The house number is
    // not part of this column.
    EXPECT_EQ(alfa[6].toString(), QStringLiteral("RUA DAS FLORES"));
    // The address from the ACC row comes first and the rejoined one from the EMAIL row second,
    // separated by a semicolon, although the EMAIL row stands earlier in the file.
    EXPECT_EQ(alfa[7].toString(), QStringLiteral("fin@alfa.com.br;contato@alfa.com.br"));
    EXPECT_EQ(alfa[8].toString(), QStringLiteral("www.alfa.com.br"));
    EXPECT_EQ(alfa[9].toString(), QStringLiteral("1234567"));
    // The date arrives as day/month/year text in NumContFgts. The same field of BETA holds
    // 99/99/9999, which is no date and has to end up as null.
    EXPECT_EQ(alfa[10].toDate(), QDate(2012, 12, 31));
    EXPECT_EQ(alfa[11].toString(), QStringLiteral("SP"));
    EXPECT_EQ(alfa[12].toString(), QStringLiteral("SÃO PAULO"));
    EXPECT_TRUE(alfa[13].isNull()) << "a new client is not released by the import";

    // 13 digits with a CPF: a natural person; 11 digits from 0: the trunk zero is dropped;
    // no "ACC" record: the e-mail found is dropped, the stored one and the page stay, RG goes
    const QVariantList beta = Client(QStringLiteral("BETA"));
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from CLIENTE where CODIGO = 'BETA'")).toInt(), 1);
    EXPECT_EQ(beta[0].toString(), QStringLiteral("BETA"));
    EXPECT_EQ(beta[2].toInt(), 1);
    EXPECT_EQ(beta[3].toString(), QStringLiteral("12345678909"));
    EXPECT_EQ(beta[4].toString().trimmed(), QStringLiteral("11"));
    // "01198765432" loses its leading 0 and leaves 1198765432, so 11 is the area code and 98765432
    // the number.
    EXPECT_EQ(beta[5].toString(), QStringLiteral("98765432"));
    EXPECT_EQ(beta[6].toString(), QStringLiteral("OUTRO X"));
    EXPECT_EQ(beta[7].toString(), QStringLiteral("old@beta"));
    EXPECT_EQ(beta[8].toString(), QStringLiteral("www.beta.old"));
    EXPECT_TRUE(beta[9].toString().isEmpty());
    EXPECT_TRUE(beta[10].isNull());

    const QVariantList gama = Client(QStringLiteral("GAMA"));
    // Without a Cpf, even a Cgc of three digits leaves the client at type 2, and the digits are
    // stored as they came.
    EXPECT_EQ(gama[2].toInt(), 2);
    EXPECT_EQ(gama[3].toString(), QStringLiteral("123"));
    EXPECT_TRUE(gama[4].toString().trimmed().isEmpty());
    EXPECT_EQ(gama[5].toString(), QStringLiteral("34567890"));

    const QStringList audit = LogTexts(QStringLiteral("frmCadCliente"));
    // One audit entry is written per client in import order, so entry 0 is the insert of ALFA and
    // entry 1 the change of BETA.
    ASSERT_EQ(audit.size(), 3);
    EXPECT_EQ(audit[0], QStringLiteral("Registro Inserido.(importação)."));
    EXPECT_TRUE(audit[1].startsWith(QStringLiteral("Modificado:(importação)|"))) << audit[1].toStdString();

    // a second run writes the same rows: nothing changes, nothing is reported, it still succeeds
    const QList<QVariantList> before = Rows(QStringLiteral("select * from CLIENTE order by ID"));
    // The monitor outlives the first run and only appends, so its list must be emptied before the
    // second.
    monitor_.reported.clear();
    EXPECT_TRUE(Import());
    EXPECT_TRUE(monitor_.reported.isEmpty());
    EXPECT_EQ(Rows(QStringLiteral("select * from CLIENTE order by ID")), before);
    // The audit log still grows from 3 to 6 entries: the second run logs each client even though
    // no column changed.
    EXPECT_EQ(LogTexts(QStringLiteral("frmCadCliente")).size(), 6);
}

// GAMA is the last source row, so ALFA has been inserted and BETA updated by the time the trigger
// refuses. Only a rollback of the whole run can then give the state checked below.
TEST_F(ContmaticClients, ARefusedRowRollsTheWholeRegisterBack)
{
    Exec(QStringLiteral("create exception E_TESTE_RECUSA 'recusado'"));
    Exec(QStringLiteral("create trigger TG_TESTE_RECUSA for CLIENTE before insert as begin "
                        "if (new.CODIGO = 'GAMA') then exception E_TESTE_RECUSA; end"));
    // The module is created here instead of through Import(), because Importou has to be read
    // after the exception.
    std::unique_ptr<TdmImportacao> importer(TClsDataModule::Create<TdmImportacao>(nullptr));
    EXPECT_THROW(importer->ImportaClientes(), Exception);
    EXPECT_FALSE(importer->Importou);
    EXPECT_TRUE(monitor_.discarded);
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from CLIENTE where CODIGO = 'ALFA'")).toInt(), 0);
    EXPECT_EQ(Client(QStringLiteral("BETA"))[0].toString(), QStringLiteral("BETA ANTIGA"));
    // The audit entries of the earlier rows disappear together with their data.
    EXPECT_TRUE(LogTexts(QStringLiteral("frmCadCliente")).isEmpty());
}

} // namespace
} // namespace tarvix
