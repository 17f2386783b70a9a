/*
 * Exercises CheckUserPermission, which decides whether a user may run a routine of a module. The
 * fixture seeds one module, a user with full rights, a user with per-routine rights and two
 * routines, then swaps the refusal dialog for a recorder. Each test adds or removes rights rows,
 * or closes the connection, and compares the boolean answer with what the recorder caught. The
 * call takes the routine's CTRL_INDEX, not its ID, then the user, an optional transaction, the
 * dialog flag and the module.
 */
#include <QString>

#include <gtest/gtest.h>

#include "dbmodule_fixture.h"
#include "support/message_script.h"
#include "framework/data/orv_ib_database.h"
#include "framework/data/orv_ib_transaction.h"

namespace tarvix::test {
namespace {

class DbModulePermissionTest : public DbModuleTest {
protected:
    void SetUp() override
    {
        DbModuleTest::SetUp();
        // User 21 has TUDO 'N', so her rights rest on USUARIO_ROTINA, while user 20 has 'S'. Her
        // STATUS 1 for routine 103 is there on purpose: a refusal of 903 can then come only from
        // ATIVO being 0.
        Exec(QStringList{
            QStringLiteral("update or insert into MODULO (ID, MODULO) values (8, 'TARVIX') matching (ID)"),
            QStringLiteral("insert into USUARIO (ID, USUARIO, PRIMEIRO_NOME, ULTIMO_NOME, SUPERVISOR, SUPERVISORID) "
                           "values (20, 'CHEFE', 'Maria', 'Souza', 'T', null)"),
            QStringLiteral("insert into USUARIO (ID, USUARIO, PRIMEIRO_NOME, ULTIMO_NOME, SUPERVISOR, SUPERVISORID) "
                           "values (21, 'ANA', 'Ana', 'Lima', 'T', 20)"),
            QStringLiteral("insert into USUARIO_MODULO (USUARIOID, MODULOID, TUDO) values (21, 8, 'N')"),
            QStringLiteral("insert into USUARIO_MODULO (USUARIOID, MODULOID, TUDO) values (20, 8, 'S')"),
            // Routine 902 gets its status per test; routine 903 is inactive. The numbers lie
            // beyond the program's own routines.
            QStringLiteral("insert into ROTINA (ID, MODULOID, CTRL_INDEX, CTRL_INDEX_OWNER, NOME, ATIVO) "
                           "values (102, 8, 902, 1, 'Lança Impostos e Gera e-Protocolos', 1)"),
            QStringLiteral("insert into ROTINA (ID, MODULOID, CTRL_INDEX, CTRL_INDEX_OWNER, NOME, ATIVO) "
                           "values (103, 8, 903, 1, 'Cancela e-Protocolos', 0)"),
            QStringLiteral("insert into USUARIO_ROTINA (USUARIOID, ROTINAID, STATUS) values (21, 103, 1)")});
        CreateModule();
        module_->OnNoPermission = [this](const QString &routine, const QString &supervisor) {
            refusals_.append({routine, supervisor});
        };
    }
    // Routine name and supervisor's full name of each refusal, in the order reported.
    QList<QPair<QString, QString>> refusals_;
};

TEST_F(DbModulePermissionTest, StatusOneAndTwoPermitOthersRefuse)
{
    // An invalid QVariant stands for having no USUARIO_ROTINA row, which must refuse just as
    // STATUS 0 and 3 do.
    const struct {
        QVariant status;
        bool permitted;
    } cases[] = {{1, true}, {2, true}, {0, false}, {3, false}, {QVariant(), false}};
    for (const auto &c : cases) {
        // Clears the row left by the previous case. ROTINAID 102 is the row ID of the routine
        // checked below as 902.
        QStringList rows{QStringLiteral("delete from USUARIO_ROTINA where ROTINAID = 102")};
        if (c.status.isValid())
            rows.append(QStringLiteral("insert into USUARIO_ROTINA (USUARIOID, ROTINAID, STATUS) values (21, 102, %1)")
                            .arg(c.status.toInt()));
        Exec(rows);
        EXPECT_EQ(module_->CheckUserPermission(902, 21, nullptr, false, 8), c.permitted)
            << "STATUS " << c.status.toString().toStdString();
    }
    // Three of the cases refuse, yet nothing is recorded, because the dialog flag was false in
    // each call.
    EXPECT_TRUE(refusals_.isEmpty()); // no dialog asked
}

TEST_F(DbModulePermissionTest, TudoGrantsEveryRoutineEvenUnknownOnes)
{
    // Both calls ask for the dialog, but TUDO 'S' grants before a routine right is needed: 902 has
    // no rights row here and 999 no ROTINA row.
    EXPECT_TRUE(module_->CheckUserPermission(902, 20, nullptr, true, 8));
    EXPECT_TRUE(module_->CheckUserPermission(999, 20, nullptr, true, 8));
    // Supervisor alone grants nothing: ANA is a supervisor too, with TUDO 'N'.
    EXPECT_FALSE(module_->CheckUserPermission(999, 21, nullptr, false, 8));
    // Another module's row does not count.
    EXPECT_FALSE(module_->CheckUserPermission(902, 20, nullptr, false, 9));
}

TEST_F(DbModulePermissionTest, RefusalWithDialogNamesRoutineAndSupervisor)
{
    EXPECT_FALSE(module_->CheckUserPermission(902, 21, nullptr, true, 8));
    // An inactive routine, and a number with no routine at all: empty name.
    EXPECT_FALSE(module_->CheckUserPermission(903, 21, nullptr, true, 8));
    EXPECT_FALSE(module_->CheckUserPermission(77, 21, nullptr, true, 8));
    // Stops here on a wrong count, since the indexing below would run past the list.
    ASSERT_EQ(refusals_.size(), 3);
    EXPECT_EQ(refusals_[0].first, QStringLiteral("Lança Impostos e Gera e-Protocolos"));
    // First and last name of user 20, reached through user 21's SUPERVISORID.
    EXPECT_EQ(refusals_[0].second, QStringLiteral("Maria Souza"));
    EXPECT_EQ(refusals_[1].first, QString());
    EXPECT_EQ(refusals_[2].first, QString());
    EXPECT_EQ(refusals_[2].second, QStringLiteral("Maria Souza"));
}

TEST_F(DbModulePermissionTest, GivenTransactionIsUsedAndLeftOpen)
{
    Exec(QStringLiteral("insert into USUARIO_ROTINA (USUARIOID, ROTINAID, STATUS) values (21, 102, 2)"));
    // Not started by the test: the check has to get it running itself, and must leave ending it to
    // the caller.
    TOrvIBTransaction tr;
    tr.SetDefaultDatabase(module_->dbMain());
    EXPECT_TRUE(module_->CheckUserPermission(902, 21, &tr, true, 8));
    EXPECT_TRUE(tr.InTransaction());
    tr.Commit();
    EXPECT_TRUE(module_->CheckUserPermission(902, 21, nullptr, true, 8));
}

// A check that cannot reach the database refuses and says why, instead of opening nothing
// without a word; it is not the refusal dialog, since no right was read.
TEST_F(DbModulePermissionTest, FailedQueryRefusesAndSaysWhy)
{
    // User 20 would be granted any routine, so the refusal below can come only from the closed
    // connection.
    module_->dbMain()->Close();
    {
        ScriptedMessages boxes;
        boxes.Expect(QStringLiteral("Não foi possível verificar a permissão de acesso a esta rotina."), BoxResult::Ok);
        EXPECT_FALSE(module_->CheckUserPermission(902, 20, nullptr, true, 8));
    }
    EXPECT_TRUE(refusals_.isEmpty());
    module_->dbMain()->Open();
    EXPECT_TRUE(module_->CheckUserPermission(902, 20, nullptr, true, 8));
}

} // namespace
} // namespace tarvix::test
