#pragma once
// "Conferência de Impostos": every configured, entered and cancelled tax of a month with its
// e-Protocol situation, browsable with filters by situation and printable as listed.

#include <QColor>
#include <QDate>
#include <QIcon>

#include "taxes/reports/tax_report_select.h"

namespace tarvix {

class TCmCheckBox;
class TCmDBGrid;
class TOrvMemoryData;

// One row of the check as the database gives it, and what the window shows of it.
struct TLinhaConferencia {
    int ClienteImpostoID = 0, ImpostoDisponivelID = 0, ImpostoCanceladoID = 0;
    QString Codigo, Nome, CnpjCpf, Titulo, Autorizado, Origem, PrimeiroNome, UltimoNome, Assinado, Obs;
    QString CodRecNovo, CodigoReceita;
    int ImpostoID = 0, ProtocoloID = 0, TipoPessoa = 0;
    double Valor = 0, ValorTotal = 0;
    QDate Vencimento, Emissao, AssinaturaData;

    bool Documento() const { return ClienteImpostoID <= 0 && ImpostoDisponivelID <= 0 && ImpostoCanceladoID <= 0; }
    QString Responsavel() const;
    double ValorMostrado() const;
    QString Configurado() const;
    QString CodigoReceitaMostrado() const;
    QString Lancado() const;
    QString OrigemMostrada() const;
    QString Protocolo() const;
    // 0 pending or none, 1 signed, 2 not signed, 3 cancelled.
    int Status() const;
};

// The background of the picture and "Situação" cells of a row by its status: signed light
// green, not signed the tooltip colour, cancelled red, none the window colour.
QColor ConferenciaStatusColor(int status);
// The picture of a status (none for 0).
QIcon ConferenciaStatusIcon(int status);

class TfrmSelImpostoRastreadorNovo : public TTaxReportSelect {
    Q_OBJECT
public:
    explicit TfrmSelImpostoRastreadorNovo(QWidget *owner = nullptr);

    TCmCheckBox *chkAssinado = nullptr;
    TCmCheckBox *chkNaoAssinado = nullptr;
    TCmCheckBox *chkCancelado = nullptr;
    TCmCheckBox *chkSelvaro = nullptr;
    TCmCheckBox *chbImpostosDesativado = nullptr;
    TCmDBGrid *Grid = nullptr;
    TOrvMemoryData *IMPOSTO = nullptr;

    // Reads the month (and client) again.
    void Recarrega();
    // Applies the situation boxes.
    void AplicaFiltro();

protected:
    void FormCreate() override;
    void FormShow() override;

private:
    bool accepts();
    bool showing_ = false;
};

class TfrmRptRastreadorImpostosNovo : public TClsReportForm {
    Q_OBJECT
public:
    explicit TfrmRptRastreadorImpostosNovo(QWidget *owner = nullptr);
    TQRLabel *lblMes = nullptr;
    void PrepareReport() override;

protected:
    void FormCreate() override;
};

} // namespace tarvix
