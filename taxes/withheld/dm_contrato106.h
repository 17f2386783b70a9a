#pragma once
// The withheld-tax import's data: the sums of IRRF and of PCC (PIS + COFINS + CSLL) of a city's
// service-invoice file per client CNPJ root, kind and assessment period, and their writing as
// authorised imported taxes (IMPOSTO_DISPONIVEL, origin "I") with every invoice number recorded
// in CUSTOM_RETENCAO, so that a later file never brings the same invoice in twice.

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include "platform/core/currency.h"

namespace tarvix {

class TOrvIBDatabase;
struct TNFSeData;

struct TRetencaoSoma {
    int ID = 0;                    // 1, 2, 3... within one load
    QString TIPO_DARF;             // "IRRF" or "PCC"
    QString DOC;                   // the CNPJ root (8 digits)
    QString DOCUMENTO;             // the CNPJ of the row's first invoice (head offices first)
    QString RAZAOSOCIAL;
    int CLIENTEID = 0;             // 0: no client released for import
    QDate PERIODO_APURACAO;        // last day of the issue month (IRRF) or of the VENC month (PCC)
    QDate FATO_GERADOR;            // last day of the issue month
    QDate VENCIMENTO;              // day 20 of the next month, moved back in São Paulo
    Currency VALOR;
    QStringList Notas;             // every invoice number of the row, in file order
    int IMPOSTO_DISPONIVELID = 0;  // > 0: its invoices were imported before

    // The invoice numbers joined by "/", cut to 100 characters as the list shows them.
    QString REFERENCIA_NFSE() const { return Notas.join(QLatin1Char('/')).left(100); }
    // The list's remark.
    QString Observacao() const;
    // A row may be ticked: a client, not imported before and at least 10.00.
    bool PodeMarcar() const;
};

class TdmContrato106 {
public:
    explicit TdmContrato106(TOrvIBDatabase *database);

    // Reads the file and fills DATA. A file that cannot be read raises a Portuguese error (with
    // the line number for a bad line) and leaves DATA empty.
    void CarregaArquivo(const QString &fileName);
    // The sums of counted invoices; the database tells the clients and earlier imports.
    void CarregaNotas(const QList<TNFSeData> &notas);

    // Writes the rows of these IDs that may be ticked, in one transaction, and marks them
    // imported. Raises (nothing written) when the IRRF (1708) or PCC (5952) taxes are missing
    // from the catalogue or the database refuses a statement. Returns how many were written.
    int Importa(const QList<int> &ids, int usuarioId);

    QList<TRetencaoSoma> DATA;

private:
    TOrvIBDatabase *database_;
};

} // namespace tarvix
