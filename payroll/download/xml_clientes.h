#pragma once
// The month's payroll values as the portal sends them: one TXMLCliente per client-month, each
// with its values (TXMLApontamento), read from the reply document and stored in MOV_FOL_CLIENTE
// and MOV_FOL.
//
// Reading: the root (any name) holds the client-months (any name); their child elements carry
// the fields by exact name, and the child "apontamentos" holds the values, each with its fields.
// Other names are ignored; an empty element gives an empty value. An error (a malformed
// document, an invalid date) ends the reading there: the client-months completed before it are
// kept, the one being read is dropped whole.

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QTime>

#include <vector>

namespace tarvix {

class TOrvIBTransaction;

struct TXMLApontamento {
    int ID = 0;
    QString LOCAL;
    int FUNCIONARIOID = 0;
    int EVENTO_FOLHAID = 0;
    int TARVIX_USUARIOID = 0;
    QString VALOR;

    void SetCampo(const QString &nome, const QString &texto);
};

struct TXMLCliente {
    int ID = 0;
    int CLIENTEID = 0;
    QDate COMPETENCIA;
    QString OBSERVACAO;
    int ENVIO_POR_ID = 0;
    QDate ENVIO_DATA;
    QTime ENVIO_HORA;
    QString ENVIO_IP;
    QString REABERTO;
    QDate REABERTO_EM;
    std::vector<TXMLApontamento> Apontamentos;

    // Raises on a date or time that does not exist.
    void SetCampo(const QString &nome, const QString &texto);
};

// What storing a document did.
struct TResultadoGravacao {
    int Gravados = 0;          // client-months stored
    int Adiados = 0;           // reopened client-months left for later
    int ValoresGravados = 0;
    int ValoresDescartados = 0; // values of employees not in FUNCIONARIO
};

class TXMLClientes {
public:
    // Reads the document; false when an error ended the reading (see ErroLeitura).
    bool CarregarXML(const QByteArray &xml);
    QString ErroLeitura() const { return erro_; }

    int Count() const { return int(itens_.size()); }
    // The client-month at an index, or null out of range.
    const TXMLCliente *Item(int index) const;
    void Add(TXMLCliente cliente) { itens_.push_back(std::move(cliente)); }

    // Stores every client-month in document order in `transaction` (whose owner commits):
    // a month reopened on the portal is left alone for the day of the reopening and the next;
    // otherwise the month's rows are replaced and each value whose employee exists is stored.
    TResultadoGravacao Gravar(TOrvIBTransaction *transaction) const;

private:
    std::vector<TXMLCliente> itens_;
    QString erro_;
};

// The portal's field texts: integers in decimal (0 when not a number), dates "yyyy-mm-dd" and
// times "hh:mm:ss" by position (empty: none; one that does not exist raises).
int InteiroDoPortal(const QString &texto);
QDate DataDoPortal(const QString &texto);
QTime HoraDoPortal(const QString &texto);

} // namespace tarvix
