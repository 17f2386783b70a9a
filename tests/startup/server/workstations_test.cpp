// Two workstations on one database of a Firebird server, each through the program's own data
// layer (connection, transaction "read_committed rec_version nowait", office data set): a
// change the other holds uncommitted is refused at once with a Portuguese message that the
// error log keeps, and saved once the first one committed; a save writes only the columns it
// changed and never over a column the other committed since the record was read (refused in
// words, the edit kept, saved after a reload); an edit kept while the server was away is saved
// once it is back.

#include <memory>

#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include "framework/data/cm_dataset.h"
#include "framework/data/cm_ibsql.h"
#include "framework/data/orv_ib_database.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/data/transaction_params.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "platform/core/exception_message.h"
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
    void Set(const char *field, const QString &value)
    {
        usuario.Edit();
        usuario.FieldByName(QLatin1String(field))->SetAsString(value);
    }
    QString Shown() const
    {
        return usuario.FieldByName(QStringLiteral("PRIMEIRO_NOME"))->AsString() + QLatin1Char(' ') +
               usuario.FieldByName(QStringLiteral("ULTIMO_NOME"))->AsString();
    }
    // Posts and commits, as a register window's "Gravar" does.
    void Save()
    {
        usuario.Post();
        tr.CommitRetaining();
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

TEST_F(FirebirdServerWorkstationsTest, AChangeHeldByTheOtherIsRefusedInWordsAndSavedAfterwards)
{
    const QString before = Saved();
    const QString firstName = before.section(QLatin1Char(' '), 0, 0);
    Workstation first(dbName_, Server().Params());
    Workstation second(dbName_, Server().Params());

    first.Set("ULTIMO_NOME", QStringLiteral("Primeira"));
    first.usuario.Post(); // sent to the server, not committed yet
    second.Set("PRIMEIRO_NOME", QStringLiteral("Bia"));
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
        QString shown, details;
        SetModalShownHook([&](TForm *form) {
            if (auto *errors = qobject_cast<TClsErrorHandler *>(form)) {
                shown = errors->memMensagem->toPlainText();
                details = errors->memMensagemLog->toPlainText();
            }
            form->SetModalResult(mrOk);
        });
        ClsDBDataModule->HandleException(nullptr, e);
        SetModalShownHook({});
        ResetAppDataModuleInstance();
        // The message in Portuguese alone; the engine's lines under "Detalhes" and in the log.
        EXPECT_EQ(shown, e.Message());
        EXPECT_FALSE(shown.contains(QLatin1String("concurrent"), Qt::CaseInsensitive)) << shown.toStdString();
        EXPECT_TRUE(details.startsWith(e.Message())) << details.toStdString();
        EXPECT_TRUE(details.contains(QLatin1String("concurrent"), Qt::CaseInsensitive)) << details.toStdString();
        ASSERT_FALSE(ClsDBDataModule->DatabaseErrors().isEmpty());
        EXPECT_EQ(ClsDBDataModule->DatabaseErrors().last().Message, e.Message());
        EXPECT_EQ(ClsDBDataModule->DatabaseErrors().last().Detail, e.Detail());
    }
    // Nothing of either change reached the database; the refused one is still on screen.
    EXPECT_EQ(Saved(), before);
    EXPECT_EQ(second.usuario.State(), dsEdit);
    EXPECT_EQ(second.usuario.FieldByName(QStringLiteral("PRIMEIRO_NOME"))->AsString(), QStringLiteral("Bia"));

    first.tr.Commit();
    EXPECT_EQ(Saved(), firstName + QStringLiteral(" Primeira"));
    second.Save(); // saved once the first one ended, next to the first one's change
    EXPECT_EQ(Saved(), QStringLiteral("Bia Primeira"));
}

TEST_F(FirebirdServerWorkstationsTest, ChangesOfDifferentFieldsAreBothKept)
{
    Workstation first(dbName_, Server().Params());
    Workstation second(dbName_, Server().Params());
    // Both read the record before either saved.
    first.Set("ULTIMO_NOME", QStringLiteral("Primeira"));
    second.Set("PRIMEIRO_NOME", QStringLiteral("Bia"));
    first.Save();
    second.Save();
    EXPECT_EQ(Saved(), QStringLiteral("Bia Primeira"));
}

TEST_F(FirebirdServerWorkstationsTest, AFieldTheOtherChangedMeanwhileIsNeverOverwritten)
{
    const QString lastName = Saved().section(QLatin1Char(' '), 1);
    Workstation first(dbName_, Server().Params());
    Workstation second(dbName_, Server().Params());
    first.Set("PRIMEIRO_NOME", QStringLiteral("Ana"));
    second.Change(QStringLiteral("Bia"), QStringLiteral("Segunda"));
    first.Save();

    try {
        second.usuario.Post();
        FAIL() << "the second workstation wrote over the first one's committed change";
    } catch (const ERecordChanged &e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("O registro foi alterado por outra estação de trabalho")))
            << e.what();
    }
    // Nothing of the refused save was written; it is still on screen.
    EXPECT_EQ(Saved(), QStringLiteral("Ana ") + lastName);
    EXPECT_EQ(second.usuario.State(), dsEdit);
    EXPECT_EQ(second.Shown(), QStringLiteral("Bia Segunda"));

    // The reload brings in the first one's name and keeps the field only this one changed.
    second.usuario.ReloadRecord();
    EXPECT_EQ(second.usuario.State(), dsEdit);
    EXPECT_EQ(second.Shown(), QStringLiteral("Ana Segunda"));
    second.Save();
    EXPECT_EQ(Saved(), QStringLiteral("Ana Segunda"));

    // After the reload the user may still choose their own value for the contested field.
    first.usuario.Refresh();
    first.Set("ULTIMO_NOME", QStringLiteral("Primeira"));
    second.Set("ULTIMO_NOME", QStringLiteral("Terceira"));
    first.Save();
    EXPECT_THROW(second.usuario.Post(), ERecordChanged);
    second.usuario.ReloadRecord();
    EXPECT_EQ(second.Shown(), QStringLiteral("Ana Primeira"));
    second.Set("ULTIMO_NOME", QStringLiteral("Terceira"));
    second.Save();
    EXPECT_EQ(Saved(), QStringLiteral("Ana Terceira"));
}

TEST_F(FirebirdServerWorkstationsTest, AnEditKeptWhileTheServerWasAwayIsSavedOnceItIsBack)
{
    struct RestartServer {
        FirebirdServer &server;
        ~RestartServer() { server.Start(); } // whatever happened, the next case finds it running
    } restart{Server()};
    Workstation station(dbName_, Server().Params());

    // Stopped and started again between the edit and the save: the save connects again.
    station.Set("PRIMEIRO_NOME", QStringLiteral("Ana"));
    Server().ShutDown();
    ASSERT_TRUE(Server().Start()) << Server().Error().toStdString();
    station.Save();
    EXPECT_EQ(Saved().section(QLatin1Char(' '), 0, 0), QStringLiteral("Ana"));

    // Saved while the server is away: refused in words, the edit kept; saved once it is back.
    station.Set("PRIMEIRO_NOME", QStringLiteral("Bia"));
    Server().Crash();
    try {
        station.Save();
        FAIL() << "saved with the server stopped";
    } catch (const std::exception &e) {
        // in words alone: the engine's lines about the connection are for the logs
        EXPECT_EQ(ExceptionMessage(e).toStdString(), "A comunicação com o servidor do banco de dados falhou: a conexão "
                                                     "foi perdida ou o servidor não responde.");
    }
    EXPECT_EQ(station.usuario.State(), dsEdit);
    EXPECT_EQ(station.usuario.FieldByName(QStringLiteral("PRIMEIRO_NOME"))->AsString(), QStringLiteral("Bia"));
    ASSERT_TRUE(Server().Start()) << Server().Error().toStdString();
    // A window's own statement (a new code, the change log) connects again as well.
    TCmIBSQL sql;
    sql.SetDatabase(&station.db);
    sql.SetTransaction(&station.tr);
    sql.SetSQL(QStringLiteral("select PRIMEIRO_NOME from USUARIO where ID = 1"));
    sql.ExecQuery();
    EXPECT_EQ(sql.FieldByName(QStringLiteral("PRIMEIRO_NOME")).AsString().trimmed(), QStringLiteral("Ana"));
    sql.Close();
    station.Save();
    EXPECT_EQ(Saved().section(QLatin1Char(' '), 0, 0), QStringLiteral("Bia"));
    // The data set reads again on the new connection.
    station.usuario.Close();
    station.usuario.Open();
    EXPECT_EQ(station.usuario.FieldByName(QStringLiteral("PRIMEIRO_NOME"))->AsString(), QStringLiteral("Bia"));
}

} // namespace
} // namespace tarvix::test
