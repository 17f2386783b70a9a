// The client's portal users: phone and name rules, passwords at rest, the rights tree's
// tri-state ticks, and the save that copies a user into other companies, over a real office
// database.

#include <gtest/gtest.h>

#include "framework/data/orv_ib_transaction.h"
#include "framework/data/transaction_params.h"
#include "registry/clientcfg/frm_cad_usuario_cliente.h"
#include "registry/clientcfg/portal_users.h"
#include "registry/support/registry_modules_fixture.h"

namespace tarvix::test {
namespace {

// Checks the portal user rules first as plain functions, then the rights tree, validation, saving
// and deletion against a seeded database. The fixture supplies three clients, a small two-level
// set of routines and the transaction tr_, which the data functions receive as an argument. A save
// takes a request built by NewUser together with a rights tree loaded through tr_.
// GravaUsuarioCliente leaves the commit to its caller, so the tests commit tr_ before they read
// the tables back.
TEST(PortalUserRules, PhoneNumbers)
{
    // With country 55 a number needs an area code and 8 or 9 digits here, a hyphen not counting:
    // "98765-4321" passes and the seven digits of "8765432" do not. Country 351 passes without an
    // area code, with seven digits but not with six.
    struct Case { const char *pais, *ddd, *tel; bool valid; } cases[] = {
        {"55", "11", "98765-4321", true}, {"55", "11", "987654321", true}, {"55", "11", "8765432", false},
        {"55", "11", "34567890", true},   {"55", "", "987654321", false}, {"351", "", "1234567", true},
        {"351", "", "123456", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TelefoneValido(c.pais, c.ddd, c.tel), c.valid) << c.pais << " " << c.ddd << " " << c.tel;
    EXPECT_TRUE(CodigoPaisValido("55"));
    EXPECT_TRUE(CodigoPaisValido("1"));
    EXPECT_FALSE(CodigoPaisValido(""));
    EXPECT_FALSE(CodigoPaisValido("999"));
    EXPECT_EQ(TelefoneExibido("55", "11", "987654321"), "+55 11987654321");
    // Without a number the country and area code alone display nothing.
    EXPECT_EQ(TelefoneExibido("55", "11", ""), "");
}

TEST(PortalUserRules, PasswordsAtRestAndInTheLog)
{
    const QString stored = PortalPasswordToStored("abc123");
    // The prefix marks an enciphered value; "antiga" below has none and is read back as it stands.
    EXPECT_TRUE(stored.startsWith("RC5:"));
    EXPECT_FALSE(stored.contains("abc123"));
    EXPECT_EQ(PortalPasswordFromStored(stored), "abc123");
    EXPECT_EQ(PortalPasswordFromStored("antiga"), "antiga"); // written before the cipher
    EXPECT_LE(PortalPasswordToStored("0123456789").size(), 128);

    // The values are positional and nearly all strings, so a field added in the middle of
    // TUsuarioCliente would shift them without a compile error.
    TUsuarioCliente before{1, 12, "ana", "velha", "a@x.com", "0", "N", "F", "55", "", "", "55", "", ""};
    TUsuarioCliente after = before;
    after.SENHA = "nova";
    after.EMAIL = "b@x.com";
    const QString text = AlteracoesUsuario(&before, after);
    // Only changed fields are listed, each as name:old>>new. The password shows that it changed,
    // with both values masked.
    EXPECT_EQ(text, "Modificado:|SENHA:****>>****|EMAIL:a@x.com>>b@x.com");
}

TEST(PortalUserRules, WelcomeMailReplies)
{
    // The failed flag outranks the reply: "sucesso" with failed set still gives the failure text,
    // the same as an empty reply.
    struct Case { QByteArray reply; bool failed, success; const char *start; } cases[] = {
        {"ok: sucesso", false, true, "Envio de email \"Boas vindas\" enviado com sucesso."},
        {"erro ao enviar", false, false, "Primeiro efetue a exportação do cadastro para web."},
        {"", false, false, "Não foi possível enviar o email cadastro de senha."},
        {"sucesso", true, false, "Não foi possível enviar o email cadastro de senha."},
    };
    for (const Case &c : cases) {
        const TWelcomeMailOutcome outcome = WelcomeMailOutcome(c.reply, c.failed);
        EXPECT_EQ(outcome.Success, c.success) << c.reply.constData();
        // Only the beginning is compared, so the message may go on after it.
        EXPECT_TRUE(outcome.Text.startsWith(QString::fromUtf8(c.start))) << outcome.Text.toStdString();
    }
}

class PortalUsersTest : public RegistryModulesTest {
protected:
    // Client 12 starts with IMPORTAR_DADOS '0' so that a save can be seen to release it. The
    // existing routines are deleted to make counts exact: Impostos holds Guias and Recibos,
    // Arquivos and Fatura stand alone, and Inativa is switched off. An owner of 0 and a null owner
    // both make a root.
    void SetUp() override
    {
        RegistryModulesTest::SetUp();
        Exec(QStringList{
            "insert into CLIENTE (ID, CODIGO, NOME, IMPORTAR_DADOS) values (12, '00000012', 'PADARIA', '0')",
            "insert into CLIENTE (ID, CODIGO, NOME, IMPORTAR_DADOS) values (13, '00000013', 'OFICINA', '1')",
            "insert into CLIENTE (ID, CODIGO, NOME, IMPORTAR_DADOS) values (14, '00000014', 'MERCADO', '1')",
            "delete from TARVIX_ROTINA",
            "insert into TARVIX_ROTINA (ID, CTRL_INDEX, CTRL_INDEX_OWNER, NOME, ATIVO) values (1, 1, 0, 'Impostos', 1)",
            "insert into TARVIX_ROTINA (ID, CTRL_INDEX, CTRL_INDEX_OWNER, NOME, ATIVO) values (2, 2, null, 'Arquivos', 1)",
            "insert into TARVIX_ROTINA (ID, CTRL_INDEX, CTRL_INDEX_OWNER, NOME, ATIVO) values (4, 4, 0, 'Fatura', 1)",
            "insert into TARVIX_ROTINA (ID, CTRL_INDEX, CTRL_INDEX_OWNER, NOME, ATIVO) values (6, 6, 0, 'Inativa', 0)",
            "insert into TARVIX_ROTINA (ID, CTRL_INDEX, CTRL_INDEX_OWNER, NOME, ATIVO) values (11, 11, 1, 'Guias', 1)",
            "insert into TARVIX_ROTINA (ID, CTRL_INDEX, CTRL_INDEX_OWNER, NOME, ATIVO) values (12, 12, 1, 'Recibos', 1)",
        });
        tr_.SetDefaultDatabase(module_->dbMain());
        // Read committed lets tr_ see rows committed elsewhere after it started, such as those a
        // test adds between two loads of the tree; a snapshot would hide them.
        tr_.SetParams(ReadCommittedParams());
    }
    void TearDown() override
    {
        // Tests that only read may leave tr_ open, so it is ended before the base fixture is torn
        // down.
        if (tr_.InTransaction())
            tr_.Rollback();
        RegistryModulesTest::TearDown();
    }

    // Builds the request for a new user of client 12, with ID 0. The ticks are set on the
    // companies EmpresasDoUsuario lists, so an id outside that list has no effect: {12, 13} ticks
    // two of the three clients. The mixed-case e-mail lets a test see it stored in lower case. For
    // an edit the caller sets the ID and the former login afterwards.
    TSaveUsuario NewUser(const QList<int> &companies, bool mirror)
    {
        TSaveUsuario save;
        save.Usuario = {0, 12, "joao", "s3nh@", "Joao@X.com", "1", "N", "F", "55", "11", "987654321", "55", "", ""};
        for (const TEmpresaUsuario &e : EmpresasDoUsuario(&tr_, "joao", 12)) {
            TEmpresaUsuario item = e;
            item.Marcada = companies.contains(e.ClienteId);
            save.Empresas << item;
        }
        save.Espelhar = mirror;
        save.Tela = "Cadastro de Usuários Clientes";
        save.FormName = "frmCadUsuarioCliente";
        save.AlteracoesLog = AlteracoesUsuario(nullptr, save.Usuario);
        return save;
    }

    // Returns (routine, status) pairs ordered by routine, so lists compare directly. Each
    // company's copy is a user row of its own, hence the search by login and client; the join
    // gives an empty list when that user does not exist.
    QList<QVariantList> RightsOf(const QString &user, int client)
    {
        return Rows(QString("select R.TARVIX_ROTINAID, R.STATUS from TARVIX_USUARIO_ROTINA R join TARVIX_USUARIO U on "
                            "U.ID = R.TARVIX_USUARIOID where U.USUARIO = '%1' and U.CLIENTEID = %2 order by 1")
                        .arg(user)
                        .arg(client));
    }

    TOrvIBTransaction tr_;
};

TEST_F(PortalUsersTest, RightsTreeTriState)
{
    TRightsTree tree = TRightsTree::Load(&tr_, 0, "N");
    ASSERT_EQ(tree.Roots().size(), 3); // the inactive routine is not offered
    // Paths count positions from zero: "0:1" is the second child of the first root. A position
    // past the last child gives a null node.
    EXPECT_EQ(tree.Node("0:1")->Name, "Recibos");
    EXPECT_EQ(tree.Node("0:2"), nullptr);
    EXPECT_TRUE(tree.RightsRows().isEmpty());

    tree.SetChecked("0:0", true);
    // StateOf takes the routine's number, not a path. One of two children ticked makes the parent
    // 2 (partial), both make it 1, and none makes it 0.
    EXPECT_EQ(tree.StateOf(1), 2);
    // Unticked routines yield no row, while a partial parent is written with status 2.
    EXPECT_EQ(tree.RightsRows(), (QList<QPair<int, int>>{{1, 2}, {11, 1}}));
    tree.SetChecked("0:1", true);
    EXPECT_EQ(tree.StateOf(1), 1);
    // Unticking a parent clears its children too, so below only the root Arquivos is left.
    tree.SetChecked("0", false);
    EXPECT_EQ(tree.StateOf(11), 0);
    tree.SetChecked("1", true);
    EXPECT_EQ(tree.RightsRows(), (QList<QPair<int, int>>{{2, 1}}));
    tree.CheckAll(true);
    // Five active routines exist: three roots and two children.
    EXPECT_EQ(tree.RightsRows().size(), 5);

    // Without rights rows TUDO "S" ticks everything; with rows, only what they hold.
    EXPECT_EQ(TRightsTree::Load(&tr_, 0, "S").RightsRows().size(), 5);
    // User 77 has rights rows but no user row, which is enough for the tree since it loads the
    // rights by user id.
    Exec("insert into TARVIX_USUARIO_ROTINA (TARVIX_USUARIOID, TARVIX_ROTINAID, STATUS) values (77, 1, 2)");
    Exec("insert into TARVIX_USUARIO_ROTINA (TARVIX_USUARIOID, TARVIX_ROTINAID, STATUS) values (77, 12, 1)");
    EXPECT_EQ(TRightsTree::Load(&tr_, 77, "N").RightsRows(), (QList<QPair<int, int>>{{1, 2}, {12, 1}}));
}

TEST_F(PortalUsersTest, ValidationTable)
{
    // Belongs to client 13 while the user under test belongs to 12, so the clashes below reach
    // across companies.
    Exec("insert into TARVIX_USUARIO (CLIENTEID, USUARIO, EMAIL, SMS_TEL_1) values (13, 'Maria', 'm@x.com', '911112222')");
    TRightsTree tree = TRightsTree::Load(&tr_, 0, "N");
    tree.CheckAll(true);
    TUsuarioCliente u{0, 12, "joao", "x", "j@x.com", "1", "N", "F", "55", "11", "987654321", "55", "", ""};
    // The database look-ups are gathered here first; the rules then work on their result.
    const TUserChecks checks = UserChecksOn(&tr_, u);
    EXPECT_TRUE(ValidarUsuarioCliente(u, nullptr, tree, checks).isEmpty());

    // Returns the messages without their common prefix and tags the warnings. The look-ups are
    // repeated for each variant, and the tree is captured by reference, so a tick changed later
    // counts in the next call.
    const auto texts = [&](const TUsuarioCliente &v, const TUsuarioCliente *old = nullptr) {
        QStringList list;
        for (const TUserMessage &m : ValidarUsuarioCliente(v, old, tree, UserChecksOn(&tr_, v)))
            list << QString(m.Text).remove("< USUÁRIO > - ") + (m.Warning ? " (aviso)" : "");
        return list;
    };
    TUsuarioCliente dup = u;
    // Differs from the stored "Maria" only in case and still clashes. The repeated e-mail is only
    // a warning.
    dup.USUARIO = "MARIA";
    dup.EMAIL = "m@x.com";
    EXPECT_EQ(texts(dup), (QStringList{"Este usuário já existe!", "Este email já existe! (aviso)"}));
    EXPECT_TRUE(texts(dup, &dup).isEmpty()) << "the user's own name and e-mail, unchanged";
    TUsuarioCliente blanks = u;
    blanks.USUARIO = " joao";
    // A password of blanks alone counts as missing.
    blanks.SENHA = " ";
    EXPECT_EQ(texts(blanks), (QStringList{"O usuário possui um espaço no início!", "Falta informar a senha.!"}));
    blanks.USUARIO = "joao ";
    // The blank password is still set and reported as well, so only the first message is compared.
    EXPECT_EQ(texts(blanks).first(), "O usuário possui um espaço no final!");
    TUsuarioCliente phones = u;
    phones.SMS_TEL_1 = "8765432";
    phones.SMS_COD_PAIS_2 = "999";
    // An area code without a number makes the second phone incomplete. The plain user has just
    // "55" there, which is accepted as no second phone.
    phones.SMS_DDD_2 = "21";
    EXPECT_EQ(texts(phones), (QStringList{"Número do celular 1 inválido!", "Falta informar o Código País 2 correto DDI !",
                                          "Falta informar o Tel 2 DDI !"}));
    // Starts again from the valid user, whose second country is already 55, so area code and
    // number make both phones equal.
    phones = u;
    phones.SMS_TEL_2 = "987654321";
    phones.SMS_DDD_2 = "11";
    EXPECT_EQ(texts(phones), QStringList{"Número do celular 2 não pode ser igual ao celular 1!"});

    tree.SetChecked("1", false); // Fatura without Arquivos
    EXPECT_EQ(texts(u), QStringList{"Para permissão em Fatura/Boleto é necessário permissão ao módulo Arquivos."});
}

TEST_F(PortalUsersTest, CopiedToOtherCompaniesWithMirroredRights)
{
    Exec("insert into TARVIX_USUARIO_ROTINA (TARVIX_USUARIOID, TARVIX_ROTINAID, STATUS) values (500, 1, 1)");
    TRightsTree tree = TRightsTree::Load(&tr_, 0, "N");
    // Ticking Guias leaves Impostos partial and ticking Arquivos fills it, which gives the rows
    // {1, 2}, {2, 1} and {11, 1} expected in both companies.
    tree.SetChecked("0:0", true);
    tree.SetChecked("1", true);
    // The returned id is that of the row in client 12, the user's own company, not of a copy.
    const int id = GravaUsuarioCliente(&tr_, NewUser({12, 13}, true), tree);
    tr_.Commit();

    EXPECT_EQ(Rows("select CLIENTEID, USUARIO, EMAIL, TUDO, DESATIVADO, SMS_TEL_1 from TARVIX_USUARIO order by CLIENTEID"),
              (QList<QVariantList>{{12, "joao", "joao@x.com", "N", "F", "987654321"},
                                   {13, "joao", "joao@x.com", "N", "F", "987654321"}}));
    const QList<QVariantList> expectedRights{{1, 2}, {2, 1}, {11, 1}};
    EXPECT_EQ(RightsOf("joao", 12), expectedRights);
    EXPECT_EQ(RightsOf("joao", 13), expectedRights);
    // At rest the password is enciphered in every copy; the log rows never hold it.
    for (const QVariantList &row : Rows("select SENHA from TARVIX_USUARIO")) {
        EXPECT_TRUE(row[0].toString().startsWith("RC5:"));
        EXPECT_EQ(PortalPasswordFromStored(row[0].toString()), "s3nh@");
    }
    for (const QVariantList &row : Rows("select LOG from USUARIO_LOG"))
        EXPECT_FALSE(row[0].toString().contains("s3nh@")) << row[0].toString().toStdString();
    // Two user rows were written, but the save logs once for this window.
    EXPECT_EQ(LogTexts("frmCadUsuarioCliente").size(), 1);
    // The client was released for the portal, with its log row.
    EXPECT_EQ(Scalar("select IMPORTAR_DADOS from CLIENTE where ID = 12").toString(), "1");
    EXPECT_EQ(LogTexts("frmCadConfiguracaoCliente"),
              QStringList{"Cliente foi autorizado automaticamente através da tela de Cadastro de Usuários."});

    // Edited with a third company and mirroring refused: the new copy gets the data, not the rights.
    TSaveUsuario edit = NewUser({12, 13, 14}, false);
    edit.Usuario.ID = id;
    edit.NomeAnterior = "joao";
    edit.Usuario.EMAIL = "novo@x.com";
    // Makes the copy's rights differ from the user's own, so that mirroring them by mistake would
    // show in client 13.
    Exec(QString("update TARVIX_USUARIO_ROTINA set STATUS = 2 where TARVIX_USUARIOID <> %1").arg(id));
    tree = TRightsTree::Load(&tr_, id, "N");
    // The loaded rights are Impostos partial, Guias and Arquivos; clearing the first root leaves
    // only {2, 1}.
    tree.SetChecked("0", false);
    GravaUsuarioCliente(&tr_, edit, tree);
    tr_.Commit();
    // Two existing rows were updated and one was added, so user data reaches every ticked company
    // even when the rights do not.
    EXPECT_EQ(Scalar("select count(*) from TARVIX_USUARIO where EMAIL = 'novo@x.com'").toInt(), 3);
    EXPECT_EQ(RightsOf("joao", 12), (QList<QVariantList>{{2, 1}}));
    EXPECT_EQ(RightsOf("joao", 13), (QList<QVariantList>{{1, 2}, {2, 2}, {11, 2}}));
    EXPECT_TRUE(RightsOf("joao", 14).isEmpty());
}

TEST_F(PortalUsersTest, UntickedCompanyDropsOnlyDeletableCopies)
{
    TRightsTree tree = TRightsTree::Load(&tr_, 0, "N");
    tree.CheckAll(true);
    const int id = GravaUsuarioCliente(&tr_, NewUser({12, 13, 14}, true), tree);
    tr_.Commit();
    const int in14 = Scalar("select ID from TARVIX_USUARIO where CLIENTEID = 14").toInt();
    // A protocol row ties the copy in client 14 to something it did, which keeps it from being
    // deleted.
    Exec(QString("insert into PROTOCOLO_USUARIO (TARVIX_USUARIOID) values (%1)").arg(in14));

    TSaveUsuario edit = NewUser({12}, true);
    edit.Usuario.ID = id;
    edit.NomeAnterior = "joao";
    GravaUsuarioCliente(&tr_, edit, TRightsTree::Load(&tr_, id, "N"));
    tr_.Commit();
    // Both 13 and 14 were unticked, but only 13 goes; the copy with a protocol row stays.
    EXPECT_EQ(Rows("select CLIENTEID from TARVIX_USUARIO order by CLIENTEID"), (QList<QVariantList>{{12}, {14}}));
    EXPECT_TRUE(RightsOf("joao", 13).isEmpty());
    EXPECT_EQ(Scalar("select count(*) from TARVIX_USUARIO_ROTINA R where not exists (select 1 from TARVIX_USUARIO U "
                     "where U.ID = R.TARVIX_USUARIOID)").toInt(), 0)
        << "no rights rows left behind by the deleted copy";
    // A refusal is reported by the return value, not by an exception.
    EXPECT_FALSE(ExcluiUsuarioCliente(&tr_, in14));
    EXPECT_TRUE(ExcluiUsuarioCliente(&tr_, id));
    tr_.Commit();
    EXPECT_TRUE(RightsOf("joao", 12).isEmpty());
}

TEST_F(PortalUsersTest, FailurePartWayWritesNothing)
{
    TRightsTree tree = TRightsTree::Load(&tr_, 0, "N");
    // With every right ticked, a rights row written before the failure would show in the counts
    // below.
    tree.CheckAll(true);
    TSaveUsuario save = NewUser({12, 13}, true);
    save.Usuario.SMS_DDD_1 = "1234"; // longer than the column: the insert fails
    EXPECT_ANY_THROW(GravaUsuarioCliente(&tr_, save, tree));
    // The test neither commits nor rolls back before reading. No user, no rights and no release of
    // the client may be found, although the save covers all three.
    EXPECT_EQ(Scalar("select count(*) from TARVIX_USUARIO").toInt(), 0);
    EXPECT_EQ(Scalar("select count(*) from TARVIX_USUARIO_ROTINA").toInt(), 0);
    EXPECT_EQ(Scalar("select IMPORTAR_DADOS from CLIENTE where ID = 12").toString(), "0");
}

} // namespace
} // namespace tarvix::test
