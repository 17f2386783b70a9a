/*
 * Two modal dialogs that check their input before they accept it, each in its own way. The folder
 * dialog gives its OK button no modal result, so its click handler runs the checks and sets the
 * result itself. The deletion dialog gives OK a modal result at once and checks the reason in
 * CloseQuery. The folder dialog's caller fills AddMode, OldTitle and Siblings before showing it,
 * while the deletion dialog is run through AskLocalDeletionReason.
 */
#include "portal/files/file_dialogs.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "controls/buttons/cm_button.h"
#include "controls/labels/cm_panel.h"
#include "framework/app/guarded_slots.h"
#include "framework/ui/orvmessage.h"

namespace tarvix {

namespace {
// The prompt and the first text of the counter spell out 200 themselves, so a change here must be
// made there too.
constexpr int kMaxReason = 200;
}

TfrmAnexoPasta::TfrmAnexoPasta(QWidget *owner) : TClsCustomDialog(owner)
{
    SetName(QStringLiteral("frmAnexoPasta"));
    auto *layout = new QFormLayout(pnArea);
    EdtPasta = new QLineEdit(pnArea);
    EdtPasta->setMaxLength(80);
    layout->addRow(QStringLiteral("Pasta"), EdtPasta);
    // Enter in the name confirms it, as OK does.
    btnOK->SetDefault(true);
    // No modal result is tied to OK, unlike Cancel: a refused name must leave the dialog open with
    // the typed text.
    ConnectGuarded(btnOK, &QAbstractButton::clicked, this, &TfrmAnexoPasta::btnOKClick);
    SetButtonModalResult(btnCancel, mrCancel);
    resize(380, 130);
}

void TfrmAnexoPasta::DoShow()
{
    TClsCustomDialog::DoShow();
    EdtPasta->setFocus();
}

void TfrmAnexoPasta::btnOKClick()
{
    const QString name = EdtPasta->text();
    // The comparison is exact, so a rename that leaves the title untouched skips the sibling
    // check. A change of letter case, "Notas" to "NOTAS", does go through it and passes because
    // Siblings leaves out the folder's own title.
    const bool sameTitle = !AddMode && name == OldTitle;
    bool clash = false;
    if (!sameTitle)
        for (const QString &sibling : Siblings)
            clash = clash || sibling.compare(name, Qt::CaseInsensitive) == 0;
    if (clash) {
        ShowMessageBox(QStringLiteral("Erro ao adicionar uma pasta"),
                       QStringLiteral("Esta pasta especificada já existe, especifique uma outra."), BoxIcon::Error);
        return;
    }
    if (name.trimmed().isEmpty()) {
        ShowMessageBox(QStringLiteral("Erro ao adicionar uma pasta"), QStringLiteral("Especifique o nome da pasta."),
                       BoxIcon::Error);
        return;
    }
    // Reached only when both checks pass, so Confirmed stays false after a cancel or a refusal.
    Confirmed = true;
    SetModalResult(mrOk);
}

TfrmDlgExclusaoArquivo::TfrmDlgExclusaoArquivo(QWidget *owner) : TClsCustomDialog(owner)
{
    SetName(QStringLiteral("frmDlgExclusaoArquivo"));
    SetCaption(QStringLiteral("Confirmação exclusão arquivo"));
    auto *layout = new QVBoxLayout(pnArea);
    auto *notice = new QLabel(
        QStringLiteral("ATENÇÃO!!!\n\nEste arquivo foi excluído da área restrita liberando espaço no ambiente web Tarvix, "
                       "mas ainda existe localmente na base de dados de seu escritório, pois possui um \"comprovante de "
                       "visualização\".\r\nAbaixo você poderá optar por excluir o arquivo localmente. Caso for excluí-lo "
                       "o comprovante será excluído também."),
        pnArea);
    notice->setWordWrap(true);
    notice->setTextFormat(Qt::PlainText);
    layout->addWidget(notice);
    CmCheckBox = new QCheckBox(QStringLiteral("Deseja excluir o arquivo localmente?"), pnArea);
    layout->addWidget(CmCheckBox);
    layout->addWidget(new QLabel(QStringLiteral("Informe o motivo da exclusão (máximo de 200 caracteres)"), pnArea));
    cmmMotivo = new QPlainTextEdit(pnArea);
    cmmMotivo->setEnabled(false);
    layout->addWidget(cmmMotivo);
    pnlRestantes = new QLabel(QStringLiteral("200 caracteres restantes"), pnArea);
    layout->addWidget(pnlRestantes);
    btnOK->setText(QStringLiteral("&Excluir"));
    btnOK->setEnabled(false);
    btnCancel->setText(QStringLiteral("&Fechar"));
    SetButtonModalResult(btnOK, mrOk);
    SetButtonModalResult(btnCancel, mrCancel);
    // Ticking the box unlocks both the reason and OK. Unticking it locks them again but keeps the
    // text already typed.
    ConnectGuarded(CmCheckBox, &QCheckBox::toggled, this, [this](bool on) {
        cmmMotivo->setEnabled(on);
        btnOK->setEnabled(on);
    });
    ConnectGuarded(cmmMotivo, &QPlainTextEdit::textChanged, this, &TfrmDlgExclusaoArquivo::MotivoChanged);
    resize(520, 360);
}

QString TfrmDlgExclusaoArquivo::Motivo() const { return cmmMotivo->toPlainText(); }

void TfrmDlgExclusaoArquivo::MotivoChanged()
{
    QString text = cmmMotivo->toPlainText();
    if (text.size() > kMaxReason) {
        text.truncate(kMaxReason);
        // Putting the shortened text back would emit textChanged and enter this method again, so
        // the signals are held until the block ends. Replacing the text also sends the cursor to
        // the start, hence the move to the end. Pasting 205 characters leaves 200 and a counter of
        // 0.
        const QSignalBlocker block(cmmMotivo);
        cmmMotivo->setPlainText(text);
        QTextCursor cursor = cmmMotivo->textCursor();
        cursor.movePosition(QTextCursor::End);
        cmmMotivo->setTextCursor(cursor);
    }
    pnlRestantes->setText(QStringLiteral("%1 caracteres restantes").arg(kMaxReason - text.size()));
}

bool TfrmDlgExclusaoArquivo::ReasonAccepted()
{
    if (Motivo().size() >= 2)
        return true;
    ShowMessageBox(QStringLiteral("Consistência"), QStringLiteral("Informe o motivo da exclusão."), BoxIcon::Warning);
    return false;
}

bool TfrmDlgExclusaoArquivo::CloseQuery()
{
    // Only OK needs a reason; Cancel goes straight to the base class. Returning false here refuses
    // the close, so the user can complete the text.
    if (ModalResult() == mrOk && !ReasonAccepted())
        return false;
    return TClsCustomDialog::CloseQuery();
}

bool AskLocalDeletionReason(QWidget *owner, QString &reason)
{
    TFormPtr<TfrmDlgExclusaoArquivo> dialog(CreateForm<TfrmDlgExclusaoArquivo>(owner));
    const bool ok = dialog->ShowModal() == mrOk;
    // The reason is copied out on cancel as well, so callers must test the result before using it.
    reason = dialog->Motivo();
    return ok;
}

} // namespace tarvix
