/*
 * Sends one blocking HTTP request per call through libcurl and returns status, body and error text
 * in a result. Each request function builds its own handle, applies the shared options, adds what
 * its method needs and runs the transfer. While it runs, libcurl calls back into a bounded body
 * buffer and a progress hook; these can abort it and leave flags from which the final error is
 * chosen. Handles are not shared between calls, so only the library's initialisation needs
 * guarding against concurrent threads.
 */
#include "framework/http/http_client.h"

#include <mutex>

#include <curl/curl.h>

#include "framework/system/worker_threads.h"

namespace tarvix {

namespace {

void GlobalInit()
{
    static std::once_flag once;
    // Must finish before the first easy handle is made; call_once makes threads that arrive
    // together wait for the one that runs it.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The reply body as it comes, refused (the transfer stops) once it would pass its bound.
struct BodySink {
    QByteArray body;
    qint64 max = kHttpMaxReplyBytes;
    bool over = false;
};

size_t WriteBody(char *data, size_t size, size_t count, void *target)
{
    auto *sink = static_cast<BodySink *>(target);
    const qint64 n = qint64(size * count);
    // Tested before appending, so the buffer does not grow past the bound. With a bound of 10 and
    // 8 bytes held, a piece of 2 is taken and a piece of 3 ends the transfer.
    if (sink->body.size() + n > sink->max) {
        sink->over = true;
        sink->body = QByteArray(); // give the memory back now
        return 0;                  // anything short of count aborts the transfer
    }
    sink->body.append(data, qsizetype(n));
    return size * count;
}

// The progress hook of every transfer: a worker asked to stop ends its transfer (libcurl calls
// it at least once a second, data or not), so does the caller's own stop request, and a POST
// reports what it sent.
struct ProgressHook {
    const std::function<bool()> *stop = nullptr;
    const THttpUploadProgress *upload = nullptr;
    bool stopped = false;   // the thread was asked to stop (the program is ending)
    bool cancelled = false; // the caller's stop request
};

// A nonzero return makes libcurl abort. The program's own stop is tested first, so it wins when
// the caller cancels at the same moment. An upload callback that returns false aborts without
// setting a flag, and the result then carries libcurl's own error text.
int Progress(void *target, curl_off_t, curl_off_t, curl_off_t total, curl_off_t sent)
{
    auto *hook = static_cast<ProgressHook *>(target);
    if (WorkerStopRequested()) {
        hook->stopped = true;
        return 1;
    }
    if (hook->stop && *hook->stop && (*hook->stop)()) {
        hook->cancelled = true;
        return 1;
    }
    if (hook->upload && *hook->upload && !(*hook->upload)(qint64(sent), qint64(total)))
        return 1;
    return 0;
}

// Owns the handle and the optional form, so each return path of a request frees them. The progress
// hook lives here because libcurl keeps a pointer to it for the whole transfer.
struct EasyHandle {
    CURL *curl = curl_easy_init();
    curl_mime *mime = nullptr;
    ProgressHook progress;
    ~EasyHandle()
    {
        if (mime)
            curl_mime_free(mime);
        if (curl)
            curl_easy_cleanup(curl);
    }
};

// Settings common to the three requests. libcurl is given pointers to the hook, the body sink and
// the error buffer, and the hook points into the options, so all of these must outlive the
// transfer. Callers override single options afterwards, which is why this runs first.
void Configure(EasyHandle &h, const QByteArray &url, const THttpRequestOptions &options, BodySink *body,
               char *errorBuffer, QList<QByteArray> &keep)
{
    CURL *curl = h.curl;
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &h.progress);
    h.progress.stop = &options.Stop;
    // Zero or a negative limit means the default bound, not an unlimited reply.
    body->max = options.MaxReplyBytes > 0 ? options.MaxReplyBytes : kHttpMaxReplyBytes;
    // A declared length past the bound is refused before any of the body is read.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(body->max));
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect is handed back as the reply itself: a 302 ends as a success with Status 302, and
    // the caller decides whether to go on.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps libcurl from using signals for its timeouts, which matters when transfers run on
    // worker threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // A status of 400 or more becomes a transfer error and its body is dropped; HttpPostBody
    // switches this off.
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WriteBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, body);
    keep << options.UserAgent.toUtf8();
    curl_easy_setopt(curl, CURLOPT_USERAGENT, keep.last().constData());
    if (options.Version == THttpVersion::Http10)
        curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_0));
    else if (options.Version == THttpVersion::Http11)
        curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    if (options.ConnectTimeoutMs > 0)
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(options.ConnectTimeoutMs));
    if (options.TimeoutMs > 0)
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(options.TimeoutMs));
    const THttpProxySettings &proxy = options.Proxy;
    if (proxy.Use && !proxy.Server.isEmpty()) {
        keep << proxy.Server.toUtf8();
        curl_easy_setopt(curl, CURLOPT_PROXY, keep.last().constData());
        if (proxy.Port > 0)
            curl_easy_setopt(curl, CURLOPT_PROXYPORT, long(proxy.Port));
        if (proxy.BasicAuth) {
            curl_easy_setopt(curl, CURLOPT_PROXYAUTH, long(CURLAUTH_BASIC));
            keep << proxy.User.toUtf8() << proxy.Password.toUtf8();
            curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, keep.at(keep.size() - 2).constData());
            curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, keep.last().constData());
        }
    } else {
        // No proxy from the environment either: the office's options decide.
        curl_easy_setopt(curl, CURLOPT_PROXY, "");
    }
}

THttpResult Perform(EasyHandle &h, char *errorBuffer, BodySink &body)
{
    THttpResult result;
    const CURLcode code = curl_easy_perform(h.curl);
    // Read even after a failure, so a refused request still reports its status; it stays 0 when no
    // response arrived.
    curl_easy_getinfo(h.curl, CURLINFO_RESPONSE_CODE, &result.Status);
    result.TimedOut = code == CURLE_OPERATION_TIMEDOUT;
    // The flags come before the curl code because an abort from a callback only yields a general
    // code that does not say who asked for it. These branches also clear the sink, so no partial
    // body gets out through a caller that reads it directly.
    if (h.progress.stopped) {
        body.body = QByteArray();
        result.Error = QStringLiteral("Transferência interrompida: o programa está sendo encerrado.");
    } else if (h.progress.cancelled) {
        body.body = QByteArray();
        result.Error = QStringLiteral("Transferência cancelada.");
    } else if (body.over || code == CURLE_FILESIZE_EXCEEDED) {
        body.body = QByteArray();
        result.TooLarge = true;
        result.Error = HttpReplyTooLargeText(body.max);
    } else if (code == CURLE_OK) {
        result.Ok = true;
        result.Body = body.body;
    } else {
        result.Error = QString::fromUtf8(errorBuffer[0] ? errorBuffer : curl_easy_strerror(code));
    }
    return result;
}

} // namespace

// Uses the largest unit that divides evenly, so nothing is rounded: 2097152 gives "2 MB", 1572864
// gives "1536 KB" and 1500 gives "1500 bytes".
QString HttpSizeText(qint64 bytes)
{
    if (bytes >= 1024 * 1024 && bytes % (1024 * 1024) == 0)
        return QStringLiteral("%1 MB").arg(bytes / (1024 * 1024));
    if (bytes >= 1024 && bytes % 1024 == 0)
        return QStringLiteral("%1 KB").arg(bytes / 1024);
    return QStringLiteral("%1 bytes").arg(bytes);
}

QString HttpReplyTooLargeText(qint64 maxBytes)
{
    return QStringLiteral("A resposta do servidor excede o limite de %1 e foi descartada.").arg(HttpSizeText(maxBytes));
}

THttpResult HttpGet(const QString &url, const THttpRequestOptions &options)
{
    GlobalInit();
    EasyHandle h;
    if (!h.curl)
        return THttpResult{false, 0, {}, QStringLiteral("curl_easy_init failed")};
    char errorBuffer[CURL_ERROR_SIZE] = {0};
    BodySink body;
    QList<QByteArray> keep;
    const QByteArray u = url.toUtf8();
    Configure(h, u, options, &body, errorBuffer, keep);
    curl_easy_setopt(h.curl, CURLOPT_HTTPGET, 1L);
    return Perform(h, errorBuffer, body);
}

THttpResult HttpPostForm(const QString &url, const QList<QPair<QString, QString>> &fields,
                         const THttpRequestOptions &options)
{
    GlobalInit();
    EasyHandle h;
    if (!h.curl)
        return THttpResult{false, 0, {}, QStringLiteral("curl_easy_init failed")};
    char errorBuffer[CURL_ERROR_SIZE] = {0};
    BodySink body;
    QList<QByteArray> keep;
    const QByteArray u = url.toUtf8();
    Configure(h, u, options, &body, errorBuffer, keep);
    h.mime = curl_mime_init(h.curl);
    for (const auto &field : fields) {
        curl_mimepart *part = curl_mime_addpart(h.mime);
        // These buffers end with each pass of the loop; that works because libcurl copies both the
        // name and the data into the part.
        const QByteArray name = field.first.toUtf8(), value = field.second.toUtf8();
        curl_mime_name(part, name.constData());
        curl_mime_data(part, value.constData(), size_t(value.size()));
    }
    curl_easy_setopt(h.curl, CURLOPT_MIMEPOST, h.mime);
    return Perform(h, errorBuffer, body);
}

THttpResult HttpPostBody(const QString &url, const QByteArray &contentType, const QByteArray &body,
                         const THttpRequestOptions &options, const THttpUploadProgress &progress)
{
    GlobalInit();
    EasyHandle h;
    if (!h.curl)
        return THttpResult{false, 0, {}, QStringLiteral("curl_easy_init failed")};
    char errorBuffer[CURL_ERROR_SIZE] = {0};
    BodySink reply;
    QList<QByteArray> keep;
    const QByteArray u = url.toUtf8();
    Configure(h, u, options, &reply, errorBuffer, keep);
    // Lets the body of an error reply through, so the caller can read the server's explanation.
    curl_easy_setopt(h.curl, CURLOPT_FAILONERROR, 0L);
    curl_easy_setopt(h.curl, CURLOPT_POST, 1L);
    // libcurl does not copy this data, so the caller's body must stay unchanged until Perform
    // returns. The explicit size below lets it contain zero bytes.
    curl_easy_setopt(h.curl, CURLOPT_POSTFIELDS, body.constData());
    curl_easy_setopt(h.curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
    curl_slist *headers = nullptr;
    headers = curl_slist_append(headers, QByteArray("Content-Type: " + contentType).constData());
    // An empty value removes the header, so libcurl does not hold back a larger body waiting for a
    // "100 Continue".
    headers = curl_slist_append(headers, "Expect:");
    curl_easy_setopt(h.curl, CURLOPT_HTTPHEADER, headers);
    h.progress.upload = &progress;
    THttpResult result = Perform(h, errorBuffer, reply);
    // Only after the transfer, since the handle uses the list without copying it.
    curl_slist_free_all(headers);
    // With FAILONERROR off, a 404 counts as a completed transfer, so success is withdrawn here.
    // Error stays empty in that case; Status and Body tell what happened.
    if (result.Ok && result.Status >= 400)
        result.Ok = false;
    // Perform fills Body only on success. Copying the sink also keeps what had arrived before a
    // timeout or a broken connection, while stopped, cancelled and oversized transfers give an
    // empty body.
    result.Body = reply.body;
    return result;
}

} // namespace tarvix
