/*
 * Stores a document published to many clients as linked database rows, asks the portal to delete
 * it, and removes the rows again. Gravar writes the rows, and the PAI_ANEXOID it sets in the
 * copies is the link by which Children, ClientCount and Apagar find them later. Deletion takes two
 * calls in a fixed order: DeleteOnPortal builds its request from the local rows, so it must run
 * while they still exist, and Apagar then removes them. The statements here run in the transaction
 * handed in, and ending it is left to the caller.
 */
#include "portal/manyclients/many_clients_store.h"

#include <QRandomGenerator>
#include <QXmlStreamReader>

#include "framework/dbmodule/cm_db_data_module.h"
#include "platform/core/exceptions.h"
#include "portal/files/file_sql.h"
#include "registry/attachments/attachment_host.h"
#include "registry/attachments/attachment_store.h"
#include "registry/core/dm_common.h"

namespace tarvix {

namespace {

// Form name and caption for the log row of the document itself; the copies are logged under
// "frmAnexos" instead.
const QString kManyClientsForm = QStringLiteral("frmArquivoEmpresas");
const QString kManyClientsCaption = QStringLiteral("Enviar arquivo para várias empresas");

QString jsonString(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\') + c;
        else if (c.unicode() < 0x20)
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return QLatin1Char('"') + out + QLatin1Char('"');
}

} // namespace

// The exists test yields one row per client however many users qualify. DESATIVADO needs its own
// null test because null <> 'T' is not true in SQL, which would drop users whose flag was never
// set.
QList<TEligibleClient> LoadEligibleClients(TOrvIBTransaction *transaction)
{
    auto sql = FileStatement(
        transaction,
        QStringLiteral("select C.ID, C.CODIGO, C.CNPJ_CPF, C.TIPOPESSOA, C.NOME from CLIENTE C where C.IMPORTAR_DADOS = "
                       "'1' and C.DESATIVACAO_DATA is null and exists ( select 1 from TARVIX_USUARIO NU join "
                       "TARVIX_USUARIO_ROTINA NUR on ( NUR.TARVIX_USUARIOID = NU.ID and NUR.TARVIX_ROTINAID = 2 ) where "
                       "NU.CLIENTEID = C.ID and ( NU.DESATIVADO <> 'T' or NU.DESATIVADO is null ) ) order by C.CODIGO"));
    QList<TEligibleClient> clients;
    for (sql->ExecQuery(); !sql->Eof(); sql->Next())
        clients << TEligibleClient{sql->FieldByName(QStringLiteral("ID")).AsInteger(),
                                   sql->FieldByName(QStringLiteral("CODIGO")).AsString(),
                                   ClientDocumentText(sql->FieldByName(QStringLiteral("TIPOPESSOA")).AsInteger(),
                                                      sql->FieldByName(QStringLiteral("CNPJ_CPF")).AsString()),
                                   sql->FieldByName(QStringLiteral("NOME")).AsString()};
    sql->Close();
    return clients;
}

// Four 32-bit numbers from the system generator, each padded to eight digits: 0x1f becomes
// "0000001f". Without the padding the length would vary. Despite the name, nothing is hashed, so
// the key can't be recomputed from the file.
QString RandomIdMd5()
{
    QString text;
    for (int i = 0; i < 4; ++i)
        text += QStringLiteral("%1").arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'));
    return text;
}

// IDs are written as bare numbers and only IDMD5 as a string. That text is filled in last, so a
// percent sign in it can't be taken for a later placeholder. An empty list gives "[]".
QString ChildFilesJson(const QList<TChildFile> &children)
{
    QStringList objects;
    for (const TChildFile &child : children)
        objects << QStringLiteral("{\"ARQUIVOID\":%1,\"CLIENTEID\":%2,\"ANEXOID\":%3,\"IDMD5\":%4}")
                       .arg(child.ArquivoId)
                       .arg(child.ClienteId)
                       .arg(child.AnexoId)
                       .arg(jsonString(child.IdMd5));
    return QLatin1Char('[') + objects.join(QLatin1Char(',')) + QLatin1Char(']');
}

// Walks the reply by depth: the root is 1, its children 2, and the "anexo" and "arquivo" flags 3.
// Names and the value "true" are case-sensitive; spaces around the value are ignored. An empty
// reply confirms nothing.
bool ManyClientsDeletionConfirmed(const QByteArray &reply)
{
    QXmlStreamReader xml(reply);
    bool anexo = false, arquivo = false;
    int depth = 0;
    QString element;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            ++depth;
            // Each child of the root starts afresh, so an earlier confirmation can't stand in for
            // one missing from the last child.
            if (depth == 2)
                anexo = arquivo = false;
            if (depth == 3) {
                element = xml.name().toString();
                // readElementText also consumes the end tag, so the branch below never sees it and
                // the depth is lowered here. An element nested inside raises a reader error, which
                // makes the result false.
                const bool yes = xml.readElementText().trimmed() == QLatin1String("true");
                --depth;
                if (element == QLatin1String("anexo"))
                    anexo = yes;
                else if (element == QLatin1String("arquivo"))
                    arquivo = yes;
            }
        } else if (xml.isEndElement()) {
            --depth;
        }
    }
    // The error check rejects a reply cut short even after both flags were read as true.
    return !xml.hasError() && anexo && arquivo;
}

// The parent attachment comes first because its ID goes into the ARQUIVO_EMP row and into each
// copy. An exception partway leaves the earlier rows in the transaction for the caller to roll
// back.
TManyClientsStored TManyClientsStore::Gravar(int userId, const TManyClientsDocument &document)
{
    TInfoAnexo info;
    attachments_.AddAttachment(userId, document.Path, info, false, document.Expira, transaction_);
    if (info.ID <= 0)
        throw Exception(QStringLiteral("Arquivo não existe."), document.Path);
    // The ID is drawn before the insert because the log row and the result need it too.
    // RDB$DATABASE has a single row, so the generator advances once; a rollback does not take the
    // number back.
    const int empId = FileScalar(transaction_, QStringLiteral("select gen_id(GEN_ARQUIVO_EMP_ID, 1) from RDB$DATABASE"));
    auto sql = FileStatement(transaction_, QStringLiteral("insert into ARQUIVO_EMP (ID, CATEGORIAID, ANEXOID, DATAREF, "
                                                          "DESCRICAO) values (:ID, :CATEGORIAID, :ANEXOID, :DATAREF, "
                                                          ":DESCRICAO)"));
    sql->ParamByName(QStringLiteral("ID")).SetAsInteger(empId);
    sql->ParamByName(QStringLiteral("CATEGORIAID")).SetAsInteger(document.FolderId);
    sql->ParamByName(QStringLiteral("ANEXOID")).SetAsInteger(info.ID);
    sql->ParamByName(QStringLiteral("DATAREF")).SetAsDate(document.Publicacao);
    sql->ParamByName(QStringLiteral("DESCRICAO")).SetAsString(document.Descricao);
    sql->ExecQuery();
    TClsDBDataModule *log = ClsDBDataModule;
    if (log)
        log->LogUserAction(transaction_, kManyClientsCaption, kManyClientsForm,
                           QStringLiteral("Arquivo adicionado para \"Vários Clientes\": ") + document.Descricao
                               + QStringLiteral(" |Quantide de Clientes:"),
                           empId);

    // Both inserts are created once and reused, so each pass of the loop must set all their
    // parameters again.
    auto child = FileStatement(transaction_, QStringLiteral(
        "insert into ANEXO (ID, IDMD5, FILENAME, EXTENSION, FILESIZE, FILESIZEPACK, EXPIRA, PAI_ANEXOID) values (:ID, "
        ":IDMD5, :FILENAME, :EXTENSION, :FILESIZE, :FILESIZEPACK, :EXPIRA, :PAI_ANEXOID)"));
    auto file = FileStatement(transaction_, QStringLiteral(
        "insert into ARQUIVO (ID, CATEGORIAID, ANEXOID, CLIENTEID, DATAREF, DESCRICAO, TUDO) values (:ID, :CATEGORIAID, "
        ":ANEXOID, :CLIENTEID, :DATAREF, :DESCRICAO, 'S')"));
    int count = 0;
    for (int clientId : document.Clients) {
        // IDs of zero or less are skipped and not counted: 5, 0, 9 stores two copies. Repeated IDs
        // are not filtered out.
        if (clientId <= 0)
            continue;
        const int childId = FileScalar(transaction_, QStringLiteral("select gen_id(GEN_ANEXO_ID, 1) from RDB$DATABASE"));
        child->ParamByName(QStringLiteral("ID")).SetAsInteger(childId);
        child->ParamByName(QStringLiteral("IDMD5")).SetAsString(RandomIdMd5());
        child->ParamByName(QStringLiteral("FILENAME")).SetAsString(info.FILENAME);
        child->ParamByName(QStringLiteral("EXTENSION")).SetAsString(info.EXTENSION);
        child->ParamByName(QStringLiteral("FILESIZE")).SetAsInteger(info.FILESIZE);
        child->ParamByName(QStringLiteral("FILESIZEPACK")).SetAsInteger(info.FILESIZEPACK);
        child->ParamByName(QStringLiteral("EXPIRA")).SetAsString(info.EXPIRA);
        child->ParamByName(QStringLiteral("PAI_ANEXOID")).SetAsInteger(info.ID);
        child->ExecQuery();
        const int arquivoId = FileScalar(transaction_, QStringLiteral("select gen_id(GEN_ARQUIVO_ID, 1) from RDB$DATABASE"));
        file->ParamByName(QStringLiteral("ID")).SetAsInteger(arquivoId);
        file->ParamByName(QStringLiteral("CATEGORIAID")).SetAsInteger(document.FolderId);
        // The client's ARQUIVO row points to the copy, not to the parent; the join in Children
        // relies on this.
        file->ParamByName(QStringLiteral("ANEXOID")).SetAsInteger(childId);
        file->ParamByName(QStringLiteral("CLIENTEID")).SetAsInteger(clientId);
        file->ParamByName(QStringLiteral("DATAREF")).SetAsDate(document.Publicacao);
        file->ParamByName(QStringLiteral("DESCRICAO")).SetAsString(document.Descricao);
        file->ExecQuery();
        ++count;
        // The client's code is wanted only for the log. When it is empty or the client isn't
        // found, the log row is left out, but the copy stays stored and counted.
        const QString codigo = [&] {
            auto code = FileStatement(transaction_, QStringLiteral("select CODIGO from CLIENTE where ID = :ID"));
            code->ParamByName(QStringLiteral("ID")).SetAsInteger(clientId);
            code->ExecQuery();
            const QString text = code->Eof() ? QString() : code->FieldByName(QStringLiteral("CODIGO")).AsString();
            code->Close();
            return text;
        }();
        if (log && !codigo.isEmpty())
            log->LogUserAction(transaction_, QStringLiteral("Gerenciador de Arquivos"), QStringLiteral("frmAnexos"),
                               QStringLiteral("Arquivo adicionado como \"vários arquivos\": Cód. Cliente: ") + codigo
                                   + QLatin1Char(' ') + document.Descricao,
                               arquivoId);
    }
    return TManyClientsStored{empId, info.ID, count, info.FILENAME + QLatin1Char('.') + info.EXTENSION, info.FILESIZE,
                              info.FILESIZEPACK};
}

// The outer join keeps copies that have no ARQUIVO row, so Apagar can still remove them. A copy
// with two such rows would be listed twice.
QList<TChildFile> TManyClientsStore::Children(int parentAnexoId)
{
    auto sql = FileStatement(transaction_, QStringLiteral("select A.ID, A.IDMD5, AR.ID as ARQUIVOID, AR.CLIENTEID from "
                                                          "ANEXO A  left outer join ARQUIVO AR on ( AR.ANEXOID = A.ID )  "
                                                          "where A.PAI_ANEXOID = :PAI_ANEXOID order by A.ID"));
    sql->ParamByName(QStringLiteral("PAI_ANEXOID")).SetAsInteger(parentAnexoId);
    QList<TChildFile> children;
    for (sql->ExecQuery(); !sql->Eof(); sql->Next())
        children << TChildFile{sql->FieldByName(QStringLiteral("ID")).AsInteger(),
                               sql->FieldByName(QStringLiteral("IDMD5")).AsString(),
                               sql->FieldByName(QStringLiteral("ARQUIVOID")).AsInteger(),
                               sql->FieldByName(QStringLiteral("CLIENTEID")).AsInteger()};
    sql->Close();
    return children;
}

// Counts the copies, with or without an ARQUIVO row; the parent is not among them.
int TManyClientsStore::ClientCount(int parentAnexoId)
{
    return FileScalar(transaction_, QStringLiteral("select count(*) from ANEXO where PAI_ANEXOID = :ID"),
                      QStringLiteral("ID"), parentAnexoId);
}

// Refused means a reply came but did not confirm the deletion; Failed means there was no deleter
// or the request threw. No local row is changed in either case. The copies are read outside the
// try, so a database error reaches the caller instead of becoming Failed.
TPortalDeletion TManyClientsStore::DeleteOnPortal(IPortalFileDeleter *deleter, const QString &url,
                                                  const QString &password, int parentAnexoId)
{
    if (!deleter)
        return TPortalDeletion::Failed;
    const QList<TChildFile> children = Children(parentAnexoId);
    try {
        const QByteArray reply = deleter->PostForm(url, {{QStringLiteral("pass"), password},
                                                         {QStringLiteral("ANEXOID"), QString::number(parentAnexoId)},
                                                         {QStringLiteral("JSON_ARQUIVOS"), ChildFilesJson(children)},
                                                         {QStringLiteral("JSON_TOTAL"), QString::number(children.size())}});
        return ManyClientsDeletionConfirmed(reply) ? TPortalDeletion::Deleted : TPortalDeletion::Refused;
    } catch (const std::exception &) {
        return TPortalDeletion::Failed;
    }
}

// Deletes referring rows before the rows they refer to: each ARQUIVO before its copy, then
// ARQUIVO_EMP, and the parent ANEXO last. The list of copies is read in full before the first
// delete. The portal is not consulted here.
void TManyClientsStore::Apagar(int arquivoEmpId, int parentAnexoId)
{
    const QList<TChildFile> children = Children(parentAnexoId);
    auto sql = FileStatement(transaction_);
    for (const TChildFile &child : children) {
        // A copy without an ARQUIVO row has nothing to delete in that table, only its ANEXO row.
        if (child.ArquivoId > 0) {
            sql->SetSQL(QStringLiteral("delete from ARQUIVO where ID = :ID"));
            sql->ParamByName(QStringLiteral("ID")).SetAsInteger(child.ArquivoId);
            sql->ExecQuery();
        }
        sql->SetSQL(QStringLiteral("delete from ANEXO where ID = :ID"));
        sql->ParamByName(QStringLiteral("ID")).SetAsInteger(child.AnexoId);
        sql->ExecQuery();
    }
    sql->SetSQL(QStringLiteral("delete from ARQUIVO_EMP where ID = :ID"));
    sql->ParamByName(QStringLiteral("ID")).SetAsInteger(arquivoEmpId);
    sql->ExecQuery();
    sql->SetSQL(QStringLiteral("delete from ANEXO where ID = :ID"));
    sql->ParamByName(QStringLiteral("ID")).SetAsInteger(parentAnexoId);
    sql->ExecQuery();
}

} // namespace tarvix
