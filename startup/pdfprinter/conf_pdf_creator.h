#pragma once
// "Instalar / Atualizar Pelorin": shows the installed version of the program that the PDF
// printer runs after saving beside the version the system requires, and installs or updates
// it through "Pelorin.exe" of the program folder.

#include "forms/base/hint_forms.h"

class QLabel;

namespace tarvix {

class TfrmConfPDFCreator : public TClsCustomDialog {
    Q_OBJECT
public:
    explicit TfrmConfPDFCreator(QWidget *owner = nullptr);

    QLabel *lblVersaoInstalada = nullptr;
    QLabel *lblVersaoDisponivel = nullptr;
    QLabel *StaticText1 = nullptr;
    TCmButton *CmButton1 = nullptr;

    void CmButton1Click();

protected:
    void FormShow() override;
};

} // namespace tarvix
