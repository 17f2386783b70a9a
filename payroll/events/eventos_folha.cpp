#include "payroll/events/eventos_folha.h"

#include "framework/data/cm_ibsql.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "platform/ini/ini_file.h"

namespace tarvix {

bool EventoCodigoExportacaoAtivo(const QString &programFolder)
{
    QString folder = programFolder;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    TMemIniFile ini(folder + QStringLiteral("connection.ini"));
    return ini.ReadString(QStringLiteral("CONTRATO_688"), QStringLiteral("COD_EXPORTACAO"), QString()) == u"ATIVO";
}

QStringList ValidarEvento(const TDadosEvento &evento, bool inserindo, const QString &codigoAnterior,
                          const std::function<bool(const QString &)> &codigoExiste)
{
    QStringList errors;
    const QString codigo = evento.CODIGO.trimmed();
    if (codigo.isEmpty())
        errors << QStringLiteral("< EVENTO > - Falta informar o código!");
    else if ((inserindo || codigo != codigoAnterior.trimmed()) && codigoExiste(codigo))
        errors << QStringLiteral("< EVENTO > - Este código de evento já existe!");
    if (evento.DESCRICAO.trimmed().isEmpty())
        errors << QStringLiteral("< EVENTO > - Falta informar a descrição.!");
    const QString lancamento = evento.TIPO_LANCAMENTO.trimmed();
    if (lancamento.isEmpty())
        errors << QStringLiteral("< EVENTO > - Falta informar o tipo lançamento!");
    else if (lancamento != u"P" && lancamento != u"D")
        errors << QStringLiteral("< EVENTO > - Tipo de lançamento inválido!");
    const QString parametro = evento.TIPO_PARAMETRO.trimmed();
    if (parametro.isEmpty()) {
        errors << QStringLiteral("< EVENTO > - Falta informar o tipo parametro!");
    } else {
        bool ok = false;
        const int kind = parametro.toInt(&ok);
        if (!ok || kind < 1 || kind > 5)
            errors << QStringLiteral("< EVENTO > - Tipo de parametro inválido!");
    }
    return errors;
}

void GravarEventosCliente(TOrvIBTransaction *transaction, int clienteId, const QString &codigoCliente,
                          const QList<TEventoMarcado> &marcados, const QString &tela, const QString &formName)
{
    if (!transaction->InTransaction())
        transaction->StartTransaction();
    try {
        TCmIBSQL st;
        st.SetDatabase(transaction->DefaultDatabase());
        st.SetTransaction(transaction);
        st.SetSQL(QStringLiteral("delete from CLIENTE_EVENTO where CLIENTEID = :CLIENTEID"));
        st.ParamByName(QStringLiteral("CLIENTEID")).SetAsInteger(clienteId);
        st.ExecQuery();
        QString log = QStringLiteral("Configuração do Cliente: ") + codigoCliente;
        st.SetSQL(QStringLiteral("insert into CLIENTE_EVENTO (CLIENTEID,EVENTO_FOLHAID) values (:CLIENTEID, :EVENTO)"));
        for (const TEventoMarcado &m : marcados) {
            log += QLatin1Char('|') + m.Codigo;
            st.ParamByName(QStringLiteral("CLIENTEID")).SetAsInteger(clienteId);
            st.ParamByName(QStringLiteral("EVENTO")).SetAsInteger(m.EventoId);
            st.ExecQuery();
        }
        st.Close();
        ClsDBDataModule->LogUserAction(transaction, tela, formName, log, clienteId);
        transaction->CommitRetaining();
    } catch (...) {
        if (transaction->InTransaction())
            transaction->RollbackRetaining();
        throw;
    }
}

} // namespace tarvix
