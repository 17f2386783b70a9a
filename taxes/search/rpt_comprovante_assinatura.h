#pragma once
// "Comprovante de Assinatura de e-Protocolo": the receipt of a signed e-Protocol on A4, with
// the client, the signature block, the office and one line per tax the protocol contains.

#include <QList>
#include <QObject>
#include <QString>

#include "taxes/search/protocol_search.h"

namespace tarvix {

class FbTransaction;
class TOrvMemoryData;
class TQuickRep;

struct TComprovanteAssinatura {
    TProtocoloPesquisa Protocolo;
    QList<TImpostoProtocolo> Impostos;
    QString Escritorio;          // DADOS_EMPRESA.RAZAO_SOCIAL
    QString EnderecoEscritorio;  // street, number, district, city/UF
    QString FoneEscritorio;      // " Fone: (DDD)telefone", empty when the office has no telephone
};

// The office's data and the protocol's taxes read on `transaction`.
TComprovanteAssinatura DadosComprovante(FbTransaction &transaction, const TProtocoloPesquisa &protocolo);
// " Fone: (19)32345678" from the office's area code and telephone; empty when both are blank.
QString FoneEscritorio(const QString &ddd, const QString &telefone);
// "Rua X, 10 - Centro - Cidade/UF" from the parts present.
QString EnderecoEscritorio(const QString &endereco, const QString &numero, const QString &bairro,
                           const QString &cidade, const QString &uf);

class TrptComprovanteAssinatura : public QObject {
    Q_OBJECT
public:
    explicit TrptComprovanteAssinatura(const TComprovanteAssinatura &dados, QObject *owner = nullptr);
    TQuickRep *QuickRep = nullptr;
    TOrvMemoryData *CONTEM = nullptr;
};

// Previews the receipt of a signed protocol on screen.
void ImprimeComprovanteAssinatura(const TComprovanteAssinatura &dados, QWidget *owner);

} // namespace tarvix
