#pragma once
// Address labels of clients for label sheets of 3 columns by 10 rows (Letter paper): the
// selection dialog "Relação de Etiquetas " (first position, copies per label) and its report.

#include <QList>
#include <QString>

#include "forms/report/cls_report_form.h"
#include "forms/report/cls_report_select.h"

class QSpinBox;

namespace tarvix {

class TOrvMemoryData;
class TQRLabel;

struct TEtiquetaCliente {
    QString NOME, ENDERECO, NUMERO, COMPLEMENTO, BAIRRO, CIDADE, UF, CEP, RESPONSAVEL, IDENTIFICACAO;
};

// The label of the current client of a CLIENTE data set: the postal address when it has one,
// else the main address.
TEtiquetaCliente EtiquetaDoCliente(TDataSet *clientes);

class TfrmSelEtiquetaFatura : public TClsReportSelect {
    Q_OBJECT
public:
    explicit TfrmSelEtiquetaFatura(QWidget *owner = nullptr);

    QSpinBox *EdtColuna = nullptr;
    QSpinBox *EdtLinha = nullptr;
    QSpinBox *edtCopia = nullptr;
    TOrvMemoryData *CLIENTE = nullptr;

    void Clear();
    void Append(const TEtiquetaCliente &label);

protected:
    void FormCreate() override;
    void OpenMasterDataSet(TClsReportForm *reportForm) override;
};

class TfrmRptEtiquetaFatura : public TClsReportForm {
    Q_OBJECT
public:
    explicit TfrmRptEtiquetaFatura(QWidget *owner = nullptr);
    void PrepareReport() override;

    TOrvMemoryData *ETIQUETA = nullptr;
    TQRLabel *QRLabel1 = nullptr;   // "A/C Sr.(a)"
    TQRLabel *lblEndereco = nullptr;
    TQRLabel *lblCidade = nullptr;

protected:
    void FormCreate() override;

private:
    TfrmSelEtiquetaFatura *Selection() const;
};

// Shows the label dialog modally over the labels given.
void ShowLabelDialog(const QList<TEtiquetaCliente> &labels, QWidget *owner);

} // namespace tarvix
