// A register's deletion and its line in the user log are one save, in every register the main
// menu opens: a deletion the database refuses leaves no line, a line the database refuses leaves
// the record stored and shown, and a deletion that goes leaves exactly one line. Each register is
// driven as the user deletes there ("Excluir", "Sim") on the record it shows of the full-length
// office; the refusals are the database's own (a trigger of the test database refusing the
// table's deletions or the log's rows, as a rule of the office's database would).

#include <QAction>
#include <QApplication>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include "controls/buttons/cm_button.h"
#include "controls/edits/tavin_custom.h"
#include "forms/core/form.h"
#include "forms/nav/master_detail_form.h"
#include "forms/nav/nav_db_form.h"
#include "framework/data/cm_dataset.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/ui/orvmessage.h"
#include "platform/core/exception_message.h"
#include "platform/data/dataset.h"
#include "platform/data/fields.h"
#include "startup/support/office_menu_fixture.h"
#include "support/db_query.h"
#include "support/full_length_office.h"

namespace tarvix::test {
namespace {

class DeletionLog : public OfficeMenuTest {
protected:
    void SetUp() override
    {
        OfficeMenuTest::SetUp();
        SeedFullLengthOffice(dbPath_);
        // Every table refuses its deletions, and the log its rows, while the table is named in
        // TESTE_RECUSA.
        QStringList ddl{QStringLiteral("create table TESTE_RECUSA (TABELA varchar(31))"),
                        QStringLiteral("create exception E_TESTE_RECUSA 'recusado pela regra do escritório'")};
        int n = 0;
        for (const QVariantList &row : QueryRows(dbPath_, QStringLiteral("select trim(RDB$RELATION_NAME) from RDB$RELATIONS "
                                                                          "where coalesce(RDB$SYSTEM_FLAG, 0) = 0 and "
                                                                          "RDB$VIEW_BLR is null")))
            ddl << QStringLiteral("create trigger TR_TESTE_RECUSA_%1 for %2 before delete as begin if (exists(select 1 "
                                  "from TESTE_RECUSA where TABELA = '%2')) then exception E_TESTE_RECUSA; end")
                       .arg(++n)
                       .arg(row.value(0).toString());
        ddl << QStringLiteral("create trigger TR_TESTE_RECUSA_LOG for USUARIO_LOG before insert as begin if (exists("
                              "select 1 from TESTE_RECUSA where TABELA = 'USUARIO_LOG')) then exception E_TESTE_RECUSA; end");
        ExecuteOn(dbPath_, ddl);
    }

    int Count(const QString &sql) { return QueryScalar(dbPath_, sql).toInt(); }
    int LogRows() { return Count(QStringLiteral("select count(*) from USUARIO_LOG")); }

    // The table's single-column primary key, or empty.
    QString PrimaryKey(const QString &table)
    {
        const QList<QVariantList> rows = QueryRows(
            dbPath_, QStringLiteral("select trim(S.RDB$FIELD_NAME) from RDB$RELATION_CONSTRAINTS C join RDB$INDEX_SEGMENTS S "
                                    "on S.RDB$INDEX_NAME = C.RDB$INDEX_NAME where C.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' "
                                    "and C.RDB$RELATION_NAME = '%1'")
                         .arg(table));
        return rows.size() == 1 ? rows[0].value(0).toString() : QString();
    }

    // "Excluir" and "Sim" to every question, as the user deletes; what the user was told of a
    // refusal (a box or the program's error window).
    QStringList Delete(TClsNavDBForm *form)
    {
        QStringList told;
        const MessageBoxResponder previous = SetMessageBoxResponder([&](const MessageBoxRequest &box) {
            if (box.Buttons == BoxButtons::YesNo || box.Buttons == BoxButtons::YesNoCancel)
                return int(BoxResult::Yes);
            told << box.Text;
            return int(BoxResult::Ok);
        });
        auto previousOnError = ClsDBDataModule->OnError;
        ClsDBDataModule->OnError = [&told](const std::exception &error, const auto &) { told << ExceptionMessage(error); };
        QApplication::setActiveWindow(form);
        QTest::mouseClick(form->bbtDelete, Qt::LeftButton);
        QCoreApplication::processEvents();
        ClsDBDataModule->OnError = previousOnError;
        SetMessageBoxResponder(previous);
        return told;
    }
};

TEST_F(DeletionLog, EveryRegisterLogsADeletionOnlyWhenItIsStoredAndNeverStoresOneUnlogged)
{
    ShowMainMenu();
    QStringList accepted, refused;
    WalkRegisterWindows([&](TClsNavDBForm *form, const QString &name) {
        auto *ds = qobject_cast<TCmDataSet *>(form->ActiveDataSet());
        static const QRegularExpression deleteFrom(QStringLiteral("^\\s*delete\\s+from\\s+(\\w+)"),
                                                   QRegularExpression::CaseInsensitiveOption);
        const QString table = ds ? deleteFrom.match(ds->DeleteSQL()).captured(1).toUpper() : QString();
        const QString key = table.isEmpty() ? QString() : PrimaryKey(table);
        if (key.isEmpty() || !ds->FindField(key)) {
            return;
        }
        auto *md = qobject_cast<TClsNavMasterDetailForm *>(form);
        if (md && !Count(QStringLiteral("select count(*) from RDB$RELATION_FIELDS where RDB$RELATION_NAME = '%1' and "
                                       "RDB$FIELD_NAME = 'CLIENTEID'")
                             .arg(table))) {
            ADD_FAILURE() << table.toStdString() << ": a client's register whose rows name no client";
            return;
        }
        if (md) {
            // The client of the table's first row, by its code, as the user chooses it.
            const QVariant client = QueryScalar(dbPath_, QStringLiteral("select first 1 CLIENTEID from %1").arg(table));
            TDataSet *master = md->MasterDataSet();
            ASSERT_TRUE(!client.isNull() && master && master->Locate(QStringLiteral("ID"), client, 0));
            ChooseShownMaster(md);
        }
        ASSERT_TRUE(ds->Active() && !ds->IsEmpty()) << table.toStdString() << " shows no record";
        if (!form->bbtDelete->isVisible() || !form->bbtDelete->isEnabled()) {
            // A window that ticks a client's rows deletes none, and the record shown may be one
            // the window never deletes (a tax of the system's own).
            return;
        }
        const QVariant record = ds->FieldByName(key)->Value();
        const QString stored =
            QStringLiteral("select count(*) from %1 where %2 = '%3'").arg(table, key, record.toString());
        ASSERT_EQ(Count(stored), 1);

        // The table refuses: told, nothing deleted, nothing logged.
        ExecuteOn(dbPath_, {QStringLiteral("insert into TESTE_RECUSA values ('%1')").arg(table)});
        int before = LogRows();
        QStringList told = Delete(form);
        ExecuteOn(dbPath_, {QStringLiteral("delete from TESTE_RECUSA")});
        EXPECT_EQ(told.size(), 1) << told.join(QStringLiteral(" | ")).toStdString();
        EXPECT_EQ(Count(stored), 1);
        EXPECT_EQ(LogRows(), before) << "a refused deletion was logged";
        EXPECT_EQ(ds->FieldByName(key)->Value(), record) << "another record is shown after the refusal";

        // The log refuses its row: the deletion is taken back, in the window's transaction too,
        // and the record shows again.
        ExecuteOn(dbPath_, {QStringLiteral("insert into TESTE_RECUSA values ('USUARIO_LOG')")});
        before = LogRows();
        told = Delete(form);
        ExecuteOn(dbPath_, {QStringLiteral("delete from TESTE_RECUSA")});
        EXPECT_EQ(told.size(), 1) << told.join(QStringLiteral(" | ")).toStdString();
        EXPECT_EQ(Count(stored), 1);
        EXPECT_EQ(LogRows(), before);
        ASSERT_TRUE(ds->Active());
        EXPECT_EQ(ds->FieldByName(key)->Value(), record) << "another record is shown after the refusal";
        EXPECT_TRUE(ds->Locate(key, record, 0)) << "the record is not shown, or its deletion is still held";

        // Nothing refuses but what the office's own rows do: a deletion that goes is logged once.
        before = LogRows();
        told = Delete(form);
        if (Count(stored) == 0) {
            accepted << name;
            EXPECT_TRUE(told.isEmpty()) << told.join(QStringLiteral(" | ")).toStdString();
            EXPECT_EQ(LogRows(), before + 1);
            EXPECT_TRUE(QueryScalar(dbPath_, QStringLiteral("select first 1 LOG from USUARIO_LOG order by ID desc"))
                            .toString()
                            .contains(QStringLiteral("Excluído")));
        } else {
            refused << name;
            EXPECT_EQ(told.size(), 1) << told.join(QStringLiteral(" | ")).toStdString();
            EXPECT_EQ(LogRows(), before) << "a refused deletion was logged";
        }
    });
    // Registers whose records go (the employee's own log text among them) and ones whose records
    // the office's rows hold.
    for (const char *expected : {"TfrmCadFuncionario", "TfrmCadFeriado", "TfrmCadCliente", "TfrmCadEventoFolha"})
        EXPECT_TRUE(accepted.contains(QLatin1String(expected)))
            << expected << "; deleted: " << accepted.join(QLatin1Char(' ')).toStdString()
            << "; refused: " << refused.join(QLatin1Char(' ')).toStdString();
    for (const char *expected : {"TfrmCadGrupoCAE", "TfrmCadGrupoISS"})
        EXPECT_TRUE(refused.contains(QLatin1String(expected))) << refused.join(QLatin1Char(' ')).toStdString();
}

} // namespace
} // namespace tarvix::test
