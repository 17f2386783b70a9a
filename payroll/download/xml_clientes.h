#pragma once
// The month's payroll values as the portal sends them: one TXMLCliente per client-month, each
// with its values (TXMLApontamento), read from the reply document and stored in MOV_FOL_CLIENTE
// and MOV_FOL.
//
// Reading: the root (any name) holds the client-months (any name); their child elements carry
// the fields by exact name, and the child "apontamentos" holds the values, each with its fields.
// Other names are ignored; an empty element gives an empty value. An error (a malformed
// document, an invalid date) ends the reading there: the client-months completed before it are
// kept, the one being read is dropped whole. An identifier that is no integer is noted on its
// item, which storing then refuses.
//
// A text is taken as typing takes it: characters that cannot be typed are left out (and said), one
// the database cannot store refuses its item. Storing takes only what the office asked for: the
// client-months of the clients and the month of the request, the values of that client's own
// employees and of events the office has, each value in the form of its event's kind. Everything
// else is refused by name and the rest stored.

#include <QByteArray>
#include <QDate>
#include <QSet>
#include <QStringList>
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
    // The identifier fields whose text was no integer, as "NOME \"texto\"".
    QStringList Invalidos;
    // The texts taken without characters that cannot be typed, "rótulo: gravado sem ...".
    QStringList Alterados;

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
    QStringList Invalidos;
    QStringList Alterados;

    // Raises on a date or time that does not exist.
    void SetCampo(const QString &nome, const QString &texto);
};

// What the office asked the portal for: the month and the clients whose month it wants.
struct TPedidoApontamento {
    QDate Competencia;
    QSet<int> Clientes;
};

// What storing a document did.
struct TResultadoGravacao {
    int Gravados = 0;          // client-months stored
    int Adiados = 0;           // reopened client-months left for later
    int ValoresGravados = 0;
    int ValoresDescartados = 0; // values refused (each named in Recusados)
    int ClientesRecusados = 0;  // client-months refused whole
    // What was refused and why, one Portuguese line each, for the log.
    QStringList Recusados;
    // What was stored without the characters of the reply that cannot be typed, one line each.
    QStringList Alterados;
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

    // Stores every client-month the request named, in document order, in `transaction` (whose
    // owner commits): a month reopened on the portal is left alone for the day of the reopening
    // and the next; otherwise the month's rows are replaced and each value that passes the rule
    // above is stored.
    TResultadoGravacao Gravar(TOrvIBTransaction *transaction, const TPedidoApontamento &pedido) const;

private:
    std::vector<TXMLCliente> itens_;
    QString erro_;
};

// The portal's field texts: integers in decimal (0 when not a number), dates "yyyy-mm-dd" and
// times "hh:mm:ss" by position (empty: none; one that does not exist raises).
int InteiroDoPortal(const QString &texto);
// Whether VALOR has the form of its event's kind (EVENTO_FOLHA.TIPO_PARAMETRO) and fits its
// column: 1 amount, 3 quantity, 4 percentage: digits grouped by "." or "," whose digits the
// writers read as a 32-bit number; 2 hours "h:mm"; 5 dates "yyyymmdd" joined by ";". An empty
// value is none and fits every kind. The reason of a refusal, or empty.
QString MotivoValorRecusado(int tipoParametro, const QString &valor);
QDate DataDoPortal(const QString &texto);
QTime HoraDoPortal(const QString &texto);

} // namespace tarvix
