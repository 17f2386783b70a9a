#pragma once
// A small HTTP server on 127.0.0.1 for the tests of the update check and the portal pages. It
// runs on its own thread (the clients under test block), answers every request with the
// configured status and body, and keeps each request it received.

#include <atomic>
#include <mutex>
#include <thread>

#include <QByteArray>
#include <QList>

namespace tarvix::test {

class LocalHttpServer {
public:
    LocalHttpServer();
    ~LocalHttpServer();

    int Port() const { return port_; }
    QByteArray BaseUrl() const;
    void SetReply(int status, const QByteArray &body);
    // The raw requests (head and body) received so far.
    QList<QByteArray> Requests() const;
    int RequestCount() const;

private:
    void Serve();

    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    int status_ = 200;
    QByteArray body_;
    QList<QByteArray> requests_;
    std::thread thread_;
};

} // namespace tarvix::test
