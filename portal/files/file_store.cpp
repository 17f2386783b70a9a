/*
 * Keeps a client's files as linked rows and brings their content back out for viewing. A new file
 * is written content first, then the ARQUIVO row, then the user links, since each step needs an id
 * from the one before. EditFile compares what the user saw with what the user left and writes only
 * the differences, refusing when the stored value has moved on. An exception midway leaves earlier
 * writes pending in the shared transaction, so the caller has to roll back. For viewing,
 * ExtractToPrivateTemp unpacks into a fresh folder and OpenWithDesktop hands over the path.
 */
#include "portal/files/file_store.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include "framework/util/orvutils.h"
#include "framework/data/row_set_changes.h"
#include "platform/core/exceptions.h"
#include "platform/fb/fb_error.h"
#include "portal/files/file_sql.h"
#include "registry/attachments/attachment_store.h"

namespace tarvix {

namespace {

// Kinds the desktop would run rather than show: never opened from a stored document.
bool IsLauncherType(const QString &path)
{
    // Entries are lower case and without the dot, to match the suffix as it is prepared for the
    // lookup below.
    static const QStringList launchers = {
        QStringLiteral("desktop"), QStringLiteral("sh"),   QStringLiteral("bash"), QStringLiteral("appimage"),
        QStringLiteral("jar"),     QStringLiteral("run"),  QStringLiteral("bin"),  QStringLiteral("py"),
        QStringLiteral("pl"),      QStringLiteral("exe"),  QStringLiteral("bat"),  QStringLiteral("cmd"),
        QStringLiteral("com"),     QStringLiteral("scr"),  QStringLiteral("pif"),  QStringLiteral("vbs"),
        QStringLiteral("js"),      QStringLiteral("msi"),  QStringLiteral("deb"),  QStringLiteral("rpm")};
    // Only the part after the last dot counts: "nota.pdf.EXE" gives "exe" and is refused, while
    // "nota.exe.pdf" is taken as a pdf. A name without a dot has an empty suffix, which is not in
    // the list.
    return launchers.contains(QFileInfo(path).suffix().toLower());
}

} // namespace

// The routine table is joined twice: NUR decides who is listed, NURF only fills RecebeFatura.
// Outer joins keep a user with TUDO 'S' who has no routine row at all. The test on ARQUIVOID sits
// in the join and not in the where clause, so users without the file are listed too, with AUID
// null; an id that no file has therefore lists everyone as unlinked. DESATIVADO needs its own null
// test because null <> 'T' is not true in SQL.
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

// A description shared by several files comes once; a folder without files gives an empty list.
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
    // The content goes in first because it fills info with the ANEXO id, the stored name and the
    // sizes that the row and the result below rely on. An id that is not positive means no content
    // was stored, and no ARQUIVO row may then be written.
    attachments_.AddAttachment(userId, file.Path, info, false, file.Expira, transaction_);
    if (info.ID <= 0)
        throw Exception(QStringLiteral("Arquivo não existe."), file.Path);
    // The id is drawn before the insert because the user links need it as well. Firebird
    // generators stand outside transactions, so a rollback leaves a gap in the numbers but never
    // hands the same one out again.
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
    // Name, sizes and expiry come from info, as stored, and not from the path the user picked;
    // "nota" and "pdf" are joined to "nota.pdf", the form that Find also returns.
    return TStoredFile{arquivoId, info.ID, info.FILENAME + QLatin1Char('.') + info.EXTENSION, info.FILESIZE,
                       info.FILESIZEPACK, info.EXPIRA};
}

// Each changed field is updated with its old value in the where clause. Say the user read
// "Contrato" and typed "Contrato 2": if another workstation has stored "Aditivo" meanwhile, the
// update matches no row and the edit is refused instead of overwriting it. Fields the user left
// alone are not compared, so changes made elsewhere to those survive.
void TFileStore::EditFile(int arquivoId, const TFileEdit &read, const TFileEdit &edited)
{
    auto sql = FileStatement(transaction_, QStringLiteral("select ID from ARQUIVO where ID = :ID"));
    // One statement object serves all the texts. Parameters belong to the current text, so SetSQL
    // must come before any binding, and each text passed in must contain :ID.
    const auto run = [&](const QString &statement, const std::function<void()> &bind) {
        sql->SetSQL(statement);
        sql->ParamByName(QStringLiteral("ID")).SetAsInteger(arquivoId);
        bind();
        sql->ExecQuery();
    };
    const auto bindUser = [&](int user) {
        // The user id is captured by value because the returned function runs after bindUser has
        // ended, when its parameter no longer exists.
        return [&, user] { sql->ParamByName(QStringLiteral("USUARIO")).SetAsInteger(user); };
    };
    // One guarded write: none of its rows held what was read means another workstation's change.
    const auto write = [&](const QString &statement, const std::function<void()> &bind, const QString &what) {
        run(statement, bind);
        if (sql->RowsAffected() == 0)
            RaiseRowChanged(QStringLiteral("ARQUIVO %1: %2 changed by another transaction since it was read")
                                .arg(arquivoId)
                                .arg(what));
    };
    bool changed = false;
    if (edited.Descricao != read.Descricao) {
        // "is not distinct from" also matches null with null; a plain "=" would match no row for a
        // null value and report a change that never happened.
        write(QStringLiteral("update ARQUIVO set DESCRICAO = :NOVO where ID = :ID and DESCRICAO is not distinct from :LIDO"),
              [&] {
                  sql->ParamByName(QStringLiteral("NOVO")).SetAsString(edited.Descricao);
                  sql->ParamByName(QStringLiteral("LIDO")).SetAsString(read.Descricao);
              },
              QStringLiteral("DESCRICAO"));
        changed = true;
    }
    if (edited.Publicacao != read.Publicacao) {
        write(QStringLiteral("update ARQUIVO set DATAREF = :NOVO where ID = :ID and DATAREF is not distinct from :LIDO"),
              [&] {
                  sql->ParamByName(QStringLiteral("NOVO")).SetAsDate(edited.Publicacao);
                  sql->ParamByName(QStringLiteral("LIDO")).SetAsDate(read.Publicacao);
              },
              QStringLiteral("DATAREF"));
        changed = true;
    }
    if (edited.Expira != read.Expira) {
        // The expiry lives in the attachment's row, while :ID is still the file's, hence the inner
        // select.
        write(QStringLiteral("update ANEXO set EXPIRA = :NOVO where ID = (select ANEXOID from ARQUIVO where ID = :ID) "
                             "and EXPIRA is not distinct from :LIDO"),
              [&] {
                  sql->ParamByName(QStringLiteral("NOVO")).SetAsString(edited.Expira);
                  sql->ParamByName(QStringLiteral("LIDO")).SetAsString(read.Expira);
              },
              QStringLiteral("EXPIRA"));
        changed = true;
    }
    // A user another workstation unticked already stays unticked without a word, as a deletion
    // of a record already deleted does; a file deleted meanwhile refuses at the closing write.
    for (int user : read.Users)
        if (!edited.Users.contains(user)) {
            // With read users 3 and 5 and edited users 5 and 8, this deletes the link of 3, the
            // next loop inserts 8, and 5 is touched by neither. It goes through run rather than
            // write because zero rows is an accepted outcome here.
            run(QStringLiteral("delete from ARQUIVO_USUARIO where ARQUIVOID = :ID and TARVIX_USUARIOID = :USUARIO"),
                bindUser(user));
            // Set even when the delete found nothing, so that the closing write still runs and
            // checks that the file exists.
            changed = true;
        }
    // Likewise a user another workstation ticked already keeps its one link.
    for (int user : edited.Users)
        if (!read.Users.contains(user)) {
            try {
                // Selecting from ARQUIVO makes the insert add nothing when the file is gone, which
                // leaves the refusal to the closing write. The "not exists" test sees only links
                // visible to this transaction; one that another transaction has inserted but not
                // committed shows up as a key error instead, caught below.
                run(QStringLiteral("insert into ARQUIVO_USUARIO (ARQUIVOID, TARVIX_USUARIOID) select ID, :USUARIO "
                                   "from ARQUIVO where ID = :ID and not exists (select 1 from ARQUIVO_USUARIO "
                                   "where ARQUIVOID = :ID and TARVIX_USUARIOID = :USUARIO)"),
                    bindUser(user));
            } catch (const EFbError &error) {
                // The key of one link per user: another workstation is giving the file to the
                // same user right now.
                if (!error.IsKeyTakenElsewhere())
                    throw;
                RaiseRowChanged(QStringLiteral("ARQUIVO_USUARIO: user %1 of file %2 being given by another "
                                               "transaction: %3")
                                    .arg(user)
                                    .arg(arquivoId)
                                    .arg(error.Message()));
            }
            changed = true;
        }
    // Carries no :LIDO condition, so only a missing file gives zero rows. It runs once after all
    // the other writes, and not at all when nothing differed, which leaves an unchanged file
    // unmarked.
    if (changed)
        write(QStringLiteral("update ARQUIVO set TUDO = 'N' where ID = :ID"), [] {}, QStringLiteral("the file"));
}

// Serves a file just created, so unlike EditFile it does not look for existing links: an id
// repeated in the list would run into the key of one link per user. An empty list writes nothing
// and leaves the file without users.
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

// Both ids are passed on as given, so the caller must take them from the same file, for instance
// from one Find result.
void TFileStore::ExcluirRegistrosArquivo(int arquivoId, int anexoId)
{
    attachments_.DeleteFileRecord(arquivoId, anexoId, transaction_);
}

// An unknown id returns a default TStoredFile, which callers can recognise by ArquivoId 0. The
// outer join still finds a file whose attachment row is missing.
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

// Relies on the name order of LoadFileUsers. The file id only affects TemArquivo, which is not
// tested, so the answer may be a user to whom this file was not given.
int TFileStore::PrimeiroUsuarioComAcesso(int arquivoId, int clientId)
{
    for (const TTarvixUsuario &user : LoadFileUsers(transaction_, clientId, arquivoId))
        if (user.ID > 0)
            return user.ID;
    return 0;
}

QString FileDownloadUrl(const QString &chaveExp, const QString &idmd5, int userId)
{
    // The path brings its own leading slash, so chaveExp has to come without one at its end.
    return chaveExp + QStringLiteral("/tvx_download_anexo.php?idmd5=") + idmd5 + QStringLiteral("&usuarioid=")
           + QString::number(userId);
}

// The transaction must not be null here: its database is taken directly, without the check that
// FileStatement makes.
QString ExtractToPrivateTemp(TAttachmentStore &attachments, int anexoId, const QString &fileName,
                             TOrvIBTransaction *transaction)
{
    // QTemporaryDir replaces the X's with random characters, so two files of the same name opened
    // together do not overwrite each other. The folder text is joined as it is, which means
    // GetTempFolder must end with a separator.
    QTemporaryDir folder(GetTempFolder() + QStringLiteral("abrir-XXXXXX"));
    if (!folder.isValid())
        throw Exception(QStringLiteral("Não foi possível criar a pasta temporária para abrir o arquivo."),
                        folder.errorString());
    folder.setAutoRemove(false);  // the desktop's program reads it after this call
    QString name = SafePathComponent(fileName);
    // A stored name can lose all its characters in the cleaning; without a substitute the path
    // would be the folder itself.
    if (name.isEmpty())
        name = QStringLiteral("arquivo");
    const QString path = QDir(folder.path()).filePath(name);
    try {
        attachments.ExtractAttachment(anexoId, path, nullptr, transaction, transaction->DefaultDatabase(), true);
    } catch (...) {
        // With automatic removal off, nobody else deletes the folder, so a failed extraction
        // clears it here along with any part already written. The bare throw passes on the
        // original exception with its type.
        QDir(folder.path()).removeRecursively();
        throw;
    }
    // This replaces the whole permission set, so group and others lose access as well as everyone
    // losing execution.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return path;
}

namespace {
std::function<bool(const QString &)> &desktopOpener()
{
    // Being local, the function object is constructed on first use and does not depend on the
    // start-up order of other statics; the reference returned lets the setter assign to it.
    static std::function<bool(const QString &)> opener;
    return opener;
}
} // namespace

void SetDesktopOpener(std::function<bool(const QString &path)> opener) { desktopOpener() = std::move(opener); }

bool OpenWithDesktop(const QString &path)
{
    // Comes before the replaceable opener, so the refusal of launcher types holds whichever opener
    // is installed.
    if (IsLauncherType(path))
        return false;
    if (desktopOpener())
        return desktopOpener()(path);
    // fromLocalFile encodes the path. Parsed as URL text, "nota #3.pdf" would lose everything from
    // the "#" on as a fragment.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace tarvix
