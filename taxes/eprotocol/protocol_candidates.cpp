#include "taxes/eprotocol/protocol_candidates.h"

#include <QHash>
#include <QSet>

#include "platform/fb/fb_statement.h"
#include "taxes/eprotocol/protocol_items.h"

namespace tarvix {

QString TUsuarioPortal::Descricao() const
{
    return QStringLiteral("Usuário: (") + Usuario + QStringLiteral(") E-mail: (") + Email + QLatin1Char(')');
}

QList<TClienteCandidato> CarregaCandidatosProtocolo(FbTransaction &transaction, int ano, int mes,
                                                    int somenteUsuarioId)
{
    const QString free = QStringLiteral(
        " IDP.ANOREFERENCIA = :ANO and IDP.MESREFERENCIA = :MES and IDP.AUTORIZADO = '1' "
        "and coalesce(IDP.PROTOCOLOID, 0) = 0 and (:USUARIOID = 0 or IDP.USUARIOID = :USUARIOID) ");
    QList<TClienteCandidato> clients;
    FbStatement st(&transaction);
    st.Prepare(QStringLiteral("select distinct C.ID, C.CODIGO, C.NOME from IMPOSTO_DISPONIVEL IDP "
                              "join CLIENTE C on C.ID = IDP.CLIENTEID where") +
               free + QStringLiteral("order by C.CODIGO, C.ID"));
    st.SetInt64(QStringLiteral("ANO"), ano);
    st.SetInt64(QStringLiteral("MES"), mes);
    st.SetInt64(QStringLiteral("USUARIOID"), somenteUsuarioId);
    st.Execute();
    while (st.Fetch()) {
        TClienteCandidato c;
        c.ClienteID = int(st.AsInt64(0));
        c.Codigo = st.AsString(1).trimmed();
        c.Nome = st.AsString(2).trimmed();
        clients << c;
    }
    st.Close();

    FbStatement taxes(&transaction);
    taxes.Prepare(QStringLiteral(
        "select IDP.ID, IDP.IMPOSTOID, I.TITULO, IDP.ANEXOID, IDP.OBS, IDP.VENCIMENTO, IDP.ATRASADO, IDP.VALOR, "
        "IDP.VALOR_TOTAL, IDP.RESIDUO_ANTERIOR, IDP.BASE_CALCULO, IDP.VALOR_JUROS, C.UTILIZA_QUOTA, IDP.QUOTA, "
        "IDP.ORIGEM, U.PRIMEIRO_NOME, U.ULTIMO_NOME from IMPOSTO_DISPONIVEL IDP "
        "join CLIENTE C on C.ID = IDP.CLIENTEID left join IMPOSTO I on I.ID = IDP.IMPOSTOID "
        "left join USUARIO U on U.ID = IDP.USUARIOID where IDP.CLIENTEID = :CLIENTEID and") +
                  free + QStringLiteral("order by IDP.IMPOSTOID, IDP.ID"));
    // The portal users who may sign, read once for the run (TARVIX_USUARIO has no index on
    // CLIENTEID) and handed to their clients in the order of the read.
    QHash<int, QList<TUsuarioPortal>> usersOf;
    if (!clients.isEmpty()) {
        QSet<int> wanted;
        for (const TClienteCandidato &c : clients)
            wanted.insert(c.ClienteID);
        FbStatement users(&transaction);
        users.Prepare(QStringLiteral(
            "select U.CLIENTEID, U.ID, U.USUARIO, U.EMAIL from TARVIX_USUARIO U where U.CLIENTEID is not null "
            "and coalesce(U.DESATIVADO, 'F') <> 'T' and (U.TUDO = 'S' or exists (select 1 from TARVIX_USUARIO_ROTINA UR "
            "join TARVIX_ROTINA R on R.ID = UR.TARVIX_ROTINAID where UR.TARVIX_USUARIOID = U.ID and R.CTRL_INDEX = 1 "
            "and UR.STATUS > 0)) order by U.USUARIO, U.ID"));
        users.Execute();
        while (users.Fetch()) {
            const int clientId = int(users.AsInt64(0));
            if (wanted.contains(clientId))
                usersOf[clientId] << TUsuarioPortal{int(users.AsInt64(1)), users.AsString(2).trimmed(),
                                                    users.AsString(3).trimmed()};
        }
        users.Close();
    }
    for (TClienteCandidato &c : clients) {
        taxes.SetInt64(QStringLiteral("CLIENTEID"), c.ClienteID);
        taxes.SetInt64(QStringLiteral("ANO"), ano);
        taxes.SetInt64(QStringLiteral("MES"), mes);
        taxes.SetInt64(QStringLiteral("USUARIOID"), somenteUsuarioId);
        taxes.Execute();
        while (taxes.Fetch()) {
            TImpostoCandidato t;
            t.ID = int(taxes.AsInt64(0));
            t.ImpostoID = int(taxes.AsInt64(1));
            t.Titulo = taxes.AsString(2).trimmed();
            t.AnexoID = taxes.IsNull(3) ? 0 : int(taxes.AsInt64(3));
            t.Obs = taxes.AsString(4);
            t.Vencimento = taxes.AsDate(5);
            TValorImposto v;
            v.ImpostoID = t.ImpostoID;
            v.SomaBase = t.ImpostoID == 14;
            v.Atrasado = taxes.AsString(6).trimmed() == QLatin1String("T");
            v.Valor = taxes.AsCurrency(7);
            v.ValorTotal = taxes.AsCurrency(8);
            v.Residuo = taxes.AsCurrency(9);
            v.Base = taxes.AsCurrency(10);
            v.Juros = taxes.AsCurrency(11);
            v.ClienteUsaQuota = taxes.AsString(12).trimmed() == QLatin1String("1");
            v.Quota = taxes.AsString(13);
            t.Valor = ValorImposto(v);
            t.Origem = OrigemImposto(taxes.AsString(14).trimmed(), taxes.AsString(15), taxes.AsString(16));
            c.Impostos << t;
        }
        taxes.Close();
        c.Usuarios = usersOf.value(c.ClienteID);
    }
    return clients;
}

} // namespace tarvix
