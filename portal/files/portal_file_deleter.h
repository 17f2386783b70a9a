#pragma once
// The one sender of the portal's deletions ("/tvx_delete_arquivo.php" of the file manager and
// the attachment store, "/tvx_delete_arquivos.php" of one file for many clients): a multipart
// form in the portal's layout, over the HTTP client prepared from the office options.

#include <functional>

#include "registry/attachments/attachment_host.h"
#include "framework/http/http_client.h"

namespace tarvix {

class TPortalFileDeleter : public IPortalFileDeleter {
public:
    // `http` gives the request options at each post (the options may change meanwhile).
    explicit TPortalFileDeleter(std::function<THttpRequestOptions()> http) : http_(std::move(http)) {}
    // The reply body; raises with the transport's error when no reply came or the status was
    // an error.
    QByteArray PostForm(const QString &url, const QList<QPair<QString, QString>> &fields) override;

private:
    std::function<THttpRequestOptions()> http_;
};

// The deleter the main data module hands out: installed by the portal library's registration.
void InstallPortalFileDeleter();

} // namespace tarvix
