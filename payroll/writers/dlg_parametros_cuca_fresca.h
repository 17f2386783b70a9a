#pragma once
// The Cuca Fresca export's dialog: the payroll system's import folder, where the file goes.
// It stays open until the folder exists, and keeps the folder for the next export.

#include "forms/base/hint_forms.h"

namespace tarvix {

class TCmTavinEdit;

class TfrmExportacaoApontamentoCucaFresca : public TClsCustomDialog {
    Q_OBJECT
public:
    explicit TfrmExportacaoApontamentoCucaFresca(QWidget *owner = nullptr);

    TCmTavinEdit *edtPastaCuca = nullptr;

    void CarregarParametros();
    void GravarParametros();
    void btnOKClick();

protected:
    void FormShow() override;
    void FormClose(TCloseAction &action) override;

private:
    bool respondido_ = false; // "Continuar" stored the answer, or the user went on without it
};

} // namespace tarvix
