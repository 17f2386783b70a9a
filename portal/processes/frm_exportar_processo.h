#pragma once
// "Exportando Processo para Servidor Web" (TfrmExportarProcesso): the progress and outcome of
// one process send. It stays open after the send until the user closes it, then frees itself.

#include "forms/base/hint_forms.h"

class QLabel;
class QProgressBar;

namespace tarvix {

struct TOption;

class TfrmExportarProcesso : public TClsCustomDialog {
    Q_OBJECT
public:
    explicit TfrmExportarProcesso(QWidget *owner = nullptr);

    QLabel *Label1 = nullptr;
    QProgressBar *ProgressBarEnvio = nullptr;
    QLabel *imgOk = nullptr;
    QLabel *imgError = nullptr;
    QLabel *lblOk = nullptr;
    QLabel *lblError = nullptr;

    // Pictures and result labels hidden, "&Fechar" disabled, progress 0.
    void Reset();
    // Raises the bar to `percent` (never lowers it) and repaints.
    void SetProgress(int percent);
    void ShowOutcome(bool sent);

protected:
    void FormClose(TCloseAction &action) override;
};

// Sends one process on this thread with the window above, owned by `owner`. A refusal shows
// its "Erro na exportação web" message; so does a send that could not be built. Returns
// whether the portal took the process.
bool UploadProcessWithProgress(int processId, const TOption &option, QWidget *owner);

} // namespace tarvix
