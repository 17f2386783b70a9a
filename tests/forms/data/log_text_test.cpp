// The change-log texts of the data form: insert, change (blobs from the snapshot taken when
// editing began), nothing changed, delete, and the item wording of a child window.
#include <gtest/gtest.h>

#include "forms/nav/child_form.h"
#include "platform/data/datasource.h"
#include "platform/data/memorydata.h"

namespace tarvix {
namespace {

class TLogForm : public TClsTavinDBForm {
public:
    using TClsTavinDBForm::TClsTavinDBForm;
};

class LogTextTest : public ::testing::Test {
protected:
    // Leaves one posted row (1, "Ana", "linha", OCULTO empty), whose values are the old side of
    // the texts expected below.
    void SetUp() override
    {
        data.FieldDefs().Add(QStringLiteral("ID"), ftInteger);
        data.FieldDefs().Add(QStringLiteral("NOME"), ftString, 40);
        data.FieldDefs().Add(QStringLiteral("OBS"), ftMemo);
        data.FieldDefs().Add(QStringLiteral("OCULTO"), ftString, 10);
        data.Open();
        // OCULTO is the one invisible field; the expected texts leave it out even when its value
        // changed.
        data.FieldByName("OCULTO")->SetVisible(false);
        // NOME alone gets a label, so the texts show "Nome" beside the bare names ID and OBS.
        data.FieldByName("NOME")->SetDisplayLabel(QStringLiteral("Nome"));
        data.Append();
        data.FieldByName("ID")->SetAsInteger(1);
        data.FieldByName("NOME")->SetAsString(QStringLiteral("Ana"));
        data.FieldByName("OBS")->SetAsString(QStringLiteral("linha"));
        data.Post();
        source.SetDataSet(&data);
    }
    TOrvMemoryData data;
    TDataSource source;
};

TEST_F(LogTextTest, TextsOfInsertChangeAndDelete)
{
    TFormPtr<TLogForm> form(CreateForm<TLogForm>(nullptr));
    form->SetActiveDataSource(&source);

    struct Case {
        const char *what;
        std::function<void()> change;
        QString expected;
    } cases[] = {
        {"change of visible fields and a blob; line breaks",
         [&] {
             // The two characters \r\n come out as one "</br>" in the expected text, which keeps
             // an entry on a single line.
             data.FieldByName("NOME")->SetAsString(QStringLiteral("Ana\r\nMaria"));
             data.FieldByName("OBS")->SetAsString(QStringLiteral("outra"));
             data.FieldByName("OCULTO")->SetAsString(QStringLiteral("x"));
         },
         QStringLiteral("Modificado: | \"Nome\": \"Ana\" >> \"Ana</br>Maria\" | \"OBS\": \"linha\" >> \"outra\".")},
        {"a change of hidden fields only", [&] { data.FieldByName("OCULTO")->SetAsString(QStringLiteral("y")); },
         QString()},
    };
    // Cancel returns the row to "Ana" and "linha", so each case starts from the same old values
    // whatever the one before it changed.
    for (const Case &c : cases) {
        data.Edit();
        c.change();
        EXPECT_EQ(form->GetPostLogText(), c.expected) << c.what;
        data.Cancel();
    }

    // OBS stays empty in the new record and is missing from the expected text, so an insert lists
    // just the filled visible fields.
    data.Append();
    data.FieldByName("ID")->SetAsInteger(2);
    data.FieldByName("NOME")->SetAsString(QStringLiteral("Bia"));
    EXPECT_EQ(form->GetPostLogText(), QStringLiteral("Registro Inserido|ID:>>2|Nome:>>Bia."));
    data.Cancel();

    // The cancelled insert is gone; First goes to the posted row, whose values the delete text
    // lists.
    data.First();
    EXPECT_EQ(form->GetDeleteLogText(), QStringLiteral("Excluído:|ID:1|Nome:Ana|OBS:linha."));
}

TEST_F(LogTextTest, ChildWindowsWordTheirItems)
{
    TFormPtr<TLogForm> owner(CreateForm<TLogForm>(nullptr));
    auto *child = CreateForm<TClsNavChildDBForm>(owner.get());
    EXPECT_EQ(child->ChildOwner(), owner.get());
    EXPECT_FALSE(child->AllowCommit_RollBack()); // the owner commits
    EXPECT_EQ(owner->ChildOwner(), nullptr);
    // The child logs the same row as the first test, so the texts differ by the word "Item" in
    // front.
    child->SetActiveDataSource(&source);
    data.Edit();
    data.FieldByName("NOME")->SetAsString(QStringLiteral("Eva"));
    EXPECT_EQ(child->GetPostLogText(), QStringLiteral("Item Modificado: | \"Nome\": \"Ana\" >> \"Eva\"."));
    data.Cancel();
    EXPECT_TRUE(child->GetDeleteLogText().startsWith(QStringLiteral("Item Excluído:|ID:1")));
    // Freed by hand while its owner is still alive; the owner's TFormPtr goes at the end of the
    // scope.
    FreeForm(child);
}

} // namespace
} // namespace tarvix
