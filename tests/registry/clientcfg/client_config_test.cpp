// A client's configuration: the window's rules, the documents' JSON, and the configuration and
// work places saved and read back over a real office database.

#include <gtest/gtest.h>

#include "framework/data/orv_ib_transaction.h"
#include "framework/data/transaction_params.h"
#include "platform/core/exceptions.h"
#include "registry/clientcfg/client_config.h"
#include "registry/support/registry_modules_fixture.h"

namespace tarvix::test {
namespace {

// The tag is stripped from the messages so that the expected texts below hold only the part that
// differs.
const QString kTag = QStringLiteral("< CONFIGURAÇÃO CLIENTE > - ");

// Keeps the order of the messages, so comparisons check their sequence as well. Each text is
// copied first because remove() changes the string it is called on.
QStringList Texts(const QList<TConfigMessage> &messages)
{
    QStringList texts;
    for (const TConfigMessage &m : messages)
        texts << QString(m.Text).remove(kTag);
    return texts;
}

TEST(ClientConfigRules, PayrollEventDaysAndGroups)
{
    const auto cae = [](int code) { return code == 10; };
    const auto iss = [](int code) { return code == 20; };
    // Start month and days are checked only when utiliza is "S". An absent day yields two
    // messages, one for being missing and one for its range, whereas 42 and 32 yield only the
    // range message. Limit 15 with notification 20 breaks only the rule that notification must not
    // come after the limit; 35 with 20 passes.
    struct Case {
        const char *dir; QVariant grupoCae, grupoSt, grupoIss; const char *utiliza; QDate inicio;
        QVariant limite, notifica; QStringList expected;
    } cases[] = {
        {"1", 10, 10, 20, "S", {2024, 3, 1}, 35, 20, {}},
        {"1", 11, 12, 21, "N", {}, {}, {}, {"Grupo CAE ICMS inválido!", "Grupo CAE ICMS ST inválido!", "Grupo ISS inválido!"}},
        {"3", 11, 12, 21, "N", {}, {}, {}, {}}, // groups do not apply
        {"8", QVariant(), QVariant(), QVariant(), "S", {2024, 3, 1}, 15, 20,
         {"O dia de notificação não pode ser maior que o dia de prazo limite de apontamento.!"}},
        {"2", QVariant(), QVariant(), QVariant(), "S", {}, QVariant(), QVariant(),
         {"Falta informar o ínicio do apontamento.!", "Falta informar o dia limite para o apontamento.!",
          "Informar dias válidos entre 1 e 41 no campo de limite.!",
          "Falta informar o dia inicial para notificação do apontamento.!",
          "Informar dias válidos entre 1 e 31 no campo de notificação.!"}},
        {"2", QVariant(), QVariant(), QVariant(), "S", {2024, 1, 1}, 42, 32,
         {"Informar dias válidos entre 1 e 41 no campo de limite.!",
          "Informar dias válidos entre 1 e 31 no campo de notificação.!"}},
    };
    for (const Case &c : cases) {
        // Names the failing case by its expected messages, since all cases share the same
        // assertion.
        SCOPED_TRACE(c.expected.join('|').toStdString());
        TClientConfig config;
        config.CODIGO_GRUPO_CAE = c.grupoCae;
        config.CODIGO_GRUPO_ICMS_ST = c.grupoSt;
        config.CODIGO_GRUPO_ISS = c.grupoIss;
        config.APONTAMENTO_UTILIZA = c.utiliza;
        config.APONTAMENTO_INICIO = c.inicio;
        config.APONTAMENTO_DIA_LIMITE = c.limite;
        config.APONTAMENTO_DIA_NOTIFICACAO = c.notifica;
        EXPECT_EQ(Texts(ValidarConfiguracao(config, c.dir, cae, iss)), c.expected);
    }
}

TEST(ClientConfigRules, ConsolidationOnlyForHeadOffice)
{
    // Digits 9 to 12 of a CNPJ number the establishment: 12345678 0001 95 is the head office and
    // 12345678 0002 76 a branch. The person type must be 2 as well.
    EXPECT_TRUE(ConsolidacaoPermitida(2, "12345678000195"));
    EXPECT_FALSE(ConsolidacaoPermitida(2, "12345678000276")); // branch 0002
    EXPECT_FALSE(ConsolidacaoPermitida(1, "12345678000195")); // a person
    EXPECT_FALSE(ConsolidacaoPermitida(2, ""));
}

TEST(ClientConfigRules, DocumentsJson)
{
    const QList<TDocumentoReconhecimento> docs{{2, "12.345.678/0001-95"}, {6, "123"}};
    // Starts as false so that the check after the round trip proves the function set it.
    bool valid = false;
    EXPECT_EQ(DocumentosFromJson(DocumentosToJson(docs), &valid), docs);
    EXPECT_TRUE(valid);
    // simplified() folds the line breaks of the JSON output into single spaces, so the check does
    // not depend on its layout.
    EXPECT_EQ(DocumentosToJson({}).simplified(), "[ ]");
    // Blank text counts as a valid empty list, unlike the inputs below, which also give an empty
    // list but clear the flag.
    EXPECT_TRUE(DocumentosFromJson("  ", &valid).isEmpty());
    EXPECT_TRUE(valid);
    // A well-formed object is refused just like a cut array or plain text, because the top level
    // must be an array.
    for (const char *bad : {"{\"TIPO_DOC\": 1}", "[{\"TIPO_DOC\": 1,", "texto"}) {
        EXPECT_TRUE(DocumentosFromJson(bad, &valid).isEmpty()) << bad;
        EXPECT_FALSE(valid) << bad;
    }
    EXPECT_EQ(TipoDocumentoNome(6), "NIT/PIS/PASEP");
    // An unknown document type gives an empty name, not an error.
    EXPECT_EQ(TipoDocumentoNome(7), "");
}

TEST(ClientConfigRules, PlaceMessagesAllAtOnce)
{
    const QList<TLocal> places{{1, "5", "MATRIZ", "N"}};
    // Code 5 is already taken and a name of only spaces counts as missing. Both problems are
    // reported in one call, the code first.
    const QList<TConfigMessage> all = ValidarLocal(places, "5", " ");
    EXPECT_EQ(Texts(all), (QStringList{"Código já existente.", "Informe um local."}));
    EXPECT_EQ(Texts(ValidarLocal(places, "0", "")), (QStringList{"Digite um código válido.", "Informe um local."}));
    // Eleven digits are too many for a code, even though all of them are numeric.
    EXPECT_EQ(Texts(ValidarLocal(places, "12345678901", "X")), QStringList{"Digite um código válido."});
    EXPECT_TRUE(ValidarLocal(places, "6", "FILIAL").isEmpty());
}

// Gives each test two clients and its own read-committed transaction. Client 12 has a branch CNPJ
// (0002) and client 13 a head office CNPJ (0001), which decides whether consolidation may be kept.
class ClientConfigTest : public RegistryModulesTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first, since the inserts and the transaction's database depend on
        // it.
        RegistryModulesTest::SetUp();
        Exec(QStringList{
            "insert into GRUPO_CAE (ID, CODIGO_GRUPO_CAE, DESCRICAO) values (1, 10, 'CAE 10')",
            "insert into GRUPO_ISS (ID, CODIGO_GRUPO_ISS, DESCRICAO) values (1, 20, 'ISS 20')",
            "insert into CLIENTE (ID, CODIGO, NOME, TIPOPESSOA, CNPJ_CPF) values (12, '00000012', 'PADARIA', 2, '12345678000276')",
            "insert into CLIENTE (ID, CODIGO, NOME, TIPOPESSOA, CNPJ_CPF) values (13, '00000013', 'MATRIZ', 2, '12345678000195')",
        });
        tr_.SetDefaultDatabase(module_->dbMain());
        tr_.SetParams(ReadCommittedParams());
    }
    void TearDown() override
    {
        // A test that stops halfway may leave the transaction open; it has to end before the base
        // fixture is torn down.
        if (tr_.InTransaction())
            tr_.Rollback();
        RegistryModulesTest::TearDown();
    }
    TOrvIBTransaction tr_;
};

TEST_F(ClientConfigTest, SavedAndReadBack)
{
    TClientConfig c = ReadClientConfig(&tr_, 13);
    EXPECT_EQ(c.NOME, "MATRIZ");
    c.IMPORTAR_DADOS = "1";
    c.CAE = "4721102";
    c.CI = "123";
    c.CODIGO_GRUPO_CAE = 10;
    c.CODIGO_GRUPO_ICMS_ST = 10;
    c.CODIGO_GRUPO_ISS = 20;
    c.UTILIZA_QUOTA = "1";
    // This flag survives saving because client 13 is a head office.
    c.CONSOLIDAR_MAT_FIL = "S";
    c.INSTITUICAO_FINANCEIRA = "N";
    c.APONTAMENTO_UTILIZA = "S";
    // Only month and year matter: the 17th is saved as 2024-03-01, as both the column and the
    // object read back must show.
    c.APONTAMENTO_INICIO = QDate(2024, 3, 17); // typed 03/2024
    c.APONTAMENTO_DIA_LIMITE = 35;
    c.APONTAMENTO_DIA_NOTIFICACAO = 20;
    c.Documentos = {{2, "12345678000195"}, {3, "CEI-1"}};
    SaveClientConfig(&tr_, c);
    tr_.Commit();

    // Compares the columns themselves, so that a mistake made alike in saving and reading cannot
    // cancel out.
    EXPECT_EQ(Rows("select IMPORTAR_DADOS, CAE, CI, CODIGO_GRUPO_CAE, CODIGO_GRUPO_ICMS_ST, CODIGO_GRUPO_ISS, "
                   "UTILIZA_QUOTA, CONSOLIDAR_MAT_FIL, APONTAMENTO_INICIO, APONTAMENTO_DIA_LIMITE, "
                   "APONTAMENTO_DIA_NOTIFICACAO from CLIENTE where ID = 13"),
              (QList<QVariantList>{{"1", "4721102", "123", 10, 10, 20, "1", "S", QDate(2024, 3, 1), 35, 20}}));
    const TClientConfig back = ReadClientConfig(&tr_, 13);
    EXPECT_EQ(back.Documentos, c.Documentos);
    EXPECT_EQ(back.APONTAMENTO_INICIO, QDate(2024, 3, 1));
    EXPECT_TRUE(back.DocumentosIlegiveis.isEmpty());

    // A branch never keeps the consolidation flag; a missing client is told in words.
    TClientConfig branch = ReadClientConfig(&tr_, 12);
    branch.CONSOLIDAR_MAT_FIL = "S";
    SaveClientConfig(&tr_, branch);
    tr_.Commit();
    EXPECT_EQ(Scalar("select CONSOLIDAR_MAT_FIL from CLIENTE where ID = 12").toString(), "N");
    // No client has ID 99, so saving must raise instead of quietly updating nothing.
    branch.ID = 99;
    EXPECT_ANY_THROW(SaveClientConfig(&tr_, branch));
}

TEST_F(ClientConfigTest, UnreadableDocumentsAreNotWrittenOver)
{
    // Valid JSON, but an object where a list is expected, so it cannot be read as documents.
    Exec("update CLIENTE set DOC_RECONHECIMENTO = '{\"TIPO_DOC\": 2}' where ID = 12");
    TClientConfig c = ReadClientConfig(&tr_, 12);
    EXPECT_TRUE(c.Documentos.isEmpty());
    c.CAE = "1";
    // With the document list still empty, the save must leave the unreadable text in place
    // although another field changed.
    SaveClientConfig(&tr_, c);
    tr_.Commit();
    EXPECT_EQ(Scalar("select DOC_RECONHECIMENTO from CLIENTE where ID = 12").toString(), "{\"TIPO_DOC\": 2}");
    // Once documents have been entered, they replace the unreadable text.
    c.Documentos = {{1, "11144477735"}};
    SaveClientConfig(&tr_, c);
    tr_.Commit();
    EXPECT_EQ(ReadClientConfig(&tr_, 12).Documentos, c.Documentos);
}

TEST_F(ClientConfigTest, PlacesFollowTheClientsTransaction)
{
    const QString screen = "Cadastro de Configurações Clientes", form = "frmCadConfiguracaoCliente";
    const int id = AdicionaLocal(&tr_, 12, "7", "OBRA CENTRO", screen, form);
    tr_.Commit();
    // The code is taken and the name is empty. The single place read next shows that the refused
    // call added nothing.
    EXPECT_THROW(AdicionaLocal(&tr_, 12, "7", "", screen, form), Exception);
    const QList<TLocal> places = ReadLocais(&tr_, 12);
    ASSERT_EQ(places.size(), 1);
    EXPECT_EQ(places[0].ID, id);
    // places[0] is a copy read before this change; it is used again further down, when its row no
    // longer exists.
    DesativaLocal(&tr_, 12, places[0], true, screen, form);
    tr_.Commit();
    EXPECT_EQ(Scalar("select DESATIVADO from LOCAL where CLIENTEID = 12").toString(), "S");

    // Cancelling the client's edit discards a place added during it, with its log row.
    AdicionaLocal(&tr_, 12, "8", "OBRA NORTE", screen, form);
    tr_.Rollback();
    // Only place 7 remains, so AdicionaLocal had left its insert to the caller's transaction.
    EXPECT_EQ(Scalar("select count(*) from LOCAL where CLIENTEID = 12").toInt(), 1);

    ExcluiLocal(&tr_, 12, {id, "7", "OBRA CENTRO", "S"}, screen, form);
    tr_.Commit();
    EXPECT_EQ(Scalar("select count(*) from LOCAL").toInt(), 0);
    // Reactivating the place another workstation deleted meanwhile changes nothing and logs nothing.
    DesativaLocal(&tr_, 12, places[0], false, screen, form);
    tr_.Commit();
    // The log has no entry for OBRA NORTE, whose row went with the rollback, nor for the
    // reactivation that found no place to change.
    EXPECT_EQ(LogTexts(form), (QStringList{"Local: 7-OBRA CENTRO adicionado.", "Local: 7-OBRA CENTRO desativado.",
                                           "Local: 7-OBRA CENTRO excluído."}));
}

} // namespace
} // namespace tarvix::test
