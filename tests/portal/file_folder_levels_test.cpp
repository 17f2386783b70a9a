// The file manager's tree holds every level the folder table holds: folders the portal made
// below the third level show with their files, while new folders stay within three levels.

#include <QTreeWidget>
#include <gtest/gtest.h>

#include "file_manager_fixture.h"
#include "portal/files/folder_store.h"
#include "portal/files/frm_anexos.h"
#include "support/message_script.h"

namespace tarvix::test {
namespace {

// Checks that the folder tree is not cut off at the third level, first on rows in memory and then
// in the window over stored rows. Both tests build a single chain in which folder n hangs under
// folder n - 1, so an ID tells the depth to expect. The window test then lists the one file of the
// deepest folder and tries to add folders from two depths, which must leave the table as it was.
TEST(FolderTreeLevels, EveryStoredLevelIsBuilt)
{
    QList<TFolderRow> rows;
    for (int level = 0; level < 6; ++level)
        rows << TFolderRow{level + 1, QStringLiteral("Nível %1").arg(level + 1), 0, level, level};
    // A row whose level fits no parent stays out, however deep.
    rows << TFolderRow{20, QStringLiteral("Perdida"), 0, 2, 7};
    // Row 20 names folder 2 as its owner, which has stored level 1, so it would need level 2 to
    // fit; it claims 7 and is dropped, leaving 6 nodes.
    const QList<TFolderNode> tree = BuildFolderTree(rows, {});
    ASSERT_EQ(tree.size(), 6);
    for (int i = 0; i < tree.size(); ++i) {
        // Level is the stored level plus one, and Parent is a position in the list, with -1 for
        // the root.
        EXPECT_EQ(tree[i].Level, i + 1);
        EXPECT_EQ(tree[i].Parent, i - 1);
    }
    EXPECT_EQ(FolderPath(tree, 5), QStringLiteral("\\\\Arquivos Cliente\\Nível 1\\Nível 2\\Nível 3\\Nível 4\\Nível 5\\Nível 6"));
}

class FolderLevelsWindow : public FileManagerTest {};

TEST_F(FolderLevelsWindow, DeepFoldersShowWithTheirFilesAndNoNewFolderGoesBelowTheThird)
{
    AddClientWithUser(10, QStringLiteral("C10"), 30);
    QStringList rows;
    for (int level = 0; level < 5; ++level)
        rows << QStringLiteral("insert into CATEGORIA (ID, TITULO, DONOID, NIVEL) values (%1, 'Pasta %1', %2, %3)")
                    .arg(level + 1)
                    .arg(level)
                    .arg(level);
    rows << QStringLiteral("insert into ANEXO (ID, FILENAME, EXTENSION, FILESIZE, EXPIRA) values (1, 'f', 'pdf', 512, "
                           "'2099-12-31')")
         << QStringLiteral("insert into ARQUIVO (ID, CATEGORIAID, ANEXOID, CLIENTEID, DESCRICAO, DATAREF) values (1, 5, "
                           "1, 10, 'Guia do quinto nível', current_date)");
    Exec(rows);
    TfrmAnexos *window = CreateForm<TfrmAnexos>(nullptr);
    window->Show();
    window->SetClient(10);
    for (int id = 1; id <= 5; ++id) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(window->SelectFolder(id));
        int depth = 0;
        for (QTreeWidgetItem *item = window->CmTreeView->currentItem(); item; item = item->parent())
            ++depth;
        // The count takes in both the selected item and the root item, so folder 1 gives 2 and
        // folder 5 gives 6.
        EXPECT_EQ(depth, id + 1) << "below the root \"Arquivos Cliente\"";
    }
    ASSERT_TRUE(window->SelectFolder(5));
    window->ListarArquivos();
    ASSERT_EQ(window->Files().size(), 1);
    EXPECT_EQ(window->Files().first().DESCRICAO, QStringLiteral("Guia do quinto nível"));
    // New folders stay within three levels, also under a deeper folder.
    for (int id : {3, 5}) {
        ASSERT_TRUE(window->SelectFolder(id));
        ScriptedMessages boxes;
        boxes.Expect(QStringLiteral("O limite de níveis de pastas está limitada para 3 níveis."), BoxResult::Ok);
        window->NovaPasta();
        boxes.VerifyAllShown();
    }
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from CATEGORIA")).toInt(), 5);
    FreeForm(window);
}

} // namespace
} // namespace tarvix::test
