/*
 * Shows a tax guide in a modal PDF window, or hands an attachment of another kind to the desktop.
 * An attachment is first extracted to a temporary file; its extension then picks the path. A PDF
 * is read into memory, its file removed and the bytes passed to the viewer window, which is loaded
 * before it is shown so that a refused document opens no window.
 */
#include "taxes/common/frm_visualizar_guia.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPrinter>
#include <QVBoxLayout>

#include "controls/buttons/cm_button.h"
#include "controls/labels/cm_panel.h"
#include "controls/pdf/cm_pdf_viewer.h"
#include "forms/core/form.h"
#include "framework/app/guarded_slots.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/ui/orvmessage.h"
#include "framework/util/orvutils.h"
#include "platform/report/qr_output.h"
#include "registry/core/dm_tarvix.h"

namespace tarvix {

TfrmVisualizarGuia::TfrmVisualizarGuia(QWidget *owner) : TClsCustomDialog(owner)
{
    setObjectName(QStringLiteral("frmVisualizarGuia"));
    SetCaption(QStringLiteral("Visualizador Guia"));
    resize(820, 720);
    auto *layout = new QVBoxLayout(pnArea);
    lblAtencao = new QLabel(QStringLiteral("<b>Atenção!</b> Somente os impostos enviados para internet podem ser "
                                           "visualizados."),
                            pnArea);
    lblAtencao->setObjectName(QStringLiteral("lblAtencao"));
    layout->addWidget(lblAtencao);
    Viewer = new TCmPdfViewer(pnArea);
    Viewer->setObjectName(QStringLiteral("Viewer"));
    layout->addWidget(Viewer, 1);
    // The dialog's own OK button becomes the print button, so both pointers name one widget.
    btnImprimir = btnOK;
    btnImprimir->setObjectName(QStringLiteral("btnImprimir"));
    btnImprimir->setText(QStringLiteral("&Imprimir"));
    btnCancel->setText(QStringLiteral("&Fechar"));
    ConnectGuarded(btnImprimir, &QAbstractButton::clicked, this, [this] { btnImprimirClick(); });
    ConnectGuarded(btnCancel, &QAbstractButton::clicked, this, [this] { SetModalResult(mrCancel); });
}

bool TfrmVisualizarGuia::Carrega(const QByteArray &pdf, const QString &name)
{
    const bool ok = Viewer->LoadData(pdf, name);
    // A failed load also turns printing off, so a reused window cannot offer to print a document
    // it does not hold.
    btnImprimir->setEnabled(ok);
    if (ok)
        Viewer->FitWidth();
    return ok;
}

void TfrmVisualizarGuia::btnImprimirClick()
{
    if (!Viewer->Loaded())
        return;
    QPrinter printer(QPrinter::HighResolution);
    // The dialog gets pages 1 to PageCount as its range, and nothing is printed unless it is
    // accepted.
    if (RunPrintDialog(printer, 1, Viewer->PageCount(), this))
        Viewer->Print(&printer);
}

bool MostraGuia(const QByteArray &pdf, const QString &name, QWidget *owner)
{
    TFormPtr<TfrmVisualizarGuia> form(CreateForm<TfrmVisualizarGuia>(owner));
    if (!form->Carrega(pdf, name)) {
        ShowMessageBox(QStringLiteral("Visualizador Guia"), form->Viewer->ErrorText(), BoxIcon::Error);
        return false;
    }
    form->ShowModal();
    return true;
}

void MostraAnexoGuia(int anexoId, const QString &fileName, TOrvIBTransaction *transaction, QWidget *owner)
{
    if (anexoId <= 0 || !dmTarvix)
        return;
    const QString ext = QFileInfo(fileName).suffix().toLower();
    QDir temp(GetTempFolder());
    // Copies handed to the desktop are not deleted after opening, so each call clears what earlier
    // ones left.
    for (const QString &old : temp.entryList({QStringLiteral("view_tarvix_*.*")}, QDir::Files))
        temp.remove(old);
    // The copy keeps the attachment's extension, from which the desktop picks the program to open
    // it.
    const QString target = CreateTempFileName(GetTempFolder(), QStringLiteral("view_tarvix_"), ext);
    dmTarvix->Attachments().ExtractAttachment(anexoId, target, nullptr, transaction,
                                              transaction ? transaction->DefaultDatabase() : nullptr, true);
    if (ext != QLatin1String("pdf")) {
        ShellExecuteAndWait(QStringLiteral("open"), target, {}, QString(), 1, false);
        return;
    }
    // The viewer keeps the document in memory, so the copy goes at once.
    QFile file(target);
    QByteArray pdf;
    // If the copy cannot be opened, pdf stays empty and the viewer's own load check decides what
    // the user sees.
    if (file.open(QIODevice::ReadOnly))
        pdf = file.readAll();
    file.close();
    QFile::remove(target);
    MostraGuia(pdf, fileName.isEmpty() ? QFileInfo(target).fileName() : fileName, owner);
}

} // namespace tarvix
