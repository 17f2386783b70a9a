/*
 * Five kinds of upload are sent to the portal from here, one function for each, and SenderFor
 * picks the function for a kind. A send opens its own connection, builds an export from the
 * database, gzips it through a temporary file, puts it in a multipart body after the common head
 * fields and posts it with PostPortalBody. The reply counts as success only when Reading finds the
 * row counts of the export in it. What is not accepted becomes a message: an exception's own text,
 * or what the refusal functions make of the status and the reply's words. The upload item carries
 * the progress while the request runs, and a superseded send is cut short.
 */
#include "portal/senders/upload_senders.h"

#include <QFile>
#include <QFileInfo>

#include "framework/data/cm_ibsql.h"
#include "framework/log/orv_log.h"
#include "framework/log/orv_unit_log.h"
#include "framework/system/orv_system.h"
#include "platform/fb/fb_statement.h"
#include "framework/util/orvexception.h"
#include "framework/util/orvutils.h"
#include "platform/core/exception_message.h"
#include "portal/export/movement_export.h"
#include "portal/export/portal_connection.h"
#include "portal/export/register_export.h"
#include "portal/senders/multipart_body.h"
#include "portal/senders/portal_reply.h"

namespace tarvix {

namespace {

// Written to only by PostPortalBody, for a reply refused for its length.
const TOrvUnitLog senderLog(QStringLiteral("portal_upload"));
// The two refusal phrases are compared through ReplyContains and not as raw bytes, because "á" is
// one byte in Windows-1252 and two in UTF-8.
const QString kSenha = QStringLiteral("Senha inválida");
const QString kAtualize = QStringLiteral("Atualize o software");

// The temporary export file of one send, removed however the send ends.
class TTempExport {
public:
    // packed_ is built from plain_, so plain_ has to stay declared first: members are initialised
    // in the order of their declaration, not of this list.
    TTempExport() : plain_(CreateTempFileName(QString(), QStringLiteral("tvx"))), packed_(plain_ + QStringLiteral(".gz")) {}
    // Runs on an exception too, which is why the senders create the object inside their try block.
    // Removing a file that was not written only returns false, so a send that fails before packing
    // needs no special case.
    ~TTempExport()
    {
        QFile::remove(plain_);
        QFile::remove(packed_);
    }
    // Two copies would own the same two files, and the first one destroyed would delete them under
    // the other.
    TTempExport(const TTempExport &) = delete;
    TTempExport &operator=(const TTempExport &) = delete;
    // The name without its folder: it is what the gzip data gets as its file name, and it also
    // forms the name of the "anexo" part.
    QString PlainName() const { return QFileInfo(plain_).fileName(); }
    QString Packed() const { return packed_; }
    void WritePacked(const QByteArray &bytes) const
    {
        // The file is closed when this local object goes out of scope, so ReadPacked can open it
        // right after the call. A short write is an error just as a failed open is; otherwise a
        // truncated export could be sent.
        QFile file(packed_);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            RaiseOrvError(QStringLiteral("Não foi possível gravar o arquivo de exportação."));
    }
    // The packed file as the request carries it; a missing or empty file is an error.
    QByteArray ReadPacked() const
    {
        const QString name = QFileInfo(packed_).fileName();
        QFile file(packed_);
        // A file that is absent and one that cannot be opened give the same message; only an empty
        // one is called "corrompido".
        if (!file.exists())
            RaiseOrvError(QStringLiteral("Arquivo: %1 não existe.").arg(name));
        if (!file.open(QIODevice::ReadOnly))
            RaiseOrvError(QStringLiteral("Arquivo: %1 não existe.").arg(name));
        const QByteArray bytes = file.readAll();
        if (bytes.isEmpty())
            RaiseOrvError(QStringLiteral("Arquivo: %1 corrompido.").arg(name));
        return bytes;
    }

private:
    QString plain_;
    QString packed_;
};

// The text of a failure the refusal words leave unexplained: "Erro:conexão" when no reply came;
// else what went wrong in the exchange (an error status, a reply incomplete or past its bound),
// counts the portal reports otherwise than sent, or a reply the program cannot read.
QString UnexplainedText(const TPortalPost &post, TReplyReading reading)
{
    // Tested first because without a status there is no reply to judge. The exchange's failure
    // comes next, since Reading answers Unreadable for a failed exchange and the message would
    // otherwise blame the reply's text.
    if (post.Status <= 0)
        return QStringLiteral("Erro:conexão");
    if (!post.Failure.isEmpty())
        return QStringLiteral("Erro:") + post.Failure;
    // A mismatch means the reply was understood, so the message speaks of records and not of an
    // unreadable reply. Example: 10 rows sent and "[ 8 ]" reported ends here, while an HTML login
    // page goes on to the last line.
    if (reading == TReplyReading::Mismatch)
        return QStringLiteral("Erro:o portal não recebeu todos os registros");
    return QStringLiteral("Erro:") + kPortalUnreadable;
}

// Error text of kinds 0, 5 and 6: a reply read as a refusal, or a failed request.
QString RefusalText(const TPortalPost &post, TReplyReading reading)
{
    // The password phrase is looked for only in a reply below 400, the update phrase in both
    // cases. So 404 gives "chave exportação", 200 with "Senha inválida" gives "senha inválida",
    // and 500 with neither phrase goes to UnexplainedText, which reports the exchange's failure.
    const bool error = !post.Replied || post.Status >= 400;
    if (error && post.Status == 404)
        return QStringLiteral("Erro:chave exportação");
    if (!error && ReplyContains(post.Reply, kSenha))
        return QStringLiteral("Erro:senha inválida");
    if (!ReplyContains(post.Reply, kAtualize))
        return UnexplainedText(post, reading);
    return QStringLiteral("Erro:versão tarvix");
}

// Refusals of a protocol send. Unlike RefusalText it looks for both phrases whatever the status,
// except 404, which is decided first. It adds one case of its own, the portal's report that the
// attachments do not match.
QString ProtocolRefusalText(const TPortalPost &post, TReplyReading reading)
{
    if (post.Status == 404)
        return QStringLiteral("Erro:chave exportação");
    if (ReplyContains(post.Reply, kSenha))
        return QStringLiteral("Erro:senha inválida");
    if (ReplyContains(post.Reply, kAtualize))
        return QStringLiteral("Erro:versão tarvix");
    // The marker is plain ASCII, the same bytes in Windows-1252 and UTF-8, so a direct byte search
    // is enough here.
    if (!post.Reply.contains("<ANEXOS>ERRO</ANEXOS>"))
        return UnexplainedText(post, reading);
    return QStringLiteral("Erro:anexos não correspondentes");
}

// Refusals of a single file's send. A reply holding "Exception:" is shown whole and before
// anything else, even with an error status, because the portal's own text says more than the fixed
// messages.
QString FileRefusalText(const TPortalPost &post, TReplyReading reading)
{
    if (post.Reply.contains("Exception:"))
        return ReplyText(post.Reply);
    if (post.Status == 404)
        return QStringLiteral("Erro:chave exportação");
    if (ReplyContains(post.Reply, kSenha))
        return QStringLiteral("Erro:senha inválida");
    // Stands before the call to UnexplainedText so that a failed connection shows the transport's
    // error text; that function would reduce it to "Erro:conexão".
    if (post.Status <= 0)
        return QStringLiteral("Exception:Falha na comunicação com o portal: ") + post.Error;
    if (!ReplyContains(post.Reply, kAtualize))
        return UnexplainedText(post, reading);
    return QStringLiteral("Erro:versão tarvix");
}

// Judges the exchange alone, not what the portal did with the data. A superseded send fails here
// as well, since PostPortalBody fills Failure for it.
bool Accepted(const TPortalPost &post) { return post.Failure.isEmpty(); }

// How the reply reads against the sections the send compares; a failed exchange has none.
TReplyReading Reading(const TPortalPost &post, const QList<TReplySection> &sections)
{
    // The body of a failed exchange is not searched for counts, so an error page that happens to
    // contain a section's name cannot pass as an accepted upload.
    return Accepted(post) ? ReadReply(post.Reply, sections) : TReplyReading::Unreadable;
}

// A send that failed before or after the request (its export, the database) says why.
QString ExceptionText(const std::exception &error) { return QStringLiteral("Exception:") + ExceptionMessage(error); }

// A date as the portal's form fields take it, for example "2024-03-05". Null becomes a fixed date
// and not an empty text, so the field still holds a date in the same format.
QString DateField(const TCmIBSQLField &field)
{
    return field.IsNull() ? QStringLiteral("1899-12-30") : field.AsDate().toString(QStringLiteral("yyyy-MM-dd"));
}

// Binds `id` to the parameter ID and runs the statement, so `text` must contain ":ID". It neither
// checks for rows nor commits: the caller tests Eof where a row is required, and commits after an
// update. The returned reference is the `sql` passed in.
TCmIBSQL &Open(TCmIBSQL &sql, TOrvIBTransaction *transaction, const QString &text, int id)
{
    sql.SetDatabase(transaction->DefaultDatabase());
    sql.SetTransaction(transaction);
    sql.SetSQL(text);
    sql.ParamByName(QStringLiteral("ID")).SetAsInteger(id);
    sql.ExecQuery();
    return sql;
}

// Whether the invoicing tables share the office database: the digits of the invoicing schema's
// version (VERSAO row 2) are "105" or more as a text; with `modulo`, MODULO must also hold row 1.
bool InvoicingSchema(TOrvIBTransaction *transaction, bool modulo)
{
    TCmIBSQL sql;
    // RDB$DATABASE is Firebird's one-row table, so either query gives exactly one row and no Eof
    // test is needed. "where 1 = :ID" is there only because Open binds an ID; with the 1 passed
    // below it is true.
    Open(sql, transaction,
         modulo ? QStringLiteral("select (select count(*) from MODULO where ID = :ID) as FOUND, "
                                 "(select NUMERO from VERSAO where ID = 2) as VERSAO from RDB$DATABASE")
                : QStringLiteral("select 1 as FOUND, (select NUMERO from VERSAO where ID = 2) as VERSAO from "
                                 "RDB$DATABASE where 1 = :ID"),
         1);
    const bool found = sql.FieldByName(QStringLiteral("FOUND")).AsInteger() > 0;
    // Without a VERSAO row 2 the subquery is null and the answer is false. The comparison runs
    // character by character: "1.0.5" becomes "105" and passes, "1.0.4" becomes "104" and does
    // not.
    const bool version = !sql.FieldByName(QStringLiteral("VERSAO")).IsNull() &&
                         OnlyDigits(sql.FieldByName(QStringLiteral("VERSAO")).AsString()) >= QLatin1String("105");
    sql.Close();
    return found && version;
}

// A number of the invoice fields: up to 15 significant digits, no trailing zeros, "." as the
// decimal point; 0 for null.
QString InvoiceNumber(const TCmIBSQLField &field)
{
    // Fifteen digits hide the binary rounding of a double: a sum held as 0.30000000000000004 is
    // sent as "0.3", and 2.50 as "2.5".
    return field.IsNull() ? QStringLiteral("0") : QString::number(field.AsDouble(), 'g', 15);
}

// The stored (packed) content of an attachment, the parent's when it has one.
QByteArray StoredContent(TOrvIBTransaction *transaction, int anexoId)
{
    // The outer join keeps the row of an attachment that has no parent, so no row at all means
    // that the attachment itself does not exist.
    TCmIBSQL sql;
    Open(sql, transaction,
         QStringLiteral("select A.CONTENT, A.PAI_ANEXOID, P.CONTENT as PAI_CONTENT from ANEXO A left outer join ANEXO "
                        "P on (P.ID = A.PAI_ANEXOID) where A.ID = :ID"),
         anexoId);
    if (sql.Eof())
        RaiseOrvError(QStringLiteral("O anexo %1 não existe.").arg(anexoId));
    // The parent's content is used only if it is really there. A parent id that points to no row,
    // or to a row with null content, falls back to the attachment's own CONTENT.
    const bool parent = sql.FieldByName(QStringLiteral("PAI_ANEXOID")).AsInteger() > 0 &&
                        !sql.FieldByName(QStringLiteral("PAI_CONTENT")).IsNull();
    return sql.Statement().AsBytes(sql.FieldIndex(parent ? QStringLiteral("PAI_CONTENT") : QStringLiteral("CONTENT")));
}

// Adds the attachment's row as ANEXO_ fields; a missing row raises an error, which ends the send
// before anything is posted. `full` adds the quantity, the sending date and the data of the last
// view: SendArquivo asks for them, SendArquivos does not.
void AddAnexoFields(TMultipartBody &body, TOrvIBTransaction *transaction, int anexoId, bool full)
{
    TCmIBSQL sql;
    Open(sql, transaction,
         QStringLiteral("select ID, IDMD5, USUARIOID, FILENAME, EXTENSION, FILESIZE, EXPIRA, PAI_ANEXOID, QTD, "
                        "ENVIO_DATA, LAST_TARVIX_USUARIOID, LAST_VIEW_DATE, LAST_VIEW_TIME, LAST_VIEW_IP_USER from ANEXO "
                        "where ID = :ID"),
         anexoId);
    if (sql.Eof())
        RaiseOrvError(QStringLiteral("O anexo %1 não existe.").arg(anexoId));
    // Takes the bare column name. The dates and the time below do not go through it, as they need
    // a fixed format and a value for null.
    const auto text = [&](const char *column) { return sql.FieldByName(QString::fromLatin1(column)).AsString(); };
    body.AddField(QStringLiteral("ANEXO_ID"), text("ID"));
    body.AddField(QStringLiteral("ANEXO_IDMD5"), text("IDMD5"));
    body.AddField(QStringLiteral("ANEXO_USUARIOID"), text("USUARIOID"));
    body.AddField(QStringLiteral("ANEXO_FILENAME"), text("FILENAME"));
    body.AddField(QStringLiteral("ANEXO_EXTENSION"), text("EXTENSION"));
    body.AddField(QStringLiteral("ANEXO_FILESIZE"), text("FILESIZE"));
    body.AddField(QStringLiteral("ANEXO_EXPIRA"), DateField(sql.FieldByName(QStringLiteral("EXPIRA"))));
    body.AddField(QStringLiteral("ANEXO_PAI_ANEXOID"), text("PAI_ANEXOID"));
    if (!full)
        return;
    body.AddField(QStringLiteral("ANEXO_QTD"), text("QTD"));
    body.AddField(QStringLiteral("ANEXO_ENVIO_DATA"), DateField(sql.FieldByName(QStringLiteral("ENVIO_DATA"))));
    body.AddField(QStringLiteral("ANEXO_LAST_TARVIX_USUARIOID"), text("LAST_TARVIX_USUARIOID"));
    body.AddField(QStringLiteral("ANEXO_LAST_VIEW_DATE"), DateField(sql.FieldByName(QStringLiteral("LAST_VIEW_DATE"))));
    // The field object is used only for the null test; the time itself is read from the statement
    // by column index. Null is sent as midnight, so the field keeps its format.
    const TCmIBSQLField time = sql.FieldByName(QStringLiteral("LAST_VIEW_TIME"));
    body.AddField(QStringLiteral("ANEXO_LAST_VIEW_TIME"),
                  time.IsNull() ? QStringLiteral("00:00:00")
                                : sql.Statement().AsTime(sql.FieldIndex(QStringLiteral("LAST_VIEW_TIME")))
                                      .toString(QStringLiteral("HH:mm:ss")));
    // The field's name is shorter than its column's: LAST_VIEW_IP_USER is sent as
    // ANEXO_LAST_VIEW_IP.
    body.AddField(QStringLiteral("ANEXO_LAST_VIEW_IP"), text("LAST_VIEW_IP_USER"));
}

} // namespace

// The export key serves as the portal's base address. Trailing slashes are cut because `script`
// brings its own: a key ending in "//" and "/tvx_import_txt.php" join with a single slash.
QString PortalUrl(const TOption &option, const QString &script)
{
    QString base = option.Exportacao.CHAVE_EXP.trimmed();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + script;
}

QString PortalProgramVersion() { return TOrvSystemSingleton::GetInstance()->GetFileVersion().ToString(); }

// Has to come before the body's files: PHP applies MAX_FILE_SIZE to file fields that follow it.
// `importa` names the kind of upload, and register, employee and single-file sends need it because
// they post to the same script. `limit` is FileLimit for the two file sends and TaxLimit for the
// others.
void AddUploadHead(TMultipartBody &body, int limit, const TPortalSettings &settings, const QString &importa)
{
    body.AddField(QStringLiteral("MAX_FILE_SIZE"), QString::number(limit));
    body.AddField(QStringLiteral("versao"), settings.Versao);
    body.AddField(QStringLiteral("pass"), settings.Option.Exportacao.SENHA_EXP);
    body.AddField(QStringLiteral("importa"), importa);
}

// Posts the body and moves the item's progress meanwhile. Failures are returned in the result's
// fields, not raised here, so the sender can still choose its own words for them. The caller must
// have set the item's position to 0 and its maximum beforehand.
TPortalPost PostPortalBody(const QString &url, const TMultipartBody &body, const TPortalSettings &settings,
                           TUpload &item, const TSendControl &control)
{
    TPortalPost post;
    // A send already superseded makes no request at all. Failure is filled so that Accepted says
    // no and the sender cannot take the empty reply for a success.
    if (control.Superseded()) {
        post.Error = QStringLiteral("envio interrompido");
        post.Failure = post.Error;
        return post;
    }
    const THttpResult result = HttpPostBody(url, body.ContentType(), body.Body(), settings.Http,
                                            [&item, &control](qint64 sent, qint64) {
                                                // Asked again at every progress report, so a send
                                                // can also be given up in the middle of a long
                                                // transfer.
                                                if (control.Superseded())
                                                    return false;
                                                // `sent` counts the whole body, while some senders
                                                // set the maximum to the packed file alone, so it is
                                                // capped. With a file of 1000 bytes in a body of
                                                // 1600, a report of 1300 gives position 1000. Taking
                                                // the minimum in 64 bits also keeps the value within
                                                // int before the cast.
                                                const int position = int(qMin<qint64>(sent, item.Maximo()));
                                                // The position only moves forward; a repeated or
                                                // lower report does not touch the item.
                                                if (position > item.GetPosicao())
                                                    item.SetPosicao(position);
                                                return true;
                                            });
    post.Status = result.Status;
    post.Reply = result.Body;
    // A reply refused for its length counts as no reply: nothing of it is judged.
    post.Replied = result.Status > 0 && !result.TooLarge;
    post.Error = result.Error;
    post.Failure = PortalExchangeFailure(result);
    // Only the reply past its bound is logged here; other failures reach the user through the
    // sender's message.
    if (result.TooLarge)
        senderLog.Write(kLogError, QStringLiteral("PostPortalBody"), url + QStringLiteral(": ") + result.Error);
    return post;
}

// Sends the register tables, all rows or only the changed ones as the item asks. It is the one
// sender that stores something about the exported rows after acceptance, so the order of build,
// post, compare, store and commit matters.
TSendOutcome SendCadastro(TUpload &item, const TPortalSettings &settings, const TSendControl &control)
{
    TSendOutcome outcome;
    TPortalPost post;
    // Starts as Unreadable so that a send that stops before its reply is judged cannot look
    // accepted.
    TReplyReading reading = TReplyReading::Unreadable;
    TRegisterExport exporter;
    exporter.SomenteAlterados = item.SomenteAlterados;
    try {
        TPortalConnection connection;
        TTempExport temp;
        // The name is given to the exporter before Build and passed again to SaveGzip; both must
        // be the same temporary file's name.
        exporter.GzipName = temp.PlainName();
        exporter.Build(connection.Transaction());
        exporter.SaveGzip(temp.Packed(), temp.PlainName());
        // Read back from disk so that a missing or empty file stops the send here, before the
        // portal is contacted.
        const QByteArray packed = temp.ReadPacked();
        TMultipartBody body;
        AddUploadHead(body, settings.TaxLimit, settings, QStringLiteral("cadastro"));
        body.AddFile(QStringLiteral("userfile"), temp.Packed(), packed);
        // The position is reset first because PostPortalBody only raises it: a value left from an
        // earlier try would hold the progress still.
        item.SetPosicao(0);
        item.SetMaximo(int(packed.size()));
        post = PostPortalBody(PortalUrl(settings.Option, QStringLiteral("/tvx_import_txt.php")), body, settings, item,
                              control);
        QList<TReplySection> sections;
        const QList<TRegisterTable> &tables = RegisterTables();
        // Index i must mean the same table in RegisterTables and in the exporter's counts; in a
        // different order, right numbers would be compared with the wrong sections.
        for (int i = 0; i < tables.size(); ++i)
            sections << TReplySection{tables.at(i).ReplySection, exporter.Count(i)};
        reading = Reading(post, sections);
        // The accepted state is stored and committed only after the portal confirmed every count,
        // so a refused send leaves no trace of acceptance. Enviado is set last: if the store or
        // the commit fails, the send is reported as failed although the portal took the rows.
        if (reading == TReplyReading::Accepted) {
            exporter.StoreAccepted(connection.Transaction());
            connection.Commit();
            outcome.Enviado = true;
        }
    } catch (const std::exception &error) {
        outcome.Enviado = false;
        outcome.Mensagem = ExceptionText(error);
    }
    // An empty message means no exception was caught, because ExceptionText always begins with
    // "Exception:". Only then does the refusal text apply, since it reads `post` and `reading`.
    if (!outcome.Enviado && outcome.Mensagem.isEmpty())
        outcome.Mensagem = RefusalText(post, reading);
    outcome.Historico = QStringLiteral("Exportação Cadastro: ") +
                        (outcome.Enviado ? QStringLiteral("Cadastro enviado com sucesso")
                                         : QStringLiteral("Problemas no envio cadastro"));
    return outcome;
}

// Sends one protocol of one customer for the item's reference month, together with its
// attachments. Success needs both the three row counts and the portal's "OK" for the attachments.
TSendOutcome SendProtocolo(TUpload &item, const TPortalSettings &settings, const TSendControl &control)
{
    TSendOutcome outcome;
    TPortalPost post;
    TReplyReading reading = TReplyReading::Unreadable;
    const QDate reference = item.DataReferencia();
    try {
        TPortalConnection connection;
        TProtocolExport exported = BuildProtocolExport(connection.Transaction(), reference.month(), reference.year(),
                                                       item.Protocolo.ClienteId, item.Protocolo.ProtocoloId);
        TTempExport temp;
        // The export is already in memory, so it is packed first and then written; the body below
        // takes it back through ReadPacked and its checks.
        temp.WritePacked(GzipBytes(exported.File.Bytes(), temp.PlainName(), ExportGzipComment(),
                                   TExportGzipStrategy::HuffmanOnly));
        TMultipartBody body;
        AddUploadHead(body, settings.TaxLimit, settings, QStringLiteral("movimento"));
        body.AddField(QStringLiteral("mes_ref"), QString::number(reference.month()));
        body.AddField(QStringLiteral("ano_ref"), QString::number(reference.year()));
        body.AddField(QStringLiteral("individual"), QStringLiteral("1"));
        body.AddField(QStringLiteral("cliente_id"), QString::number(item.Protocolo.ClienteId));
        body.AddField(QStringLiteral("protocolo_id"), QString::number(item.Protocolo.ProtocoloId));
        body.AddFile(QStringLiteral("userfile"), temp.Packed(), temp.ReadPacked());
        // PHP gathers fields named "[]" into arrays in the order they arrive, so the seven arrays
        // match only by position. Each attachment must therefore add all seven entries; leaving
        // out an empty one would shift the later attachments' values onto the wrong file.
        for (const TAnexoExport &anexo : exported.Anexos) {
            body.AddFile(QStringLiteral("anexo[]"), QStringLiteral("tvx%1.gz").arg(anexo.AnexoId), anexo.Content);
            body.AddField(QStringLiteral("anexo_nome_arquivo[]"), anexo.FileName);
            body.AddField(QStringLiteral("anexo_extensao[]"), anexo.Extension);
            body.AddField(QStringLiteral("anexo_tamanho[]"), anexo.FileSize);
            body.AddField(QStringLiteral("anexo_id[]"), QString::number(anexo.AnexoId));
            body.AddField(QStringLiteral("anexo_idmd5[]"), anexo.IdMd5);
            body.AddField(QStringLiteral("anexo_expiracao[]"), anexo.Expira);
        }
        item.SetPosicao(0);
        // Here the maximum is the whole body and not the packed export, so the progress also
        // covers the attachments.
        item.SetMaximo(int(body.Size()));
        post = PostPortalBody(PortalUrl(settings.Option, QStringLiteral("/tvx_import_protocolo.php")), body, settings,
                              item, control);
        // Kept before the reply is judged, so the portal's text is at hand for a refused send too.
        outcome.Resposta = ReplyText(post.Reply);
        // Example: with 1 protocol and 3 permissions sent, the reply must show "[ 1 ]" and "[ 3 ]"
        // for them; "[ 2 ]" for the permissions is a Mismatch, and losing that line makes the
        // reply Unreadable.
        reading = Reading(post, {{QStringLiteral("+ Impostos Lançados"), exported.File.Count(QStringLiteral("IMPOSTO_DISPONIVEL"))},
                                 {QStringLiteral("+ Protocolos"), exported.File.Count(QStringLiteral("PROTOCOLO"))},
                                 {QStringLiteral("+ Permissões de Protocolos"),
                                  exported.File.Count(QStringLiteral("PROTOCOLO_USUARIO"))}});
        // Without its "<ANEXOS>OK</ANEXOS>" the reply says nothing of the attachments.
        if (reading != TReplyReading::Unreadable && !ReplyAttachmentsOk(post.Reply))
            reading = TReplyReading::Unreadable;
        outcome.Enviado = reading == TReplyReading::Accepted;
    } catch (const std::exception &error) {
        outcome.Mensagem = ExceptionText(error);
    }
    if (!outcome.Enviado && outcome.Mensagem.isEmpty())
        outcome.Mensagem = ProtocolRefusalText(post, reading);
    // On failure the history line includes the message itself, so Mensagem has to be settled
    // before this point.
    outcome.Historico = QStringLiteral("Exportação Protocolo para Web| Protocolo:") +
                        QString::number(item.Protocolo.ProtocoloId) + QStringLiteral("|") + QStringLiteral("Empresa:") +
                        item.Protocolo.CodigoEmpresa +
                        (outcome.Enviado ? QStringLiteral("=> Enviado com sucesso.")
                                         : QStringLiteral("=>") + outcome.Mensagem);
    return outcome;
}

// Sends one customer's employees and events. It posts to the same script as the register send, and
// cliente_id tells the portal whose data it is.
TSendOutcome SendFuncionarios(TUpload &item, const TPortalSettings &settings, const TSendControl &control)
{
    TSendOutcome outcome;
    TPortalPost post;
    TReplyReading reading = TReplyReading::Unreadable;
    try {
        TPortalConnection connection;
        const TExportFile file = BuildEmployeesExport(connection.Transaction(), item.Funcionario.ClienteId);
        TTempExport temp;
        // Employees are packed by their own function and not by GzipBytes as in the protocol and
        // file sends.
        temp.WritePacked(EmployeesGzip(file.Bytes(), temp.PlainName(), ExportGzipComment()));
        const QByteArray packed = temp.ReadPacked();
        TMultipartBody body;
        AddUploadHead(body, settings.TaxLimit, settings, QStringLiteral("funcionario"));
        body.AddField(QStringLiteral("cliente_id"), QString::number(item.Funcionario.ClienteId));
        body.AddFile(QStringLiteral("userfile"), temp.Packed(), packed);
        item.SetPosicao(0);
        item.SetMaximo(int(packed.size()));
        post = PostPortalBody(PortalUrl(settings.Option, QStringLiteral("/tvx_import_txt.php")), body, settings, item,
                              control);
        // The names are searched for as the portal writes them: "Funcionarios" has no accent here,
        // though other sections have theirs.
        reading = Reading(post, {{QStringLiteral("+ Funcionarios"), file.Count(QStringLiteral("FUNCIONARIO"))},
                                 {QStringLiteral("+ Eventos Cliente"), file.Count(QStringLiteral("CLIENTE_EVENTO"))}});
        outcome.Enviado = reading == TReplyReading::Accepted;
    } catch (const std::exception &error) {
        outcome.Mensagem = ExceptionText(error);
    }
    const QString empresa = QStringLiteral("Exportação Funcionário para Web Empresa:") + item.Funcionario.CodigoEmpresa;
    if (outcome.Enviado) {
        outcome.Historico = empresa + QStringLiteral("-") + item.Funcionario.NomeEmpresa + QStringLiteral("=>") +
                            QStringLiteral("Movimento enviado com sucesso");
    } else {
        // Filled only if no exception left its text. The history below keeps a general phrase; the
        // reason stays in Mensagem.
        if (outcome.Mensagem.isEmpty())
            outcome.Mensagem = RefusalText(post, reading);
        outcome.Historico = empresa + QStringLiteral("=>") + QStringLiteral("Problemas no envio movimento");
    }
    return outcome;
}

// Sends one file with its attachment and, where the invoicing tables are present, the state of its
// invoice. After acceptance it may also mark the file's batch as sent, which is the only change it
// commits.
TSendOutcome SendArquivo(TUpload &item, const TPortalSettings &settings, const TSendControl &control)
{
    TSendOutcome outcome;
    TPortalPost post;
    TReplyReading reading = TReplyReading::Unreadable;
    // Tells an exception from a refusal by a flag, where the other senders test for an empty
    // message.
    bool failedWithError = false;
    try {
        TPortalConnection connection;
        TOrvIBTransaction *transaction = connection.Transaction();
        // Read first, so a file whose attachment is gone fails before any export is built.
        const QByteArray content = StoredContent(transaction, item.Arquivo.AnexoId);
        const TExportFile file = BuildFileExport(transaction, item.Arquivo.ArquivoId);
        TTempExport temp;
        temp.WritePacked(GzipBytes(file.Bytes(), temp.PlainName(), ExportGzipComment(), TExportGzipStrategy::HuffmanOnly));
        TMultipartBody body;
        AddUploadHead(body, settings.FileLimit, settings, QStringLiteral("arquivo"));
        AddAnexoFields(body, transaction, item.Arquivo.AnexoId, true);
        // with the invoicing schema the file carries its invoice's fine, interest, payments and state
        const bool invoicing = InvoicingSchema(transaction, false);
        TCmIBSQL sql;
        // The invoicing tables and the procedure are named only when the schema has them, because
        // Firebird refuses to prepare a statement that names an unknown table. The outer joins
        // keep the row of a file without an invoice; its fine, interest and payments are then null
        // and are sent as "0".
        Open(sql, transaction,
             QStringLiteral("select A.ID, A.CATEGORIAID, A.ANEXOID, A.CLIENTEID, A.DATAREF, A.DESCRICAO, A.TUDO, "
                            "A.FAT_VENCIMENTO, A.FAT_NUMERO_FATURA, A.FAT_VALOR, A.FAT_NOSSO_NUMERO, "
                            "A.FAT_LINHA_DIGITAVEL, A.FAT_PIX_COPIA_COLA, A.FAT_TP_SENHA_BOLETO, A.FAT_BANCO") +
                 (invoicing ? QStringLiteral(", MJ.POR_MULTA, MJ.POR_JUROS, T.QUITADO, (select SUM(TP.VALOR_PAGAMENTO) "
                                             "from TITULO_PAGAMENTO TP where TP.TITULOID = T.ID) as VALOR_PAGAMENTO_TOTAL "
                                             "from ARQUIVO A left outer join FATURA F on (F.ID = A.FAT_FATURAID) "
                                             "left outer join TITULO T on (T.FATURAID = F.ID) "
                                             "left outer join SP_CALCULA_MULTA_JUROS(T.ID, CURRENT_DATE) MJ on (MJ.ID = T.ID)")
                            : QStringLiteral(" from ARQUIVO A")) +
                 QStringLiteral(" where A.ID = :ID"),
             item.Arquivo.ArquivoId);
        if (sql.Eof())
            RaiseOrvError(QStringLiteral("O arquivo %1 não existe.").arg(item.Arquivo.ArquivoId));
        const auto text = [&](const char *column) { return sql.FieldByName(QString::fromLatin1(column)).AsString(); };
        body.AddField(QStringLiteral("ARQUIVO_ID"), text("ID"));
        body.AddField(QStringLiteral("ARQUIVO_CATEGORIAID"), text("CATEGORIAID"));
        body.AddField(QStringLiteral("ARQUIVO_ANEXOID"), text("ANEXOID"));
        body.AddField(QStringLiteral("ARQUIVO_CLIENTEID"), text("CLIENTEID"));
        body.AddField(QStringLiteral("ARQUIVO_DATAREF"), DateField(sql.FieldByName(QStringLiteral("DATAREF"))));
        body.AddField(QStringLiteral("ARQUIVO_DESCRICAO"), text("DESCRICAO"));
        body.AddField(QStringLiteral("ARQUIVO_TUDO"), text("TUDO"));
        body.AddField(QStringLiteral("ARQUIVO_FAT_VENCIMENTO"), DateField(sql.FieldByName(QStringLiteral("FAT_VENCIMENTO"))));
        body.AddField(QStringLiteral("ARQUIVO_FAT_NUMERO"), text("FAT_NUMERO_FATURA"));
        body.AddField(QStringLiteral("ARQUIVO_FAT_VALOR"),
                      ExportDecimalText(sql.FieldByName(QStringLiteral("FAT_VALOR")).AsDouble(), QLatin1Char('.')));
        body.AddField(QStringLiteral("ARQUIVO_FAT_NOSSO_NUMERO"), text("FAT_NOSSO_NUMERO"));
        body.AddField(QStringLiteral("ARQUIVO_FAT_LINHA_DIGITAVEL"), text("FAT_LINHA_DIGITAVEL"));
        body.AddField(QStringLiteral("ARQUIVO_FAT_BANCO"), text("FAT_BANCO"));
        // Without the invoicing schema these four columns are not in the query, so reading them
        // would fail; the fields are left out of the request altogether.
        if (invoicing) {
            body.AddField(QStringLiteral("ARQUIVO_FAT_MULTA"), InvoiceNumber(sql.FieldByName(QStringLiteral("POR_MULTA"))));
            body.AddField(QStringLiteral("ARQUIVO_FAT_JUROS"), InvoiceNumber(sql.FieldByName(QStringLiteral("POR_JUROS"))));
            body.AddField(QStringLiteral("ARQUIVO_FAT_VALOR_PAGAMENTO_TOTAL"),
                          InvoiceNumber(sql.FieldByName(QStringLiteral("VALOR_PAGAMENTO_TOTAL"))));
            body.AddField(QStringLiteral("ARQUIVO_FAT_QUITADO"), text("QUITADO"));
        }
        body.AddField(QStringLiteral("ARQUIVO_FAT_PIX_COPIA_COLA"), text("FAT_PIX_COPIA_COLA"));
        body.AddField(QStringLiteral("ARQUIVO_FAT_TP_SENHA_BOLETO"), text("FAT_TP_SENHA_BOLETO"));
        // Closed before the post, so the query is not held open during a transfer that may be
        // long.
        sql.Close();
        body.AddFile(QStringLiteral("userfile"), temp.Packed(), temp.ReadPacked());
        // The stored bytes are attached as they are, already packed. The part's name comes from
        // the temporary file's name, so it differs from that of "userfile".
        body.AddFile(QStringLiteral("anexo"), temp.PlainName() + QStringLiteral(".anexo.gz"), content);
        item.SetPosicao(0);
        item.SetMaximo(int(body.Size()));
        post = PostPortalBody(PortalUrl(settings.Option, QStringLiteral("/tvx_import_txt.php")), body, settings, item,
                              control);
        outcome.Resposta = ReplyText(post.Reply);
        // Attachment and file are always expected as 1, as a request carries one of each;
        // categories and users follow the rows of the export.
        reading = Reading(post, {{QStringLiteral("+ Categorias"), file.Count(QStringLiteral("CATEGORIA"))},
                                 {QStringLiteral("+ Anexo"), 1},
                                 {QStringLiteral("+ Arquivo"), 1},
                                 {QStringLiteral("+ Usuários"), file.Count(QStringLiteral("ARQUIVO_USUARIO"))}});
        outcome.Enviado = reading == TReplyReading::Accepted;
        // the batch of an accepted invoice file is sent
        if (outcome.Enviado && item.Arquivo.LoteId > 0 && InvoicingSchema(transaction, true)) {
            // Open runs the update, with the batch id bound to ID, and the commit makes it last.
            // An error here lands in the catch below, which takes back Enviado: the send then
            // counts as failed even though the portal accepted the file.
            TCmIBSQL lote;
            Open(lote, transaction, QStringLiteral("update LOTE_TARVIX set ENVIADO = 'T' where ID = :ID"), item.Arquivo.LoteId);
            lote.Close();
            connection.Commit();
        }
    } catch (const std::exception &error) {
        failedWithError = true;
        // Needed because Enviado may already be true when the batch update throws.
        outcome.Enviado = false;
        outcome.Mensagem = ExceptionText(error);
    }
    if (!outcome.Enviado && !failedWithError)
        outcome.Mensagem = FileRefusalText(post, reading);
    const QString what = item.Arquivo.Arquivo + QStringLiteral(" Cód. Cliente:") + item.Arquivo.Empresa;
    outcome.Historico = outcome.Enviado ? QStringLiteral("Arquivo enviado para web: ") + what
                                        : QStringLiteral("Falha no envido de arquivo para web: ") + what;
    return outcome;
}

// Sends one attachment that serves many customers' files. The content travels once, and a JSON
// list names the child attachments with the file and the customer each belongs to.
TSendOutcome SendArquivos(TUpload &item, const TPortalSettings &settings, const TSendControl &control)
{
    TSendOutcome outcome;
    TPortalPost post;
    TReplyReading reading = TReplyReading::Unreadable;
    try {
        TPortalConnection connection;
        TOrvIBTransaction *transaction = connection.Transaction();
        const QByteArray content = StoredContent(transaction, item.Arquivos.AnexoId);
        const TExportFile file = BuildCategoriesExport(transaction);
        TTempExport temp;
        temp.WritePacked(GzipBytes(file.Bytes(), temp.PlainName(), ExportGzipComment(), TExportGzipStrategy::HuffmanOnly));
        TMultipartBody body;
        AddUploadHead(body, settings.FileLimit, settings, QStringLiteral("arquivos"));
        // The short set of attachment fields, without sending date and last view.
        AddAnexoFields(body, transaction, item.Arquivos.AnexoId, false);
        TCmIBSQL sql;
        Open(sql, transaction, QStringLiteral("select ID, CATEGORIAID, ANEXOID, DATAREF, DESCRICAO  from ARQUIVO_EMP where ID = :ID"),
             item.Arquivos.ArquivoEmpId);
        if (sql.Eof())
            RaiseOrvError(QStringLiteral("O arquivo %1 não existe.").arg(item.Arquivos.ArquivoEmpId));
        body.AddField(QStringLiteral("ARQUIVO_ID"), sql.FieldByName(QStringLiteral("ID")).AsString());
        body.AddField(QStringLiteral("ARQUIVO_CATEGORIAID"), sql.FieldByName(QStringLiteral("CATEGORIAID")).AsString());
        body.AddField(QStringLiteral("ARQUIVO_ANEXOID"), sql.FieldByName(QStringLiteral("ANEXOID")).AsString());
        body.AddField(QStringLiteral("ARQUIVO_DATAREF"), DateField(sql.FieldByName(QStringLiteral("DATAREF"))));
        body.AddField(QStringLiteral("ARQUIVO_DESCRICAO"), sql.FieldByName(QStringLiteral("DESCRICAO")).AsString());
        sql.Close();
        // Prepared by hand and not through Open, because its parameter is PAI_ANEXOID and Open
        // binds ID.
        TCmIBSQL children;
        children.SetDatabase(transaction->DefaultDatabase());
        children.SetTransaction(transaction);
        children.SetSQL(QStringLiteral("select A.ID, A.IDMD5, AR.ID as ARQUIVOID, AR.CLIENTEID from ANEXO A  left outer "
                                       "join ARQUIVO AR on ( AR.ANEXOID = A.ID )  where A.PAI_ANEXOID = :PAI_ANEXOID"));
        children.ParamByName(QStringLiteral("PAI_ANEXOID")).SetAsInteger(item.Arquivos.AnexoId);
        children.ExecQuery();
        QStringList objects;
        // One object for each row of the join, not for each attachment: a child used by two files
        // appears twice, and one used by none appears once with zeros.
        while (!children.Eof()) {
            // These values stand in the JSON without quotes, so null has to become 0; an empty
            // text would leave "\"CLIENTEID\":," and break the whole list.
            const auto number = [&](const char *column) {
                const TCmIBSQLField f = children.FieldByName(QString::fromLatin1(column));
                return f.IsNull() ? QStringLiteral("0") : f.AsString();
            };
            // The four values go in with a single arg call, so a "%" inside one of them is not
            // taken for a placeholder. A row gives, for example,
            // {"ARQUIVOID":7,"CLIENTEID":3,"ANEXOID":12,"IDMD5":"..."}.
            objects << QStringLiteral("{\"ARQUIVOID\":%1,\"CLIENTEID\":%2,\"ANEXOID\":%3,\"IDMD5\":\"%4\"}")
                           .arg(number("ARQUIVOID"), number("CLIENTEID"), number("ID"),
                                children.FieldByName(QStringLiteral("IDMD5")).AsString());
            children.Next();
        }
        children.Close();
        // With no children the list is "[]" and the total 0, both still sent.
        body.AddField(QStringLiteral("JSON_ARQUIVOS"), QLatin1Char('[') + objects.join(QLatin1Char(',')) + QLatin1Char(']'));
        body.AddField(QStringLiteral("JSON_TOTAL"), QString::number(objects.size()));
        body.AddFile(QStringLiteral("userfile"), temp.Packed(), temp.ReadPacked());
        body.AddFile(QStringLiteral("anexo"), temp.PlainName() + QStringLiteral(".anexo.gz"), content);
        item.SetPosicao(0);
        item.SetMaximo(int(body.Size()));
        post = PostPortalBody(PortalUrl(settings.Option, QStringLiteral("/tvx_import_arquivos.php")), body, settings,
                              item, control);
        outcome.Resposta = ReplyText(post.Reply);
        // The portal must report as many files as the JSON has objects: three rows need "[ 3 ]".
        // With none the expected number is 0, and the section may then be absent.
        reading = Reading(post, {{QStringLiteral("+ Categorias"), file.Count(QStringLiteral("CATEGORIA"))},
                                 {QStringLiteral("+ Anexo"), 1},
                                 {QStringLiteral("+ Arquivo"), int(objects.size())}});
        outcome.Enviado = reading == TReplyReading::Accepted;
    } catch (const std::exception &error) {
        outcome.Mensagem = ExceptionText(error);
    }
    // This send uses the general refusal words, not those of the single file, so an "Exception:"
    // text from the portal is found in Resposta and not in the message.
    if (!outcome.Enviado && outcome.Mensagem.isEmpty())
        outcome.Mensagem = RefusalText(post, reading);
    const QString what = item.Arquivos.Descricao + QStringLiteral(" Clientes:") + item.Arquivos.Clientes;
    outcome.Historico = outcome.Enviado ? QStringLiteral("Vários arquivos enviados para web: ") + what
                                        : QStringLiteral("Falha no envido de \"Vários arquivos\" para web: ") + what;
    return outcome;
}

// Maps a kind to its sender. A new kind must be added here as well: one not listed gets an empty
// sender, which the caller has to test for before calling it.
TUploadSender SenderFor(TUploadKind kind)
{
    switch (kind) {
    case TUploadKind::Cadastro:
        return &SendCadastro;
    case TUploadKind::Protocolo:
        return &SendProtocolo;
    case TUploadKind::Arquivo:
        return &SendArquivo;
    case TUploadKind::Funcionarios:
        return &SendFuncionarios;
    case TUploadKind::Arquivos:
        return &SendArquivos;
    default:
        return {};
    }
}

} // namespace tarvix
