/*
 * Shows a dialog with the installed version of Pelorin, the version the system requires, and a
 * button to install or update it. The constructor builds the controls and leaves both version
 * labels blank; FormShow fills them, so the versions are read when the dialog is shown. The click
 * handler hands the work to InstalarAtualizarPelorin and then tells the user that installing is
 * not available here.
 */
#include "startup/pdfprinter/conf_pdf_creator.h"

#include <QFont>
#include <QLabel>
#include <QVBoxLayout>

#include "controls/buttons/cm_button.h"
#include "controls/labels/cm_panel.h"
#include "framework/app/guarded_slots.h"
#include "framework/ui/orvmessage.h"
#include "startup/pdfprinter/companion_programs.h"

namespace tarvix {

TfrmConfPDFCreator::TfrmConfPDFCreator(QWidget *owner) : TClsCustomDialog(owner)
{
    SetName(QStringLiteral("frmConfPDFCreator"));
    SetCaption(QStringLiteral("Instalar / Atualizar Pelorin"));

    auto *layout = new QVBoxLayout(pnArea);
    layout->setContentsMargins(12, 12, 12, 12);
    StaticText1 = new QLabel(QStringLiteral("Pelorin"), pnArea);
    StaticText1->setObjectName(QStringLiteral("StaticText1"));
    QFont bold = StaticText1->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 4);
    StaticText1->setFont(bold);
    lblVersaoInstalada = new QLabel(pnArea);
    lblVersaoInstalada->setObjectName(QStringLiteral("lblVersaoInstalada"));
    lblVersaoDisponivel = new QLabel(pnArea);
    lblVersaoDisponivel->setObjectName(QStringLiteral("lblVersaoDisponivel"));
    CmButton1 = new TCmButton(pnArea);
    CmButton1->setObjectName(QStringLiteral("CmButton1"));
    CmButton1->setText(QStringLiteral("Instalar / Atualizar"));
    ConnectGuarded(CmButton1, &QAbstractButton::clicked, this, [this] { CmButton1Click(); });
    layout->addWidget(StaticText1);
    layout->addWidget(lblVersaoInstalada);
    layout->addWidget(lblVersaoDisponivel);
    layout->addWidget(CmButton1, 0, Qt::AlignLeft);
    layout->addStretch();

    // With Cancel hidden, the dialog is left through OK, which ends it with mrOk. Nothing is
    // edited here, so there is no change to cancel.
    btnCancel->hide();
    SetButtonModalResult(btnOK, mrOk);
}

void TfrmConfPDFCreator::FormShow()
{
    QString installed;
    // Called for the text it fills in; the older-or-not result is not needed. The text stays empty
    // when no file is at the registered path, and the label then says "não instalada".
    IsAfterSaveProgramOlder(installed);
    lblVersaoInstalada->setText(QStringLiteral("Versão Instalada: (") +
                                (installed.isEmpty() ? QStringLiteral("não instalada") : installed) + QLatin1Char(')'));
    lblVersaoDisponivel->setText(QStringLiteral("Versão Disponível: (") + kPelorinRequiredVersion + QLatin1Char(')'));
}

// Pelorin and its installer are Windows programs: on this system only an outdated installation
// copy is removed, and the user is told that installing is not available rather than left with
// a button that seems to do nothing.
void TfrmConfPDFCreator::CmButton1Click()
{
    InstalarAtualizarPelorin(this);
    ShowMessageBox(QStringLiteral("Atenção!"),
                   QStringLiteral("A instalação e a atualização do Pelorin não estão disponíveis neste sistema: o "
                                  "Pelorin é um programa do Windows."),
                   BoxIcon::Information);
}

} // namespace tarvix
