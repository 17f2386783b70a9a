#pragma once
// The export builders of the other uploads (TdmExportaMovimento): one e-Protocol with its
// month's taxes and their attachments, one file of the file manager, the folder tree for a
// file sent to many clients, one client's employees, and one process. Each reads on the
// transaction it is given (a connection of the sender's own) and leaves the file and its counts
// in a TExportFile; decimals are written with ".".

#include <QByteArray>
#include <QList>
#include <QString>

#include "portal/export/export_file.h"

namespace tarvix {

class TOrvIBTransaction;

// One attachment of a protocol's taxes, as stored in ANEXO (CONTENT is the stored gzip).
struct TAnexoExport {
    int AnexoId = 0;
    QString IdMd5, FileName, Extension, FileSize, Expira;
    QByteArray Content;
};

struct TProtocolExport {
    TExportFile File;
    QList<TAnexoExport> Anexos;
};

TProtocolExport BuildProtocolExport(TOrvIBTransaction *transaction, int month, int year, int clientId,
                                    int protocolId);
// CATEGORIA (the whole folder tree) and the users of one ARQUIVO.
TExportFile BuildFileExport(TOrvIBTransaction *transaction, int arquivoId);
// CATEGORIA only.
TExportFile BuildCategoriesExport(TOrvIBTransaction *transaction);
// FUNCIONARIO (fixed column order), CLIENTE_EVENTO and LOCAL of one client.
TExportFile BuildEmployeesExport(TOrvIBTransaction *transaction, int clientId);
// PROC, PROCESSO and PROCESSO_EVE of one process.
TExportFile BuildProcessExport(TOrvIBTransaction *transaction, int processId);

// The employees' gzip: Huffman-only, but when the packed bytes hold "gcc" anywhere the file is
// packed once more with the default strategy, whatever that one holds.
QByteArray EmployeesGzip(const QByteArray &data, const QString &fileName, const QString &comment);

// The comment the builders' gzip files carry.
QString ExportGzipComment();

} // namespace tarvix
