// The reason dialog: its answer with and without the date, the checks on OK, and the split of
// an answer into reason and date.
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include "controls/buttons/cm_button.h"
#include "controls/edits/tavin_date.h"
#include "controls/labels/cm_panel.h"
#include "registry/dialogs/dialog_imput_box.h"
#include "support/message_script.h"
#include "tests/forms/core/modal_script.h"

namespace tarvix::test {
namespace {

// Drives the reason dialog the way a user would and checks what comes back to the caller. A
// handler is queued before each ShowDialogImputBox call and works on the dialog while that call is
// still running; a message box is likewise queued before the click that raises it. The calls write
// to one shared answer string. The second test opens no window and gives joined answers straight
// to ParseImputBoxLabel.
TEST(DialogImputBox, AnswersWithTheDateAndRefusesAnEmptyReason)
{
    ScriptedMessages boxes;
    ScriptedModals modals;
    modals.Expect<TClsDialogImputBox>([&boxes](TClsDialogImputBox *d) {
        EXPECT_EQ(d->Caption(), QStringLiteral("Desativar"));
        EXPECT_EQ(d->pnlContador->Caption(), QStringLiteral("200 caracteres restantes"));
        EXPECT_FALSE(d->pnlWarning->isHidden());
        EXPECT_EQ(d->edtData->Date(), QDate(2026, 3, 10));
        boxes.Expect(QStringLiteral("Preencha o campo descritivo e tente novamente."), BoxResult::Ok);
        d->btnOK->click(); // empty reason: stays open
        EXPECT_EQ(d->ModalResult(), 0); // still open
        // The call below passes a limit of 200, so 50 of these 250 characters are dropped and the
        // counter reads 200 - 200 = 0. The text is set by code, not typed, so the limit must hold
        // for that path too.
        d->cmmMotivo->setPlainText(QString(250, QLatin1Char('x')));
        EXPECT_EQ(d->cmmMotivo->toPlainText().size(), 200); // the memo keeps 200
        EXPECT_EQ(d->pnlContador->Caption(), QStringLiteral("0 caracteres restantes"));
        d->cmmMotivo->setPlainText(QStringLiteral("Fim do contrato"));
        d->btnOK->click();
    });
    QString answer;
    ASSERT_TRUE(ShowDialogImputBox(QStringLiteral("Desativar"), QStringLiteral("Motivo"), 200, QDate(2026, 3, 10),
                                   QStringLiteral("Data"), QStringLiteral("Atenção"), true, answer));
    // The answer is the reason, the marker and the date as dd/MM/yyyy, so 10 March 2026 becomes
    // 10/03/2026.
    EXPECT_EQ(answer, QStringLiteral("Fim do contrato<%DATA%>10/03/2026"));

    // Cancelling with an empty date closes and answers nothing.
    modals.Expect<TClsDialogImputBox>([](TClsDialogImputBox *d) {
        // No box is queued here: Cancel must skip the date check that OK makes on the same empty
        // date in the last call.
        d->edtData->SetDate(QDate());
        d->btnCancel->click();
    });
    EXPECT_FALSE(ShowDialogImputBox(QStringLiteral("Desativar"), QStringLiteral("Motivo"), 200, QDate(2026, 3, 10),
                                    QStringLiteral("Data"), QString(), false, answer));

    // Without a date label there is no date in the answer; an empty date is asked for.
    modals.Expect<TClsDialogImputBox>([](TClsDialogImputBox *d) {
        EXPECT_TRUE(d->pnlData->isHidden());
        EXPECT_TRUE(d->pnlWarning->isHidden());
        d->cmmMotivo->setPlainText(QStringLiteral("Voltou"));
        d->btnOK->click();
    });
    ASSERT_TRUE(ShowDialogImputBox(QStringLiteral("Reativar"), QStringLiteral("Motivo"), 200, QDate(), QString(),
                                   QString(), false, answer));
    EXPECT_EQ(answer, QStringLiteral("Voltou"));
    modals.Expect<TClsDialogImputBox>([&boxes](TClsDialogImputBox *d) {
        // The reason is filled in so that only the date check can refuse OK. The message names the
        // field by the label passed to the call, "Data".
        d->edtData->SetDate(QDate());
        d->cmmMotivo->setPlainText(QStringLiteral("x"));
        boxes.Expect(QStringLiteral("Preencha o campo Data e tente novamente."), BoxResult::Ok);
        d->btnOK->click();
        EXPECT_EQ(d->ModalResult(), 0); // still open
        d->btnCancel->click();
    });
    EXPECT_FALSE(ShowDialogImputBox(QStringLiteral("Desativar"), QStringLiteral("Motivo"), 200, QDate(2026, 3, 10),
                                    QStringLiteral("Data"), QString(), false, answer));
    boxes.VerifyAllShown();
}

TEST(DialogImputBox, AnswerSplitsIntoReasonAndDate)
{
    struct {
        const char *answer, *reason;
        QDate date;
    } cases[] = {
        {"Encerrou<%DATA%>31/07/2026", "Encerrou", QDate(2026, 7, 31)},
        {"Sem data", "Sem data", QDate()},
        {"Dia errado<%DATA%>31/02/2026", "Dia errado", QDate()},
        {"Vazio<%DATA%>", "Vazio", QDate()},
        {"<%DATA%>01/01/2025", "", QDate(2025, 1, 1)},
    };
    // The marker is cut off even when no usable date follows it: 31/02/2026 is no calendar day, so
    // that row keeps its reason and gives a null QDate, which compares equal to QDate().
    for (const auto &c : cases) {
        const TResultInput r = ParseImputBoxLabel(QString::fromUtf8(c.answer));
        EXPECT_EQ(r.Motivo, QString::fromUtf8(c.reason)) << c.answer;
        EXPECT_EQ(r.Data, c.date) << c.answer;
    }
}

} // namespace
} // namespace tarvix::test
