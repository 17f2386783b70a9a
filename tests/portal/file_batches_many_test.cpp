// Invoice batches over the invoicing tables (created here as fixtures, as the office database
// of an office that also invoices has them) and one file sent to many clients.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QHeaderView>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTreeWidget>
#include <QTest>
#include <QToolButton>

#include "controls/buttons/cm_button.h"
#include "controls/edits/tavin_custom.h"
#include "controls/simple/cm_radio_group.h"
#include "forms/data/find_seam.h"
#include "forms/search/find_form.h"
#include "framework/data/cm_query.h"
#include "platform/data/fields.h"
#include "file_manager_fixture.h"
#include "framework/ui/window_messages.h"
#include "portal/sync/sync_state.h"
#include "portal/files/file_dialogs.h"
#include "portal/files/folder_icons.h"
#include "portal/files/frm_anexos.h"
#include "portal/files/list_sort.h"
#include "portal/invoices/batch_store.h"
#include "portal/invoices/frm_envio_lote_fatura.h"
#include "portal/invoices/frm_visualizar_lote_fatura.h"
#include "portal/invoices/invoicing_schema.h"
#include "portal/manyclients/frm_arquivo_empresas.h"
#include "portal/manyclients/many_clients_store.h"

namespace tarvix::test {
namespace {

// The version number is compared with the gate as text, character by character: "1.6" passes
// "1.57" because '6' sorts after '5', although it would lose if the parts were read as 6 and 57.
// It fails "1.62", being only the beginning of it.
TEST(InvoicingGates, ComparedAsText)
{
    // One flag for each gate asked below: v106 for "1.06", v157 for "1.57", v162 for "1.62". The
    // empty number stands for an office with no version to show, and it must pass none of them.
    struct Case {
        const char *numero;
        bool v106, v157, v162;
    } cases[] = {{"1.6", true, true, false}, {"1.62", true, true, true}, {"1.05", false, false, false},
                 {"", false, false, false}};
    for (const Case &c : cases) {
        const QString numero = QString::fromLatin1(c.numero);
        EXPECT_EQ(InvoicingGate(numero, QStringLiteral("1.06")), c.v106) << c.numero;
        EXPECT_EQ(InvoicingGate(numero, QStringLiteral("1.57")), c.v157) << c.numero;
        EXPECT_EQ(InvoicingGate(numero, QStringLiteral("1.62")), c.v162) << c.numero;
    }
}

// Rows are compared by the text in their cells, so that text has to be read back as a date, a size
// or a number. Every pair is tried both ways round, which also catches a comparison that answers
// true for both.
TEST(ListSort, ColumnsCompareAsWhatTheyShow)
{
    // The pairs are picked so that plain text order would often be wrong: "31/12/2023" sorts after
    // "01/01/2024" as text, "1500,0 KB" before "2,0 KB" and "10" before "9". A size may lack its
    // leading zero (",5 KB"), a text that is no number follows the numbers, and plain text ignores
    // case.
    struct Case {
        TColumnOrder order;
        const char *a, *b;  // a sorts strictly before b
    } cases[] = {
        {TColumnOrder::Date, "31/12/2023", "01/01/2024"},
        {TColumnOrder::Date, "15/02/2024", "01/03/2024"},
        {TColumnOrder::Date, "-", "01/01/1990"},  // never viewed before every view
        {TColumnOrder::Date, "02/05/2024 09:05:01", "02/05/2024 10:00:00"},
        {TColumnOrder::Size, ",5 KB", "2,0 KB"},
        {TColumnOrder::Size, "2,0 KB", "1500,0 KB"},
        {TColumnOrder::Number, "9", "10"},
        {TColumnOrder::Number, "00000009", "00000010"},
        {TColumnOrder::Number, "77", "A1"},
        {TColumnOrder::Text, "abc", "ABD"},
    };
    for (const Case &c : cases) {
        const QString a = QString::fromLatin1(c.a), b = QString::fromLatin1(c.b);
        EXPECT_TRUE(ColumnTextLess(c.order, a, b)) << c.a << " < " << c.b;
        EXPECT_FALSE(ColumnTextLess(c.order, b, a)) << c.b << " < " << c.a;
    }
    // Neither text is a date, and the one for a file that never expires must not come before the
    // dash.
    EXPECT_FALSE(ColumnTextLess(TColumnOrder::Date, QStringLiteral("Nunca expira"), QStringLiteral("-")));
}

// Covers the two ends of a deletion request, the JSON list of client copies that is sent and the
// XML reply that is read back, and then the random key given to a file.
TEST(ManyClientsWire, JsonAndDeletionReply)
{
    // No copies still give a valid JSON array, not an empty text.
    EXPECT_EQ(ChildFilesJson({}), QStringLiteral("[]"));
    // The order of the members differs from the order of the JSON names: in the first entry 5 goes
    // out as ANEXOID, 7 as ARQUIVOID and 9 as CLIENTEID. The quote inside the key has to be
    // escaped or the array would break.
    EXPECT_EQ(ChildFilesJson({{5, QStringLiteral("ab\"c"), 7, 9}, {6, QStringLiteral("d"), 8, 10}}),
              QStringLiteral("[{\"ARQUIVOID\":7,\"CLIENTEID\":9,\"ANEXOID\":5,\"IDMD5\":\"ab\\\"c\"},"
                             "{\"ARQUIVOID\":8,\"CLIENTEID\":10,\"ANEXOID\":6,\"IDMD5\":\"d\"}]"));
    // Both flags must be true; either part left on the portal means that the deletion is not
    // confirmed.
    EXPECT_TRUE(ManyClientsDeletionConfirmed("<r><x><anexo>true</anexo><arquivo>true</arquivo></x></r>"));
    EXPECT_FALSE(ManyClientsDeletionConfirmed("<r><x><anexo>true</anexo><arquivo>false</arquivo></x></r>"));
    // The last child of the root decides.
    EXPECT_FALSE(ManyClientsDeletionConfirmed(
        "<r><x><anexo>true</anexo><arquivo>true</arquivo></x><y><anexo>true</anexo></y></r>"));
    // An empty reply counts as not confirmed, so a lost answer cannot lead to a local deletion.
    EXPECT_FALSE(ManyClientsDeletionConfirmed(""));
    // The key has the length of an MD5 in hexadecimal, but two calls must differ, since it
    // identifies one file and is not computed from the content.
    const QString key = RandomIdMd5();
    EXPECT_EQ(key.size(), 32);
    EXPECT_NE(key, RandomIdMd5());
}

// Fixture with three invoices of client 10, each with its stored file and its batch row. Invoices
// 1 and 2 wait to be sent and 3 is already sent, so tests that expect "pending" expect two.
class BatchesTest : public FileManagerTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first: the statements below insert into tables that only exist
        // after it has run.
        FileManagerTest::SetUp();
        AddClientWithUser(10, QStringLiteral("C10"), 30);
        Exec({QStringLiteral("create table LOTE_TARVIX (ID integer not null primary key, ANEXOID integer, ARQUIVOID "
                             "integer, FATURAID integer, NUMERO_FATURA integer, ENVIADO char(1), QUITADO char(1), "
                             "CRIADOPORID integer, CRIADODATA date, CRIADOHORA time)"),
              QStringLiteral("create table FATURA (ID integer not null primary key, NUMERO_FATURA integer, EMISSAO date, "
                             "VENCIMENTO date)")});
        // Number 1.62 passes the three gates tested in InvoicingGates, so the windows offer their
        // invoicing parts. Category 1 is the folder that the three files are put in.
        Exec({QStringLiteral("insert into VERSAO (ID, SCRIPT, NUMERO) values (2, 'FATURA.SQL', '1.62')"),
              QStringLiteral("insert into CATEGORIA (ID, TITULO, DONOID, NIVEL) values (1, 'Faturas', 0, 0)")});
        // The IDs follow from n, which lets a test name a row directly: n = 2 gives ANEXO 102,
        // ARQUIVO 202, FATURA 2 (issued 2024-01-02, due 2024-02-02) and LOTE_TARVIX 302. The dates
        // hold a fixed zero before n, so n has to stay a single digit. ENVIADO is passed with its
        // own quotes, because null must reach the SQL without any.
        for (int n = 1; n <= 3; ++n)
            Exec({QStringLiteral("insert into ANEXO (ID, IDMD5, FILENAME, EXTENSION, FILESIZE, CONTENT, EXPIRA) values "
                                 "(%1, 'md5%1', 'fatura%1', 'pdf', 10, 'x', '0000-00-00')")
                      .arg(100 + n),
                  QStringLiteral("insert into ARQUIVO (ID, CATEGORIAID, ANEXOID, CLIENTEID, DESCRICAO, DATAREF) values "
                                 "(%1, 1, %2, 10, 'Fatura %3', current_date)")
                      .arg(200 + n)
                      .arg(100 + n)
                      .arg(n),
                  QStringLiteral("insert into FATURA (ID, NUMERO_FATURA, EMISSAO, VENCIMENTO) values (%1, %1, "
                                 "'2024-01-0%1', '2024-02-0%1')")
                      .arg(n),
                  QStringLiteral("insert into LOTE_TARVIX (ID, ANEXOID, ARQUIVOID, FATURAID, NUMERO_FATURA, ENVIADO, "
                                 "CRIADOPORID, CRIADODATA) values (%1, %2, %3, %4, %4, %5, 1, current_date)")
                      .arg(300 + n)
                      .arg(100 + n)
                      .arg(200 + n)
                      .arg(n)
                      .arg(n == 3 ? QStringLiteral("'T'") : QStringLiteral("null"))});
        // A batch row whose file has no client is neither counted nor sent.
        Exec(QStringLiteral("insert into LOTE_TARVIX (ID, ANEXOID, ARQUIVOID, FATURAID) values (399, 1, 999, 9)"));
    }
};

// Follows the pending batches from the button's count, through the list of files to send, to the
// upload queue.
TEST_F(BatchesTest, PendingBatchesAreCountedAndSentFromTheFileManager)
{
    TfrmAnexos *window = CreateForm<TfrmAnexos>(nullptr);
    window->Show();
    EXPECT_TRUE(window->Gates().V157);
    EXPECT_TRUE(window->btnEnviarLote->isVisibleTo(window));
    // Rows 301 and 302 are counted; 303 is already sent, and 399 points to a file that does not
    // exist.
    EXPECT_EQ(window->btnEnviarLote->text(), QStringLiteral("Você possui um lote de 2 fatura(s) pendente(s)."));
    // IDs that cannot be sent are dropped without an error: 303 is sent already, 399 has no file
    // and 0 has no row, which leaves 301.
    const QList<TSendFile> files = BatchSendFiles(window->Transaction(), {301, 303, 399, 0});
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(files.first().LoteId, 301);
    // The name to send joins FILENAME and EXTENSION with a dot.
    EXPECT_EQ(files.first().FileName, QStringLiteral("fatura101.pdf"));

    // The upload side must know that the portal has room before files are handed over; a default
    // TServerInfo counts as unknown storage, and then nothing is queued.
    TServerInfo room;
    room.valid = room.withinQuota = true;
    window->Uploads->SetServerInfo(room);
    // The queue keeps the order of the IDs passed in, and each item carries its batch row and the
    // client's code.
    window->EnviarLoteFaturas({301, 302});
    ASSERT_EQ(queue_.items.size(), 2u);
    EXPECT_EQ(queue_.items[0]->Arquivo.LoteId, 301);
    EXPECT_EQ(queue_.items[1]->Arquivo.Empresa, QStringLiteral("C10"));
    FreeForm(window);
}

// The columns keep the widths the window gives them, save those too narrow for their titles,
// which widen to show them whole.
void ExpectWidthsShowingTitles(const QHeaderView *header, const QList<int> &widths, const QList<int> &given)
{
    // A failed ASSERT returns from this helper only, so the calling test goes on with its other
    // checks; it also keeps the loop from reading past the shorter list.
    ASSERT_EQ(widths.size(), given.size());
    for (int c = 0; c < given.size(); ++c) {
        // Adds the column index to a failure message, as all columns share the same two checks.
        SCOPED_TRACE(c);
        // The hint depends on the font and style in use, so the expected width is worked out here
        // and not fixed: a given 65 stays 65 while the title needs no more, and becomes 80 if the
        // title needs 80.
        if (header->sectionSizeHint(c) <= given[c]) {
            EXPECT_EQ(widths[c], given[c]);
        } else {
            EXPECT_EQ(widths[c], header->sectionSizeHint(c));
        }
    }
}

// Runs the deletion twice, once with a portal that confirms it and once with one that fails, and
// checks that the local rows follow the portal's answer.
TEST_F(BatchesTest, DeletingTickedBatchFilesOnThePortal)
{
    // Of the two pending files, 102 becomes the viewed one and 101 stays unviewed, since the
    // deletion treats their ARQUIVO rows differently.
    Exec(QStringLiteral("update ANEXO set LAST_TARVIX_USUARIOID = 30, QTD = 1 where ID = 102"));  // viewed
    TfrmAnexos *window = CreateForm<TfrmAnexos>(nullptr);
    window->Show();
    TFormPtr<TfrmEnvioLoteFatura> dialog(CreateForm<TfrmEnvioLoteFatura>(window));
    // Transaction, address and options are handed over before Show, because the list is already
    // filled when Show returns.
    dialog->Transaction = window->Transaction();
    dialog->DeleteUrl = portal_.BaseUrl() + QStringLiteral("/tvx_delete_arquivo.php");
    dialog->Options = window->Options();
    dialog->Show();
    // The pending rows 301 and 302; the sent 303 and the row without a file are left out.
    ASSERT_EQ(dialog->ListFatura->topLevelItemCount(), 2);
    EXPECT_EQ(dialog->Caption(), QStringLiteral("Envio de Lote de Faturas Emitidas"));
    QStringList titles;
    QList<int> widths;
    for (int c = 0; c < dialog->ListFatura->columnCount(); ++c) {
        titles << dialog->ListFatura->headerItem()->text(c);
        widths << dialog->ListFatura->columnWidth(c);
    }
    EXPECT_EQ(titles, (QStringList{"", "Código", "Cliente", "Fatura No.", "Vencimento", "Emitido por", "Data/Hora"}));
    ExpectWidthsShowingTitles(dialog->ListFatura->header(), widths, {26, 65, 175, 65, 70, 200, 150});
    EXPECT_EQ(dialog->ListFatura->selectionBehavior(), QAbstractItemView::SelectRows);
    // With nothing ticked there is nothing to send or delete, so both buttons start disabled.
    EXPECT_FALSE(dialog->btnOK->isEnabled());
    EXPECT_FALSE(dialog->bbtDelete->isEnabled());
    // The click lands near the left edge, on the box itself; the default is the centre of the
    // widget, which may lie beyond the caption, where a check box does not react.
    QTest::mouseClick(dialog->chbMarcarDesmarcar, Qt::LeftButton, {}, QPoint(6, dialog->chbMarcarDesmarcar->height() / 2));  // ticks both
    EXPECT_EQ(dialog->lblContagem->text(), QStringLiteral("Existe(m) 2 fatura(s) selecionada(s) do total de 2."));
    ASSERT_TRUE(dialog->bbtDelete->isEnabled());
    // No script is set on the fake portal yet, so its standard reply answers, and that reply
    // confirms the deletion.
    QTest::mouseClick(dialog->bbtDelete, Qt::LeftButton);
    EXPECT_EQ(dialog->ListFatura->topLevelItemCount(), 0);
    // The batch rows go for both files, viewed or not; only the ARQUIVO row depends on the view.
    EXPECT_EQ(Count(QStringLiteral("LOTE_TARVIX"), QStringLiteral("ID in (301, 302)")), 0);
    // The viewed one keeps its file row; the other is gone.
    EXPECT_EQ(Count(QStringLiteral("ARQUIVO"), QStringLiteral("ID in (201, 202)")), 1);
    // One log entry for each invoice removed, not one for the whole run.
    EXPECT_EQ(LogTexts(QStringLiteral("frmEnvioLoteFatura")).count(QStringLiteral("Tarvix: Fatura excluída do Lote de Envio.")),
              2);

    // Nothing confirmed by the portal: the warning, and the ticked row stays.
    Exec(QStringLiteral("update LOTE_TARVIX set ENVIADO = null where ID = 303"));
    // From here on every request fails with status 500 and a body that is no XML.
    portal_.SetScript([](const FakeRequest &) {
        HttpReply reply;
        reply.Status = 500;
        reply.Body = "erro";
        return reply;
    });
    // The dialog does not see the update by itself. After the reload, row 303 is pending again and
    // becomes the only line, at index 0.
    dialog->Fill();
    dialog->SetChecked(0, true);
    // The expected box has to be scripted before Excluir runs, because the warning is raised
    // within that call.
    ScriptedMessages boxes;
    boxes.Expect(QStringLiteral("não conseguiu sincronizar a exclusão"), BoxResult::Ok);
    dialog->Excluir();
    EXPECT_EQ(dialog->ListFatura->topLevelItemCount(), 1);
    // The dialog works in the window's transaction, so it has to go before the window does.
    dialog.reset();
    FreeForm(window);
}

// Checks the viewer as it opens, then narrows the list by invoice number and by view status, and
// last looks at what closing it stores.
TEST_F(BatchesTest, ViewerFiltersByInvoiceNumberAndStatus)
{
    // A view count above zero makes file 2 the only viewed one, which tells the three status
    // choices apart.
    Exec(QStringLiteral("update ANEXO set QTD = 2 where ID = 102"));
    TfrmVisualizarLoteFatura *viewer = CreateForm<TfrmVisualizarLoteFatura>(nullptr);
    viewer->Show();
    QApplication::setActiveWindow(viewer);
    // The window as drawn: the search group with its status and filter groups, the list's
    // columns, the legend and the synchronisation display.
    EXPECT_EQ(qobject_cast<QGroupBox *>(viewer->grpPesquisa)->title(), QStringLiteral(" Parametros para pesquisa "));
    EXPECT_EQ(qobject_cast<QGroupBox *>(viewer->grpFiltro)->title(), QStringLiteral("Escolha o filtro"));
    EXPECT_EQ(viewer->rdgStatus->Caption(), QStringLiteral(" Status "));
    EXPECT_EQ(viewer->rdgStatus->Items(), (QStringList{"Visualizados", "Não Visualizados", "Todos"}));
    QStringList titles;
    QList<int> widths;
    for (int c = 0; c < viewer->CmListView->columnCount(); ++c) {
        titles << viewer->CmListView->headerItem()->text(c);
        widths << viewer->CmListView->columnWidth(c);
    }
    EXPECT_EQ(titles, (QStringList{"Cód. Cliente", "Nome", "Descrição", "Data", "Data Expiração", "Tamanho",
                                   "Visualizado por", "Visualizado em", "Notificado em"}));
    // The name and the description share what the other columns leave (elided, the whole text as
    // tooltip); the other columns keep the widths the window gives them.
    EXPECT_EQ(widths[1], widths[2]);
    // These two widths depend on the space left over, so they are only compared with each other
    // and with their title. Putting 120 and 200 in their place afterwards lets the helper check
    // the whole list against the given widths.
    EXPECT_GE(widths[1], viewer->CmListView->header()->sectionSizeHint(1));
    widths[1] = 120;
    widths[2] = 200;
    ExpectWidthsShowingTitles(viewer->CmListView->header(), widths, {100, 120, 200, 80, 80, 80, 100, 115, 240});
    EXPECT_FALSE(viewer->imgVisualizados->pixmap().isNull());
    EXPECT_FALSE(viewer->imgNaoVisualizados->pixmap().isNull());
    EXPECT_EQ(viewer->btnSincronizar->text(), QStringLiteral("Sincronizar web site"));
    // No view synchronisation has run yet; the end of a run shows the time it recorded.
    EXPECT_EQ(viewer->lblUltimaSinc->text(), QStringLiteral("Nenhuma sincronização realizada"));
    Exec(QStringLiteral("insert into SINC (TYPE_SINC, LAST_SINC_DATE, LAST_SINC_TIME) values (2, '2026-12-01', "
                        "'08:30:00')"));
    // The message makes the viewer read the SINC row again, so the row has to be inserted first;
    // until then the label keeps its old text.
    SendWindowMessage(viewer, WindowMessage::SyncArquivos, 1);
    EXPECT_EQ(viewer->lblUltimaSinc->text(), QStringLiteral("Última sincronização realizada em 01/12/2026 - 08:30:00"));
    EXPECT_TRUE(viewer->btnPesquisar->Default());

    // Choosing the invoice filter enables the number fields and disables the folder field, so only
    // one filter can be filled in at a time.
    QTest::mouseClick(viewer->rdbFatura, Qt::LeftButton, {}, QPoint(6, viewer->rdbFatura->height() / 2));
    ASSERT_TRUE(viewer->edtNumIni->isEnabled());
    EXPECT_FALSE(viewer->edtPasta->isEnabled());
    // The letter is refused while typing, so the field never holds text that is not a number.
    QTest::keyClicks(viewer->edtNumIni, QStringLiteral("1a"));  // whole numbers only
    EXPECT_EQ(viewer->edtNumIni->text(), QStringLiteral("1"));
    QTest::keyClicks(viewer->edtNumFim, QStringLiteral("3"));
    // Despite its name this returns column 2, the description, which tells the three files apart;
    // their client code is the same.
    const auto codes = [&] {
        QStringList texts;
        for (int i = 0; i < viewer->CmListView->topLevelItemCount(); ++i)
            texts << viewer->CmListView->topLevelItem(i)->text(2);
        return texts;
    };
    // The status is the index in the group's Items: 0 for viewed, 1 for not viewed, 2 for all.
    // Both steps are real clicks, so the search reads its choices from the controls.
    const auto search = [&](int status) {
        QRadioButton *button = viewer->rdgStatus->Button(status);
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
        QTest::mouseClick(viewer->btnPesquisar, Qt::LeftButton);
    };
    search(2);
    EXPECT_EQ(codes(), (QStringList{"Fatura 1", "Fatura 2", "Fatura 3"}));
    // QIcon has no comparison of its own, so the icons are drawn at one size and compared as
    // images.
    const auto picture = [&](int row) { return viewer->CmListView->topLevelItem(row)->icon(0).pixmap(16).toImage(); };
    EXPECT_FALSE(picture(1).isNull());
    EXPECT_NE(picture(1), picture(0)) << "viewed and not viewed files show different pictures";
    EXPECT_EQ(picture(0), picture(2));
    // The range is still 1 to 3; only the status narrows the list to the viewed file.
    search(0);
    EXPECT_EQ(codes(), QStringList{"Fatura 2"});
    // Selecting the old text lets the typed 3 replace it; without this the field would read 13 and
    // the range 13 to 3 would be empty.
    viewer->edtNumIni->selectAll();
    QTest::keyClicks(viewer->edtNumIni, QStringLiteral("3"));
    search(1);
    EXPECT_EQ(codes(), QStringList{"Fatura 3"});
    // Closing stores the choices as parameters. The start number kept is the last one typed, 3,
    // not the 1 of the first search.
    viewer->Close();
    EXPECT_EQ(module_->GetParam(QStringLiteral("LT_FAT_TIPO")), QStringLiteral("N"));
    EXPECT_EQ(module_->GetParam(QStringLiteral("LT_FAT_INI")), QStringLiteral("3"));
}

TEST_F(BatchesTest, ViewerSortsByWhatColumnsShowAndLooksUpItsFolder)
{
    // Dates and sizes are set so that sorting by text would show up. As dates the order is 3, 1,
    // 2, while the shown day-first texts would give 2, 3, 1. The sizes are 2 KB, 1500 KB and 0.5
    // KB, so by size the order is again 3, 1, 2.
    Exec({QStringLiteral("update ARQUIVO set DATAREF = '2023-12-31' where ID = 201"),
          QStringLiteral("update ARQUIVO set DATAREF = '2024-01-01' where ID = 202"),
          QStringLiteral("update ARQUIVO set DATAREF = '2023-02-15' where ID = 203"),
          QStringLiteral("update ANEXO set FILESIZE = 2048 where ID = 101"),
          QStringLiteral("update ANEXO set FILESIZE = 1536000 where ID = 102"),
          QStringLiteral("update ANEXO set FILESIZE = 512 where ID = 103"),
          QStringLiteral("insert into CATEGORIA (ID, TITULO, DONOID, NIVEL) values (2, 'Contratos', 0, 0)"),
          QStringLiteral("insert into ANEXO (ID, IDMD5, FILENAME, EXTENSION, FILESIZE, CONTENT, EXPIRA) values (104, "
                         "'md5104', 'contrato', 'pdf', 10, 'x', '0000-00-00')"),
          QStringLiteral("insert into ARQUIVO (ID, CATEGORIAID, ANEXOID, CLIENTEID, DESCRICAO, DATAREF) values (204, 2, "
                         "104, 10, 'Contrato', current_date)")});
    // The find window over the folders: the test picks the folder by its ID.
    int pick = 1;
    QString caption, fields;
    const TLookUpFunction previous = FindFormExecute();
    TClsFindForm::RegisterWithDataForms();
    // Takes the place of the find window: it notes the title and the fields it was called with,
    // moves the data set to the wanted ID and returns whether that row was found. It reads pick by
    // reference, so a later change of pick steers the next look-up.
    FindFormExecute() = [&](TDataSet *ds, const QString &shown, const QString &title, const QMetaObject *,
                            const QMetaObject *) {
        caption = title;
        fields = shown;
        return ds->Locate(QStringLiteral("ID"), pick);
    };
    // The function is global and the lambda refers to locals of this test. Restoring it in a
    // destructor also covers an ASSERT that leaves the test early, after which a later look-up
    // would use variables that are gone.
    struct Restore {
        TLookUpFunction previous;
        ~Restore() { FindFormExecute() = previous; }
    } restore{previous};

    TfrmVisualizarLoteFatura *viewer = CreateForm<TfrmVisualizarLoteFatura>(nullptr);
    viewer->Show();
    // With no stored choice the viewer opens on the folder filter, so the test needs no click to
    // get there.
    ASSERT_TRUE(viewer->rdbPasta->isChecked());
    QTest::mouseClick(viewer->rdgStatus->Button(2), Qt::LeftButton, {}, QPoint(6, viewer->rdgStatus->Button(2)->height() / 2));
    viewer->btnPasta->click();
    EXPECT_EQ(caption, QStringLiteral("Pesquisa Pastas"));
    EXPECT_EQ(fields, QStringLiteral("TITULO"));
    // The look-up labels its columns from the data set's fields, so the label has to be set on the
    // field itself.
    EXPECT_EQ(viewer->CATEGORIA->FieldByName(QStringLiteral("TITULO"))->DisplayLabel(), QStringLiteral("Pasta"));
    EXPECT_EQ(viewer->edtPasta->text(), QStringLiteral("Faturas"));
    viewer->Pesquisar();
    const auto order = [&] {
        QStringList texts;
        for (int i = 0; i < viewer->CmListView->topLevelItemCount(); ++i)
            texts << viewer->CmListView->topLevelItem(i)->text(2);
        return texts;
    };
    // Only the files of folder 1 are found; the contract added above lies in folder 2.
    ASSERT_EQ(order().size(), 3);
    QHeaderView *header = viewer->CmListView->header();
    // Emitting the header's signal has the effect of a click on the title without having to find
    // its position on screen.
    emit header->sectionClicked(3);  // "Data": as dates, ascending
    EXPECT_EQ(order(), (QStringList{"Fatura 3", "Fatura 1", "Fatura 2"}));
    emit header->sectionClicked(3);  // again: descending
    EXPECT_EQ(order(), (QStringList{"Fatura 2", "Fatura 1", "Fatura 3"}));
    emit header->sectionClicked(5);  // "Tamanho": another column starts ascending, by size
    EXPECT_EQ(order(), (QStringList{"Fatura 3", "Fatura 1", "Fatura 2"}));
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    // The search fills the list anew, so the order has to be applied again afterwards; otherwise
    // the rows would come in the order of the query.
    viewer->Pesquisar();  // a new search keeps the chosen order
    EXPECT_EQ(order(), (QStringList{"Fatura 3", "Fatura 1", "Fatura 2"}));

    // Another folder through the look-up; it is remembered for the next time.
    pick = 2;
    viewer->btnPasta->click();
    EXPECT_EQ(viewer->edtPasta->text(), QStringLiteral("Contratos"));
    viewer->Pesquisar();
    EXPECT_EQ(order(), QStringList{"Contrato"});
    // What is stored is the folder's ID. The second viewer has to look up the title from it, which
    // is why both the text and ChosenFolder are checked below.
    viewer->Close();
    EXPECT_EQ(module_->GetParam(QStringLiteral("LT_PASTA")), QStringLiteral("2"));
    TfrmVisualizarLoteFatura *again = CreateForm<TfrmVisualizarLoteFatura>(nullptr);
    again->Show();
    EXPECT_EQ(again->edtPasta->text(), QStringLiteral("Contratos"));
    EXPECT_EQ(again->ChosenFolder(), 2);
    again->Close();
}

// Fixture for one file sent to many clients: three clients with a portal user, one without, and
// the window open with room on the portal. Publish adds one file through the real dialog, so each
// test starts from rows that the program itself wrote.
class ManyClientsTest : public FileManagerTest {
protected:
    void SetUp() override
    {
        FileManagerTest::SetUp();
        AddClientWithUser(10, QStringLiteral("C10"), 30);
        AddClientWithUser(11, QStringLiteral("C11"), 31);
        AddClientWithUser(12, QStringLiteral("C12"), 32);
        // C13 gets no portal user and must therefore not be offered in the dialog's client list.
        Exec({QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME, IMPORTAR_DADOS) values (13, 'C13', 'Sem portal', "
                             "'1')"),
              QStringLiteral("insert into CATEGORIA (ID, TITULO, DONOID, NIVEL) values (1, 'Circulares', 0, 0)")});
        // The window is created after the clients and the folder are in place, and is told of the
        // free space before a test publishes.
        window_ = CreateForm<TfrmArquivoEmpresas>(nullptr);
        window_->Show();
        TServerInfo room;
        room.valid = room.withinQuota = true;
        window_->Uploads->SetServerInfo(room);
    }
    void TearDown() override
    {
        // The window goes before the base fixture is taken down, in the reverse order of SetUp,
        // since it still uses what the base provides.
        FreeForm(window_);
        FileManagerTest::TearDown();
    }
    int Publish()
    {
        // Adicionar blocks until its dialog closes, so the dialog is worked from a hook that runs
        // once it is shown. The hook must be set before the call.
        OnModal([this](TForm *form) {
            auto *dialog = qobject_cast<TfrmAnexoArquivoEmpresas *>(form);
            ASSERT_TRUE(dialog);
            ASSERT_EQ(dialog->Selecao->List->topLevelItemCount(), 3);  // C13 has no portal user
            ASSERT_TRUE(dialog->ChooseFiles({WriteFile(QStringLiteral("circular.pdf"), "circular de maio")}));
            dialog->SelectFolder(1);
            // Zero months means no expiry date, which the grid later shows as "Nunca expira".
            dialog->SetMonths(0);
            dialog->Selecao->SetAll(true);
            dialog->btnOKClick();
            // If OK was refused the dialog would stay open and the test would hang, so it is
            // cancelled; the checks on the stored rows then report the failure.
            if (!dialog->Confirmed)
                dialog->SetModalResult(mrCancel);
        });
        window_->Adicionar();
        // Clears the hook, so that a later modal form is not taken for this dialog.
        SetModalShownHook({});
        // The newest row is the one just added. On an empty table max gives null, which becomes 0,
        // and callers can test for that.
        return Scalar(QStringLiteral("select max(ID) from ARQUIVO_EMP")).toInt();
    }

    TfrmArquivoEmpresas *window_ = nullptr;
};

// The content is stored and uploaded once, while each client gets rows of its own that point to
// it.
TEST_F(ManyClientsTest, OneParentOneCopyPerClientOneUpload)
{
    const int emp = Publish();
    ASSERT_GT(emp, 0);
    const int parent = Scalar(QStringLiteral("select ANEXOID from ARQUIVO_EMP where ID = %1").arg(emp)).toInt();
    // The parent holds the bytes; the three copies name it in PAI_ANEXOID and have no content, so
    // a copy cannot be read without its parent.
    EXPECT_EQ(Scalar(QStringLiteral("select octet_length(CONTENT) > 0 from ANEXO where ID = %1").arg(parent)).toBool(), true);
    EXPECT_EQ(Count(QStringLiteral("ANEXO"), QStringLiteral("PAI_ANEXOID = %1 and CONTENT is null").arg(parent)), 3);
    EXPECT_EQ(Count(QStringLiteral("ARQUIVO"), QStringLiteral("TUDO = 'S' and CATEGORIAID = 1")), 3);
    // Each copy has its own key, although all stand for the same content.
    EXPECT_EQ(Scalar(QStringLiteral("select count(distinct IDMD5) from ANEXO where PAI_ANEXOID = %1").arg(parent)).toInt(), 3);
    ASSERT_EQ(window_->Grid->topLevelItemCount(), 1);
    EXPECT_EQ(window_->Grid->topLevelItem(0)->text(1), QStringLiteral("3"));
    EXPECT_EQ(window_->Grid->topLevelItem(0)->text(4), QStringLiteral("Nunca expira"));
    // Three clients, yet one item in the queue: the upload belongs to the ARQUIVO_EMP row and
    // carries the number of clients as text.
    ASSERT_EQ(queue_.items.size(), 1u);
    EXPECT_EQ(queue_.items.front()->Arquivos.ArquivoEmpId, emp);
    EXPECT_EQ(queue_.items.front()->Arquivos.Clientes, QStringLiteral("3"));
    EXPECT_EQ(LogTexts(QStringLiteral("frmAnexos")).size(), 3);

    // "Listagem dos Arquivos...": one line per client copy, by client code, without the search.
    TfrmVisualizarLoteFatura *viewer = CreateForm<TfrmVisualizarLoteFatura>(nullptr);
    // Chosen before Show, so the viewer opens as a plain list of this parent's copies, with the
    // search group hidden.
    viewer->MostrarArquivosDoPai(parent);
    viewer->Show();
    QStringList codes;
    for (int i = 0; i < viewer->CmListView->topLevelItemCount(); ++i)
        codes << viewer->CmListView->topLevelItem(i)->text(0);
    EXPECT_EQ(codes, (QStringList{"C10", "C11", "C12"}));
    EXPECT_FALSE(viewer->grpPesquisa->isVisibleTo(viewer));
    FreeForm(viewer);
}

// Deletes twice: the first reply confirms only one of the two parts and everything stays, the
// second confirms both and everything goes.
TEST_F(ManyClientsTest, DeletedLocallyOnlyWhenThePortalDeletedBothParts)
{
    const int emp = Publish();
    window_->Select(emp);
    // Marks the upload as finished, because deleting does nothing while the file is still being
    // sent.
    queue_.items.front()->Status.Concluido = true;

    portal_.SetScript([](const FakeRequest &) {
        HttpReply reply;
        reply.Body = "<r><x><anexo>true</anexo><arquivo>false</arquivo></x></r>";
        return reply;
    });
    ScriptedMessages boxes;
    // The boxes are expected in this order: the question, then the message that gives the file's
    // number when the portal did not delete both parts.
    boxes.Expect(QStringLiteral("Deseja realmente apagar este arquivo?"), BoxResult::Yes)
        .Expect(QStringLiteral("O número do arquivo é %1").arg(emp), BoxResult::Ok);
    window_->ExcluirArquivoEmpresas();
    EXPECT_EQ(Count(QStringLiteral("ARQUIVO_EMP")), 1);
    const FakeRequest request = portal_.Requests().last();
    EXPECT_EQ(request.Script, QByteArray("/tvx_delete_arquivos.php"));
    EXPECT_EQ(request.FieldNames(), (QStringList{"pass", "ANEXOID", "JSON_ARQUIVOS", "JSON_TOTAL"}));
    // The total counts the client copies listed in JSON_ARQUIVOS, not the parent, which goes in
    // ANEXOID.
    EXPECT_EQ(request.Field("JSON_TOTAL"), QStringLiteral("3"));

    // An empty script brings back the standard reply, which confirms both parts.
    portal_.SetScript({});
    // The deletion that succeeds also asks for a reason in a dialog of its own; the hook ticks its
    // box, fills in the text and accepts it.
    OnModal([](TForm *form) {
        auto *dialog = qobject_cast<TfrmDlgExclusaoArquivo *>(form);
        ASSERT_TRUE(dialog);
        dialog->CmCheckBox->setChecked(true);
        dialog->cmmMotivo->setPlainText(QStringLiteral("enviado errado"));
        dialog->SetModalResult(mrOk);
    });
    boxes.Expect(QStringLiteral("Deseja realmente apagar este arquivo?"), BoxResult::Yes);
    window_->ExcluirArquivoEmpresas();
    // Parent, copies and client files go together. A copy left behind would point to content that
    // no longer exists.
    EXPECT_EQ(Count(QStringLiteral("ARQUIVO_EMP")), 0);
    EXPECT_EQ(Count(QStringLiteral("ANEXO")), 0);
    EXPECT_EQ(Count(QStringLiteral("ARQUIVO")), 0);
    EXPECT_EQ(window_->Grid->topLevelItemCount(), 0);
}

// First the storage is unknown, then an upload is unfinished; in the first case the file is stored
// but not queued, in the second it cannot be deleted.
TEST_F(ManyClientsTest, PendingUploadOrUnknownStorageStopsTheWindow)
{
    // Left with its defaults, which the window treats as no known room.
    TServerInfo unknown;
    {
        ScriptedMessages boxes;
        // The same message is expected twice over the two calls below. The block ends the script
        // before the second half, where no box may appear.
        boxes.Expect(QStringLiteral("já não comporta mais arquivos"), BoxResult::Ok)
            .Expect(QStringLiteral("já não comporta mais arquivos"), BoxResult::Ok);
        window_->Uploads->SetServerInfo(unknown);
        Publish();  // stored, not queued
    }
    EXPECT_EQ(Count(QStringLiteral("ARQUIVO_EMP")), 1);
    EXPECT_TRUE(queue_.items.empty());

    TServerInfo room;
    room.valid = room.withinQuota = true;
    window_->Uploads->SetServerInfo(room);
    // Only this second file is queued: learning of the free space does not queue the one stored
    // before, so the queue holds one item for two rows.
    const int emp = Publish();
    window_->Select(emp);
    ASSERT_EQ(queue_.items.size(), 1u);
    // Still sending: deleting does nothing, not even a question.
    window_->ExcluirArquivoEmpresas();
    EXPECT_EQ(Count(QStringLiteral("ARQUIVO_EMP")), 2);
    // The portal was never asked, neither by the uploads, which only wait in the queue here, nor
    // by the refused deletion.
    EXPECT_EQ(portal_.RequestCount(), 0);
}

// The add dialog's folder tree carries the folder pictures: the root and open folders a plain
// folder, a protected folder the user may use one with an open padlock, one he may not use one
// with a closed padlock; the selected folder shows opened.
TEST_F(ManyClientsTest, FolderTreeShowsEachFolderWithItsPicture)
{
    // Both folders are tied to a routine, which makes them protected. The user is granted 901 but
    // not 900, so "Folha" comes out as usable and "Sigilo" as locked. "Folha" lies under
    // "Circulares", so a folder below the first level is covered too.
    Exec({QStringLiteral("insert into ROTINA (ID, MODULOID, CTRL_INDEX, CTRL_INDEX_OWNER, NOME, ATIVO) values (900, 8, "
                         "-1, 7, 'Pasta Protegida - Sigilo', 1)"),
          QStringLiteral("insert into ROTINA (ID, MODULOID, CTRL_INDEX, CTRL_INDEX_OWNER, NOME, ATIVO) values (901, 8, "
                         "-1, 7, 'Pasta Protegida - Folha', 1)"),
          QStringLiteral("insert into CATEGORIA (ID, TITULO, DONOID, NIVEL, ROTINAID) values (2, 'Sigilo', 0, 0, 900)"),
          QStringLiteral("insert into CATEGORIA (ID, TITULO, DONOID, NIVEL, ROTINAID) values (3, 'Folha', 1, 1, 901)"),
          QStringLiteral("insert into USUARIO_ROTINA (USUARIOID, ROTINAID, STATUS) values (%1, 901, 2)").arg(userId_)});
    // Draws the icon in a given mode, so that the normal and the selected picture can be compared
    // as images.
    const auto image = [](const QIcon &icon, QIcon::Mode mode = QIcon::Normal) {
        return icon.pixmap(16, 16, mode).toImage();
    };
    // Copies of what the tree showed; the items belong to the dialog and cannot be used once
    // Adicionar has returned.
    struct Seen {
        QImage normal, selected;
        QString tip;
    };
    QMap<QString, Seen> seen;
    OnModal([&](TForm *form) {
        auto *dialog = qobject_cast<TfrmAnexoArquivoEmpresas *>(form);
        ASSERT_TRUE(dialog);
        // The iterator visits nested folders as well, whether or not their parent is expanded.
        for (QTreeWidgetItemIterator it(dialog->Tree); *it; ++it)
            seen[(*it)->text(0)] = {image((*it)->icon(0)), image((*it)->icon(0), QIcon::Selected), (*it)->toolTip(0)};
        dialog->SetModalResult(mrCancel);
    });
    window_->Adicionar();
    SetModalShownHook({});
    const struct {
        const char *folder;
        TFolderAccess access;
        bool tip;
    } cases[] = {{"Arquivos Cliente", TFolderAccess::Open, false},
                 {"Circulares", TFolderAccess::Open, false},
                 {"Folha", TFolderAccess::Protected, true},
                 {"Sigilo", TFolderAccess::Locked, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.folder);
        ASSERT_TRUE(seen.contains(QString::fromUtf8(c.folder)));
        const Seen &node = seen[QString::fromUtf8(c.folder)];
        EXPECT_EQ(node.normal, image(FolderIcon(c.access)));
        // The selected mode carries the opened folder, so a tree that set only the normal picture
        // would fail here.
        EXPECT_EQ(node.selected, image(FolderIcon(c.access), QIcon::Selected));
        // The tip names the folder, and its protection when it has one.
        EXPECT_TRUE(node.tip.startsWith(QString::fromUtf8(c.folder))) << node.tip.toStdString();
        EXPECT_EQ(node.tip.contains(QStringLiteral("Pasta protegida")), c.tip) << node.tip.toStdString();
    }
    EXPECT_NE(seen["Folha"].normal, seen["Sigilo"].normal) << "protected and locked folders are told apart";
    EXPECT_NE(seen["Circulares"].normal, seen["Folha"].normal);
}

} // namespace
} // namespace tarvix::test

namespace tarvix::test {
namespace {

// The add dialog shows the publication date for reading only, and the folder is chosen from
// the tree dropped down under the folder field by "Voltar": a click on a folder chooses it and
// closes the drop-down, the button closes it as well.
TEST_F(ManyClientsTest, AddDialogPublicationDateAndFolderDropDown)
{
    // The hook can only look at the dialog while it is open, so it stores its findings here and
    // they are checked after Adicionar has returned. The flags start false, so a step that was not
    // reached fails its check.
    QString published, pathAfterClick;
    bool readOnly = false, treeHiddenAtFirst = false, droppedUnderField = false, closedByClick = false,
         treeBackHidden = false, closedByButton = false;
    OnModal([&](TForm *form) {
        auto *dialog = qobject_cast<TfrmAnexoArquivoEmpresas *>(form);
        ASSERT_TRUE(dialog);
        published = dialog->edtDataPublicacao->text();
        readOnly = dialog->edtDataPublicacao->isReadOnly();
        treeHiddenAtFirst = !dialog->Tree->isVisible();
        dialog->btnVoltar->click();
        TSelectFolderForm *drop = dialog->FolderDropDown();
        ASSERT_TRUE(drop);
        // The tree is not copied but moved into the drop-down, so its window must now be the
        // drop-down. That one is as wide as the folder field, 250 high and starts 2 pixels below
        // it, measured in screen coordinates.
        droppedUnderField = drop->isVisible() && dialog->Tree->isVisible() &&
                            dialog->Tree->window() == drop && drop->width() == dialog->edtPastaAtiva->width() &&
                            drop->height() == 250 &&
                            drop->geometry().top() ==
                                dialog->edtPastaAtiva->mapToGlobal(QPoint(0, dialog->edtPastaAtiva->height() + 2)).y();
        QTreeWidgetItem *folder = nullptr;
        for (QTreeWidgetItemIterator it(dialog->Tree); *it; ++it)
            if ((*it)->text(0) == QLatin1String("Circulares"))
                folder = *it;
        ASSERT_TRUE(folder);
        // Mouse events of an item view arrive at its viewport, and visualItemRect gives its
        // rectangle in the viewport's coordinates.
        QTest::mouseClick(dialog->Tree->viewport(), Qt::LeftButton, {},
                          dialog->Tree->visualItemRect(folder).center());
        // A deferred delete waits for the event loop, which does not run while the hook does, so
        // it is forced here. Without it FolderDropDown could still return the window that is
        // closing.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        closedByClick = !dialog->FolderDropDown();
        // The tree has to be back in the dialog, and hidden, before the drop-down is destroyed; as
        // its child it would be deleted along with it.
        treeBackHidden = !dialog->Tree->isVisible() && dialog->Tree->window() == dialog;
        pathAfterClick = dialog->edtPastaAtiva->text();
        // The first click drops the tree down again, which shows that it can be reopened, and the
        // second closes it by the button alone.
        dialog->btnVoltar->click();
        dialog->btnVoltar->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        closedByButton = !dialog->FolderDropDown();
        dialog->SetModalResult(mrCancel);
    });
    window_->Adicionar();
    SetModalShownHook({});
    EXPECT_EQ(published, QDate::currentDate().toString("dd/MM/yyyy"));
    EXPECT_TRUE(readOnly);
    EXPECT_TRUE(treeHiddenAtFirst);
    EXPECT_TRUE(droppedUnderField);
    EXPECT_TRUE(closedByClick);
    EXPECT_TRUE(treeBackHidden);
    // Without the C++ escapes this reads \\Arquivos Cliente\Circulares: the root folder comes
    // first, then the folder that was clicked.
    EXPECT_EQ(pathAfterClick, "\\\\Arquivos Cliente\\Circulares");
    EXPECT_TRUE(closedByButton);
}

} // namespace
} // namespace tarvix::test
