#pragma once
// "Visualizador Guia": a tax's guide (a PDF) shown inside the program with the page and zoom
// controls of the PDF viewer, printed with the printer dialog. Every window that shows a guide
// (the e-Protocol detail, the authorisation of imported taxes, the manual entry) opens it here.

#include <QByteArray>
#include <QString>

#include "forms/base/hint_forms.h"

class QLabel;

namespace tarvix {

class TCmPdfViewer;
class TOrvIBTransaction;

class TfrmVisualizarGuia : public TClsCustomDialog {
    Q_OBJECT
public:
    explicit TfrmVisualizarGuia(QWidget *owner = nullptr);

    TCmPdfViewer *Viewer = nullptr;
    QLabel *lblAtencao = nullptr;
    TCmButton *btnImprimir = nullptr;

    // False, with the viewer's message, when the guide cannot be shown.
    bool Carrega(const QByteArray &pdf, const QString &name);
    // The printer dialog, then every chosen page to the printer.
    void btnImprimirClick();
};

// Shows the guide modally; a file the viewer refuses is reported in a message box and no
// window opens. True when the guide was shown.
bool MostraGuia(const QByteArray &pdf, const QString &name, QWidget *owner);

// The tax attachment anexoId, named fileName (its extension decides): a PDF goes to the guide
// viewer; any other kind is written to a "view_tarvix_" temporary file (the previous ones are
// removed first) and opened by the desktop. Read through transaction.
void MostraAnexoGuia(int anexoId, const QString &fileName, TOrvIBTransaction *transaction, QWidget *owner);

} // namespace tarvix
