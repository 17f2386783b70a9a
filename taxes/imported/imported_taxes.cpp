/*
 * Reads a client's imported taxes of one month, tells whether one may be authorised and writes
 * back the user's choices. Each row keeps the authorisation and attachment as they were read; the
 * save skips lines equal to them and makes each update conditional on them, so a row altered
 * meanwhile stops the save. A few tax numbers select their own remarks, codes and totals. Commit
 * and rollback are left to the caller.
 */
#include "taxes/imported/imported_taxes.h"

#include "framework/data/row_set_changes.h"

#include "framework/data/orv_ib_transaction.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "platform/core/formats.h"
#include "platform/fb/fb_statement.h"
#include "taxes/authgroups/authorised_taxes.h"
#include "taxes/eprotocol/dm_protocolo.h"

namespace tarvix {

namespace {

QString money(Currency value)
{
    return FormatFloat(QStringLiteral("#,##0.00"), value.ToDouble());
}

} // namespace

// somenteGruposDoUsuario is a user id that limits the taxes to those authorised for that user; 0
// turns the condition off. The left joins keep a tax that has no attachment or no client-specific
// code.
QList<TImpostoImportado> CarregaImpostosImportados(FbTransaction &transaction, int clienteId, int ano, int mes,
                                                   bool clienteUsaQuota, int somenteGruposDoUsuario)
{
    FbStatement st(&transaction);
    st.Prepare(QStringLiteral(
        "select IDP.ID, IDP.IMPOSTOID, I.GUIA, I.TITULO, I.CODIGO_RECEITA, CI.COD_REC_NOVO, IDP.VENCIMENTO, IDP.VALOR, "
        "IDP.BASE_CALCULO, IDP.RESIDUO_ANTERIOR, IDP.VALOR_JUROS, IDP.QUOTA, IDP.ALIQUOTA, IDP.CODIGO_SERVICO, "
        "IDP.PROTOCOLOID, IDP.OBS, IDP.AUTORIZADO, IDP.ANEXOID, A.FILENAME, A.EXTENSION, I.DESATIVACAO_DATA "
        "from IMPOSTO_DISPONIVEL IDP left join IMPOSTO I on I.ID = IDP.IMPOSTOID "
        "left join ANEXO A on A.ID = IDP.ANEXOID "
        "left join CLIENTE_IMPOSTO CI on CI.CLIENTEID = IDP.CLIENTEID and CI.IMPOSTOID = IDP.IMPOSTOID "
        "where IDP.CLIENTEID = :ID and IDP.MESREFERENCIA = :MES and IDP.ANOREFERENCIA = :ANO and IDP.ORIGEM = 'I' "
        "and (:USUARIOID = 0 or IDP.IMPOSTOID in (") + AuthorisedTaxesOfUserSql() +
               QStringLiteral(")) order by IDP.IMPOSTOID, IDP.VENCIMENTO, IDP.ID"));
    st.SetInt64(QStringLiteral("ID"), clienteId);
    st.SetInt64(QStringLiteral("MES"), mes);
    st.SetInt64(QStringLiteral("ANO"), ano);
    st.SetInt64(QStringLiteral("USUARIOID"), somenteGruposDoUsuario);
    st.Execute();
    QList<TImpostoImportado> rows;
    while (st.Fetch()) {
        TImpostoImportado t;
        // Columns are read by position in the select, 0 to 20, so one inserted in the middle
        // shifts every later index.
        t.ID = int(st.AsInt64(0));
        t.ImpostoID = int(st.AsInt64(1));
        t.Guia = int(st.AsInt64(2));
        const Currency valor = st.AsCurrency(7), base = st.AsCurrency(8), residuo = st.AsCurrency(9),
                       juros = st.AsCurrency(10);
        const QString quota = st.AsString(11), servico = st.AsString(13).trimmed();
        // The title, then its remarks after a blank ("IRPJ [Quota: única]").
        const QString nome = st.AsString(3).trimmed();
        QString titulo;
        // Quota remarks need both tax 6 or 7 and a client using quotas. Quota 3 gives "[Quota: 3]
        // + (Taxa Selic somente no site)", a blank one "[Quota: única]".
        if ((t.ImpostoID == 6 || t.ImpostoID == 7) && clienteUsaQuota) {
            if (!quota.trimmed().isEmpty()) {
                titulo += QStringLiteral("[Quota: ") + quota.trimmed() + QLatin1Char(']');
                if (quota.trimmed() == QLatin1String("3"))
                    titulo += QStringLiteral(" + (Taxa Selic somente no site)");
            } else {
                titulo += QStringLiteral("[Quota: única]");
            }
        }
        if (t.ImpostoID == 13)
            titulo += QStringLiteral("[Aliq:") + QString::number(st.AsDouble(12)) + QStringLiteral(" Cód.Rec.:") +
                      servico + QLatin1Char(']');
        if (t.ImpostoID == 14) {
            titulo += QStringLiteral("[Cód.Pagto. GPS:") + servico;
            if (base > Currency())
                titulo += QStringLiteral(" Terceiros:") + money(base);
            titulo += QLatin1Char(']');
        }
        // A negative residue is shown too, not just a positive one.
        if (residuo != Currency())
            titulo += QStringLiteral("[Resid.Ant.: ") + money(residuo) + QLatin1Char(']');
        t.Desativado = !st.IsNull(20);
        if (t.Desativado)
            titulo += QStringLiteral("[Imposto Desativado]");
        t.Titulo = titulo.isEmpty() ? nome : nome + QLatin1Char(' ') + titulo;
        // The client's own code in COD_REC_NOVO wins over the tax's CODIGO_RECEITA; tax 10 shows
        // none and tax 14 its service code.
        if (t.ImpostoID == 10)
            t.CodReceita.clear();
        else if (t.ImpostoID == 14)
            t.CodReceita = QStringLiteral("GPS:") + servico;
        else
            t.CodReceita = st.AsString(5).trimmed().isEmpty() ? st.AsString(4).trimmed() : st.AsString(5).trimmed();
        t.Vencimento = st.IsNull(6) ? QDate() : st.AsDate(6);
        t.Valor = valor;
        // With value 100, base 20 and residue 5, tax 14 totals 125 and another tax 105. Interest
        // of 3 makes that 108 for tax 6 when the client uses quotas and a quota is filled in.
        t.Total = t.ImpostoID == 14 ? valor + base + residuo : valor + residuo;
        if ((t.ImpostoID == 6 || t.ImpostoID == 7) && clienteUsaQuota && !quota.trimmed().isEmpty())
            t.Total = t.Total + juros;
        t.ProtocoloID = st.IsNull(14) ? 0 : int(st.AsInt64(14));
        t.Obs = st.AsString(15);
        // Same test as in the update's condition, so memory and table agree on what counts as
        // authorised.
        t.Autorizado = st.AsString(16).trimmed() == QLatin1String("1");
        t.AnexoID = st.IsNull(17) ? 0 : int(st.AsInt64(17));
        // Leaves 0 as the one value for "no attachment", which the save's comparison relies on.
        if (t.AnexoID < 1)
            t.AnexoID = 0;
        if (t.AnexoID > 0)
            t.AnexoNome = st.AsString(18).trimmed() + QLatin1Char('.') + st.AsString(19).trimmed();
        rows << t;
    }
    st.Close();
    return rows;
}

// Returns the first reason that applies, empty when the tax may be authorised. temAnexo comes from
// the caller because the screen may hold an attachment not yet saved. Without one, Guia 3 is
// refused, while Guia 1 passes unless the tax is 10, 13 or deactivated.
QString MotivoNaoAutorizavel(const TImpostoImportado &imposto, bool temAnexo)
{
    if (!temAnexo && imposto.Guia >= 2 && imposto.Guia <= 6)
        return QStringLiteral("Para autorizar esse imposto você precisa anexar a guia em formato PDF.");
    if (!temAnexo && imposto.ImpostoID == 10)
        return QStringLiteral("Para autorizar o Simples você precisa anexar a guia em formato PDF.");
    if (!temAnexo && imposto.ImpostoID == 13)
        return QStringLiteral("Para autorizar o Iss você precisa anexar a guia em formato PDF.");
    if (imposto.Desativado)
        return QStringLiteral("Este imposto foi desativado.");
    return QString();
}

// Writes the changed lines in the given transaction, starting it if needed, without committing. An
// exception can leave earlier lines updated, so the caller has to roll back.
TGravacaoAutorizacao GravaAutorizacoes(TOrvIBTransaction *transaction, int clienteId, const QString &codigoCliente,
                                       int ano, int mes, const QString &referencia,
                                       const QList<TImpostoImportado> &impostos,
                                       const QList<TAutorizacaoLinha> &linhas, int usuarioId, const QString &tela,
                                       const QString &formulario)
{
    if (!transaction->InTransaction())
        transaction->StartTransaction();
    TGravacaoAutorizacao result;
    bool protocoloAlterado = false;
    // Settles one answer for the whole save before anything is written. If one tax of protocol 70
    // is unticked with confirmation and another only gets a new attachment, both count as protocol
    // changes below and 70 is listed once; with the attachment alone, the line is saved but no
    // protocol is listed.
    for (int i = 0; i < impostos.size() && i < linhas.size(); ++i) {
        const TImpostoImportado &t = impostos[i];
        const TAutorizacaoLinha &l = linhas[i];
        if (t.ProtocoloID > 0 && ((t.Autorizado && !l.Marcado && l.ConfirmouProtocolo) || (!t.Autorizado && l.Marcado)))
            protocoloAlterado = true;
    }
    FbStatement st(&transaction->Handle());
    // The case expressions bring the stored values to the form they have in memory: a null or
    // blank AUTORIZADO compares as 0, and so does a null ANEXOID, which a plain equality would
    // never match.
    st.Prepare(QStringLiteral(
        "update IMPOSTO_DISPONIVEL set AUTORIZADO = :AUTORIZADO, USUARIOID = :USUARIOID, ANEXOID = :ANEXOID "
        "where CLIENTEID = :CLIENTEID and MESREFERENCIA = :MES and ANOREFERENCIA = :ANO and IMPOSTOID = :IMPOSTOID "
        "and ORIGEM = 'I' and ID = :ID and (case when trim(AUTORIZADO) = '1' then 1 else 0 end) = :LIDO_AUTORIZADO "
        "and (case when ANEXOID > 0 then ANEXOID else 0 end) = :LIDO_ANEXOID"));
    TdmProtocolo recorder(transaction->DefaultDatabase());
    for (int i = 0; i < impostos.size() && i < linhas.size(); ++i) {
        const TImpostoImportado &t = impostos[i];
        const TAutorizacaoLinha &l = linhas[i];
        if (l.Marcado == t.Autorizado && l.AnexoID == t.AnexoID)
            continue;
        const QString historico = QStringLiteral("Cód. Cliente:") + codigoCliente +
                                  (l.Marcado ? QStringLiteral("Autorizado - ") : QStringLiteral("Desautorizado - ")) +
                                  t.Titulo + QStringLiteral("|Cód. Receita:") + t.CodReceita + QStringLiteral("|Vecto.:") +
                                  t.Vencimento.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral("|Ref.:") +
                                  referencia + QStringLiteral("|Valor:") + money(t.Total);
        st.SetString(QStringLiteral("AUTORIZADO"), l.Marcado ? QStringLiteral("1") : QStringLiteral("0"));
        st.SetInt64(QStringLiteral("USUARIOID"), usuarioId);
        if (l.AnexoID > 0)
            st.SetInt64(QStringLiteral("ANEXOID"), l.AnexoID);
        else
            st.SetNull(QStringLiteral("ANEXOID"));
        st.SetInt64(QStringLiteral("CLIENTEID"), clienteId);
        st.SetInt64(QStringLiteral("MES"), mes);
        st.SetInt64(QStringLiteral("ANO"), ano);
        st.SetInt64(QStringLiteral("IMPOSTOID"), t.ImpostoID);
        st.SetInt64(QStringLiteral("ID"), t.ID);
        // Only while the tax is stored as it was read: another workstation's change refuses it.
        st.SetInt64(QStringLiteral("LIDO_AUTORIZADO"), t.Autorizado ? 1 : 0);
        st.SetInt64(QStringLiteral("LIDO_ANEXOID"), t.AnexoID > 0 ? t.AnexoID : 0);
        st.Execute();
        // No row matched the values read. If a tax was read as not authorised and another
        // workstation has authorised it since, the stored 1 doesn't equal the 0 sent, and the save
        // ends here.
        if (st.RowsAffected() == 0)
            RaiseRowChanged(QStringLiteral("IMPOSTO_DISPONIVEL: imported tax %1 changed by another transaction since it "
                                           "was read")
                                .arg(t.ID));
        ++result.Gravadas;
        if (t.ProtocoloID > 0 && protocoloAlterado) {
            if (!result.Protocolos.contains(t.ProtocoloID))
                result.Protocolos << t.ProtocoloID;
            // Recorded in the same transaction: a failed save leaves no cancelled tax behind.
            if (!l.Marcado)
                recorder.RecordCancelledTax(t.ProtocoloID, t.ImpostoID, t.Valor, t.Vencimento, QDate(ano, mes, 1),
                                            transaction);
            // A protocol tax gets two log entries with the same text, this one under the
            // protocol's screen and number and the one below under the calling form with 0.
            if (ClsDBDataModule)
                ClsDBDataModule->LogUserAction(transaction, QStringLiteral("Manutenção Protocolo Eletrônico"),
                                               QStringLiteral("frmManutencaoProtocolo"), historico, t.ProtocoloID);
        }
        if (ClsDBDataModule)
            ClsDBDataModule->LogUserAction(transaction, tela, formulario, historico, 0);
    }
    return result;
}

} // namespace tarvix
