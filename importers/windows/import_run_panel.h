#pragma once
// The progress bar and "Cancelar" button both import dialogs show while a run lasts; it is the
// importer family's monitor for that time (progress and the user's cancel). The run is
// synchronous: the window paints, takes the cancel click and fires its timers when the panel
// processes its events, which it does at most every 50 ms (a step of a run is far shorter, and
// processing events at every client slowed the runs many times over).

#include <functional>

#include <QElapsedTimer>
#include <QString>

#include <QWidget>

#include "importers/core/family/importer_family.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace tarvix {

class TDataSet;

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
    void EmAndamento() override;
    static constexpr int kEventIntervalMs = 50;

    std::function<void(const QString &, const QString &)> OnClienteImportado;
    std::function<void()> OnClientesDescartados;
    // Tests: called at every progress step, before the cancel is looked at.
    std::function<void(int posicao, int maximo)> OnProgresso;
    // The list the run fills as it imports (the imported clients): its grid takes the rows
    // added when events are processed, not one reset for each row.
    void SetListaDaImportacao(TDataSet *lista) { lista_ = lista; }

    QProgressBar *pbProgresso = nullptr;
    QLabel *lblProgresso = nullptr;
    QPushButton *btnCancelar = nullptr;

private:
    bool running_ = false;
    bool cancelled_ = false;
    // the last progress step, shown when events are next processed
    int posicao_ = 0, maximo_ = 0;
    QString texto_;
    bool progressoNovo_ = false;
    QElapsedTimer events_; // since events were last processed
    TDataSet *lista_ = nullptr;
};

} // namespace tarvix
