#pragma once
// The small window a client import shows while it runs: a plain window of 200 by 60 without
// border icons, centred on the screen, captioned "Importando Cadastro de Clientes", shown
// without waiting and gone when the run ends, also after a failure.
//
//     {
//         TJanelaImportacaoClientes janela(this);   // shown
//         importer->ImportaClientes();
//     }                                             // hidden and freed

#include <QPointer>
#include <QString>

class QWidget;

namespace tarvix {

class TJanelaImportacaoClientes {
public:
    explicit TJanelaImportacaoClientes(QWidget *owner);
    ~TJanelaImportacaoClientes();
    TJanelaImportacaoClientes(const TJanelaImportacaoClientes &) = delete;
    TJanelaImportacaoClientes &operator=(const TJanelaImportacaoClientes &) = delete;

    static QString Titulo() { return QStringLiteral("Importando Cadastro de Clientes"); }
    QWidget *Janela() const { return janela_; }

private:
    QPointer<QWidget> janela_;
};

} // namespace tarvix
