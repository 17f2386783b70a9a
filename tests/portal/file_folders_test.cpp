// The file manager's folders: the tree as it is built from CATEGORIA, the drop rules, and the
// window's folder operations with their refusals over a real database.

#include <functional>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "file_manager_fixture.h"
#include "portal/files/file_dialogs.h"
#include "portal/files/folder_icons.h"
#include "portal/files/folder_store.h"
#include "portal/files/frm_anexos.h"
#include "portal/senders/upload_senders.h"
#include "support/typing.h"

namespace tarvix::test {
namespace {

// Tests the folder rules first on plain lists of rows, where building, paths, drops and icons need
// no window, and then through the window with a database behind it. The window tests start from
// the same seeded tree, set up again for each of them. Operations open their dialogs and boxes
// modally, so a test sets up the answers first, then calls the operation, and afterwards reads
// back the tables, the log or the window. The tests about another workstation write to the
// database directly, between the window's reading of the tree and its own attempt to save.
TFolderRow folder(int id, const char *title, int owner, int nivel, int rotina = 0)
{
    // The row holds the routine before the owner; the helper takes it last, so that unprotected
    // folders can leave it at 0.
    return TFolderRow{id, QString::fromUtf8(title), rotina, owner, nivel};
}

TEST(FolderTree, SiblingsIgnoreCaseAndRowsMustFitTheirPlace)
{
    EXPECT_TRUE(BuildFolderTree({}, {}).isEmpty());
    // The callback tells whether the user may use a routine: 9 is granted and 10 refused, which is
    // what separates a protected folder from a locked one.
    const QList<TFolderNode> tree = BuildFolderTree(
        {folder(1, "ABD", 0, 0), folder(2, "abc", 0, 0), folder(3, "Guias", 2, 1), folder(4, "Perdida", 2, 2),
         folder(5, "Protegida", 0, 0, 9), folder(6, "Fechada", 0, 0, 10)},
        [](int rotina) { return rotina == 9; });
    QStringList order;
    for (const TFolderNode &node : tree)
        order << node.Row.TITULO;
    // "Perdida" claims level 2 under a level-0 folder: it fits nowhere and is not shown.
    EXPECT_EQ(order, (QStringList{"abc", "Guias", "ABD", "Fechada", "Protegida"}));
    // Parent is a position in the returned list, not an ID. Children directly follow their parent,
    // so "Guias" stands at 1 behind "abc" at 0, ahead of the next top folder. A comparison by
    // letter case would have put "ABD" first.
    EXPECT_EQ(tree[1].Parent, 0);
    EXPECT_EQ(tree[1].Level, 2);
    EXPECT_EQ(FolderPath(tree, 1), QStringLiteral("\\\\Arquivos Cliente\\abc\\Guias"));
    // Position -1 stands for the root, whose path is the common start of the other paths.
    EXPECT_EQ(FolderPath(tree, -1), QStringLiteral("\\\\Arquivos Cliente"));
    EXPECT_EQ(tree[3].Access, TFolderAccess::Locked);
    EXPECT_EQ(tree[4].Access, TFolderAccess::Protected);
}

TEST(FolderTree, DropRules)
{
    // A (level 1) > B (2) > C (3); D (1) > E (2).
    const QList<TFolderNode> tree = BuildFolderTree(
        {folder(1, "A", 0, 0), folder(2, "B", 1, 1), folder(3, "C", 2, 2), folder(4, "D", 0, 0), folder(5, "E", 4, 1)},
        {});
    // CanDropFolder takes positions in the tree, while the cases name folders by ID, so IDs are
    // looked up first.
    const auto index = [&](int id) {
        for (int i = 0; i < tree.size(); ++i)
            if (tree[i].Row.ID == id)
                return i;
        return -1;
    };
    // A drop fits when the target's level plus the number of levels in the dragged subtree is at
    // most 3. B onto D gives 1 + 2 = 3 and passes, A onto D gives 1 + 3 = 4 and fails, and C onto
    // E gives 2 + 1 = 3 and passes.
    struct Case {
        int dragged, target;  // target 0: the root
        bool accepted;
    } cases[] = {
        {2, 2, false}, // onto itself
        {2, 1, false}, // onto its parent
        {1, 4, false}, // two levels below it onto a level-1 folder
        {1, 3, false}, // onto a node below it
        {1, 0, false}, // the root is already its parent
        {2, 0, true},  // a subtree of two levels onto the root
        {2, 4, true},  // B > C under D: C ends three levels deep
        {1, 5, false}, // A > B > C under E would put C five levels deep
        {3, 5, true},  // C under E: level 3
        {5, 1, true},
    };
    // Target 0 has to become -1 here, because position 0 is folder A and not the root.
    for (const Case &c : cases)
        EXPECT_EQ(CanDropFolder(tree, index(c.dragged), c.target ? index(c.target) : -1), c.accepted)
            << c.dragged << " -> " << c.target;
}

TEST(FolderTree, EachAccessHasItsOwnPictureOpenedWhenSelected)
{
    // Converted to QImage because images compare by their pixels, which is what tells two pictures
    // apart here.
    const auto image = [](TFolderAccess access, QIcon::Mode mode) {
        return FolderIcon(access).pixmap(16, 16, mode).toImage();
    };
    const TFolderAccess kinds[] = {TFolderAccess::Open, TFolderAccess::Protected, TFolderAccess::Locked};
    for (TFolderAccess a : kinds) {
        // A null image differs from a real one, so the comparisons below would let a single
        // missing picture pass without this check.
        EXPECT_FALSE(image(a, QIcon::Normal).isNull());
        EXPECT_NE(image(a, QIcon::Normal), image(a, QIcon::Selected)) << int(a);
        for (TFolderAccess b : kinds) {
            if (a != b) {
                EXPECT_NE(image(a, QIcon::Normal), image(b, QIcon::Normal)) << int(a) << " " << int(b);
            }
        }
    }
}

// Seeds the chain Fiscal (1) > Guias (2) > Mensais (3), which already uses all three levels, and
// the top folder Pessoal (4), which is empty. IDs made by the program come from generators
// restarted at 1000, so they stay clear of these rows.
class FoldersTest : public FileManagerTest {
protected:
    void SetUp() override
    {
        FileManagerTest::SetUp();
        Exec({QStringLiteral("insert into CATEGORIA (ID, TITULO, DONOID, NIVEL) values (1, 'Fiscal', 0, 0)"),
              QStringLiteral("insert into CATEGORIA (ID, TITULO, DONOID, NIVEL) values (2, 'Guias', 1, 1)"),
              QStringLiteral("insert into CATEGORIA (ID, TITULO, DONOID, NIVEL) values (3, 'Mensais', 2, 2)"),
              QStringLiteral("insert into CATEGORIA (ID, TITULO, DONOID, NIVEL) values (4, 'Pessoal', 0, 0)"),
              QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME) values (10, 'C10', 'Padaria')")});
        // Created after the rows are in, since the tests select folders straight away without
        // rebuilding the tree.
        window_ = CreateForm<TfrmAnexos>(nullptr);
        window_->Show();
    }
    void TearDown() override
    {
        // The window goes before the base class takes down the hooks and the database it works
        // with.
        FreeForm(window_);
        FileManagerTest::TearDown();
    }
    // Names the folder in the name dialog and presses OK.
    void AnswerFolderName(const QString &name)
    {
        // This just arms the hook; the handler runs later, when an operation opens the dialog. The
        // name is therefore captured by value, as the caller's string may be gone by then.
        OnModal([name](TForm *form) {
            auto *dialog = qobject_cast<TfrmAnexoPasta *>(form);
            ASSERT_TRUE(dialog);
            dialog->EdtPasta->setText(name);
            dialog->btnOKClick();
            // A refused name leaves the dialog open, and the operation returns only when the
            // dialog closes, so the handler cancels it to let the test go on.
            if (!dialog->Confirmed)
                dialog->SetModalResult(mrCancel);
        });
    }
    QVariantList Folder(int id)
    {
        // The tests address these columns by position: 0 title, 1 owner, 2 level, 3 routine. An
        // empty list means that the row no longer exists.
        const auto rows = Rows(QStringLiteral("select TITULO, DONOID, NIVEL, ROTINAID from CATEGORIA where ID = %1").arg(id));
        return rows.isEmpty() ? QVariantList() : rows.first();
    }

    // A test may free this window and put a new one in its place; TearDown frees whichever is held
    // at the end.
    TfrmAnexos *window_ = nullptr;
};

TEST_F(FoldersTest, AddsUnderTheSelectedNodeWithinThreeLevels)
{
    // ID 0 selects the root, so the new row gets owner 0 and level 0.
    ASSERT_TRUE(window_->SelectFolder(0));
    AnswerFolderName(QStringLiteral("Contratos"));
    window_->NovaPasta();
    const int id = Scalar(QStringLiteral("select ID from CATEGORIA where TITULO = 'Contratos'")).toInt();
    EXPECT_EQ(Folder(id), (QVariantList{"Contratos", 0, 0, QVariant()}));
    EXPECT_EQ(window_->SelectedFolderId(), id);
    EXPECT_EQ(LogTexts(QStringLiteral("frmAnexoPasta")),
              QStringList{"Adicionada nova pasta para envio de arquivos, nome: \\\\Arquivos Cliente\\Contratos"});

    // A name a sibling bears (letter case aside) keeps the dialog open; the user gives up.
    ASSERT_TRUE(window_->SelectFolder(1));
    ScriptedMessages boxes;
    // The box is scripted before the call because it comes up inside NovaPasta, when the handler
    // presses OK on the taken name.
    boxes.Expect(QStringLiteral("Esta pasta especificada já existe"), BoxResult::Ok);
    AnswerFolderName(QStringLiteral("GUIAS"));
    window_->NovaPasta();
    EXPECT_EQ(Count(QStringLiteral("CATEGORIA"), QStringLiteral("upper(TITULO) = 'GUIAS'")), 1);

    // Mensais has stored level 2, which is the third level shown, so a folder below it would be
    // the fourth.
    ASSERT_TRUE(window_->SelectFolder(3));
    boxes.Expect(QStringLiteral("O limite de níveis de pastas está limitada para 3 níveis."), BoxResult::Ok);
    window_->NovaPasta();
    // The four seeded folders and "Contratos"; neither refused attempt left a row.
    EXPECT_EQ(Count(QStringLiteral("CATEGORIA")), 5);
}

// The name dialog opens holding a proposed name ("Nova pasta", or the folder's own name to
// rename it) selected: the name the user types, confirmed by Enter or by OK, replaces it, in the
// database and on the portal (the folder goes with the files sent in it).
TEST_F(FoldersTest, TypedFolderNamesReplaceTheProposedOnes)
{
    // AtOnce types as soon as the dialog opens and confirms with Enter. BackFromOk first leaves
    // the field and returns to it, then clicks OK.
    enum class Way { AtOnce, BackFromOk };
    struct Case {
        const char *name;
        bool rename;
        int folder;      // selected before: the parent (add) or the folder itself (rename)
        Way way;
        QString typed;
    } cases[] = {
        {"nova pasta, digitando em seguida", false, 0, Way::AtOnce, QStringLiteral("Declarações Anuais")},
        {"nova pasta, de volta com Shift+Tab", false, 1, Way::BackFromOk, QStringLiteral("Obrigações Acessórias")},
        {"renomear, digitando em seguida", true, 2, Way::AtOnce, QStringLiteral("Guias de Recolhimento São Paulo")},
        {"renomear, de volta com Shift+Tab", true, 4, Way::BackFromOk, QStringLiteral("Departamento Pessoal")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(window_->SelectFolder(c.folder));
        // Read before the dialog opens, because a rename replaces this title in the table.
        const QString expectedProposal = c.rename ? Folder(c.folder).value(0).toString() : QStringLiteral("Nova pasta");
        QString proposed;
        OnModal([&](TForm *form) {
            auto *dialog = qobject_cast<TfrmAnexoPasta *>(form);
            ASSERT_TRUE(dialog);
            // Focus belongs to the active window, so without this the focus checks and the key
            // presses below would have no sure target.
            QApplication::setActiveWindow(dialog);
            QLineEdit *edit = dialog->EdtPasta;
            proposed = edit->text();
            ASSERT_TRUE(edit->hasFocus());
            if (c.way == Way::BackFromOk) {
                QTest::keyClick(edit, Qt::Key_Tab);
                ASSERT_FALSE(edit->hasFocus());
                // Shift+Tab goes to whichever widget took the focus. A line edit entered by Tab or
                // Shift+Tab selects its whole text, so the proposed name is again ready to be
                // replaced.
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
                ASSERT_TRUE(edit->hasFocus());
            }
            TypeText(edit, c.typed);
            // Confirmed by Enter in the name, or by a click on OK.
            if (c.way == Way::AtOnce)
                QTest::keyClick(edit, Qt::Key_Return);
            else
                QTest::mouseClick(dialog->btnOK, Qt::LeftButton);
            EXPECT_TRUE(dialog->Confirmed);
            if (!dialog->Confirmed)
                dialog->SetModalResult(mrCancel);
        });
        if (c.rename)
            window_->RenomearPasta();
        else
            window_->NovaPasta();
        EXPECT_EQ(proposed, expectedProposal);
        // The lookup needs the exact typed title. If letters of the proposed name had stayed in
        // the field, no row would match and the check below would show the last stored title.
        const QVariant id = Scalar(QStringLiteral("select ID from CATEGORIA where TITULO = '%1'").arg(c.typed));
        ASSERT_TRUE(id.isValid()) << "stored: "
                                  << Rows(QStringLiteral("select TITULO from CATEGORIA order by ID")).last().value(0)
                                         .toString().toStdString();
        if (c.rename) {
            // The row found by the new title must be the one selected before, so a rename changes
            // the row in place and does not add another.
            EXPECT_EQ(id.toInt(), c.folder);
        }

        // A file sent from the folder carries the folder's name to the portal.
        Exec({QStringLiteral("insert into ANEXO (ID, IDMD5, FILENAME, EXTENSION, FILESIZE, CONTENT) values (%1, 'md5%1', "
                             "'guia', 'pdf', 8, 'conteudo')")
                  .arg(900 + id.toInt()),
              QStringLiteral("insert into ARQUIVO (ID, CATEGORIAID, ANEXOID, CLIENTEID, DESCRICAO, DATAREF) values (%1, "
                             "%2, %1, 10, 'Guia', '2024-03-01')")
                  .arg(900 + id.toInt())
                  .arg(id.toInt())});
        // One number serves as the ID of both the attachment and the file: 900 plus the folder's
        // ID, so folder 2 uses 902 and folder 4 uses 904. The cases can then store their files
        // side by side.
        TUpload file(TUploadKind::Arquivo);
        file.Arquivo = TUploadArquivo{900 + id.toInt(), 900 + id.toInt(), 0, QStringLiteral("C10"), QStringLiteral("Guia")};
        TPortalSettings settings;
        settings.Option.Exportacao.CHAVE_EXP = portal_.BaseUrl();
        settings.Option.Exportacao.SENHA_EXP = portal_.Password;
        settings.Versao = PortalProgramVersion();
        TSendControl control;
        // The sender for this kind of upload is called directly, without the upload queue, so its
        // outcome and the request it made can be checked at once.
        const TSendOutcome outcome = SenderFor(file.Tipo)(file, settings, control);
        ASSERT_TRUE(outcome.Enviado) << outcome.Mensagem.toStdString();
        const FakeExport sent = portal_.Requests().last().Export;
        // Values are found through the header's column names, so the check does not depend on the
        // order in which the export writes its columns.
        const QStringList header = sent.Headers.value(QStringLiteral("CATEGORIA"));
        QStringList sentTitle;
        // Rows are filtered by this folder's ID, so other folders in the same export do not count.
        // The comparison below then wants exactly one row, bearing the typed title.
        for (const QStringList &row : sent.Records.value(QStringLiteral("CATEGORIA")))
            if (row.value(header.indexOf(QStringLiteral("ID"))) == id.toString())
                sentTitle << row.value(header.indexOf(QStringLiteral("TITULO")));
        EXPECT_EQ(sentTitle, QStringList{c.typed});
    }
}

// Another workstation renames the folder while this one's rename dialog is open: this one's
// typed title is refused with the reload offer (the other's kept), and "Sim" shows it.
TEST_F(FoldersTest, RenameKeepsAnotherWorkstationsRename)
{
    ASSERT_TRUE(window_->SelectFolder(2));
    OnModal([&](TForm *form) {
        auto *dialog = qobject_cast<TfrmAnexoPasta *>(form);
        ASSERT_TRUE(dialog);
        QApplication::setActiveWindow(dialog);
        // Runs with the dialog already open, so the title the user started from is out of date by
        // the time OK is clicked.
        Exec(QStringLiteral("update CATEGORIA set TITULO = 'Guias Federais' where ID = 2"));
        TypeText(dialog->EdtPasta, QStringLiteral("Guias Estaduais"));
        QTest::mouseClick(dialog->btnOK, Qt::LeftButton);
    });
    ScriptedMessages boxes;
    boxes.Expect(QStringLiteral("O registro foi alterado por outra estação de trabalho"), BoxResult::Yes);
    QTest::mouseClick(window_->spdRenomearPasta, Qt::LeftButton);
    // The handler refers to this test's surroundings and would write to the folder again on
    // another dialog, so it is taken out once the click has returned.
    SetModalShownHook({});
    boxes.VerifyAllShown();
    EXPECT_EQ(Folder(2).value(0), QVariant("Guias Federais"));
    // The field shows the whole path, so just its end is compared. It can hold this title only
    // after the tree was read again, as the window had loaded "Guias".
    EXPECT_TRUE(window_->edtPastaAtiva->text().endsWith(QStringLiteral("Guias Federais")))
        << window_->edtPastaAtiva->text().toStdString();
}

TEST_F(FoldersTest, DeletesOnlyAnEmptyUnprotectedFolder)
{
    // Puts a file in folder 4, so that 4 is refused for its file and 2 for its subfolder.
    Exec({QStringLiteral("insert into ANEXO (ID, FILENAME, EXTENSION) values (50, 'a', 'pdf')"),
          QStringLiteral("insert into ARQUIVO (ID, CATEGORIAID, ANEXOID, CLIENTEID) values (60, 4, 50, 10)")});
    ScriptedMessages boxes;
    // Both refusals come without a question first, so the script holds one box for each call.
    boxes.Expect(QStringLiteral("já possui arquivo anexado ou uma subpasta"), BoxResult::Ok)
        .Expect(QStringLiteral("já possui arquivo anexado ou uma subpasta"), BoxResult::Ok);
    ASSERT_TRUE(window_->SelectFolder(4));  // holds a file
    window_->ExcluirPasta();
    ASSERT_TRUE(window_->SelectFolder(2));  // holds a subfolder
    window_->ExcluirPasta();
    EXPECT_EQ(Count(QStringLiteral("CATEGORIA")), 4);

    // Mensais has neither files nor subfolders, so its protection is the one thing that can stop
    // the deletion. Once that is lifted, the same call removes it.
    ASSERT_TRUE(window_->SelectFolder(3));
    boxes.Expect(QStringLiteral("Deseja realmente proteger essa pasta?"), BoxResult::Yes)
        .Expect(QStringLiteral("Pasta protegida com sucesso!"), BoxResult::Ok)
        .Expect(QStringLiteral("Esta pasta está protegida"), BoxResult::Ok);
    window_->ProtegerPasta();
    window_->ExcluirPasta();
    EXPECT_FALSE(Folder(3).isEmpty());

    boxes.Expect(QStringLiteral("Deseja realmente desproteger essa pasta?"), BoxResult::Yes)
        .Expect(QStringLiteral("Pasta desprotegida com sucesso!"), BoxResult::Ok)
        .Expect(QStringLiteral("Deseja realmente excluir esta pasta?"), BoxResult::Yes);
    window_->DesprotegerPasta();
    window_->ExcluirPasta();
    EXPECT_TRUE(Folder(3).isEmpty());
    EXPECT_EQ(LogTexts(QStringLiteral("frmAnexos")).last(), "Pasta removida: \\\\Arquivos Cliente\\Fiscal\\Guias\\Mensais");
}

// A folder operation that meets another workstation's change made while its question was open
// (or since the tree was read): it changes nothing the other did and says so.
TEST_F(FoldersTest, AnOperationMeetingAnotherWorkstationsChangeKeepsItAndSaysSo)
{
    // Routine 900 is prepared for the last case, where the other workstation links it to the
    // folder while this one is still asking.
    Exec({QStringLiteral("insert into ANEXO (ID, FILENAME, EXTENSION) values (50, 'contrato social', 'pdf')"),
          QStringLiteral("insert into ROTINA (ID, MODULOID, NOME, ATIVO) values (900, 8, 'Pasta Protegida - Mensais', 1)")});
    struct Case {
        const char *what;
        int folder;
        std::function<void()> operation;
        const char *question;      // the box during which the other workstation acts
        QStringList other;         // what it does
        const char *refusal;       // the box that follows
        const char *checkSql;      // what must stay as the other left it
        QVariantList expected;
    };
    const Case cases[] = {
        {"Excluir pasta, the other puts a file in it", 3, [&] { window_->ExcluirPasta(); },
         "Deseja realmente excluir esta pasta?",
         {QStringLiteral("insert into ARQUIVO (ID, CATEGORIAID, ANEXOID, CLIENTEID) values (60, 3, 50, 10)")},
         "já possui arquivo anexado ou uma subpasta",
         "select (select count(*) from CATEGORIA where ID = 3), (select count(*) from ARQUIVO where ID = 60) "
         "from RDB$DATABASE",
         {1, 1}},
        {"Excluir pasta, the other adds a subfolder", 4, [&] { window_->ExcluirPasta(); },
         "Deseja realmente excluir esta pasta?",
         {QStringLiteral("insert into CATEGORIA (ID, TITULO, DONOID, NIVEL) values (5, 'Anuais', 4, 1)")},
         "já possui arquivo anexado ou uma subpasta",
         "select (select count(*) from CATEGORIA where ID = 4), (select count(*) from CATEGORIA where ID = 5) "
         "from RDB$DATABASE",
         {1, 1}},
        {"Proteger Pasta, the other protects it", 3, [&] { window_->ProtegerPasta(); },
         "Deseja realmente proteger essa pasta?",
         {QStringLiteral("update CATEGORIA set ROTINAID = 900 where ID = 3")},
         "Esta pasta já está protegida",
         "select (select ROTINAID from CATEGORIA where ID = 3), (select count(*) from ROTINA where NOME like "
         "'Pasta Protegida - Mensais%'), (select count(*) from USUARIO_ROTINA UR join ROTINA R on R.ID = "
         "UR.ROTINAID where R.NOME like 'Pasta Protegida%') from RDB$DATABASE",
         {900, 1, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh reading, because the case before it changed rows behind
        // the window's back.
        window_->MontarArvore();
        ASSERT_TRUE(window_->SelectFolder(c.folder));
        QStringList shown;
        // A responder of its own is needed instead of a fixed script, since it has to change the
        // database while the question is open.
        const MessageBoxResponder previous = SetMessageBoxResponder([&](const MessageBoxRequest &request) {
            shown << request.Text;
            if (request.Text.contains(QString::fromUtf8(c.question))) {
                // The question was asked while the operation was still allowed, and the change
                // lands before the answer. Only a check made after the answer can notice it.
                Exec(c.other);
                return int(BoxResult::Yes);
            }
            return int(BoxResult::Ok);
        });
        c.operation();
        // Put back before the asserts, which may leave the test early, because the responder
        // refers to variables of this loop.
        SetMessageBoxResponder(previous);
        // Exactly the question and one more box. A deletion that went through would show one box,
        // and a protection that went through would end with a success text, which the next check
        // turns down.
        ASSERT_EQ(shown.size(), 2) << shown.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(shown[1].contains(QString::fromUtf8(c.refusal))) << shown[1].toStdString();
        // For the protection case, {900, 1, 0} means that the folder keeps the other's routine, no
        // second routine was made and no access rows were written.
        EXPECT_EQ(Rows(QLatin1String(c.checkSql)).value(0), c.expected);
    }

    // Moving a folder another workstation moved since the tree was read: the reload offer.
    window_->MontarArvore();
    Exec(QStringLiteral("update CATEGORIA set DONOID = 4, NIVEL = 1 where ID = 2"));
    ScriptedMessages boxes;
    boxes.Expect(QStringLiteral("O registro foi alterado por outra estação de trabalho"), BoxResult::Yes);
    EXPECT_FALSE(window_->MoverPasta(2, 0));
    boxes.VerifyAllShown();
    EXPECT_EQ(Folder(2), (QVariantList{"Guias", 4, 1, QVariant()}));
    // Guias appears under Pessoal, where the other workstation put it, so the answer "Yes" has
    // reloaded the tree and kept the folder selected.
    EXPECT_EQ(window_->CaminhoPasta(), QStringLiteral("\\\\Arquivos Cliente\\Pessoal\\Guias"));
}

// A folder another workstation deleted since the tree was read: a rename or a move of it, a move
// into it and a new folder under it are refused with the reload offer, which says it was
// deleted; nothing is written (no folder is left without its parent) and "Sim" shows the tree
// without it.
TEST_F(FoldersTest, AFolderAnotherWorkstationDeletedIsSaidDeletedAndGetsNothing)
{
    const QString deleted = QStringLiteral("foi excluído por outra estação de trabalho");
    struct Case {
        const char *what;
        int selected;                // the folder selected first
        int gone;                    // the one the other workstation deletes
        std::function<void()> operation;
        bool inDialog;               // deleted while the name dialog is open, else before
    };
    const Case cases[] = {
        {"Renomear pasta", 3, 3, [&] { QTest::mouseClick(window_->spdRenomearPasta, Qt::LeftButton); }, true},
        {"Adicionar pasta under it", 4, 4, [&] { QTest::mouseClick(window_->spdNovaPasta, Qt::LeftButton); }, true},
        {"moving it", 3, 3, [&] { EXPECT_FALSE(window_->MoverPasta(3, 4)); }, false},
        {"moving another folder into it", 3, 4, [&] { EXPECT_FALSE(window_->MoverPasta(3, 4)); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Brings folders 3 and 4 back to their seeded state and removes added ones. "update or
        // insert" works whether or not the previous case deleted the row.
        Exec({QStringLiteral("delete from CATEGORIA where ID > 4"),
              QStringLiteral("update or insert into CATEGORIA (ID, TITULO, DONOID, NIVEL) values (3, 'Mensais', 2, 2) "
                             "matching (ID)"),
              QStringLiteral("update or insert into CATEGORIA (ID, TITULO, DONOID, NIVEL) values (4, 'Pessoal', 0, 0) "
                             "matching (ID)")});
        window_->MontarArvore();
        ASSERT_TRUE(window_->SelectFolder(c.selected));
        const QString gone = QStringLiteral("delete from CATEGORIA where ID = %1").arg(c.gone);
        // Renaming and adding pass through the name dialog, so the deletion can happen while it is
        // open. A move has no dialog, so there the row goes after the tree was read and before the
        // call.
        if (c.inDialog) {
            OnModal([&](TForm *form) {
                auto *dialog = qobject_cast<TfrmAnexoPasta *>(form);
                ASSERT_TRUE(dialog);
                QApplication::setActiveWindow(dialog);
                Exec(gone);
                TypeText(dialog->EdtPasta, QStringLiteral("Contratos Sociais"));
                QTest::mouseClick(dialog->btnOK, Qt::LeftButton);
            });
        } else {
            Exec(gone);
        }
        ScriptedMessages boxes;
        boxes.Expect(deleted, BoxResult::Yes);
        c.operation();
        SetModalShownHook({});
        boxes.VerifyAllShown();
        EXPECT_EQ(Count(QStringLiteral("CATEGORIA"), QStringLiteral("ID = %1").arg(c.gone)), 0);
        // Catches a new folder written in spite of the refusal and any folder whose owner is
        // missing. Owner 0 is left out because the root has no row in the table.
        EXPECT_EQ(Count(QStringLiteral("CATEGORIA"), QStringLiteral("TITULO = 'Contratos Sociais' or DONOID not in "
                                                                    "(select ID from CATEGORIA) and DONOID <> 0")),
                  0)
            << "a folder without its parent";
        // SelectFolder returns false for an ID that the tree does not hold, which shows that the
        // tree was read again.
        EXPECT_FALSE(window_->SelectFolder(c.gone)) << "Sim shows the tree without it";
    }
}

TEST_F(FoldersTest, ProtectionGivesTheSupervisorAccessAndListsTheOthersWithout)
{
    // Of these three, just ANA should get an access row: BIA is disabled, and CAIO has module 3,
    // not module 8, to which the folder's routine belongs.
    Exec({QStringLiteral("insert into USUARIO (ID, USUARIO) values (5, 'ANA')"),
          QStringLiteral("insert into USUARIO (ID, USUARIO, DESATIVADO) values (6, 'BIA', 'T')"),
          QStringLiteral("insert into USUARIO (ID, USUARIO) values (7, 'CAIO')"),
          QStringLiteral("insert into USUARIO_MODULO (USUARIOID, MODULOID) values (5, 8)"),
          QStringLiteral("insert into USUARIO_MODULO (USUARIOID, MODULOID) values (6, 8)"),
          QStringLiteral("insert into USUARIO_MODULO (USUARIOID, MODULOID) values (7, 3)")});
    ASSERT_TRUE(window_->SelectFolder(1));
    ScriptedMessages boxes;
    boxes.Expect(QStringLiteral("Deseja realmente proteger essa pasta?"), BoxResult::Yes)
        .Expect(QStringLiteral("Pasta protegida com sucesso!"), BoxResult::Ok);
    window_->ProtegerPasta();
    const int rotina = Folder(1).value(3).toInt();
    ASSERT_GT(rotina, 0);
    EXPECT_EQ(Rows(QStringLiteral("select MODULOID, CTRL_INDEX, CTRL_INDEX_OWNER, NOME, ATIVO from ROTINA where ID = %1")
                       .arg(rotina)),
              (QList<QVariantList>{{8, -1, 7, "Pasta Protegida - Fiscal", 1}}));
    QList<QVariantList> access{{userId_, 1}};
    // If the signed-in user is already number 5, the row with status 1 stands for that user and no
    // second one is expected.
    if (userId_ != 5)
        access.append({5, 0});
    EXPECT_EQ(Rows(QStringLiteral("select USUARIOID, STATUS from USUARIO_ROTINA where ROTINAID = %1 order by STATUS desc, "
                                  "USUARIOID")
                       .arg(rotina)),
              access);
    EXPECT_EQ(window_->SelectedAccess(), TFolderAccess::Protected);

    // Renaming a protected folder renames its routine.
    OnModal([](TForm *form) {
        auto *dialog = qobject_cast<TfrmAnexoPasta *>(form);
        dialog->EdtPasta->setText(QStringLiteral("Fiscal 2024"));
        dialog->btnOKClick();
    });
    window_->RenomearPasta();
    // Looked up by the same routine ID, so the rename must change the existing routine's name and
    // keep the folder linked to it.
    EXPECT_EQ(Scalar(QStringLiteral("select NOME from ROTINA where ID = %1").arg(rotina)),
              QVariant("Pasta Protegida - Fiscal 2024"));

    // Another user without access sees it locked and can do nothing to it or its files.
    Exec(QStringLiteral("delete from USUARIO_ROTINA where USUARIOID = %1").arg(userId_));
    // Access is worked out while the tree is built, so the removed row shows after a rebuild.
    window_->MontarArvore();
    ASSERT_TRUE(window_->SelectFolder(1));
    // The fixture signs in a supervisor, yet the folder is locked: access comes from the user's
    // row for the routine, not from being a supervisor.
    EXPECT_EQ(window_->SelectedAccess(), TFolderAccess::Locked);
    EXPECT_TRUE(window_->pnlPastaProtegida->isVisibleTo(window_));
    EXPECT_FALSE(window_->PodeGerenciarArquivos());
    EXPECT_FALSE(window_->CanMoveFolder(1, 4));
    // Pessoal under Fiscal would reach level 2, well within the limit, so it is the lock that
    // refuses this drop.
    EXPECT_FALSE(window_->CanMoveFolder(4, 1));

    // Unprotecting keeps the routine inactive and removes every access row.
    Exec(QStringLiteral("insert into USUARIO_ROTINA (USUARIOID, ROTINAID, STATUS) values (%1, %2, 1)").arg(userId_).arg(rotina));
    window_->MontarArvore();
    ASSERT_TRUE(window_->SelectFolder(1));
    boxes.Expect(QStringLiteral("Deseja realmente desproteger essa pasta?"), BoxResult::Yes)
        .Expect(QStringLiteral("Pasta desprotegida com sucesso!"), BoxResult::Ok);
    window_->DesprotegerPasta();
    EXPECT_EQ(Count(QStringLiteral("USUARIO_ROTINA"), QStringLiteral("ROTINAID = %1").arg(rotina)), 0);
    EXPECT_EQ(Scalar(QStringLiteral("select ATIVO from ROTINA where ID = %1").arg(rotina)).toInt(), 0);
    // The folder loses its link to the routine, while the routine's own row stays in its table
    // with ATIVO 0.
    EXPECT_TRUE(Folder(1).value(3).isNull());
}

TEST_F(FoldersTest, MovingKeepsTheSubfoldersUnderTheMovedFolder)
{
    // Guias (level 2, with Mensais below) onto the root.
    EXPECT_FALSE(window_->CanMoveFolder(2, 1));
    ASSERT_TRUE(window_->MoverPasta(2, 0));
    EXPECT_EQ(Folder(2), (QVariantList{"Guias", 0, 0, QVariant()}));
    // Mensais keeps its owner, but its level must fall from 2 to 1 along with the parent's. A row
    // whose level does not follow its owner's is left out when the tree is built.
    EXPECT_EQ(Folder(3), (QVariantList{"Mensais", 2, 1, QVariant()}));
    EXPECT_EQ(window_->CaminhoPasta(), QStringLiteral("\\\\Arquivos Cliente\\Guias"));
    EXPECT_EQ(LogTexts(QStringLiteral("frmAnexos")).last(),
              "Movido da pasta: \\\\Arquivos Cliente\\Fiscal para a nova pasta:\\\\Arquivos Cliente");

    // Reopened, the tree shows the same places.
    FreeForm(window_);
    // A new window knows nothing of the move and builds its tree from the table alone, so this
    // checks the stored owners and levels.
    window_ = CreateForm<TfrmAnexos>(nullptr);
    window_->Show();
    ASSERT_TRUE(window_->SelectFolder(3));
    EXPECT_EQ(window_->CaminhoPasta(), QStringLiteral("\\\\Arquivos Cliente\\Guias\\Mensais"));

    ScriptedMessages boxes;
    boxes.Expect(QStringLiteral("não pode ser movida"), BoxResult::Ok);
    // ID 0 is the root, which has no parent to be moved from.
    EXPECT_FALSE(window_->MoverPasta(0, 1));
}

} // namespace
} // namespace tarvix::test
