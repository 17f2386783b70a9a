#pragma once
// "Exportação Arquivos/Impostos": writes every stored file and tax attachment of one client
// into a folder the user picks.

#include <functional>

#include <QString>

#include "forms/base/hint_forms.h"

class QLabel;

namespace tarvix {

class TCmTavinEdit;
class TOrvIBTransaction;

// The folder browser ("Selecione a pasta de exportação dos anexos"): an empty text when the
// user cancels. Tests put their own in place.
using TFolderChooser = std::function<QString(QWidget *parent, const QString &title)>;
TFolderChooser &ExportFolderChooser();

class TfrmExportarAnexos : public TClsCustomDialog {
    Q_OBJECT
public:
    explicit TfrmExportarAnexos(QWidget *owner = nullptr);

    TCmTavinEdit *edtApelido = nullptr;
    QLabel *lblNome = nullptr;
    TOrvIBTransaction *Transaction = nullptr;

    void btnOKClick();
    void btnCancelClick();

protected:
    void FormShow() override;
    void FormClose(TCloseAction &action) override;

private:
    // The ID of the client whose code is typed; 0 when no client has it.
    int ChosenClient() const;
};

} // namespace tarvix
