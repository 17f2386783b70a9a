/*
 * Cancels one protocol by claiming its row with a conditional update and then reading the row
 * back, whatever the claim gave. The read supplies the client data for the result, or the reason
 * for the refusal. After a successful claim the authorised taxes are read, recorded as cancelled
 * and deleted, in that order, because the delete removes the rows the record is made from.
 */
#include "taxes/eprotocol/protocol_cancel.h"

#include <QDate>

#include "framework/data/orv_ib_transaction.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/util/orvexception.h"
#include "platform/fb/fb_error.h"
#include "platform/fb/fb_statement.h"
#include "taxes/eprotocol/dm_protocolo.h"

namespace tarvix {

// The limit itself is refused: 10 characters fail and 11 pass. Blanks count, as the text is not
// trimmed. CancelaProtocolo does not make this test, so it belongs before that call.
bool MotivoCancelamentoValido(const QString &motivo)
{
    return motivo.size() > kMotivoMinimo;
}

TProtocoloCancelado CancelaProtocolo(TOrvIBTransaction *transaction, int protocoloId, const QString &motivo,
                                     int usuarioId)
{
    // A transaction already open is joined, so the caller's earlier work in it stands or falls
    // with the cancellation.
    if (!transaction->InTransaction())
        transaction->StartTransaction();
    FbTransaction &tr = transaction->Handle();
    FbStatement st(&tr);
    // The protocol is taken first, and only while nobody has cancelled it: of two workstations
    // cancelling at once, the later one finds it taken and records nothing.
    st.Prepare(QStringLiteral("update PROTOCOLO set CANCELADOPOR = :POR, CANCELADOEM = current_date, CANCELADOMOTIVO = "
                              ":MOTIVO where ID = :ID and CANCELADOEM is null"));
    st.SetInt64(QStringLiteral("POR"), usuarioId);
    // A longer reason is shortened to its first 255 characters, not refused.
    st.SetString(QStringLiteral("MOTIVO"), motivo.left(kMotivoMaximo));
    st.SetInt64(QStringLiteral("ID"), protocoloId);
    bool emOutraTransacao = false;
    try {
        st.Execute();
    } catch (const EFbError &e) {
        // Another workstation holds the row: it is cancelling it (or writing it) right now.
        if (!e.IsLockConflict())
            throw;
        emOutraTransacao = true;
    }
    // No row updated can mean a protocol already cancelled or an unknown id; the read below tells
    // them apart.
    const bool tomado = !emOutraTransacao && st.RowsAffected() > 0;

    // The left joins keep the protocol's row even when its client or cancelling user is not found,
    // so an empty result can only mean that the protocol itself is not visible.
    st.Prepare(QStringLiteral("select P.ID, P.MESREFERENCIA, P.ANOREFERENCIA, C.ID, C.CODIGO, C.NOME, P.CANCELADOEM, "
                              "U.PRIMEIRO_NOME, U.ULTIMO_NOME from PROTOCOLO P left join CLIENTE C on C.ID = P.CLIENTEID "
                              "left join USUARIO U on U.ID = P.CANCELADOPOR where P.ID = :ID"));
    st.SetInt64(QStringLiteral("ID"), protocoloId);
    st.Execute();
    if (!st.Fetch())
        throw EOrvException(QStringLiteral("O e-Protocolo Nº %1 não foi encontrado.").arg(protocoloId));
    TProtocoloCancelado p;
    p.ProtocoloID = int(st.AsInt64(0));
    p.Mes = int(st.AsInt64(1));
    p.Ano = int(st.AsInt64(2));
    p.ClienteID = int(st.AsInt64(3));
    p.Codigo = st.AsString(4).trimmed();
    p.Nome = st.AsString(5).trimmed();
    // The row was locked, yet no cancellation date is visible here: the other workstation's work
    // is not settled, so the user is asked to try again. If the date is already visible, the next
    // block reports a finished cancellation instead.
    if (!tomado && emOutraTransacao && st.IsNull(6)) {
        st.Close();
        throw EOrvException(QStringLiteral("O e-Protocolo Nº %1 está sendo cancelado ou alterado em outra estação de "
                                           "trabalho neste momento. Nada foi gravado: tente novamente em instantes.")
                                .arg(protocoloId));
    }
    if (!tomado) {
        const QDate em = st.IsNull(6) ? QDate() : st.AsDate(6);
        const QString por = (st.AsString(7).trimmed() + QLatin1Char(' ') + st.AsString(8).trimmed()).trimmed();
        st.Close();
        // Each part is added only when known, so the message reads well with both, as in " por
        // Nome Sobrenome em 05/03/2024", with one, or with neither.
        QString quem;
        if (!por.isEmpty())
            quem += QStringLiteral(" por ") + por;
        if (em.isValid())
            quem += QStringLiteral(" em ") + em.toString(QStringLiteral("dd/MM/yyyy"));
        throw EProtocoloJaCancelado(
            QStringLiteral("O e-Protocolo Nº %1 já está cancelado: outra estação de trabalho o cancelou%2 depois que "
                           "você o abriu. Nada foi gravado.")
                .arg(protocoloId)
                .arg(quem));
    }
    st.Close();

    st.Prepare(QStringLiteral("select IMPOSTOID, ANOREFERENCIA, MESREFERENCIA, VENCIMENTO, VALOR_TOTAL, VALOR "
                              "from IMPOSTO_DISPONIVEL where PROTOCOLOID = :ID and AUTORIZADO = '1' order by ID"));
    st.SetInt64(QStringLiteral("ID"), protocoloId);
    st.Execute();
    struct Cancelled {
        int imposto;
        QDate referencia, vencimento;
        Currency valor;
    };
    // The rows are gathered first so that the cursor is closed before the recorder starts writing
    // and before the same statement is prepared for the delete.
    QList<Cancelled> rows;
    while (st.Fetch()) {
        // VALOR_TOTAL counts only when above zero. With a total of 0 and a VALOR of 150.00, the
        // cancelled tax is recorded with 150.00.
        const Currency total = st.AsCurrency(4);
        rows << Cancelled{int(st.AsInt64(0)), QDate(int(st.AsInt64(1)), int(st.AsInt64(2)), 1),
                          st.IsNull(3) ? QDate() : st.AsDate(3), total > Currency() ? total : st.AsCurrency(5)};
    }
    st.Close();
    TdmProtocolo recorder(transaction->DefaultDatabase());
    for (const Cancelled &row : rows)
        recorder.RecordCancelledTax(protocoloId, row.imposto, row.valor, row.vencimento, row.referencia, transaction);

    // The delete goes by protocol alone, without the AUTORIZADO condition of the select above.
    st.Prepare(QStringLiteral("delete from IMPOSTO_DISPONIVEL where PROTOCOLOID = :ID"));
    st.SetInt64(QStringLiteral("ID"), protocoloId);
    st.Execute();

    // The log row is written with the same transaction; without the data module the cancellation
    // goes on unlogged.
    if (ClsDBDataModule)
        ClsDBDataModule->LogUserAction(transaction, QStringLiteral("Manutenção Protocolo Eletrônico"),
                                       QStringLiteral("frmManutencaoProtocolo"),
                                       QStringLiteral("Cancelamento protocolo No. ") + QString::number(protocoloId),
                                       protocoloId);
    return p;
}

} // namespace tarvix
