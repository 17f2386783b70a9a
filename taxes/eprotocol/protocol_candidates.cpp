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

namespace {

// The text of a one-letter column (CHAR(1) flags) without its blanks, read from the fetch
// buffer: 0 when empty or null, -1 when it holds more than one letter.
int letterOf(const FbStatement &st, int column)
{
    QByteArrayView raw = st.RawText(column);
    while (!raw.isEmpty() && raw.back() == ' ')
        raw.chop(1);
    while (!raw.isEmpty() && raw.front() == ' ')
        raw = raw.sliced(1);
    return raw.isEmpty() ? 0 : raw.size() == 1 ? uchar(raw.front()) : -1;
}

bool blankText(QByteArrayView raw)
{
    for (char ch : raw)
        if (ch != ' ')
            return false;
    return true;
}

} // namespace

QList<TClienteCandidato> CarregaCandidatosProtocolo(FbTransaction &transaction, int ano, int mes,
                                                    int somenteUsuarioId)
{
    const QString free = QStringLiteral(
        " IDP.ANOREFERENCIA = :ANO and IDP.MESREFERENCIA = :MES and IDP.AUTORIZADO = '1' "
        "and coalesce(IDP.PROTOCOLOID, 0) = 0 and (:USUARIOID = 0 or IDP.USUARIOID = :USUARIOID) ");
    QList<TClienteCandidato> clients;
    FbStatement st(&transaction);
    // From the clients, each reaching its month's rows by IDX_IPD_CLIENTE_REF (CLIENTEID,
    // ANOREFERENCIA, MESREFERENCIA): no index leads to a month's rows of every client, and a
    // read of IMPOSTO_DISPONIVEL by month would grow with every month of history.
    st.Prepare(QStringLiteral("select C.ID, C.CODIGO, C.NOME from CLIENTE C where exists (select 1 from "
                              "IMPOSTO_DISPONIVEL IDP where IDP.CLIENTEID = C.ID and") +
               free + QStringLiteral(") order by C.CODIGO, C.ID"));
    st.SetInt64(QStringLiteral("ANO"), ano);
    st.SetInt64(QStringLiteral("MES"), mes);
    st.SetInt64(QStringLiteral("USUARIOID"), somenteUsuarioId);
    st.Execute();
    while (st.Fetch()) {
        TClienteCandidato &c = clients.emplace_back();
        c.ClienteID = int(st.AsInt64(0));
        c.Codigo = st.AsString(1).trimmed();
        c.Nome = st.AsString(2).trimmed();
    }
    st.Close();

    FbStatement taxes(&transaction);
    taxes.Prepare(QStringLiteral(
        "select IDP.ID, IDP.IMPOSTOID, I.TITULO, IDP.ANEXOID, IDP.OBS, IDP.VENCIMENTO, IDP.ATRASADO, IDP.VALOR, "
        "IDP.VALOR_TOTAL, IDP.RESIDUO_ANTERIOR, IDP.BASE_CALCULO, IDP.VALOR_JUROS, C.UTILIZA_QUOTA, IDP.QUOTA, "
        "IDP.ORIGEM, U.PRIMEIRO_NOME, U.ULTIMO_NOME, IDP.USUARIOID from IMPOSTO_DISPONIVEL IDP "
        "join CLIENTE C on C.ID = IDP.CLIENTEID left join IMPOSTO I on I.ID = IDP.IMPOSTOID "
        "left join USUARIO U on U.ID = IDP.USUARIOID where IDP.CLIENTEID = :CLIENTEID and") +
                  free + QStringLiteral("order by IDP.IMPOSTOID, IDP.ID"));
    // The portal users who may sign, read once for the run (TARVIX_USUARIO has no index on
    // CLIENTEID) and handed to their clients in the order of the read.
    QHash<int, QList<TUsuarioPortal>> usersOf;
    if (!clients.isEmpty()) {
        QSet<int> wanted;
        wanted.reserve(clients.size());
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
    // Titles and origin texts repeat over the month's rows: each is made once and shared.
    QHash<int, QString> titles;
    QHash<QPair<int, qint64>, QString> origins;
    const int client = taxes.ParamIndex(QStringLiteral("CLIENTEID"));
    taxes.SetInt64(QStringLiteral("ANO"), ano);
    taxes.SetInt64(QStringLiteral("MES"), mes);
    taxes.SetInt64(QStringLiteral("USUARIOID"), somenteUsuarioId);
    for (TClienteCandidato &c : clients) {
        taxes.SetInt64(client, c.ClienteID);
        taxes.Execute();
        while (taxes.Fetch()) {
            TImpostoCandidato &t = c.Impostos.emplace_back();
            t.ID = int(taxes.AsInt64(0));
            t.ImpostoID = int(taxes.AsInt64(1));
            auto title = titles.constFind(t.ImpostoID);
            if (title == titles.cend())
                title = titles.insert(t.ImpostoID, taxes.AsString(2).trimmed());
            t.Titulo = *title;
            t.AnexoID = taxes.IsNull(3) ? 0 : int(taxes.AsInt64(3));
            if (!taxes.IsNull(4))
                t.Obs = taxes.AsString(4);
            t.Vencimento = taxes.AsDate(5);
            TValorImposto v;
            v.ImpostoID = t.ImpostoID;
            v.SomaBase = t.ImpostoID == 14;
            v.Atrasado = letterOf(taxes, 6) == 'T';
            v.Valor = taxes.AsCurrency(7);
            v.ValorTotal = taxes.AsCurrency(8);
            v.Residuo = taxes.AsCurrency(9);
            v.Base = taxes.AsCurrency(10);
            v.Juros = taxes.AsCurrency(11);
            v.ClienteUsaQuota = letterOf(taxes, 12) == '1';
            if (!blankText(taxes.RawText(13)))
                v.Quota = taxes.AsString(13);
            t.Valor = ValorImposto(v);
            // (the text depends on the origin's letter and the user alone; any other value reads "Sem origem:")
            const QPair<int, qint64> who{letterOf(taxes, 14), taxes.IsNull(17) ? -1 : taxes.AsInt64(17)};
            auto origin = origins.constFind(who);
            if (origin == origins.cend())
                origin = origins.insert(who, OrigemImposto(taxes.AsString(14).trimmed(), taxes.AsString(15),
                                                           taxes.AsString(16)));
            t.Origem = *origin;
        }
        taxes.Close();
        c.Usuarios = usersOf.value(c.ClienteID);
    }
    return clients;
}

} // namespace tarvix
