#pragma once
// A client's files in the file manager: the ARQUIVO row in a folder, its stored content (ANEXO,
// through the attachment store) and the portal users allowed to see it (ARQUIVO_USUARIO).
// Writes go to the caller's transaction; the caller commits retaining or rolls back.

#include <functional>

#include <QDate>
#include <QList>
#include <QString>

namespace tarvix {

class TAttachmentStore;
class TOrvIBTransaction;

// A client's portal user that may use the file area (one line of the add/edit dialog).
struct TTarvixUsuario {
    int ID = 0;
    QString Usuario;
    QString Email;
    bool RecebeFatura = false;  // STATUS of the invoicing routine above 0
    bool TemArquivo = false;    // has an ARQUIVO_USUARIO row of the file
    bool Tudo = false;          // TUDO 'S': every routine
};

// The active portal users of the client with the file-area routine (or full rights), by name.
QList<TTarvixUsuario> LoadFileUsers(TOrvIBTransaction *transaction, int clientId, int arquivoId);
// The distinct descriptions of the folder's files, in order.
QStringList LoadFolderDescriptions(TOrvIBTransaction *transaction, int folderId);

struct TNewFile {
    int ClientId = 0;
    int FolderId = 0;
    QString Path;
    QString Descricao;
    QDate Publicacao;
    QDate Expira;  // null: never
    QList<int> Users;
};

struct TStoredFile {
    int ArquivoId = 0;
    int AnexoId = 0;
    QString FileName;  // FILENAME.EXTENSION
    qint64 FileSize = 0, FileSizePack = 0;
    QString Expira;
};

// What the edit dialog shows of a stored file and what the user leaves in it.
struct TFileEdit {
    QString Descricao;
    QDate Publicacao;
    QString Expira;  // as stored: "yyyy-mm-dd", "0000-00-00" for never
    QList<int> Users;
};

class TFileStore {
public:
    TFileStore(TOrvIBTransaction *transaction, TAttachmentStore &attachments)
        : transaction_(transaction), attachments_(attachments) {}

    // Packs the file in (refused over the limit before anything is written), adds its ARQUIVO
    // row (TUDO "N") and one ARQUIVO_USUARIO row per user.
    TStoredFile AddFile(int userId, const TNewFile &file);
    // Writes what the user changed of the file as `read` from the list (description, publication
    // date, expiry, users given or taken away), each only while it is stored as read; a file
    // another workstation changed there meanwhile refuses the edit with ERecordChanged (the caller
    // rolls back); a user it took away or gave already stays so without a word. A change marks the file
    // for the portal (TUDO "N").
    void EditFile(int arquivoId, const TFileEdit &read, const TFileEdit &edited);
    // The ARQUIVO row, then its ANEXO row (the users follow by cascade).
    void ExcluirRegistrosArquivo(int arquivoId, int anexoId);
    TStoredFile Find(int arquivoId);
    // The first active portal user of the client, by name, who may use the file area; 0: none.
    int PrimeiroUsuarioComAcesso(int arquivoId, int clientId);

private:
    void WriteUsers(int arquivoId, const QList<int> &users);

    TOrvIBTransaction *transaction_;
    TAttachmentStore &attachments_;
};

// The portal's link to a file for one of the client's users.
QString FileDownloadUrl(const QString &chaveExp, const QString &idmd5, int userId);

// Writes the attachment, unpacked, to a new file of the program's private temporary folder
// named after the stored name (one safe path component, without execute rights) and returns
// its path. The caller opens it with the desktop's handler.
QString ExtractToPrivateTemp(TAttachmentStore &attachments, int anexoId, const QString &fileName,
                             TOrvIBTransaction *transaction);
// Opens a file with the desktop's handler; false when refused (a launcher type) or failed.
bool OpenWithDesktop(const QString &path);
// Replaces the desktop's handler (tests); an empty function restores it.
void SetDesktopOpener(std::function<bool(const QString &path)> opener);

} // namespace tarvix
