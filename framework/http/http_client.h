#pragma once
// A small synchronous HTTP client over libcurl for the worker threads of the main window (the
// update check, the portal key of the mobile-messages page). Only http and https are allowed,
// redirects are not followed, certificates are verified for https. A reply body is kept up to
// a bound of the request's options: past it the transfer stops while it is read, nothing of
// the body is kept and the result is a failure with a Portuguese text. A worker thread asked to
// stop (QThread::requestInterruption) ends its transfer within a second, as a failure.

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

// The reply bodies the program asks for are short texts (counts of an upload, the server
// information, a version list, a key): 4 MB is a thousandfold margin over the longest.
// Downloads that carry data raise their own bound (docs/ARCHITECTURE.md, "Bounds on outside
// data").
inline constexpr qint64 kHttpMaxReplyBytes = 4 * 1024 * 1024;

struct THttpRequestOptions {
    THttpProxySettings Proxy;
    THttpVersion Version = THttpVersion::Default;
    int ConnectTimeoutMs = 0; // 0: the library's default
    int TimeoutMs = 60000;    // the whole request
    QString UserAgent = QStringLiteral("Mozilla/3.0 (compatible; Tarvix)");
    qint64 MaxReplyBytes = kHttpMaxReplyBytes; // the most of a reply body kept
    // Asked from the request's thread while it waits or transfers (at least about once a
    // second); true ends the request as a failure.
    std::function<bool()> Stop;
};

struct THttpResult {
    bool Ok = false;  // a reply with a status below 400
    long Status = 0;
    QByteArray Body;
    QString Error;    // for the log
    bool TooLarge = false; // the body passed MaxReplyBytes: nothing of it is kept
    bool TimedOut = false; // TimeoutMs (or ConnectTimeoutMs) passed before the reply was whole
};

// "A resposta do servidor excede o limite de N MB.", the Error of a reply past its bound.
QString HttpReplyTooLargeText(qint64 maxBytes);
// A byte count for messages: "64 MB", "512 KB", "100 bytes".
QString HttpSizeText(qint64 bytes);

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
