/*
 * Finds e-Protocols by a filter and reads the rows behind one protocol: its authorised taxes, the
 * portal users of its client and its cancelled taxes. The search turns the filter into SQL text
 * plus named parameters, then binds them, runs the statement and copies each row into a plain
 * struct, whose methods later word the status, sending and due date for display. A protocol's
 * state is not read from one column: it comes from the signature flag together with the number of
 * taxes still authorised. Every query runs in the caller's transaction, and none of them commits
 * it.
 */
#include "taxes/search/protocol_search.h"

#include "framework/data/sql_text.h"
#include "platform/fb/fb_statement.h"
#include "taxes/eprotocol/protocol_items.h"

namespace tarvix {

namespace {

// %1 is the alias of the subquery's table; each use passes its own, so that several copies can
// stand in one statement. The outer query must call PROTOCOLO P.
const QString kQtdAutorizados = QStringLiteral(
    "(select count(ID) from IMPOSTO_DISPONIVEL %1 where %1.PROTOCOLOID = P.ID and %1.AUTORIZADO = '1')");

// A LIKE pattern that finds `word` anywhere, its wildcards taken as plain characters.
QString likeAnywhere(const QString &word)
{
    // The backslash has to be escaped first, or the ones added for % and _ would be doubled in
    // turn. The word 50%_a becomes %50\%\_a%, which works only with the escape '\' clause that
    // MontarSQL puts after each like.
    QString escaped = word;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    escaped.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

bool zeroDate(const QDate &date)
{
    // 30/12/1899 is stored in place of an empty date, so it counts as no date here, just as in the
    // ENVIO_DATA condition of MontarSQL.
    return !date.isValid() || date == QDate(1899, 12, 30);
}

QString fullName(const QString &first, const QString &last)
{
    // The outer trim removes the joining space when either name is empty.
    return (first.trimmed() + QLatin1Char(' ') + last.trimmed()).trimmed();
}

} // namespace

QDate InicioPeriodoProtocolo(int periodo, const QDate &dataServidor)
{
    // An invalid date means no start limit: MontarSQL then leaves the period condition out and
    // searches all dates.
    if (periodo < 0 || periodo > 2 || !dataServidor.isValid())
        return QDate();
    // Period 0 goes back one month and period 2 three months. From 31/03/2023, period 0 gives
    // 28/02/2023.
    return dataServidor.addMonths(-(periodo + 1));  // QDate cuts the day to the month's length
}

QStringList PalavrasObs(const QString &obs)
{
    QStringList words;
    // The words go through CaseBlindText because MontarSQL compares them with the column wrapped
    // in CaseBlindSql; both sides must be folded alike or nothing would match. The trim also drops
    // pieces made only of tabs or line breaks.
    for (const QString &w : CaseBlindText(obs.trimmed()).split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (!w.trimmed().isEmpty())
            words << w.trimmed();
    return words;
}

TSqlPesquisa MontarSQL(const TFiltroProtocolo &filtro)
{
    TSqlPesquisa out;
    QString periodo;
    const QDate inicio = InicioPeriodoProtocolo(filtro.Periodo, filtro.DataServidor);
    if (inicio.isValid()) {
        periodo = QStringLiteral(" ( P.EMISSAO >= :EMISSAO_DE ) ");
        out.Params << qMakePair(QStringLiteral("EMISSAO_DE"), QVariant(inicio));
    }

    QStringList estados;
    const QString naoAssinado = QStringLiteral("(P.ASSINADO <> '1' or P.ASSINADO is null)");
    // NaoEnviado takes over the whole state condition; the signed, unsigned and cancelled flags
    // are not looked at when it is set.
    if (filtro.NaoEnviado) {
        estados << QStringLiteral("( %1 and ((P.ENVIO_DATA = '1899-12-30') or (P.ENVIO_DATA is null)) and (%2 > 0) )")
                       .arg(naoAssinado, kQtdAutorizados.arg(QStringLiteral("ID3")));
    } else {
        // With no state ticked the search falls back to unsigned protocols, so at least one state
        // condition is always present.
        const bool nenhum = !filtro.Assinado && !filtro.NaoAssinado && !filtro.Cancelado;
        if (filtro.Assinado)
            estados << QStringLiteral(" ( ( P.ASSINADO = '1' ) and ( %1 > 0 ) )").arg(kQtdAutorizados.arg(QStringLiteral("ID8")));
        if (filtro.NaoAssinado || nenhum)
            estados << QStringLiteral(" ( %1 and ( %2 > 0 ) )").arg(naoAssinado, kQtdAutorizados.arg(QStringLiteral("ID7")));
        // Cancelled means that no authorised tax is left, whatever the signature flag says. The
        // two other states require at least one, so a protocol falls under cancelled or under
        // them, not both.
        if (filtro.Cancelado)
            estados << QStringLiteral(" ( %1 = 0 ) ").arg(kQtdAutorizados.arg(QStringLiteral("ID9")));
    }
    const QString estado = estados.isEmpty() ? QString() : QStringLiteral("( ") + estados.join(QStringLiteral(" or ")) +
                                                               QStringLiteral(" ) ");

    QStringList cliente;
    if (filtro.ClienteID > 0) {
        cliente << QStringLiteral(" ( P.CLIENTEID = :CLIENTEID ) ");
        out.Params << qMakePair(QStringLiteral("CLIENTEID"), QVariant(filtro.ClienteID));
    }
    const QStringList palavras = PalavrasObs(filtro.Obs);
    QStringList likes;
    // Each word gets its own parameter, OBS0, OBS1 and so on, so typed text never enters the SQL
    // itself. The conditions name the alias ID3 and are valid only inside a subquery that uses it.
    for (int i = 0; i < palavras.size(); ++i) {
        const QString name = QStringLiteral("OBS%1").arg(i);
        likes << QStringLiteral(" (%1 like :%2 escape '\\') ").arg(CaseBlindSql(QStringLiteral("ID3.OBS")), name);
        out.Params << qMakePair(name, QVariant(likeAnywhere(palavras[i])));
    }
    // The words are alternatives: a note that holds one of them is enough.
    const QString obs = likes.isEmpty() ? QString() : QLatin1Char('(') + likes.join(QStringLiteral(" or ")) + QStringLiteral(") ");
    // Note and tax are tested in the same subquery, so one authorised row must satisfy both; two
    // separate subqueries would also accept a protocol whose note sits on another tax.
    if (filtro.ImpostoID > 0) {
        cliente << QStringLiteral(" ( (select count(ID) from IMPOSTO_DISPONIVEL ID3 where %1 ID3.PROTOCOLOID = P.ID and "
                                  "ID3.AUTORIZADO = '1' and ID3.IMPOSTOID = :IMPOSTOID) > 0 ) ")
                       .arg(obs.isEmpty() ? QString() : obs + QStringLiteral(" and "));
        out.Params << qMakePair(QStringLiteral("IMPOSTOID"), QVariant(filtro.ImpostoID));
    } else if (!obs.isEmpty()) {
        cliente << QStringLiteral(" ( (select count(ID) from IMPOSTO_DISPONIVEL ID3 where ID3.PROTOCOLOID = P.ID and "
                                  "ID3.AUTORIZADO = '1' and %1) > 0 ) ")
                       .arg(obs);
    }

    QStringList where;
    if (!periodo.isEmpty())
        where << periodo;
    if (!estado.isEmpty())
        where << estado;
    if (!cliente.isEmpty())
        where << cliente.join(QStringLiteral(" and "));

    // PesquisaProtocolos reads these columns by position, 0 to 28, so a column added, removed or
    // moved here must be matched there. QTD_EXPIRANDO also counts the taxes already in
    // QTD_EXPIROU, since its limit is three days later. Both use the database's current date, not
    // the filter's DataServidor. The left joins keep protocols whose client or users are not
    // found.
    out.Sql = QStringLiteral(
        "select P.ID, P.EMISSAO, P.CLIENTEID, C.CODIGO, C.NOME, C.ENDERECO, C.TEL_DDD, C.TEL, P.MESREFERENCIA, "
        "P.ANOREFERENCIA, "
        "(select count(*) from TARVIX_USUARIO T1 where T1.CLIENTEID = P.CLIENTEID and coalesce(trim(T1.SMS_TEL_1), '') <> '') + "
        "(select count(*) from TARVIX_USUARIO T2 where T2.CLIENTEID = P.CLIENTEID and coalesce(trim(T2.SMS_TEL_2), '') <> '') "
        "as CELULARES, %1 as QTDDOC, "
        "(select count(ID) from IMPOSTO_DISPONIVEL D1 where D1.PROTOCOLOID = P.ID and D1.AUTORIZADO = '1' and "
        "D1.VENCIMENTO <= current_date + 3) as QTD_EXPIRANDO, "
        "(select count(ID) from IMPOSTO_DISPONIVEL D2 where D2.PROTOCOLOID = P.ID and D2.AUTORIZADO = '1' and "
        "D2.VENCIMENTO <= current_date) as QTD_EXPIROU, "
        "(select min(D3.VENCIMENTO) from IMPOSTO_DISPONIVEL D3 where D3.PROTOCOLOID = P.ID and D3.AUTORIZADO = '1') "
        "as PRIMEIRO_VENCIMENTO, "
        "P.ASSINADO, P.ASSINATURA_DATA, P.ASSINATURA_HORA, P.ASSINATURA_IP, TU.USUARIO, P.IDMD5, P.TUDO, P.ENVIO_DATA, "
        "U.PRIMEIRO_NOME, U.ULTIMO_NOME, UC.PRIMEIRO_NOME, UC.ULTIMO_NOME, P.CANCELADOMOTIVO, P.CANCELADOEM "
        "from PROTOCOLO P left join CLIENTE C on C.ID = P.CLIENTEID "
        "left join TARVIX_USUARIO TU on TU.ID = P.TARVIX_USUARIOID left join USUARIO U on U.ID = P.USUARIOID "
        "left join USUARIO UC on UC.ID = P.CANCELADOPOR")
                  .arg(kQtdAutorizados.arg(QStringLiteral("D0")));
    if (!where.isEmpty())
        out.Sql += QStringLiteral(" where ") + where.join(QStringLiteral(" and "));
    out.Sql += QStringLiteral(" order by P.ID");
    return out;
}

QString TProtocoloPesquisa::Status() const
{
    // Tested before the signature, so a signed protocol with no authorised tax left shows as
    // cancelled, in line with the search condition.
    if (QtdDoc == 0)
        return QStringLiteral("Cancelado");
    return Assinado ? QStringLiteral("Assinado") : QStringLiteral("Não Assinado");
}

bool TProtocoloPesquisa::EmailEnviado() const
{
    return !zeroDate(EnvioData);
}

QString TProtocoloPesquisa::EnviadoTexto() const
{
    if (!zeroDate(EnvioData))
        return EnvioData.toString(QStringLiteral("dd/MM/yyyy"));
    // Reached only without a sending date: a signed protocol that still has taxes no longer needs
    // the email, any other is simply not sent.
    if (!Assinado || QtdDoc < 1)
        return QStringLiteral("Não Enviado");
    return QStringLiteral("Desnecessário email");
}

QString TProtocoloPesquisa::VencimentoTexto(const QDate &dataServidor) const
{
    if (QtdDoc == 0)
        return QStringLiteral("[cancelado]");
    QString text = PrimeiroVencimento.isValid() ? PrimeiroVencimento.toString(QStringLiteral("dd/MM/yyyy")) : QString();
    // The day count is added only while the signature is pending; a signed protocol shows the bare
    // date.
    if (Assinado || !PrimeiroVencimento.isValid() || !dataServidor.isValid())
        return text;
    // With the server at 10/05, a due date of 08/05 gives -2 (vencido), 10/05 gives 0 (vence HOJE)
    // and 12/05 gives 2 (restam 2 dias). Unlike AvisoVencimento, the due day itself is not yet
    // expired here.
    const qint64 d = dataServidor.daysTo(PrimeiroVencimento);
    if (d < 0)
        return text + QStringLiteral(" [vencido]");
    if (d == 0)
        return text + QStringLiteral(" [vence HOJE]");
    if (d == 1)
        return text + QStringLiteral(" [resta 1 dia]");
    return text + QStringLiteral(" [restam %1 dias]").arg(d);
}

QList<TProtocoloPesquisa> PesquisaProtocolos(FbTransaction &transaction, const TFiltroProtocolo &filtro)
{
    const TSqlPesquisa query = MontarSQL(filtro);
    FbStatement st(&transaction);
    st.Prepare(query.Sql);
    // The parameter names carry no colon, although the SQL text writes them with one. Their number
    // varies with the filter, hence the loop.
    for (const auto &[name, value] : query.Params)
        st.SetVariant(name, value);
    st.Execute();
    QList<TProtocoloPesquisa> rows;
    while (st.Fetch()) {
        TProtocoloPesquisa p;
        p.ID = int(st.AsInt64(0));
        p.Emissao = st.AsDate(1);
        p.ClienteID = int(st.AsInt64(2));
        p.Codigo = st.AsString(3).trimmed();
        p.Nome = st.AsString(4).trimmed();
        p.Endereco = st.AsString(5).trimmed();
        p.Telefone = QLatin1Char('(') + st.AsString(6).trimmed() + QLatin1Char(')') + st.AsString(7).trimmed();
        p.Mes = int(st.AsInt64(8));
        p.Ano = int(st.AsInt64(9));
        p.Celulares = int(st.AsInt64(10));
        p.QtdDoc = int(st.AsInt64(11));
        p.QtdExpirando = int(st.AsInt64(12));
        p.QtdExpirou = int(st.AsInt64(13));
        // A null date becomes an invalid QDate, the form that VencimentoTexto and zeroDate test
        // for.
        p.PrimeiroVencimento = st.IsNull(14) ? QDate() : st.AsDate(14);
        p.Assinado = st.AsString(15).trimmed() == QLatin1String("1");
        p.AssinaturaData = st.IsNull(16) ? QDate() : st.AsDate(16);
        p.AssinaturaHora = st.IsNull(17) ? QTime() : st.AsTime(17);
        p.AssinaturaIP = st.AsString(18).trimmed();
        p.AssinadoPor = st.AsString(19).trimmed();
        p.IDMD5 = st.AsString(20).trimmed();
        p.Tudo = st.AsString(21).trimmed();
        p.EnvioData = st.IsNull(22) ? QDate() : st.AsDate(22);
        p.GeradoPor = fullName(st.AsString(23), st.AsString(24));
        p.CanceladoPor = fullName(st.AsString(25), st.AsString(26));
        p.CanceladoMotivo = st.AsString(27);
        p.CanceladoEm = st.IsNull(28) ? QDate() : st.AsDate(28);
        rows << p;
    }
    st.Close();
    return rows;
}

int ClientePorCodigo(FbTransaction &transaction, const QString &codigo)
{
    // 0 stands for not found. Used as ClienteID in a filter it would lift the client condition,
    // because MontarSQL adds that only above 0, so a caller has to tell the two cases apart.
    if (codigo.trimmed().isEmpty())
        return 0;
    FbStatement st(&transaction);
    // When several clients share a code, the lowest ID wins.
    st.Prepare(QStringLiteral("select first 1 ID from CLIENTE where CODIGO = :CODIGO order by ID"));
    st.SetString(QStringLiteral("CODIGO"), codigo.trimmed());
    st.Execute();
    const int id = st.Fetch() ? int(st.AsInt64(0)) : 0;
    st.Close();
    return id;
}

int ImpostoExistente(FbTransaction &transaction, const QString &id)
{
    bool ok = false;
    // Text that is not a whole number, or is too large for an int, leaves ok false and returns 0
    // without a query.
    const int value = id.trimmed().toInt(&ok);
    if (!ok || value <= 0)
        return 0;
    FbStatement st(&transaction);
    st.Prepare(QStringLiteral("select ID from IMPOSTO where ID = :ID"));
    st.SetInt64(QStringLiteral("ID"), value);
    st.Execute();
    const int found = st.Fetch() ? int(st.AsInt64(0)) : 0;
    st.Close();
    return found;
}

QList<TImpostoProtocolo> ImpostosDoProtocolo(FbTransaction &transaction, int protocoloId)
{
    FbStatement st(&transaction);
    // Only authorised taxes are listed, the same condition that QtdDoc counts by. The loop below
    // reads the columns by position.
    st.Prepare(QStringLiteral(
        "select IDI.ID, IDI.IMPOSTOID, I.GUIA, IDI.ANEXOID, I.TITULO, U.PRIMEIRO_NOME, U.ULTIMO_NOME, IDI.OBS, "
        "IDI.ORIGEM, IDI.PERIODO_APURACAO, IDI.MESREFERENCIA, IDI.ANOREFERENCIA, IDI.VENCIMENTO, IDI.ATRASADO, "
        "IDI.VALOR, IDI.VALOR_TOTAL, IDI.RESIDUO_ANTERIOR, IDI.BASE_CALCULO, IDI.VALOR_JUROS, IDI.QUOTA, C.UTILIZA_QUOTA, "
        "A.FILENAME, A.EXTENSION "
        "from IMPOSTO_DISPONIVEL IDI left join IMPOSTO I on I.ID = IDI.IMPOSTOID left join USUARIO U on U.ID = "
        "IDI.USUARIOID left join CLIENTE C on C.ID = IDI.CLIENTEID left join ANEXO A on A.ID = IDI.ANEXOID "
        "where IDI.PROTOCOLOID = :ID and IDI.AUTORIZADO = '1' order by IDI.IMPOSTOID, IDI.ID"));
    st.SetInt64(QStringLiteral("ID"), protocoloId);
    st.Execute();
    QList<TImpostoProtocolo> rows;
    while (st.Fetch()) {
        TImpostoProtocolo t;
        t.ID = int(st.AsInt64(0));
        t.ImpostoID = int(st.AsInt64(1));
        t.Guia = int(st.AsInt64(2));
        t.AnexoID = st.IsNull(3) ? 0 : int(st.AsInt64(3));
        t.Titulo = st.AsString(4).trimmed();
        t.Usuario = fullName(st.AsString(5), st.AsString(6));
        t.Obs = st.AsString(7);
        const QString origem = st.AsString(8).trimmed();
        // A letter other than these three leaves the origin empty.
        t.Origem = origem == QLatin1String("I")   ? QStringLiteral("Importado")
                   : origem == QLatin1String("D") ? QStringLiteral("Digitado")
                   : origem == QLatin1String("C") ? QStringLiteral("Capturado")
                                                  : QString();
        const int mes = int(st.AsInt64(10));
        const int ano = int(st.AsInt64(11));
        // Guide kind 2 shows month and year, 3 and 2024 giving 03/2024. The others show the stored
        // period date or, when it is null, the last day of the reference month: 2 and 2024 give
        // 29/02/2024. An impossible month leaves the period empty.
        if (t.Guia == 2)
            t.Periodo = QStringLiteral("%1/%2").arg(mes, 2, 10, QLatin1Char('0')).arg(ano, 4, 10, QLatin1Char('0'));
        else if (!st.IsNull(9))
            t.Periodo = st.AsDate(9).toString(QStringLiteral("dd/MM/yyyy"));
        else if (QDate(ano, mes, 1).isValid())
            t.Periodo = QDate(ano, mes, QDate(ano, mes, 1).daysInMonth()).toString(QStringLiteral("dd/MM/yyyy"));
        t.Vencimento = st.IsNull(12) ? QDate() : st.AsDate(12);
        // The amount shown is not one column: the raw values and flags are gathered here and
        // ValorImposto derives it from them. ClienteUsaQuota comes from the client's row, the rest
        // from the tax rows.
        TValorImposto v;
        v.ImpostoID = t.ImpostoID;
        v.SomaBase = t.Guia == 5;
        v.Atrasado = st.AsString(13).trimmed() == QLatin1String("T");
        v.Valor = st.AsCurrency(14);
        v.ValorTotal = st.AsCurrency(15);
        v.Residuo = st.AsCurrency(16);
        v.Base = st.AsCurrency(17);
        v.Juros = st.AsCurrency(18);
        v.Quota = st.AsString(19);
        v.ClienteUsaQuota = st.AsString(20).trimmed() == QLatin1String("1");
        t.Valor = ValorImposto(v);
        // The left join gives a null file name when the attachment row is gone; the name then
        // stays empty although AnexoID is set.
        if (t.AnexoID > 0 && !st.IsNull(21))
            t.AnexoNome = st.AsString(21).trimmed() + QLatin1Char('.') + st.AsString(22).trimmed();
        rows << t;
    }
    st.Close();
    return rows;
}

QString TUsuarioProtocolo::Celular1() const
{
    // For example, 55, 11 and 98765-4321 give "+55 (11)98765-4321". The punctuation stays even
    // when the parts are empty.
    return QStringLiteral("+%1 (%2)%3").arg(Pais1, DDD1, Tel1);
}

QString TUsuarioProtocolo::Celular2() const
{
    return QStringLiteral("+%1 (%2)%3").arg(Pais2, DDD2, Tel2);
}

QList<TUsuarioProtocolo> UsuariosDoProtocolo(FbTransaction &transaction, int protocoloId)
{
    FbStatement st(&transaction);
    // Lists every portal user of the protocol's client, linked to the protocol or not, since the
    // link is a left join. The count subquery does not depend on the user, so each row carries the
    // same total of links.
    st.Prepare(QStringLiteral(
        "select NU.ID, PU.ID, (select count(*) from PROTOCOLO_USUARIO X where X.PROTOCOLOID = P.ID and "
        "X.CLIENTEID = P.CLIENTEID), NU.USUARIO, NU.EMAIL, NU.SMS_COD_PAIS_1, NU.SMS_DDD_1, NU.SMS_TEL_1, "
        "NU.SMS_COD_PAIS_2, NU.SMS_DDD_2, NU.SMS_TEL_2, P.TUDO from PROTOCOLO P "
        "join TARVIX_USUARIO NU on NU.CLIENTEID = P.CLIENTEID "
        "left join PROTOCOLO_USUARIO PU on PU.PROTOCOLOID = P.ID and PU.TARVIX_USUARIOID = NU.ID "
        "where P.ID = :ID order by NU.USUARIO desc"));
    st.SetInt64(QStringLiteral("ID"), protocoloId);
    st.Execute();
    QList<TUsuarioProtocolo> rows;
    while (st.Fetch()) {
        TUsuarioProtocolo u;
        u.TarvixUsuarioID = int(st.AsInt64(0));
        // 0 means that the user has no link of their own to this protocol.
        u.VinculoID = st.IsNull(1) ? 0 : int(st.AsInt64(1));
        u.Usuarios = int(st.AsInt64(2));
        u.Usuario = st.AsString(3).trimmed();
        u.Email = st.AsString(4).trimmed();
        u.Pais1 = st.AsString(5).trimmed();
        u.DDD1 = st.AsString(6).trimmed();
        u.Tel1 = st.AsString(7).trimmed();
        u.Pais2 = st.AsString(8).trimmed();
        u.DDD2 = st.AsString(9).trimmed();
        u.Tel2 = st.AsString(10).trimmed();
        // TUDO = 'S' opens the protocol to all listed users; otherwise only a user's own link
        // permits signing.
        u.Permitido = st.AsString(11).trimmed() == QLatin1String("S") || u.VinculoID >= 1;
        rows << u;
    }
    st.Close();
    return rows;
}

QList<TImpostoCancelado> ImpostosCancelados(FbTransaction &transaction, int protocoloId)
{
    FbStatement st(&transaction);
    // Who cancelled is taken from the protocol, not from the cancelled tax, so every row returned
    // bears the same name.
    st.Prepare(QStringLiteral(
        "select IC.IMPOSTOID, I.TITULO, U.PRIMEIRO_NOME, U.ULTIMO_NOME, IC.REFERENCIA, IC.VENCIMENTO, IC.VALOR "
        "from IMPOSTO_CANCELADO IC left join PROTOCOLO P on P.ID = IC.PROTOCOLOID "
        "left join USUARIO U on U.ID = P.CANCELADOPOR left join IMPOSTO I on I.ID = IC.IMPOSTOID "
        "where IC.PROTOCOLOID = :ID order by IC.ID"));
    st.SetInt64(QStringLiteral("ID"), protocoloId);
    st.Execute();
    QList<TImpostoCancelado> rows;
    while (st.Fetch()) {
        TImpostoCancelado c;
        c.ImpostoID = int(st.AsInt64(0));
        c.Titulo = st.AsString(1).trimmed();
        c.CanceladoPor = fullName(st.AsString(2), st.AsString(3));
        c.Referencia = st.IsNull(4) ? QDate() : st.AsDate(4);
        c.Vencimento = st.IsNull(5) ? QDate() : st.AsDate(5);
        c.Valor = st.AsCurrency(6);
        rows << c;
    }
    st.Close();
    return rows;
}

} // namespace tarvix
