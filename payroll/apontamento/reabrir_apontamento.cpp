/*
 * Builds and posts the form that asks the portal to reopen a client's month, turns the reply text
 * into a result, and separately deletes that month's local rows. The request logs its failures and
 * reports them as a result value, while the deletion catches nothing, so a database error reaches
 * its caller. Neither step calls the other: the caller has to delete only after a success, and to
 * commit its own transaction.
 */
#include "payroll/apontamento/reabrir_apontamento.h"

#include <memory>

#include "framework/crypto/md5.h"
#include "framework/data/cm_ibsql.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/log/orv_log.h"
#include "framework/log/orv_unit_log.h"
#include "platform/core/win1252.h"
#include "registry/core/dm_tarvix.h"
#include "framework/http/http_client.h"

namespace tarvix {

namespace {

const TOrvUnitLog reopenLog(QStringLiteral("reabrir_apontamento"));

QString isoDate(const QDate &d)
{
    return QStringLiteral("%1-%2-%3")
        .arg(d.year(), 4, 10, QLatin1Char('0'))
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.day(), 2, 10, QLatin1Char('0'));
}

} // namespace

QList<QPair<QString, QString>> CamposReabertura(const QString &senhaExp, int clienteId, const QDate &competencia,
                                                const QDate &reabertoEm)
{
    // Padding gives every id ten digits: client 123 adds 0000000123 after the password, while the
    // clienteid field carries plain 123.
    const QString token = senhaExp + QStringLiteral("%1").arg(clienteId, 10, 10, QLatin1Char('0'));
    // Any day of the month may be passed: 17 March 2024 goes out as 2024-03-01. The reopening date
    // keeps its own day.
    return {
        {QStringLiteral("clienteid"), QString::number(clienteId)},
        {QStringLiteral("validation"), MD5DigestToHex(MD5Bytes(ToWin1252(token)))},
        {QStringLiteral("competencia"), isoDate(QDate(competencia.year(), competencia.month(), 1))},
        {QStringLiteral("reaberto_em"), isoDate(reabertoEm)},
    };
}

TResultadoReabertura PedirReabertura(const TOption &option, int clienteId, const QDate &competencia,
                                     const QDate &reabertoEm)
{
    try {
        THttpRequestOptions http;
        // Without the data module the request still goes out, with the default HTTP options.
        if (dmTarvix)
            dmTarvix->ConfigureHttpClient(option, http);
        // CHAVE_EXP is the base address and loses surrounding spaces; the password is passed as
        // stored, so a space in it changes the digest.
        const THttpResult reply =
            HttpPostForm(option.Exportacao.CHAVE_EXP.trimmed() + QStringLiteral("/tvx_dponline_reabre.php"),
                         CamposReabertura(option.Exportacao.SENHA_EXP, clienteId, competencia, reabertoEm), http);
        if (!reply.Ok) {
            reopenLog.Write(kLogWarning, QStringLiteral("PedirReabertura"),
                            QStringLiteral("HTTP %1 %2").arg(reply.Status).arg(reply.Error));
            return TResultadoReabertura::Falha;
        }
        const QString text = QString::fromUtf8(reply.Body);
        // The test is case-sensitive and comes first, so a reply holding both words counts as
        // reopened.
        if (text.contains(QLatin1String("Sucesso")))
            return TResultadoReabertura::Sucesso;
        if (text.contains(QLatin1String("Senha")))
            return TResultadoReabertura::SenhaInvalida;
        return TResultadoReabertura::Falha;
    } catch (const std::exception &e) {
        reopenLog.Write(kLogWarning, QStringLiteral("PedirReabertura"), QString::fromUtf8(e.what()));
        return TResultadoReabertura::Falha;
    }
}

void ExcluirApontamentoLocal(TOrvIBTransaction *transaction, int clienteId, const QDate &competencia)
{
    const QDate first(competencia.year(), competencia.month(), 1);
    // Both deletes take the same two parameters and run in the caller's transaction, so a rollback
    // restores both tables.
    for (const char *sql : {"delete from MOV_FOL where COMPETENCIA = :COMPETENCIA and CLIENTEID = :CLIENTEID",
                            "delete from MOV_FOL_CLIENTE where COMPETENCIA = :COMPETENCIA and CLIENTEID = :CLIENTEID"}) {
        TCmIBSQL st;
        st.SetDatabase(transaction->DefaultDatabase());
        st.SetTransaction(transaction);
        st.SetSQL(QString::fromLatin1(sql));
        st.ParamByName(QStringLiteral("COMPETENCIA")).SetAsDate(first);
        st.ParamByName(QStringLiteral("CLIENTEID")).SetAsInteger(clienteId);
        st.ExecQuery();
    }
}

} // namespace tarvix
