/*
 * Reads the invoice batches still to be sent: how many there are, their rows for display, and the
 * files to send for chosen ones. The three queries share one condition, a batch not marked 'T'
 * whose file has a client, so they must be changed together. Everything runs in the caller's
 * transaction and only reads; marking a batch as sent is not done here.
 */
#include "portal/invoices/batch_store.h"

#include "portal/files/file_sql.h"

namespace tarvix {

int ContarLotePendente(TOrvIBTransaction *transaction)
{
    // The NULL test is needed because in SQL a NULL ENVIADO compared with <> 'T' is not true, and
    // the batch would be missed. The CLIENTEID test also drops batches whose file row no longer
    // exists, since the outer join gives NULL there.
    return FileScalar(transaction, QStringLiteral("select count(*) as TOT  from LOTE_TARVIX LN  left outer join ARQUIVO "
                                                  "A on ( A.ID = LN.ARQUIVOID ) where (LN.ENVIADO <> 'T' or LN.ENVIADO is "
                                                  "NULL) and ( A.CLIENTEID is not null )"));
}

QList<TPendingBatch> LoadPendingBatches(TOrvIBTransaction *transaction)
{
    // Invoice and user are outer joined, so a batch lacking either is still listed. The order is
    // by batch ID.
    auto sql = FileStatement(
        transaction,
        QStringLiteral(" select LN.*, F.VENCIMENTO, C.CODIGO, C.NOME, U.PRIMEIRO_NOME, U.ULTIMO_NOME  from LOTE_TARVIX LN "
                       "  left outer join ARQUIVO A on ( A.ID = LN.ARQUIVOID )  left outer join CLIENTE C on ( C.ID = "
                       "A.CLIENTEID )  left outer join FATURA F on ( F.ID = LN.FATURAID )  left outer join USUARIO U on ( "
                       "U.ID = LN.CRIADOPORID )  where (LN.ENVIADO <> 'T' or LN.ENVIADO is NULL) and ( A.CLIENTEID is not "
                       "null ) order by LN.ID"));
    QList<TPendingBatch> rows;
    for (sql->ExecQuery(); !sql->Eof(); sql->Next()) {
        TPendingBatch row;
        row.ID = sql->FieldByName(QStringLiteral("ID")).AsInteger();
        row.ArquivoId = sql->FieldByName(QStringLiteral("ARQUIVOID")).AsInteger();
        row.FaturaId = sql->FieldByName(QStringLiteral("FATURAID")).AsInteger();
        row.Codigo = sql->FieldByName(QStringLiteral("CODIGO")).AsString();
        row.Nome = sql->FieldByName(QStringLiteral("NOME")).AsString();
        row.NumeroFatura = sql->FieldByName(QStringLiteral("NUMERO_FATURA")).AsString();
        row.Vencimento = sql->FieldByName(QStringLiteral("VENCIMENTO")).AsDate();
        row.EmitidoPor = sql->FieldByName(QStringLiteral("PRIMEIRO_NOME")).AsString() + QLatin1Char(' ')
                         + sql->FieldByName(QStringLiteral("ULTIMO_NOME")).AsString();
        // The creation date and time sit in separate columns and are joined into one value here.
        row.Criado = QDateTime(sql->FieldByName(QStringLiteral("CRIADODATA")).AsDate(),
                               sql->FieldByName(QStringLiteral("CRIADOHORA")).AsVariant().toTime());
        rows << row;
    }
    sql->Close();
    return rows;
}

// The files follow the order of the IDs given, and an ID given twice gives its file twice. The
// pending condition is checked again here, so a batch marked as sent since it was listed adds
// nothing, and an empty list gives an empty result.
QList<TSendFile> BatchSendFiles(TOrvIBTransaction *transaction, const QList<int> &batchIds)
{
    // ARQUIVO and ANEXO both have an ID column, so the IDs of file, attachment and batch are read
    // through their own aliases.
    auto sql = FileStatement(
        transaction,
        QStringLiteral("select A.*, AN.*, A.ID as ARQUIVOID, AN.ID as ANEXOID, C.CODIGO, LN.ID as LOTE_TARVIXID from "
                       "LOTE_TARVIX LN left outer join ARQUIVO A on ( A.ID = LN.ARQUIVOID ) left outer join ANEXO AN on ( "
                       "AN.ID = LN.ANEXOID ) left outer join CLIENTE C on ( C.ID = A.CLIENTEID )  where (LN.ID = :ID) and ( "
                       "LN.ENVIADO <> 'T' or LN.ENVIADO is NULL ) and  ( A.CLIENTEID is not null )"));
    QList<TSendFile> files;
    for (int id : batchIds) {
        sql->ParamByName(QStringLiteral("ID")).SetAsInteger(id);
        for (sql->ExecQuery(); !sql->Eof(); sql->Next()) {
            TSendFile file;
            file.ArquivoId = sql->FieldByName(QStringLiteral("ARQUIVOID")).AsInteger();
            file.AnexoId = sql->FieldByName(QStringLiteral("ANEXOID")).AsInteger();
            file.ClienteId = sql->FieldByName(QStringLiteral("CLIENTEID")).AsInteger();
            // Name and extension are stored apart: "fatura" and "pdf" give "fatura.pdf".
            file.FileName = sql->FieldByName(QStringLiteral("FILENAME")).AsString() + QLatin1Char('.')
                            + sql->FieldByName(QStringLiteral("EXTENSION")).AsString();
            file.FileSize = sql->FieldByName(QStringLiteral("FILESIZE")).AsInt64();
            file.FileSizePack = sql->FieldByName(QStringLiteral("FILESIZEPACK")).AsInt64();
            file.Codigo = sql->FieldByName(QStringLiteral("CODIGO")).AsString();
            file.Descricao = sql->FieldByName(QStringLiteral("DESCRICAO")).AsString();
            file.LoteId = sql->FieldByName(QStringLiteral("LOTE_TARVIXID")).AsInteger();
            files << file;
        }
        // The one statement serves every batch, so its cursor is closed before the next ID is set
        // and run.
        sql->Close();
    }
    return files;
}

} // namespace tarvix
