#include "payroll/download/xml_clientes.h"

#include <QXmlStreamReader>

#include <memory>

#include "framework/data/cm_ibsql.h"
#include "framework/system/worker_threads.h"
#include "platform/core/exceptions.h"

namespace tarvix {

int InteiroDoPortal(const QString &texto)
{
    bool ok = false;
    const int value = texto.trimmed().toInt(&ok);
    return ok ? value : 0;
}

QDate DataDoPortal(const QString &texto)
{
    if (texto.isEmpty())
        return {};
    const QDate date(texto.mid(0, 4).toInt(), texto.mid(5, 2).toInt(), texto.mid(8, 2).toInt());
    if (!date.isValid())
        throw Exception(QStringLiteral("'%1' não é uma data válida.").arg(texto));
    return date;
}

QTime HoraDoPortal(const QString &texto)
{
    if (texto.isEmpty())
        return {};
    const QTime time(texto.mid(0, 2).toInt(), texto.mid(3, 2).toInt(), texto.mid(6, 2).toInt());
    if (!time.isValid())
        throw Exception(QStringLiteral("'%1' não é uma hora válida.").arg(texto));
    return time;
}

void TXMLApontamento::SetCampo(const QString &nome, const QString &texto)
{
    if (nome == u"ID")
        ID = InteiroDoPortal(texto);
    else if (nome == u"LOCAL")
        LOCAL = texto.trimmed();
    else if (nome == u"FUNCIONARIOID")
        FUNCIONARIOID = InteiroDoPortal(texto);
    else if (nome == u"EVENTO_FOLHAID")
        EVENTO_FOLHAID = InteiroDoPortal(texto);
    else if (nome == u"TARVIX_USUARIOID")
        TARVIX_USUARIOID = InteiroDoPortal(texto);
    else if (nome == u"VALOR")
        VALOR = texto;
}

void TXMLCliente::SetCampo(const QString &nome, const QString &texto)
{
    if (nome == u"ID")
        ID = InteiroDoPortal(texto);
    else if (nome == u"CLIENTEID")
        CLIENTEID = InteiroDoPortal(texto);
    else if (nome == u"COMPETENCIA")
        COMPETENCIA = DataDoPortal(texto);
    else if (nome == u"OBSERVACAO")
        OBSERVACAO = texto;
    else if (nome == u"ENVIO_POR_ID")
        ENVIO_POR_ID = InteiroDoPortal(texto);
    else if (nome == u"ENVIO_DATA")
        ENVIO_DATA = DataDoPortal(texto);
    else if (nome == u"ENVIO_HORA")
        ENVIO_HORA = HoraDoPortal(texto);
    else if (nome == u"ENVIO_IP")
        ENVIO_IP = texto;
    else if (nome == u"REABERTO")
        REABERTO = texto;
    else if (nome == u"REABERTO_EM")
        REABERTO_EM = DataDoPortal(texto);
}

namespace {

// The text of a field element; an element that holds elements instead is a malformed field.
QString textoDoCampo(QXmlStreamReader &xml)
{
    const QString text = xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
    if (xml.hasError())
        throw Exception(xml.errorString());
    return text;
}

TXMLApontamento lerApontamento(QXmlStreamReader &xml)
{
    TXMLApontamento valor;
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
        if (nome == u"apontamentos") {
            while (xml.readNextStartElement())
                cliente.Apontamentos.push_back(lerApontamento(xml));
        } else {
            cliente.SetCampo(nome, textoDoCampo(xml));
        }
    }
    if (xml.hasError())
        throw Exception(xml.errorString());
    return cliente;
}

} // namespace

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
        erro_ = QStringLiteral("Linha %1: %2").arg(reader.lineNumber()).arg(e.Message());
        return false;
    }
    return true;
}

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

QVariant dateOrNull(const QDate &d) { return d.isValid() ? QVariant(d) : QVariant(); }

} // namespace

TResultadoGravacao TXMLClientes::Gravar(TOrvIBTransaction *transaction) const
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
        "select count(ID) as QTD from FUNCIONARIO where ID = :ID"));
    auto insereValor = statementOn(transaction, QStringLiteral(
        "insert into MOV_FOL (ID, LOCAL, CLIENTEID, COMPETENCIA, FUNCIONARIOID, EVENTO_FOLHAID, TARVIX_USUARIOID, "
        "VALOR) values (:ID, :LOCAL, :CLIENTEID, :COMPETENCIA, :FUNCIONARIOID, :EVENTO_FOLHAID, "
        ":TARVIX_USUARIOID, :VALOR)"));

    // A worker asked to stop ends here; its transaction is rolled back by the caller.
    qint64 escritos = 0;
    const auto pararSePedido = [&escritos] {
        if (++escritos % 1024 == 0 && WorkerStopRequested())
            throw Exception(WorkerStoppedText());
    };
    for (const TXMLCliente &c : itens_) {
        pararSePedido();
        if (c.REABERTO == u"S") {
            hoje->ExecQuery();
            const QDate today = hoje->FieldByName(QStringLiteral("HOJE")).AsDate();
            hoje->Close();
            if (c.REABERTO_EM.isValid() && today <= c.REABERTO_EM.addDays(1)) {
                ++result.Adiados;
                continue;
            }
        }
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
        ins.ParamByName(QStringLiteral("DOWN_CONFIRMADO")).SetAsString(QStringLiteral("S"));
        ins.ParamByName(QStringLiteral("OBSERVACAO")).SetAsString(c.OBSERVACAO);
        ins.ExecQuery();
        ++result.Gravados;

        for (const TXMLApontamento &v : c.Apontamentos) {
            pararSePedido();
            contaFuncionario->ParamByName(QStringLiteral("ID")).SetAsInteger(v.FUNCIONARIOID);
            contaFuncionario->ExecQuery();
            const int qtd = contaFuncionario->FieldByName(QStringLiteral("QTD")).AsInteger();
            contaFuncionario->Close();
            if (qtd <= 0) {
                ++result.ValoresDescartados;
                continue;
            }
            TCmIBSQL &iv = *insereValor;
            iv.ParamByName(QStringLiteral("ID")).SetAsInteger(v.ID);
            iv.ParamByName(QStringLiteral("LOCAL")).SetAsString(v.LOCAL);
            iv.ParamByName(QStringLiteral("CLIENTEID")).SetAsInteger(c.CLIENTEID);
            iv.ParamByName(QStringLiteral("COMPETENCIA")).SetValue(dateOrNull(c.COMPETENCIA));
            iv.ParamByName(QStringLiteral("FUNCIONARIOID")).SetAsInteger(v.FUNCIONARIOID);
            iv.ParamByName(QStringLiteral("EVENTO_FOLHAID")).SetAsInteger(v.EVENTO_FOLHAID);
            iv.ParamByName(QStringLiteral("TARVIX_USUARIOID")).SetAsInteger(v.TARVIX_USUARIOID);
            iv.ParamByName(QStringLiteral("VALOR")).SetAsString(v.VALOR);
            iv.ExecQuery();
            ++result.ValoresGravados;
        }
    }
    return result;
}

} // namespace tarvix
