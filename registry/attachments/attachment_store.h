#pragma once
// The attachment store: every file attached to a tax or kept in a client's file manager is one
// ANEXO row whose CONTENT is the file gzip-packed (Huffman-only, level 6, no optional header
// field) and whose IDMD5, the MD5 of the row's ID and FILENAME, is the key the portal knows it
// by. The store packs files in, writes them out, deletes rows locally and on the portal and
// exports a client's whole archive to folders.
//
// Main thread only. The caller's transaction takes the writes; the caller commits or rolls
// back (DeleteWebFile commits retaining itself). Reads without a database of the caller's run
// on a second connection of the connection module.

#include <QByteArray>
#include <QDate>
#include <QString>

#include "registry/attachments/attachment_host.h"
#include "registry/attachments/gzip_compressor.h"

namespace tarvix {

class TClsDBDataModule;
class TOrvIBDatabase;
class TOrvIBTransaction;

// What AddAttachment stored; ID 0 when nothing was.
struct TInfoAnexo {
    int ID = 0;
    QString EXPIRA;
    int FILESIZE = 0;
    int FILESIZEPACK = 0;
    QString FILENAME;
    QString EXTENSION;
};

// One file of the file manager about to be deleted on the portal; ID 0 when not found.
struct TArquivoDelete {
    int ID = 0;
    QString IDMD5;
    int ANEXOID = 0;
    QString DESCRICAO;
    QString CODIGO;
    int CLIENTEID = 0;
    int LAST_TARVIX_USUARIOID = 0;
    int FATURAID = 0;
    int LOTE_TARVIXID = 0;
};

// Flags of DeleteWebFile's result.
enum TDeleteWebFileFlag {
    dwfDeletedLocally = 1,   // the ARQUIVO and ANEXO rows are gone
    dwfConfirmed = 2,        // the portal confirmed the deletion
    dwfRemovedFromBatch = 4, // the file left its invoice batch
};

// Each character other than an ASCII letter or digit becomes "_"; the length stays.
QString SanitizeFileName(const QString &name);
// "yyyy-mm-dd"; a null date (or the zero date 30/12/1899) gives "0000-00-00".
QString FormatExpiryDate(const QDate &date);
// False when the file does not exist; true when it cannot be opened for reading or another
// open of it holds an exclusive lock.
bool IsFileInUse(const QString &path);
// The nine extensions (without the dot) that are never attached.
QStringList ForbiddenAttachmentExtensions();
// False when the lower-cased extension (with the dot) is one of the nine forbidden ones.
bool IsAllowedAttachmentExtension(const QString &fileName);
// The expiry date of a tax attachment stored on `today` under the option ANEXO_EXPIRA;
// a null date for "never".
QDate AttachmentExpiryFor(int option, const QDate &today);
// Whether the destination of a Huffman-only pack holds the bytes "gcc"; then packs the same
// source again once with the standard strategy (the compressor keeps that strategy). The
// source is deleted afterwards when asked, in every case.
void RepackWhenGccFound(TGzipCompressor &compressor, bool deleteSource);

class TAttachmentStore {
public:
    // connections: the module that gives second connections and writes the user log (the
    // global connection module when null).
    explicit TAttachmentStore(IAttachmentStoreHost *host, TClsDBDataModule *connections = nullptr);

    // Stores the file at path. A missing file leaves info.ID 0 and raises nothing. A file over
    // the limit or in use raises before anything is written. Database errors raise with
    // info.ID 0. No temporary file outlives the call.
    void AddAttachment(int userId, const QString &path, TInfoAnexo &info, bool isTax, const QDate &expiry,
                       TOrvIBTransaction *transaction);
    // A tax attachment expiring as the option ANEXO_EXPIRA says, counted from the server's date.
    void AddAttachmentWithExpiry(int userId, const QString &path, TInfoAnexo &info, TOrvIBTransaction *transaction);

    // Writes attachment anexoId (the content of its PAI_ANEXOID row when that is above 0) out:
    // unpacked into path when unpack; otherwise packed, into stream when given, else into path.
    // Without database a second connection serves the call; with a database but no
    // transaction, its default transaction. A missing row or a damaged content raises and
    // leaves no file behind; an existing file at path is replaced only by a complete one.
    void ExtractAttachment(int anexoId, const QString &path, QByteArray *stream, TOrvIBTransaction *transaction,
                           TOrvIBDatabase *database, bool unpack);

    // Deletes the ANEXO row in the transaction (started when inactive); false when the
    // deletion failed. Does not commit.
    bool DeleteAttachment(int anexoId, TOrvIBTransaction *transaction);
    // Deletes the ARQUIVO row, then the ANEXO row; errors reach the caller.
    void DeleteFileRecord(int arquivoId, int anexoId, TOrvIBTransaction *transaction);
    // Asks the portal at url to delete file arquivoId; once it confirms, deletes the rows
    // locally unless a portal user has viewed the file, and takes the file out of its invoice
    // batch when withBatch. Returns the TDeleteWebFileFlag set; errors after the file was
    // found are swallowed. Without a portal sender the user is told and nothing is deleted.
    // The user log rows carry formName, the window the user deleted the file in.
    int DeleteWebFile(const QString &url, int arquivoId, TOrvIBTransaction *transaction, const QString &portalPassword,
                      bool withBatch, const QString &formName = QStringLiteral("frmLancamentoFatura"));
    // The row DeleteWebFile works on; ID 0 when there is none.
    TArquivoDelete LoadFileToDelete(int arquivoId, TOrvIBTransaction *transaction, bool withBatch);

    // Writes the client's files (Exportar/<code>/Arquivos/<category>/) and tax attachments
    // (Exportar/<code>/Impostos/<yyyy>-<mm>/) below folder, unpacked. Every name from the
    // database becomes one safe path component; a name too long for the file system is cut
    // short keeping its extension, and made unique in its folder. Nothing happens when folder
    // does not exist. A file that cannot be written is skipped: the result lists those files
    // (path below folder and the reason), empty when all were written.
    QStringList ExportClientAttachments(int clientId, const QString &folder, bool files, bool taxes);

private:
    TClsDBDataModule *connections() const;

    IAttachmentStoreHost *host_;
    TClsDBDataModule *connections_;
};

} // namespace tarvix
