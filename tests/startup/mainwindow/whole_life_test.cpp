// A register's whole life in one window session, for every register the main menu opens, on the
// full-length office in the embedded file: Novo while another record with its rows is shown,
// every field typed and every box and row set, Gravar; Alterar of the same record, a field and a
// row changed, Gravar; Excluir. After each Gravar the record and its rows read back through
// another connection are what the window held and showed, under the record's own number, with one
// user log line naming exactly what changed. Then the same life with the log's rows refused by a
// rule of the database: nothing is ever stored unlogged, and the window keeps editing as typed.

#include <optional>

#include <gtest/gtest.h>

#include "framework/dbmodule/cm_db_data_module.h"
#include "startup/support/office_menu_fixture.h"
#include "startup/support/record_rows_cases.h"
#include "startup/support/whole_life.h"
#include "support/db_query.h"
#include "support/full_length_office.h"

namespace tarvix::test {
namespace {

class RegisterWholeLife : public OfficeMenuTest {
protected:
    void SetUp() override
    {
        OfficeMenuTest::SetUp();
        SeedFullLengthOffice(dbPath_);
        for (const auto &[name, window] : RecordRowsWindows())
            for (const QString &statement : window.seed)
                Exec(statement.arg(kRecordRowsShown));
        // The log refuses its rows while TESTE_RECUSA has one, as a rule of the office's database would.
        ExecuteOn(dbPath_, {QStringLiteral("create table TESTE_RECUSA (TABELA varchar(31))"),
                            QStringLiteral("create exception E_TESTE_RECUSA 'recusado pela regra do escritório'"),
                            QStringLiteral("create trigger TR_TESTE_RECUSA_LOG for USUARIO_LOG before insert as begin if "
                                           "(exists(select 1 from TESTE_RECUSA)) then exception E_TESTE_RECUSA; end")});
        ClsDBDataModule->SetParamFor(QStringLiteral("USA_GRUPO_AUT"), QStringLiteral("T"), QString(),
                                     QStringLiteral("8"));
        witness_.emplace();
        ShowMainMenu();
        window_->AjustarMenuGrupoAutorizacao();
    }
    void TearDown() override
    {
        witness_.reset();
        OfficeMenuTest::TearDown();
    }

    WholeLifeDatabase Database()
    {
        return {[this](const QString &sql) { return QueryRows(dbPath_, sql); },
                [this](const QStringList &statements) { ExecuteOn(dbPath_, statements); }};
    }
    void Refuse(bool on)
    {
        ExecuteOn(dbPath_, {on ? QStringLiteral("insert into TESTE_RECUSA values ('USUARIO_LOG')")
                               : QStringLiteral("delete from TESTE_RECUSA")});
    }

    // Every register's life by `live`, one line per finding; the registers walked.
    QStringList Walk(const std::function<QStringList(WholeLife &)> &live, QStringList &findings)
    {
        return WalkRegisters(window_, *witness_, [&](TClsNavDBForm *form) {
            WholeLife life(form, Database(), *witness_);
            const QString name = life.Driver().Name();
            if (!life.Driver().Judgeable()) {
                findings << name + QStringLiteral(": its record cannot be read back (table or key unknown)");
                return;
            }
            for (const QString &finding : live(life))
                findings << name + QStringLiteral(": ") + finding;
        });
    }

    std::optional<WholeLifeWitness> witness_;
};

TEST_F(RegisterWholeLife, EveryRegisterStoresAndLogsWhatItsWindowShowedFromNovoToExcluir)
{
    QStringList findings;
    const QStringList walked = Walk([](WholeLife &life) { return life.Live(); }, findings);
    EXPECT_EQ(findings.join(QLatin1Char('\n')).toStdString(), "") << walked.join(QLatin1Char(' ')).toStdString();
    // The walk reached the registers: one over a client's rows, one that only changes its records.
    for (const char *expected : {"TfrmCadGrupoCAE", "TfrmCadFuncionario", "TfrmCadConfiguracaoCliente"})
        EXPECT_TRUE(walked.contains(QLatin1String(expected))) << expected << ": " << walked.join(QLatin1Char(' ')).toStdString();
}

TEST_F(RegisterWholeLife, ARefusedLogLineLeavesNothingStoredUnloggedAndTheWindowEditingAsTyped)
{
    QStringList findings;
    const QStringList walked =
        Walk([this](WholeLife &life) { return life.LiveRefused([this](bool on) { Refuse(on); }); }, findings);
    EXPECT_EQ(findings.join(QLatin1Char('\n')).toStdString(), "") << walked.join(QLatin1Char(' ')).toStdString();
}

} // namespace
} // namespace tarvix::test
