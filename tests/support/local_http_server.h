#pragma once
// A small HTTP server on 127.0.0.1 for the tests of the update check and the portal. It
// listens on an ephemeral port, serves each connection on a thread of its own (the clients
// under test block, and the upload queue sends two at a time), and keeps each request it
// received. By default every request gets the configured status and body; a handler answers
// per request instead (the fake portal), and may hold the answer back ("hung") until released.
// Reading request bodies can be held too, so that an upload stops part-way (a slow upload).

#include <atomic>
#include <condition_variable>
#include <functional>
#include <list>
#include <mutex>
#include <thread>

#include <QByteArray>
#include <QList>
#include <QMap>

namespace tarvix::test {

struct HttpRequest {
    QByteArray Method;
    QByteArray Path;   // without the query
    QByteArray Query;  // after "?", as sent
    QMap<QByteArray, QByteArray> Headers;  // names lower-cased
    QByteArray Body;
};

struct HttpReply {
    int Status = 200;
    QByteArray ContentType = "text/html; charset=ISO-8859-1";
    QByteArray Body;
    bool Hang = false;     // answer nothing until released (or the client gives up)
    bool Close = false;    // close the connection without any answer
    qint64 Padding = 0;    // bytes of 'x' after Body, sent in pieces (a long body that the
                           // server never holds whole)
    bool NoLength = false; // no Content-Length: the body ends when the connection closes
    qint64 Missing = 0;    // bytes the Content-Length promises past Body and Padding that never
                           // come: the connection closes early (a cut reply)
    int DripMs = 0;        // above 0: the answer goes out one byte every DripMs milliseconds
};

class LocalHttpServer {
public:
    using Handler = std::function<HttpReply(const HttpRequest &)>;

    LocalHttpServer();
    ~LocalHttpServer();

    int Port() const { return port_; }
    QByteArray BaseUrl() const;
    void SetReply(int status, const QByteArray &body);
    void SetHandler(Handler handler);
    // The raw requests (head and body) received so far.
    QList<QByteArray> Requests() const;
    int RequestCount() const;
    // Requests whose body was read while hung answers wait; ReleaseHung lets them answer.
    void ReleaseHung();
    int HungCount() const { return hung_.load(); }
    // While held, bodies are read no further than their first `HoldAfter` bytes.
    void HoldBodies(qsizetype after);
    void ReleaseBodies();
    int HeldCount() const { return held_.load(); }

private:
    void Serve();
    void ServeConnection(int fd);

    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::condition_variable released_;
    int status_ = 200;
    QByteArray body_;
    Handler handler_;
    QList<QByteArray> requests_;
    bool hangReleased_ = false;
    qsizetype holdAfter_ = -1;
    std::atomic<int> hung_{0};
    std::atomic<int> held_{0};
    std::list<std::thread> connections_;
    std::thread thread_;
};

} // namespace tarvix::test
