// A register's whole life in one window session, for every register the main menu opens, on the
// full-length office kept by a real Firebird server, read back through another workstation's
// attachment: Novo, every field and row, Gravar; Alterar the same record, Gravar; Excluir. Each
// Gravar stores what the window showed under the record's own number with one log line naming
// what changed; with the log's rows refused, nothing is stored unlogged.

#include <optional>

#include <gtest/gtest.h>

#include "startup/server/server_menu_fixture.h"
#include "startup/support/record_rows_cases.h"
#include "startup/support/whole_life.h"
#include "support/full_length_office.h"

namespace tarvix::test {
namespace {

class FirebirdServerWholeLife : public FirebirdServerMenuTest {
protected:
    void SetUp() override
    {
        FirebirdServerTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        SeedFullLengthOffice(dbName_, Server().Params());
        for (const auto &[name, window] : RecordRowsWindows())
            for (const QString &statement : window.seed)
                Exec(statement.arg(kRecordRowsShown));
        Exec({QStringLiteral("create table TESTE_RECUSA (TABELA varchar(31))"),
              QStringLiteral("create exception E_TESTE_RECUSA 'recusado pela regra do escritório'"),
              QStringLiteral("create trigger TR_TESTE_RECUSA_LOG for USUARIO_LOG before insert as begin if "
                             "(exists(select 1 from TESTE_RECUSA)) then exception E_TESTE_RECUSA; end")});
        witness_.emplace();
        ShowMainMenuOnServer();
    }
    void TearDown() override
    {
        witness_.reset();
        FirebirdServerMenuTest::TearDown();
    }

    QStringList Walk(const std::function<QStringList(WholeLife &)> &live, QStringList &findings)
    {
        const WholeLifeDatabase db{[this](const QString &sql) { return Rows(sql); },
                                   [this](const QStringList &statements) { Exec(statements); }};
        return WalkRegisters(window_, *witness_, [&](TClsNavDBForm *form) {
            WholeLife life(form, db, *witness_);
            if (!life.Driver().Judgeable()) {
                findings << life.Driver().Name() + QStringLiteral(": its record cannot be read back");
                return;
            }
            for (const QString &finding : live(life))
                findings << life.Driver().Name() + QStringLiteral(": ") + finding;
        });
    }

    std::optional<WholeLifeWitness> witness_;
};

TEST_F(FirebirdServerWholeLife, EveryRegisterStoresAndLogsWhatItsWindowShowedFromNovoToExcluir)
{
    QStringList findings;
    const QStringList walked = Walk([](WholeLife &life) { return life.Live(); }, findings);
    EXPECT_EQ(findings.join(QLatin1Char('\n')).toStdString(), "") << walked.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(walked.contains(QStringLiteral("TfrmCadGrupoCAE"))) << walked.join(QLatin1Char(' ')).toStdString();
}

TEST_F(FirebirdServerWholeLife, ARefusedLogLineLeavesNothingStoredUnloggedAndTheWindowEditingAsTyped)
{
    QStringList findings;
    const QStringList walked = Walk(
        [this](WholeLife &life) {
            return life.LiveRefused([this](bool on) {
                Exec(on ? QStringLiteral("insert into TESTE_RECUSA values ('USUARIO_LOG')")
                        : QStringLiteral("delete from TESTE_RECUSA"));
            });
        },
        findings);
    EXPECT_EQ(findings.join(QLatin1Char('\n')).toStdString(), "") << walked.join(QLatin1Char(' ')).toStdString();
}

} // namespace
} // namespace tarvix::test
