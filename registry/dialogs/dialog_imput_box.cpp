/*
 * Asks in a modal box for a reason and, if the caller gives a date label, a date, and hands both
 * back as one text. ShowDialogImputBox fills the controls before the modal loop, CanConfirm
 * decides whether OK may close the box, and Answer joins the parts that ParseImputBoxLabel later
 * splits. Whether pnlData is hidden is the shared switch: focus, checks and answer each read it.
 */
#include "registry/dialogs/dialog_imput_box.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "controls/buttons/cm_button.h"
#include "controls/edits/tavin_date.h"
#include "controls/labels/cm_modal.h"
#include "controls/labels/cm_panel.h"
#include "framework/app/guarded_slots.h"
#include "framework/ui/orvmessage.h"

namespace tarvix {

const QString kImputBoxDateMarker = QStringLiteral("<%DATA%>");

namespace {

constexpr int kMaxReason = 200;

// A part that is missing or no number gives 0. QDate accepts 0 neither as year, month nor day, so
// one bad part makes the whole date invalid in ParseImputBoxLabel.
int NumberAt(const QString &text, int from, int count)
{
    bool ok = false;
    const int value = text.mid(from, count).toInt(&ok);
    return ok ? value : 0;
}

} // namespace

TClsDialogImputBox::TClsDialogImputBox(QWidget *owner) : TClsCustomDialog(owner)
{
    setObjectName(QStringLiteral("ClsDialogImputBox"));
    resize(460, 360);
    // A widget holds one layout, so an existing vertical one is reused and a new one is made only
    // when the cast gives null.
    auto *layout = qobject_cast<QVBoxLayout *>(pnArea->layout());
    if (!layout)
        layout = new QVBoxLayout(pnArea);

    pnlTop = new TCmPanel(pnArea);
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    auto *top = new QVBoxLayout(pnlTop);
    pnlWarning = new TCmPanel(pnlTop);
    pnlWarning->setObjectName(QStringLiteral("pnlWarning"));
    auto *warning = new QVBoxLayout(pnlWarning);
    auto *attention = new QLabel(QStringLiteral("ATENÇÃO!!!"), pnlWarning);
    QFont bold = attention->font();
    bold.setBold(true);
    attention->setFont(bold);
    warning->addWidget(attention);
    LabelWarning = new QLabel(pnlWarning);
    LabelWarning->setObjectName(QStringLiteral("LabelWarning"));
    LabelWarning->setWordWrap(true);
    warning->addWidget(LabelWarning);
    top->addWidget(pnlWarning);
    LabelImput = new QLabel(pnlTop);
    LabelImput->setObjectName(QStringLiteral("LabelImput"));
    LabelImput->setWordWrap(true);
    top->addWidget(LabelImput);
    layout->addWidget(pnlTop);

    pnlData = new TCmPanel(pnArea);
    pnlData->setObjectName(QStringLiteral("pnlData"));
    auto *date = new QHBoxLayout(pnlData);
    lblData = new QLabel(pnlData);
    lblData->setObjectName(QStringLiteral("lblData"));
    edtData = new TCmTavinDate(pnlData);
    edtData->setObjectName(QStringLiteral("edtData"));
    date->addWidget(lblData);
    date->addWidget(edtData);
    date->addStretch();
    pnlData->setVisible(false);
    layout->addWidget(pnlData);

    cmmMotivo = new QPlainTextEdit(pnArea);
    cmmMotivo->setObjectName(QStringLiteral("cmmMotivo"));
    layout->addWidget(cmmMotivo);
    pnlContador = new TCmPanel(pnArea);
    pnlContador->setObjectName(QStringLiteral("pnlContador"));
    layout->addWidget(pnlContador);
    // Called by hand because textChanged is connected further down; without it the counter would
    // have no text until the first key.
    cmmMotivoChange();

    ConnectGuarded(cmmMotivo, &QPlainTextEdit::textChanged, this, [this] {
        // The memo keeps at most 200 characters.
        const QString text = cmmMotivo->toPlainText();
        if (text.size() > kMaxReason) {
            // setPlainText emits textChanged itself, so without the blocker this handler would run
            // again from inside. It also sends the cursor to the start, hence the move to the end.
            // Pasting 205 characters keeps the first 200 and the counter shows 0.
            const QSignalBlocker block(cmmMotivo);
            cmmMotivo->setPlainText(text.left(kMaxReason));
            cmmMotivo->moveCursor(QTextCursor::End);
        }
        cmmMotivoChange();
    });
    ConnectGuarded(btnOK, &QAbstractButton::clicked, this, [this] {
        if (CanConfirm())
            SetModalResult(mrOk);
    });
    ConnectGuarded(btnCancel, &QAbstractButton::clicked, this, [this] { SetModalResult(mrCancel); });
}

QString TClsDialogImputBox::Answer() const
{
    QString answer = cmmMotivo->toPlainText();
    // isHidden tells whether the panel itself was hidden; isVisible would be false here, as the
    // answer is read after the dialog has closed. "Mudança" with 5 March 2024 gives
    // "Mudança<%DATA%>05/03/2024".
    if (!pnlData->isHidden())
        answer += kImputBoxDateMarker + (edtData->Date().isValid() ? edtData->Date().toString(QStringLiteral("dd/MM/yyyy"))
                                                                   : QString());
    return answer;
}

void TClsDialogImputBox::cmmMotivoChange()
{
    pnlContador->SetCaption(
        QStringLiteral("%1 caracteres restantes").arg(kMaxReason - int(cmmMotivo->toPlainText().size())));
}

void TClsDialogImputBox::FormShow()
{
    TClsCustomDialog::FormShow();
    // ShowWarning is read at this point, so it has to be set before the dialog is shown.
    pnlWarning->setVisible(ShowWarning);
    // At least the classic heights, and as much as the prompt's lines need.
    pnlTop->setMinimumHeight(ShowWarning ? 116 : 20);
    pnlTop->setMaximumHeight(QWIDGETSIZE_MAX);
    // A fixed vertical policy holds the panel at the height its content asks for and leaves spare
    // room to the memo.
    pnlTop->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    if (!pnlData->isHidden())
        edtData->setFocus();
    else
        cmmMotivo->setFocus();
}

void TClsDialogImputBox::FormCloseQuery(bool &canClose)
{
    // Confirming is checked; closing any other way is always allowed.
    if (ModalResult() == mrOk && !CanConfirm())
        canClose = false;
}

bool TClsDialogImputBox::CanConfirm()
{
    QString messages;
    if (!pnlData->isHidden() && !edtData->Date().isValid())
        messages += QStringLiteral("Preencha o campo Data e tente novamente.");
    // A reason of blanks counts as missing, though Answer returns the text untrimmed. Both checks
    // run before the box appears, so the user reads both complaints at once.
    if (cmmMotivo->toPlainText().trimmed().isEmpty())
        messages += QStringLiteral("\nPreencha o campo descritivo e tente novamente.");
    if (messages.isEmpty())
        return true;
    ShowMessageBox(QStringLiteral("Alerta"), messages, BoxIcon::Warning);
    return false;
}

bool ShowDialogImputBox(const QString &caption, const QString &prompt, int /*maxLength*/, const QDate &defaultDate,
                        const QString &dateLabel, const QString &warning, bool showWarning, QString &answer)
{
    TFormPtr<TClsDialogImputBox> dialog(CreateForm<TClsDialogImputBox>(nullptr));
    dialog->SetCaption(caption);
    dialog->LabelImput->setText(prompt);
    dialog->LabelWarning->setText(warning);
    dialog->ShowWarning = showWarning;
    dialog->pnlData->setVisible(!dateLabel.isEmpty());
    dialog->lblData->setText(dateLabel);
    if (!dateLabel.isEmpty())
        dialog->edtData->SetDate(defaultDate);
    // Any result but OK leaves the caller's answer as it was.
    if (dialog->ShowModal() != mrOk)
        return false;
    answer = dialog->Answer();
    return true;
}

TResultInput ParseImputBoxLabel(const QString &answer)
{
    TResultInput result;
    const int at = answer.indexOf(kImputBoxDateMarker);
    if (at < 0) {
        result.Motivo = answer;
        return result;
    }
    result.Motivo = answer.left(at);
    const QString date = answer.mid(at + kImputBoxDateMarker.size());
    // Day, month and year sit at offsets 0, 3 and 6: "05/03/2024" becomes QDate(2024, 3, 5).
    // "31/02/2024" makes no date and leaves Data null, while the reason is still returned.
    const QDate parsed(NumberAt(date, 6, 4), NumberAt(date, 3, 2), NumberAt(date, 0, 2));
    if (parsed.isValid())
        result.Data = parsed;
    return result;
}

} // namespace tarvix
