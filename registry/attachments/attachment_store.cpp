/*
 * Keeps attachments as gzip data in the ANEXO table and moves them in, out and away. AddAttachment
 * checks, packs and inserts a file; ExtractAttachment reads it back, and ExportClientAttachments
 * calls that for each attachment of a client. DeleteWebFile has the portal delete its copy first
 * and changes the local records only after a confirmed reply. Methods that are given a transaction
 * work inside it and mostly leave the commit to the caller; DeleteWebFile is the exception and
 * commits itself. The helpers at the top cover statements, temporary files and file names that the
 * file system accepts.
 */
#include "registry/attachments/attachment_store.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <memory>
#include <optional>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QXmlStreamReader>

#include "framework/crypto/md5.h"
#include "framework/data/cm_ibsql.h"
#include "framework/data/orv_ib_database.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/ui/orvmessage.h"
#include "framework/util/orvutils.h"
#include "platform/core/exception_message.h"
#include "platform/core/exceptions.h"
#include "platform/core/formats.h"

namespace tarvix {
namespace {

const QString kBatchScreen = QStringLiteral("Emissão Fatura/Boleto");

// The statement takes its database from the transaction, so the two cannot disagree. A null
// transaction raises here, before any SQL is set.
std::unique_ptr<TCmIBSQL> statementOn(TOrvIBTransaction *transaction)
{
    if (!transaction)
        throw Exception(QStringLiteral("Nenhuma transação foi informada para o acesso aos anexos."));
    auto sql = std::make_unique<TCmIBSQL>();
    sql->SetDatabase(transaction->DefaultDatabase());
    sql->SetTransaction(transaction);
    return sql;
}

// A second connection of the connection module for one call, returned however the call ends.
class SecondConnection {
public:
    // If NewConnection raises, the destructor does not run, and there is nothing to give back.
    explicit SecondConnection(TClsDBDataModule *module) : module_(module), database_(module->NewConnection()) {}
    ~SecondConnection()
    {
        // An exception that left a destructor would end the program, so it is swallowed here.
        try {
            module_->FreeConnection(database_, false);
        } catch (...) {
            // Only read here: nothing is lost with the rollback.
        }
    }
    SecondConnection(const SecondConnection &) = delete;
    SecondConnection &operator=(const SecondConnection &) = delete;
    TOrvIBDatabase *Database() const { return database_; }

private:
    TClsDBDataModule *module_;
    TOrvIBDatabase *database_;
};

// Removes the file when the scope ends.
class FileRemover {
public:
    // Also covers an exception between the file's creation and the end of the scope. Removing a
    // file that does not exist merely fails without raising.
    explicit FileRemover(QString path) : path_(std::move(path)) {}
    ~FileRemover() { QFile::remove(path_); }
    FileRemover(const FileRemover &) = delete;
    FileRemover &operator=(const FileRemover &) = delete;

private:
    QString path_;
};

// QSaveFile writes to a temporary file and puts it in place at commit, so a failed write leaves an
// earlier file of that name as it was.
void writeWhole(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw Exception(QStringLiteral("Não foi possível gravar o arquivo \"%1\".").arg(path), file.errorString());
}

QByteArray readWhole(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Não foi possível ler o arquivo \"%1\".").arg(path), file.errorString());
    return file.readAll();
}

QString limitMessage(int limit, bool isTax)
{
    // The limit comes in bytes and is shown in Kb with one decimal: 1536 is one and a half.
    return QStringLiteral("Limite do arquivo anexado ultrapassou o limite de ") + FormatFloat(QStringLiteral("0.0"), limit / 1024.0)
           + QStringLiteral("Kb.\rPara alterar o limite, vá até o menu \"Ferramentas\", no item \"Opções\" aba "
                            "\"Tratamento de Anexo\" e altere o limite em Kbytes ")
           + (isTax ? QStringLiteral("dos Impostos.") : QStringLiteral("dos Arquivos."));
}

// True when the portal's reply confirms the deletion: the last child of the root decides, by
// a child of its own named "anexo" or "arquivo" whose text is "true". Malformed XML raises.
bool deletionConfirmed(const QByteArray &reply)
{
    QXmlStreamReader xml(reply);
    bool confirmed = false;
    if (xml.readNextStartElement()) {
        while (xml.readNextStartElement()) {
            // Reset for each child of the root, so an earlier confirmation does not count when a
            // later child lacks one. Two children, the first with "true" and the second with
            // "false", give false.
            confirmed = false;
            while (xml.readNextStartElement()) {
                if (xml.name() == u"anexo" || xml.name() == u"arquivo") {
                    if (xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed() == u"true")
                        confirmed = true;
                } else {
                    // Without the skip, the reader would descend into this element and take its
                    // children for those of the level above.
                    xml.skipCurrentElement();
                }
            }
        }
    }
    if (xml.hasError())
        throw Exception(QStringLiteral("A resposta do portal não pôde ser lida."), xml.errorString());
    return confirmed;
}

// Compares with the name as the system table stores it, which for a table created without quotes
// is upper case.
bool tableExists(TOrvIBTransaction *transaction, const QString &table)
{
    auto sql = statementOn(transaction);
    sql->SetSQL(QStringLiteral("select 1 from RDB$RELATIONS where RDB$RELATION_NAME = :NAME"));
    sql->ParamByName(QStringLiteral("NAME")).SetAsString(table);
    sql->ExecQuery();
    return !sql->Eof();
}

// Gives 0 when the result has no such column. LoadFileToDelete needs this, because its shorter
// query does not select FATURAID and LOTE_TARVIXID.
int intField(const TCmIBSQL &sql, const QString &name)
{
    return sql.FieldIndex(name) >= 0 ? sql.FieldByName(name).AsInteger() : 0;
}

// A folder below parent, one component per name (empty names add no level), made when missing.
QString fitExportName(const QString &base, const QString &suffix);

QString subFolder(const QString &parent, const QStringList &names)
{
    QString path = parent;
    for (const QString &name : names) {
        // Each name is made fit for a path and shortened by itself, because the file system's
        // limit holds for each component and not for the whole path.
        const QString part = fitExportName(SafePathComponent(name), QString());
        if (!part.isEmpty())
            path = QDir(path).filePath(part);
    }
    if (!QDir().mkpath(path))
        throw Exception(QStringLiteral("Não foi possível criar a pasta \"%1\".").arg(path));
    return path;
}

// The longest name an export writes, in the file system's bytes: its 255 less the 7 of the
// temporary name a file is written under before it takes its own.
constexpr qsizetype kMaxExportNameBytes = 255 - 7;

// Measured in encoded bytes and not characters, since an accented letter takes two bytes in UTF-8.
qsizetype exportNameBytes(const QString &name) { return QFile::encodeName(name).size(); }

// base cut short, never inside a character, so that base + suffix fits in kMaxExportNameBytes.
QString fitExportName(const QString &base, const QString &suffix)
{
    QString cut = base;
    // Only base is shortened; a suffix that is too long by itself comes back whole. With ".pdf"
    // there are 248 - 4 = 244 bytes left, so a base of 130 letters of two bytes each is cut to
    // 122. A surrogate pair is removed as a unit, so no half character remains.
    while (!cut.isEmpty() && exportNameBytes(cut + suffix) > kMaxExportNameBytes)
        cut.chop(cut.size() >= 2 && cut.back().isLowSurrogate() ? 2 : 1);
    return cut + suffix;
}

// The extension is kept apart so that shortening a long name cuts only the base.
struct TExportName {
    QString base;
    QString extension; // with its dot, or empty
    QString Whole() const { return base + extension; }
};

TExportName exportFileName(const QString &fileName, const QString &extension, int anexoId)
{
    TExportName name{SafePathComponent(fileName), {}};
    // A name with nothing usable left falls back to the attachment's number, so attachment 57 with
    // the extension "pdf" becomes "57.pdf".
    if (name.base.isEmpty())
        name.base = QString::number(anexoId);
    const QString ext = SafePathComponent(extension);
    if (!ext.isEmpty())
        name.extension = QLatin1Char('.') + ext;
    return name;
}

// The name a file gets in folder: its own, or when that is too long for the file system, a
// shorter one with the same extension that no other file of this export took.
QString exportTargetPath(const QString &folder, const TExportName &name, const QSet<QString> &taken)
{
    const QDir dir(folder);
    if (exportNameBytes(name.Whole()) <= kMaxExportNameBytes)
        return dir.filePath(name.Whole());
    QString target = dir.filePath(fitExportName(name.base, name.extension));
    // The counter starts at 2, and the base is cut anew in each round, because " (10)" leaves it
    // one byte less than " (9)".
    for (int n = 2; taken.contains(target); ++n)
        target = dir.filePath(fitExportName(name.base, QStringLiteral(" (%1)").arg(n) + name.extension));
    return target;
}

} // namespace

// ---- support functions -----------------------------------------------------------------

QString SanitizeFileName(const QString &name)
{
    QString out = name;
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        const bool keep = (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
        if (!keep)
            c = QLatin1Char('_');
    }
    return out;
}

// 30 December 1899 is day zero of Delphi's date type and counts as no date, like an invalid one.
// Both give the all-zero text, which is what AddAttachment stores for an attachment without
// expiry.
QString FormatExpiryDate(const QDate &date)
{
    if (!date.isValid() || date == QDate(1899, 12, 30))
        return QStringLiteral("0000-00-00");
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

// Tries for an exclusive flock without waiting, so only programs that lock with flock are noticed.
// A missing file is not in use, while one that cannot be opened for reading counts as in use.
// Closing the descriptor releases the lock taken for the test.
bool IsFileInUse(const QString &path)
{
    if (!QFileInfo::exists(path))
        return false;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return true;
    // Only another holder's lock counts; a file system without locks is no reason to refuse.
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return locked;
}

QStringList ForbiddenAttachmentExtensions()
{
    return {QStringLiteral("scr"), QStringLiteral("exe"), QStringLiteral("com"),
            QStringLiteral("bat"), QStringLiteral("cmd"), QStringLiteral("vbs"),
            QStringLiteral("vb"),  QStringLiteral("ws"),  QStringLiteral("pif")};
}

// Only the part after the last dot counts, in any letter case: "setup.EXE" is refused, and
// "setup.exe.txt" is judged as "txt". A name without a dot is allowed.
bool IsAllowedAttachmentExtension(const QString &fileName)
{
    static const QStringList forbidden = ForbiddenAttachmentExtensions();
    const QString name = QFileInfo(fileName).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 || !forbidden.contains(name.mid(dot + 1).toLower());
}

// An option not listed, 3 among them, gives an invalid date, which FormatExpiryDate turns into no
// expiry. addMonths keeps to the end of a shorter month: two months after 31 December 2023 is 29
// February 2024.
QDate AttachmentExpiryFor(int option, const QDate &today)
{
    switch (option) {
    case 0: return today.addMonths(2);
    case 1: return today.addMonths(4);
    case 2: return today.addMonths(12);
    case 4: return today.addMonths(60);
    default: return {};
    }
}

// Looks for the letters "gcc" in the packed bytes, not in the source, and packs again with the
// standard strategy if they occur. The caller must have run CompressFile once already, since the
// destination is read first.
void RepackWhenGccFound(TGzipCompressor &compressor, bool deleteSource)
{
    // The source is deleted on leaving the function and not earlier, because the second packing
    // still reads it. This also happens when a step raises, provided the destination exists.
    struct SourceRemover {
        const TGzipCompressor &c;
        bool on;
        // The source goes only while a packed copy of it exists.
        ~SourceRemover()
        {
            if (on && QFileInfo::exists(c.Destination()))
                QFile::remove(c.Source());
        }
    } remover{compressor, deleteSource};
    if (readWhole(compressor.Destination()).contains("gcc")) {
        compressor.SetStrategy(TGzipStrategy::Standard);
        compressor.CompressFile();
    }
}

// ---- the store ---------------------------------------------------------------------------

TAttachmentStore::TAttachmentStore(IAttachmentStoreHost *host, TClsDBDataModule *connections)
    : host_(host), connections_(connections)
{
}

// Prefers the module given to the constructor over the global one and raises when there is
// neither, so callers can use the result without a null check.
TClsDBDataModule *TAttachmentStore::connections() const
{
    TClsDBDataModule *module = connections_ ? connections_ : ClsDBDataModule;
    if (!module)
        throw Exception(QStringLiteral("Não há conexão com o banco de dados."));
    return module;
}

// Inserts the file within the caller's transaction and does not commit. A path that is no regular
// file raises nothing and only sets info.ID to 0, so the caller has to look at the ID; every other
// refusal is an exception.
void TAttachmentStore::AddAttachment(int userId, const QString &path, TInfoAnexo &info, bool isTax,
                                     const QDate &expiry, TOrvIBTransaction *transaction)
{
    const QFileInfo file(path);
    if (!file.isFile()) {
        info.ID = 0;
        return;
    }
    const int limit = isTax ? host_->GetTaxAttachmentLimit() : host_->GetFileAttachmentLimit();
    // The limit applies to the size before packing, and a file of exactly the limit still passes.
    // The check comes before the packing, so an oversized file costs no work.
    if (file.size() > limit)
        throw Exception(limitMessage(limit, isTax));

    const QString extension = file.suffix();
    // Only the last suffix is split off: "relatorio.2024.pdf" is stored as the name
    // "relatorio_2024" with the extension "pdf".
    const QString fileName = SanitizeFileName(file.completeBaseName());

    if (IsFileInUse(path))
        throw Exception(QStringLiteral("Não foi possível anexar o arquivo. Verifique:\r1. Se o arquivo possui "
                                       "restrições de acesso. \r2. Se o arquivo que está sendo anexado está aberto "
                                       "por outro programa."));

    const QString packed = CreateTempFileName(GetTempFolder(), QStringLiteral("tvx"));
    // Set up before the packing, so the temporary file also goes when CompressFile or a later step
    // raises.
    FileRemover removePacked(packed);
    TGzipCompressor gzip;
    gzip.SetSource(path);
    gzip.SetDestination(packed);
    gzip.CompressFile();
    const QByteArray content = readWhole(packed);

    // Asks the file system again, because the QFileInfo above may answer with the size it cached
    // earlier.
    info.FILESIZE = int(QFileInfo(path).size());
    info.FILESIZEPACK = int(content.size());
    info.EXPIRA = FormatExpiryDate(expiry);
    try {
        auto sql = statementOn(transaction);
        // The ID is drawn first because the key below is built from it. Firebird generators stand
        // outside transactions, so a rolled back insert leaves a gap in the numbers.
        sql->SetSQL(QStringLiteral("select GEN_ID( GEN_ANEXO_ID, 1 ) as ID from RDB$DATABASE"));
        sql->ExecQuery();
        info.ID = sql->FieldByName(QStringLiteral("ID")).AsInteger();
        info.FILENAME = fileName;
        info.EXTENSION = extension;
        // The hash is taken over the ID directly followed by the cleaned name, so ID 57 with
        // "nota" hashes "57nota". DeleteWebFile later sends this value to the portal to name the
        // file, so it has to be stored as computed here.
        const QString key = MD5DigestToHex(MD5String(QString::number(info.ID) + fileName)).toLower();
        sql->SetSQL(QStringLiteral("insert into ANEXO (ID, IDMD5, USUARIOID, FILENAME, EXTENSION, FILESIZE, FILESIZEPACK, "
                                   "EXPIRA, CONTENT) values (:ID, :IDMD5, :USUARIOID, :FILENAME, :EXTENSION, :FILESIZE, "
                                   ":FILESIZEPACK, :EXPIRA, :CONTENT)"));
        sql->ParamByName(QStringLiteral("ID")).SetAsInteger(info.ID);
        sql->ParamByName(QStringLiteral("IDMD5")).SetAsString(key);
        sql->ParamByName(QStringLiteral("USUARIOID")).SetAsInteger(userId);
        sql->ParamByName(QStringLiteral("FILENAME")).SetAsString(fileName);
        sql->ParamByName(QStringLiteral("EXTENSION")).SetAsString(extension);
        sql->ParamByName(QStringLiteral("FILESIZE")).SetAsInteger(info.FILESIZE);
        sql->ParamByName(QStringLiteral("FILESIZEPACK")).SetAsInteger(info.FILESIZEPACK);
        sql->ParamByName(QStringLiteral("EXPIRA")).SetAsString(info.EXPIRA);
        sql->ParamByName(QStringLiteral("CONTENT")).SetValue(content);
        sql->ExecQuery();
    } catch (...) {
        // The ID was already filled in before the insert; clearing it keeps the caller from
        // holding the number of a row that was not stored.
        info.ID = 0;
        throw;
    }
}

// Takes today from the database server, so the expiry does not depend on the clock of this
// computer. The attachment is added as a tax one, which puts it under the tax limit.
void TAttachmentStore::AddAttachmentWithExpiry(int userId, const QString &path, TInfoAnexo &info,
                                               TOrvIBTransaction *transaction)
{
    const int option = host_->AttachmentExpiryOption();
    auto sql = statementOn(transaction);
    sql->SetSQL(QStringLiteral("select current_date as NOW from RDB$DATABASE"));
    sql->ExecQuery();
    const QDate today = sql->FieldByName(QStringLiteral("NOW")).AsDate();
    sql->Close();
    AddAttachment(userId, path, info, true, AttachmentExpiryFor(option, today), transaction);
}

// Works on the given transaction, else on the default one of the given database, else on a second
// connection opened for this call. With unpack the file at path gets the unpacked data and stream
// is not used; without it, the packed bytes go to stream or, when that is null, to path.
void TAttachmentStore::ExtractAttachment(int anexoId, const QString &path, QByteArray *stream,
                                         TOrvIBTransaction *transaction, TOrvIBDatabase *database, bool unpack)
{
    // Declared before the statement, so the connection is given back only after the statement has
    // been destroyed.
    std::optional<SecondConnection> own;
    if (!transaction) {
        if (!database) {
            own.emplace(connections());
            database = own->Database();
        }
        transaction = database->DefaultTransaction();
    }
    auto sql = statementOn(transaction);
    sql->SetSQL(QStringLiteral("select ID, PAI_ANEXOID, CONTENT from ANEXO where ID = :ID"));
    sql->ParamByName(QStringLiteral("ID")).SetAsInteger(anexoId);
    sql->ExecQuery();
    // An attachment with a parent takes its content from the parent's row, and the same statement
    // is run again with that ID. The step is made once: a parent of the parent is not followed.
    const int parent = sql->Eof() ? 0 : sql->FieldByName(QStringLiteral("PAI_ANEXOID")).AsInteger();
    if (parent > 0) {
        sql->ParamByName(QStringLiteral("ID")).SetAsInteger(parent);
        sql->ExecQuery();
    }
    // Covers both reads, and the message names the ID that was missing, which may be the parent's.
    if (sql->Eof())
        throw Exception(QStringLiteral("O anexo %1 não foi encontrado.").arg(parent > 0 ? parent : anexoId));
    const QByteArray content = sql->FieldByName(QStringLiteral("CONTENT")).AsVariant().toByteArray();
    sql->Close();

    if (unpack)
        writeWhole(path, TGzipCompressor::Decompress(content));
    else if (stream)
        *stream = content;
    else
        writeWhole(path, content);
}

// Starts the transaction when none is running and leaves the commit to the caller. A database
// error comes back as false and not as an exception.
bool TAttachmentStore::DeleteAttachment(int anexoId, TOrvIBTransaction *transaction)
{
    try {
        if (!transaction->InTransaction())
            transaction->StartTransaction();
        auto sql = statementOn(transaction);
        sql->SetSQL(QStringLiteral("delete from ANEXO where ID = :ID"));
        sql->ParamByName(QStringLiteral("ID")).SetAsInteger(anexoId);
        sql->ExecQuery();
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

// The ARQUIVO row goes first because it refers to the attachment by ANEXOID, so at no point does
// it refer to a deleted row. Errors are passed on, and DeleteWebFile relies on that to undo both
// steps.
void TAttachmentStore::DeleteFileRecord(int arquivoId, int anexoId, TOrvIBTransaction *transaction)
{
    auto sql = statementOn(transaction);
    sql->SetSQL(QStringLiteral("delete from ARQUIVO where ID = :ID"));
    sql->ParamByName(QStringLiteral("ID")).SetAsInteger(arquivoId);
    sql->ExecQuery();
    sql->SetSQL(QStringLiteral("delete from ANEXO where ID = :ID"));
    sql->ParamByName(QStringLiteral("ID")).SetAsInteger(anexoId);
    sql->ExecQuery();
}

// Returns a row whose ID stays unset when the file is not found, which DeleteWebFile tests before
// anything else. The left joins keep a file whose client, attachment or batch row is missing.
TArquivoDelete TAttachmentStore::LoadFileToDelete(int arquivoId, TOrvIBTransaction *transaction, bool withBatch)
{
    // Batches belong to the invoicing tables, which not every office database has.
    const bool batch = withBatch && tableExists(transaction, QStringLiteral("LOTE_TARVIX"));
    auto sql = statementOn(transaction);
    if (batch)
        sql->SetSQL(QStringLiteral(
            "Select LN.FATURAID, LN.ID as LOTE_TARVIXID, A.*, C.CODIGO, AN.IDMD5, AN.LAST_TARVIX_USUARIOID from ARQUIVO A "
            "left outer join ANEXO AN on ( AN.ID = A.ANEXOID )  left outer join LOTE_TARVIX LN on ( LN.ARQUIVOID = A.ID "
            "and LN.ANEXOID = AN.ID )  left outer join CLIENTE C on ( C.ID = A.CLIENTEID ) where A.ID = :ID"));
    else
        sql->SetSQL(QStringLiteral("Select A.*, C.CODIGO, AN.IDMD5, AN.LAST_TARVIX_USUARIOID from ARQUIVO A left outer "
                                   "join ANEXO AN on ( AN.ID = A.ANEXOID ) left outer join CLIENTE C on (C.ID = "
                                   "A.CLIENTEID) where A.ID = :ID"));
    sql->ParamByName(QStringLiteral("ID")).SetAsInteger(arquivoId);
    sql->ExecQuery();
    TArquivoDelete row;
    if (sql->Eof())
        return row;
    row.ID = intField(*sql, QStringLiteral("ID"));
    row.IDMD5 = sql->FieldByName(QStringLiteral("IDMD5")).AsString();
    row.ANEXOID = intField(*sql, QStringLiteral("ANEXOID"));
    row.DESCRICAO = sql->FieldByName(QStringLiteral("DESCRICAO")).AsString();
    row.CODIGO = sql->FieldByName(QStringLiteral("CODIGO")).AsString();
    row.CLIENTEID = intField(*sql, QStringLiteral("CLIENTEID"));
    row.LAST_TARVIX_USUARIOID = intField(*sql, QStringLiteral("LAST_TARVIX_USUARIOID"));
    row.FATURAID = intField(*sql, QStringLiteral("FATURAID"));
    row.LOTE_TARVIXID = intField(*sql, QStringLiteral("LOTE_TARVIXID"));
    return row;
}

// Returns a set of flags: 0 when the portal confirmed nothing, dwfConfirmed after its
// confirmation, and the local flags only once the local changes are committed. A caller that gets
// dwfConfirmed alone knows the portal's copy is gone while no local change was made. Exceptions
// from the request onwards are not passed on but show in the flags.
int TAttachmentStore::DeleteWebFile(const QString &url, int arquivoId, TOrvIBTransaction *transaction,
                                    const QString &portalPassword, bool withBatch, const QString &formName)
{
    const TArquivoDelete file = LoadFileToDelete(arquivoId, transaction, withBatch);
    if (file.ID <= 0)
        return 0;
    IPortalFileDeleter *sender = host_ ? host_->PortalFileDeleter() : nullptr;
    if (!sender) {
        ShowMessageBox(QStringLiteral("Atenção"),
                       QStringLiteral("O envio ao servidor web não está disponível nesta instalação.\rO arquivo número %1 "
                                      "não foi apagado.")
                           .arg(arquivoId),
                       BoxIcon::Error);
        return 0;
    }
    int result = 0;
    bool savepoint = false;
    try {
        const QByteArray reply = sender->PostForm(url, {{QStringLiteral("pass"), portalPassword},
                                                        {QStringLiteral("md5"), file.IDMD5},
                                                        {QStringLiteral("arquivo_id"), QString::number(arquivoId)}});
        // An empty reply ends here without a message; passed on to deletionConfirmed, it would
        // raise as incomplete XML.
        if (reply.trimmed().isEmpty())
            return 0;
        if (!deletionConfirmed(reply)) {
            ShowMessageBox(QStringLiteral("Atenção"),
                           QStringLiteral("Não foi possível apagar esse arquivo no servidor web.\rO número do arquivo é ")
                               + QString::number(arquivoId),
                           BoxIcon::Error);
            return 0;
        }
        result |= dwfConfirmed;

        // The local changes land together or not at all.
        auto sql = statementOn(transaction);
        // A savepoint lets a failure undo just the steps below, without touching what the caller
        // did earlier in the same transaction.
        sql->SetSQL(QStringLiteral("savepoint DELETE_WEB_FILE"));
        sql->ExecQuery();
        savepoint = true;
        int local = 0;
        TClsDBDataModule *log = connections();
        // With a user recorded here, the file and its attachment stay, and only the batch entry
        // below may go. For a file without such a user but with a batch entry, both blocks run and
        // the result carries all three flags.
        if (file.LAST_TARVIX_USUARIOID <= 0) {
            DeleteFileRecord(file.ID, file.ANEXOID, transaction);
            if (file.FATURAID <= 0)
                log->LogUserAction(transaction, QStringLiteral("Gerenciador de Arquivos"), formName,
                                   QStringLiteral("Excluído: Cód.Cli:") + file.CODIGO + QStringLiteral(" | Desc.:")
                                       + file.DESCRICAO,
                                   file.ID);
            else
                log->LogUserAction(transaction, kBatchScreen, formName,
                                   QStringLiteral("Tarvix: Arquivo enviado anteriormente foi excluído."), file.FATURAID);
            local |= dwfDeletedLocally;
        }
        if (file.LOTE_TARVIXID > 0) {
            // Deletes by the pair of attachment and file, so it also takes further batch rows of
            // that pair, although LoadFileToDelete read only the first.
            sql->SetSQL(QStringLiteral(" delete from LOTE_TARVIX where ANEXOID = :ANEXOID and ARQUIVOID = :ARQUIVOID"));
            sql->ParamByName(QStringLiteral("ANEXOID")).SetAsInteger(file.ANEXOID);
            sql->ParamByName(QStringLiteral("ARQUIVOID")).SetAsInteger(file.ID);
            sql->ExecQuery();
            log->LogUserAction(transaction, kBatchScreen, formName,
                               QStringLiteral("Tarvix: Fatura excluída do Lote de Envio."), file.FATURAID);
            local |= dwfRemovedFromBatch;
        }
        sql->Close();
        // Commits the whole transaction, including work the caller did before this call, and keeps
        // it open for further use.
        transaction->CommitRetaining();
        savepoint = false;
        // Merged only after the commit, so a failed commit does not report local changes that were
        // undone.
        result |= local;
    } catch (const std::exception &) {
        // False while the portal is being asked and again after the commit; in both cases there is
        // nothing to roll back to.
        if (savepoint) {
            try {
                auto undo = statementOn(transaction);
                undo->SetSQL(QStringLiteral("rollback to savepoint DELETE_WEB_FILE"));
                undo->ExecQuery();
            } catch (const std::exception &) {
            }
        }
    }
    return result;
}

// Gathers the whole list first and writes the files afterwards. Returns one text per failed file;
// an empty list means no failure and is also the answer when folder is not an existing directory.
QStringList TAttachmentStore::ExportClientAttachments(int clientId, const QString &folder, bool files, bool taxes)
{
    if (!QFileInfo(folder).isDir())
        return {};
    // Declared before the statement, so it is released last; all reads of this export, including
    // those of ExtractAttachment, go through this one connection.
    SecondConnection connection(connections());
    TOrvIBDatabase *database = connection.Database();
    TOrvIBTransaction *transaction = database->DefaultTransaction();
    struct Item {
        QStringList folders;
        int anexoId;
        TExportName fileName;
    };
    QList<Item> items;
    auto sql = statementOn(transaction);
    // folders is called once per row while the statement stands on that row, so it can read the
    // row's own columns. The closing at the end frees the statement for the second query.
    const auto collect = [&](const QString &text, const std::function<QStringList()> &folders) {
        sql->SetSQL(text);
        sql->ParamByName(QStringLiteral("CLIENTEID")).SetAsInteger(clientId);
        for (sql->ExecQuery(); !sql->Eof(); sql->Next()) {
            const int anexoId = sql->FieldByName(QStringLiteral("ANEXOID")).AsInteger();
            if (anexoId <= 0)
                continue; // a file record whose attachment is gone has nothing to write
            items.append({folders(), anexoId,
                          exportFileName(sql->FieldByName(QStringLiteral("FILENAME")).AsString(),
                                         sql->FieldByName(QStringLiteral("EXTENSION")).AsString(), anexoId)});
        }
        sql->Close();
    };
    if (files)
        collect(QStringLiteral(" select CLI.CODIGO, C.TITULO, AR.ANEXOID, A.FILENAME, A.EXTENSION from ARQUIVO AR  left "
                               "outer join CLIENTE CLI on ( CLI.ID = AR.CLIENTEID )  left outer join ANEXO A on ( A.ID = "
                               "AR.ANEXOID )  left outer join CATEGORIA C on ( C.ID = AR.CATEGORIAID )  where AR.CLIENTEID "
                               "= :CLIENTEID order by C.TITULO, AR.ID "),
                [&] {
                    // These become nested folders below the chosen one. A file without a category
                    // has an empty title, which subFolder leaves out, so it lands directly in
                    // "Arquivos".
                    return QStringList{QStringLiteral("Exportar"), sql->FieldByName(QStringLiteral("CODIGO")).AsString(),
                                       QStringLiteral("Arquivos"), sql->FieldByName(QStringLiteral("TITULO")).AsString()};
                });
    if (taxes)
        collect(QStringLiteral(" select C.CODIGO, IMP.ANOREFERENCIA, IMP.MESREFERENCIA, IMP.ANEXOID, A.FILENAME, "
                               "A.EXTENSION from IMPOSTO_DISPONIVEL IMP  right join ANEXO A on ( A.ID = IMP.ANEXOID )  left "
                               "outer join CLIENTE C on ( C.ID = IMP.CLIENTEID )  where IMP.CLIENTEID = :CLIENTEID order "
                               "by IMP.PERIODO_APURACAO "),
                [&] {
                    // The month is padded to two digits, so March 2024 gives "2024-03" and the
                    // folders sort by time.
                    const QString period = QStringLiteral("%1-%2")
                                               .arg(sql->FieldByName(QStringLiteral("ANOREFERENCIA")).AsInteger())
                                               .arg(sql->FieldByName(QStringLiteral("MESREFERENCIA")).AsInteger(), 2, 10,
                                                    QLatin1Char('0'));
                    return QStringList{QStringLiteral("Exportar"), sql->FieldByName(QStringLiteral("CODIGO")).AsString(),
                                       QStringLiteral("Impostos"), period};
                });
    // A file that cannot be written does not end the export: the others are still written and
    // the ones that failed are listed for the caller.
    QSet<QString> taken;
    QStringList failed;
    for (const Item &item : items) {
        // A first value with the names as stored, so that a failure in subFolder still has a path
        // to report; the real target replaces it inside the try.
        QString target = QDir(folder).filePath(item.folders.join(QLatin1Char('/')) + QLatin1Char('/') +
                                               item.fileName.Whole());
        try {
            target = exportTargetPath(subFolder(folder, item.folders), item.fileName, taken);
            // Noted before the writing, so a shortened name counts as used even when its file
            // fails.
            taken.insert(target);
            ExtractAttachment(item.anexoId, target, nullptr, transaction, database, true);
        } catch (const std::exception &error) {
            failed << QStringLiteral("%1 (%2)").arg(QDir(folder).relativeFilePath(target), ExceptionMessage(error));
        }
    }
    return failed;
}

} // namespace tarvix
