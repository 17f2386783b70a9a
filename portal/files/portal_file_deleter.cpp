/*
 * Posts a form to the portal and hands back the reply body, turning a failed request into an
 * exception. InstallPortalFileDeleter registers one shared deleter with the main data module,
 * whose callback reads the options anew for each post.
 */
#include "portal/files/portal_file_deleter.h"

#include "platform/core/exceptions.h"
#include "portal/senders/multipart_body.h"
#include "registry/core/dm_tarvix.h"

namespace tarvix {

QByteArray TPortalFileDeleter::PostForm(const QString &url, const QList<QPair<QString, QString>> &fields)
{
    TMultipartBody body;
    for (const auto &field : fields)
        body.AddField(field.first, field.second);
    const THttpResult reply = HttpPostBody(url, body.ContentType(), body.Body(), http_ ? http_() : THttpRequestOptions());
    // The transport's own text is the detail when there is one; otherwise the status is, such as
    // "HTTP 500".
    if (!reply.Ok)
        throw Exception(QStringLiteral("O servidor web não respondeu à exclusão."),
                        reply.Error.isEmpty() ? QStringLiteral("HTTP %1").arg(reply.Status) : reply.Error);
    return reply.Body;
}

void InstallPortalFileDeleter()
{
    // Static, so the pointer given to the data module stays valid after this function returns.
    static TPortalFileDeleter deleter([] {
        THttpRequestOptions http;
        if (dmTarvix) {
            TOption option;
            try {
                dmTarvix->ReadOptions(option);
            } catch (const std::exception &) {
                // Without options the request goes out without proxy: the portal may still answer.
            }
            dmTarvix->ConfigureHttpClient(option, http);
        }
        return http;
    });
    // A deleter that is already set is kept.
    if (dmTarvix && !dmTarvix->PortalFileDeleter())
        dmTarvix->SetPortalFileDeleter(&deleter);
}

} // namespace tarvix
