/*
 * Checks the fields of a payroll event and saves which events a client uses. Each field validator
 * trims its text and returns a message or an empty string, and ValidarEvento gathers the messages
 * of the four. GravarEventosCliente compares the ticks read earlier with those on screen, writes
 * just the differences and logs the action in the same transaction, so the changes and their log
 * row are stored together or not at all.
 */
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
    // A missing key yields the empty default, which is not "ATIVO", so the switch is off unless it
    // is set.
    return ini.ReadString(QStringLiteral("CONTRATO_688"), QStringLiteral("COD_EXPORTACAO"), QString()) == u"ATIVO";
}

QString ValidarCodigoEvento(const QString &codigo, bool inserindo, const QString &codigoAnterior,
                            const std::function<bool(const QString &)> &codigoExiste)
{
    const QString code = codigo.trimmed();
    if (code.isEmpty())
        return QStringLiteral("< EVENTO > - Falta informar o código!");
    // The lookup runs last and only when needed: an edit that leaves "10" as "10 " counts as
    // unchanged after trimming, so the event does not collide with its own row.
    if ((inserindo || code != codigoAnterior.trimmed()) && codigoExiste(code))
        return QStringLiteral("< EVENTO > - Este código de evento já existe!");
    return {};
}

QString ValidarDescricaoEvento(const QString &descricao)
{
    return descricao.trimmed().isEmpty() ? QStringLiteral("< EVENTO > - Falta informar a descrição.!") : QString();
}

QString ValidarLancamentoEvento(const QString &tipoLancamento)
{
    const QString kind = tipoLancamento.trimmed();
    if (kind.isEmpty())
        return QStringLiteral("< EVENTO > - Falta informar o tipo lançamento!");
    if (kind != u"P" && kind != u"D")
        return QStringLiteral("< EVENTO > - Tipo de lançamento inválido!");
    return {};
}

QString ValidarParametroEvento(const QString &tipoParametro)
{
    const QString text = tipoParametro.trimmed();
    if (text.isEmpty())
        return QStringLiteral("< EVENTO > - Falta informar o tipo parametro!");
    bool ok = false;
    const int kind = text.toInt(&ok);
    // The whole text must be a number, so "2x" fails the conversion, while 0 and 6 fail the range.
    if (!ok || kind < 1 || kind > 5)
        return QStringLiteral("< EVENTO > - Tipo de parametro inválido!");
    return {};
}

QStringList ValidarEvento(const TDadosEvento &evento, bool inserindo, const QString &codigoAnterior,
                          const std::function<bool(const QString &)> &codigoExiste)
{
    QStringList errors;
    // All four rules run even after one fails, so the user sees every problem at once.
    for (const QString &message :
         {ValidarCodigoEvento(evento.CODIGO, inserindo, codigoAnterior, codigoExiste),
          ValidarDescricaoEvento(evento.DESCRICAO), ValidarLancamentoEvento(evento.TIPO_LANCAMENTO),
          ValidarParametroEvento(evento.TIPO_PARAMETRO)})
        if (!message.isEmpty())
            errors << message;
    return errors;
}

void GravarEventosCliente(TOrvIBTransaction *transaction, int clienteId, const QString &historico,
                          const TRowSet &lidos, const QList<TEventoMarcado> &marcados, const QString &tela,
                          const QString &formName)
{
    // A transaction the caller already has open is reused; the retaining commit or rollback below
    // leaves it usable afterwards.
    if (!transaction->InTransaction())
        transaction->StartTransaction();
    try {
        TRowSet naTela;
        for (const TEventoMarcado &m : marcados)
            naTela.insert(m.EventoId, true);
        TCmIBSQL st;
        st.SetDatabase(transaction->DefaultDatabase());
        // As an example, with events 3 and 5 read and 5 and 8 now ticked, 3 is deleted, 8 is
        // inserted and 5 is not touched.
        st.SetTransaction(transaction);
        // Each statement finds the client's event as it was read, or changes nothing.
        for (const TRowChange &c : ChangedRows(lidos, naTela)) {
            // RDB$DATABASE holds a single row, so the select gives one row to insert, or none when
            // the pair already exists. The casts give the parameters a type, which Firebird cannot
            // infer in a select list.
            st.SetSQL(c.IsThere ? QStringLiteral("insert into CLIENTE_EVENTO (CLIENTEID, EVENTO_FOLHAID) select "
                                                 "cast(:CLIENTEID as integer), cast(:EVENTO as integer) from RDB$DATABASE "
                                                 "where not exists (select 1 from CLIENTE_EVENTO where CLIENTEID = "
                                                 ":CLIENTEID and EVENTO_FOLHAID = :EVENTO)")
                                : QStringLiteral("delete from CLIENTE_EVENTO where CLIENTEID = :CLIENTEID and "
                                                 "EVENTO_FOLHAID = :EVENTO"));
            st.ParamByName(QStringLiteral("CLIENTEID")).SetAsInteger(clienteId);
            st.ParamByName(QStringLiteral("EVENTO")).SetAsInteger(int(c.Key));
            st.ExecQuery();
            // No affected row means the pair was already inserted or deleted by someone else. The
            // error raised here passes through the catch below, which also undoes the statements
            // that went before it.
            if (st.RowsAffected() == 0)
                RaiseRowChanged(QStringLiteral("CLIENTE_EVENTO: event %1 of client %2 changed by another transaction "
                                               "since it was read")
                                    .arg(c.Key)
                                    .arg(clienteId));
        }
        st.Close();
        // This runs before the commit, and also when no tick differs, so a save without changes is
        // logged too.
        ClsDBDataModule->LogUserAction(transaction, tela, formName, historico, clienteId);
        transaction->CommitRetaining();
    } catch (...) {
        if (transaction->InTransaction())
            transaction->RollbackRetaining();
        throw;
    }
}

} // namespace tarvix
