/*
 * Puts the notice on screen in the constructor and takes it down in the destructor, so it is
 * visible for the scope of the object.
 */
#include "importers/windows/import_progress_window.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace tarvix {

TJanelaImportacaoClientes::TJanelaImportacaoClientes(QWidget *owner)
{
    janela_ = new QWidget(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    janela_->setObjectName(QStringLiteral("frmImportandoClientes"));
    janela_->setWindowTitle(Titulo());
    janela_->setFixedSize(200, 60);
    if (QScreen *screen = owner ? owner->screen() : QGuiApplication::primaryScreen()) {
        QRect area = janela_->geometry();
        area.moveCenter(screen->availableGeometry().center());
        janela_->move(area.topLeft());
    }
    janela_->show();
    // Paints at once, without waiting for an event loop the import may not return to.
    janela_->repaint();
}

TJanelaImportacaoClientes::~TJanelaImportacaoClientes()
{
    // The QPointer is null if the owner destroyed the window first.
    if (janela_) {
        janela_->hide();
        delete janela_.data();
    }
}

} // namespace tarvix
