/*
 * Runs fixed selects and adds each result as a tagged section of a TExportFile, for the uploads of
 * protocols, files, employees and processes. Every builder takes the same path: a TBuilderQuery
 * ties the statement to the caller's transaction, Bind fills its parameters, and AddQuery executes
 * it, hands the open cursor to the file and closes it. The attachments of a protocol's taxes are
 * instead read row by row into a list beside the file. Nothing here commits, so ending the
 * transaction is left to the caller.
 */
#include "portal/export/movement_export.h"

#include <memory>

#include "framework/data/cm_ibsql.h"
#include "platform/fb/fb_statement.h"
#include "framework/data/orv_ib_transaction.h"

namespace tarvix {

namespace {

// A statement on the given transaction, which is started here if it is not yet running; a
// builder's later queries then find it running and read on it.
struct TBuilderQuery {
    std::unique_ptr<TCmIBSQL> sql = std::make_unique<TCmIBSQL>();
    TBuilderQuery(TOrvIBTransaction *transaction, const QString &text)
    {
        if (!transaction->InTransaction())
            transaction->StartTransaction();
        sql->SetDatabase(transaction->DefaultDatabase());
        sql->SetTransaction(transaction);
        sql->SetSQL(text);
    }
    TBuilderQuery &Bind(const QString &name, int value)
    {
        sql->ParamByName(name).SetAsInteger(value);
        return *this;
    }
};

// Executes at once, so the parameters must be bound before the call. The file takes the rows from
// the open cursor, which is why Close comes after AddSection. The column rules stay at their
// defaults, unlike the register export, which sets a decimal comma.
void AddQuery(TExportFile &file, const QString &tag, TBuilderQuery &query, const QStringList &columns = {})
{
    query.sql->ExecQuery();
    TExportColumnRules rules;
    file.AddSection(tag, *query.sql, rules, columns);
    query.sql->Close();
}

} // namespace

QString ExportGzipComment() { return QStringLiteral("Tarvix - exportação para o portal"); }

// Each query applies all four filters together, so a protocol ID paired with another client or
// month gives no rows. The taxes are added first, then PROTOCOLO and its users; the attachments go
// into result.Anexos and not into the file.
TProtocolExport BuildProtocolExport(TOrvIBTransaction *transaction, int month, int year, int clientId,
                                    int protocolId)
{
    TProtocolExport result;
    // A query passed here has to name its parameters :M, :Y and :C; the name of the protocol's
    // parameter comes from the caller.
    const auto bindAll = [&](TBuilderQuery &q, const QString &idName) -> TBuilderQuery & {
        return q.Bind(QStringLiteral("M"), month).Bind(QStringLiteral("Y"), year).Bind(QStringLiteral("C"), clientId)
            .Bind(idName, protocolId);
    };
    TBuilderQuery taxes(transaction,
                        QStringLiteral("select ID as IMPOSTO_DISPONIVEL_ID, CLIENTEID as CLIENTE_ID, IMPOSTOID as "
                                       "IMPOSTO_ID, MESREFERENCIA, ANOREFERENCIA, RESIDUO_ANTERIOR, BASE_CALCULO, VALOR, "
                                       "ALIQUOTA, CODIGO_SERVICO, VENCIMENTO, AUTORIZADO, ATRASADO, VALOR_MULTA, "
                                       "VALOR_JUROS, VALOR_TOTAL, PAGAR_ATRASADO_ATE, PERIODO_APURACAO, "
                                       "BASE_CALCULO_ACUMULADO, PROTOCOLOID, OBS, RETIDO_FONTE, QUOTA, ANEXOID from "
                                       "IMPOSTO_DISPONIVEL where MESREFERENCIA = :M and ANOREFERENCIA = :Y and "
                                       "CLIENTEID = :C and PROTOCOLOID = :P"));
    AddQuery(result.File, QStringLiteral("IMPOSTO_DISPONIVEL"), bindAll(taxes, QStringLiteral("P")));

    // Gives one row per tax, not per attachment: two taxes pointing at the same ANEXO make two
    // entries in Anexos. Through the outer join, a tax whose ANEXOID has no ANEXO row still makes
    // an entry, with the ANEXO columns null.
    TBuilderQuery anexos(transaction,
                         QStringLiteral("select IPD.ANEXOID, A.IDMD5, A.CONTENT, A.FILENAME, A.EXTENSION, A.FILESIZE, "
                                        "A.EXPIRA from IMPOSTO_DISPONIVEL IPD left outer join ANEXO A on ( A.ID = "
                                        "IPD.ANEXOID ) where IPD.MESREFERENCIA = :M and IPD.ANOREFERENCIA = :Y and "
                                        "IPD.CLIENTEID = :C and IPD.PROTOCOLOID = :P and IPD.ANEXOID > 0"));
    bindAll(anexos, QStringLiteral("P")).sql->ExecQuery();
    while (!anexos.sql->Eof()) {
        TAnexoExport anexo;
        TCmIBSQL &q = *anexos.sql;
        anexo.AnexoId = q.FieldByName(QStringLiteral("ANEXOID")).AsInteger();
        // Cut to 32 characters, the length of an MD5 digest in hex.
        anexo.IdMd5 = q.FieldByName(QStringLiteral("IDMD5")).AsString().left(32);
        // Read as raw bytes through the statement, not as text like the columns around it: the
        // content is binary, and a text conversion could change it.
        anexo.Content = q.Statement().AsBytes(q.FieldIndex(QStringLiteral("CONTENT")));
        anexo.FileName = q.FieldByName(QStringLiteral("FILENAME")).AsString();
        anexo.Extension = q.FieldByName(QStringLiteral("EXTENSION")).AsString();
        anexo.FileSize = q.FieldByName(QStringLiteral("FILESIZE")).AsString();
        const TCmIBSQLField expira = q.FieldByName(QStringLiteral("EXPIRA"));
        // A null date, which a missing ANEXO row gives too, becomes zeros in the same
        // ten-character form; 5 March 2024 becomes 2024-03-05.
        anexo.Expira = expira.IsNull() ? QStringLiteral("0000-00-00")
                                       : expira.AsDate().toString(QStringLiteral("yyyy-MM-dd")).left(10);
        result.Anexos << anexo;
        q.Next();
    }
    anexos.sql->Close();

    TBuilderQuery protocol(transaction,
                           QStringLiteral("select ID, IDMD5, MESREFERENCIA, ANOREFERENCIA, TIPO, EMISSAO, USUARIOID, "
                                          "CLIENTEID, ASSINATURA_DATA, TARVIX_USUARIOID, ASSINATURA_IP, ENVIADO, "
                                          "ENVIO_DATA, ASSINADO, TUDO from PROTOCOLO where MESREFERENCIA = :M and "
                                          "ANOREFERENCIA = :Y and CLIENTEID = :C and ID = :P"));
    AddQuery(result.File, QStringLiteral("PROTOCOLO"), bindAll(protocol, QStringLiteral("P")));

    // The test on PU.ID cancels the outer join: a protocol without users would give one row of
    // null user columns, and the test removes it.
    TBuilderQuery users(transaction,
                        QStringLiteral("select PU.ID, PU.CLIENTEID, PU.PROTOCOLOID, PU.TARVIX_USUARIOID, "
                                       "PU.ANOREFERENCIA, PU.MESREFERENCIA from PROTOCOLO P left outer join "
                                       "PROTOCOLO_USUARIO PU on (PU.PROTOCOLOID = P.ID) where P.MESREFERENCIA = :M and "
                                       "P.ANOREFERENCIA = :Y and P.CLIENTEID = :C and P.ID = :P and PU.ID is not null"));
    AddQuery(result.File, QStringLiteral("PROTOCOLO_USUARIO"), bindAll(users, QStringLiteral("P")));
    return result;
}

TExportFile BuildCategoriesExport(TOrvIBTransaction *transaction)
{
    TExportFile file;
    TBuilderQuery categories(transaction, QStringLiteral("select ID, TITULO, DONOID, NIVEL from CATEGORIA order by ID"));
    AddQuery(file, QStringLiteral("CATEGORIA"), categories);
    return file;
}

// Adds to the categories' file, so CATEGORIA comes before ARQUIVO_USUARIO. Just the second query
// depends on `arquivoId`; for an ID without users the whole folder tree is still exported.
TExportFile BuildFileExport(TOrvIBTransaction *transaction, int arquivoId)
{
    TExportFile file = BuildCategoriesExport(transaction);
    TBuilderQuery users(transaction, QStringLiteral("select ID, ARQUIVOID, TARVIX_USUARIOID from ARQUIVO_USUARIO "
                                                    "where ARQUIVOID = :ID"));
    AddQuery(file, QStringLiteral("ARQUIVO_USUARIO"), users.Bind(QStringLiteral("ID"), arquivoId));
    return file;
}

TExportFile BuildEmployeesExport(TOrvIBTransaction *transaction, int clientId)
{
    TExportFile file;
    // One list serves both the select and AddSection, so that the names and their order cannot
    // drift apart; a column is added or moved here alone.
    const QStringList employeeColumns = {
        QStringLiteral("ID"), QStringLiteral("CLIENTEID"), QStringLiteral("MATRICULA"), QStringLiteral("NOME"),
        QStringLiteral("NASCIMENTO"), QStringLiteral("PIS_PASEP"), QStringLiteral("ADMISSAO"),
        QStringLiteral("RESCISAO"), QStringLiteral("NUMERO_CTPS"), QStringLiteral("SERIE_CTPS"),
        QStringLiteral("CATEGORIA_TRAB"), QStringLiteral("SALARIO"), QStringLiteral("ENDERECO_IMPORTADO"),
        QStringLiteral("ENDERECO_COMPLETO"), QStringLiteral("BAIRRO"), QStringLiteral("CIDADE"),
        QStringLiteral("ESTADO"), QStringLiteral("AFASTAMENTO"), QStringLiteral("MOTIVO"),
        QStringLiteral("ATUALIZACAO_COMP"), QStringLiteral("CEP"), QStringLiteral("ORIGEM")};
    TBuilderQuery employees(transaction, QStringLiteral("select %1 from FUNCIONARIO where CLIENTEID = :C order by ID")
                                             .arg(employeeColumns.join(QStringLiteral(", "))));
    AddQuery(file, QStringLiteral("FUNCIONARIO"), employees.Bind(QStringLiteral("C"), clientId), employeeColumns);
    TBuilderQuery events(transaction, QStringLiteral("select ID, CLIENTEID, EVENTO_FOLHAID from CLIENTE_EVENTO where "
                                                     "CLIENTEID = :C order by ID"));
    AddQuery(file, QStringLiteral("CLIENTE_EVENTO"), events.Bind(QStringLiteral("C"), clientId));
    TBuilderQuery places(transaction, QStringLiteral("select ID, CLIENTEID, CODIGO, LOCAL, DESATIVADO from LOCAL where "
                                                     "CLIENTEID = :C order by ID"));
    AddQuery(file, QStringLiteral("LOCAL"), places.Bind(QStringLiteral("C"), clientId));
    return file;
}

// PROC is read whole, while the other two queries are narrowed to `processId`; for an ID that does
// not exist, the PROC rows are still exported.
TExportFile BuildProcessExport(TOrvIBTransaction *transaction, int processId)
{
    TExportFile file;
    TBuilderQuery kinds(transaction, QStringLiteral("select ID, NOME from PROC order by ID"));
    AddQuery(file, QStringLiteral("PROC"), kinds);
    TBuilderQuery process(transaction,
                          QStringLiteral("select ID, PROCID, CLIENTEID, CRIADOID, RESPONSAVELID, INICIO, TERMINO, "
                                         "ENCERRADO, OBSERVACAO, ENVIAR_WEB, OBSERVACAO_CLIENTE from PROCESSO where ID = :ID"));
    AddQuery(file, QStringLiteral("PROCESSO"), process.Bind(QStringLiteral("ID"), processId));
    TBuilderQuery steps(transaction,
                        QStringLiteral("select ID, PROCESSOID, USUARIOID, DATA, DESCRICAO, TIPO_EVENTO, ENVIAR_WEB from "
                                       "PROCESSO_EVE where PROCESSOID = :ID order by ID"));
    AddQuery(file, QStringLiteral("PROCESSO_EVE"), steps.Bind(QStringLiteral("ID"), processId));
    return file;
}

// The search runs over the compressed bytes, so "gcc" in the employees' data does not by itself
// cause a second packing. Taking those bytes as evenly spread, three given ones appear at a
// position once in 256 * 256 * 256 = 16777216 cases, so in about one of sixteen packed files of 1
// MiB.
QByteArray EmployeesGzip(const QByteArray &data, const QString &fileName, const QString &comment)
{
    const QByteArray packed = GzipBytes(data, fileName, comment, TExportGzipStrategy::HuffmanOnly);
    if (!packed.contains("gcc"))
        return packed;
    return GzipBytes(data, fileName, comment, TExportGzipStrategy::Default);
}

} // namespace tarvix
