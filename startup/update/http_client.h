#pragma once
// A small synchronous HTTP client over libcurl for the worker threads of the main window (the
// update check, the portal key of the mobile-messages page). Only http and https are allowed,
// redirects are not followed, certificates are verified for https.

#include <functional>

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace tarvix {

struct THttpProxySettings {
    bool Use = false;
    bool BasicAuth = false;
    QString Server;
    int Port = 0;
    QString User;
    QString Password;
};

enum class THttpVersion { Default, Http10, Http11 };

struct THttpRequestOptions {
    THttpProxySettings Proxy;
    THttpVersion Version = THttpVersion::Default;
    int ConnectTimeoutMs = 0; // 0: the library's default
    int TimeoutMs = 60000;    // the whole request
    QString UserAgent = QStringLiteral("Mozilla/3.0 (compatible; Tarvix)");
};

struct THttpResult {
    bool Ok = false;  // a reply with a status below 400
    long Status = 0;
    QByteArray Body;
    QString Error;    // for the log
};

THttpResult HttpGet(const QString &url, const THttpRequestOptions &options);

// Reports the bytes sent so far of a body being posted; returning false aborts the request.
using THttpUploadProgress = std::function<bool(qint64 sent, qint64 total)>;

// A POST of a body built by the caller (a multipart body with its exact layout), with its
// content type. Unlike the other requests, the reply body of an error status is kept, so that
// the caller can read what the server said; Ok is false for a status of 400 or above.
THttpResult HttpPostBody(const QString &url, const QByteArray &contentType, const QByteArray &body,
                         const THttpRequestOptions &options, const THttpUploadProgress &progress = {});
// A multipart/form-data POST of text fields.
THttpResult HttpPostForm(const QString &url, const QList<QPair<QString, QString>> &fields,
                         const THttpRequestOptions &options);

} // namespace tarvix
