#include "portal/files/file_store.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include "framework/util/orvutils.h"
#include "platform/core/exceptions.h"
#include "portal/files/file_sql.h"
#include "registry/attachments/attachment_store.h"

namespace tarvix {

namespace {

// Kinds the desktop would run rather than show: never opened from a stored document.
bool IsLauncherType(const QString &path)
{
    static const QStringList launchers = {
        QStringLiteral("desktop"), QStringLiteral("sh"),   QStringLiteral("bash"), QStringLiteral("appimage"),
        QStringLiteral("jar"),     QStringLiteral("run"),  QStringLiteral("bin"),  QStringLiteral("py"),
        QStringLiteral("pl"),      QStringLiteral("exe"),  QStringLiteral("bat"),  QStringLiteral("cmd"),
        QStringLiteral("com"),     QStringLiteral("scr"),  QStringLiteral("pif"),  QStringLiteral("vbs"),
        QStringLiteral("js"),      QStringLiteral("msi"),  QStringLiteral("deb"),  QStringLiteral("rpm")};
    return launchers.contains(QFileInfo(path).suffix().toLower());
}

} // namespace

QList<TTarvixUsuario> LoadFileUsers(TOrvIBTransaction *transaction, int clientId, int arquivoId)
{
    auto sql = FileStatement(
        transaction,
        QStringLiteral(
            "select NU.ID, NU.USUARIO, NU.EMAIL, NU.TUDO, AU.ID as AUID, NURF.STATUS as FATURA from TARVIX_USUARIO NU "
            "left outer join TARVIX_USUARIO_ROTINA NUR on ( NUR.TARVIX_USUARIOID = NU.ID and NUR.TARVIX_ROTINAID = ( "
            "select first 1 ID from TARVIX_ROTINA where CTRL_INDEX = 2) ) left outer join TARVIX_USUARIO_ROTINA NURF on "
            "( NURF.TARVIX_USUARIOID = NU.ID and NURF.TARVIX_ROTINAID = ( select first 1 ID from TARVIX_ROTINA where "
            "CTRL_INDEX = 4) ) left outer join ARQUIVO_USUARIO AU on ( AU.TARVIX_USUARIOID = NU.ID and AU.ARQUIVOID = "
            ":ARQUIVOID ) where ( (NUR.STATUS > 0) or (NU.TUDO = 'S') ) and ( (NU.DESATIVADO <> 'T') or ( "
            "NU.DESATIVADO is null) ) and NU.CLIENTEID = :CLIENTEID order by NU.USUARIO"));
    sql->ParamByName(QStringLiteral("ARQUIVOID")).SetAsInteger(arquivoId);
    sql->ParamByName(QStringLiteral("CLIENTEID")).SetAsInteger(clientId);
    QList<TTarvixUsuario> users;
    for (sql->ExecQuery(); !sql->Eof(); sql->Next())
        users << TTarvixUsuario{sql->FieldByName(QStringLiteral("ID")).AsInteger(),
                                sql->FieldByName(QStringLiteral("USUARIO")).AsString(),
                                sql->FieldByName(QStringLiteral("EMAIL")).AsString(),
                                sql->FieldByName(QStringLiteral("FATURA")).AsInteger() > 0,
                                sql->FieldByName(QStringLiteral("AUID")).AsInteger() > 0,
                                sql->FieldByName(QStringLiteral("TUDO")).AsString() == QLatin1String("S")};
    sql->Close();
    return users;
}

QStringList LoadFolderDescriptions(TOrvIBTransaction *transaction, int folderId)
{
    auto sql = FileStatement(transaction, QStringLiteral("select distinct DESCRICAO from ARQUIVO where CATEGORIAID = "
                                                         ":CATEGORIAID order by DESCRICAO"));
    sql->ParamByName(QStringLiteral("CATEGORIAID")).SetAsInteger(folderId);
    QStringList texts;
    for (sql->ExecQuery(); !sql->Eof(); sql->Next())
        texts << sql->FieldByName(QStringLiteral("DESCRICAO")).AsString();
    sql->Close();
    return texts;
}

TStoredFile TFileStore::AddFile(int userId, const TNewFile &file)
{
    TInfoAnexo info;
    attachments_.AddAttachment(userId, file.Path, info, false, file.Expira, transaction_);
    if (info.ID <= 0)
        throw Exception(QStringLiteral("Arquivo não existe."), file.Path);
    const int arquivoId = FileScalar(transaction_, QStringLiteral("select gen_id(GEN_ARQUIVO_ID, 1) from RDB$DATABASE"));
    auto sql = FileStatement(transaction_, QStringLiteral("insert into ARQUIVO (ID, CATEGORIAID, ANEXOID, CLIENTEID, "
                                                          "DATAREF, DESCRICAO, TUDO) values (:ID, :CATEGORIAID, "
                                                          ":ANEXOID, :CLIENTEID, :DATAREF, :DESCRICAO, 'N')"));
    sql->ParamByName(QStringLiteral("ID")).SetAsInteger(arquivoId);
    sql->ParamByName(QStringLiteral("CATEGORIAID")).SetAsInteger(file.FolderId);
    sql->ParamByName(QStringLiteral("ANEXOID")).SetAsInteger(info.ID);
    sql->ParamByName(QStringLiteral("CLIENTEID")).SetAsInteger(file.ClientId);
    sql->ParamByName(QStringLiteral("DATAREF")).SetAsDate(file.Publicacao);
    sql->ParamByName(QStringLiteral("DESCRICAO")).SetAsString(file.Descricao);
    sql->ExecQuery();
    WriteUsers(arquivoId, file.Users);
    return TStoredFile{arquivoId, info.ID, info.FILENAME + QLatin1Char('.') + info.EXTENSION, info.FILESIZE,
                       info.FILESIZEPACK, info.EXPIRA};
}

void TFileStore::EditFile(int arquivoId, const QString &descricao, const QDate &publicacao, const QDate &expira,
                          const QList<int> &users)
{
    const TStoredFile stored = Find(arquivoId);
    if (stored.ArquivoId <= 0)
        return;
    auto sql = FileStatement(transaction_, QStringLiteral("update ANEXO set EXPIRA = :EXPIRA where ID = :ID"));
    sql->ParamByName(QStringLiteral("EXPIRA")).SetAsString(FormatExpiryDate(expira));
    sql->ParamByName(QStringLiteral("ID")).SetAsInteger(stored.AnexoId);
    sql->ExecQuery();
    sql->SetSQL(QStringLiteral("update ARQUIVO set DATAREF = :DATAREF, DESCRICAO = :DESCRICAO, TUDO = 'N' where ID = "
                               ":OLD_ID"));
    sql->ParamByName(QStringLiteral("DATAREF")).SetAsDate(publicacao);
    sql->ParamByName(QStringLiteral("DESCRICAO")).SetAsString(descricao);
    sql->ParamByName(QStringLiteral("OLD_ID")).SetAsInteger(arquivoId);
    sql->ExecQuery();
    sql->SetSQL(QStringLiteral("delete from ARQUIVO_USUARIO where ARQUIVOID = :ARQUIVOID"));
    sql->ParamByName(QStringLiteral("ARQUIVOID")).SetAsInteger(arquivoId);
    sql->ExecQuery();
    WriteUsers(arquivoId, users);
}

void TFileStore::WriteUsers(int arquivoId, const QList<int> &users)
{
    auto sql = FileStatement(transaction_, QStringLiteral("insert into ARQUIVO_USUARIO (ARQUIVOID, TARVIX_USUARIOID) "
                                                          "values ( :ARQUIVOID, :TARVIX_USUARIOID)"));
    for (int user : users) {
        sql->ParamByName(QStringLiteral("ARQUIVOID")).SetAsInteger(arquivoId);
        sql->ParamByName(QStringLiteral("TARVIX_USUARIOID")).SetAsInteger(user);
        sql->ExecQuery();
    }
}

void TFileStore::ExcluirRegistrosArquivo(int arquivoId, int anexoId)
{
    attachments_.DeleteFileRecord(arquivoId, anexoId, transaction_);
}

TStoredFile TFileStore::Find(int arquivoId)
{
    auto sql = FileStatement(transaction_, QStringLiteral("select AR.ID, AR.ANEXOID, AN.FILENAME, AN.EXTENSION, "
                                                          "AN.FILESIZE, AN.FILESIZEPACK, AN.EXPIRA from ARQUIVO AR left "
                                                          "outer join ANEXO AN on ( AN.ID = AR.ANEXOID ) where AR.ID = :ID"));
    sql->ParamByName(QStringLiteral("ID")).SetAsInteger(arquivoId);
    sql->ExecQuery();
    TStoredFile file;
    if (!sql->Eof())
        file = TStoredFile{sql->FieldByName(QStringLiteral("ID")).AsInteger(),
                           sql->FieldByName(QStringLiteral("ANEXOID")).AsInteger(),
                           sql->FieldByName(QStringLiteral("FILENAME")).AsString() + QLatin1Char('.')
                               + sql->FieldByName(QStringLiteral("EXTENSION")).AsString(),
                           sql->FieldByName(QStringLiteral("FILESIZE")).AsInt64(),
                           sql->FieldByName(QStringLiteral("FILESIZEPACK")).AsInt64(),
                           sql->FieldByName(QStringLiteral("EXPIRA")).AsString()};
    sql->Close();
    return file;
}

int TFileStore::PrimeiroUsuarioComAcesso(int arquivoId, int clientId)
{
    for (const TTarvixUsuario &user : LoadFileUsers(transaction_, clientId, arquivoId))
        if (user.ID > 0)
            return user.ID;
    return 0;
}

QString FileDownloadUrl(const QString &chaveExp, const QString &idmd5, int userId)
{
    return chaveExp + QStringLiteral("/tvx_download_anexo.php?idmd5=") + idmd5 + QStringLiteral("&usuarioid=")
           + QString::number(userId);
}

QString ExtractToPrivateTemp(TAttachmentStore &attachments, int anexoId, const QString &fileName,
                             TOrvIBTransaction *transaction)
{
    QTemporaryDir folder(GetTempFolder() + QStringLiteral("abrir-XXXXXX"));
    if (!folder.isValid())
        throw Exception(QStringLiteral("Não foi possível criar a pasta temporária para abrir o arquivo."),
                        folder.errorString());
    folder.setAutoRemove(false);  // the desktop's program reads it after this call
    QString name = SafePathComponent(fileName);
    if (name.isEmpty())
        name = QStringLiteral("arquivo");
    const QString path = QDir(folder.path()).filePath(name);
    try {
        attachments.ExtractAttachment(anexoId, path, nullptr, transaction, transaction->DefaultDatabase(), true);
    } catch (...) {
        QDir(folder.path()).removeRecursively();
        throw;
    }
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return path;
}

namespace {
std::function<bool(const QString &)> &desktopOpener()
{
    static std::function<bool(const QString &)> opener;
    return opener;
}
} // namespace

void SetDesktopOpener(std::function<bool(const QString &path)> opener) { desktopOpener() = std::move(opener); }

bool OpenWithDesktop(const QString &path)
{
    if (IsLauncherType(path))
        return false;
    if (desktopOpener())
        return desktopOpener()(path);
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace tarvix
