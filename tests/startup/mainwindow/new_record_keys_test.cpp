// A register whose new record gets its number from the table itself (no generator read by the
// data set or the window at Novo) changes and deletes that record in the same window session:
// Novo, the record typed, Gravar, Alterar of the same record, Gravar, Excluir, each read back
// from the database, with one line of the user log per action under the record's number. The
// registers are those the main menu opens whose data set numbers nothing itself, found from
// the windows; each has its typing below, and one without it fails the table.

#include <functional>
#include <map>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include "controls/buttons/cm_button.h"
#include "controls/edits/tavin_custom.h"
#include "forms/nav/nav_db_form.h"
#include "framework/data/cm_dataset.h"
#include "platform/data/fields.h"
#include "startup/support/office_menu_fixture.h"
#include "startup/support/record_rows_cases.h"
#include "support/db_query.h"
#include "support/full_length_office.h"
#include "support/typing.h"

namespace tarvix::test {
namespace {

// Clicks into the window's edit of that name and types `text` over what it holds.
void TypeInto(QWidget *form, const char *name, const QString &text)
{
    auto *edit = form->findChild<QLineEdit *>(QLatin1String(name));
    ASSERT_NE(edit, nullptr) << name;
    QApplication::setActiveWindow(form);
    QTest::mouseClick(edit, Qt::LeftButton);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    TypeText(edit, text);
    QTest::keyClick(edit, Qt::Key_Tab);
}

struct TableNumberedRegister {
    QString table, codeColumn;
    // Types a new record of code `code` (Novo) or changes its description (Alterar).
    std::function<void(TClsNavDBForm *, int code)> typeNew;
    std::function<void(TClsNavDBForm *, const QString &description)> change;
};

const std::map<QString, TableNumberedRegister> &TableNumberedRegisters()
{
    static const auto group = [](const QString &table, const QString &codeColumn) {
        return TableNumberedRegister{
            table, codeColumn,
            [](TClsNavDBForm *form, int code) {
                TypeInto(form, "edtGrupo", QString::number(code));
                TypeInto(form, "edtDescricao", QStringLiteral("GRUPO NOVO ÁGUAS DE SÃO PEDRO"));
                TypeInto(form, "edtDiaVencimento", QStringLiteral("20"));
                TypeInto(form, "edtMesVencimento", QStringLiteral("2"));
                TypeInto(form, "edtDiaUtil", QStringLiteral("1"));
            },
            [](TClsNavDBForm *form, const QString &description) { TypeInto(form, "edtDescricao", description); }};
    };
    static const std::map<QString, TableNumberedRegister> registers{
        {QStringLiteral("TfrmCadGrupoCAE"), group(QStringLiteral("GRUPO_CAE"), QStringLiteral("CODIGO_GRUPO_CAE"))},
        {QStringLiteral("TfrmCadGrupoISS"), group(QStringLiteral("GRUPO_ISS"), QStringLiteral("CODIGO_GRUPO_ISS"))},
    };
    return registers;
}

class NewRecordKeys : public OfficeMenuTest {
protected:
    void SetUp() override
    {
        OfficeMenuTest::SetUp();
        SeedFullLengthOffice(dbPath_);
        witness_.emplace();
        ShowMainMenu();
    }
    void TearDown() override
    {
        witness_.reset();
        OfficeMenuTest::TearDown();
    }
    std::string TakeShown() { return witness_->Take(); }
    QString Text(const QString &sql) { return QueryScalar(dbPath_, sql).toString(); }
    int Count(const QString &sql) { return QueryScalar(dbPath_, sql).toInt(); }

    std::optional<RecordRowsWitness> witness_;
};

TEST_F(NewRecordKeys, ARecordTheTableNumbersIsAlteredAndDeletedInTheSameSession)
{
    QStringList judged;
    int tried = 0;
    WalkRegisterWindows([&](TClsNavDBForm *form, const QString &name) {
        auto *ds = qobject_cast<TCmDataSet *>(form->ActiveDataSet());
        // Registers that make records, and whose data set and window leave the number to the table.
        const bool tableNumbers = ds && !ds->InsertSQL().trimmed().isEmpty() && ds->FindField(QStringLiteral("ID")) &&
                                  !ds->GeneratorField().IsComplete() && !form->UseIDPrimaryKey() &&
                                  form->bbtNew->isVisible() && form->bbtNew->isEnabled();
        if (!tableNumbers)
            return;
        const auto recipe = TableNumberedRegisters().find(name);
        if (recipe == TableNumberedRegisters().end()) {
            ADD_FAILURE() << "a register whose table numbers its records, with no typing in this table";
            return;
        }
        const TableNumberedRegister &r = recipe->second;
        const int code = 9000 + ++tried;
        const QString logs = QStringLiteral("select count(*) from USUARIO_LOG where FORMNAME = '%1' and TABLEID = %2");
        TakeShown();

        ClickOn(form->bbtNew);
        ASSERT_EQ(ds->State(), dsInsert);
        r.typeNew(form, code);
        ClickOn(form->bbtOk);
        EXPECT_EQ(TakeShown(), "") << "Gravar";
        ASSERT_EQ(ds->State(), dsBrowse);
        const int id = ds->FieldByName(QStringLiteral("ID"))->AsInteger();
        EXPECT_EQ(QueryScalar(dbPath_, QStringLiteral("select ID from %1 where %2 = %3").arg(r.table, r.codeColumn).arg(code))
                      .toInt(),
                  id)
            << "the window shows the number the table gave";
        EXPECT_EQ(Count(logs.arg(form->Name()).arg(id)), 1) << "the insertion's line under the record's number";

        ClickOn(form->bbtModify);
        ASSERT_EQ(ds->State(), dsEdit);
        r.change(form, QStringLiteral("GRUPO ALTERADO"));
        ClickOn(form->bbtOk);
        EXPECT_EQ(TakeShown(), "") << "Gravar after Alterar";
        EXPECT_EQ(ds->State(), dsBrowse);
        EXPECT_EQ(Text(QStringLiteral("select DESCRICAO from %1 where ID = %2").arg(r.table).arg(id)),
                  QStringLiteral("GRUPO ALTERADO"));
        EXPECT_EQ(Count(logs.arg(form->Name()).arg(id)), 2) << "the change's line";

        ClickOn(form->bbtDelete);
        EXPECT_EQ(TakeShown().find("caixa") != std::string::npos, true) << "Excluir asks";
        EXPECT_EQ(Count(QStringLiteral("select count(*) from %1 where ID = %2").arg(r.table).arg(id)), 0);
        EXPECT_EQ(Count(logs.arg(form->Name()).arg(id)), 3) << "the deletion's line";
        judged << name;
    });
    for (const char *expected : {"TfrmCadGrupoCAE", "TfrmCadGrupoISS"})
        EXPECT_TRUE(judged.contains(QLatin1String(expected))) << judged.join(QLatin1Char(' ')).toStdString();
}

} // namespace
} // namespace tarvix::test
