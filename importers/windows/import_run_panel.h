#pragma once
// The progress bar and "Cancelar" button both import dialogs show while a run lasts; it is the
// importer family's monitor for that time (progress and the user's cancel).

#include <functional>

#include <QWidget>

#include "importers/core/family/importer_family.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace tarvix {

class TImportRunPanel : public QWidget, public TImportacaoMonitor {
    Q_OBJECT
public:
    explicit TImportRunPanel(QWidget *parent = nullptr);
    ~TImportRunPanel() override;

    // Runs `work` with this panel as the family's monitor; the panel shows while it runs.
    void Run(const std::function<void()> &work);
    bool Running() const { return running_; }

    void Progresso(int posicao, int maximo, const QString &texto) override;
    bool Cancelado() override { return cancelled_; }
    void ClienteImportado(const QString &codigo, const QString &nome) override;
    void ClientesDescartados() override;

    std::function<void(const QString &, const QString &)> OnClienteImportado;
    std::function<void()> OnClientesDescartados;
    // Tests: called at every progress step, before the cancel is looked at.
    std::function<void(int posicao, int maximo)> OnProgresso;

    QProgressBar *pbProgresso = nullptr;
    QLabel *lblProgresso = nullptr;
    QPushButton *btnCancelar = nullptr;

private:
    bool running_ = false;
    bool cancelled_ = false;
};

} // namespace tarvix
