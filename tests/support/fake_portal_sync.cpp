/*
 * Adds the synchronisation downloads to a FakePortal by taking over its script. A test fills the
 * reply slots, wrapped as gzip or XML, and Route picks the slot that belongs to the requested
 * script or hands the request to HappyReply. The object's own mutex guards the slots, so they can
 * be changed between requests.
 */
#include "support/fake_portal_sync.h"

#include <zlib.h>

namespace tarvix::test {

// Sizes the output with deflateBound, so a single deflate call with Z_FINISH can take all the
// input; the array is then cut to total_out.
QByteArray GzipBytes(const QByteArray &data)
{
    z_stream stream{};
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(int(deflateBound(&stream, uLong(data.size()))) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

// Compresses one 16 MB member and repeats it, since joined gzip members form a valid gzip file.
// Asking for 20 MB gives two members, 32 MB unpacked; 0 gives an empty array.
QByteArray GzipOfZeros(qint64 expanded)
{
    constexpr qint64 kMember = 16 * 1024 * 1024;
    const QByteArray zeros(1024 * 1024, '\0');
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    QByteArray member;
    QByteArray out(64 * 1024, '\0');
    for (qint64 fed = 0; fed < kMember; fed += zeros.size()) {
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zeros.constData()));
        stream.avail_in = uInt(zeros.size());
        const int flush = fed + zeros.size() >= kMember ? Z_FINISH : Z_NO_FLUSH;
        // A full output buffer may mean that more is pending, so deflate runs again until it
        // leaves room.
        do {
            stream.next_out = reinterpret_cast<Bytef *>(out.data());
            stream.avail_out = uInt(out.size());
            deflate(&stream, flush);
            member.append(out.constData(), out.size() - qsizetype(stream.avail_out));
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    QByteArray bomb;
    for (qint64 done = 0; done < expanded; done += kMember)
        bomb += member;
    return bomb;
}

// The two texts go in unescaped, so they may hold child elements. One arg() call places both, so a
// "%1" inside them stays as it is.
QByteArray ServerInfoXml(int contrato, qint64 size, int bounces, const QString &cancelados, const QString &suspeitos)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><info><servidor><contrato>%1</contrato>"
                          "<size>%2</size><bounces>%3</bounces><protocolos_cancelados_suspeitos>%4"
                          "</protocolos_cancelados_suspeitos><protocolos_suspeitos>%5</protocolos_suspeitos>"
                          "</servidor></info>")
        .arg(contrato)
        .arg(size)
        .arg(bounces)
        .arg(cancelados, suspeitos)
        .toLatin1();
}

// Occupies the portal's only script slot: a later SetScript on the portal ends this routing. The
// captured this must outlive the requests.
FakePortalSync::FakePortalSync(FakePortal &portal) : portal_(portal)
{
    portal_.SetScript([this](const FakeRequest &request) { return Route(request); });
}

HttpReply FakePortalSync::Gz(const QByteArray &sql)
{
    HttpReply reply;
    reply.ContentType = "application/x-gzip";
    reply.Body = GzipBytes(sql);
    return reply;
}

HttpReply FakePortalSync::Xml(const QByteArray &xml)
{
    HttpReply reply;
    reply.ContentType = "text/xml; charset=ISO-8859-1";
    reply.Body = xml;
    return reply;
}

void FakePortalSync::SetReply(std::optional<HttpReply> &slot, const HttpReply &reply)
{
    std::lock_guard hold(mutex_);
    slot = reply;
}

HttpReply FakePortalSync::Route(const FakeRequest &request)
{
    std::optional<HttpReply> reply;
    {
        std::lock_guard hold(mutex_);
        if (request.Script == "/tvx_export_view_anexo.php")
            reply = view_;
        else if (request.Script == "/tvx_export_protocolo.php")
            reply = protocol_;
        else if (request.Script == "/tvx_getserverinfo.php") {
            if (request.Field("pass") != portal_.Password)
                return HttpReply{200, "text/html; charset=ISO-8859-1", portal_.Text(QStringLiteral("Senha inválida"))};
            reply = serverInfo_;
        }
    }
    if (reply)
        return *reply;
    // An export script or server information without a reply set gets 404, so HappyReply's
    // built-in server document is not used here.
    if (request.Script.startsWith("/tvx_export_") || request.Script == "/tvx_getserverinfo.php")
        return HttpReply{404, "text/html", "Not Found"};
    return portal_.HappyReply(request);
}

} // namespace tarvix::test
