#pragma once
// One document published to many clients: the parent ANEXO holds the content; each client gets
// a child ANEXO (PAI_ANEXOID, no content) and an ARQUIVO row (TUDO "S") in the chosen folder;
// one ARQUIVO_EMP row lists the document. The portal deletes it whole
// ("/tvx_delete_arquivos.php").

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

namespace tarvix {

class IPortalFileDeleter;
class TAttachmentStore;
class TOrvIBTransaction;

struct TManyClientsDocument {
    QList<int> Clients;  // in the order of the choice
    int FolderId = 0;
    QDate Publicacao;
    QDate Expira;  // null: never
    QString Path;
    QString Descricao;
};

struct TManyClientsStored {
    int ArquivoEmpId = 0;
    int AnexoId = 0;
    int Clientes = 0;
    QString FileName;
    qint64 FileSize = 0, FileSizePack = 0;
};

// One client copy of a document.
struct TChildFile {
    int AnexoId = 0;
    QString IdMd5;
    int ArquivoId = 0;
    int ClienteId = 0;
};

// A client that may receive documents: imports its data, is active and has an active portal
// user with the portal routine.
struct TEligibleClient {
    int ID = 0;
    QString Codigo;
    QString Documento;  // CNPJ/CPF as displayed
    QString Nome;
};
QList<TEligibleClient> LoadEligibleClients(TOrvIBTransaction *transaction);

// 32 random lower-case hexadecimal characters: the key of a copy in the portal's links.
QString RandomIdMd5();
// [{"ARQUIVOID":1,"CLIENTEID":2,"ANEXOID":3,"IDMD5":"..."},...], members in this order.
QString ChildFilesJson(const QList<TChildFile> &children);
// The portal deleted the document: in the last child of the root both "anexo" and "arquivo" are "true".
bool ManyClientsDeletionConfirmed(const QByteArray &reply);

enum class TPortalDeletion { Deleted, Refused, Failed };

class TManyClientsStore {
public:
    TManyClientsStore(TOrvIBTransaction *transaction, TAttachmentStore &attachments)
        : transaction_(transaction), attachments_(attachments) {}

    // Stores the parent (refused over the limit before anything is written), the ARQUIVO_EMP
    // row and one copy per client; log rows in the caller's transaction. No commit.
    TManyClientsStored Gravar(int userId, const TManyClientsDocument &document);
    QList<TChildFile> Children(int parentAnexoId);
    // Asks the portal to delete the document; deleted only when the reply confirms both parts.
    TPortalDeletion DeleteOnPortal(IPortalFileDeleter *deleter, const QString &url, const QString &password,
                                   int parentAnexoId);
    // The copies' ARQUIVO and ANEXO rows, the ARQUIVO_EMP row and the parent ANEXO.
    void Apagar(int arquivoEmpId, int parentAnexoId);
    int ClientCount(int parentAnexoId);

private:
    TOrvIBTransaction *transaction_;
    TAttachmentStore &attachments_;
};

} // namespace tarvix
