/*
 * Checks how tab-separated release notes are parsed, and how the form lists them, filters them by
 * product and copies them as HTML. SampleNotes supplies the same small text to the parser test and
 * to the fixture, which hands the parsed notes to a new form and builds its list. The later cases
 * toggle the product check boxes and read the outcome from the form's ATUALIZACAO dataset.
 */
#include <QApplication>
#include <QClipboard>
#include <QTest>

#include <gtest/gtest.h>

#include "controls/grid/cm_dbgrid.h"
#include "controls/simple/cm_check_box.h"
#include "platform/data/fields.h"
#include "platform/data/memorydata.h"
#include "startup/releasenotes/info_update.h"

namespace tarvix {
namespace {

QList<TReleaseNote> SampleNotes()
{
    // The doubled backslash reaches the parser as a backslash and an n, which it must turn into a
    // real line break inside the description.
    return ParseReleaseNotes(
        "# comentário\n"
        "Tarvix\t2017-01-10\t1\t1\tImpostos\tImportação\\nem duas linhas\n"
        "Todos\t2018-05-02\t2\t\tProxy\tProxy com senha\n"
        "Tarvix\t2019-03-04\t2\t5\tPelorin\tVersão conferida\n"
        "Velnor\t2018-01-01\t1\tImpressão\tFila\tFila de impressão\n"
        "Tarvix\t2020-02-30\t1\t1\tData ruim\tignorada\n"
        "linha sem campos\n");
}

// Walks the dataset itself, so the cursor ends past the last row; position it again before relying
// on a current record.
QStringList Listed(TfrmInfoUpdate *form, const char *field)
{
    QStringList values;
    TOrvMemoryData *t = form->ATUALIZACAO;
    for (t->First(); !t->Eof(); t->Next())
        values << t->FieldByName(field)->AsString();
    return values;
}

struct InfoUpdateFixture : ::testing::Test {
    InfoUpdateFixture()
    {
        form.reset(CreateForm<TfrmInfoUpdate>(nullptr));
        // Must come before RebuildList, which otherwise lists the program's own notes.
        form->SetNotes(SampleNotes());
        form->RebuildList();
    }
    TFormPtr<TfrmInfoUpdate> form;
};

TEST(ReleaseNotes, ParsesTheNotesFileAndItsCodes)
{
    const auto notes = SampleNotes();
    ASSERT_EQ(notes.size(), 4); // the invalid date and the short line are skipped
    EXPECT_EQ(notes[0].Descricao, "Importação\nem duas linhas");
    EXPECT_EQ(TipoAtualizacaoText(1), "Melhoria");
    EXPECT_EQ(TipoAtualizacaoText(2), "Ajuste");
    EXPECT_EQ(TipoAtualizacaoText(3), "");
    EXPECT_EQ(ModuloTarvixText(6), "Área Restrita Tarvix");
    EXPECT_EQ(ModuloTarvixText(7), "");
}

TEST(ReleaseNotes, TheProgramCarriesItsOwnNotes)
{
    TFormPtr<TfrmInfoUpdate> form(CreateForm<TfrmInfoUpdate>(nullptr));
    form->RebuildList();
    // A lower bound, so adding notes to the program doesn't break the test.
    EXPECT_GT(form->ATUALIZACAO->RecordCount(), 5);
    EXPECT_EQ(form->Caption(), "Informações sobre atualizações");
}

TEST_F(InfoUpdateFixture, ListsNewestFirstAndFiltersByProduct)
{
    EXPECT_EQ(Listed(form.get(), "TITULO"), (QStringList{"Pelorin", "Proxy", "Fila", "Impostos"}));
    EXPECT_EQ(Listed(form.get(), "MODULO"),
              (QStringList{"Pelorin", "Todos os módulos", "Impressão", "Impostos"}));
    EXPECT_EQ(Listed(form.get(), "TIPO_ATUALIZACAO"), (QStringList{"Ajuste", "Ajuste", "Melhoria", "Melhoria"}));
    ASSERT_EQ(form->chkOutros.size(), 1);
    EXPECT_EQ(form->chkOutros[0]->text(), "Velnor");

    // Only this system's notes, then the notes for all products again in date order.
    form->chkTodos->SetChecked(false);
    form->chkOutros[0]->SetChecked(false);
    EXPECT_EQ(Listed(form.get(), "TITULO"), (QStringList{"Pelorin", "Impostos"}));
    form->chkTodos->SetChecked(true);
    EXPECT_EQ(Listed(form.get(), "TITULO"), (QStringList{"Pelorin", "Proxy", "Impostos"}));

    // Velnor is still unchecked from above, so no product remains selected.
    form->chkTvx->SetChecked(false);
    form->chkTodos->SetChecked(false);
    EXPECT_TRUE(Listed(form.get(), "TITULO").isEmpty());
}

TEST_F(InfoUpdateFixture, ShowingAgainListsEachNoteOnce)
{
    form->RebuildList();
    form->RebuildList();
    // The fixture already built the list once; appending on each call would give 12 rows.
    EXPECT_EQ(form->ATUALIZACAO->RecordCount(), 4);
}

TEST_F(InfoUpdateFixture, CopiesTheListedNotesAsHtml)
{
    form->chkTodos->SetChecked(false);
    form->chkOutros[0]->SetChecked(false);
    // Starts on the oldest note, so the check after the copy can tell a restored cursor from one
    // left elsewhere.
    form->ATUALIZACAO->Last();
    const QString html = form->CopiarComoHtml();
    EXPECT_EQ(html, "<li><b>[<small>04/03/2019</small>]<br>Pelorin</b> ( Ajuste )<br>\nVersão conferida</li><br>\n"
                    "<li><b>[<small>10/01/2017</small>]<br>Impostos</b> ( Melhoria )<br>\nImportação\nem duas "
                    "linhas</li><br>\n");
    EXPECT_EQ(QApplication::clipboard()->text(), html);
    EXPECT_EQ(form->ATUALIZACAO->FieldByName("TITULO")->AsString(), "Impostos"); // back where it was

    // Ctrl+Shift+C on the grid; with nothing listed the clipboard gets an empty text.
    form->chkTvx->SetChecked(false);
    // A known text first, so the empty result proves the shortcut wrote to the clipboard.
    QApplication::clipboard()->setText("antes");
    form->Show();
    form->CmDBGrid->setFocus();
    QTest::keyClick(form->CmDBGrid, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "");
}

} // namespace
} // namespace tarvix
