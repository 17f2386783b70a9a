// Two workstations on one database of a Firebird server, each through the program's own data
// layer (connection, transaction "read_committed rec_version nowait", office data set): a
// change the other holds uncommitted is refused at once with a Portuguese message that the
// error log keeps, the refused change stays on screen and is saved whole once the first one
// committed; between committed saves the later one wins.

#include <memory>

#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include "framework/data/cm_dataset.h"
#include "framework/data/orv_ib_database.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/data/transaction_params.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "forms/core/form.h"
#include "platform/fb/fb_error.h"
#include "startup/app/orv_app_data_module.h"
#include "startup/dialogs/error_dialogs.h"
#include "startup/server/server_fixture.h"

namespace tarvix::test {
namespace {

// One workstation's register window over the user ADMIN: its own connection and transaction.
struct Workstation {
    Workstation(const QString &name, const QStringList &params)
    {
        db.SetDatabaseName(name);
        db.SetParams(params);
        tr.SetDefaultDatabase(&db);
        tr.SetParams(ReadCommittedParams());
        usuario.SetDatabase(&db);
        usuario.SetTransaction(&tr);
        usuario.SetSelectSQL(QStringLiteral("select ID, PRIMEIRO_NOME, ULTIMO_NOME from USUARIO where ID = 1"));
        usuario.SetModifySQL(QStringLiteral(
            "update USUARIO set PRIMEIRO_NOME = :PRIMEIRO_NOME, ULTIMO_NOME = :ULTIMO_NOME where ID = :OLD_ID"));
        db.Open();
        usuario.Open();
    }
    void Change(const QString &first, const QString &last)
    {
        usuario.Edit();
        usuario.FieldByName(QStringLiteral("PRIMEIRO_NOME"))->SetAsString(first);
        usuario.FieldByName(QStringLiteral("ULTIMO_NOME"))->SetAsString(last);
    }
    QString Shown() const
    {
        return usuario.FieldByName(QStringLiteral("PRIMEIRO_NOME"))->AsString() + QLatin1Char(' ') +
               usuario.FieldByName(QStringLiteral("ULTIMO_NOME"))->AsString();
    }

    TOrvIBDatabase db;
    TOrvIBTransaction tr;
    TCmDataSet usuario;
};

class FirebirdServerWorkstationsTest : public FirebirdServerTest {
protected:
    // ADMIN's names as another workstation reads them.
    QString Saved()
    {
        const QVariantList row = Rows(QStringLiteral("select PRIMEIRO_NOME, ULTIMO_NOME from USUARIO where ID = 1")).value(0);
        return row.value(0).toString().trimmed() + QLatin1Char(' ') + row.value(1).toString().trimmed();
    }
};

TEST_F(FirebirdServerWorkstationsTest, AChangeHeldByTheOtherIsRefusedInWordsAndSavedWholeAfterwards)
{
    const QString before = Saved();
    Workstation first(dbName_, Server().Params());
    Workstation second(dbName_, Server().Params());

    first.Change(QStringLiteral("Ana"), QStringLiteral("Primeira"));
    first.usuario.Post(); // sent to the server, not committed yet
    second.Change(QStringLiteral("Bia"), QStringLiteral("Segunda"));
    try {
        second.usuario.Post();
        FAIL() << "the second workstation saved over an uncommitted change";
    } catch (const EFbError &e) {
        EXPECT_TRUE(e.IsLockConflict());
        EXPECT_TRUE(e.Message().startsWith(
            QStringLiteral("O registro está sendo alterado por outro usuário ou em outra estação de trabalho.")))
            << e.what();
        // An error no window handles reaches the program's handler, which logs it and shows it
        // in the database-error window.
        AppDataModuleInstance();
        QString shown;
        SetModalShownHook([&](TForm *form) {
            if (auto *errors = qobject_cast<TClsErrorHandler *>(form))
                shown = errors->memMensagem->toPlainText();
            form->SetModalResult(mrOk);
        });
        ClsDBDataModule->HandleException(nullptr, e);
        SetModalShownHook({});
        ResetAppDataModuleInstance();
        EXPECT_EQ(shown, e.Message());
        ASSERT_FALSE(ClsDBDataModule->DatabaseErrors().isEmpty());
        EXPECT_EQ(ClsDBDataModule->DatabaseErrors().last().Message, e.Message());
    }
    // Nothing of either change reached the database; the refused one is still on screen.
    EXPECT_EQ(Saved(), before);
    EXPECT_EQ(second.usuario.State(), dsEdit);
    EXPECT_EQ(second.Shown(), QStringLiteral("Bia Segunda"));

    first.tr.Commit();
    EXPECT_EQ(Saved(), QStringLiteral("Ana Primeira"));
    second.usuario.Post(); // saved again once the first one ended
    second.tr.Commit();
    EXPECT_EQ(Saved(), QStringLiteral("Bia Segunda"));
}

TEST_F(FirebirdServerWorkstationsTest, BetweenCommittedSavesTheLaterOneWins)
{
    Workstation first(dbName_, Server().Params());
    Workstation second(dbName_, Server().Params());
    // Both opened the record before either saved.
    first.Change(QStringLiteral("Ana"), QStringLiteral("Primeira"));
    second.Change(QStringLiteral("Bia"), QStringLiteral("Segunda"));
    first.usuario.Post();
    first.tr.Commit();
    second.usuario.Post();
    second.tr.Commit();
    EXPECT_EQ(Saved(), QStringLiteral("Bia Segunda"));
}

} // namespace
} // namespace tarvix::test
