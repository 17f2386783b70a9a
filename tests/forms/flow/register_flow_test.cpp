// A holiday register window and a client/work-place master-detail window over a new office
// database, driven on the offscreen platform through the whole register cycle: new, edit,
// validation with the consistency window, post, cancel and delete with their questions, the
// change log in the window's transaction, record history, orderings, the master selector and
// the locate window.
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QStatusBar>
#include <QListWidget>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "controls/areas/cm_area.h"
#include "controls/buttons/cm_button.h"
#include "controls/edits/tavin_custom.h"
#include "controls/edits/tavin_date.h"
#include "controls/grid/cm_dbgrid.h"
#include "controls/simple/cm_thin_controls.h"
#include "controls/labels/cm_panel.h"
#include "forms/base/hint_forms.h"
#include "forms/locate/locate_form.h"
#include "forms/nav/area_forms.h"
#include "forms/nav/child_form.h"
#include "forms/nav/date_area_form.h"
#include "forms/nav/log_history.h"
#include "forms/search/find_form.h"
#include "forms/validation/errors_form.h"
#include "framework/data/cm_dataset.h"
#include "framework/data/cm_sql_globals.h"
#include "support/office_fixture.h"
#include "support/typing.h"
#include "platform/data/datasource.h"
#include "tests/forms/core/modal_script.h"

namespace tarvix {
namespace {

class TfrmFeriadoTeste;

// The constructor is only declared here. Its rules use TfrmFeriadoTeste::staticMetaObject and so
// must follow the complete form class, while that form's FormCreate needs this class to be
// complete already.
class TEvalCadFeriadoTeste : public TEvalObj {
public:
    TEvalCadFeriadoTeste();
};

// The constructor creates the data set, its source and the edits, and FormCreate ties them
// together. The members are public because the tests read and drive them directly.
class TfrmFeriadoTeste : public TClsAreaDBGridForm {
    Q_OBJECT
public:
    explicit TfrmFeriadoTeste(QWidget *owner) : TClsAreaDBGridForm(owner)
    {
        // This name is the key of what the window stores: the tests find its log rows by FORMNAME
        // = 'frmFeriado' and its ordering choice under "frmFeriadoOI".
        setObjectName(QStringLiteral("frmFeriado"));
        FERIADO = new TCmDataSet(this);
        FERIADO->SetName(QStringLiteral("FERIADO"));
        FERIADO->SetSelectSQL(QStringLiteral("select F.* from FERIADO F"));
        FERIADO->SetRefreshSQL(QStringLiteral("select F.* from FERIADO F where F.ID = :ID"));
        FERIADO->SetInsertSQL(QStringLiteral("insert into FERIADO (ID, DATA, DESCRICAO, TIPO, UF, CIDADE) values "
                                             "(:ID, :DATA, :DESCRICAO, :TIPO, :UF, :CIDADE)"));
        // The where clause compares the key alone, so the text of this statement does not tell
        // whether another workstation changed the row. The refused-save tests rely on a check made
        // outside it.
        FERIADO->SetModifySQL(QStringLiteral("update FERIADO set DATA = :DATA, DESCRICAO = :DESCRICAO, TIPO = :TIPO, "
                                             "UF = :UF, CIDADE = :CIDADE where ID = :OLD_ID"));
        FERIADO->SetDeleteSQL(QStringLiteral("delete from FERIADO where ID = :OLD_ID"));
        dsFERIADO = new TDataSource(this);
        dsFERIADO->SetDataSet(FERIADO);
        // Qt's default tab order is the order of creation.
        // RetypingAfterTheReloadReplacesTheReloadedValue goes by Tab from edDESCRICAO into
        // edCIDADE, so these two have to stay neighbours in this order.
        edDATA = new TCmTavinDate(Area);
        edDATA->setObjectName(QStringLiteral("edDATA"));
        edDESCRICAO = new TCmTavinEdit(Area);
        edDESCRICAO->setObjectName(QStringLiteral("edDESCRICAO"));
        edCIDADE = new TCmTavinEdit(Area);
        edCIDADE->setObjectName(QStringLiteral("edCIDADE"));
        auto *layout = new QVBoxLayout(Area);
        layout->addWidget(edDATA);
        layout->addWidget(edDESCRICAO);
        layout->addWidget(edCIDADE);
    }

    TCmDataSet *FERIADO;
    TDataSource *dsFERIADO;
    TCmTavinDate *edDATA;
    TCmTavinEdit *edDESCRICAO;
    TCmTavinEdit *edCIDADE;
    int recordChanges = 0;

    // Counts the calls and does nothing else, which lets the navigation test see that several
    // quick moves end in a single call.
    void RecordChanged() override { ++recordChanges; }

protected:
    void FormCreate() override
    {
        SetCaptions(QStringLiteral("Feriado"), QStringLiteral("Feriados"), gnMale);
        // Two orderings, parted by the semicolon. With no stored choice the first one applies, so
        // OrderByFields gives "F.DATA", and closing the window stores its index, "0".
        SetOrderFields(QStringLiteral("F.DATA;F.DESCRICAO"));
        SetActiveDataSource(dsFERIADO);
        // With this on, a new record gets its ID when the insert begins, before the user fills in
        // anything.
        SetUseIDPrimaryKey(true);
        edDATA->SetDataSource(dsFERIADO);
        edDATA->SetDataField(QStringLiteral("DATA"));
        edDESCRICAO->SetDataSource(dsFERIADO);
        edDESCRICAO->SetDataField(QStringLiteral("DESCRICAO"));
        edCIDADE->SetDataSource(dsFERIADO);
        edCIDADE->SetDataField(QStringLiteral("CIDADE"));
        // The form hands over the rule class through a callback that fills in cls; the rules
        // themselves are added by the constructor of TEvalCadFeriadoTeste.
        CMEVALUATE->GetEvalClass = [](TEvalClass &cls) { cls = EvalClassOf<TEvalCadFeriadoTeste>(); };
    }
};

TEvalCadFeriadoTeste::TEvalCadFeriadoTeste()
{
    // An empty date is a kEvalError entry: the consistency window then offers no "&Sim" and the
    // record cannot be posted. The entry also carries the field, the edit's object name and the
    // form's meta object, so "edDATA" must match the name set in the form's constructor.
    AddRule(QStringLiteral("DATA"), [](TEvalInfo &info, TCmErrors &errors) {
        if (EvalInfoText(info).isEmpty())
            AddEvalError(errors, QStringLiteral("< FERIADO > - Falta informar a data do feriado!"), {}, kEvalCode,
                         kEvalError, QStringLiteral("DATA"), QStringLiteral("edDATA"),
                         &TfrmFeriadoTeste::staticMetaObject);
    });
    // Trimmed first, so a description of blanks counts as missing. As a kEvalWarning it is listed
    // too, but when no error stands beside it the user may still post with "&Sim".
    AddRule(QStringLiteral("DESCRICAO"), [](TEvalInfo &info, TCmErrors &errors) {
        if (EvalInfoText(info).trimmed().isEmpty())
            AddEvalError(errors, QStringLiteral("< FERIADO > - Descrição não informada!"), {}, kEvalCode, kEvalWarning,
                         QStringLiteral("DESCRICAO"), QStringLiteral("edDESCRICAO"),
                         &TfrmFeriadoTeste::staticMetaObject);
    });
}

// What the user sees between the buttons of a panel that holds them: "panel: x,y" for the first
// pixel of each gap between neighbouring buttons, over the buttons' height, that is not the
// panel's background (a bevel line showing as an underscore).
QStringList MarksBetweenButtons(QWidget *window)
{
    QStringList marks;
    // findChildren goes through the whole window, so panels inside panels are visited as well,
    // each for the buttons it holds itself.
    for (TCmPanel *panel : window->findChildren<TCmPanel *>()) {
        if (!panel->isVisible())
            continue;
        // Direct children only: geometry() is relative to the parent, so just the buttons of one
        // and the same panel can be compared with each other and with the panel's image.
        QList<QWidget *> buttons;
        for (QWidget *child : panel->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            if (child->isVisible() && child->inherits("QAbstractButton"))
                buttons << child;
        if (buttons.size() < 2)
            continue;
        // The grab includes the children. Its pixels are addressed below with widget coordinates,
        // which agree at a device pixel ratio of 1.
        const QImage image = panel->grab().toImage();
        const QColor background = panel->palette().color(QPalette::Window);
        // Goes through the gap column by column from the left and returns at the first foreign
        // pixel, so a gap gives at most one mark however long the line in it is.
        const auto check = [&](const QRect &gap) {
            for (int x = gap.left(); x <= gap.right(); ++x)
                for (int y = gap.top(); y <= gap.bottom(); ++y)
                    if (image.pixelColor(x, y) != background) {
                        marks << QStringLiteral("%1: %2,%3").arg(panel->objectName()).arg(x).arg(y);
                        return;
                    }
        };
        for (QWidget *a : buttons) {
            // The nearest button to the right of `a` and the nearest one below it.
            const QRect ra = a->geometry();
            // A null rectangle means no neighbour has been found on that side yet.
            QRect right, below;
            // The loop also meets `a` itself, which needs no test of its own: a button's right
            // edge is not left of its own left edge, nor its bottom above its top.
            for (QWidget *b : buttons) {
                const QRect rb = b->geometry();
                // A right neighbour starts beyond the right edge of `a` and shares some of its
                // height; of several, the one with the smallest left edge is kept. Buttons of
                // another row fail the height test.
                if (ra.right() < rb.left() && ra.top() < rb.bottom() && rb.top() < ra.bottom() &&
                    (right.isNull() || rb.left() < right.left()))
                    right = rb;
                // The same test turned by a quarter: a lower neighbour starts below `a`, shares
                // some of its width, and the topmost one is kept.
                if (ra.bottom() < rb.top() && ra.left() < rb.right() && rb.left() < ra.right() &&
                    (below.isNull() || rb.top() < below.top()))
                    below = rb;
            }
            // QRect's right() is the last pixel inside. A button 75 wide at x = 0 ends at 74, so
            // with a neighbour at 80 the gap runs from 75 to 79, over the height both share. If
            // the neighbour starts at 75 the gap runs from 75 to 74, and the loops in check do
            // nothing.
            if (!right.isNull())
                check(QRect(QPoint(ra.right() + 1, qMax(ra.top(), right.top())),
                            QPoint(right.left() - 1, qMin(ra.bottom(), right.bottom()))));
            // Here the gap lies between bottom and top and is limited to the width both buttons
            // share.
            if (!below.isNull())
                check(QRect(QPoint(qMax(ra.left(), below.left()), ra.bottom() + 1),
                            QPoint(qMin(ra.right(), below.right()), below.top() - 1)));
        }
    }
    return marks;
}

// The status bars whose panels do not reach the window's bottom edge.
QStringList BarsAboveTheBottomEdge(QWidget *window)
{
    QStringList bars;
    for (QStatusBar *bar : window->findChildren<QStatusBar *>()) {
        if (!bar->isVisible())
            continue;
        // The point at y = height is the first row below the bar. A bar 20 high at y = 380 maps to
        // 400, which equals the height of a 400-high window when no strip is left under it.
        if (bar->mapTo(window, QPoint(0, bar->height())).y() != window->height())
            bars << bar->objectName() + QStringLiteral(" (bar)");
        // The labels are measured apart from their bar, because the bar can reach the edge while
        // its panels end higher; the mark then tells by how many pixels.
        for (QLabel *panel : bar->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly))
            if (panel->isVisible() && panel->mapTo(window, QPoint(0, panel->height())).y() != window->height())
                bars << bar->objectName() + QStringLiteral(": %1 px above").arg(window->height() -
                                                                                panel->mapTo(window, QPoint(0, panel->height())).y());
    }
    return bars;
}

// Gives the tests an empty FERIADO table and one kind of row, described as 'FIXO', that the
// database refuses to delete.
class RegisterFlowTest : public test::OfficeFormTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first, since the statements below need its database.
        OfficeFormTest::SetUp();
        // The trigger names the exception, so the exception is created before it. The final delete
        // empties the table, which the tests that count rows or expect an empty window depend on.
        Exec({"create exception E_FERIADO_FIXO 'Feriado fixo'",
              "create trigger TG_FERIADO_FIXO for FERIADO before delete as begin "
              "if (old.DESCRICAO = 'FIXO') then exception E_FERIADO_FIXO; end",
              "delete from FERIADO"});
    }

    // Returns a form the caller owns and has to release, through TFormPtr or FreeForm. The wait
    // for the loader is needed because the data set may not be open yet when Show returns.
    TfrmFeriadoTeste *OpenFeriados()
    {
        auto *form = CreateForm<TfrmFeriadoTeste>(nullptr);
        form->Show();
        form->WaitForLoader();
        return form;
    }
};

TEST_F(RegisterFlowTest, NewValidatePostEditCancelAndHistory)
{
    // The scripts are declared before the form, so the form is destroyed first and a question or
    // window raised at that moment would still meet them.
    test::ScriptedMessages boxes;
    test::ScriptedModals modals;
    TFormPtr<TfrmFeriadoTeste> form(OpenFeriados());
    TCmDataSet *ds = form->FERIADO;
    ASSERT_TRUE(form->DataOpened());
    ASSERT_TRUE(ds->Active());
    EXPECT_EQ(ds->Transaction(), form->Transaction); // opened on the window's own transaction
    EXPECT_TRUE(form->Caption().startsWith(QStringLiteral("Cadastro de Feriados")));
    EXPECT_FALSE(form->AreaActive());
    EXPECT_TRUE(form->bbtNew->isEnabled());
    EXPECT_FALSE(form->bbtModify->isEnabled()); // empty table
    EXPECT_EQ(ds->OrderByFields(), QStringLiteral("F.DATA")); // first ordering chosen

    // New: the record takes its ID from the table's generator; the area turns editable.
    form->bbtNew->click();
    // An assertion that ends the test, because every later step works on the record begun here.
    ASSERT_EQ(form->State(), dsInsert);
    // Kept to find this same record later in the table, in the log text and in the log row's
    // TABLEID.
    const int id = ds->FieldByName("ID")->AsInteger();
    EXPECT_GT(id, 0);
    EXPECT_TRUE(form->AreaActive());
    EXPECT_TRUE(form->bbtOk->isEnabled());
    EXPECT_FALSE(form->bbtNew->isEnabled());
    EXPECT_TRUE(form->edDATA->isEnabled());
    EXPECT_FALSE(form->GridActiveDataSet->isEnabled());

    // A failing rule lists its entry, offers only "&Fechar" and blocks the post.
    modals.Expect<TClsErrorsForm>([](TClsErrorsForm *w) {
        // One attempt to post brings up both entries, so the user sees the warning along with the
        // error instead of one after the other.
        EXPECT_EQ(w->Lines(), QStringList({QStringLiteral("[Erro] - < FERIADO > - Falta informar a data do feriado!"),
                                           QStringLiteral("[Aviso] - < FERIADO > - Descrição não informada!")}));
        EXPECT_FALSE(w->bbtYes->isVisible());
        EXPECT_FALSE(w->lblConfirm->isVisible());
        EXPECT_EQ(w->bbtNo->Caption(), QStringLiteral("&Fechar"));
        w->bbtNo->click();
    });
    form->bbtOk->click();
    // Nothing of the attempt remains: the record is still being inserted, and neither a row nor a
    // log entry was written.
    EXPECT_EQ(form->State(), dsInsert);
    EXPECT_TRUE(form->AreaActive());
    EXPECT_EQ(Scalar("select count(*) from FERIADO").toInt(), 0);
    EXPECT_TRUE(LogTexts("frmFeriado").isEmpty());

    // Warnings only: "&Sim" posts, commits and logs the insert.
    ds->FieldByName("DATA")->SetAsDate(QDate(2024, 11, 20));
    modals.Expect<TClsErrorsForm>([](TClsErrorsForm *w) {
        EXPECT_EQ(w->Lines(), QStringList{QStringLiteral("[Aviso] - < FERIADO > - Descrição não informada!")});
        EXPECT_TRUE(w->bbtYes->isVisible());
        EXPECT_EQ(w->bbtNo->Caption(), QStringLiteral("&Não"));
        w->bbtYes->click();
    });
    form->bbtOk->click();
    EXPECT_EQ(form->State(), dsBrowse);
    EXPECT_FALSE(form->AreaActive());
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from FERIADO where ID = %1").arg(id)).toInt(), 1); // committed
    // DESCRICAO, TIPO, UF and CIDADE are empty and do not appear in the text, which lists just the
    // ID and the date.
    EXPECT_EQ(LogTexts("frmFeriado"),
              QStringList{QStringLiteral("Registro Inserido|ID:>>%1|DATA:>>20/11/2024.").arg(id)});
    const auto logRow = Rows(QStringLiteral("select TABLEID, TELA, LOG_TOKEN, MODULOID from USUARIO_LOG "
                                            "where FORMNAME = 'frmFeriado'"));
    ASSERT_EQ(logRow.size(), 1);
    EXPECT_EQ(logRow[0][0].toInt(), id);
    EXPECT_EQ(logRow[0][1].toString(), QStringLiteral("Cadastro de Feriados"));
    EXPECT_EQ(logRow[0][2].toString(), QStringLiteral("{00000000-0000-0000-0000-000000000000}"));
    EXPECT_EQ(logRow[0][3].toInt(), 8);
    EXPECT_TRUE(form->bbtModify->isEnabled());

    // Edit with no messages at all: posted without the window; only changed fields logged.
    form->bbtModify->click();
    ASSERT_EQ(form->State(), dsEdit);
    ds->FieldByName("DESCRICAO")->SetAsString(QStringLiteral("Consciência Negra"));
    form->bbtOk->click();
    EXPECT_EQ(form->State(), dsBrowse);
    // Index 1 is the second entry, after the insert's. value() gives an empty string when the
    // entry is missing, so the check fails with a readable difference instead of stopping on a bad
    // index.
    EXPECT_EQ(LogTexts("frmFeriado").value(1),
              QStringLiteral("Modificado: | \"DESCRICAO\": \"\" >> \"Consciência Negra\"."));

    // A change of no visible field logs nothing.
    form->bbtModify->click();
    // Gravar without a change still ends the edit, and the log keeps its two entries: the insert
    // and the one real change.
    form->bbtOk->click();
    EXPECT_EQ(LogTexts("frmFeriado").size(), 2);

    // Cancel asks; "Não" keeps editing, "Sim" rolls back.
    form->bbtModify->click();
    // Changed so that there is something to lose; "Outro" must be found neither in the data set
    // nor in the table after the rollback.
    ds->FieldByName("DESCRICAO")->SetAsString(QStringLiteral("Outro"));
    boxes.Expect(QStringLiteral("Deseja realmente cancelar as alterações?"), BoxResult::No);
    form->bbtCancel->click();
    EXPECT_EQ(form->State(), dsEdit);
    boxes.Expect(QStringLiteral("Deseja realmente cancelar as alterações?"), BoxResult::Yes);
    form->bbtCancel->click();
    EXPECT_EQ(form->State(), dsBrowse);
    // Both the data set and the table are read, as a rollback that left the typed text in the
    // window would not show in the table.
    EXPECT_EQ(ds->FieldByName("DESCRICAO")->AsString(), QStringLiteral("Consciência Negra"));
    EXPECT_EQ(Scalar(QStringLiteral("select DESCRICAO from FERIADO where ID = %1").arg(id)).toString(),
              QStringLiteral("Consciência Negra"));

    // Record history: the rows of this form and record, newest first.
    modals.Expect<TClsLogHistory>([](TClsLogHistory *h) {
        // The two rows are the insert and the change of the description; the posted edit without
        // changes and the cancelled one added none. The newest comes first, so First() stands on
        // "Modificado:".
        EXPECT_EQ(h->Caption(), QStringLiteral("Histórico do Registro"));
        EXPECT_EQ(h->USUARIO_LOG->RecordCount(), 2);
        EXPECT_EQ(h->DBCtrlGrid->count(), 2);
        h->USUARIO_LOG->First();
        EXPECT_TRUE(h->USUARIO_LOG->FieldByName("calcLOG")->AsString().startsWith(QStringLiteral("Modificado:")));
        EXPECT_TRUE(h->USUARIO_LOG->FieldByName("NOME_COMPLETO")->AsString().size() > 1);
        h->btnOK->click();
    });
    form->mnuHistory->trigger();

    // Closing while editing asks; "Não" keeps the window editing.
    form->bbtModify->click();
    // Closing has a question of its own, "abandonar", while the Cancelar button asks about
    // "cancelar"; the script has to name the right one.
    boxes.Expect(QStringLiteral("Deseja realmente abandonar as alterações?"), BoxResult::No);
    form->Close();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->State(), dsEdit);
    boxes.Expect(QStringLiteral("Deseja realmente abandonar as alterações?"), BoxResult::Yes);
    form->Close();
    // Close hides the form but TFormPtr still holds it, so ds stays valid for the check that
    // follows.
    EXPECT_FALSE(form->isVisible());
    // The data set is back on the transaction it had, and the ordering choice is stored.
    EXPECT_EQ(ds->Transaction(), module_->trMain());
    EXPECT_EQ(module_->GetParamFor(QStringLiteral("frmFeriadoOI"), QStringLiteral("ADMIN"), QStringLiteral("8")),
              QStringLiteral("0"));
    modals.VerifyAllShown();
    boxes.VerifyAllShown();
}

// The record's history only reads: F6 opens it, and Enter in its list answers as its OK does,
// as Esc answers as closing it.
TEST_F(RegisterFlowTest, TheRecordHistoryOpensByF6AndClosesByEnterOrEscInItsList)
{
    Exec(QStringLiteral("insert into FERIADO (ID, DATA, DESCRICAO, TIPO) values (1, '2026-11-20', 'Consciência Negra', 3)"));
    test::ScriptedMessages boxes;
    test::ScriptedModals modals;
    TFormPtr<TfrmFeriadoTeste> form(OpenFeriados());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    ASSERT_TRUE(form->mnuHistory->isEnabled());
    // Qt has separate codes for the main Enter key (Key_Return) and the keypad's (Key_Enter), so
    // both are tried.
    const struct {
        Qt::Key key;
        int result;
    } keys[] = {{Qt::Key_Return, mrOk}, {Qt::Key_Enter, mrOk}, {Qt::Key_Escape, mrCancel}};
    for (const auto &key : keys) {
        SCOPED_TRACE(key.key);
        // Stays -1 if the window does not open, which matches neither expected result and so fails
        // the round.
        int result = -1;
        // Capturing by reference works because the handler runs inside the keyClick below, while
        // result and key still exist.
        modals.Expect<TClsLogHistory>([&](TClsLogHistory *h) {
            EXPECT_TRUE(QTest::qWaitForWindowActive(h));
            // An item view takes its mouse events on the viewport, while the keyboard focus goes
            // to the view itself; hence the click on one and the check on the other.
            QTest::mouseClick(h->DBCtrlGrid->viewport(), Qt::LeftButton);
            EXPECT_TRUE(h->DBCtrlGrid->hasFocus());
            QTest::keyClick(h->DBCtrlGrid, key.key);
            result = h->ModalResult();
            // A key that did nothing leaves the result at 0. OK then ends the modal loop, and the
            // value already stored in result makes the comparison fail.
            if (result == 0)
                h->btnOK->click(); // what the keys left open
        });
        // The key goes to the grid, where the user's focus normally is, not to the menu item. The
        // call comes back after the history window has closed.
        QTest::keyClick(form->GridActiveDataSet, Qt::Key_F6);
        EXPECT_EQ(result, key.result);
    }
    modals.VerifyAllShown();
}

TEST_F(RegisterFlowTest, CtrlAInAnEditIsCancelarWhileAChangeIsOpen)
{
    test::ScriptedMessages boxes;
    TFormPtr<TfrmFeriadoTeste> form(OpenFeriados());
    // Focus and window shortcuts need the active window, so the keys below would miss their target
    // without this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->bbtNew->click();
    ASSERT_EQ(form->State(), dsInsert);
    QTest::mouseClick(form->edDESCRICAO, Qt::LeftButton);
    ASSERT_TRUE(form->edDESCRICAO->hasFocus());
    QTest::keyClicks(form->edDESCRICAO, "Natal");

    // The window's shortcut holds over the edit's select-all: it asks, and No keeps the change.
    boxes.Expect(QStringLiteral("Deseja realmente cancelar as alterações?"), BoxResult::No);
    // A line edit treats Ctrl+A as select-all by itself. The scripted question shows that the
    // window's shortcut took the key, and the unchanged "Natal" that nothing was typed over.
    QTest::keyClick(form->edDESCRICAO, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(form->State(), dsInsert);
    EXPECT_EQ(form->edDESCRICAO->Text(), QStringLiteral("Natal"));
    boxes.Expect(QStringLiteral("Deseja realmente cancelar as alterações?"), BoxResult::Yes);
    // The same key again, now answered with Yes: the insert is dropped and the table stays empty.
    QTest::keyClick(form->edDESCRICAO, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(form->State(), dsBrowse);
    EXPECT_EQ(Scalar("select count(*) from FERIADO").toInt(), 0);
    boxes.VerifyAllShown();
}

TEST_F(RegisterFlowTest, DeleteAsksAndLogsOnlyWhatWasDeleted)
{
    // The second row is the one the trigger keeps; both rows are in date order, so the window
    // opens on ID 1.
    Exec({"insert into FERIADO (ID, DATA, DESCRICAO) values (1, '2024-01-01', 'Ano Novo')",
          "insert into FERIADO (ID, DATA, DESCRICAO) values (2, '2024-04-21', 'FIXO')"});
    test::ScriptedMessages boxes;
    TFormPtr<TfrmFeriadoTeste> form(OpenFeriados());
    TCmDataSet *ds = form->FERIADO;
    ASSERT_EQ(ds->RecordCount(), 2);
    EXPECT_FALSE(form->bbtFirst->isEnabled()); // at the beginning
    EXPECT_TRUE(form->bbtNext->isEnabled());

    boxes.Expect(QStringLiteral("Deseja realmente excluir este registro?"), BoxResult::No);
    // Answered with No, so both rows are still there.
    form->bbtDelete->click();
    EXPECT_EQ(Scalar("select count(*) from FERIADO").toInt(), 2);

    // The database refuses this deletion: nothing is logged as deleted.
    ASSERT_TRUE(ds->Locate("ID", 2));
    boxes.Expect(QStringLiteral("Deseja realmente excluir este registro?"), BoxResult::Yes);
    // Yes is given, but the trigger raises its exception. The commit that follows would make a log
    // entry lasting if one had been written before the deletion failed.
    form->bbtDelete->click();
    form->CommitTransaction();
    EXPECT_EQ(Scalar("select count(*) from FERIADO").toInt(), 2);
    EXPECT_TRUE(LogTexts("frmFeriado").isEmpty());

    ASSERT_TRUE(ds->Locate("ID", 1));
    boxes.Expect(QStringLiteral("Deseja realmente excluir este registro?"), BoxResult::Yes);
    form->bbtDelete->click();
    EXPECT_EQ(Scalar("select count(*) from FERIADO where ID = 1").toInt(), 0);
    // The text lists the values the row had. TIPO, UF and CIDADE were empty and are left out, and
    // the refused deletion of ID 2 left no entry before this one.
    EXPECT_EQ(LogTexts("frmFeriado"), QStringList{QStringLiteral("Excluído:|ID:1|DATA:01/01/2024|DESCRICAO:Ano Novo.")});
    EXPECT_EQ(Scalar("select TABLEID from USUARIO_LOG where FORMNAME = 'frmFeriado'").toInt(), 1);
    boxes.VerifyAllShown();
}

TEST_F(RegisterFlowTest, NavigationButtonsFollowThePositionAndTheLastDeletionLeavesNewOnly)
{
    // The dates rise with the IDs, so under the F.DATA ordering the rows stand as A, B, C.
    Exec({"insert into FERIADO (ID, DATA, DESCRICAO) values (1, '2024-01-01', 'A')",
          "insert into FERIADO (ID, DATA, DESCRICAO) values (2, '2024-02-01', 'B')",
          "insert into FERIADO (ID, DATA, DESCRICAO) values (3, '2024-03-01', 'C')"});
    TFormPtr<TfrmFeriadoTeste> form(OpenFeriados());
    // The moves build on one another and their order matters: from A, next goes to B (both
    // directions open), last to C (forward closed) and first back to A (backward closed).
    struct Case {
        const char *move;
        bool firstPrior, nextLast;
    } cases[] = {{"next", true, true}, {"last", true, false}, {"first", false, true}};
    for (const Case &c : cases) {
        const QString move = QString::fromLatin1(c.move);
        if (move == "next")
            form->bbtNext->click();
        else if (move == "last")
            form->bbtLast->click();
        else
            form->bbtFirst->click();
        EXPECT_EQ(form->bbtFirst->isEnabled(), c.firstPrior) << c.move;
        EXPECT_EQ(form->bbtPrior->isEnabled(), c.firstPrior) << c.move;
        EXPECT_EQ(form->bbtNext->isEnabled(), c.nextLast) << c.move;
        EXPECT_EQ(form->bbtLast->isEnabled(), c.nextLast) << c.move;
    }
    // Scrolling several times quickly runs RecordChanged once, after the interval.
    form->recordChanges = 0;
    // A to B, to C and back to B. Three moves within the interval leave the count at 0, and one
    // call follows when the interval has run out.
    form->bbtNext->click();
    form->bbtNext->click();
    form->bbtPrior->click();
    EXPECT_EQ(form->recordChanges, 0);
    // 150 ms beyond the interval give the pending call time to arrive.
    QTest::qWait(int(form->IntervalRecordChange()) + 150);
    EXPECT_EQ(form->recordChanges, 1);

    test::ScriptedMessages boxes;
    // One answer is queued for each of the three deletions, as every click asks again.
    for (int i = 0; i < 3; ++i)
        boxes.Expect(QStringLiteral("Deseja realmente excluir este registro?"), BoxResult::Yes);
    for (int i = 0; i < 3; ++i)
        form->bbtDelete->click();
    EXPECT_TRUE(form->FERIADO->IsEmpty());
    // An empty table leaves nothing to change, delete or move to, and no record whose history
    // could be shown; New is the one way on.
    for (TCmButton *b : {form->bbtModify, form->bbtDelete, form->bbtFirst, form->bbtPrior, form->bbtNext, form->bbtLast})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_TRUE(form->bbtNew->isEnabled());
    EXPECT_FALSE(form->mnuHistory->isEnabled());
}

TEST_F(RegisterFlowTest, ASaveOverAnotherWorkstationsChangeIsRefusedAndTheReloadKeepsTheUsersOtherFields)
{
    Exec("insert into FERIADO (ID, DATA, DESCRICAO) values (1, '2024-01-01', 'Ano Novo')");
    test::ScriptedMessages boxes;
    TFormPtr<TfrmFeriadoTeste> form(OpenFeriados());
    // Types as a user would, by keys, so the edit and its field go through their normal path.
    // Writing to the field directly would bypass the edit whose contents the reload has to
    // respect.
    const auto retype = [](TCmTavinEdit *edit, const QString &text) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    };
    form->bbtModify->click();
    ASSERT_EQ(form->State(), dsEdit);
    // Two fields are changed so that the reload can be seen treating them differently: the
    // description collides with the other workstation's save, the city does not.
    retype(form->edDESCRICAO, QStringLiteral("Ano Novo Universal"));
    retype(form->edCIDADE, QStringLiteral("Recife"));
    // Meanwhile another workstation saves a new description.
    Exec("update FERIADO set DESCRICAO = 'Dia da Paz' where ID = 1");

    // Yes accepts the reload. The save itself has been refused by then, whatever the answer brings
    // back into the edits.
    boxes.Expect(QStringLiteral("O registro foi alterado por outra estação de trabalho"), BoxResult::Yes);
    form->bbtOk->click();
    boxes.VerifyAllShown();
    // Nothing was written; the reload shows the other's description and keeps the city.
    EXPECT_EQ(Rows("select DESCRICAO, CIDADE from FERIADO where ID = 1").value(0),
              (QVariantList{QStringLiteral("Dia da Paz"), QVariant()}));
    // The edit goes on. "Ano Novo Universal" gives way to the stored "Dia da Paz", while "Recife",
    // typed into a field nobody else touched, is kept.
    EXPECT_EQ(form->State(), dsEdit);
    EXPECT_TRUE(form->AreaActive());
    EXPECT_EQ(form->edDESCRICAO->Text(), QStringLiteral("Dia da Paz"));
    EXPECT_EQ(form->edCIDADE->Text(), QStringLiteral("Recife"));

    // The second save needs no question, since the record now starts from the other workstation's
    // values; the row ends up with a change from each side.
    form->bbtOk->click();
    EXPECT_EQ(form->State(), dsBrowse);
    EXPECT_EQ(Rows("select DESCRICAO, CIDADE from FERIADO where ID = 1").value(0),
              (QVariantList{QStringLiteral("Dia da Paz"), QStringLiteral("Recife")}));
}

// After the refused save and its reload, the field the other workstation changed shows the
// reloaded value; the user retypes it, however he goes back into the field (or typing at once,
// the focus never having left it), and what he typed replaces the reloaded value.
TEST_F(RegisterFlowTest, RetypingAfterTheReloadReplacesTheReloadedValue)
{
    // The city is the field both sides change here; the description stays as it is and is checked
    // at the end of each round.
    Exec("insert into FERIADO (ID, DATA, DESCRICAO, CIDADE) values (1, '2024-01-20', 'São Sebastião', 'Recife')");
    // One form serves the four rounds. Each ends in dsBrowse with its save done, which is the
    // state the next Ctrl+L needs.
    TFormPtr<TfrmFeriadoTeste> form(OpenFeriados());
    // The ways back into the city's edit: a click, Tab from the description, Shift+Tab from the
    // control after it, or no move at all.
    enum class Back { Click, TabFromBefore, BackTabFromAfter, Straight };
    struct Case {
        const char *name;
        Back back;
    } cases[] = {{"clique", Back::Click},
                 {"Tab", Back::TabFromBefore},
                 {"Shift+Tab", Back::BackTabFromAfter},
                 {"digitando em seguida", Back::Straight}};
    // 40 characters, the column's length, with accents.
    const QString typed = QStringLiteral("Jaboatão dos Guararapes - Pernambuco São");
    // Guards the literal: at the full length of the column the typed text has no room for anything
    // left over from "Olinda 1", so a value that was not replaced shows in the saved row.
    ASSERT_EQ(typed.size(), 40);
    int round = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // "Olinda 1" to "Olinda 4": a new city in each round, so the other workstation's update
        // does change the row every time.
        const QString other = QStringLiteral("Olinda %1").arg(++round);
        test::ScriptedMessages boxes;
        QTest::keyClick(form.get(), Qt::Key_L, Qt::ControlModifier);  // Alterar
        ASSERT_EQ(form->State(), dsEdit);
        // The description is clicked first so that the city's edit is entered afresh in every
        // round, also in those that begin with the focus already there.
        QTest::mouseClick(form->edDESCRICAO, Qt::LeftButton);
        QTest::mouseClick(form->edCIDADE, Qt::LeftButton);
        QTest::keyClicks(form->edCIDADE, QStringLiteral("Caruaru"));
        // Meanwhile another workstation saves another city.
        Exec(QStringLiteral("update FERIADO set CIDADE = '%1' where ID = 1").arg(other));

        // Gravar from the keyboard: the focus stays in the city.
        boxes.Expect(QStringLiteral("O registro foi alterado por outra estação de trabalho"), BoxResult::Yes);
        // The shortcut leaves the focus in the edit, which a click on the button might move;
        // Back::Straight depends on that.
        QTest::keyClick(form->edCIDADE, Qt::Key_G, Qt::ControlModifier);
        boxes.VerifyAllShown();
        ASSERT_EQ(form->State(), dsEdit);
        // Both sides changed the city, so the reload shows the other's value and "Caruaru" is
        // gone.
        ASSERT_EQ(form->edCIDADE->Text(), other);
        ASSERT_TRUE(form->edCIDADE->hasFocus());

        switch (c.back) {
        case Back::Click:
            QTest::mouseClick(form->edCIDADE, Qt::LeftButton);
            break;
        case Back::TabFromBefore:
            QTest::mouseClick(form->edDESCRICAO, Qt::LeftButton);
            QTest::keyClick(form->edDESCRICAO, Qt::Key_Tab);
            break;
        case Back::BackTabFromAfter:
            QTest::keyClick(form->edCIDADE, Qt::Key_Tab);
            // The key goes to whichever control took the focus from the Tab, so the test need not
            // know which one follows the city.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
            break;
        case Back::Straight:
            // Nothing to do: typing goes on in the edit that kept the focus through the question
            // and the reload.
            break;
        }
        ASSERT_TRUE(form->edCIDADE->hasFocus());
        // No selecting or clearing beforehand, since the replacing of the reloaded value is what
        // is tested.
        test::TypeText(form->edCIDADE, typed);
        // Saved by the same shortcut, now without a question; no answer is queued, so the save has
        // to go through at once.
        QTest::keyClick(form->edCIDADE, Qt::Key_G, Qt::ControlModifier);
        EXPECT_EQ(form->State(), dsBrowse);
        EXPECT_EQ(Rows("select DESCRICAO, CIDADE from FERIADO where ID = 1").value(0),
                  (QVariantList{QStringLiteral("São Sebastião"), typed}));
    }
}

TEST_F(RegisterFlowTest, NewRecordRefusesWhenTheGeneratorIsMissing)
{
    TFormPtr<TfrmFeriadoTeste> form(OpenFeriados());
    // No generator belongs to this table name, so the ID cannot be drawn and NewRecord throws.
    form->FERIADO->SetTableName(QStringLiteral("SEM_TABELA"));
    EXPECT_THROW(form->NewRecord(), Exception);
    EXPECT_EQ(form->State(), dsBrowse); // no record is left without its ID
    // A name that is not a plain identifier throws as well, and the window stays in dsBrowse just
    // the same.
    form->FERIADO->SetTableName(QStringLiteral("FERIADO; drop table X"));
    EXPECT_THROW(form->NewRecord(), Exception);
    EXPECT_EQ(form->State(), dsBrowse);
}

// ---------------------------------------------------------------- master-detail

class TfrmLocalTeste : public TClsAreaMasterDetailGridForm {
    Q_OBJECT
public:
    // The clients' source comes from outside and is not owned by the form, so it has to outlive
    // it. It is kept in clients_ because FormCreate needs it after the constructor has run.
    TfrmLocalTeste(QWidget *owner, TDataSource *clients) : TClsAreaMasterDetailGridForm(owner), clients_(clients)
    {
        setObjectName(QStringLiteral("frmLocal"));
        LOCAL = new TCmDataSet(this);
        LOCAL->SetName(QStringLiteral("LOCAL"));
        // The :ID here is the client's, supplied by the master source set below, and not the ID of
        // a LOCAL row.
        LOCAL->SetSelectSQL(QStringLiteral("select * from LOCAL where CLIENTEID = :ID order by CODIGO"));
        LOCAL->SetInsertSQL(QStringLiteral("insert into LOCAL (ID, CLIENTEID, CODIGO, LOCAL, DESATIVADO) values "
                                           "(:ID, :CLIENTEID, :CODIGO, :LOCAL, :DESATIVADO)"));
        LOCAL->SetModifySQL(QStringLiteral("update LOCAL set CODIGO = :CODIGO, LOCAL = :LOCAL where ID = :OLD_ID"));
        LOCAL->SetDeleteSQL(QStringLiteral("delete from LOCAL where ID = :OLD_ID"));
        // Links the detail to the master: when the current client changes, the select runs for the
        // new client's ID.
        LOCAL->SetDataSource(clients);
        dsLOCAL = new TDataSource(this);
        dsLOCAL->SetDataSet(LOCAL);
    }

    TCmDataSet *LOCAL;
    TDataSource *dsLOCAL;
    int masterChanges = 0;

    // Counts the calls and does nothing else; the selector test compares the count before and
    // after a move.
    void MasterChanged() override { ++masterChanges; }
    // The base call comes first, as it begins the insert. The client's ID is filled in only if an
    // insert did begin; without it the new work place would belong to no client and be missing
    // from the detail list.
    void NewRecord() override
    {
        TClsAreaMasterDetailGridForm::NewRecord();
        if (State() == dsInsert)
            LOCAL->FieldByName("CLIENTEID")->SetAsInteger(MasterDataSet()->FieldByName("ID")->AsInteger());
    }

protected:
    void FormCreate() override
    {
        SetCaptions(QStringLiteral("Local"), QStringLiteral("Locais"), gnMale);
        SetActiveDataSource(dsLOCAL);
        SetMasterDataSource(clients_);
        // The first field is the key typed and shown in edtKeySelector, the second the text shown
        // on pnlSelector: "00000901" and "ALFA LTDA".
        SetSelectorFields(QStringLiteral("CODIGO;NOME"));
        SetUseIDPrimaryKey(true);
    }

private:
    TDataSource *clients_;
};

// Adds clients and work places to the register fixture, and a client list that belongs to the data
// module instead of a form.
class MasterDetailFlowTest : public RegisterFlowTest {
protected:
    void SetUp() override
    {
        RegisterFlowTest::SetUp();
        TClsFindForm::RegisterWithDataForms();
        // ALFA has one work place and BETA two, so the detail's record count alone tells which
        // client is current.
        Exec({"insert into CLIENTE (ID, CODIGO, NOME) values (901, '00000901', 'ALFA LTDA')",
              "insert into CLIENTE (ID, CODIGO, NOME) values (902, '00000902', 'BETA SA')",
              "insert into LOCAL (ID, CLIENTEID, CODIGO, LOCAL) values (1001, 901, '1', 'Matriz')",
              "insert into LOCAL (ID, CLIENTEID, CODIGO, LOCAL) values (1002, 902, '1', 'Sede')",
              "insert into LOCAL (ID, CLIENTEID, CODIGO, LOCAL) values (1003, 902, '2', 'Filial')"});
        // The client list of a shared data module.
        clientes = new TCmDataSet(module_);
        // The list has its own database and transaction from the start, unlike the forms' data
        // sets. A form may borrow it while open, but has to give it back on trMain.
        clientes->SetName(QStringLiteral("CLIENTE_LKP"));
        clientes->SetDatabase(module_->dbMain());
        clientes->SetTransaction(module_->trMain());
        // The limit keeps out clients the database may already hold, and the order puts 901 first,
        // where the tests expect to begin.
        clientes->SetSelectSQL(QStringLiteral("select ID, CODIGO, NOME from CLIENTE where ID > 900 order by CODIGO"));
        dsClientes = new TDataSource(module_);
        dsClientes->SetDataSet(clientes);
    }

    // Plain pointers: both objects are created with module_ as their owner.
    TCmDataSet *clientes = nullptr;
    TDataSource *dsClientes = nullptr;
};

TEST_F(MasterDetailFlowTest, SelectorPicksTheMasterAndTheDetailFollows)
{
    test::ScriptedMessages boxes;
    test::ScriptedModals modals;
    TFormPtr<TfrmLocalTeste> form(CreateForm<TfrmLocalTeste>(nullptr, dsClientes));
    form->Show();
    form->WaitForLoader();
    ASSERT_TRUE(form->ShowSelector());
    EXPECT_TRUE(form->AllowCommit_RollBack());
    EXPECT_EQ(form->RegisteredDataSet(0), clientes); // the master opens first
    // The window opens on the first client, so First is disabled and Next is not; the detail shows
    // ALFA's single work place.
    EXPECT_EQ(form->edtKeySelector->text(), QStringLiteral("00000901"));
    EXPECT_EQ(form->pnlSelector->Caption(), QStringLiteral("ALFA LTDA"));
    EXPECT_EQ(form->LOCAL->RecordCount(), 1);
    EXPECT_FALSE(form->bbtFirstSelector->isEnabled());
    EXPECT_TRUE(form->bbtNextSelector->isEnabled());

    // A key no master has: the message, and the selector shows the current master again.
    form->edtKeySelector->setFocus();
    // As soon as the key differs from the current client's the name disappears, so the panel does
    // not show a name beside a key it does not belong to.
    form->edtKeySelector->setText(QStringLiteral("99999999"));
    EXPECT_TRUE(form->pnlSelector->Caption().isEmpty());
    boxes.Expect(QStringLiteral("Registro não existente!"), BoxResult::Ok);
    // Called directly in place of leaving the edit. The lookup fails, the message is answered, and
    // the key goes back to the client that is still current.
    form->edtKeySelectorExit();
    EXPECT_EQ(form->edtKeySelector->text(), QStringLiteral("00000901"));

    // A known key relocates the master; the detail and MasterChanged follow.
    const int before = form->masterChanges;
    // Taken as a starting value just before, the count has to grow from here; opening the window
    // may have counted already.
    form->edtKeySelector->setText(QStringLiteral("00000902"));
    form->edtKeySelectorExit();
    EXPECT_EQ(clientes->FieldByName("ID")->AsInteger(), 902);
    EXPECT_EQ(form->pnlSelector->Caption(), QStringLiteral("BETA SA"));
    EXPECT_EQ(form->LOCAL->RecordCount(), 2);
    EXPECT_GT(form->masterChanges, before);

    // Ctrl+Enter: the locate window over the master; the chosen client becomes current.
    modals.Expect<TClsLocateForm>([this](TClsLocateForm *w) {
        ASSERT_TRUE(clientes->Locate("ID", 901));
        w->btOk->click();
    });
    form->edtKeySelectorCtrlEnter();
    EXPECT_EQ(form->edtKeySelector->text(), QStringLiteral("00000901"));
    EXPECT_EQ(form->LOCAL->RecordCount(), 1);

    // A new work place of the chosen client, in the window's transaction.
    form->bbtNew->click();
    ASSERT_EQ(form->State(), dsInsert);
    // The key is locked during the insert, because the new row already carries the ID of client
    // 901; it is free again once the record is posted.
    EXPECT_FALSE(form->edtKeySelector->isEnabled());
    form->LOCAL->FieldByName("CODIGO")->SetAsString(QStringLiteral("2"));
    form->LOCAL->FieldByName("LOCAL")->SetAsString(QStringLiteral("Depósito"));
    form->bbtOk->click();
    EXPECT_EQ(form->State(), dsBrowse);
    EXPECT_TRUE(form->edtKeySelector->isEnabled());
    // Two: the work place from the fixture and the new one, whose CLIENTEID came from the
    // overridden NewRecord.
    EXPECT_EQ(Scalar("select count(*) from LOCAL where CLIENTEID = 901").toInt(), 2);
    EXPECT_EQ(LogTexts("frmLocal").size(), 1);

    // Closing the form must leave the list usable by others, so its transaction is checked
    // afterwards.
    form->Close();
    // The shared client list is back on its own transaction and still open for its other users.
    EXPECT_EQ(clientes->Transaction(), module_->trMain());
    modals.VerifyAllShown();
    boxes.VerifyAllShown();
}

TEST_F(MasterDetailFlowTest, ACodeTypedIntoTheSelectorReplacesTheOldOneHoweverItIsEntered)
{
    test::ScriptedMessages boxes; // a code run onto the old one would be "Registro não existente!"
    TFormPtr<TfrmLocalTeste> form(CreateForm<TfrmLocalTeste>(nullptr, dsClientes));
    form->Show();
    form->WaitForLoader();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    TCmTavinEdit *selector = form->edtKeySelector;
    ASSERT_EQ(selector->text(), QStringLiteral("00000901"));

    // Entered by a click.
    QTest::keyClick(selector, Qt::Key_Tab);
    ASSERT_FALSE(selector->hasFocus());
    QTest::mouseClick(selector, Qt::LeftButton);
    ASSERT_TRUE(selector->hasFocus());
    // Typed without clearing anything. Were the old code not selected on entry, the text would
    // become "0000090100000902", which no client has.
    QTest::keyClicks(selector, "00000902");
    // Leaving by Tab starts the lookup here, where the earlier test calls edtKeySelectorExit
    // itself.
    QTest::keyClick(selector, Qt::Key_Tab);
    EXPECT_EQ(clientes->FieldByName("ID")->AsInteger(), 902);
    EXPECT_EQ(form->pnlSelector->Caption(), QStringLiteral("BETA SA"));

    // Ctrl+A still selects the whole code while no change is there to cancel.
    QTest::mouseClick(selector, Qt::LeftButton);
    QTest::mouseClick(selector, Qt::LeftButton); // a second click places the cursor
    ASSERT_FALSE(selector->hasSelectedText());
    // In dsBrowse nothing can be cancelled, so the key keeps its usual meaning in an edit, in
    // contrast to the open insert in CtrlAInAnEditIsCancelarWhileAChangeIsOpen.
    QTest::keyClick(selector, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(selector, "00000901");
    QTest::keyClick(selector, Qt::Key_Tab);
    EXPECT_EQ(clientes->FieldByName("ID")->AsInteger(), 901);
    boxes.VerifyAllShown();
}

TEST_F(MasterDetailFlowTest, EmptyMasterOffersNewOnlyForANewKey)
{
    // The work places go first because their rows refer to the clients by CLIENTEID.
    Exec({"delete from LOCAL", "delete from CLIENTE where ID > 900"});
    TFormPtr<TfrmLocalTeste> form(CreateForm<TfrmLocalTeste>(nullptr, dsClientes));
    form->Show();
    form->WaitForLoader();
    EXPECT_FALSE(form->bbtNew->isEnabled());
    // Blanks count as no key, so New stays disabled. UpdateButtons is called after each change so
    // that the check does not depend on when the form refreshes by itself.
    form->edtKeySelector->setText(QStringLiteral("   "));
    form->UpdateButtons();
    EXPECT_FALSE(form->bbtNew->isEnabled());
    form->edtKeySelector->setText(QStringLiteral("123"));
    form->UpdateButtons();
    EXPECT_TRUE(form->bbtNew->isEnabled());
    // The key "123" is still there, so this setting alone turns New off again.
    form->SetDisableTavin(false);
    form->UpdateButtons();
    EXPECT_FALSE(form->bbtNew->isEnabled());
}


// ---------------------------------------------------------------- child window

class TfrmClienteTeste : public TClsNavDBForm {
    Q_OBJECT
public:
    // The owner window of the child test. It has select and modify statements and no others, since
    // that test edits an existing client.
    explicit TfrmClienteTeste(QWidget *owner) : TClsNavDBForm(owner)
    {
        setObjectName(QStringLiteral("frmCliente"));
        CLIENTE = new TCmDataSet(this);
        CLIENTE->SetName(QStringLiteral("CLIENTE"));
        CLIENTE->SetSelectSQL(QStringLiteral("select ID, CODIGO, NOME from CLIENTE where ID > 900 order by ID"));
        CLIENTE->SetModifySQL(QStringLiteral("update CLIENTE set NOME = :NOME where ID = :OLD_ID"));
        dsCLIENTE = new TDataSource(this);
        dsCLIENTE->SetDataSet(CLIENTE);
    }
    TCmDataSet *CLIENTE;
    TDataSource *dsCLIENTE;

protected:
    void FormCreate() override
    {
        SetCaptions(QStringLiteral("Cliente"), QStringLiteral("Clientes"), gnMale);
        SetActiveDataSource(dsCLIENTE);
    }
};

class TfrmLocalItens : public TClsAreaChildDBForm {
    Q_OBJECT
public:
    // The owner has to be a TfrmClienteTeste: master_ comes from the cast and is used a few lines
    // further down without a test for null.
    explicit TfrmLocalItens(QWidget *owner) : TClsAreaChildDBForm(owner)
    {
        setObjectName(QStringLiteral("frmLocalItens"));
        master_ = qobject_cast<TfrmClienteTeste *>(owner);
        LOCAL = new TCmDataSet(this);
        LOCAL->SetName(QStringLiteral("LOCAL"));
        // :ID is the client's here and the item's own in the refresh statement below, so the two
        // texts are not interchangeable.
        LOCAL->SetSelectSQL(QStringLiteral("select * from LOCAL where CLIENTEID = :ID order by ID"));
        LOCAL->SetRefreshSQL(QStringLiteral("select * from LOCAL where ID = :ID"));
        LOCAL->SetInsertSQL(QStringLiteral("insert into LOCAL (ID, CLIENTEID, CODIGO, LOCAL) values "
                                           "(:ID, :CLIENTEID, :CODIGO, :LOCAL)"));
        LOCAL->SetModifySQL(QStringLiteral("update LOCAL set CODIGO = :CODIGO, LOCAL = :LOCAL where ID = :OLD_ID"));
        LOCAL->SetDeleteSQL(QStringLiteral("delete from LOCAL where ID = :OLD_ID"));
        LOCAL->SetDataSource(master_->dsCLIENTE);
        dsLOCAL = new TDataSource(this);
        dsLOCAL->SetDataSet(LOCAL);
    }
    TCmDataSet *LOCAL;
    TDataSource *dsLOCAL;

    // As in TfrmLocalTeste, the base begins the insert and the owner's current client is then
    // written into it. It runs for every item, also for the one begun after Adicionar.
    void NewRecord() override
    {
        TClsAreaChildDBForm::NewRecord();
        if (State() == dsInsert)
            LOCAL->FieldByName("CLIENTEID")->SetAsInteger(master_->CLIENTE->FieldByName("ID")->AsInteger());
    }

protected:
    void FormCreate() override
    {
        SetCaptions(QStringLiteral("Local"), QStringLiteral("Locais"), gnMale);
        SetActiveDataSource(dsLOCAL);
        SetUseIDPrimaryKey(true);
    }

private:
    TfrmClienteTeste *master_;
};

TEST_F(MasterDetailFlowTest, ChildItemsGoIntoTheOwnersTransactionAndLog)
{
    TFormPtr<TfrmClienteTeste> owner(CreateForm<TfrmClienteTeste>(nullptr));
    owner->Show();
    owner->WaitForLoader();
    ASSERT_EQ(owner->CLIENTE->FieldByName("ID")->AsInteger(), 901);
    // The owner is put into edit before the child exists, as the items are to join the change
    // already open there.
    owner->bbtModify->click();
    ASSERT_EQ(owner->State(), dsEdit);

    auto *child = CreateForm<TfrmLocalItens>(owner.get());
    // Sharing the owner's transaction is what lets a single commit or rollback cover the client
    // and its items.
    EXPECT_EQ(child->ActiveTransaction(), owner->ActiveTransaction());
    EXPECT_FALSE(child->AllowCommit_RollBack());
    child->Show();
    child->WaitForLoader();
    // The window opens ready for a new item.
    ASSERT_EQ(child->State(), dsInsert);
    EXPECT_TRUE(child->AreaActive());

    child->LOCAL->FieldByName("CODIGO")->SetAsString(QStringLiteral("7"));
    child->LOCAL->FieldByName("LOCAL")->SetAsString(QStringLiteral("Galpão"));
    child->bbtOk->click(); // Adicionar: posted, and the next item begins
    EXPECT_EQ(child->State(), dsInsert);
    // Scalar does not see the posted item yet, which shows that the child's button did not commit.
    EXPECT_EQ(Scalar("select count(*) from LOCAL where CODIGO = '7'").toInt(), 0); // not committed yet

    // A change of the owner's own, so that its save writes a log entry besides the item's.
    owner->CLIENTE->FieldByName("NOME")->SetAsString(QStringLiteral("ALFA LTDA ME"));
    // The item window closes first (its pending item is dropped), as the owner's dialogs do.
    child->Close();
    EXPECT_FALSE(child->isVisible());
    owner->bbtOk->click();
    EXPECT_EQ(owner->State(), dsBrowse); // the owner's Gravar commits its record with the items
    EXPECT_EQ(Scalar("select count(*) from LOCAL where CODIGO = '7' and CLIENTEID = 901").toInt(), 1);
    // The item's entry is filed under the owner's form name and the owner's record, 901, not under
    // frmLocalItens. Ordered by ID, it comes before the owner's own entry because it was written
    // first.
    const auto rows = Rows("select TELA, TABLEID, LOG from USUARIO_LOG where FORMNAME = 'frmCliente' order by ID");
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0][0].toString(), QStringLiteral("Cadastro de Clientes"));
    EXPECT_EQ(rows[0][1].toInt(), 901);
    EXPECT_TRUE(rows[0][2].toString().startsWith(QStringLiteral("Item Inserido:"))) << rows[0][2].toString().toStdString();
    EXPECT_TRUE(rows[1][2].toString().startsWith(QStringLiteral("Modificado:")));
    // Released while the owner is still alive; the owner's TFormPtr follows at the end of the
    // test.
    FreeForm(child);
}

TEST_F(RegisterFlowTest, DateAreaWindowWritesItsMonthBackOnClosing)
{
    // A day in the middle of the month, so that the value written back can be told from the one
    // put in: the edit holds month and year, and closing stores the first day.
    module_->CmSQLGlobals()->DataAtual().SetData(QDate(2023, 3, 15));
    TFormPtr<TClsDateAreaDBForm> form(CreateForm<TClsDateAreaDBForm>(nullptr));
    form->Show();
    form->WaitForLoader();
    EXPECT_EQ(form->edtDate->text(), QStringLiteral("03/2023"));
    EXPECT_EQ(form->pnlDateExtension->Caption(), QStringLiteral("Março / 2023"));
    // The long name beside the edit follows the text at once, but the shared date is read only
    // after Close.
    form->edtDate->SetText(QStringLiteral("11/2024"));
    EXPECT_EQ(form->pnlDateExtension->Caption(), QStringLiteral("Novembro / 2024"));
    form->Close(); // nothing being edited: no question
    EXPECT_EQ(module_->CmSQLGlobals()->DataAtual().Data().date(), QDate(2024, 11, 1));
}

// The base windows' button rows show nothing between their buttons and their status bars sit on
// the window's bottom edge.
TEST_F(RegisterFlowTest, BaseWindowsShowNoMarkBetweenButtonsAndNoStripUnderTheStatusBar)
{
    // Plain pointers, because the windows differ in type; the second loop closes and frees each of
    // them.
    std::vector<TForm *> windows;
    windows.push_back(OpenFeriados());
    auto *month = CreateForm<TClsDateAreaDBForm>(nullptr);
    month->Show();
    month->WaitForLoader();
    windows.push_back(month);
    // These three have no loader to wait for and are only shown.
    for (TForm *form : std::initializer_list<TForm *>{CreateForm<TClsCustomDialog>(nullptr),
                                                       CreateForm<TClsTavinForm>(nullptr),
                                                       CreateForm<TClsErrorsForm>(nullptr)}) {
        form->Show();
        windows.push_back(form);
    }
    for (TForm *form : windows) {
        SCOPED_TRACE(form->metaObject()->className());
        // Lets pending layout and paint events run, so that positions and pixels are final before
        // they are measured.
        QCoreApplication::processEvents();
        // The marks are joined into one string, so a failure prints every place at once and an
        // empty string means none.
        EXPECT_EQ(MarksBetweenButtons(form).join(QStringLiteral("; ")).toStdString(), "");
        EXPECT_EQ(BarsAboveTheBottomEdge(form).join(QStringLiteral("; ")).toStdString(), "");
        form->Close();
        FreeForm(form);
    }
}

// A long consistency line is read whole: the window widens to it; a line wider than the screen
// allows keeps its whole text as the line's tooltip.
TEST_F(RegisterFlowTest, ConsistencyWindowShowsItsLongestLineWhole)
{
    const QString longLine = QStringLiteral("< CLIENTE > - O CNPJ informado pertence a outro cliente ativo; confira o "
                                            "código e o documento");
    // 414 characters, 14 of prefix and 400 of filling, to be wider than the screen lets the window
    // become.
    const QString wide = QStringLiteral("< CLIENTE > - ") + QString(400, QLatin1Char('x'));
    TFormPtr<TClsErrorsForm> form(CreateForm<TClsErrorsForm>(nullptr));
    // No form, field or edit is named, as only the lines' width matters here.
    form->AddMessage(nullptr, QString(), QString(), longLine, kEvalError);
    form->AddMessage(nullptr, QString(), QString(), wide, kEvalWarning);
    form->Show();
    QCoreApplication::processEvents();
    QListWidget *list = form->Errors;
    ASSERT_EQ(list->count(), 2);
    const QListWidgetItem *first = list->item(0);
    // The room left for the text is the row's width less the icon and 8 more pixels; the row's
    // full width would let a cut line pass.
    const int text = list->visualItemRect(first).width() - list->iconSize().width() - 8;
    EXPECT_GE(text, list->fontMetrics().horizontalAdvance(first->text())) << first->text().toStdString();
    // The window may grow for its longest line, but only as far as the screen's available width;
    // the second line does not fit and so has its whole text in the tooltip.
    EXPECT_LE(form->frameGeometry().width(), form->screen()->availableGeometry().width());
    EXPECT_EQ(list->item(1)->toolTip(), list->item(1)->text());
    form->Close();
}

} // namespace
} // namespace tarvix

#include "register_flow_test.moc"
