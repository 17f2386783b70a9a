/*
 * Plays the portal's side of an upload. Handle cuts a raw request into multipart parts, unpacks
 * and checks the first userfile part, stores the resulting FakeRequest and answers it through the
 * test's script or HappyReply. Broken input shows up as flags and empty results, so a malformed
 * upload still reaches the assertions. One mutex guards the stored requests and the script; the
 * public settings are read without it, so set them before a request goes out.
 */
#include "support/fake_portal.h"

#include <zlib.h>

#include "platform/core/win1252.h"

namespace tarvix::test {

namespace {

// Inflates one gzip member in steps of 64 KB. Truncated or damaged input ends the loop with a code
// other than Z_STREAM_END, so ok is false while the bytes unpacked up to there are still returned.
QByteArray Gunzip(const QByteArray &packed, bool &ok, QByteArray &name)
{
    ok = false;
    z_stream stream{};
    if (inflateInit2(&stream, 15 + 16) != Z_OK)
        return {};
    char nameBuffer[512] = {0};
    gz_header header{};
    header.name = reinterpret_cast<Bytef *>(nameBuffer);
    // zlib does not terminate a name that fills the space, so the last byte is held back as the
    // zero that QByteArray(nameBuffer) stops at.
    header.name_max = sizeof nameBuffer - 1;
    // Only registers the structure: inflate fills it later, so this call must precede the first
    // inflate, and header and nameBuffer must outlive the loop.
    inflateGetHeader(&stream, &header);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(packed.constData()));
    stream.avail_in = uInt(packed.size());
    QByteArray out;
    char buffer[65536];
    int result = Z_OK;
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef *>(buffer);
        stream.avail_out = sizeof buffer;
        result = inflate(&stream, Z_NO_FLUSH);
        out.append(buffer, qsizetype(sizeof buffer - stream.avail_out));
    }
    inflateEnd(&stream);
    ok = result == Z_STREAM_END;
    name = QByteArray(nameBuffer);
    return out;
}

// Expects a first line, then sections of a tag line, a header line and records. Every early return
// leaves Grammar false but keeps what was read, so Tags and Records show how far the reading came.
FakeExport ReadExport(const QByteArray &packed)
{
    FakeExport file;
    file.Present = true;
    file.Bytes = Gunzip(packed, file.Gzip, file.GzipName);
    if (!file.Gzip)
        return file;
    if (!file.Bytes.endsWith("\r\n"))
        return file;
    const QString text = FromWin1252(file.Bytes);
    QStringList lines = text.split(QStringLiteral("\r\n"));
    lines.removeLast();
    file.FirstLine = lines.value(0);
    QString tag;
    bool header = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        if (line.contains(QLatin1Char('\r')) || line.contains(QLatin1Char('\n')))
            return file;
        // The first closing marker must be the one at the end. A record whose first value is empty
        // also starts and ends with markers, but its first closing marker sits at index 2, so it
        // is not taken for a tag.
        const bool tagLine = line.startsWith(QLatin1String("<%")) && line.endsWith(QLatin1String("%>")) &&
                             line.indexOf(QLatin1String("%>")) == line.size() - 2;
        if (tagLine) {
            tag = line.mid(2, line.size() - 4);
            file.Tags << tag;
            header = true;
            continue;
        }
        const QString close = QStringLiteral("<%") + tag + QStringLiteral("%>");
        if (tag.isEmpty() || !line.endsWith(close))
            return file;
        QStringList values = line.left(line.size() - close.size()).split(QStringLiteral("<%%>"));
        // An empty marker follows each value, so two values split into three elements, the last
        // one empty. Text in that last place is a value without its marker.
        if (values.last() != QString())
            return file;
        values.removeLast();
        if (header) {
            file.Headers[tag] = values;
            header = false;
        } else {
            if (values.size() != file.Headers.value(tag).size())
                return file;
            file.Records[tag] << values;
        }
    }
    // A file that stops right after a tag line lacks a header and fails; a header without records
    // passes.
    file.Grammar = !header;
    return file;
}

// Reads up to a semicolon and drops blanks and surrounding quotes. An empty result makes Handle
// leave Parts empty.
QByteArray BoundaryOf(const QByteArray &contentType)
{
    const qsizetype at = contentType.indexOf("boundary=");
    if (at < 0)
        return {};
    QByteArray boundary = contentType.mid(at + 9);
    const qsizetype semicolon = boundary.indexOf(';');
    if (semicolon >= 0)
        boundary = boundary.left(semicolon);
    boundary = boundary.trimmed();
    if (boundary.startsWith('"') && boundary.endsWith('"'))
        boundary = boundary.mid(1, boundary.size() - 2);
    return boundary;
}

QByteArray Quoted(const QByteArray &headers, const QByteArray &key)
{
    const qsizetype at = headers.indexOf(key + "=\"");
    if (at < 0)
        return {};
    const qsizetype start = at + key.size() + 2;
    return headers.mid(start, headers.indexOf('"', start) - start);
}

// A part counts only when another delimiter follows it, so a body cut short loses its last part
// and keeps the earlier ones.
QList<FakePart> ParseMultipart(const QByteArray &body, const QByteArray &boundary)
{
    QList<FakePart> parts;
    const QByteArray delimiter = "--" + boundary;
    qsizetype at = body.indexOf(delimiter);
    while (at >= 0) {
        qsizetype start = at + delimiter.size();
        if (body.mid(start, 2) == "--")
            break;
        start += 2;  // CRLF
        const qsizetype headEnd = body.indexOf("\r\n\r\n", start);
        // The CR LF before a delimiter is not data. With headEnd at 100 and next at 150, Data is
        // the 46 bytes from 104 to 149.
        const qsizetype next = body.indexOf("\r\n" + delimiter, start);
        if (headEnd < 0 || next < 0)
            break;
        const QByteArray headers = body.mid(start, headEnd - start);
        FakePart part;
        // Without the leading blank the search would also match inside "filename".
        part.Name = Quoted(headers, " name");
        part.IsFile = headers.contains("filename=\"");
        part.FileName = Quoted(headers, "filename");
        const qsizetype type = headers.indexOf("Content-Type:");
        if (type >= 0)
            part.ContentType = headers.mid(type + 13).split('\r').value(0).trimmed();
        part.Data = body.mid(headEnd + 4, next - headEnd - 4);
        parts << part;
        at = next + 2;
    }
    return parts;
}

struct SectionWord {
    const char *tag;
    const char *word;
};

// The row order is a contract: HappyReply prints in it, and FakeRegisterReply pairs row i with
// counts[i]. That loop runs to 9, the number of rows here, so a new row needs the bound raised
// too.
const SectionWord kRegisterWords[] = {
    {"CLIENTE", "+ Cadastro Clientes"},
    {"IMPOSTO", "+ Cadastro Impostos"},
    {"CLIENTE_IMPOSTO", "+ Cadastro de Impostos de Clientes"},
    {"TARVIX_USUARIO", "+ Cadastro de Usuários"},
    {"USUARIO", "+ Cadastro de Usuários Tarvix"},
    {"TARVIX_ROTINA", "+ Cadastro de Permissões"},
    {"TARVIX_USUARIO_ROTINA", "+ Cadastro de Permissão de Usuários"},
    {"EVENTO_FOLHA", "+ Eventos Movimento Folha"},
    {"FERIADO", "+ Cadastro Feriados"},
};

// The word stays outside arg(), so only the count is substituted: "+ Cadastro Impostos" with 3
// gives "+ Cadastro Impostos [ 3 ]" and a line feed.
QString Line(const char *word, int count)
{
    return QString::fromUtf8(word) + QStringLiteral(" [ %1 ]\n").arg(count);
}

} // namespace

// Takes the first match and passes over file parts of the same name. A missing field gives a null
// string, which Qt compares as equal to an empty one.
QString FakeRequest::Field(const QByteArray &name) const
{
    for (const FakePart &part : Parts)
        if (!part.IsFile && part.Name == name)
            return FromWin1252(part.Data);
    return QString();
}

QStringList FakeRequest::Fields(const QByteArray &name) const
{
    QStringList values;
    for (const FakePart &part : Parts)
        if (!part.IsFile && part.Name == name)
            values << FromWin1252(part.Data);
    return values;
}

QList<FakePart> FakeRequest::Files(const QByteArray &name) const
{
    QList<FakePart> files;
    for (const FakePart &part : Parts)
        if (part.IsFile && part.Name == name)
            files << part;
    return files;
}

QStringList FakeRequest::FieldNames() const
{
    QStringList names;
    for (const FakePart &part : Parts)
        names << QString::fromLatin1(part.Name);
    return names;
}

FakeExport ReadFakeExport(const QByteArray &gzip) { return ReadExport(gzip); }

QString FakeRegisterReply(const QList<int> &counts)
{
    QString text;
    // value() gives 0 past the end of the list, so counts of {2} report two for the first row and
    // none for the other eight.
    for (int i = 0; i < 9; ++i)
        text += Line(kRegisterWords[i].word, counts.value(i));
    return text;
}

FakePortal::FakePortal(const QByteArray &prefix) : prefix_(prefix)
{
    // The handler captures this, so the portal must stay alive as long as the server can call it.
    server_.SetHandler([this](const HttpRequest &request) { return Handle(request); });
}

QString FakePortal::BaseUrl() const { return QString::fromLatin1(server_.BaseUrl() + prefix_); }

void FakePortal::SetScript(Script script)
{
    std::lock_guard lock(mutex_);
    script_ = std::move(script);
}

QList<FakeRequest> FakePortal::Requests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

int FakePortal::RequestCount() const
{
    std::lock_guard lock(mutex_);
    return int(requests_.size());
}

QByteArray FakePortal::Text(const QString &text) const { return Utf8 ? text.toUtf8() : ToWin1252(text); }

// Checks the prefix, then the password, then the script. The slash after the prefix is required,
// so with "/portal" a path like "/portalx/a" gets 404. A wrong password keeps the default status
// and shows only in the text.
HttpReply FakePortal::HappyReply(const FakeRequest &request) const
{
    HttpReply reply;
    if (!request.Path.startsWith(prefix_ + "/")) {
        reply.Status = 404;
        reply.Body = "Not Found";
        return reply;
    }
    if (request.Field("pass") != Password) {
        reply.Body = Text(QStringLiteral("Senha inválida"));
        return reply;
    }
    const FakeExport &file = request.Export;
    const QString importa = request.Field("importa");
    QString text;
    if (request.Script == "/tvx_import_txt.php" && importa == QLatin1String("cadastro")) {
        for (const SectionWord &word : kRegisterWords)
            text += Line(word.word, file.Count(QString::fromLatin1(word.tag)));
    } else if (request.Script == "/tvx_import_protocolo.php") {
        text += Line("+ Impostos Lançados", file.Count(QStringLiteral("IMPOSTO_DISPONIVEL")));
        text += Line("+ Protocolos", file.Count(QStringLiteral("PROTOCOLO")));
        text += Line("+ Permissões de Protocolos", file.Count(QStringLiteral("PROTOCOLO_USUARIO")));
        const qsizetype anexos = request.Files("anexo[]").size();
        // The attachment details come as parallel lists, each needing one entry per file: two
        // files with a single anexo_id[] give ERRO, while no files and no fields give OK.
        bool match = true;
        for (const char *field : {"anexo_nome_arquivo[]", "anexo_extensao[]", "anexo_tamanho[]", "anexo_id[]",
                                  "anexo_idmd5[]", "anexo_expiracao[]"})
            match = match && request.Fields(field).size() == anexos;
        text += match ? QStringLiteral("<ANEXOS>OK</ANEXOS>") : QStringLiteral("<ANEXOS>ERRO</ANEXOS>");
    } else if (request.Script == "/tvx_import_txt.php" && importa == QLatin1String("funcionario")) {
        text += Line("+ Funcionarios", file.Count(QStringLiteral("FUNCIONARIO")));
        text += Line("+ Eventos Cliente", file.Count(QStringLiteral("CLIENTE_EVENTO")));
        text += Line("+ Local", file.Count(QStringLiteral("LOCAL")));
    } else if (request.Script == "/tvx_import_txt.php" && importa == QLatin1String("arquivo")) {
        text += Line("+ Categorias", file.Count(QStringLiteral("CATEGORIA")));
        text += Line("+ Anexo", request.Files("anexo").size());
        text += Line("+ Arquivo", 1);
        text += Line("+ Usuários", file.Count(QStringLiteral("ARQUIVO_USUARIO")));
    } else if (request.Script == "/tvx_import_arquivos.php") {
        text += Line("+ Categorias", file.Count(QStringLiteral("CATEGORIA")));
        text += Line("+ Anexo", request.Files("anexo").size());
        text += Line("+ Arquivo", request.Field("JSON_TOTAL").toInt());
    } else if (request.Script == "/tvx_delete_arquivo.php" || request.Script == "/tvx_delete_arquivos.php") {
        // Deletions answer in XML: both parts gone.
        reply.Body = "<?xml version=\"1.0\"?><retorno><item><anexo>true</anexo><arquivo>true</arquivo></item></retorno>";
        return reply;
    } else if (request.Script == "/tvx_getserverinfo.php") {
        // Returned directly in the encoding the XML declares, so the Utf8 setting has no effect
        // here.
        reply.Body = QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><info><servidor><contrato>%1</contrato>"
                                    "<size>%2</size><bounces>0</bounces><protocolos_cancelados_suspeitos>"
                                    "</protocolos_cancelados_suspeitos><protocolos_suspeitos></protocolos_suspeitos>"
                                    "</servidor></info>")
                         .arg(ContractUnits)
                         .arg(BytesUsed)
                         .toLatin1();
        return reply;
    } else if (request.Script == "/tvx_import_txt.php" && importa == QLatin1String("processo")) {
        text += Line("+ Tipo Processo", file.Count(QStringLiteral("PROC")));
        text += Line("+ Processos", file.Count(QStringLiteral("PROCESSO")));
        text += Line("+ Andamentos", file.Count(QStringLiteral("PROCESSO_EVE")));
    } else {
        reply.Status = 404;
        reply.Body = "Not Found";
        return reply;
    }
    reply.Body = Text(text);
    return reply;
}

// Stores the request before choosing an answer, so refused uploads are in Requests() too, and are
// there by the time the client reads its reply.
HttpReply FakePortal::Handle(const HttpRequest &raw)
{
    FakeRequest request;
    request.Method = raw.Method;
    request.Path = raw.Path;
    request.Query = raw.Query;
    request.Body = raw.Body;
    request.ContentType = raw.Headers.value("content-type");
    request.Boundary = BoundaryOf(request.ContentType);
    request.Script = request.Path.startsWith(prefix_) ? request.Path.mid(prefix_.size()) : request.Path;
    if (!request.Boundary.isEmpty())
        request.Parts = ParseMultipart(raw.Body, request.Boundary);
    const QList<FakePart> userfile = request.Files("userfile");
    if (!userfile.isEmpty())
        request.Export = ReadExport(userfile.first().Data);
    Script script;
    {
        // The script is copied here and runs after the lock is released; under the lock, a script
        // calling Requests() or SetScript() would deadlock on mutex_.
        std::lock_guard lock(mutex_);
        requests_ << request;
        script = script_;
    }
    return script ? script(request) : HappyReply(request);
}

} // namespace tarvix::test
