#pragma once
// The client listing: the selection dialog "Relação Cliente" (active and/or deactivated
// clients, by code or by name) and its report, in graphic and text layouts.

#include <QList>

#include "forms/report/cls_report_form.h"
#include "forms/report/cls_report_select.h"

class QRadioButton;

namespace tarvix {

class TCmButton;
class TCmCheckBox;
class TQRLabel;
class TZRDBText;

// The address line of a client: "ENDERECO, NUMERO COMPLEMENTO, BAIRRO-CIDADE-UF-CEP", of the
// PST_ fields when `prefix` is "PST_".
QString ClientAddressLine(TDataSet *dataSet, const QString &prefix);
// Whether the client has a postal address (any of the six PST_ fields other than PST_CEP).
bool HasPostalAddress(TDataSet *dataSet);
// The listing's text blocks: "O MESMO" for a client without a postal address.
QString ClientPostalText(TDataSet *dataSet);
QString ClientRespText(TDataSet *dataSet);
QString ClientInternetText(TDataSet *dataSet);
QString ClientTelefoneText(TDataSet *dataSet);

class TfrmSelCliente : public TClsReportSelect {
    Q_OBJECT
public:
    explicit TfrmSelCliente(QWidget *owner = nullptr);

    TCmCheckBox *chbAtivos = nullptr;
    TCmCheckBox *chbDesativados = nullptr;
    QRadioButton *rbCodigo = nullptr;
    QRadioButton *rbNome = nullptr;
    TCmButton *btnImprimirEtiqueta = nullptr;

    void chbAtivosClick();
    // The listing's select for the current choices.
    QString QueryText() const;
    void btnImprimirEtiquetaClick();

protected:
    void FormCreate() override;
    void OpenMasterDataSet(TClsReportForm *reportForm) override;
};

class TfrmRptCliente : public TClsReportForm {
    Q_OBJECT
    // Its selection dialog offers "Texto ( Matricial )" (see TClsReportSelect).
    Q_CLASSINFO("TarvixTextLayout", "true")
public:
    explicit TfrmRptCliente(QWidget *owner = nullptr);
    void PrepareReport() override;

    TQRLabel *lblListagem = nullptr;
    TQRLabel *qlblEnderecoCliente = nullptr, *qlblEnderecoPostal = nullptr, *qlblResp = nullptr,
             *qlblInternet = nullptr, *qlblTelefone = nullptr;

protected:
    void FormCreate() override;

private:
    TfrmSelCliente *Selection() const;
    void BuildGraphic();
    void BuildText();
    QList<TZRDBText *> textFields_;
};

} // namespace tarvix
