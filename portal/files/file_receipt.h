#pragma once
// "Comprovante de Visualização de Arquivo": the printed proof that a client's portal user viewed
// a file (who, when, from which address), with its selection dialog.

#include <QString>

#include "forms/report/cls_report_form.h"
#include "forms/report/cls_report_select.h"

namespace tarvix {

class TOrvIBTransaction;
class TOrvMemoryData;
class TQRDBText;
class TQRLabel;

// The receipt's texts as printed.
struct TViewReceipt {
    bool Found = false;
    QString Nome, Documento, Endereco;
    QString Descricao, NomeArquivo, Publicacao, Expiracao, Tamanho, UltimaNotificacao;
    QString Data, Hora, Usuario, Ip, Arquivo;
};

TViewReceipt LoadViewReceipt(TOrvIBTransaction *transaction, int arquivoId);
// The receipt's expiry text: "-" shorter than a date, "Nunca expira", or "dd/mm/yyyy".
QString ReceiptExpiryText(const QString &expira);

class TfrmSelComprovanteVisualizacaoArquivo : public TClsReportSelect {
    Q_OBJECT
public:
    explicit TfrmSelComprovanteVisualizacaoArquivo(QWidget *owner = nullptr);
    int ArquivoId = 0;
    TOrvIBTransaction *FileTransaction = nullptr;

protected:
    void FormCreate() override;
};

class TfrmRptComprovanteVisualizacaoArquivo : public TClsReportForm {
    Q_OBJECT
public:
    explicit TfrmRptComprovanteVisualizacaoArquivo(QWidget *owner = nullptr);
    TOrvMemoryData *DADOS = nullptr;
    void PrepareReport() override;

protected:
    void FormCreate() override;

private:
    TQRLabel *ipLabel_ = nullptr;
    TQRDBText *ipValue_ = nullptr;
};

void ShowViewReceipt(QWidget *owner, TOrvIBTransaction *transaction, int arquivoId);

} // namespace tarvix
