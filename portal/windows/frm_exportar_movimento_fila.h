#pragma once
// "Exportar Movimento" (TfrmExportarMovimentoFila): sends e-Protocols with their month's
// movement through the upload queue and follows each one. Month mode lists the protocols of the
// working month to check and send; hand-over mode (EnqueueMovementUpload) queues the protocols
// another window hands it. Closing is refused while any upload of the queue is pending.

#include <QPointer>

#include <memory>

#include "forms/base/hint_forms.h"
#include "registry/upload/upload_rows_area.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QTreeWidget;

namespace tarvix {

class TOrvDateEdit;

class TUploadGridHeader;
class TUploadRowView;

class TfrmExportarMovimentoFila : public TClsCustomDialog {
    Q_OBJECT
public:
    explicit TfrmExportarMovimentoFila(QWidget *owner = nullptr);
    ~TfrmExportarMovimentoFila() override;

    TOrvDateEdit *edtDataRef = nullptr;
    QLabel *lblMes = nullptr;
    QTreeWidget *ListEmpresas = nullptr;
    QCheckBox *chbMarcarDesmarcar = nullptr;
    QPlainTextEdit *memAviso = nullptr;
    QCheckBox *chbCiente = nullptr;
    TCmButton *btnExportar = nullptr;
    QWidget *pnlSelecao = nullptr;
    TUploadGridHeader *hdrUpload = nullptr;  // the progress grid's header
    TUploadRowsArea *scroll = nullptr;           // its rows

    // Hand-over mode: one protocol queued at once.
    void EnqueueMovementUpload(int year, int month, bool notify, const QString &nome, const QString &codigo,
                               int clienteId, int protocoloId);
    // Month mode.
    void SetReferenceDate(const QDate &date);
    void LoadList();
    void Exportar();
    void CancelarEnvios();
    void LimparCompletados();
    void ExportarFalhas();
    QList<TUploadRowView *> Rows() const { return rows_; }

protected:
    void DoShow() override;
    bool CloseQuery() override;

private:
    struct TRowKey {
        int year, month, protocol;
    };
    void AddUpload(int year, int month, int protocolId, const QString &codigo, const QString &nome, int clienteId,
                   const QString &referencia);
    void ItemChanged();
    void ShowProgress();

    bool handOver_ = false;
    bool notify_ = false;
    int rememberedClient_ = 0;
    QList<TUploadRowView *> rows_;
    QList<TRowKey> keys_;
    std::shared_ptr<QPointer<TfrmExportarMovimentoFila>> alive_;
};

} // namespace tarvix
