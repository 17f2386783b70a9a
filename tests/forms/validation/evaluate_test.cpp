// The evaluation (rules in order, per-field items, empty entries dropped, record IDs) and the
// consistency window (listing order, buttons by kind, the jump to the message's control).
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "controls/buttons/cm_button.h"
#include "controls/edits/tavin_custom.h"
#include "controls/simple/cm_thin_controls.h"
#include "forms/data/tavin_db_form.h"
#include "forms/validation/errors_form.h"
#include "platform/data/datasource.h"
#include "platform/data/memorydata.h"
#include "support/message_script.h"
#include "tests/forms/core/modal_script.h"

namespace tarvix {
namespace {

// One log shared by the rules and the item handlers, so a single list comparison proves how their
// calls interleave. It is static and outlives a test, which is why SetUp clears it.
QStringList &Trace()
{
    static QStringList trace;
    return trace;
}

// Each rule covers a different outcome: DATA reports an error, NOME only leaves a trace, and
// SEM_CAMPO names no field of the data set, so its info.Field is null and must be tested before
// use.
class TEvalProbe : public TEvalObj {
public:
    TEvalProbe()
    {
        AddRule(QStringLiteral("DATA"), [](TEvalInfo &info, TCmErrors &errors) {
            Trace() << QStringLiteral("rule DATA ") + (info.Field ? info.Field->FieldName() : QStringLiteral("-"));
            AddEvalError(errors, QStringLiteral("< FERIADO > - Falta a data!"), {}, kEvalCode, kEvalError,
                         QStringLiteral("DATA"), QStringLiteral("edDATA"), nullptr);
        });
        AddRule(QStringLiteral("NOME"), [](TEvalInfo &, TCmErrors &) { Trace() << QStringLiteral("rule NOME"); });
        AddRule(QStringLiteral("SEM_CAMPO"), [](TEvalInfo &info, TCmErrors &errors) {
            Trace() << QStringLiteral("rule SEM_CAMPO ") + (info.Field ? QStringLiteral("field") : QStringLiteral("none"));
            // The hint carries no field name of its own, yet its entry is later found as
            // SEM_CAMPO: an entry is named after the rule that reported, not after the message.
            AddEvalError(errors, QStringLiteral("dica"), {}, kEvalCode, kEvalHint, {}, {}, nullptr);
        });
    }
};

class EvaluateTest : public ::testing::Test {
protected:
    // NOME is left unset on purpose, so its text is empty for the last check of the first test. ID
    // 77 is the value the messages must carry as their record ID.
    void SetUp() override
    {
        Trace().clear();
        data.FieldDefs().Add(QStringLiteral("ID"), ftInteger);
        data.FieldDefs().Add(QStringLiteral("DATA"), ftDate);
        data.FieldDefs().Add(QStringLiteral("NOME"), ftString, 40);
        data.Open();
        data.Append();
        data.FieldByName("ID")->SetAsInteger(77);
        data.Post();
        evaluate.SetDataSet(&data);
    }
    // Declared before the evaluator, so it is destroyed after it and the data set outlives the
    // object that refers to it.
    TOrvMemoryData data;
    TCmEvaluate evaluate;
};

TEST_F(EvaluateTest, RulesRunInOrderWithTheItemsAroundThemAndEmptyEntriesGo)
{
    // No class: nothing runs and the previous messages stay.
    evaluate.Evaluate();
    EXPECT_TRUE(Trace().isEmpty());

    TEvalItem &item = evaluate.Evals().Add(QStringLiteral("nome")); // any case finds "NOME"
    // The field is used without a null check, which holds only because NOME exists in the data
    // set.
    item.OnBeforeEvaluate = [](TEvalInfo &info, TCmErrors &) { Trace() << QStringLiteral("before ") + info.Field->FieldName(); };
    item.OnAfterEvaluate = [](TEvalInfo &, TCmErrors &errors) {
        Trace() << QStringLiteral("after NOME");
        // The NOME rule itself reports nothing, so this warning alone keeps the NOME entry in the
        // list. Empty entries can therefore be dropped only after the after-handler has run.
        AddEvalError(errors, QStringLiteral("aviso"), {}, kEvalCode, kEvalWarning, QStringLiteral("NOME"), {}, nullptr);
    };
    evaluate.GetEvalClass = [](TEvalClass &cls) { cls = EvalClassOf<TEvalProbe>(); };
    evaluate.Evaluate();
    EXPECT_EQ(Trace(), QStringList({"rule DATA DATA", "before NOME", "rule NOME", "after NOME", "rule SEM_CAMPO none"}));
    TCmErrorList &errors = evaluate.Errors();
    ASSERT_EQ(errors.Count(), 3);
    EXPECT_EQ(errors.Items(0).FieldName(), QStringLiteral("DATA"));
    // No rule passes 77 to AddEvalError; the evaluation takes it from the ID of the current
    // record.
    EXPECT_EQ(errors.Items(0).Items(0).RecordID, 77);
    EXPECT_EQ(errors.Items(1).Items(0).Kind, kEvalWarning);
    EXPECT_EQ(errors.MessageCount(), 3);

    // An entry whose rule reported nothing is removed.
    evaluate.Evals().Items(0).OnAfterEvaluate = nullptr;
    // The same evaluator runs again and ends with two entries, DATA and SEM_CAMPO, not with the
    // earlier three plus new ones: a run with a class replaces the previous messages.
    evaluate.Evaluate();
    EXPECT_EQ(evaluate.Errors().Count(), 2);
    EXPECT_EQ(evaluate.Errors().Items(1).FieldName(), QStringLiteral("SEM_CAMPO"));

    // A rule's text: the field's text, else the value.
    TEvalInfo info;
    info.Value = QStringLiteral("v");
    EXPECT_EQ(EvalInfoText(info), QStringLiteral("v"));
    // Value still holds "v", but the presence of a field decides, not whether its text is empty,
    // so the result is the empty text of NOME.
    info.Field = data.FieldByName("NOME");
    EXPECT_EQ(EvalInfoText(info), QString());
}

// A data form with an edit per field, one of them on a second panel.
class TJumpForm : public TClsTavinDBForm {
public:
    // The object names select the route of each jump: EDNOME differs from "ednome" only in case,
    // while edtDataOutra does not match "edDATA" and can be reached only through its data field.
    explicit TJumpForm(QWidget *owner) : TClsTavinDBForm(owner)
    {
        auto *panel = new QWidget(this);
        auto *layout = new QVBoxLayout(panel);
        edNOME = new QLineEdit(panel);
        edNOME->setObjectName(QStringLiteral("EDNOME"));
        edData = new TCmTavinEdit(panel);
        edData->setObjectName(QStringLiteral("edtDataOutra"));
        layout->addWidget(edNOME);
        layout->addWidget(edData);
        AddClientWidget(panel);
        source = new TDataSource(this);
    }
    QLineEdit *edNOME;
    TCmTavinEdit *edData;
    TDataSource *source;
};

TEST_F(EvaluateTest, ConsistencyWindowListsByKindAndJumpsToTheControl)
{
    test::ScriptedModals modals;
    test::ScriptedMessages boxes;
    // Without a connection the data form says so and opens nothing.
    boxes.Expect(QStringLiteral("Você não está conectado ao servidor!"), BoxResult::Ok);
    TFormPtr<TJumpForm> caller(CreateForm<TJumpForm>(nullptr));
    caller->source->SetDataSet(&data);
    caller->SetActiveDataSource(caller->source);
    caller->edData->SetDataSource(caller->source);
    caller->edData->SetDataField(QStringLiteral("DATA"));
    caller->Show();
    // The focus checks below mean nothing until the window is on screen, so the test stops here if
    // it never appears.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(caller.get()));

    TClsErrorsForm *w = EnsureErrorsForm(nullptr);
    EXPECT_EQ(w, EnsureErrorsForm(nullptr)); // one instance
    EXPECT_EQ(w->Caption(), QStringLiteral("Consistências"));
    // The window is a shared instance, so messages left by an earlier user would otherwise be
    // counted here.
    w->ClearMessages();
    w->AddMessage(nullptr, QStringLiteral("x"), {}, QStringLiteral("uma dica"), kEvalHint);
    w->AddMessage(nullptr, QStringLiteral("ednome"), QStringLiteral("NOME"), QStringLiteral("um erro"), kEvalError);
    w->AddMessage(nullptr, QStringLiteral("y"), {}, QStringLiteral("um aviso"), kEvalWarning);
    // Kind 7 is none of the three known kinds, so this message gets no line and the list stays at
    // three.
    w->AddMessage(nullptr, QStringLiteral("y"), {}, QStringLiteral("ignorada"), 7);
    // Added as hint, error, warning, but listed by severity: error, warning, hint.
    EXPECT_EQ(w->Lines(), QStringList({"[Erro] - um erro", "[Aviso] - um aviso", "[Dica] - uma dica"}));
    // With an error in the list there is nothing to confirm: the yes button goes and the other one
    // only closes.
    EXPECT_TRUE(w->bbtYes->isHidden());
    EXPECT_EQ(w->bbtNo->Caption(), QStringLiteral("&Fechar"));

    // The control is found by name in any case; the window closes on the jump.
    modals.Expect<TClsErrorsForm>([&](TClsErrorsForm *f) {
        EXPECT_EQ(f->Errors->count(), 3);
        EXPECT_EQ(f->Errors->currentRow(), 0);
        // Row 0 is the error, though it was added second, because rows follow the sorted list. Its
        // control name is "ednome".
        f->JumpToMessage(0);
    });
    // The form passed here is the one searched for the control. A jump counts as a refusal, hence
    // mrCancel.
    EXPECT_EQ(w->ShowMessages(caller.get()), mrCancel);
    EXPECT_EQ(QApplication::focusWidget(), caller->edNOME);

    // No control of that name: the control linked to the field takes the focus.
    w->ClearMessages();
    // Clearing also removes the error's effect on the buttons, so the yes and no pair is back.
    EXPECT_FALSE(w->bbtYes->isHidden());
    EXPECT_EQ(w->bbtNo->Caption(), QStringLiteral("&Não"));
    w->AddMessage(nullptr, QStringLiteral("edDATA"), QStringLiteral("DATA"), QStringLiteral("data"), kEvalWarning);
    modals.Expect<TClsErrorsForm>([&](TClsErrorsForm *f) { f->JumpToMessage(0); });
    EXPECT_EQ(w->ShowMessages(caller.get()), mrCancel);
    EXPECT_EQ(QApplication::focusWidget(), caller->edData);

    // With warnings only the answer follows the button.
    modals.Expect<TClsErrorsForm>([](TClsErrorsForm *f) { f->bbtYes->click(); });
    // The warning added above is still listed, since nothing cleared it after the jump.
    EXPECT_EQ(w->ShowMessages(caller.get()), mrOk);
    modals.VerifyAllShown();
    FreeForm(w);
}

} // namespace
} // namespace tarvix
