// The file manager's files over a real database and the fake portal: the list and its texts,
// a file added through the dialog, opened and restored byte for byte, edited, sent, deleted
// locally and on the portal, and the size limit.

#include <functional>

#include <QLabel>
#include <QScrollBar>
#include <QScrollArea>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>
#include <QLabel>

#include <QLabel>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QSplitter>

#include "controls/buttons/cm_button.h"
#include "controls/edits/tavin_custom.h"
#include "controls/pictures/upload_pictures.h"
#include "controls/simple/orv_storage.h"
#include "forms/data/find_seam.h"
#include "forms/search/find_form.h"
#include "framework/data/cm_query.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/data/transaction_params.h"
#include "platform/fb/fb_statement.h"
#include "platform/data/fields.h"
#include "forms/base/cls_form.h"
#include "file_manager_fixture.h"
#include "support/fake_portal_sync.h"
#include "support/local_http_server.h"
#include "support/message_script.h"
#include "support/grid_titles.h"
#include "framework/ui/window_messages.h"
#include "portal/sync/sync_state.h"
#include "portal/files/file_choice.h"
#include "portal/files/file_dialogs.h"
#include "portal/files/file_list.h"
#include "portal/files/file_receipt.h"
#include "portal/files/file_upload_panel.h"
#include "tests/portal/upload_header_span.h"
#include "registry/upload/upload_grid_header.h"
#include "registry/upload/upload_row_view.h"
#include "portal/files/frm_anexo_arquivo.h"
#include "portal/files/frm_anexos.h"
#include "portal/senders/upload_senders.h"
#include "portal/sync/dm_sincronizar.h"
#include "registry/core/portal_sync_seam.h"
#include "portal/sync/portal_sync_hooks.h"
#include "platform/report/qr_prepared.h"
#include "platform/report/quickrep.h"
#include "taxes/pdfmerge/frm_pdftk_utils.h"
#include "taxes/pdfmerge/pdf_merge.h"

namespace tarvix::test {
namespace {

// Reads a whole file in one go. A file that cannot be opened yields an empty array, so a
// comparison with expected bytes fails instead of stopping the test.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// Checks the plain text and date helpers alone, with no database, portal or window. The window
// tests further down reuse some of these results, such as the size column.
TEST(FileTexts, ColumnsAsTheListShowsThem)
{
    // Expiry is stored as ISO text, which is how '0000-00-00', a day no calendar has, can stand
    // for a file that does not expire. The receipt's variant answers a dash for text too short to
    // be a date.
    EXPECT_EQ(ExpiryText(QStringLiteral("2025-03-07")), QStringLiteral("07/03/2025"));
    EXPECT_EQ(ExpiryText(QStringLiteral("0000-00-00")), QStringLiteral("Nunca expira"));
    EXPECT_EQ(ReceiptExpiryText(QStringLiteral("2025")), QStringLiteral("-"));
    // Sizes are bytes divided by 1024 with one decimal and a comma: 512 gives 0,5 and 1536000
    // gives exactly 1500,0. Passing false drops the zero before the comma and nothing else.
    EXPECT_EQ(SizeText(512), QStringLiteral("0,5 KB"));
    EXPECT_EQ(SizeText(512, false), QStringLiteral(",5 KB"));
    EXPECT_EQ(SizeText(1536000), QStringLiteral("1500,0 KB"));
    // The day 30/12/1899 counts as no view even when a time stands beside it, so the test for "not
    // viewed" rests on the date and not on the time.
    EXPECT_EQ(ViewedText(QDate(1899, 12, 30), QTime(1, 0)), QStringLiteral("-"));
    EXPECT_EQ(ViewedText(QDate(2024, 5, 2), QTime(9, 5, 1)), QStringLiteral("02/05/2024 09:05:01"));
    EXPECT_EQ(NotifiedText({}, kPaidNote), QStringLiteral("- (Título pago, desnecessário email) "));
    // The argument is a position in a list of choices, not a number of months: position 4 means 60
    // months and position 9 means 2. Zero months stands for no expiry, as the edit test below
    // shows when it stores '0000-00-00'.
    EXPECT_EQ(ExpiryMonthsForOption(3), 0);
    EXPECT_EQ(ExpiryMonthsForOption(4), 60);
    EXPECT_EQ(ExpiryMonthsForOption(9), 2);
    // A month added to 31 January lands on the last day February has, 29 in the leap year 2024,
    // and does not spill over into March.
    EXPECT_EQ(ExpiryDateForMonths(QDate(2024, 1, 31), 1), QDate(2024, 2, 29));
    // The extension is removed repeatedly and in either case: "contrato.pdf.PDF" loses ".PDF" and
    // then ".pdf".
    EXPECT_EQ(DescriptionFromFile(QStringLiteral("/x/contrato.pdf.PDF")), QStringLiteral("contrato"));
}

// Examines the SQL as text without running it, so it holds the builder to its fragments and not to
// the rows they return.
TEST(FileTexts, ListStatementKeepsThePaidPlaceholdersWithoutTheGate)
{
    TFileListQuery query;
    // Column number 5 of the list has to become the field AN.LAST_VIEW_DATE in the order clause,
    // and a false Descending has to become Asc.
    query.SortColumn = 5;
    query.Descending = false;
    const QString plain = MontarSQLArquivos(query, false);
    // With the paid gate off the placeholder stays in the statement. It is written as an SQL
    // comment, so the server ignores it.
    EXPECT_TRUE(plain.contains(QStringLiteral("/*FIELD_QUITADO_LOTE_TARVIX*/")));
    // Expiry is compared as text. That works because year, month and day stand in that order with
    // fixed widths, so text order is date order.
    EXPECT_TRUE(plain.contains(QStringLiteral("(AN.EXPIRA >= :HOJE)")));
    EXPECT_TRUE(plain.endsWith(QStringLiteral("order by AN.LAST_VIEW_DATE Asc")));
    query.PaidGate = true;
    query.ShowExpired = true;
    // The second argument asks for the statement that rereads one row by :ID. With the gate on,
    // the paid column and its join appear; the join is an outer one, so a file without a
    // LOTE_TARVIX row is still returned.
    const QString refresh = MontarSQLArquivos(query, true);
    EXPECT_TRUE(refresh.contains(QStringLiteral(", LN.QUITADO ")));
    EXPECT_TRUE(refresh.contains(QStringLiteral("left outer join LOTE_TARVIX LN on ( LN.ARQUIVOID = AR.ID )")));
    EXPECT_TRUE(refresh.contains(QStringLiteral("where AR.ID = :ID and AR.CLIENTEID")));
    EXPECT_TRUE(refresh.contains(QStringLiteral("'0000-00-01'")));
}

TEST(FileTexts, OpenDialogRefusals)
{
    test::TempDir dir;
    // Creates a file of the given size filled with 'x'. The QFile closes as the lambda returns, so
    // the bytes are on disk before the path is used. The content is no real PDF, which means the
    // check under test judges by name and size.
    const auto write = [&](const QString &name, int size) {
        const QString path = dir.Path() + QLatin1Char('/') + name;
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray(size, 'x'));
        return path;
    };
    // Each PDF of 1000000 bytes fits the limit of 1536000 alone, but the pair makes 2000000 and
    // does not. The upper-case extensions check that "b.PDF" counts as a PDF and that "d.EXE" is
    // still refused.
    const QString a = write(QStringLiteral("a.pdf"), 1000000), b = write(QStringLiteral("b.PDF"), 1000000);
    const QString doc = write(QStringLiteral("c.docx"), 10), exe = write(QStringLiteral("d.EXE"), 10);
    // One selection and the refusal it should get; an empty text means the selection is accepted.
    // A single document of another type passes, while the same document next to a PDF is refused,
    // since several files are accepted here as PDFs to combine.
    struct Case {
        QStringList files;
        QString text;
    } cases[] = {
        {{a, b}, QStringLiteral("Arquivo combinado maior que o limite de 1500,0Kb.")},
        {{a, doc}, QStringLiteral("Um dos arquivos selecionados não é um PDF.")},
        {{exe}, QStringLiteral("O arquivo selecionado possui uma extensão não permitida para envio.")},
        {{a}, QString()},
        {{doc}, QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CheckChosenFiles(c.files, 1536000).Text, c.text) << c.files.join(',').toStdString();
    // One byte over the limit is enough to be refused. The limit is shown rounded: 999999 / 1024 =
    // 976,56, printed as 976,6.
    EXPECT_EQ(CheckChosenFiles({a}, 999999).Text, QStringLiteral("Arquivo maior que o limite de 976,6Kb."));
}

// Common ground for the window tests: client 10 with its user 30, one root folder with id 1, and
// an open file manager window standing on that client and folder. A test adds its files through
// AddFile, or by SQL followed by a ListarArquivos call.
class FilesTest : public FileManagerTest {
protected:
    // The order matters: the base fixture provides the database, the client and folder rows must
    // exist before the window looks for them, and the folder is selected once the window has its
    // client.
    void SetUp() override
    {
        FileManagerTest::SetUp();
        AddClientWithUser(10, QStringLiteral("C10"), 30);
        Exec(QStringLiteral("insert into CATEGORIA (ID, TITULO, DONOID, NIVEL) values (1, 'Fiscal', 0, 0)"));
        window_ = CreateForm<TfrmAnexos>(nullptr);
        window_->Show();
        window_->SetClient(10);
        ASSERT_TRUE(window_->SelectFolder(1));
        // Gives the uploads panel an answer that says there is room, so that tests not concerned
        // with storage are not stopped by it. The sending tests replace this answer with their
        // own.
        TServerInfo room;
        room.valid = room.withinQuota = true;
        window_->Uploads->SetServerInfo(room);
    }
    // The window goes before the base fixture takes down what the window uses. A test that frees
    // the window itself must set window_ to null, otherwise it would be freed twice.
    void TearDown() override
    {
        if (window_)
            FreeForm(window_);
        FileManagerTest::TearDown();
    }
    // Adds a file through the dialog: description, months and the first user ticked.
    int AddFile(const QString &path, const QString &description, int months = 2, bool autoSend = false)
    {
        // The handler runs when a modal form appears, while SolicitarArquivo below is still
        // waiting for it. The ASSERT inside leaves just the lambda and not the calling test.
        OnModal([&](TForm *form) {
            auto *dialog = qobject_cast<TfrmAnexoArquivo *>(form);
            ASSERT_TRUE(dialog);
            dialog->edtDescricao->setText(description);
            dialog->SetMonths(months);
            dialog->chbAutoEnvio->setChecked(autoSend);
            // Ticks the lines of the user list. At this point client 10 normally has user 30
            // alone, so the new file is linked to that one user.
            dialog->SetAllLines(true);
            dialog->btnOKClick();
            // If the dialog's checks refuse the input, OK leaves it open. Cancelling then ends the
            // modal loop, so the test fails on its expectations and does not hang.
            if (!dialog->Confirmed)
                dialog->SetModalResult(mrCancel);
        });
        // Returns after the dialog has closed. The hook is removed next because its lambda refers
        // to this method's parameters, which are gone once the method returns.
        window_->SolicitarArquivo(path, {});
        SetModalShownHook({});
        // The newest file has the highest id. On an empty table max(ID) is null and becomes 0,
        // which is what the caller's ASSERT_GT looks for.
        return Scalar(QStringLiteral("select max(ID) from ARQUIVO")).toInt();
    }

    // Created in SetUp and owned by the fixture; null means there is nothing left to free.
    TfrmAnexos *window_ = nullptr;
};

// Follows one file through the whole cycle: added, listed, opened as a copy, restored to a chosen
// path and turned into a download address. The later steps work on the selection made in the
// middle of the test.
TEST_F(FilesTest, AddedFileIsListedOpenedAndRestoredAsItWas)
{
    QByteArray content;
    // Multiplying by 7 and cutting to a byte goes through all 256 values, zero and line ends
    // included, over and over. A text conversion or a stop at a zero byte on the way to the
    // database and back would therefore show.
    for (int i = 0; i < 5000; ++i)
        content += char(i * 7);
    const int id = AddFile(WriteFile(QStringLiteral("contrato social.pdf"), content), QStringLiteral("Contrato social"));
    ASSERT_GT(id, 0);
    EXPECT_EQ(Rows(QStringLiteral("select CATEGORIAID, CLIENTEID, DESCRICAO, TUDO from ARQUIVO where ID = %1").arg(id)),
              (QList<QVariantList>{{1, 10, "Contrato social", "N"}}));
    EXPECT_EQ(Rows(QStringLiteral("select TARVIX_USUARIOID from ARQUIVO_USUARIO where ARQUIVOID = %1").arg(id)),
              (QList<QVariantList>{{30}}));
    // The list is already up to date here without a ListarArquivos call: adding a file refreshes
    // it.
    ASSERT_EQ(window_->Files().size(), 1);
    EXPECT_EQ(window_->Files().first().Columns.value(0), QStringLiteral("Contrato social"));
    // Columns are counted from zero, so 4 - 1 is the fourth column, the size. The description is
    // column 0 and the expiry is column 2.
    EXPECT_EQ(window_->Files().first().Columns.value(4 - 1), SizeText(content.size()));
    EXPECT_EQ(LogTexts(QStringLiteral("frmAnexos")).last(), "Arquivo adicionado: Cód. Cliente: C10 Contrato social");

    // Opening works on the selected file and hands a copy to the system. The copy takes the stored
    // name with the space turned into an underscore, and it carries no execute permission for its
    // owner.
    window_->SelectFiles({id});
    const QString copy = window_->AbrirArquivo();
    ASSERT_EQ(opened_, QStringList{copy});
    EXPECT_EQ(readAll(copy), content);
    EXPECT_EQ(QFileInfo(copy).fileName(), QStringLiteral("contrato_social.pdf"));
    EXPECT_FALSE(QFileInfo(copy).permissions() & QFileDevice::ExeOwner);

    // Restoring uses the same selection but writes to a path given by the caller, again with the
    // bytes unchanged.
    const QString restored = dir_.Path() + QStringLiteral("/restaurado.pdf");
    ASSERT_TRUE(window_->RestaurarArquivo(restored));
    EXPECT_EQ(readAll(restored), content);

    // The address names the file by its IDMD5 value and not by its id, and it carries user 30, the
    // one user the file is linked to.
    EXPECT_EQ(window_->GerarEnderecoArquivo(),
              portal_.BaseUrl() + QStringLiteral("/tvx_download_anexo.php?idmd5=") + window_->Files().first().IDMD5
                  + QStringLiteral("&usuarioid=30"));
}

TEST_F(FilesTest, EditChangesDescriptionExpiryAndUsers)
{
    const int id = AddFile(WriteFile(QStringLiteral("guia.pdf"), "guia"), QStringLiteral("Guia"));
    // The second user is created after the file was added, so the add dialog could not link him.
    // That leaves one user ticked and one unticked when the edit dialog opens.
    Exec(QStringLiteral("insert into TARVIX_USUARIO (ID, CLIENTEID, USUARIO, TUDO) values (31, 10, 'zeca', 'S')"));
    window_->SelectFiles({id});
    OnModal([](TForm *form) {
        auto *dialog = qobject_cast<TfrmAnexoArquivo *>(form);
        ASSERT_TRUE(dialog);
        // An edit changes what is recorded about the file but cannot swap the file itself, so the
        // path box is disabled.
        EXPECT_FALSE(dialog->edtArquivo->isEnabled());
        EXPECT_EQ(dialog->CheckedUsers(), (QList<int>{30}));  // u30 has the file; zeca not
        dialog->edtDescricao->setText(QStringLiteral("Guia paga"));
        // AddFile gave the file two months; zero months must replace that date with '0000-00-00',
        // which the list then shows as "Nunca expira".
        dialog->SetMonths(0);
        dialog->SetAllLines(true);
        dialog->btnOKClick();
    });
    window_->EditarSelecionado();
    EXPECT_EQ(Scalar(QStringLiteral("select DESCRICAO from ARQUIVO where ID = %1").arg(id)), QVariant("Guia paga"));
    EXPECT_EQ(Scalar(QStringLiteral("select AN.EXPIRA from ARQUIVO AR join ANEXO AN on AN.ID = AR.ANEXOID where AR.ID = %1")
                         .arg(id)),
              QVariant("0000-00-00"));
    // One link from the add and one from this edit. Ticking a user who already has the file does
    // not create a second link.
    EXPECT_EQ(Count(QStringLiteral("ARQUIVO_USUARIO"), QStringLiteral("ARQUIVOID = %1").arg(id)), 2);
    EXPECT_EQ(window_->Files().first().Columns.value(2), QStringLiteral("Nunca expira"));
}

// Two workstations edit one file: this one's typed description is written beside the other's
// expiry and user; a description both changed refuses the edit with the reload offer
// (nothing written), and "Sim" lists the other's. A user unticked here is kept beside the other's
// description, and one the other workstation unticked (or ticked) already goes quietly.
TEST_F(FilesTest, EditWritesOnlyWhatChangedAndRefusesWhatAnotherWorkstationChanged)
{
    const int id = AddFile(WriteFile(QStringLiteral("guia.pdf"), "guia"), QStringLiteral("Guia"));
    Exec(QStringLiteral("insert into TARVIX_USUARIO (ID, CLIENTEID, USUARIO, TUDO) values (31, 10, 'zeca', 'S')"));
    window_->SelectFiles({id});
    // The dialog as the user fills it; `meanwhile` is the other workstation's commit while it is open.
    const auto edit = [&](const char *typed, const std::function<void()> &meanwhile, const char *toggle = nullptr) {
        // Every step goes through mouse and key events on the real controls, so that the dialog
        // notices the changes as it would notice a user's.
        OnModal([&](TForm *form) {
            auto *dialog = qobject_cast<TfrmAnexoArquivo *>(form);
            ASSERT_TRUE(dialog);
            // Runs after the dialog has loaded the file and before anything is typed. The dialog
            // therefore still remembers the old values while the database holds the other
            // workstation's.
            meanwhile();
            // User lines start with the name and " - ", for example "u30 - ", so the prefix must
            // find exactly one. The click makes the line current and the space bar turns its tick;
            // the ASSERT_NE proves that it turned, otherwise the scenario would test nothing.
            if (toggle) {
                QListWidget *list = dialog->ListUsuarios;
                const QList<QListWidgetItem *> found =
                    list->findItems(QLatin1String(toggle) + QStringLiteral(" - "), Qt::MatchStartsWith);
                ASSERT_EQ(found.size(), 1) << toggle;
                const Qt::CheckState before = found.first()->checkState();
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.first()).center());
                QTest::keyClick(list, Qt::Key_Space);
                ASSERT_NE(found.first()->checkState(), before) << toggle;
            }
            if (typed) {
                QTest::mouseClick(dialog->edtDescricao, Qt::LeftButton);
                dialog->edtDescricao->selectAll();
                QTest::keyClicks(dialog->edtDescricao, QLatin1String(typed));
            }
            // With input the dialog would refuse, the cancel result closes it, so a broken step
            // cannot leave the test waiting inside the modal loop.
            if (!dialog->Validate().isEmpty())
                dialog->SetModalResult(mrCancel);
            QTest::mouseClick(dialog->btnOK, Qt::LeftButton);
        });
        QTest::mouseClick(window_->spdEditarArquivo, Qt::LeftButton);
        SetModalShownHook({});
    };
    // Puts the whole state of the file in one row: description, expiry and the linked users. The
    // inner query orders the users so that the joined text is stable, "30,31" and not "31,30", and
    // a double link would show as a repeated number.
    const auto stored = [&] {
        return Rows(QStringLiteral("select AR.DESCRICAO, AN.EXPIRA, (select list(U) from (select "
                                   "TARVIX_USUARIOID U from ARQUIVO_USUARIO where ARQUIVOID = AR.ID order by 1)) from ARQUIVO AR join ANEXO AN on AN.ID = AR.ANEXOID "
                                   "where AR.ID = %1")
                        .arg(id));
    };

    // The expiry is changed directly in the table, after the window read its list. The edits below
    // do not touch the expiry, so 2030-01-31 has to survive each of them.
    Exec(QStringLiteral("update ANEXO set EXPIRA = '2030-01-31' where ID = (select ANEXOID from ARQUIVO where ID = %1)")
             .arg(id));
    // The two sides touch different things: the description here, a new link to user 31 there.
    // Both end up stored and no message appears.
    edit("Guia paga", [&] {
        Exec(QStringLiteral("insert into ARQUIVO_USUARIO (ARQUIVOID, TARVIX_USUARIOID) values (%1, 31)").arg(id));
    });
    EXPECT_EQ(stored(), (QList<QVariantList>{{"Guia paga", "2030-01-31", "30,31"}}));

    {
        // Both sides change the description, so there is no way to keep both. The scripted answer
        // Yes accepts the reload, after which the list shows "Guia cancelada" and the typed "Guia
        // vencida" is nowhere.
        ScriptedMessages boxes;
        boxes.Expect(QStringLiteral("O registro foi alterado por outra estação de trabalho"), BoxResult::Yes);
        edit("Guia vencida", [&] {
            Exec(QStringLiteral("update ARQUIVO set DESCRICAO = 'Guia cancelada' where ID = %1").arg(id));
        });
        boxes.VerifyAllShown();
    }
    EXPECT_EQ(stored(), (QList<QVariantList>{{"Guia cancelada", "2030-01-31", "30,31"}}));
    ASSERT_EQ(window_->Files().size(), 1);
    EXPECT_EQ(window_->Files().first().Columns.value(0), QStringLiteral("Guia cancelada"));

    // A user unticked here, the description changed there: both kept.
    edit(nullptr, [&] {
        Exec(QStringLiteral("update ARQUIVO set DESCRICAO = 'Guia reemitida' where ID = %1").arg(id));
    }, "zeca");
    EXPECT_EQ(stored(), (QList<QVariantList>{{"Guia reemitida", "2030-01-31", "30"}}));

    // A user unticked here whom the other workstation unticked already: the rest is written
    // without a word.
    Exec(QStringLiteral("insert into ARQUIVO_USUARIO (ARQUIVOID, TARVIX_USUARIOID) values (%1, 31)").arg(id));
    // The description is typed as well, to show that a link already deleted elsewhere does not
    // stop the rest of the edit from being written.
    edit("Guia final", [&] {
        Exec(QStringLiteral("delete from ARQUIVO_USUARIO where ARQUIVOID = %1 and TARVIX_USUARIOID = 30").arg(id));
    }, "u30");
    EXPECT_EQ(stored(), (QList<QVariantList>{{"Guia final", "2030-01-31", "31"}}));

    // A user ticked here whom the other workstation ticked already: one link, no word.
    edit("Guia enviada", [&] {
        Exec(QStringLiteral("insert into ARQUIVO_USUARIO (ARQUIVOID, TARVIX_USUARIOID) values (%1, 30)").arg(id));
    }, "u30");
    EXPECT_EQ(stored(), (QList<QVariantList>{{"Guia enviada", "2030-01-31", "30,31"}}));

    // A user ticked here whom the other workstation is ticking right now (not committed yet):
    // refused with the reload offer, and the user keeps one link once the other has committed.
    Exec(QStringLiteral("delete from ARQUIVO_USUARIO where ARQUIVOID = %1 and TARVIX_USUARIOID = 30").arg(id));
    // A separate transaction plays the other workstation, because its insert has to stay
    // uncommitted while the dialog saves. It is declared outside the block so that it is still
    // open after the edit returns and can be committed then.
    TOrvIBTransaction other;
    other.SetDefaultDatabase(module_->dbMain());
    other.SetParams(ReadCommittedParams());
    {
        ScriptedMessages boxes;
        // Answering No declines the reload. The stored description stays "Guia enviada": the
        // refused edit wrote nothing, neither the new text nor the link.
        boxes.Expect(QStringLiteral("O registro foi alterado por outra estação de trabalho"), BoxResult::No);
        edit("Guia reenviada", [&] {
            // The transaction starts inside the open dialog, after the dialog has loaded its
            // users. User 30 therefore appears unticked there, and the dialog's own insert meets
            // the pending one for the same link.
            other.StartTransaction();
            FbStatement st(&other.Handle());
            st.Prepare(QStringLiteral("insert into ARQUIVO_USUARIO (ARQUIVOID, TARVIX_USUARIOID) values (%1, 30)").arg(id));
            st.Execute();
        }, "u30");
        boxes.VerifyAllShown();
    }
    // The commit comes after the dialog has given up its edit, and it is this commit that brings
    // the link to user 30. The file ends with two links, one for each user.
    other.Commit();
    EXPECT_EQ(stored(), (QList<QVariantList>{{"Guia enviada", "2030-01-31", "30,31"}}));
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from ARQUIVO_USUARIO where ARQUIVOID = %1").arg(id)).toInt(), 2);
}

// The limit is enforced in two places, the dialog and the store behind it, and both are tried here
// with the same file of 4096 bytes against a limit of 1024.
TEST_F(FilesTest, FileOverTheLimitIsRefusedBeforeAnythingIsStored)
{
    Store(QStringLiteral("ANEXO_LIMITE"), QStringLiteral("T"));
    Store(QStringLiteral("ANEXO_LIM_ARQ"), QStringLiteral("1"));  // 1 KB
    const QString big = WriteFile(QStringLiteral("grande.pdf"), QByteArray(4096, 'g'));
    QStringList errors;
    OnModal([&](TForm *form) {
        if (auto *dialog = qobject_cast<TfrmAnexoArquivo *>(form)) {
            dialog->edtDescricao->setText(QStringLiteral("Grande"));
            dialog->SetAllLines(true);
            // Validate is called directly to obtain the list of errors, and the dialog is then
            // cancelled, so the first half of the test stores nothing.
            errors = dialog->Validate();
            dialog->SetModalResult(mrCancel);
        }
    });
    window_->SolicitarArquivo(big, {});
    EXPECT_TRUE(errors.contains(QStringLiteral("Arquivo maior que o limite de 1,0Kb."))) << errors.join('|').toStdString();

    // Even past the dialog, the store refuses it whole.
    TNewFile file;
    // Fills in by hand what the dialog would have gathered, so that the store's own check is the
    // one being tried.
    file.ClientId = 10;
    file.FolderId = 1;
    file.Path = big;
    file.Descricao = QStringLiteral("Grande");
    file.Publicacao = QDate::currentDate();
    TFileStore store(module_->trMain(), tarvix_->Attachments());
    // The exception may leave the transaction open. It is rolled back so that the counts below see
    // what is really stored and not the unfinished work of the failed call.
    EXPECT_ANY_THROW(store.AddFile(userId_, file));
    if (module_->trMain()->InTransaction())
        module_->trMain()->Rollback();
    // A file takes a row in ANEXO and one in ARQUIVO; both tables are counted so that half a file
    // would be noticed.
    EXPECT_EQ(Count(QStringLiteral("ANEXO")), 0);
    EXPECT_EQ(Count(QStringLiteral("ARQUIVO")), 0);
}

// Tries the dialog's checks and its expiry calculation with the dialog shown on its own and not
// modally, so no hook is needed. Client 11 has no users, which brings out the message about
// missing permission.
TEST_F(FilesTest, DialogChecks)
{
    Exec(QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME) values (11, 'C11', 'Sem usuários')"));
    TFormPtr<TfrmAnexoArquivo> dialog(CreateForm<TfrmAnexoArquivo>(nullptr));
    dialog->Transaction = module_->trMain();
    dialog->ClientId = 11;
    dialog->Publicacao = QDate(2024, 5, 10);
    dialog->Show();
    dialog->edtArquivo->setText(WriteFile(QStringLiteral("x.pdf"), "x"));
    // Three things are wrong at once and all three must be reported together: a description of
    // spaces counts as empty, the client has no user to receive the file, and 13 typed in the
    // expiry box does not yield an expiry date.
    dialog->edtDescricao->setText(QStringLiteral("  "));
    dialog->edtExpira->setEditText(QStringLiteral("13"));
    QStringList errors = dialog->Validate();
    EXPECT_TRUE(errors.contains(QStringLiteral("Falta preencher a descrição")));
    EXPECT_TRUE(errors.contains(QStringLiteral("Não existe usuário do cliente codastrado com permissão.")));
    EXPECT_TRUE(errors.contains(QStringLiteral("Informe a Data de expiração.")));
    // The months count from the publication date and not from today: 10/05/2024 plus 60 months is
    // 10/05/2029. The date box is disabled because its value now follows from the months.
    dialog->SetMonths(60);
    EXPECT_EQ(dialog->ExpiryDate(), QDate(2029, 5, 10));
    EXPECT_FALSE(dialog->edtDataExpira->isEnabled());
    dialog->Hide();
}

TEST_F(FilesTest, InvoiceReceiverSwitchLeavesReceiversOutOfCheckAll)
{
    // The status row for routine 4 is what marks user 31 as an invoice receiver; user 30 has none
    // and remains an ordinary user.
    Exec({QStringLiteral("insert into TARVIX_USUARIO (ID, CLIENTEID, USUARIO, TUDO) values (31, 10, 'fatura', 'S')"),
          QStringLiteral("insert into TARVIX_USUARIO_ROTINA (TARVIX_USUARIOID, TARVIX_ROTINAID, STATUS) values (31, 4, 1)")});
    TFormPtr<TfrmAnexoArquivo> dialog(CreateForm<TfrmAnexoArquivo>(nullptr));
    dialog->Transaction = module_->trMain();
    dialog->ClientId = 10;
    dialog->Publicacao = QDate::currentDate();
    // Set before the dialog is shown; with this gate on, the switch for invoice receivers is
    // expected to be available.
    dialog->Gate157 = true;
    dialog->Show();
    ASSERT_TRUE(dialog->chbDesabilitaUserFat->isEnabled());
    dialog->chbDesabilitaUserFat->setChecked(true);
    // MarcarUsuarios respects the switch and leaves user 31 out. SetAllLines ticks lines without
    // regard to it, which gives the count of two below.
    dialog->MarcarUsuarios(true);
    EXPECT_EQ(dialog->CheckedUsers(), (QList<int>{30}));
    dialog->SetAllLines(true);
    EXPECT_EQ(dialog->CheckedUsers().size(), 2);
    dialog->Hide();
}

TEST_F(FilesTest, ExpiredFilesShowOnlyWithTheSwitch)
{
    // Today is taken from the database and not from the test's machine, so a different clock or
    // time zone on the server cannot move the boundary under test.
    const QDate today = Scalar(QStringLiteral("select current_date from RDB$DATABASE")).toDate();
    // Inserts a file directly, using one number as the id of both rows and in its description, so
    // that file 1 is listed as "F1".
    const auto add = [&](int id, const QString &expira) {
        Exec({QStringLiteral("insert into ANEXO (ID, FILENAME, EXTENSION, FILESIZE, EXPIRA) values (%1, 'f', 'pdf', "
                             "512, '%2')")
                  .arg(id)
                  .arg(expira),
              QStringLiteral("insert into ARQUIVO (ID, CATEGORIAID, ANEXOID, CLIENTEID, DESCRICAO, DATAREF) values (%1, "
                             "1, %1, 10, 'F%1', current_date)")
                  .arg(id)});
    };
    // The three sides of the boundary: a file expiring today is still listed, one that expired
    // yesterday is not, and one without expiry is listed although '0000-00-00' sorts before any
    // real date.
    add(1, today.toString(Qt::ISODate));
    add(2, today.addDays(-1).toString(Qt::ISODate));
    add(3, QStringLiteral("0000-00-00"));
    window_->ListarArquivos();
    QStringList listed;
    for (const TFileItem &file : window_->Files())
        listed << file.DESCRICAO;
    // The order of the list is not what is being tested, so the names are sorted before they are
    // compared.
    listed.sort();
    EXPECT_EQ(listed, (QStringList{"F1", "F3"}));
    // Ticking the box reads the list again by itself; no call to ListarArquivos follows.
    window_->chbVisualizarExpirados->setChecked(true);
    EXPECT_EQ(window_->Files().size(), 3);
    // The three files have 512 bytes, so the expected size holds whichever of them comes first.
    EXPECT_EQ(window_->Files().first().Columns.value(3), QStringLiteral("0,5 KB"));
}

// The files list reads its dates, sizes and viewers whole at the window's opening size.
TEST_F(FilesTest, FilesListShowsItsDatesWhole)
{
    // Values chosen to be wide: 123456789 bytes is about 120563,3 KB, and the description is long
    // enough to compete with the other columns for room.
    Exec({QStringLiteral("insert into ANEXO (ID, FILENAME, EXTENSION, FILESIZE, EXPIRA) values (1, 'f', 'pdf', 123456789, "
                         "'2099-12-31')"),
          QStringLiteral("insert into ARQUIVO (ID, CATEGORIAID, ANEXOID, CLIENTEID, DESCRICAO, DATAREF) values (1, 1, 1, "
                         "10, 'Balancete patrimonial de dezembro', '2026-12-15')")});
    window_->ListarArquivos();
    // Lets the pending layout and resizing finish, since the check below measures the columns as
    // they stand.
    QCoreApplication::processEvents();
    ASSERT_EQ(window_->FolderFilesListView->topLevelItemCount(), 1);
    EXPECT_EQ(window_->FolderFilesListView->topLevelItem(0)->text(2), QStringLiteral("31/12/2099"));
    // Comparing the joined texts with an empty string, instead of counting them, makes a failure
    // print the cells that were cut.
    EXPECT_EQ(test::CutCellTexts(window_->FolderFilesListView, QStringLiteral("FolderFilesListView"))
                  .join(QLatin1Char('\n'))
                  .toStdString(),
              "");
}

TEST_F(FilesTest, ButtonsAndMenuItemsFollowTheSelectionAndTheNode)
{
    // The two files differ in QTD, the number of views: 0 for the first and 2 for the second. That
    // difference decides whether a receipt can be issued.
    Exec({QStringLiteral("insert into ANEXO (ID, FILENAME, EXTENSION, FILESIZE, EXPIRA, QTD) values (1, 'a', 'pdf', 1, "
                         "'0000-00-00', 0)"),
          QStringLiteral("insert into ANEXO (ID, FILENAME, EXTENSION, FILESIZE, EXPIRA, QTD) values (2, 'b', 'pdf', 1, "
                         "'0000-00-00', 2)"),
          QStringLiteral("insert into ARQUIVO (ID, CATEGORIAID, ANEXOID, CLIENTEID, DESCRICAO, DATAREF) values (1, 1, 1, "
                         "10, 'Não visto', current_date)"),
          QStringLiteral("insert into ARQUIVO (ID, CATEGORIAID, ANEXOID, CLIENTEID, DESCRICAO, DATAREF) values (2, 1, 2, "
                         "10, 'Visto', current_date)")});
    window_->ListarArquivos();
    ASSERT_EQ(window_->Files().size(), 2);
    // What is selected, whether the items meant for a single file are enabled, and whether the
    // receipt is.
    struct Case {
        QList<int> selected;
        bool single, receipt;
    } cases[] = {
        {{}, true, false},    // nothing chosen: single-file items tell the user to choose one
        {{1}, true, false},   // one file nobody viewed: no receipt
        {{2}, true, true},    // one viewed file: its receipt
        {{1, 2}, false, false},
        {{2}, true, true},    // back to one after several
    };
    // The cases run in order on the same window. The last one repeats an earlier selection after
    // several files were chosen, to prove that the disabled items come back.
    for (const Case &c : cases) {
        window_->SelectFiles(c.selected);
        const QString label = QStringLiteral("%1 selected").arg(c.selected.size());
        for (QAction *action : {window_->mnuEditarArquivo, window_->mnuAbrirArquivo, window_->mnuRestaurarArquivo,
                                window_->mnuHistorico})
            EXPECT_EQ(action->isEnabled(), c.single) << label.toStdString() << " " << action->text().toStdString();
        EXPECT_EQ(window_->spdEditarArquivo->isEnabled(), c.single) << label.toStdString();
        EXPECT_EQ(window_->mnuComprovante->isEnabled(), c.receipt) << label.toStdString();
        // Deleting, sending and linking take several files at once.
        for (QAction *action : {window_->mnuAdicionarArquivo, window_->mnuExcluirArquivo, window_->mnuEnviarWeb,
                                window_->mnuCopiarEndereco})
            EXPECT_TRUE(action->isEnabled()) << label.toStdString() << " " << action->text().toStdString();
        for (TCmButton *button : {window_->spdNovoArquivo, window_->spdApagarArquivo})
            EXPECT_TRUE(button->isEnabled()) << label.toStdString();
    }

    // A folder protected from this user: no file or folder button works there, whatever was
    // chosen before; the root and an open folder give them back.
    Exec({QStringLiteral("insert into ROTINA (ID, MODULOID, CTRL_INDEX, CTRL_INDEX_OWNER, NOME, ATIVO) values (900, 8, "
                         "-1, 7, 'Pasta Protegida - Sigilo', 1)"),
          QStringLiteral("insert into CATEGORIA (ID, TITULO, DONOID, NIVEL, ROTINAID) values (2, 'Sigilo', 0, 0, 900)")});
    // The protected folder was inserted by SQL, so the tree has to be built again before that
    // folder can be selected.
    window_->MontarArvore();
    // States of the three file buttons and the two folder buttons, in a fixed order, so that one
    // comparison covers the five.
    const auto folderButtons = [&] {
        QList<bool> enabled;
        for (TCmButton *button : {window_->spdNovoArquivo, window_->spdEditarArquivo, window_->spdApagarArquivo,
                                  window_->spdRenomearPasta, window_->spdDeletePasta})
            enabled << button->isEnabled();
        return enabled;
    };
    // Two files are chosen in the open folder first, so that a selection left over from there
    // could not keep a button enabled in the locked one.
    ASSERT_TRUE(window_->SelectFolder(1));
    window_->SelectFiles({1, 2});
    ASSERT_TRUE(window_->SelectFolder(2));
    EXPECT_EQ(window_->SelectedAccess(), TFolderAccess::Locked);
    EXPECT_EQ(window_->CmTreeView->currentItem()->text(0), QStringLiteral("Sigilo"));  // the picture tells
    EXPECT_EQ(folderButtons(), QList<bool>(5, false));
    EXPECT_FALSE(window_->mnuComprovante->isEnabled());
    // Id 0 selects the root. Coming from the locked folder, the five buttons must be enabled
    // again.
    ASSERT_TRUE(window_->SelectFolder(0));
    EXPECT_EQ(folderButtons(), QList<bool>(5, true));

    // Protecting and unprotecting are a supervisor's.
    EXPECT_TRUE(window_->spdProtegerPasta->isEnabled());
    // The right is withdrawn and a new window is created, so the new window is built for a user
    // who is no longer a supervisor. It is not shown, because the state of its buttons is enough.
    module_->CmSQLGlobals()->SetIsSupervisor(false);
    TfrmAnexos *clerk = CreateForm<TfrmAnexos>(nullptr);
    EXPECT_FALSE(clerk->spdProtegerPasta->isEnabled());
    EXPECT_FALSE(clerk->spdDesprotegerPasta->isEnabled());
    FreeForm(clerk);
}

TEST_F(FilesTest, PlacementAndPaneSizesComeBackNextTime)
{
    // The placements go to a file in the test's own directory. The storage is registered by
    // address, so it must stay alive for as long as it is registered.
    TOrvAppIniFileStorage ini;
    ini.SetFileName(dir_.Path() + QStringLiteral("/placements.ini"));
    RegisterAppIniStorage(&ini);
    // Destroyed before ini because it is declared after it. The registration is therefore
    // withdrawn while the object still exists, also when an ASSERT leaves the test early.
    struct Unregister {
        ~Unregister() { RegisterAppIniStorage(nullptr); }
    } unregister;
    const auto pane = [](TfrmAnexos *window, const char *name) { return window->findChild<QWidget *>(QLatin1String(name)); };
    // The splitter is found as the parent of the named pane, which holds as long as the pane sits
    // directly in it.
    const auto splitterOf = [&](TfrmAnexos *window, const char *name) {
        return qobject_cast<QSplitter *>(pane(window, name)->parentWidget());
    };

    TfrmAnexos *first = CreateForm<TfrmAnexos>(nullptr);
    first->Show();
    // A stored placement is kept inside the available area: the window fits the screen with
    // room for its panes to move.
    const QRect area = first->screen()->availableGeometry();
    // The test needs a screen at least 200 pixels wider than the window's minimum; on a smaller
    // one it stops here, since the panes would have no room to move.
    ASSERT_LE(first->minimumSizeHint().width() + 200, area.width());
    // Wanted is 1000 by 650, reduced on a small screen by 40 and 60 pixels of margin. On an
    // available area of 1024 by 700 that gives 984 by 640.
    const QSize stored(qMin(1000, area.width() - 40), qMin(650, area.height() - 60));
    first->resize(stored);
    QCoreApplication::processEvents();
    splitterOf(first, "pnlPastas")->setSizes({stored.width() / 2 - 20, stored.width() / 2});
    const QList<int> heights = splitterOf(first, "CmPanel3")->sizes();
    // The uploads pane grows by 60 px (its rows and header keep it from being much shorter).
    splitterOf(first, "CmPanel3")->setSizes({heights.value(0) - 60, heights.value(1) + 60});
    // The sizes are read back from the panes and not taken from the numbers requested, because a
    // splitter adjusts a request to the minimum sizes and to the space it has.
    const int folders = pane(first, "pnlPastas")->width(), uploads = pane(first, "CmPanel3")->height();
    // Not what a window without a stored placement shows.
    ASSERT_NE(folders, pane(window_, "pnlPastas")->width());
    ASSERT_NE(uploads, pane(window_, "CmPanel3")->height());
    first->Close();

    // Created after the first window was closed, so the size and panes it shows can come only from
    // the stored placement.
    TfrmAnexos *second = CreateForm<TfrmAnexos>(nullptr);
    second->Show();
    QCoreApplication::processEvents();
    EXPECT_EQ(second->size(), stored);
    EXPECT_EQ(pane(second, "pnlPastas")->width(), folders);
    EXPECT_EQ(pane(second, "CmPanel3")->height(), uploads);
    FreeForm(second);
}

TEST_F(FilesTest, ClientIsChosenByItsCodeOrThroughTheFindWindow)
{
    AddClientWithUser(11, QStringLiteral("C11"), 31);
    // Client 12 has a deactivation date and must not be offered; the file belongs to client 10, so
    // that changing the client visibly changes the list.
    Exec({QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME, IMPORTAR_DADOS, DESATIVACAO_DATA) values (12, 'C12', "
                         "'Encerrada', '1', current_date)"),
          QStringLiteral("insert into ANEXO (ID, FILENAME, EXTENSION, FILESIZE, EXPIRA) values (1, 'a', 'pdf', 1, "
                         "'0000-00-00')"),
          QStringLiteral("insert into ARQUIVO (ID, CATEGORIAID, ANEXOID, CLIENTEID, DESCRICAO, DATAREF) values (1, 1, 1, "
                         "10, 'Balanço', current_date)")});
    QString caption, fields;
    QString pick = QStringLiteral("C11");
    const TLookUpFunction previous = FindFormExecute();
    TClsFindForm::RegisterWithDataForms();
    // Stands in for the find window: it records the title and the fields it was given and moves
    // the dataset to the code in `pick`. An empty `pick` returns false before any search, like a
    // window closed without a choice.
    FindFormExecute() = [&](TDataSet *ds, const QString &shown, const QString &title, const QMetaObject *,
                            const QMetaObject *) {
        caption = title;
        fields = shown;
        return !pick.isEmpty() && ds->Locate(QStringLiteral("CODIGO"), pick);
    };
    struct Restore {
        TLookUpFunction previous;
        ~Restore() { FindFormExecute() = previous; }
    } restore{previous};
    TfrmAnexos *window = CreateForm<TfrmAnexos>(nullptr);
    window->Show();
    window->SetClient(10);
    ASSERT_TRUE(window->SelectFolder(1));
    ASSERT_EQ(window->Files().size(), 1);

    // The button has to pass the search on to the find function and then take over the record on
    // which the dataset was left, client 11.
    window->bbtSelector->click();
    EXPECT_EQ(caption, QStringLiteral("Pesquisa Clientes"));
    EXPECT_EQ(fields, QStringLiteral("CODIGO;NOME;CNPJ_CPF;ENDERECO;NUMERO;COMPLEMENTO;BAIRRO;CIDADE;UF;CEP"));
    EXPECT_EQ(window->ClientId(), 11);
    EXPECT_EQ(window->lblSelectorDesc->text(), QStringLiteral("Cliente C11"));
    EXPECT_EQ(window->CLIENTE_LKP->FieldByName(QStringLiteral("CNPJ_CPF"))->DisplayLabel(), QStringLiteral("CNPJ/CPF"));
    EXPECT_TRUE(window->Files().isEmpty());  // the list follows the client

    // The find window closed without a choice leaves the client as it was.
    pick.clear();
    window->bbtSelector->click();
    EXPECT_EQ(window->ClientId(), 11);

    // What is typed, the client that results and the code shown afterwards. The cases build on
    // each other: the two refused codes must leave client 10, set by the first case, and put its
    // code back in the box.
    struct Case {
        const char *typed;
        int client;
        const char *shown;
    } cases[] = {
        {"C10", 10, "C10"},
        {"C12", 10, "C10"},  // a deactivated client is not offered
        {"X99", 10, "C10"},  // nor a code of no client
        {"C11", 11, "C11"},
    };
    for (const Case &c : cases) {
        window->edtKeySelector->SetText(QString::fromLatin1(c.typed));
        // Setting the text does not move the focus, so the exit handler that looks up the code is
        // called by hand.
        window->edtKeySelector->OnExit(window->edtKeySelector);
        EXPECT_EQ(window->ClientId(), c.client) << c.typed;
        EXPECT_EQ(window->edtKeySelector->text(), QString::fromLatin1(c.shown)) << c.typed;
    }
    // Returning to client 10 lists its file again without the folder being selected a second time.
    window->edtKeySelector->SetText(QStringLiteral("C10"));
    window->edtKeySelector->OnExit(window->edtKeySelector);
    EXPECT_EQ(window->Files().size(), 1);
    FreeForm(window);
}

TEST_F(FilesTest, SendingWaitsForStorageAndQueuesAFileOnce)
{
    const int id = AddFile(WriteFile(QStringLiteral("balanco.pdf"), "balanço 2024"), QStringLiteral("Balanço"));
    window_->SelectFiles({id});
    {
        ScriptedMessages boxes;
        // The same refusal is expected twice over the two calls below, and the queue has to be
        // still empty after them.
        boxes.Expect(QStringLiteral("já não comporta mais arquivos"), BoxResult::Ok)
            .Expect(QStringLiteral("já não comporta mais arquivos"), BoxResult::Ok);
        window_->Uploads->SetServerInfo(TServerInfo());  // no answer: storage not available
        window_->EnviarSelecionados();
    }
    EXPECT_TRUE(queue_.items.empty());

    portal_.ContractUnits = 1;
    TServerInfo room;
    // A small answer in the portal's XML form, parsed by the real parser, replaces the missing one
    // and opens the way for sending.
    ASSERT_TRUE(ParseServerInfo("<info><s><contrato>1</contrato><size>100</size></s></info>", room));
    window_->Uploads->SetServerInfo(room);
    window_->EnviarSelecionados();
    // The second request finds the file already waiting and does not queue it again, so one item
    // remains.
    window_->EnviarSelecionados();
    ASSERT_EQ(queue_.items.size(), 1u);
    EXPECT_TRUE(window_->ArquivoEmEnvio(id));
    // The panel's header, and the file's row lined up under it.
    TFileUploadPanel *panel = window_->Uploads;
    EXPECT_EQ(panel->hdrUpload->Titles(), (QStringList{"Código", "Arquivo", "Tamanho", "Progresso Upload"}));
    // The progress section, at least its 300 pixels, reaches the rows' right edge: the status
    // beside the bar lies under its title.
    EXPECT_EQ(panel->hdrUpload->Widths().mid(0, 3), (QList<int>{75, 240, 90}));
    EXPECT_GE(panel->hdrUpload->Widths().last(), 300);
    EXPECT_EQ(HeaderShortOfRows(panel->hdrUpload, panel->RowsArea()).toStdString(), "");
    // The code column keeps its width while the size column can be dragged by the user, which is
    // what the resize further down relies on.
    EXPECT_EQ(panel->hdrUpload->sectionResizeMode(0), QHeaderView::Fixed);
    EXPECT_EQ(panel->hdrUpload->sectionResizeMode(2), QHeaderView::Interactive);
    EXPECT_TRUE(panel->hdrUpload->isVisible());
    EXPECT_LE(panel->hdrUpload->height(), panel->hdrUpload->sizeHint().height());  // one row of titles
    ASSERT_EQ(panel->RowCount(), 1);
    // A row takes its cell widths from the header's sections. Equal lists mean that the columns
    // line up.
    EXPECT_EQ(panel->Row(0)->CellWidths(), panel->hdrUpload->Widths());
    EXPECT_EQ(panel->Row(0)->height(), 18);
    EXPECT_TRUE(panel->Row(0)->StatusPicture()->isVisibleTo(panel->Row(0)));
    EXPECT_EQ(panel->Row(0)->StatusPicture()->property(kUploadPictureName).toString(), QStringLiteral("imgFila"));
    panel->hdrUpload->resizeSection(2, 120);  // the size column widened: the row follows
    EXPECT_EQ(panel->Row(0)->CellWidths().mid(0, 3), (QList<int>{75, 240, 120}));
    EXPECT_EQ(panel->Row(0)->CellWidths(), panel->hdrUpload->Widths());
    EXPECT_EQ(HeaderShortOfRows(panel->hdrUpload, panel->RowsArea()).toStdString(), "");
    // A reference into the queue, valid while the item stays there; nothing below removes it.
    TUpload &item = *queue_.items.front();
    EXPECT_EQ(item.Arquivo.ArquivoId, id);
    EXPECT_EQ(item.Arquivo.Empresa, QStringLiteral("C10"));

    // The queue's sender carries it to the portal.
    TPortalSettings settings;
    // Points the sender at the fake portal with the password that portal expects. The version is
    // the one the program itself reports.
    settings.Option.Exportacao.CHAVE_EXP = portal_.BaseUrl();
    settings.Option.Exportacao.SENHA_EXP = portal_.Password;
    settings.Versao = PortalProgramVersion();
    TSendControl control;
    // The sender is called directly and the call returns with the outcome, so the request can be
    // examined at once, without waiting for a queue to run.
    const TSendOutcome outcome = SendArquivo(item, settings, control);
    EXPECT_TRUE(outcome.Enviado) << outcome.Mensagem.toStdString();
    ASSERT_EQ(portal_.RequestCount(), 1);
    EXPECT_EQ(portal_.Requests().first().Field("ARQUIVO_ID"), QString::number(id));
    // Being in sending depends on the item's status and not on its presence in the queue: the item
    // is still there, yet once marked as concluded it no longer counts.
    item.Status.Concluido = true;
    EXPECT_FALSE(window_->ArquivoEmEnvio(id));
}

// The uploads pane shows as many whole rows as its height holds (18 pixels a row) and scrolls the
// rest; dragging the splitter above it changes that count, growing the window does not.
TEST_F(FilesTest, UploadPanelShowsTheRowsItsHeightHoldsAndScrollsTheRest)
{
    TFileUploadPanel *panel = window_->Uploads;
    // Eight rows, more than the pane shows at its smallest. They are added straight to the panel,
    // so neither files nor a queue are needed.
    for (int i = 0; i < 8; ++i)
        panel->AddRow(1000 + i, -1, {QStringLiteral("C10"), QStringLiteral("arquivo%1.pdf").arg(i), QStringLiteral("1,0 KB")});
    QWidget *pane = window_->findChild<QWidget *>(QStringLiteral("CmPanel3"));
    auto *splitter = qobject_cast<QSplitter *>(pane->parentWidget());
    ASSERT_TRUE(splitter);
    QScrollArea *rows = panel->RowsArea();
    // Drags the handle above the uploads pane as a mouse would. A positive dy moves it down and
    // makes the pane shorter, a negative one makes it taller.
    const auto drag = [&](int dy) {
        QSplitterHandle *handle = splitter->handle(1);
        const QPoint start = handle->rect().center();
        QTest::mousePress(handle, Qt::LeftButton, {}, start);
        QTest::mouseMove(handle, start + QPoint(0, dy));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, start + QPoint(0, dy));
        QCoreApplication::processEvents();
    };
    // The integer division drops a row that fits only in part: with 18 pixels a row, a height of
    // 63 holds 3 rows.
    const auto holds = [&] { return rows->viewport()->height() / kFileUploadRowHeight; };

    // Down to the least the pane takes: fewer rows than there are, so the list scrolls by rows.
    drag(window_->height());
    // The drag went further than the window is high, so the splitter stopped at the pane's minimum
    // height. That height depends on the style in use, so the count is read and not assumed.
    const int few = panel->VisibleRows();
    EXPECT_EQ(few, holds());
    ASSERT_LT(few, 8);
    QCoreApplication::processEvents();
    EXPECT_TRUE(rows->verticalScrollBar()->isVisible());
    EXPECT_EQ(rows->verticalScrollBar()->singleStep(), kFileUploadRowHeight);

    // A taller window gives the room to the file list: the pane keeps its rows.
    const int paneHeight = pane->height();
    window_->resize(window_->width(), window_->height() + 90);
    QCoreApplication::processEvents();
    EXPECT_EQ(pane->height(), paneHeight);
    EXPECT_EQ(panel->VisibleRows(), few);

    // Up by three rows and a half: three more whole rows show.
    drag(-(3 * kFileUploadRowHeight + kFileUploadRowHeight / 2));
    EXPECT_EQ(panel->VisibleRows(), holds());
    EXPECT_GE(panel->VisibleRows(), few + 3);
    // Up until every row shows: nothing left to scroll.
    drag(-(8 - panel->VisibleRows()) * kFileUploadRowHeight - kFileUploadRowHeight);
    EXPECT_GE(panel->VisibleRows(), 8);
    EXPECT_EQ(panel->VisibleRows(), holds());
    EXPECT_FALSE(rows->verticalScrollBar()->isVisible());
}

// Three deletions in a row: a file nobody viewed, one that was viewed and so needs a reason, and
// one the portal does not confirm. They share one message script, to which each step adds its
// boxes before it starts.
TEST_F(FilesTest, DeletionOnThePortalAndLocally)
{
    const int unseen = AddFile(WriteFile(QStringLiteral("a.pdf"), "a"), QStringLiteral("Nunca visto"));
    const int seen = AddFile(WriteFile(QStringLiteral("b.pdf"), "b"), QStringLiteral("Visto"));
    // One view by user 30 is what separates this file from the first. The list is read again
    // afterwards so that the window knows about it.
    Exec(QStringLiteral("update ANEXO set QTD = 1, LAST_TARVIX_USUARIOID = 30 where ID = (select ANEXOID from ARQUIVO "
                        "where ID = %1)")
             .arg(seen));
    window_->ListarArquivos();

    ScriptedMessages boxes;
    boxes.Expect(QStringLiteral("Deseja realmente apagar este arquivo?"), BoxResult::Yes);
    window_->SelectFiles({unseen});
    window_->ExcluirSelecionados();
    EXPECT_EQ(Count(QStringLiteral("ARQUIVO"), QStringLiteral("ID = %1").arg(unseen)), 0);
    // One request for one file, carrying the file's own id and not that of its attachment.
    ASSERT_EQ(portal_.RequestCount(), 1);
    EXPECT_EQ(portal_.Requests().first().Script, QByteArray("/tvx_delete_arquivo.php"));
    EXPECT_EQ(portal_.Requests().first().Field("arquivo_id"), QString::number(unseen));
    EXPECT_EQ(LogTexts(QStringLiteral("frmAnexos")).last(), "Excluído: Cód.Cli:C10 | Desc.:Nunca visto");

    // Viewed: gone from the portal, kept here until a reason of at least two characters.
    int shown = 0;
    OnModal([&](TForm *form) {
        auto *dialog = qobject_cast<TfrmDlgExclusaoArquivo *>(form);
        ASSERT_TRUE(dialog);
        ++shown;
        // Ticking the box is what makes OK available. The reason is tried first with one
        // character, which is refused and leaves 199 of the 200 allowed, and then with an
        // acceptable text.
        dialog->CmCheckBox->setChecked(true);
        EXPECT_TRUE(dialog->btnOK->isEnabled());
        dialog->cmmMotivo->setPlainText(QStringLiteral("x"));
        EXPECT_FALSE(dialog->ReasonAccepted());  // one character
        EXPECT_EQ(dialog->pnlRestantes->text(), QStringLiteral("199 caracteres restantes"));
        dialog->cmmMotivo->setPlainText(QStringLiteral("cliente pediu"));
        dialog->SetModalResult(mrOk);
    });
    // The first box is the usual confirmation; the second answers the one-character reason tried
    // inside the dialog.
    boxes.Expect(QStringLiteral("Deseja realmente apagar este arquivo?"), BoxResult::Yes)
        .Expect(QStringLiteral("Informe o motivo da exclusão."), BoxResult::Ok);
    window_->SelectFiles({seen});
    window_->ExcluirSelecionados();
    // The first deletion ran before this hook was set, so a count of one shows that the viewed
    // file asked for its reason exactly once.
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(Count(QStringLiteral("ARQUIVO"), QStringLiteral("ID = %1").arg(seen)), 0);
    EXPECT_EQ(LogTexts(QStringLiteral("frmAnexos")).last(), "Motivo:cliente pediu");

    // The portal confirms nothing: everything stays.
    const int kept = AddFile(WriteFile(QStringLiteral("c.pdf"), "c"), QStringLiteral("Fica"));
    // The portal answers properly but says that neither the attachment nor the file was deleted.
    // The local row must stay, so that the two sides do not drift apart.
    portal_.SetScript([](const FakeRequest &) {
        HttpReply reply;
        reply.Body = "<r><x><anexo>false</anexo><arquivo>false</arquivo></x></r>";
        return reply;
    });
    boxes.Expect(QStringLiteral("Deseja realmente apagar este arquivo?"), BoxResult::Yes)
        .Expect(QStringLiteral("Não foi possível apagar esse arquivo no servidor web."), BoxResult::Ok)
        .Expect(QStringLiteral("Verifique sua conexão com a internet"), BoxResult::Ok);
    window_->SelectFiles({kept});
    window_->ExcluirSelecionados();
    EXPECT_EQ(Count(QStringLiteral("ARQUIVO"), QStringLiteral("ID = %1").arg(kept)), 1);
}

TEST_F(FilesTest, DroppedPdfsAreMergedIntoOneFile)
{
    QStringList pdfs;
    for (const char *name : {"um.pdf", "dois.pdf", "tres.pdf"}) {
        const QString path = dir_.Path() + QLatin1Char('/') + QLatin1String(name);
        // The painter is destroyed before the writer because it is declared after it, and both end
        // with the loop's turn. The PDF is thus complete on disk before the merge reads it. Each
        // file has one page.
        QPdfWriter writer(path);
        QPainter painter(&writer);
        painter.drawText(100, 100, QLatin1String(name));
        pdfs << path;
    }
    ScriptedMessages boxes;
    boxes.Expect(QStringLiteral("Um dos arquivos selecionados não é válido."), BoxResult::Ok);
    // One file of another type among the PDFs refuses the whole drop; the two good ones are not
    // added either.
    window_->AbrirArquivosSoltos({pdfs[0], pdfs[1], WriteFile(QStringLiteral("nota.txt"), "nota")});
    EXPECT_EQ(Count(QStringLiteral("ARQUIVO")), 0);

    QString merged;
    // The hook is called for two forms in turn: the merge window, which is simply confirmed, and
    // then the add dialog, which receives the merged file.
    OnModal([&](TForm *form) {
        if (auto *merge = qobject_cast<TfrmPdftkUtils *>(form)) {
            merge->btnOKClick();
            return;
        }
        auto *dialog = qobject_cast<TfrmAnexoArquivo *>(form);
        ASSERT_TRUE(dialog);
        // The path of the merged file is taken from the dialog while it is open, since the test
        // has no other way to learn it.
        merged = dialog->edtArquivo->text();
        dialog->edtDescricao->setText(QStringLiteral("Guias do mês"));
        dialog->SetAllLines(true);
        dialog->btnOKClick();
    });
    window_->AbrirArquivosSoltos(pdfs);
    ASSERT_FALSE(merged.isEmpty());
    // Three source files of one page each make three pages, so none was lost or repeated.
    EXPECT_EQ(PdfPageCount(merged), 3);
    EXPECT_EQ(Count(QStringLiteral("ARQUIVO"), QStringLiteral("DESCRICAO = 'Guias do mês'")), 1);
    // The merged copy lives until the window goes.
    EXPECT_TRUE(QFileInfo::exists(merged));
    // Freeing the window removes the merged file. The pointer is cleared so that TearDown does not
    // free the window again.
    FreeForm(window_);
    window_ = nullptr;
    EXPECT_FALSE(QFileInfo::exists(merged));
}

// Before the first view synchronisation the label says that none ran; a run's end shows the
// date and time it recorded.
TEST_F(FilesTest, LastSynchronisationSaysNoneRanUntilOneIsRecorded)
{
    EXPECT_EQ(window_->lblUltimaSinc->text(), QStringLiteral("Nenhuma sincronização realizada"));
    Exec(QStringLiteral("insert into SINC (TYPE_SINC, LAST_SINC_DATE, LAST_SINC_TIME) values (2, '2026-12-14', "
                        "'17:45:03')"));
    // The row alone does not change the label; the window reads it when this message tells it that
    // a run has ended.
    SendWindowMessage(window_, WindowMessage::SyncArquivos, 1);
    EXPECT_EQ(window_->lblUltimaSinc->text(), QStringLiteral("Última sincronização realizada em 14/12/2026 - 17:45:03"));
    EXPECT_TRUE(window_->btnSincronizar->isVisibleTo(window_));
}

// A synchronisation that fails says so and why in the label, and the label keeps the time of the
// last one that succeeded: for every way the portal can fail, one run of the real module against
// the fake portal, its end message delivered to the window; a later success clears the failure.
TEST_F(FilesTest, AFailedSynchronisationSaysWhyAndKeepsTheLastSuccess)
{
    FakePortalSync sync(portal_);
    // Runs the real module with its messages redirected: those meant for this window are delivered
    // at once and the others are dropped, so the label is already updated when this lambda
    // returns.
    const auto run = [this](const TSyncSettings &settings) {
        TdmSincronizarArquivo module(settings);
        module.Forcar = true;
        module.PostMessage = [this](const QString &window, int msg, qintptr wParam) {
            if (window == QStringLiteral("frmAnexos"))
                SendWindowMessage(window_, msg, wParam);
        };
        try {
            module.Sincronizar();
        } catch (const std::exception &) { // a failed run raises after its end message
        }
    };
    // Formats a stored date and time as the label does; empty if there is no such row. Type 2 is
    // written by each run, also a failed one, while type -2 keeps the last success.
    const auto stamp = [this](int type) {
        const QList<QVariantList> rows = Rows(
            QStringLiteral("select LAST_SINC_DATE, LAST_SINC_TIME from SINC where TYPE_SINC = %1").arg(type));
        return rows.isEmpty() ? QString()
                              : rows[0][0].toDate().toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" - ") +
                                    rows[0][1].toTime().toString(QStringLiteral("HH:mm:ss"));
    };
    const TSyncSettings settings = ReadSyncSettings(*dmTarvix);

    // A first run that fails before any success: nothing realised yet.
    sync.SetViewReply(HttpReply{500, "text/html", "<html>erro</html>"});
    run(settings);
    EXPECT_EQ(window_->lblUltimaSinc->text(), QStringLiteral("Falha na sincronização de ") + stamp(2) +
                                                  QStringLiteral(": o portal respondeu com erro HTTP 500.\n"
                                                                 "Nenhuma sincronização realizada"));

    // The update matches no row, as no attachment has id 0. It is a permitted script with no
    // effect, enough for the run to count as a success.
    sync.SetViewScript("UPDATE ANEXO SET QTD = 1 WHERE ID = 0;\n");
    run(settings);
    const QString success = QStringLiteral("Última sincronização realizada em ") + stamp(2);
    ASSERT_EQ(window_->lblUltimaSinc->text(), success);
    // The whole row is kept for comparison after each failure below, so that a change in any of
    // its columns would be noticed.
    const QList<QVariantList> successRow = Rows(QStringLiteral("select * from SINC where TYPE_SINC = -2"));
    EXPECT_EQ(stamp(-2), stamp(2));

    // Half of a real gzip file: it begins as gzip does but cannot be unpacked. It must be told
    // apart from a reply that is not gzip at all.
    QByteArray damaged = GzipBytes(QByteArray(4000, 'u'));
    damaged.chop(damaged.size() / 2);
    QString closedPort;
    {
        // The server lives just long enough to be given a port. After the block nothing listens
        // there, so connecting to that address fails.
        LocalHttpServer closed;
        closedPort = QString::fromLatin1(closed.BaseUrl());
    }
    // One way to fail and the reason the label must give. An address left empty means the fake
    // portal's, and a bound of 0 leaves the usual limit.
    struct Case {
        const char *name;
        HttpReply reply;
        const char *reason;
        QString address;   // in place of the portal's
        qint64 bound = 0;  // the script's bound, when set
    };
    // The script itself is valid; it is the missing part that makes this reply unusable.
    HttpReply cut = FakePortalSync::Gz("UPDATE ANEXO SET QTD = 1 WHERE ID = 0;\n");
    cut.Missing = 500;
    // The gzip of zeros is small to send but unpacks to 64 MB, against a bound of 1 MB set for
    // that case alone. The last case unpacks well and is refused for what it orders.
    const Case cases[] = {
        {"porta fechada", {}, "não foi possível conectar ao portal", closedPort},
        {"bomba gzip", HttpReply{200, "application/x-gzip", GzipOfZeros(64LL * 1024 * 1024)},
         "script do portal recusado: maior que 1 MB descompactado", {}, 1024 * 1024},
        {"pagina html", HttpReply{200, "text/html", "<html><body>Manutenção</body></html>"},
         "resposta ilegível do portal (não é um arquivo gzip)"},
        {"gzip danificado", HttpReply{200, "application/x-gzip", damaged},
         "resposta ilegível do portal (arquivo gzip danificado)"},
        {"cortada", cut, "resposta ilegível do portal (incompleta)"},
        {"erro http", HttpReply{503, "text/html", "<html>Service Unavailable</html>"},
         "o portal respondeu com erro HTTP 503"},
        {"script recusado", FakePortalSync::Gz("DELETE FROM CLIENTE;\n"),
         "script do portal recusado (comandos não permitidos)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sync.SetViewReply(c.reply);
        // A copy for each case, so that the closed address or the lowered bound does not reach the
        // next one.
        TSyncSettings failing = settings;
        if (!c.address.isEmpty())
            failing.Option.Exportacao.CHAVE_EXP = c.address;
        if (c.bound > 0)
            failing.MaxScriptBytes = c.bound;
        run(failing);
        const QString label = window_->lblUltimaSinc->text();
        const QString head = QStringLiteral("Falha na sincronização de ") + stamp(2) + QStringLiteral(": ") +
                             QString::fromUtf8(c.reason);
        // The beginning and the end are checked apart, which leaves room for further detail
        // between the reason and the full stop. The last success must follow on its own line.
        EXPECT_TRUE(label.startsWith(head)) << label.toStdString();
        EXPECT_TRUE(label.endsWith(QStringLiteral(".\n") + success)) << label.toStdString();
        QCoreApplication::processEvents();
        EXPECT_TRUE(ShowsWhole(window_, label)) << label.toStdString();
        // A failure must leave the record of the last success as it was, otherwise the time shown
        // in the label would be wrong.
        EXPECT_EQ(Rows(QStringLiteral("select * from SINC where TYPE_SINC = -2")), successRow);
    }

    // The program started again (nothing of the run in its memory): the reason is the one stored
    // with the run's start, on every workstation.
    SetSyncFailure(2, QString());
    SendWindowMessage(window_, WindowMessage::SyncArquivos, 1);
    // The expected reason is that of the loop's last case, the refused script, since that was the
    // last run.
    EXPECT_EQ(window_->lblUltimaSinc->text(), QStringLiteral("Falha na sincronização de ") + stamp(2) +
                                                  QStringLiteral(": script do portal recusado (comandos não "
                                                                 "permitidos).\n") +
                                                  success);

    sync.SetViewScript("UPDATE ANEXO SET QTD = 1 WHERE ID = 0;\n");
    run(settings);
    EXPECT_EQ(window_->lblUltimaSinc->text(), QStringLiteral("Última sincronização realizada em ") + stamp(2));
    // A success also clears the failure kept in memory, so a later message cannot bring the old
    // reason back.
    EXPECT_EQ(SyncFailure(2), QString());
}

// When the storage cannot be asked, the window says the portal could not be asked and why, never
// that the storage is full: the query of the window's own thread against the fake portal, for
// each way it fails, then queueing a file.
TEST_F(FilesTest, AStorageQueryThatFailsSaysWhyNotThatTheStorageIsFull)
{
    const int id = AddFile(WriteFile(QStringLiteral("balanco.pdf"), "balanço 2024"), QStringLiteral("Balanço"));
    window_->SelectFiles({id});
    FakePortalSync sync(portal_);
    QString closedPort;
    {
        LocalHttpServer closed;
        closedPort = QString::fromLatin1(closed.BaseUrl());
    }
    struct Case {
        const char *name;
        HttpReply reply;
        const char *reason;
        QString address;
    };
    // A well-formed answer with plenty of room, cut short. If the part received were taken as
    // complete, the window could wrongly accept the storage as available.
    HttpReply cut = FakePortalSync::Xml(ServerInfoXml(2, 1000));
    cut.Missing = 300;
    const Case cases[] = {
        {"porta fechada", {}, "não foi possível conectar ao portal", closedPort},
        {"xml quebrado", HttpReply{200, "text/xml", "<info><servidor><contrato>2</contr"}, "resposta ilegível do portal"},
        {"pagina html", HttpReply{200, "text/html", "<html><body>Fatal error<br></body>"}, "resposta ilegível do portal"},
        {"cortada", cut, "resposta ilegível do portal (incompleta)"},
        {"erro http", HttpReply{500, "text/html", "<html>erro</html>"}, "o portal respondeu com erro HTTP 500"},
    };
    // The query of this test has to run in the window's own thread, so background work is switched
    // on here and off again at the end, for the tests that follow.
    SetFileWindowsBackgroundWork(true);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sync.SetServerInfoReply(c.reply);
        TOption option = ReadSyncSettings(*dmTarvix).Option;
        if (!c.address.isEmpty())
            option.Exportacao.CHAVE_EXP = c.address;
        const QString expected = QStringLiteral("Não foi possível consultar o seu espaço no TARVIX: ") +
                                 QString::fromUtf8(c.reason) + QLatin1Char('.');
        ScriptedMessages boxes;
        // The same message is expected twice in each case, over the query and the attempt to queue
        // a file.
        boxes.Expect(expected, BoxResult::Ok).Expect(expected, BoxResult::Ok);
        // Emptied before the query starts, because the wait below ends when the label has text;
        // the text of the previous case would end it too early.
        window_->Uploads->lblTotal->clear();
        window_->Uploads->RefreshServerInfo(option);
        // The query returns before its answer arrives. The wait keeps the event loop running for
        // up to 20 seconds, so that the result can reach the window.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window_->Uploads->lblTotal->text().isEmpty(); }, 20000));
        EXPECT_EQ(window_->Uploads->lblTotal->text(), QStringLiteral("0MB(falha)"));
        window_->EnviarSelecionados();
        EXPECT_TRUE(queue_.items.empty());
        // "comporta" is the word of the message about full storage; finding it here would mean
        // that a failed query was reported as a lack of room.
        for (const MessageBoxRequest &box : boxes.Shown())
            EXPECT_FALSE(box.Text.contains(QStringLiteral("comporta"))) << box.Text.toStdString();
    }
    SetFileWindowsBackgroundWork(false);
}

// The view travels the real way, from the portal's script through the synchronisation into the
// database and from there to the receipt and its printed page.
TEST_F(FilesTest, ViewReceiptTakesTheViewFromThePortalsSynchronisation)
{
    const int viewed = AddFile(WriteFile(QStringLiteral("r.pdf"), "r"), QStringLiteral("Recibo"));
    const int silent = AddFile(WriteFile(QStringLiteral("s.pdf"), "s"), QStringLiteral("Sem IP"));
    // The portal's script addresses attachments, while the rest of the test knows the files; this
    // finds the attachment that belongs to a file.
    const auto anexo = [&](int arquivo) {
        return Scalar(QStringLiteral("select ANEXOID from ARQUIVO where ID = %1").arg(arquivo)).toInt();
    };
    Exec(QStringLiteral("update ANEXO set EXPIRA = '2025-03-07' where ID = %1").arg(anexo(viewed)));
    // The views reach the office through the portal's view script.
    FakePortalSync sync(portal_);
    // The first statement carries date, time and address, while the second records a view by user
    // 30 without them. The second file is thus viewed but has no address to print.
    sync.SetViewScript(QStringLiteral("UPDATE ANEXO SET QTD = 1, LAST_TARVIX_USUARIOID = 30, LAST_VIEW_DATE = "
                                      "'2024-05-02', LAST_VIEW_TIME = '10:11:12', LAST_VIEW_IP_USER = '200.1.2.3' "
                                      "WHERE ID = %1;\nUPDATE ANEXO SET QTD = 1, LAST_TARVIX_USUARIOID = 30 WHERE ID = "
                                      "%2;\n")
                           .arg(anexo(viewed))
                           .arg(anexo(silent))
                           .toUtf8());
    TdmSincronizarArquivo run(ReadSyncSettings(*dmTarvix));
    run.Forcar = true;
    // The window's reaction does not matter here, so the module's messages are swallowed.
    run.PostMessage = [](const QString &, int, qintptr) {};
    run.Sincronizar();

    const TViewReceipt receipt = LoadViewReceipt(window_->Transaction(), viewed);
    ASSERT_TRUE(receipt.Found);
    EXPECT_EQ(receipt.Expiracao, QStringLiteral("07/03/2025"));
    // The receipt holds date and time as separate texts; joined with a space they must match what
    // the script sent, with the date turned into day, month and year.
    EXPECT_EQ(receipt.Data + QLatin1Char(' ') + receipt.Hora, QStringLiteral("02/05/2024 10:11:12"));
    EXPECT_EQ(receipt.Usuario, QStringLiteral("u30"));
    EXPECT_EQ(receipt.NomeArquivo, QStringLiteral("r.pdf"));
    EXPECT_EQ(receipt.Ip, QStringLiteral("200.1.2.3"));
    // No notification was sent for this file, and the receipt shows that as a dash.
    EXPECT_EQ(receipt.UltimaNotificacao, QStringLiteral("-"));

    // The printed page: the viewer's address on its "IP:" line; a view without one prints no such line.
    const auto printed = [&](int arquivo) {
        // Neither form is shown. The dialog is the report's owner and carries the file id and the
        // transaction, so both are set before the report is created and prepared. The texts are
        // returned before the dialog is freed.
        TFormPtr<TfrmSelComprovanteVisualizacaoArquivo> dialog(CreateForm<TfrmSelComprovanteVisualizacaoArquivo>(nullptr));
        dialog->ArquivoId = arquivo;
        dialog->FileTransaction = window_->Transaction();
        auto *report = CreateForm<TfrmRptComprovanteVisualizacaoArquivo>(dialog.get());
        report->PrepareReport();
        report->QuickRep->Prepare();
        return report->QuickRep->Prepared()->PageTexts(0);
    };
    const QStringList page = printed(viewed);
    // A label and its value are neighbours in the list of printed texts, so the address is the
    // entry right after "IP:". The ASSERT guards against the -1 of a label not found, which would
    // make the next line look at the first text.
    const qsizetype ip = page.indexOf(QStringLiteral("IP:"));
    ASSERT_GE(ip, 0) << page.join('|').toStdString();
    EXPECT_EQ(page.value(ip + 1), QStringLiteral("200.1.2.3"));
    EXPECT_TRUE(page.contains(QStringLiteral("Usuário:")));
    const QStringList without = printed(silent);
    EXPECT_FALSE(without.contains(QStringLiteral("IP:"))) << without.join('|').toStdString();
    // Shows that the second page was printed with its viewer, so the missing "IP:" is not due to
    // an empty page.
    EXPECT_TRUE(without.contains(QStringLiteral("u30")));
}

} // namespace
} // namespace tarvix::test
