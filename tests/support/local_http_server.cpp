#include "support/local_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tarvix::test {

LocalHttpServer::LocalHttpServer()
{
    listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    ::bind(listenFd_, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    ::listen(listenFd_, 8);
    socklen_t len = sizeof addr;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr *>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { Serve(); });
}

LocalHttpServer::~LocalHttpServer()
{
    stop_ = true;
    thread_.join();
    ::close(listenFd_);
}

QByteArray LocalHttpServer::BaseUrl() const { return "http://127.0.0.1:" + QByteArray::number(port_); }

void LocalHttpServer::SetReply(int status, const QByteArray &body)
{
    std::lock_guard lock(mutex_);
    status_ = status;
    body_ = body;
}

QList<QByteArray> LocalHttpServer::Requests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

int LocalHttpServer::RequestCount() const
{
    std::lock_guard lock(mutex_);
    return int(requests_.size());
}

void LocalHttpServer::Serve()
{
    while (!stop_) {
        pollfd pfd{listenFd_, POLLIN, 0};
        if (::poll(&pfd, 1, 50) <= 0)
            continue;
        const int fd = ::accept(listenFd_, nullptr, nullptr);
        if (fd < 0)
            continue;
        QByteArray request;
        char buffer[4096];
        qsizetype expected = -1;
        while (true) {
            pollfd cpfd{fd, POLLIN, 0};
            if (::poll(&cpfd, 1, 2000) <= 0)
                break;
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            request.append(buffer, n);
            const qsizetype headEnd = request.indexOf("\r\n\r\n");
            if (headEnd >= 0 && expected < 0) {
                qsizetype length = 0;
                for (const QByteArray &line : request.left(headEnd).split('\n'))
                    if (line.toLower().startsWith("content-length:"))
                        length = line.mid(15).trimmed().toLongLong();
                expected = headEnd + 4 + length;
            }
            if (expected >= 0 && request.size() >= expected)
                break;
        }
        int status;
        QByteArray body;
        {
            std::lock_guard lock(mutex_);
            requests_ << request;
            status = status_;
            body = body_;
        }
        const QByteArray reply = "HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: text/xml\r\n" +
                                 "Content-Length: " + QByteArray::number(body.size()) +
                                 "\r\nConnection: close\r\n\r\n" + body;
        ::send(fd, reply.constData(), size_t(reply.size()), MSG_NOSIGNAL);
        ::close(fd);
    }
}

} // namespace tarvix::test
