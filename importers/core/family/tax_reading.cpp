/*
 * Looks for an authorised imported row that matches the item and raises when it finds one;
 * returning normally means there was no such row. The query text is built on each call and grows
 * with the item's optional values. TVerificaAutorizacao::VerificaPorItem applies the same
 * conditions through statements kept for a whole run, so a change to the rule belongs in both.
 */
#include "importers/core/family/tax_reading.h"

#include "framework/data/cm_ibsql.h"
#include "framework/util/orvexception.h"

namespace tarvix {

void VerificaImpostoAutorizado(TOrvIBDatabase *database, TOrvIBTransaction *transaction, int clienteId,
                               const TInfoImportMov &info, const TMovimentoImposto &item)
{
    QString text = QStringLiteral("select ID, PROTOCOLOID from IMPOSTO_DISPONIVEL where ORIGEM = 'I' and "
                                  "CLIENTEID = :CLIENTEID and IMPOSTOID = :IMPOSTOID and MESREFERENCIA = :MES and "
                                  "ANOREFERENCIA = :ANO and AUTORIZADO = '1'");
    if (!item.CODIGO_SERVICO.isEmpty())
        text += QStringLiteral(" and CODIGO_SERVICO = :CODIGO_SERVICO and ALIQUOTA = :ALIQUOTA");
    if (!item.QUOTA.isEmpty())
        text += QStringLiteral(" and QUOTA = :QUOTA");
    TCmIBSQL sql;
    sql.SetDatabase(database);
    sql.SetTransaction(transaction);
    sql.SetSQL(text);
    sql.ParamByName(QStringLiteral("CLIENTEID")).SetAsInteger(clienteId);
    sql.ParamByName(QStringLiteral("IMPOSTOID")).SetAsInteger(item.IMPOSTOID);
    sql.ParamByName(QStringLiteral("MES")).SetAsInteger(info.Mes);
    sql.ParamByName(QStringLiteral("ANO")).SetAsInteger(info.Ano);
    // These tests must mirror the ones that built the text, since a parameter exists only when its
    // condition was appended.
    if (!item.CODIGO_SERVICO.isEmpty()) {
        sql.ParamByName(QStringLiteral("CODIGO_SERVICO")).SetAsString(item.CODIGO_SERVICO);
        sql.ParamByName(QStringLiteral("ALIQUOTA")).SetAsFloat(item.ALIQUOTA.ToDouble());
    }
    if (!item.QUOTA.isEmpty())
        sql.ParamByName(QStringLiteral("QUOTA")).SetAsString(item.QUOTA);
    sql.ExecQuery();
    if (sql.Eof())
        return;
    // The protocol is tested first because a row in a protocol has an ID too and would otherwise
    // get the less specific message.
    if (sql.FieldByName(QStringLiteral("PROTOCOLOID")).AsInteger() > 0)
        RaiseOrvError(QStringLiteral("Este imposto já pertence a um protocolo e está autorizado."));
    if (sql.FieldByName(QStringLiteral("ID")).AsInteger() > 0)
        RaiseOrvError(QStringLiteral("Este imposto já está autorizado."));
}

} // namespace tarvix
