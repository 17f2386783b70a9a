/*
 * Tests the user log in two layers. MaskUserLogSecrets is checked on plain strings, without a
 * database, for which values it hides and which it leaves alone. LogUserAction is then checked by
 * reading USUARIO_LOG back: it takes user and module from CmSQLGlobals, tidies the screen name and
 * text, masks secrets and inserts one row. That row goes through the caller's transaction when one
 * is given, otherwise through the module's own, and database errors are passed on as exceptions.
 */
#include <QString>

#include <gtest/gtest.h>

#include "dbmodule_fixture.h"
#include "framework/data/cm_sql_globals.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/dbmodule/user_log_text.h"

namespace tarvix::test {
namespace {

// A change text is a run of label:old>>new fields split by '|', and both sides of a password field
// become ****. In "Senha:a|b>>c|Nome:x>>y." the first '|' belongs to the old password and the one
// after '>>' starts the next field, so nothing of "a|b" may survive. In name=value text the mask
// ends at the space, leaving "usuario=ana" readable.
TEST(DbModuleUserLogTextTest, MasksPasswordFieldsOfChangeTextsAndNamedValues)
{
    struct Case {
        QString text;
        QString expected;
    } cases[] = {
        {QStringLiteral("Modificado:|Senha:abc123>>nova|Nome:Ana>>Bia."),
         QStringLiteral("Modificado:|Senha:****>>****|Nome:Ana>>Bia.")},
        {QStringLiteral("Modificado:|Nome:Ana>>Bia|SENHA_EXP:x y>>z."),
         QStringLiteral("Modificado:|Nome:Ana>>Bia|SENHA_EXP:****>>****.")},
        {QStringLiteral("Modificado:|Senha Portal:a|b>>c."), QStringLiteral("Modificado:|Senha Portal:****>>****.")},
        {QStringLiteral("Modificado:|Senha:a|b>>c|Nome:x>>y."), QStringLiteral("Modificado:|Senha:****>>****|Nome:x>>y.")},
        {QStringLiteral("Login por linha de comando password=segredo usuario=ana"),
         QStringLiteral("Login por linha de comando password=**** usuario=ana")},
        {QStringLiteral("Senha alterada pelo usuário"), QStringLiteral("Senha alterada pelo usuário")},
        // a flag about passwords is no secret; the office's connection passwords are
        {QStringLiteral("Modificado:|FORCAR_SENHA:0>>1|SENHA:abc>>def."),
         QStringLiteral("Modificado:|FORCAR_SENHA:0>>1|SENHA:****>>****.")},
        {QStringLiteral("Modificado:|PROXY_PASS:x>>y|NETSPEED_PASS_IB:p>>q|OBS:a senha=123>>b."),
         QStringLiteral("Modificado:|PROXY_PASS:****>>****|NETSPEED_PASS_IB:****>>****|OBS:a senha=****>>b.")},
        {QStringLiteral("Registro Inserido. Cliente X."), QStringLiteral("Registro Inserido. Cliente X.")},
        // a window's change text quotes each label and value
        {QStringLiteral("Modificado: | \"Nome\": \"Ana\" >> \"Bia\" | \"Senha\": \"abc\" >> \"def\"."),
         QStringLiteral("Modificado: | \"Nome\": \"Ana\" >> \"Bia\" | \"Senha\":****>>****.")},
        {QStringLiteral("Modificado: | \"Senha Portal\": \"a|b\" >> \"c\" | \"Obs\": \"x\" >> \"y\"."),
         QStringLiteral("Modificado: | \"Senha Portal\":****>>****| \"Obs\": \"x\" >> \"y\".")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MaskUserLogSecrets(c.text), c.expected) << c.text.toStdString();
}

class DbModuleUserLogTest : public DbModuleTest {
protected:
    void SetUp() override
    {
        DbModuleTest::SetUp();
        CreateModule();
        // Context for the rows written below. The user must exist, since USUARIO_LOG has a foreign
        // key on it.
        module_->CmSQLGlobals()->SetUsuarioID(1);
        module_->CmSQLGlobals()->SetModuloID(8);
    }
    // Log rows in the order written. The tests address columns by position (5 is LOG, for
    // instance), so a change to the select list shifts their indexes.
    QList<QVariantList> LogRows()
    {
        return Rows(QStringLiteral(
            "select USUARIOID, MODULOID, TABLEID, FORMNAME, TELA, LOG, LOG_TOKEN, DATA, HORA from USUARIO_LOG order by ID"));
    }
};

TEST_F(DbModuleUserLogTest, RowTakesContextCutsTextsAndStampsDate)
{
    // The screen name is cut at the first " - ", so "A - B - C" leaves "A". The text is trimmed
    // and limited to 2048 characters, and one of only white space becomes a fixed message. Record
    // ids 17 and 1 are stored, while 0 and -3 leave TABLEID null. The last case shows that masking
    // happens on the way to the table.
    struct Case {
        QString screen, text;
        int recordId;
        QString tela, log;
        QVariant tableId;
    } cases[] = {
        {QStringLiteral("Cadastro de Clientes - (01/12/2026)"), QStringLiteral("  Registro Inserido.  "), 17,
         QStringLiteral("Cadastro de Clientes"), QStringLiteral("Registro Inserido."), 17},
        {QStringLiteral("Impostos"), QString(3000, QLatin1Char('x')), 0, QStringLiteral("Impostos"),
         QString(2048, QLatin1Char('x')), QVariant()},
        {QStringLiteral("A - B - C"), QStringLiteral("   \t "), -3, QStringLiteral("A"),
         QStringLiteral("(Mensagem não especificada)"), QVariant()},
        {QStringLiteral("Usuários"), QStringLiteral("Modificado:|Senha:abc>>def."), 1, QStringLiteral("Usuários"),
         QStringLiteral("Modificado:|Senha:****>>****."), 1},
    };
    for (const Case &c : cases)
        module_->LogUserAction(nullptr, c.screen, QStringLiteral("frmCadCliente"), c.text, c.recordId);

    const auto rows = LogRows();
    // Rows and cases are matched by index below, so the counts must agree first.
    ASSERT_EQ(rows.size(), int(std::size(cases)));
    for (int i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i][0].toInt(), 1);
        EXPECT_EQ(rows[i][1].toInt(), 8);
        // Nullness is compared on its own because toInt() turns a null into 0, which would hide
        // the difference.
        EXPECT_EQ(rows[i][2].isNull(), cases[i].tableId.isNull());
        if (!cases[i].tableId.isNull()) {
            EXPECT_EQ(rows[i][2].toInt(), cases[i].tableId.toInt());
        }
        EXPECT_EQ(rows[i][3].toString(), QStringLiteral("frmCadCliente"));
        EXPECT_EQ(rows[i][4].toString(), cases[i].tela);
        EXPECT_EQ(rows[i][5].toString(), cases[i].log);
        EXPECT_EQ(rows[i][6].toString(), QStringLiteral("{00000000-0000-0000-0000-000000000000}"));
        // Date and time depend on when the test runs, so just their presence is checked.
        EXPECT_FALSE(rows[i][7].isNull());
        EXPECT_FALSE(rows[i][8].isNull());
    }
}

TEST_F(DbModuleUserLogTest, GivenTransactionDecidesWhetherTheRowStays)
{
    TOrvIBTransaction tr;
    tr.SetDefaultDatabase(module_->dbMain());
    // With nowait a lock conflict fails at once instead of leaving the test hanging.
    tr.SetParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")});
    tr.StartTransaction();
    module_->LogUserAction(&tr, QStringLiteral("Tela"), QStringLiteral("frm"), QStringLiteral("desfeito"), 0);
    EXPECT_TRUE(tr.InTransaction()); // left to its owner
    // LogRows reads outside this transaction, so the uncommitted row must not show yet.
    EXPECT_TRUE(LogRows().isEmpty());
    tr.Rollback();

    tr.StartTransaction();
    module_->LogUserAction(&tr, QStringLiteral("Tela"), QStringLiteral("frm"), QStringLiteral("gravado"), 0);
    tr.Commit();
    // The module's own statement still works on its own transaction afterwards.
    module_->LogUserAction(nullptr, QStringLiteral("Tela"), QStringLiteral("frm"), QStringLiteral("próprio"), 0);
    const auto rows = LogRows();
    // Three calls were made, but "desfeito" went with the rollback.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0][5].toString(), QStringLiteral("gravado"));
    EXPECT_EQ(rows[1][5].toString(), QStringLiteral("próprio"));
}

TEST_F(DbModuleUserLogTest, DatabaseErrorsReachTheCaller)
{
    module_->CmSQLGlobals()->SetUsuarioID(999); // no such user: the foreign key refuses
    EXPECT_THROW(module_->LogUserAction(nullptr, QStringLiteral("Tela"), QStringLiteral("frm"), QStringLiteral("x"), 0),
                 std::exception);
    module_->CmSQLGlobals()->SetUsuarioID(1);
    module_->LogUserAction(nullptr, QStringLiteral("Tela"), QStringLiteral("frm"), QStringLiteral("depois"), 0);
    // One row: the refused insert left nothing behind and did not spoil the statement for the next
    // call.
    EXPECT_EQ(LogRows().size(), 1);
}

} // namespace
} // namespace tarvix::test
