/*
 * Keeps the window responsive while an import runs on the same thread. Run makes the panel the
 * monitor and calls the work, whose progress calls end in EmAndamento, where painting and pending
 * events get their turn. A cancel click only sets a flag there, so the import stops when it next
 * asks Cancelado.
 */
#include "importers/windows/import_run_panel.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "framework/app/guarded_slots.h"
#include "platform/data/dataset.h"

namespace tarvix {

TImportRunPanel::TImportRunPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pnlProgresso"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    lblProgresso = new QLabel(this);
    pbProgresso = new QProgressBar(this);
    pbProgresso->setObjectName(QStringLiteral("pbProgresso"));
    btnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    layout->addWidget(lblProgresso);
    layout->addWidget(pbProgresso, 1);
    layout->addWidget(btnCancelar);
    ConnectGuarded(btnCancelar, &QPushButton::clicked, this, [this] { cancelled_ = true; });
    hide();
}

TImportRunPanel::~TImportRunPanel()
{
    // Another monitor may be installed by now, and that one must stay.
    if (ImportacaoMonitor() == this)
        SetImportacaoMonitor(nullptr);
}

void TImportRunPanel::Run(const std::function<void()> &work)
{
    running_ = true;
    cancelled_ = false;
    progressoNovo_ = false;
    // An invalid timer lets the first EmAndamento through without waiting for the interval.
    events_.invalidate();
    // The range 0 to 0 shows a busy bar until the first step brings a maximum.
    pbProgresso->setRange(0, 0);
    lblProgresso->clear();
    show();
    TImportacaoMonitor *previous = ImportacaoMonitor();
    SetImportacaoMonitor(this);
    const TControlsHold hold(lista_);
    const auto done = [&] {
        SetImportacaoMonitor(previous);
        running_ = false;
        hide();
    };
    try {
        work();
    } catch (...) {
        done();
        throw;
    }
    done();
}

void TImportRunPanel::Progresso(int posicao, int maximo, const QString &texto)
{
    // Each step is kept even when EmAndamento returns early, so the next repaint shows the newest
    // one.
    posicao_ = posicao;
    maximo_ = maximo;
    texto_ = texto;
    progressoNovo_ = true;
    if (OnProgresso)
        OnProgresso(posicao, maximo);
    EmAndamento();
}

void TImportRunPanel::EmAndamento()
{
    if (events_.isValid() && events_.elapsed() < kEventIntervalMs)
        return;
    if (progressoNovo_) {
        progressoNovo_ = false;
        // A maximum of 0 would bring back the busy bar. With position 3 and maximum 0, the range
        // becomes 0 to 1 and the value 1.
        pbProgresso->setRange(0, qMax(maximo_, 1));
        pbProgresso->setValue(qMin(posicao_, qMax(maximo_, 1)));
        lblProgresso->setText(texto_);
    }
    if (lista_ && lista_->ControlsDisabled()) {
        // the rows imported since the last look, shown at once
        lista_->EnableControls();
        lista_->DisableControls();
    }
    QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
    // Restarted after the events, so time spent in their handlers does not count towards the
    // interval.
    events_.start();
}

void TImportRunPanel::ClienteImportado(const QString &codigo, const QString &nome)
{
    if (OnClienteImportado)
        OnClienteImportado(codigo, nome);
}

void TImportRunPanel::ClientesDescartados()
{
    if (OnClientesDescartados)
        OnClientesDescartados();
}

} // namespace tarvix
