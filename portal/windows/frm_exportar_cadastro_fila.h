#pragma once
// "Exportar Cadastro" (TfrmExportarCadastroFila): queues the register upload and follows it.
// One register upload at a time per window; closing is refused while it is pending.

#include <QPointer>

#include <memory>

#include "forms/base/hint_forms.h"

class QCheckBox;
class QFrame;
class QPlainTextEdit;
class QVBoxLayout;

namespace tarvix {

class TUploadGridHeader;
class TUploadRowView;

class TfrmExportarCadastroFila : public TClsCustomDialog {
    Q_OBJECT
public:
    explicit TfrmExportarCadastroFila(QWidget *owner = nullptr);
    ~TfrmExportarCadastroFila() override;

    QCheckBox *chbOtimizar = nullptr;
    QPlainTextEdit *memAviso = nullptr;
    TCmButton *btnExportar = nullptr;
    TUploadGridHeader *hdrUpload = nullptr;  // "Código", "Razão Social / Nome", "Ref.:", "Progresso Upload"
    QFrame *grdUpload = nullptr;             // the rows under it
    TUploadRowView *Row() const { return row_; }

    // "&Exportar web".
    void Exportar();
    // "Cancelar envio": every queued upload of the queue.
    void CancelarEnvio();
    bool Pending() const;

protected:
    bool CloseQuery() override;

private:
    void ItemChanged();

    QVBoxLayout *rows_ = nullptr;
    TUploadRowView *row_ = nullptr;
    // Every callback this window hands to an item checks it is still alive.
    std::shared_ptr<QPointer<TfrmExportarCadastroFila>> alive_;
};

} // namespace tarvix
