#pragma once
// Invoice batches (LOTE_TARVIX of the invoicing tables): the rows whose file is still to go to
// the portal, and what the file manager queues for each.

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

namespace tarvix {

class TOrvIBTransaction;

// One file to send through the upload queue.
struct TSendFile {
    int ArquivoId = 0;
    int ClienteId = 0;
    int LoteId = 0;
    QString Codigo;  // empty: the chosen client's code
    int AnexoId = 0;
    qint64 FileSize = 0, FileSizePack = 0;
    QString FileName;
    QString Descricao;
};

struct TPendingBatch {
    int ID = 0;
    int ArquivoId = 0;
    int FaturaId = 0;
    QString Codigo, Nome;
    QString NumeroFatura;
    QDate Vencimento;
    QString EmitidoPor;
    QDateTime Criado;
};

// Batch rows not sent yet whose file has a client.
int ContarLotePendente(TOrvIBTransaction *transaction);
QList<TPendingBatch> LoadPendingBatches(TOrvIBTransaction *transaction);
// The send of each given batch row still pending (an unknown ID finds nothing).
QList<TSendFile> BatchSendFiles(TOrvIBTransaction *transaction, const QList<int> &batchIds);

} // namespace tarvix
