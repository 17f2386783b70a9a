#pragma once
// "Central Upload" (TfrmUploadCenter): the office's one upload queue and its window. The main
// data module creates it through the factory the portal library installs and keeps it as long
// as it lives; closing the window only hides it, the queue goes on. Every window queues through
// IUploadQueue, which this class implements over TUploadCenterCore.

#include <QMargins>
#include <QWidget>

#include <memory>

#include "portal/queue/upload_center_core.h"

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QTableWidget;

namespace tarvix {

class TfrmUploadCenter : public QWidget, public IUploadQueue {
    Q_OBJECT
public:
    explicit TfrmUploadCenter(TUploadCenterCore::TSettingsLoader loader, std::shared_ptr<TUploadClock> clock = {},
                              TUploadCenterCore::TSenderFactory senders = &SenderFor, QWidget *parent = nullptr);
    ~TfrmUploadCenter() override;

    TUploadCenterCore &Core() { return *core_; }

    // IUploadQueue
    int AdicionaCadastro(bool somenteAlterados) override { return core_->AdicionaCadastro(somenteAlterados); }
    int AdicionaProtocolo(const QString &referencia, const QString &codigoEmpresa, int protocoloId, int clienteId,
                          const QString &nomeEmpresa) override
    {
        return core_->AdicionaProtocolo(referencia, codigoEmpresa, protocoloId, clienteId, nomeEmpresa);
    }
    int AdicionaProtocolos(const QList<TUploadProtocolo> &protocolos) override
    {
        return core_->AdicionaProtocolos(protocolos);
    }
    int AdicionaArquivo(const QString &empresa, const QString &descricao, int loteId, int anexoId,
                        int arquivoId) override
    {
        return core_->AdicionaArquivo(empresa, descricao, loteId, anexoId, arquivoId);
    }
    int AdicionaFuncionarios(const QString &codigoEmpresa, const QString &nomeEmpresa, int clienteId) override
    {
        return core_->AdicionaFuncionarios(codigoEmpresa, nomeEmpresa, clienteId);
    }
    int AdicionaArquivos(const QString &descricao, int arquivoEmpId, const QString &clientes, int anexoId) override
    {
        return core_->AdicionaArquivos(descricao, arquivoEmpId, clientes, anexoId);
    }
    TUpload *UploadItem(int index) override { return core_->UploadItem(index); }
    void CancelaPendentes() override { core_->CancelaPendentes(); }
    bool HaPendentes() override { return core_->HaPendentes(); }
    bool HaFalhas() override { return core_->HaFalhas(); }
    bool HaCadastroConcluido() override { return core_->HaCadastroConcluido(); }
    void RecarregaOpcoes() override { core_->RecarregaOpcoes(); }
    void MostraJanela() override;

    // The grid: one row per item shown (a batch of thousands gets its rows a slice at a time, and
    // only while the window shows: a closed window makes them when it is shown).
    QTableWidget *Grid() const { return grid_; }
    // The percentage the progress column draws on a row.
    int RowPercent(int row) const;
    QString StatusLine() const;
    // The menu's operations.
    QAction *actCancelar = nullptr;
    QAction *actLimpar = nullptr;
    QAction *actReenviar = nullptr;
    QAction *actReiniciar = nullptr;
    void LimpaCompletados();

protected:
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    // Esc hides the window, as "Esconder" does.
    void keyPressEvent(QKeyEvent *event) override;

private:
    // The least height the window keeps below the main window.
    static constexpr int kMinimoAltura = 240;
    // Right edge, below the main window, down to the task bar.
    void Posiciona();
    void RowsQueued(int first, int count);
    void AddPendingRows();
    void QueueRowsSlice();
    void FillRow(int row, int index);
    void PaintRow(int index);
    void PaintCells(int row, const TUpload &item);
    int RowOf(int index) const;

    // Items from nextRow_ to rowsWanted_ - 1 are queued and have no row yet.
    int nextRow_ = 0;
    int rowsWanted_ = 0;
    bool sliceQueued_ = false;
    // The frame margins the window was last placed with.
    QMargins placedMargins_;

    std::unique_ptr<TUploadCenterCore> core_;
    QTableWidget *grid_ = nullptr;
    QLabel *lblStatus_ = nullptr;
    QPushButton *btnOpcoes_ = nullptr;
    QPushButton *btnEsconder_ = nullptr;
    QMenu *menu_ = nullptr;
};

} // namespace tarvix
