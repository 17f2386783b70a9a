/*
 * Reads the portal's XML into client-months with their values and stores them in MOV_FOL_CLIENTE
 * and MOV_FOL. CarregarXML walks the document and passes each field to a SetCampo, which converts
 * it and notes bad identifiers in Invalidos and altered texts in Alterados. Gravar, called
 * afterwards, checks each item against the request and the database and either replaces the stored
 * month or names the refusal in its result. It commits nothing: the transaction is the caller's,
 * and an exception leaves the rollback to the caller.
 */
#include "payroll/download/xml_clientes.h"

#include <QHash>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <initializer_list>
#include <memory>
#include <utility>

#include "framework/data/cm_ibsql.h"
#include "framework/system/worker_threads.h"
#include "platform/core/exceptions.h"
#include "platform/core/outside_text.h"

namespace tarvix {

// Lenient reading: " 12 " gives 12, while an empty text, "abc" or a number too large for an int
// gives 0. A caller that must tell a bad text from a zero needs identificador.
int InteiroDoPortal(const QString &texto)
{
    bool ok = false;
    const int value = texto.trimmed().toInt(&ok);
    return ok ? value : 0;
}

// Reads by position, year at 0, month at 5 and day at 8, as in "2024-03-05"; the separators and
// whatever follows the tenth character are not looked at. An empty text is no date, but
// "2024-02-30" raises, and within CarregarXML that ends the reading of the document.
QDate DataDoPortal(const QString &texto)
{
    if (texto.isEmpty())
        return {};
    const QDate date(texto.mid(0, 4).toInt(), texto.mid(5, 2).toInt(), texto.mid(8, 2).toInt());
    if (!date.isValid())
        throw Exception(QStringLiteral("'%1' não é uma data válida.").arg(texto));
    return date;
}

// Reads hours, minutes and seconds at positions 0, 3 and 6. Seconds may be missing: "08:30" gives
// 08:30:00, because the empty part converts to 0. A time out of range, such as "25:00:00", raises.
QTime HoraDoPortal(const QString &texto)
{
    if (texto.isEmpty())
        return {};
    const QTime time(texto.mid(0, 2).toInt(), texto.mid(3, 2).toInt(), texto.mid(6, 2).toInt());
    if (!time.isValid())
        throw Exception(QStringLiteral("'%1' não é uma hora válida.").arg(texto));
    return time;
}

namespace {

// An identifier field: an empty text is none (0); any other text must be an integer, or the
// field is noted as invalid (and stays 0) so that its item is refused, not stored under 0.
int identificador(const QString &nome, const QString &texto, QStringList &invalidos)
{
    const QString t = texto.trimmed();
    if (t.isEmpty())
        return 0;
    bool ok = false;
    const int value = t.toInt(&ok);
    // The text is cut to 40 characters so that a long one does not fill the log and the user's
    // message.
    if (!ok)
        invalidos << QStringLiteral("%1 \"%2\" não é um número inteiro").arg(nome, t.left(40));
    return ok ? value : 0;
}

bool numeroDeValor(const QString &valor)
{
    // One number: digits, in groups of three parted by "." when grouped, then at most one
    // decimal part after "," (or after "." when not grouped). "1,2,3" is three numbers.
    static const QRegularExpression forma(
        QStringLiteral("^(?:[0-9]{1,3}(?:\\.[0-9]{3})+|[0-9]+)(?:,[0-9]+)?$|^[0-9]+\\.[0-9]+$"));
    // "1.234,56" fits as a grouped number, "1234.5" as a plain one with a decimal point, and
    // "1.234" fits as grouped. A sign, a space or an empty text does not fit.
    if (!forma.match(valor).hasMatch())
        return false;
    // The writers read its digits as a 32-bit number.
    bool ok = false;
    // "1.234,56" becomes 123456 and passes. "99.999.999,99" has the right form but becomes
    // 9999999999, above 2147483647, so toInt fails and the value is refused.
    const int digits = QString(valor).remove(QLatin1Char('.')).remove(QLatin1Char(',')).toInt(&ok);
    return ok && digits >= 0;
}

// A quantity of hours, not a time of day: "120:30" and "8:5" pass, "8:60" does not. At most six
// digits of hours are taken.
bool horasDeValor(const QString &valor)
{
    static const QRegularExpression forma(QStringLiteral("^([0-9]{1,6}):([0-9]{1,2})$"));
    const QRegularExpressionMatch m = forma.match(valor);
    return m.hasMatch() && m.captured(2).toInt() < 60;
}

// One or more yyyymmdd dates parted by ";": "20240301;20240315" passes. A final ";" leaves an
// empty last part, which fails the form, and "20240230" has the form but is no date.
bool datasDeValor(const QString &valor)
{
    static const QRegularExpression forma(QStringLiteral("^[0-9]{8}$"));
    for (const QString &data : valor.split(QLatin1Char(';'))) {
        if (!forma.match(data).hasMatch() || !QDate::fromString(data, QStringLiteral("yyyyMMdd")).isValid())
            return false;
    }
    return true;
}

constexpr int kValorMax = 512; // MOV_FOL.VALOR
constexpr int kLocalMax = 20;  // MOV_FOL.LOCAL
constexpr int kIpMax = 16;     // MOV_FOL_CLIENTE.ENVIO_IP

} // namespace

// An empty result means that the value may be stored. An empty value is accepted for each kind of
// event, and the length is tested before the form, so an overlong value is told by its size
// whatever its kind.
QString MotivoValorRecusado(int tipoParametro, const QString &valor)
{
    if (valor.isEmpty())
        return QString();
    if (valor.size() > kValorMax)
        return QStringLiteral("o valor tem %1 caracteres, o campo aceita %2").arg(valor.size()).arg(kValorMax);
    const QString mostrado = QStringLiteral("\"%1\"").arg(valor.left(40));
    switch (tipoParametro) {
    case 1:
    case 3:
    case 4:
        return numeroDeValor(valor) ? QString() : QStringLiteral("o valor %1 não é um número").arg(mostrado);
    case 2:
        return horasDeValor(valor) ? QString() : QStringLiteral("o valor %1 não é uma quantidade de horas (h:mm)").arg(mostrado);
    case 5:
        return datasDeValor(valor) ? QString() : QStringLiteral("o valor %1 não é uma lista de datas").arg(mostrado);
    // Kinds without a form of their own, among them 0 for an event whose kind is null, are held
    // only to the length.
    default:
        return QString();
    }
}

namespace {

// A text of the reply as typing takes it: what cannot be typed is left out and noted as
// "Rótulo: gravado sem ..."; a text the database cannot store stays as sent, for the refusal.
QString textoDeFora(const char *rotulo, const QString &texto, QStringList &alterados)
{
    // A refused text goes back unchanged and without a note, so that motivoTextoNaoGravavel meets
    // the same character again in Gravar and can name it.
    const TOutsideText taken = TakeOutsideText(texto);
    if (taken.Refused())
        return texto;
    if (taken.Changed())
        alterados << QStringLiteral("%1: gravado %2").arg(QString::fromUtf8(rotulo), taken.Note());
    return taken.Text;
}

} // namespace

// Names are compared exactly, and a field with another name is ignored. A repeated field
// overwrites the earlier value, but a note already made in Invalidos stays, so the item is still
// refused.
void TXMLApontamento::SetCampo(const QString &nome, const QString &texto)
{
    if (nome == u"ID")
        ID = identificador(nome, texto, Invalidos);
    else if (nome == u"LOCAL")
        LOCAL = textoDeFora("local", texto, Alterados).trimmed();
    else if (nome == u"FUNCIONARIOID")
        FUNCIONARIOID = identificador(nome, texto, Invalidos);
    else if (nome == u"EVENTO_FOLHAID")
        EVENTO_FOLHAID = identificador(nome, texto, Invalidos);
    else if (nome == u"TARVIX_USUARIOID")
        TARVIX_USUARIOID = identificador(nome, texto, Invalidos);
    else if (nome == u"VALOR")
        VALOR = textoDeFora("valor", texto, Alterados);
}

// Bad fields have two outcomes: a bad identifier is only noted and costs this one item, while a
// bad date or time raises and ends the reading of the whole reply. REABERTO is kept as sent,
// because Gravar looks for exactly "S".
void TXMLCliente::SetCampo(const QString &nome, const QString &texto)
{
    if (nome == u"ID")
        ID = identificador(nome, texto, Invalidos);
    else if (nome == u"CLIENTEID")
        CLIENTEID = identificador(nome, texto, Invalidos);
    else if (nome == u"COMPETENCIA")
        COMPETENCIA = DataDoPortal(texto);
    else if (nome == u"OBSERVACAO")
        OBSERVACAO = textoDeFora("observação", texto, Alterados);
    else if (nome == u"ENVIO_POR_ID")
        ENVIO_POR_ID = identificador(nome, texto, Invalidos);
    else if (nome == u"ENVIO_DATA")
        ENVIO_DATA = DataDoPortal(texto);
    else if (nome == u"ENVIO_HORA")
        ENVIO_HORA = HoraDoPortal(texto);
    else if (nome == u"ENVIO_IP")
        ENVIO_IP = textoDeFora("IP de envio", texto, Alterados);
    else if (nome == u"REABERTO")
        REABERTO = texto;
    else if (nome == u"REABERTO_EM")
        REABERTO_EM = DataDoPortal(texto);
}

namespace {

// The text of a field element; an element that holds elements instead is a malformed field.
QString textoDoCampo(QXmlStreamReader &xml)
{
    // Reads up to the field's end tag, which leaves the reader where the caller's loop can go on
    // to the next sibling.
    const QString text = xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
    if (xml.hasError())
        throw Exception(xml.errorString());
    return text;
}

TXMLApontamento lerApontamento(QXmlStreamReader &xml)
{
    TXMLApontamento valor;
    // The loop ends at the end tag of the value, but also on a reading error; the half-read value
    // is then returned, and lerCliente finds the error and raises.
    while (xml.readNextStartElement()) {
        const QString nome = xml.name().toString();
        valor.SetCampo(nome, textoDoCampo(xml));
    }
    return valor;
}

TXMLCliente lerCliente(QXmlStreamReader &xml)
{
    TXMLCliente cliente;
    while (xml.readNextStartElement()) {
        const QString nome = xml.name().toString();
        // Each element inside "apontamentos" is taken as one value, whatever its name.
        if (nome == u"apontamentos") {
            while (xml.readNextStartElement())
                cliente.Apontamentos.push_back(lerApontamento(xml));
        } else {
            cliente.SetCampo(nome, textoDoCampo(xml));
        }
    }
    // The loops above stop in the same way at an end tag and at an error, so only this test keeps
    // a half-read client out of the list. Stored, it would replace the month's values with an
    // incomplete set.
    if (xml.hasError())
        throw Exception(xml.errorString());
    return cliente;
}

} // namespace

// Returns false on an error but keeps the clients read whole before it, so the caller can still
// store them. The root's name is not checked, and a root without elements is a valid, empty reply.
bool TXMLClientes::CarregarXML(const QByteArray &xml)
{
    erro_.clear();
    QXmlStreamReader reader(xml);
    try {
        if (reader.readNextStartElement()) {
            while (reader.readNextStartElement())
                itens_.push_back(lerCliente(reader));
        }
        if (reader.hasError())
            throw Exception(reader.errorString());
    } catch (const Exception &e) {
        // Dates and times that do not convert arrive here too, with the line the reader had
        // reached.
        erro_ = QStringLiteral("Linha %1: %2").arg(reader.lineNumber()).arg(e.Message());
        // The reader says "Unexpected ''" of a control character a document may not hold (BEL,
        // NUL): the character is named by its code instead.
        static const QRegularExpression forbidden(QStringLiteral("[\\x00-\\x08\\x0B\\x0C\\x0E-\\x1F]"));
        const QString text = QString::fromUtf8(xml);
        if (const QRegularExpressionMatch m = forbidden.match(text); m.hasMatch()) {
            const qint64 line = text.left(m.capturedStart()).count(QLatin1Char('\n')) + 1;
            if (line <= reader.lineNumber())
                erro_ = QStringLiteral("Linha %1: %2 não esperado.").arg(line).arg(CharacterName(m.captured()));
        }
        return false;
    }
    return true;
}

// Null for an index outside the list; the pointer leads into itens_ and holds only while the list
// is unchanged.
const TXMLCliente *TXMLClientes::Item(int index) const
{
    return index >= 0 && index < Count() ? &itens_[size_t(index)] : nullptr;
}

namespace {

std::unique_ptr<TCmIBSQL> statementOn(TOrvIBTransaction *transaction, const QString &sql)
{
    auto st = std::make_unique<TCmIBSQL>();
    st->SetDatabase(transaction->DefaultDatabase());
    st->SetTransaction(transaction);
    st->SetSQL(sql);
    return st;
}

// An invalid date becomes an empty QVariant, so that an absent date is not passed on as a date.
QVariant dateOrNull(const QDate &d) { return d.isValid() ? QVariant(d) : QVariant(); }

} // namespace

namespace {

QString mesAno(const QDate &d) { return d.isValid() ? d.toString(QStringLiteral("MM/yyyy")) : QStringLiteral("sem competência"); }

// Why a client-month is not stored at all; empty when it may be.
// A text of the reply that the office database cannot keep (it would store "?" in place of the
// character) is refused as a typed one is: named, never stored changed.
QString motivoTextoNaoGravavel(std::initializer_list<std::pair<const char *, const QString *>> textos)
{
    for (const auto &[nome, texto] : textos) {
        // The first text with an unstorable character gives the reason; later ones are not looked
        // at.
        if (const TOutsideText taken = TakeOutsideText(*texto); taken.Refused())
            return QStringLiteral("%1 traz o %2, que não pode ser gravado no banco de dados")
                .arg(QString::fromUtf8(nome), CharacterName(taken.Unstorable));
    }
    return QString();
}

QString motivoClienteRecusado(const TXMLCliente &c, const TPedidoApontamento &pedido)
{
    // Bad identifiers come first: a CLIENTEID "abc" stays 0 and would otherwise be told as a
    // client that was not asked for.
    if (!c.Invalidos.isEmpty())
        return c.Invalidos.join(QStringLiteral("; "));
    if (const QString texto = motivoTextoNaoGravavel({{"a observação", &c.OBSERVACAO}, {"o IP de envio", &c.ENVIO_IP}});
        !texto.isEmpty())
        return texto;
    if (!pedido.Clientes.contains(c.CLIENTEID))
        return QStringLiteral("o cliente não foi pedido");
    // Whole dates are compared, and the request carries the first of the month: for March 2024 a
    // reply with 2024-03-15 is refused.
    if (c.COMPETENCIA != pedido.Competencia)
        return QStringLiteral("a competência não é a pedida (%1)").arg(mesAno(pedido.Competencia));
    if (c.ENVIO_IP.size() > kIpMax)
        return QStringLiteral("o IP de envio tem mais de %1 caracteres").arg(kIpMax);
    return QString();
}

// The client-months a later one of the same client and month replaces in the document: the
// later stands, each earlier is refused by name. Items refused on their own do not count.
std::vector<QString> repeticoesDeClienteMes(const std::vector<TXMLCliente> &itens, const TPedidoApontamento &pedido)
{
    // The reasons stand at the same index as their items, empty for an item that no later one
    // replaces. With three items of one client and month, the first is marked as replaced by the
    // second and the second by the third; the third stands.
    std::vector<QString> motivos(itens.size());
    QHash<QPair<int, QDate>, size_t> ultimo;
    for (size_t i = 0; i < itens.size(); ++i) {
        const TXMLCliente &c = itens[i];
        // An item that will be refused anyway must not displace an earlier good one, or neither
        // would be stored.
        if (!motivoClienteRecusado(c, pedido).isEmpty())
            continue;
        const QPair<int, QDate> chave(c.CLIENTEID, c.COMPETENCIA);
        if (const auto anterior = ultimo.constFind(chave); anterior != ultimo.cend())
            motivos[*anterior] = QStringLiteral("a resposta traz este cliente e mês outra vez (ID %1 depois do ID %2); "
                                                "fica o que veio por último")
                                     .arg(c.ID)
                                     .arg(itens[*anterior].ID);
        ultimo.insert(chave, i);
    }
    return motivos;
}

} // namespace

// Goes through the client-months in document order: refuse, postpone, or delete the stored month
// and insert the new one with its values. A refusal is counted and named and the loop goes on; a
// database error or a stop request leaves by exception. The statements are made once and get new
// parameters for each item.
TResultadoGravacao TXMLClientes::Gravar(TOrvIBTransaction *transaction, const TPedidoApontamento &pedido) const
{
    TResultadoGravacao result;
    auto hoje = statementOn(transaction, QStringLiteral("select current_date as HOJE from RDB$DATABASE"));
    auto apagaCliente = statementOn(transaction, QStringLiteral(
        "delete from MOV_FOL_CLIENTE where CLIENTEID = :CLIENTEID and COMPETENCIA = :COMPETENCIA"));
    auto apagaValores = statementOn(transaction, QStringLiteral(
        "delete from MOV_FOL where CLIENTEID = :CLIENTEID and COMPETENCIA = :COMPETENCIA"));
    auto insereCliente = statementOn(transaction, QStringLiteral(
        "insert into MOV_FOL_CLIENTE (ID, CLIENTEID, COMPETENCIA, ENVIO_POR_ID, ENVIO_DATA, ENVIO_HORA, ENVIO_IP, "
        "DOWN_CONFIRMADO, OBSERVACAO ) values (:ID, :CLIENTEID, :COMPETENCIA, :ENVIO_POR_ID, :ENVIO_DATA, "
        ":ENVIO_HORA, :ENVIO_IP, :DOWN_CONFIRMADO, :OBSERVACAO )"));
    auto contaFuncionario = statementOn(transaction, QStringLiteral(
        "select count(ID) as QTD from FUNCIONARIO where ID = :ID and CLIENTEID = :CLIENTEID"));
    auto tipoEvento = statementOn(transaction, QStringLiteral(
        "select coalesce(TIPO_PARAMETRO, 0) as TIPO from EVENTO_FOLHA where ID = :ID"));
    auto insereValor = statementOn(transaction, QStringLiteral(
        "insert into MOV_FOL (ID, LOCAL, CLIENTEID, COMPETENCIA, FUNCIONARIOID, EVENTO_FOLHAID, TARVIX_USUARIOID, "
        "VALOR) values (:ID, :LOCAL, :CLIENTEID, :COMPETENCIA, :FUNCIONARIOID, :EVENTO_FOLHAID, "
        ":TARVIX_USUARIOID, :VALOR)"));

    // The kind of each event met (-1: the office has no such event).
    QHash<int, int> tipos;
    // Asks the database once per event, since many values share the same few events; a missing
    // event is remembered as well.
    const auto tipoDoEvento = [&](int id) {
        if (const auto found = tipos.constFind(id); found != tipos.cend())
            return *found;
        tipoEvento->ParamByName(QStringLiteral("ID")).SetAsInteger(id);
        tipoEvento->ExecQuery();
        // The coalesce turns a null kind into 0, so -1 can only mean that no row was found.
        const int tipo = tipoEvento->Eof() ? -1 : tipoEvento->FieldByName(QStringLiteral("TIPO")).AsInteger();
        tipoEvento->Close();
        tipos.insert(id, tipo);
        return tipo;
    };
    // A count answers with one row even when nothing matches, so no test for an empty result is
    // needed. The employee must belong to this very client; one of another client counts as not
    // found.
    const auto doCliente = [&](int funcionario, int cliente) {
        contaFuncionario->ParamByName(QStringLiteral("ID")).SetAsInteger(funcionario);
        contaFuncionario->ParamByName(QStringLiteral("CLIENTEID")).SetAsInteger(cliente);
        contaFuncionario->ExecQuery();
        const int qtd = contaFuncionario->FieldByName(QStringLiteral("QTD")).AsInteger();
        contaFuncionario->Close();
        return qtd > 0;
    };
    // The tests that need only the text come first, so a malformed value costs no query. The
    // event's kind must be known before the value, because it decides which form the value must
    // have.
    const auto motivoValorRecusado = [&](const TXMLApontamento &v, int cliente) {
        if (!v.Invalidos.isEmpty())
            return v.Invalidos.join(QStringLiteral("; "));
        if (const QString texto = motivoTextoNaoGravavel({{"o local", &v.LOCAL}}); !texto.isEmpty())
            return texto;
        if (v.LOCAL.size() > kLocalMax)
            return QStringLiteral("o local tem mais de %1 caracteres").arg(kLocalMax);
        if (!doCliente(v.FUNCIONARIOID, cliente))
            return QStringLiteral("o funcionário %1 não é deste cliente").arg(v.FUNCIONARIOID);
        const int tipo = tipoDoEvento(v.EVENTO_FOLHAID);
        if (tipo < 0)
            return QStringLiteral("o evento %1 não existe").arg(v.EVENTO_FOLHAID);
        return MotivoValorRecusado(tipo, v.VALOR);
    };

    // A worker asked to stop ends here; its transaction is rolled back by the caller.
    qint64 escritos = 0;
    const auto pararSePedido = [&escritos] {
        // Clients and values count together, refused ones included, and the stop is asked for at
        // items 1024, 2048 and so on, not at each one.
        if (++escritos % 1024 == 0 && WorkerStopRequested())
            throw Exception(WorkerStoppedText());
    };
    // Worked out before the loop, because an earlier item must be known as replaced before
    // anything of it is written.
    const std::vector<QString> repetidos = repeticoesDeClienteMes(itens_, pedido);
    for (size_t i = 0; i < itens_.size(); ++i) {
        const TXMLCliente &c = itens_[i];
        pararSePedido();
        const QString recusa = repetidos[i].isEmpty() ? motivoClienteRecusado(c, pedido) : repetidos[i];
        if (!recusa.isEmpty()) {
            ++result.ClientesRecusados;
            result.Recusados << QStringLiteral("Cliente %1, %2: não gravado, %3.")
                                    .arg(c.CLIENTEID)
                                    .arg(mesAno(c.COMPETENCIA), recusa);
            continue;
        }
        if (c.REABERTO == u"S") {
            hoje->ExecQuery();
            const QDate today = hoje->FieldByName(QStringLiteral("HOJE")).AsDate();
            hoje->Close();
            // A client-month reopened on 10 March is left alone up to and including 11 March and
            // stored from 12 March on. It counts in Adiados, not as a refusal, and the stored rows
            // stay. Without a reopening date it is stored at once. The day is the server's, not
            // this computer's.
            if (c.REABERTO_EM.isValid() && today <= c.REABERTO_EM.addDays(1)) {
                ++result.Adiados;
                continue;
            }
        }
        // The reply replaces the whole month, so values it no longer brings disappear. The
        // deletion comes after the refusals and the postponement, which therefore keep what is
        // stored; a value refused further down leaves no older copy behind.
        for (TCmIBSQL *del : {apagaCliente.get(), apagaValores.get()}) {
            del->ParamByName(QStringLiteral("CLIENTEID")).SetAsInteger(c.CLIENTEID);
            del->ParamByName(QStringLiteral("COMPETENCIA")).SetValue(dateOrNull(c.COMPETENCIA));
            del->ExecQuery();
        }
        TCmIBSQL &ins = *insereCliente;
        ins.ParamByName(QStringLiteral("ID")).SetAsInteger(c.ID);
        ins.ParamByName(QStringLiteral("CLIENTEID")).SetAsInteger(c.CLIENTEID);
        ins.ParamByName(QStringLiteral("COMPETENCIA")).SetValue(dateOrNull(c.COMPETENCIA));
        ins.ParamByName(QStringLiteral("ENVIO_POR_ID")).SetAsInteger(c.ENVIO_POR_ID);
        ins.ParamByName(QStringLiteral("ENVIO_DATA")).SetValue(dateOrNull(c.ENVIO_DATA));
        ins.ParamByName(QStringLiteral("ENVIO_HORA"))
            .SetValue(c.ENVIO_HORA.isValid() ? QVariant(c.ENVIO_HORA) : QVariant());
        ins.ParamByName(QStringLiteral("ENVIO_IP")).SetAsString(c.ENVIO_IP);
        // The "S" takes the client out of the next request for this month, unless ENVIO_POR_ID is
        // 0, as it also is when the reply leaves that field empty.
        ins.ParamByName(QStringLiteral("DOWN_CONFIRMADO")).SetAsString(QStringLiteral("S"));
        ins.ParamByName(QStringLiteral("OBSERVACAO")).SetAsString(c.OBSERVACAO);
        ins.ExecQuery();
        ++result.Gravados;
        const QString clienteMes = QStringLiteral("Cliente %1, %2").arg(c.CLIENTEID).arg(mesAno(c.COMPETENCIA));
        // Reported only after the insertion, so a refused client is not also named as stored with
        // changes.
        for (const QString &alterado : c.Alterados)
            result.Alterados << QStringLiteral("%1, %2.").arg(clienteMes, alterado);

        // A refused value costs only itself: the client's row and its other values stay.
        for (const TXMLApontamento &v : c.Apontamentos) {
            pararSePedido();
            const QString motivo = motivoValorRecusado(v, c.CLIENTEID);
            if (!motivo.isEmpty()) {
                ++result.ValoresDescartados;
                result.Recusados << QStringLiteral("Cliente %1, %2, valor %3 do funcionário %4: não gravado, %5.")
                                        .arg(c.CLIENTEID)
                                        .arg(mesAno(c.COMPETENCIA))
                                        .arg(v.ID)
                                        .arg(v.FUNCIONARIOID)
                                        .arg(motivo);
                continue;
            }
            TCmIBSQL &iv = *insereValor;
            iv.ParamByName(QStringLiteral("ID")).SetAsInteger(v.ID);
            iv.ParamByName(QStringLiteral("LOCAL")).SetAsString(v.LOCAL);
            // Client and month come from the enclosing item, so a value cannot end up under a
            // client or month that was not asked for.
            iv.ParamByName(QStringLiteral("CLIENTEID")).SetAsInteger(c.CLIENTEID);
            iv.ParamByName(QStringLiteral("COMPETENCIA")).SetValue(dateOrNull(c.COMPETENCIA));
            iv.ParamByName(QStringLiteral("FUNCIONARIOID")).SetAsInteger(v.FUNCIONARIOID);
            iv.ParamByName(QStringLiteral("EVENTO_FOLHAID")).SetAsInteger(v.EVENTO_FOLHAID);
            iv.ParamByName(QStringLiteral("TARVIX_USUARIOID")).SetAsInteger(v.TARVIX_USUARIOID);
            iv.ParamByName(QStringLiteral("VALOR")).SetAsString(v.VALOR);
            iv.ExecQuery();
            ++result.ValoresGravados;
            // As with the client, the changes are told only for a value that was stored.
            for (const QString &alterado : v.Alterados)
                result.Alterados << QStringLiteral("%1, valor %2 do funcionário %3, %4.")
                                        .arg(clienteMes)
                                        .arg(v.ID)
                                        .arg(v.FUNCIONARIOID)
                                        .arg(alterado);
        }
    }
    return result;
}

} // namespace tarvix
